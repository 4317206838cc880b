// The main window used as a person uses it: clicks, typed keys and real focus changes on the
// shown stand-alone window, then what the channel record, the saved channel file and the screen
// hold afterwards.

#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/CRegistry.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "devicelink/fCommSelect.h"
#include "editor/IpBoxLarge.h"
#include "platform/registry/Registry.h"
#include "platform/ui/FlexGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class MainWindowUse : public MainWindowFixture {
protected:
    fMainAlone& open(IpModeCode mode = IpModeCode::UnicastReplicated, const QString& central = QStringLiteral("<none>"))
    {
        writeChannel("Alpha", 4, mode, central);
        fMainAlone& w = loadStandAlone();
        QApplication::setActiveWindow(&w);
        return w;
    }

    static QLineEdit* octet(QWidget* box, int index) { return static_cast<IpBoxLarge*>(box)->N1(index); }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    static void typeKeys(const QString& keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static bool hasFocus(const QWidget* control)
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == control || control->isAncestorOf(focus));
    }
    // Picks an entry from a combo's drop-down list with the mouse.
    static void pick(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        ASSERT_FALSE(list->isVisible());
    }

    // The value of the first line of the saved channel file that starts with `key`.
    QString saved(const QString& name, const QString& key) const
    {
        QFile file(channelPath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n")))
            if (line.startsWith(key))
                return line.mid(key.size());
        return QStringLiteral("<no line>");
    }
    static QList<int> targets()
    {
        QList<int> list;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            list << CurrentChannel.Members[n].Targets;
        return list;
    }
    static QStringList targetsColumn(const fMainAlone& w)
    {
        QStringList texts;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            texts << w.fg()->TextMatrix(n, 4);
        return texts;
    }
};

}  // namespace

// A changed address is stored when the focus leaves the box; an invalid one is refused there,
// the focus goes back to the refused octet and the click that took the focus away does nothing.
TEST_F(MainWindowUse, ChannelAddressBoxesAreCheckedWhenTheFocusLeavesThem)
{
    fMainAlone& w = open(IpModeCode::Multicast);
    ASSERT_TRUE(w.IpMulticastBox()->isEnabled());

    // The last multicast octet becomes 5; the focus then goes to the mask box.
    click(octet(w.IpMulticastBox(), 0));
    typeKeys("2240.1.5");
    EXPECT_TRUE(hasFocus(octet(w.IpMulticastBox(), 3)));
    click(octet(w.IpSubBox(), 0));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.MulticastIp, MakeIp(224, 0, 1, 5));
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_EQ(w.IpMulticastBox()->property("IpValue").toString(), "224 . 0 . 1 . 5");

    // Mask 255.999...: refused when Save takes the focus; nothing is saved.
    typeKeys("255999");
    click(w.bSave());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Invalid IP");
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("The SECOND entry of the IP is invalid"));
    EXPECT_TRUE(hasFocus(octet(w.IpSubBox(), 1)));
    EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 255, 0));
    EXPECT_EQ(saved("Alpha", "Multicast:"), "224 . 0 . 1 . 16");
    EXPECT_EQ(CurrentChannel.Changed, 1);

    // Corrected to 255.255.0.0 and saved: the record, the members and the file hold it.
    typeKeys("2550.");
    click(w.bSave());
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 0, 0));
    EXPECT_EQ(CurrentChannel.Members[2].SubnetMask, MakeIp(255, 255, 0, 0));
    EXPECT_EQ(saved("Alpha", "GlobalIPMask:"), "255 . 255 . 0 . 0");
    EXPECT_EQ(saved("Alpha", "MemberIPMask:"), "255 . 255 . 0 . 0,1");
    EXPECT_EQ(saved("Alpha", "Multicast:"), "224 . 0 . 1 . 5");
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_EQ(w.IpSubBox()->property("IpValue").toString(), "255 . 255 . 0 . 0");
}

