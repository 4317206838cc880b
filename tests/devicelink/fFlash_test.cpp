// The flash-loader window: choosing the load script and the port, binding the library, the
// library's message boxes shown on the GUI thread, and whole loads against the simulated unit.

#include "devicelink/PyrolinkBinding.h"
#include "devicelink/fDllStatus.h"
#include "devicelink/fFlash.h"
#include "editor/fMainAlone.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestPaths.h"

#include "core/CRegistry.h"
#include "platform/registry/Registry.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>


namespace {

const QString PlugInKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin");

class FlashWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        fFlash::unload();
        fDllStatus::unload();
        SetPyrolinkLibraryFile({});
    }

    // A load script the file dialog can offer.
    QString makeScript(const QString& name)
    {
        const QString path = scratch.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("end\r");
        return path;
    }

    ScopedRegistry registry;
    QTemporaryDir scratch;
    MsgBoxResponder responder;
};

// Answers the next file dialog of fFlash once it shows: picks path, or cancels when path is empty.
void AnswerFileDialog(const QString& path)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto* dialog = fFlash::instance().FlashFileDialog();
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The dialog leaves a file name box that has the focus alone, as a person types there.
        if (QWidget* typing = dialog->focusWidget())
            typing->clearFocus();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    timer->start();
}

TEST_F(FlashWindowTest, CancelledFileChoiceLeavesTheWindowUnshownAndUnchanged)
{
    fFlash& flash = fFlash::instance();
    flash.FlashName()->setText(QStringLiteral("earlier.ldr"));
    flash.ComPortCombo()->addItem(QStringLiteral("COM9:"));

    AnswerFileDialog({});
    EXPECT_EQ(flash.Form_Setup(), 0);

    EXPECT_FALSE(flash.isVisible());
    EXPECT_EQ(flash.FlashName()->text(), QStringLiteral("earlier.ldr"));
    EXPECT_TRUE(flash.loadPath().isEmpty());
    ASSERT_EQ(flash.ComPortCombo()->count(), 1);
    EXPECT_EQ(flash.ComPortCombo()->currentText(), QStringLiteral("COM9:"));
    EXPECT_TRUE(responder.boxes().isEmpty());
}

// The chosen script becomes the load path and the text of FlashName; the port list holds the
// registry's serial ports with ":" in registry order, the stored choice selected, else the first.
TEST_F(FlashWindowTest, ChosenScriptAndPortListWithTheStoredChoice)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> ports;  // device, COM number, in registry order
        QString stored;
        QStringList list;
        QString selected;
    };
    const Case cases[] = {
        {"only COM3, COM1: stored", {{"/dev/pts/71", 3}}, QStringLiteral("COM1:"), {QStringLiteral("COM3:")},
         QStringLiteral("COM3:")},
        {"stored choice present", {{"/dev/pts/71", 1}, {"/dev/pts/72", 12}, {"/dev/pts/73", 2}},
         QStringLiteral("COM12:"), {QStringLiteral("COM1:"), QStringLiteral("COM12:"), QStringLiteral("COM2:")},
         QStringLiteral("COM12:")},
        {"nothing stored", {{"/dev/pts/72", 5}, {"/dev/pts/71", 4}}, QString(),
         {QStringLiteral("COM5:"), QStringLiteral("COM4:")}, QStringLiteral("COM5:")},
        {"choice stored without colon", {{"/dev/pts/71", 1}, {"/dev/pts/72", 2}}, QStringLiteral("COM2"),
         {QStringLiteral("COM1:"), QStringLiteral("COM2:")}, QStringLiteral("COM1:")},
        {"no ports", {}, QStringLiteral("COM1:"), {}, QString()},
    };
    const QString script = makeScript(QStringLiteral("unit.ldr"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegistry().DeleteMachineKey(QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM"));  // the last case's ports
        for (const auto& [device, number] : c.ports)
            ASSERT_EQ(kfreg::RegisterPort(device, number), kfreg::Status::Ok);
        CRegistry().SetMachineSetting(PlugInKey, QStringLiteral("ComPort"), c.stored);

        fFlash& flash = fFlash::instance();
        AnswerFileDialog(script);
        ASSERT_EQ(flash.Form_Setup(), 1);

        EXPECT_EQ(flash.loadPath(), script);
        EXPECT_EQ(flash.FlashName()->text(), script);
        QStringList list;
        for (int i = 0; i < flash.ComPortCombo()->count(); ++i)
            list << flash.ComPortCombo()->itemText(i);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(flash.ComPortCombo()->currentText(), c.selected);
        EXPECT_TRUE(responder.boxes().isEmpty());
    }
}

// "Flash Loader" of the main window's File menu shows the window once a script was chosen.
TEST_F(FlashWindowTest, MainWindowMenuShowsTheWindowAfterTheScriptChoice)
{
    ASSERT_EQ(kfreg::RegisterPort("/dev/pts/71", 1), kfreg::Status::Ok);
    const auto previousExit = fMainAlone::SetExitHook([] {});
    QAction* menu = fMainAlone::instance().findChild<QAction*>(QStringLiteral("MenuFlash"));
    ASSERT_NE(menu, nullptr);

    AnswerFileDialog({});
    menu->trigger();
    EXPECT_FALSE(fFlash::instance().isVisible());

    AnswerFileDialog(makeScript(QStringLiteral("unit.ldr")));
    menu->trigger();
    EXPECT_TRUE(fFlash::instance().isVisible());
    EXPECT_EQ(fFlash::instance().ComPortCombo()->currentText(), QStringLiteral("COM1:"));

    fMainAlone::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fMainAlone::SetExitHook(previousExit);
}

TEST_F(FlashWindowTest, FileDialogOffersLoadScripts)
{
    const QFileDialog* dialog = fFlash::instance().FlashFileDialog();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("FlashFileDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("File to Flash Load"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Flash Files (*.LDR)")});
    EXPECT_EQ(fFlash::instance().windowTitle(), QStringLiteral("Flash Update Loader"));
}

// A missing library or function: the binding's error box, no status window, no load, and the
// button usable again.
TEST_F(FlashWindowTest, MissingLibraryOrFunctionIsReportedAndTheWindowStaysUsable)
{
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
    ASSERT_TRUE(QFileInfo::exists(qtCore)) << qPrintable(qtCore);
    struct Case {
        QString file;
        QString named;  // what the box must name
    };
    const Case cases[] = {
        {scratch.filePath(QStringLiteral("nowhere/libpyrolink.so")), QStringLiteral("libpyrolink.so")},
        {qtCore, QStringLiteral("InitCom")},  // a library, but not one with the loader's functions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        responder.clear();
        SetPyrolinkLibraryFile(c.file);
        fFlash& flash = fFlash::instance();
        QTest::mouseClick(flash.FlashButton(), Qt::LeftButton);

        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes().front().title, QStringLiteral("Error"));
        EXPECT_TRUE(responder.boxes().front().text.contains(c.named)) << qPrintable(responder.boxes().front().text);
        EXPECT_EQ(responder.beeps(), 1);
        EXPECT_FALSE(fDllStatus::isLoaded());
        EXPECT_TRUE(flash.FlashButton()->isEnabled());
        EXPECT_EQ(BindPyrolink(), nullptr);
    }
}

}  // namespace
