/*
 * Tests the single editor main window through its static lifecycle (instance, isLoaded, unload,
 * EndPlugIn) and through the form it builds. They cover the form's controls, its menus, the
 * caption and enabled commands for each mode, loading a channel at start, and what happens on
 * close. Tests find widgets and actions by object name through findChild or menuAction, and read
 * shared globals such as CurrentChannel, ProjectDir and ManufactureMode. The fixture's boxes
 * recorder and OnNextModal hooks capture message boxes and modal dialogs, and exits counts each
 * request to end the process. Tests that load the window more than once clear
 * CurrentChannel.Changed, unload, and call FlushDeletes before the next load, because only one
 * window may exist.
 */
#include "tests/editor/MainWindowFixture.h"

#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "editor/fNewChannel.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Sets AppStartMode to 1 so that instance() builds the window in plug-in mode with no start-up
// questions.
class MainWindowSkeleton : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the mode chosen next is the value in force when a test
        // calls instance().
        MainWindowFixture::SetUp();
        AppStartMode = 1;  // plug-in mode: the window loads hidden and asks nothing
    }
};

}  // namespace

// Table-driven check of each control by object name. The control must exist. Its caption is
// compared when text is given, its TabIndex dynamic property is compared when tabIndex is not -1,
// and its "tag" property must either equal the entry or be absent altogether.
TEST_F(MainWindowSkeleton, FormHoldsEveryControlWithItsCaptionTabIndexAndTag)
{
    auto& w = fMainAlone::instance();
    struct Control {
        const char* name;
        const char* text;  // caption or text; nullptr = none to check
        int tabIndex;      // -1 = none
        const char* tag;   // nullptr = no tag
    };
    // Entries with a nullptr text, such as the combos and grid editors, are checked only for their
    // presence, tab index and tag.
    const Control controls[] = {
        {"Frame1", "IP Channel Sync.", 17, nullptr},
        {"Label7", "Database Synchronization of all channel members.", 24, "0"},
        {"LgSync", nullptr, 25, nullptr},
        {"Picture1", nullptr, 16, "0"},
        {"bSave", "Save Channel", 7, "1"},
        {"FrameGlobal", "Channel Global IP Parameters", 10, "0"},
        {"Label1", "Channel Name:", 15, "0"},
        {"ComboCChannel", nullptr, 1, "1"},
        {"Label2", "Global IP Subnet Mask:", 14, "0"},
        {"IpSubBox", nullptr, 2, "1"},
        {"Label3", "IP Address Mode:", 13, "0"},
        {"ComboIPMode", nullptr, 3, "1"},
        {"Label4", "Multicast IP Address:", 12, "0"},
        {"IpMulticastBox", nullptr, 4, "1"},
        {"Label5", "IP Central Site Member Name:", 11, "0"},
        {"ComboIPCentral", nullptr, 5, "1"},
        {"FrameChannel", "Channel Member List", 9, "0"},
        {"bAddMember", "Add New Member", 6, "1"},
        {"fg", nullptr, 23, "1"},
        {"IpHostBox", nullptr, 19, "1"},
        {"IpSubCombo", nullptr, 20, "1"},
        {"IpGatewayBox", nullptr, 21, "1"},
        {"HbCombo", nullptr, 22, "1"},
        {"Label6", "Double Click on Member name to Download,  Right click for options.", 18, "0"},
        {"CommonDialog", nullptr, -1, "0"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        if (c.text) {
            QString text;
            // A widget that is not a group box, label or button leaves text empty, so any non-null
            // caption fails for it.
            if (auto* box = qobject_cast<QGroupBox*>(widget))
                text = box->title();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                text = label->text();
            else if (auto* button = qobject_cast<QPushButton*>(widget))
                text = button->text();
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
        if (c.tabIndex >= 0) {
            EXPECT_EQ(widget->property("TabIndex").toInt(), c.tabIndex);
        }
        if (c.tag) {
            EXPECT_EQ(widget->property("tag").toString(), QString::fromUtf8(c.tag));
        } else {
            // A nullptr tag means the dynamic property must not exist at all; an empty string
            // property would still fail here.
            EXPECT_FALSE(widget->property("tag").isValid());
        }
    }
    // The cell editors lie on the grid and start hidden.
    for (const char* editor : {"IpHostBox", "IpSubCombo", "IpGatewayBox", "HbCombo"}) {
        auto* widget = w.findChild<QWidget*>(editor);
        // Each cell editor must be a child of the grid returned by fg(), not of the window itself.
        EXPECT_EQ(widget->parentWidget(), w.fg()) << editor;
        EXPECT_TRUE(widget->isHidden()) << editor;
    }
    EXPECT_EQ(w.ComboCChannel()->toolTip(), "The Name of Communications channel");
    // Only the central-site combo accepts typed text; the channel and IP mode combos are pick
    // lists.
    EXPECT_FALSE(w.ComboCChannel()->isEditable());
    EXPECT_FALSE(w.ComboIPMode()->isEditable());
    EXPECT_TRUE(w.ComboIPCentral()->isEditable());
}

TEST_F(MainWindowSkeleton, MenusCarryTheirCaptionsAndThePopupStaysOutOfTheBar)
{
    auto& w = fMainAlone::instance();
    // Captions keep their & mnemonic markers, so the comparison is against the raw action text.
    const std::pair<const char*, const char*> items[] = {
        {"SelectProjectDir", "&Set Project Directory"}, {"mChannel", "&New Channel"},
        {"MenuSSave", "Sa&ve Channel"}, {"MenuSSaveAs", "Save Channel &As"},
        {"MenuSReload", "&Reload/Refresh Channel"}, {"MenuDeregister", "&Deregister Plugin"},
        {"MenuPrint", "&Print"}, {"MenuSPrintFile", "Print to Fi&Le"}, {"MenuFlash", "&Flash Loader"},
        {"MenuExit", "&Exit"}, {"MenuExport", "&Export File"}, {"MenuImport", "&Import File"},
        {"MenuComm", "&Com Port"}, {"MenuAbout", "&About"}, {"mLegend", "&Display Status Legend"},
        {"MenuSDetails", "&View Details"}, {"MenuSDownload", "Down&Load"}, {"MenuSPing", "&Ping"},
        {"MenuRename", "&Rename Member"}, {"MenuSDeleteMember", "&Delete Member"}, {"MenuSWink", "Wink"},
        {"MenuSPulse", "Pulse Router Service Pin"}, {"MenuSReboot", "Soft Reboot"},
    };
    for (const auto& [name, caption] : items) {
        QAction* action = w.menuAction(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), QString::fromUtf8(caption)) << name;
    }
    // The six dividers are fetched like commands but must be separator actions.
    for (const char* divider : {"MenuDivider1", "MenuDivider2", "MenuDivider3", "MenuDivider4", "MenuDivider5",
                                "MenuDivider6"}) {
        QAction* action = w.menuAction(divider);
        ASSERT_NE(action, nullptr) << divider;
        EXPECT_TRUE(action->isSeparator()) << divider;
    }
    // The bar holds exactly these four top menus in this order; the Popup menu exists, reachable
    // through MenuPopup(), but is not among the bar's actions.
    QStringList bar;
    for (QAction* a : w.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, QStringList({"&File", "&Import/Export", "&Com Port", "&Help"}));
    EXPECT_EQ(w.MenuPopup()->title(), "&Popup");
}

TEST_F(MainWindowSkeleton, SingleInstanceAndUnloadEndsTheProcess)
{
    // Before the first instance() call no window exists.
    EXPECT_FALSE(fMainAlone::isLoaded());
    auto& first = fMainAlone::instance();
    EXPECT_TRUE(fMainAlone::isLoaded());
    // A second instance() call returns the same object rather than building a new window.
    EXPECT_EQ(&first, &fMainAlone::instance());
    EXPECT_TRUE(fMainAlone::unload());
    EXPECT_FALSE(fMainAlone::isLoaded());
    // unload() both removes the window and ends the process once; FlushDeletes then runs the
    // deferred deletion so later tests start clean.
    EXPECT_EQ(exits, 1);
    FlushDeletes();
}

TEST_F(MainWindowSkeleton, EndPlugInUnloadsTheWindowAndEndsOnce)
{
    fMainAlone::instance();
    // EndPlugIn unloads an existing window and counts one exit.
    fMainAlone::EndPlugIn();
    EXPECT_FALSE(fMainAlone::isLoaded());
    EXPECT_EQ(exits, 1);
    // Without a window it still ends the process.
    fMainAlone::EndPlugIn();
    // A second call with no window still counts an exit, so each call ends the process once.
    EXPECT_EQ(exits, 2);
}

// ---- modes ------------------------------------------------------------------------------------

TEST_F(MainWindowFixture, CaptionAndDisabledCommandsFollowTheMode)
{
    // The two lists swap roles: names disabled in plug-in mode must be enabled in stand-alone
    // mode, and the reverse. Reading property("enabled") through QObject works for widgets and
    // menu actions alike.
    const QStringList plugInDisabled = {"bAddMember", "mChannel", "MenuSSaveAs", "MenuDeregister",
                                        "MenuRename", "SelectProjectDir", "MenuSDeleteMember"};
    const QStringList standAloneDisabled = {"MenuExport", "MenuSWink", "MenuSPulse", "MenuSReboot"};
    const struct {
        bool plugIn;
        bool manufacture;
        const char* caption;
    } cases[] = {
        {true, false, "Kestra/Fin Plugin Mode"},
        {true, true, "Kestra/Fin Manufacturing Plugin Mode"},
        {false, false, "Kestra/Fin Stand Alone Mode"},
        {false, true, "Kestra/Fin Manufacturing Stand Alone Mode"},
    };
    // One channel file exists, so the stand-alone loads find a channel instead of asking for a
    // directory.
    writeChannel("Alpha", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // ManufactureMode adds "Manufacturing" to the caption, as the four cases show.
        ManufactureMode = c.manufacture;
        fMainAlone& w = c.plugIn ? loadPlugIn() : loadStandAlone();
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(w.isVisible(), !c.plugIn);  // plug-in mode: the LNS application shows it
        const QStringList& disabled = c.plugIn ? plugInDisabled : standAloneDisabled;
        const QStringList& enabled = c.plugIn ? standAloneDisabled : plugInDisabled;
        for (const QString& name : disabled)
            EXPECT_FALSE(w.findChild<QObject*>(name)->property("enabled").toBool()) << qPrintable(name);
        for (const QString& name : enabled)
            EXPECT_TRUE(w.findChild<QObject*>(name)->property("enabled").toBool()) << qPrintable(name);
        // Changed is cleared before unloading so no edited state carries into the next case's
        // load.
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
    }
}

TEST_F(MainWindowFixture, StandAloneStartLoadsTheFirstChannelAndMarksEveryMemberUnknown)
{
    // The channels are written out of order, so the start must choose "Alpha" by name and not by
    // the order of writing.
    writeChannel("Beta", 3);
    writeChannel("Alpha", 4);
    fMainAlone& w = loadStandAlone();
    EXPECT_EQ(w.ComboCChannel()->count(), 2);
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Alpha");
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_EQ(CurrentChannel.MemberCount, 4);
    EXPECT_EQ(CurrentChannel.Changed, 0);
    // ProjectDir keeps a trailing slash; the stored path holds the same directory without it.
    EXPECT_EQ(ProjectDir, projectDir() + "/");
    EXPECT_EQ(StoredDirPath(), projectDir());
    // The file held "In Sync"; a stand-alone start knows nothing of the units.
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(CurrentChannel.Members[n].DownLoaded, 2);
    // The grid has one header row plus one row per member, so 4 members give 5 rows, and row 4
    // holds the last member.
    EXPECT_EQ(w.fg()->Rows(), 5);
    EXPECT_EQ(w.fg()->TextMatrix(4, 0), "M4");
    // A stand-alone start with a channel present shows no message box.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MainWindowFixture, StandAloneStartOnAnEmptyDirectoryAsksForADirectoryThenANewChannel)
{
    bool directoryAsked = false;
    // With no channel file the start opens the directory dialog first.
    OnNextModal("fSelectProjectDir", [&](QDialog& dialog) {
        directoryAsked = true;
        // Leaving the directory dialog without a channel leads to New Channel.
        OnNextModal("fNewChannel", [](QDialog& newChannel) {
            QMetaObject::invokeMethod(&newChannel, "OKButton_Click");
        });
        QMetaObject::invokeMethod(&dialog, "CancelBtn_Click");
    });
    fMainAlone& w = loadStandAlone();
    EXPECT_TRUE(directoryAsked);
    // Accepting New Channel unchanged creates, saves and loads a channel named "Blank" with
    // nothing left unsaved.
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Blank");
    EXPECT_EQ(CurrentChannel.Name, "Blank");
    EXPECT_TRUE(QFile::exists(channelPath("Blank")));
    EXPECT_EQ(CurrentChannel.Changed, 0);
}

// ---- closing ----------------------------------------------------------------------------------

TEST_F(MainWindowFixture, CloseQuestionYesSavesNoDropsCancelKeeps)
{
    // For each answer, the window is loaded afresh, member 1 is edited and Changed is set, so
    // closing asks the YesNoCancel "Update" question. Cancel keeps the window and the file. No
    // closes without saving. Yes saves and then closes.
    writeChannel("Alpha", 2);
    struct Case {
        MsgResult answer;
        bool closes;
        bool saved;
    };
    for (const Case c : {Case{MsgResult::Cancel, false, false}, Case{MsgResult::No, true, false},
                         Case{MsgResult::Yes, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        writeChannel("Alpha", 2);
        fMainAlone& w = loadStandAlone();
        CurrentChannel.Members[1].Name = "Edited";
        CurrentChannel.Changed = 1;
        boxes.clear();
        boxes.answer(c.answer);
        const int exitsBefore = exits;
        // close() returns whether the window actually went away.
        EXPECT_EQ(w.close(), c.closes);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Update");
        EXPECT_EQ(boxes.boxes()[0].text, "Save changes to Channel: Alpha");
        EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(fMainAlone::isLoaded(), !c.closes);
        // An exit is counted only when the window closed.
        EXPECT_EQ(exits - exitsBefore, c.closes ? 1 : 0);
        FlushDeletes();
        QFile file(channelPath("Alpha"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A saved file is recognised by the edited member's line; with Cancel or No the file keeps
        // what writeChannel wrote.
        EXPECT_EQ(file.readAll().contains("Member:Edited,1"), c.saved);
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
    }
}

TEST_F(MainWindowFixture, CloseKeepsTheWindowWhenTheSaveFailsOrTheCentralSiteIsNoMember)
{
    // When saving fails or is refused, the close is abandoned. The window stays, no exit is
    // counted, and Changed keeps its value.
    writeChannel("Alpha", 2);
    fMainAlone& w = loadStandAlone();
    // A save into a directory that is gone fails with its "File Error" box.
    CurrentChannel.Changed = 1;
    // ProjectDir points at a subdirectory that does not exist, so the Yes answer's save cannot
    // write.
    ProjectDir = projectDir() + "/gone/";
    boxes.answer(MsgResult::Yes);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(fMainAlone::isLoaded());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(CurrentChannel.Changed, 1);
    // Two boxes: the save question, then the error.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].title, "File Error");

    // A central site that names no member blocks the save.
    ProjectDir = projectDir() + "/";
    // A central-site name that matches no member stops the save before any file is written, and
    // the second box reports it.
    CurrentChannel.CentralMember = "Nobody";
    boxes.clear();
    boxes.answer(MsgResult::Yes);
    EXPECT_FALSE(w.close());
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].text, "Central Site is not a vaild Name");
    EXPECT_EQ(boxes.boxes()[1].title, "Can Not Save");
    EXPECT_TRUE(fMainAlone::isLoaded());
}

TEST_F(MainWindowFixture, ClosingAHiddenWindowAsksNothingAndExitBehavesAsTheCloseBox)
{
    // A plug-in load leaves the window hidden. Exit then closes it without the save question even
    // though Changed is set, and still counts one exit.
    fMainAlone& w = loadPlugIn();
    CurrentChannel.Changed = 1;
    w.menuAction("MenuExit")->trigger();
    EXPECT_FALSE(fMainAlone::isLoaded());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(exits, 1);
}

TEST_F(MainWindowFixture, UnloadClosesEveryOtherWindow)
{
    // The legend window is opened first, so more than the main window is open when unload runs.
    fMainAlone& w = loadPlugIn();
    w.menuAction("mLegend")->trigger();
    QWidget other;
    other.show();
    fMainAlone::unload();
    FlushDeletes();
    // A plain top-level widget created by the test is closed as well.
    EXPECT_FALSE(other.isVisible());
}

TEST_F(MainWindowFixture, ComPortAndDeregisterCommands)
{
    writeChannel("Alpha", 1);
    fMainAlone& w = loadStandAlone();
    QWidget* owner = nullptr;
    bool modal = false;
    // The handler records the dialog's owner and modality, then rejects it straight away.
    OnNextModal("fCommSelect", [&](QDialog& dialog) {
        owner = dialog.parentWidget();
        modal = dialog.isModal();
        dialog.reject();
    });
    w.menuAction("MenuComm")->trigger();
    EXPECT_EQ(owner, &w);
    EXPECT_TRUE(modal);

    // Deregistration deletes the plug-in key, reports it, and closes the window.
    ASSERT_FALSE(StoredDirPath().isEmpty());
    w.menuAction("MenuDeregister")->trigger();
    EXPECT_TRUE(StoredDirPath().isEmpty());
    EXPECT_FALSE(boxes.boxes().isEmpty());
    // Deregistering also unloads the window and ends the process once.
    EXPECT_FALSE(fMainAlone::isLoaded());
    EXPECT_EQ(exits, 1);
}