// An entry left in a channel address box is checked again by every save, whether Save Channel is
// clicked or chosen from the menu, and also when the refusal's box took the activation away from
// the window (the field is given the focus back while the window is inactive): an invalid entry is
// refused with its box, the focus stays in the box and nothing is written; a valid one is stored
// first and saved with the rest.
TEST_F(MainWindowUse, ASaveChecksTheEntryLeftInAChannelAddressBox)
{
    const struct {
        const char* box;
        bool fromMenu;
        const char* key;          // the saved line's key
        const char* savedAfter;  // what that line holds once a valid entry is saved
        const char* valid;       // a valid entry typed over the refused one
    } cases[] = {
        {"IpSubBox", false, "GlobalIPMask:", "255 . 255 . 0 . 0", "2552550.0"},
        {"IpSubBox", true, "GlobalIPMask:", "255 . 255 . 0 . 0", "2552550.0"},
        {"IpMulticastBox", true, "Multicast:", "224 . 0 . 1 . 5", "2240.1.5"},
        {"IpMulticastBox", false, "Multicast:", "224 . 0 . 1 . 5", "2240.1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.fromMenu ? " saved from the menu" : " saved with the button"));
        fMainAlone& w = open(IpModeCode::Multicast);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        auto* box = w.findChild<IpBoxLarge*>(c.box);
        ASSERT_NE(box, nullptr);
        const QString path = channelPath("Alpha");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QString shownBefore = box->IpValue();

        // The refusal's box is a window of its own: it takes the activation while it is shown,
        // and gives it back to the main window once it has closed.
        QWidget boxWindow;
        boxes.clear();
        boxes.whileShown([&](const MsgBoxRecord&) {
            boxWindow.show();
            QApplication::setActiveWindow(&boxWindow);
            QTimer::singleShot(0, &boxWindow, &QWidget::hide);
        });
        click(octet(box, 0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        typeKeys("0.0.0.011");
        boxes.whileShown({});
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Invalid IP");
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

        const auto save = [&] {
            if (c.fromMenu)
                w.menuAction("MenuSSave")->trigger();
            else
                click(w.bSave());
        };
        save();
        ASSERT_EQ(boxes.boxes().size(), 2) << "the save checks the entry again";
        EXPECT_EQ(boxes.boxes()[1].title, "Invalid IP");
        EXPECT_TRUE(hasFocus(box));
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before) << "nothing is written";
        EXPECT_EQ(box->IpValue(), shownBefore) << "the channel's value is the one the box stores";

        // A valid entry typed over it is stored and saved.
        QWidget* field = QApplication::focusWidget();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        click(octet(box, 0));
        typeKeys(c.valid);  // the last octet is left open: the focus stays in the box
        save();
        EXPECT_EQ(boxes.boxes().size(), 2);
        EXPECT_EQ(saved("Alpha", c.key), c.savedAfter);
        EXPECT_EQ(CurrentChannel.Changed, 0);
        fMainAlone::unload();
        FlushDeletes();
    }
}

// A click into an octet selects the octet's whole text, as the keyboard does: typed digits
// replace it, whether the focus came from outside the box or from another octet.
TEST_F(MainWindowUse, ClickIntoAnOctetSelectsItsText)
{
    fMainAlone& w = open();
    ASSERT_FALSE(hasFocus(w.IpSubBox()));
    click(octet(w.IpSubBox(), 0));
    typeKeys("255255255128");
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(w.IpSubBox()->property("IpValue").toString(), "255 . 255 . 255 . 128");
    EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 255, 128));
    EXPECT_EQ(CurrentChannel.Members[1].SubnetMask, MakeIp(255, 255, 255, 128));
    EXPECT_EQ(w.fg()->TextMatrix(1, 2), "GLOBAL");

    click(octet(w.IpSubBox(), 0));
    click(octet(w.IpSubBox(), 2));
    EXPECT_EQ(octet(w.IpSubBox(), 2)->selectedText(), "255");
    typeKeys("0\r0\r");
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 0, 0));
    EXPECT_EQ(octet(w.IpSubBox(), 3)->text(), "0");
}

