/*
 * Drives the COM port selection window against a registry that each case owns. The window lists
 * the ports found under SERIALCOMM and preselects the stored ComPort choice. Command1 stores the
 * selected text and sets ComPortNumber from the fourth character of the stored port entry;
 * Command2 only hides the window. With no port at all, the window shows an error box and calls the
 * end hook, which the fixture swaps for a counter so the test process keeps running.
 */
#include "devicelink/fCommSelect.h"

#include "core/CRegistry.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MsgBox.h"

#include "tests/support/ScopedRegistry.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One case writes port entries under this key directly, so that any text can be tried as a port
// name.
const QString SerialComm = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");

// A registry of the test's own, ComPortNumber at its start value, and the end of the program
// replaced by a counter.
class CommSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ComPortNumber = 0;
        // The hook that was in place is kept so that TearDown can put it back for later tests.
        previousHook_ = fCommSelect::SetEndHook([this] { ++ends_; });
    }
    void TearDown() override
    {
        fCommSelect::SetEndHook(previousHook_);
        ComPortNumber = 0;
    }
    // The choice is stored under the machine settings with its trailing colon, as the window shows
    // it.
    static void storeChoice(const QString& text) { CRegistry().SetMachineSetting(PlugInKey, "ComPort", text); }
    static QString storedChoice() { return CRegistry().MachineSetting(PlugInKey, "ComPort"); }
    static QStringList entries(const fCommSelect& w)
    {
        const auto* combo = w.findChild<QComboBox*>("ComboSelect");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    static QComboBox* combo(fCommSelect& w) { return w.findChild<QComboBox*>("ComboSelect"); }
    static void click(fCommSelect& w, const char* button)
    {
        QTest::mouseClick(w.findChild<QPushButton*>(button), Qt::LeftButton);
    }

    // Gives each case an empty registry, so ports and choices registered by earlier cases are not
    // seen.
    ScopedRegistry scoped_;
    int ends_ = 0;
    fCommSelect::EndHook previousHook_;
};

}  // namespace

TEST_F(CommSelect, StoredChoiceNotAmongThePortsSelectsTheFirstAndKeepsTheNumber)
{
    kfreg::RegisterPort("/dev/pts/3", 3);
    storeChoice("COM1:");
    MsgBoxResponder responder;
    fCommSelect w;
    EXPECT_EQ(w.windowTitle(), "Com Select");
    EXPECT_EQ(entries(w), QStringList{"COM3:"});
    EXPECT_EQ(combo(w)->currentText(), "COM3:");
    // ComPortNumber stays 0 because COM1: is not among the listed ports.
    EXPECT_EQ(ComPortNumber, 0);
    EXPECT_EQ(ends_, 0);
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_F(CommSelect, LoadTakesTheStoredChoiceAndSelectStoresTheNewOne)
{
    kfreg::RegisterPort("/dev/pts/1", 1);
    kfreg::RegisterPort("/dev/pts/2", 2);
    kfreg::RegisterPort("/dev/pts/10", 10);
    storeChoice("COM2:");
    fCommSelect w;
    EXPECT_EQ(entries(w), QStringList({"COM1:", "COM2:", "COM10:"}));
    EXPECT_EQ(combo(w)->currentText(), "COM2:");
    EXPECT_EQ(ComPortNumber, 2);

    // Only the fourth character counts: COM10 is port 1.
    w.show();
    // Index 2 is COM10:, whose fourth character is '1'. The port becomes 1 while the stored text
    // stays COM10:.
    combo(w)->setCurrentIndex(2);
    click(w, "Command1");
    EXPECT_EQ(ComPortNumber, 1);
    EXPECT_EQ(storedChoice(), "COM10:");
    EXPECT_FALSE(w.isVisible());
}

TEST_F(CommSelect, PortNumberRuleOnWhatTheRegistryHolds)
{
    struct Case {
        const char* data;
        std::int16_t number;
    } cases[] = {{"COM1", 1}, {"COM9", 9}, {"COM12", 1}, {"COM", 0}, {"LPTx", 0}, {"", 0}};
    for (const auto& c : cases) {
        // A registry per case keeps exactly one port entry in the list.
        ScopedRegistry own;
        CRegistry().SetMachineSetting(SerialComm, "/dev/pts/1", c.data);
        fCommSelect w;
        click(w, "Command1");
        EXPECT_EQ(ComPortNumber, c.number) << c.data;
        EXPECT_EQ(storedChoice(), QString(c.data) + ":");
    }
}

TEST_F(CommSelect, CancelKeepsThePortButTheWindowKeepsTheChangedSelection)
{
    kfreg::RegisterPort("/dev/pts/1", 1);
    kfreg::RegisterPort("/dev/pts/4", 4);
    storeChoice("COM1:");
    fCommSelect w;
    ASSERT_EQ(ComPortNumber, 1);
    w.show();
    // Index 1 is COM4:. Cancel keeps the port and the stored choice, but the same window shows
    // COM4: again.
    combo(w)->setCurrentIndex(1);
    click(w, "Command2");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ComPortNumber, 1);
    EXPECT_EQ(storedChoice(), "COM1:");
    w.show();
    EXPECT_EQ(combo(w)->currentText(), "COM4:");
}

TEST_F(CommSelect, NoSerialPortEndsTheProgram)
{
    // Both a missing SERIALCOMM key and an empty one count as no ports.
    for (bool emptyKey : {false, true}) {
        ScopedRegistry own;
        if (emptyKey)
            kfreg::CreateKey(kfreg::Hive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM");
        MsgBoxResponder responder;
        // The counter is reset because the fixture's hook counts across both runs.
        ends_ = 0;
        fCommSelect w;
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes()[0].text, "No Serial ports detected");
        EXPECT_EQ(responder.boxes()[0].title, "Error");
        EXPECT_EQ(ends_, 1) << emptyKey;
    }
}