// After a load the central-site list shows the stored member; every entry picked from the list
// then takes effect, "<none>" included.
TEST_F(MainWindowUse, EveryCentralSitePickTakesEffect)
{
    fMainAlone& w = open(IpModeCode::UnicastReplicated, "M2");
    ASSERT_EQ(w.ComboIPCentral()->currentText(), "M2");

    pick(w.ComboIPCentral(), "<none>");
    EXPECT_EQ(w.ComboIPCentral()->currentText(), "<none>");
    EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
    EXPECT_EQ(targets(), QList<int>({0, 0, 0, 0}));
    EXPECT_EQ(targetsColumn(w), QStringList(4, "All in Channel"));
    click(w.bSave());
    EXPECT_EQ(saved("Alpha", "CentralMember:"), "<none>");
    EXPECT_EQ(saved("Alpha", "Targets:"), "0,1");

    pick(w.ComboIPCentral(), "M3");
    EXPECT_EQ(CurrentChannel.CentralMember, "M3");
    EXPECT_EQ(targets(), QList<int>({1, 1, 0, 1}));
    pick(w.ComboIPCentral(), "M2");
    EXPECT_EQ(CurrentChannel.CentralMember, "M2");
    EXPECT_EQ(targetsColumn(w), QStringList({"Central Site", "All in Channel", "All in Channel", "Central Site"}));
    click(w.bSave());
    EXPECT_EQ(saved("Alpha", "CentralMember:"), "M2");

    // A name typed over the list, then the list's entry that was shown before: picked again.
    click(w.ComboIPCentral()->lineEdit());
    QTest::keyClick(w.ComboIPCentral()->lineEdit(), Qt::Key_End);
    QTest::keyClick(w.ComboIPCentral()->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(CurrentChannel.CentralMember, "M");
    pick(w.ComboIPCentral(), "M2");
    EXPECT_EQ(CurrentChannel.CentralMember, "M2");
    EXPECT_EQ(w.ComboIPCentral()->currentText(), "M2");
}

// What the central-site box shows while the user types is what the channel stores and saves.
TEST_F(MainWindowUse, TypedCentralSiteIsStoredAsShown)
{
    fMainAlone& w = open();
    QLineEdit* text = w.ComboIPCentral()->lineEdit();
    click(text);
    QTest::keyClick(text, Qt::Key_End);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(text, Qt::Key_Backspace);
    ASSERT_EQ(text->text(), "");
    QTest::keyClicks(text, "M");
    EXPECT_EQ(CurrentChannel.CentralMember, text->text());
    QTest::keyClicks(text, "3");
    EXPECT_EQ(text->text(), "M3");
    EXPECT_EQ(CurrentChannel.CentralMember, "M3");
    click(w.bSave());
    EXPECT_EQ(saved("Alpha", "CentralMember:"), "M3");
}

// Without a serial port the Com Port menu says so; the program and the unsaved channel stay.
TEST_F(MainWindowUse, ComPortMenuWithoutSerialPortKeepsTheProgram)
{
    const QByteArray scan = qgetenv("KESTRA_FIN_SERIAL_SCAN");
    qputenv("KESTRA_FIN_SERIAL_SCAN", "0");
    fMainAlone& w = open();
    pick(w.ComboIPCentral(), "M4");
    ASSERT_EQ(CurrentChannel.Changed, 1);
    kfreg::DeleteKey(kfreg::Hive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM");

    auto previousEnd = fCommSelect::SetEndHook([] { ADD_FAILURE() << "the Com Port menu ended the program"; });
    w.menuAction("MenuComm")->trigger();
    fCommSelect::SetEndHook(previousEnd);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "No Serial ports detected");
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(fMainAlone::isLoaded());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_EQ(CurrentChannel.CentralMember, "M4");

    // A port plugged in afterwards is found by the next use of the menu.
    kfreg::RegisterPort("/dev/pts/91", 2);
    QString listed;
    OnNextModal("fCommSelect", [&](QDialog& dialog) {
        listed = dialog.findChild<QComboBox*>("ComboSelect")->currentText();
        click(dialog.findChild<QPushButton*>("Command2"));
    });
    w.menuAction("MenuComm")->trigger();
    EXPECT_EQ(listed, "COM2:");
    EXPECT_EQ(boxes.boxes().size(), 1);
    qputenv("KESTRA_FIN_SERIAL_SCAN", scan);
}

// The Com Port window keeps a selection changed and then cancelled for its next showing; the
// stored port and ComPortNumber stay as they were.
TEST_F(MainWindowUse, ComPortWindowKeepsACancelledSelection)
{
    kfreg::RegisterPort("/dev/pts/92", 2);
    CRegistry().SetMachineSetting(PlugInKey, "ComPort", "COM1:");
    ComPortNumber = 0;
    fMainAlone& w = open();
    ASSERT_EQ(ComPortNumber, 1);

    QString shown;
    OnNextModal("fCommSelect", [&](QDialog& dialog) {
        auto* ports = dialog.findChild<QComboBox*>("ComboSelect");
        shown = ports->currentText();
        QTest::keyClick(ports, Qt::Key_Down);
        click(dialog.findChild<QPushButton*>("Command2"));
    });
    w.menuAction("MenuComm")->trigger();
    EXPECT_EQ(shown, "COM1:");
    EXPECT_EQ(ComPortNumber, 1);
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, "ComPort"), "COM1:");

    OnNextModal("fCommSelect", [&](QDialog& dialog) {
        shown = dialog.findChild<QComboBox*>("ComboSelect")->currentText();
        click(dialog.findChild<QPushButton*>("Command1"));
    });
    w.menuAction("MenuComm")->trigger();
    EXPECT_EQ(shown, "COM2:");
    EXPECT_EQ(ComPortNumber, 2);
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, "ComPort"), "COM2:");
}

// Channel files whose extension is written in capitals are listed, loaded and saved back into
// the same file.
TEST_F(MainWindowUse, ChannelFilesAreFoundWhateverTheCaseOfTheirExtension)
{
    writeChannel("Beta", 3, IpModeCode::UnicastReplicated, "M1");
    ASSERT_TRUE(QFile::rename(channelPath("Beta"), projectDir() + "/Beta.UXP"));
    fMainAlone& w = open();
    QStringList listed;
    for (int i = 0; i < w.ComboCChannel()->count(); ++i)
        listed << w.ComboCChannel()->itemText(i);
    EXPECT_EQ(listed, QStringList({"Alpha", "Beta"}));

    pick(w.ComboCChannel(), "Beta");
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Name, "Beta");
    EXPECT_EQ(CurrentChannel.MemberCount, 3);
    EXPECT_EQ(w.ComboIPCentral()->currentText(), "M1");

    pick(w.ComboIPCentral(), "M2");
    click(w.bSave());
    EXPECT_FALSE(QFile::exists(channelPath("Beta")));
    QFile file(projectDir() + "/Beta.UXP");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("CentralMember:M2\r\n"));
}

// The older program wrote a channel named with a final blank as "Foo .uxp", "Channel:Foo ". The
// channel opens under the name it is listed by, and its edit is saved back into that file.
TEST_F(MainWindowUse, AChannelStoredWithAFinalBlankIsSavedBackIntoItsOwnFile)
{
    writeChannel("Foo ", 3);
    fMainAlone& w = open();
    pick(w.ComboCChannel(), "Foo ");
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Name, "Foo ");
    EXPECT_EQ(CurrentChannel.MemberCount, 3);

    pick(w.ComboIPCentral(), "M2");
    click(w.bSave());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_EQ(QDir(projectDir()).entryList(QDir::Files), QStringList({"Alpha.uxp", "Foo .uxp"}));
    EXPECT_EQ(saved("Foo ", "CentralMember:"), "M2");
    EXPECT_EQ(saved("Foo ", "Channel:"), "Foo ");
    QStringList listed;
    for (int i = 0; i < w.ComboCChannel()->count(); ++i)
        listed << w.ComboCChannel()->itemText(i);
    EXPECT_EQ(listed, QStringList({"Alpha", "Foo "}));
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Foo ");
}
