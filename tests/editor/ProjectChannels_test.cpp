/*
 * Tests the stand-alone main window's handling of channel files in the project folder: the New
 * Channel dialog, the save question when switching channels, Save, Reload, Export and Save As, and
 * changing the project directory, including the paths where a save fails or is refused. Each test
 * writes channel files through the fixture, loads the window, and drives menu actions and modal
 * dialogs. Modal dialogs are handled through OnNextModal, message boxes through scripted `boxes`
 * answers, and file dialogs through queued `fileDialogs` answers. Each test then checks
 * CurrentChannel, the channel combo, the grid and the exact bytes on disk. Tests that loop over
 * cases clear Changed and unload the window between them, so the next case starts without a
 * pending save question.
 */
#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "editor/fNewChannel.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/FlexGrid.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <sys/inotify.h>
#include <unistd.h>

// Of the address-control test support: a combo entry picked with the mouse; of the LNS network
// fixture: keys typed into a member's cell.
void PickWithMouse(QComboBox* combo, int index);
void TypeIntoCell(fMainAlone& w, int row, int col, const QString& keys);

namespace {

// Fixture helpers shared by every test below; all state they touch lives in the MainWindowFixture
// base and in the globals the window uses.
class ProjectChannels : public MainWindowFixture {
protected:
    // Writes one channel file per name with two members, then loads the window. The tests expect
    // the first name in list order to be loaded: start({"Hall", "Yard"}) opens Hall.
    fMainAlone& start(const QStringList& channels)
    {
        for (const QString& name : channels)
            writeChannel(name, 2);
        return loadStandAlone();
    }
    // Runs New Channel; `inDialog` acts on the dialog and must close it.
    void newChannel(fMainAlone& w, std::function<void(QDialog&)> inDialog)
    {
        // The handler is armed before the trigger because the dialog runs modally, so trigger()
        // returns only once the dialog has closed. A handler that leaves it open would hold the
        // test there.
        OnNextModal("fNewChannel", std::move(inDialog));
        w.menuAction("mChannel")->trigger();
    }
    static void type(QDialog& dialog, const QString& text)
    {
        dialog.findChild<QLineEdit*>("TextChannel")->setText(text);
    }
    // Calls the dialog's slots by name through the meta-object instead of clicking buttons.
    // invokeMethod only returns false for an unknown name, so a renamed slot would make these
    // helpers do nothing without failing here.
    static void ok(QDialog& dialog) { QMetaObject::invokeMethod(&dialog, "OKButton_Click"); }
    static void cancel(QDialog& dialog) { QMetaObject::invokeMethod(&dialog, "CancelButton_Click"); }
    QByteArray fileBytes(const QString& path) const
    {
        QFile file(path);
        // A file that cannot be opened yields an empty array, so comparing a missing file with an
        // expected content fails as a mismatch rather than throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList comboEntries(const fMainAlone& w) const
    {
        // Entries are collected in combo order, so comparisons with a QStringList also check the
        // sort order.
        QStringList entries;
        for (int i = 0; i < w.ComboCChannel()->count(); ++i)
            entries << w.ComboCChannel()->itemText(i);
        return entries;
    }
};

}  // namespace

// Existing {Alpha, Blank, Blank2} gives Blank3, while {Blank2} alone gives Blank. The proposal is
// therefore the first free name counting from bare "Blank", not one past the highest number found.
TEST_F(ProjectChannels, NewChannelProposesTheFirstFreeBlankName)
{
    const struct {
        QStringList existing;
        const char* proposal;
    } cases[] = {
        {{"Alpha", "Blank", "Blank2"}, "Blank3"},
        {{"Blank2"}, "Blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposal);
        // The folder is emptied for each case, so files written by the previous case do not take
        // names.
        QDir(projectDir()).removeRecursively();
        QDir().mkpath(projectDir());
        fMainAlone& w = start(c.existing);
        QString proposed;
        newChannel(w, [&](QDialog& dialog) {
            proposed = dialog.findChild<QLineEdit*>("TextChannel")->text();
            // The whole proposal is selected, so the first key typed replaces it.
            EXPECT_EQ(dialog.findChild<QLineEdit*>("TextChannel")->selectedText(), proposed);
            EXPECT_EQ(dialog.windowTitle(), "Create New Channel");
            cancel(dialog);
        });
        EXPECT_EQ(proposed, c.proposal);
        EXPECT_TRUE(w.FormCanceled);
        // Clearing Changed first keeps unload() from raising a save question that no scripted
        // answer covers.
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
    }
}

TEST_F(ProjectChannels, NewChannelWritesTheEmptyChannelAndSelectsIt)
{
    fMainAlone& w = start({"Alpha"});
    newChannel(w, [](QDialog& dialog) {
        type(dialog, "Gamma");
        ok(dialog);
    });
    EXPECT_FALSE(w.FormCanceled);
    EXPECT_EQ(CurrentChannel.Name, "Gamma");
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
    EXPECT_EQ(CurrentChannel.IpMode, 2);
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_EQ(comboEntries(w), QStringList({"Alpha", "Gamma"}));
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Gamma");
    // One grid row: the header only, since member rows start at row 1.
    EXPECT_EQ(w.fg()->Rows(), 1);
    // Exact bytes: CRLF line ends, addresses written with " . " between octets, and a blank line
    // closing the header with no member blocks after it.
    EXPECT_EQ(fileBytes(channelPath("Gamma")),
              "Channel:Gamma\r\nGlobalIPMask:255 . 255 . 255 . 0\r\nIPMode:2\r\nMulticast:224 . 0 . 1 . 16\r\n"
              "CentralMember:<none>\r\n\r\n");
}

// Each refused name shows one "Notice!" box and leaves the dialog open; cancel() then closes it.
// Refused names include the empty name, 65 characters, path separators, bare and embedded dots
// ("net.old") and ? : | ;.
TEST_F(ProjectChannels, NewChannelRefusesNamesThatCannotBeItsFile)
{
    fMainAlone& w = start({"Alpha"});
    const struct {
        QString name;
        const char* message;  // prefix of the refusal
    } cases[] = {
        {"", "Must Specify Channel Name!"},
        {QString(65, 'x'), "Channel name must not exceed 64 characters!"},
        {"../outside", "Channel name must not contain"},
        {"a/b", "Channel name must not contain"},
        {"a\\b", "Channel name must not contain"},
        {"..", "Channel name must not contain"},
        {".", "Channel name must not contain"},
        {"net.old", "Channel name must not contain"},
        {"what?", "Channel name must not contain"},
        {"a:b", "Channel name must not contain"},
        {"pipe|", "Channel name must not contain"},
        {"x;y", "Channel name must not contain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.clear();
        bool stayed = false;
        newChannel(w, [&](QDialog& dialog) {
            type(dialog, c.name);
            ok(dialog);
            stayed = dialog.isVisible();
            cancel(dialog);
        });
        EXPECT_TRUE(stayed);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Notice!");
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(c.message)) << boxes.boxes()[0].text.toStdString();
    }
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_EQ(QDir(projectDir()).entryList(QDir::Files), QStringList({"Alpha.uxp"}));
    // The "../outside" case must not have escaped the project folder.
    EXPECT_FALSE(QFile::exists(projectDir() + "/../outside.uxp"));
    // A name of exactly 64 characters is a channel name.
    newChannel(w, [](QDialog& dialog) {
        type(dialog, QString(64, 'y'));
        ok(dialog);
    });
    EXPECT_EQ(CurrentChannel.Name, QString(64, 'y'));
}

// With Beta existing, "No" to the Yes/No question keeps the dialog open and Beta's bytes
// unchanged. "Yes" replaces Beta with an empty channel and loads it.
TEST_F(ProjectChannels, NewChannelAsksBeforeReplacingAnExistingChannelFile)
{
    fMainAlone& w = start({"Alpha", "Beta"});
    const QByteArray beta = fileBytes(channelPath("Beta"));
    boxes.answer(MsgResult::No);
    bool stayed = false;
    newChannel(w, [&](QDialog& dialog) {
        type(dialog, "Beta");
        ok(dialog);
        stayed = dialog.isVisible();
        cancel(dialog);
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(fileBytes(channelPath("Beta")), beta);
    EXPECT_EQ(CurrentChannel.Name, "Alpha");

    boxes.answer(MsgResult::Yes);
    newChannel(w, [&](QDialog& dialog) {
        type(dialog, "Beta");
        ok(dialog);
    });
    EXPECT_EQ(CurrentChannel.Name, "Beta");
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    EXPECT_NE(fileBytes(channelPath("Beta")), beta);
}

// ProjectDir points into a subfolder that does not exist, so answering Yes to the "File" save
// question fails with "File Error". New Channel then stops before its dialog, and the edit stays
// pending.
TEST_F(ProjectChannels, NewChannelStopsWhenTheUnsavedChannelCannotBeSaved)
{
    fMainAlone& w = start({"Alpha"});
    CurrentChannel.Changed = 1;
    ProjectDir = projectDir() + "/gone/";
    boxes.answer(MsgResult::Yes);
    w.menuAction("mChannel")->trigger();  // no dialog must open
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].title, "File");
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.boxes()[1].title, "File Error");
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_EQ(CurrentChannel.Changed, 1);
    // isLoaded() false shows the dialog was never even created, not merely closed.
    EXPECT_FALSE(fNewChannel::isLoaded());
}

// Cancel keeps Alpha, pending, with the combo put back. No loads Beta without writing. Yes writes
// Alpha's edit ("Member:Edited,1") and then loads Beta. In every case InChannelClick is cleared
// afterwards.
TEST_F(ProjectChannels, SwitchingAsksToSaveYesNoOrCancel)
{
    const struct {
        MsgResult answer;
        const char* loaded;
        bool saved;
    } cases[] = {
        {MsgResult::Cancel, "Alpha", false},
        {MsgResult::No, "Beta", false},
        {MsgResult::Yes, "Beta", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        fMainAlone& w = start({"Alpha", "Beta"});
        // The record is edited directly rather than through the grid; Changed = 1 alone is what
        // makes the switch ask.
        CurrentChannel.Members[1].Name = "Edited";
        CurrentChannel.Changed = 1;
        boxes.clear();
        boxes.answer(c.answer);
        // setCurrentIndex reaches the same change handler as a user's pick, which the whole case
        // table relies on.
        w.ComboCChannel()->setCurrentIndex(1);  // the user picks Beta
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Update");
        EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(CurrentChannel.Name, c.loaded);
        EXPECT_EQ(w.ComboCChannel()->currentText(), c.loaded);
        EXPECT_EQ(CurrentChannel.Changed, c.answer == MsgResult::Cancel ? 1 : 0);
        EXPECT_EQ(fileBytes(channelPath("Alpha")).contains("Member:Edited,1"), c.saved);
        EXPECT_FALSE(w.InChannelClick);
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
    }
}

// A failed save on switching keeps Alpha loaded and pending, with the combo back on Alpha.
TEST_F(ProjectChannels, SwitchStopsWhenTheSaveFailsAndSelectingTheLoadedChannelDoesNothing)
{
    fMainAlone& w = start({"Alpha", "Beta"});
    CurrentChannel.Changed = 1;
    ProjectDir = projectDir() + "/gone/";
    boxes.answer(MsgResult::Yes);
    w.ComboCChannel()->setCurrentIndex(1);
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Alpha");

    ProjectDir = projectDir() + "/";
    boxes.clear();
    // The combo click with the loaded entry selected asks nothing, even with Changed set.
    w.ComboCChannel_Click();  // the entry of the loaded channel: nothing happens
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Changed, 1);
}

TEST_F(ProjectChannels, SaveReloadAndExport)
{
    fMainAlone& w = start({"Alpha"});
    // Save writes the channel file of the channel's name, with a central site that is no member too.
    CurrentChannel.Members[2].Name = "Renamed";
    CurrentChannel.CentralMember = "Nobody";
    CurrentChannel.Changed = 1;
    // A plain Save writes to the file named after the channel and clears Changed. A central site
    // naming no member does not stop it.
    w.bSave()->click();
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_TRUE(fileBytes(channelPath("Alpha")).contains("Member:Renamed,2"));
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // Reload reads the selected entry again and keeps the flag.
    CurrentChannel.Members[2].Name = "Unsaved";
    CurrentChannel.Changed = 1;
    // Reload replaces the record and the grid from the file but leaves Changed at 1 as it was.
    w.menuAction("MenuSReload")->trigger();
    EXPECT_EQ(CurrentChannel.Members[2].Name, "Renamed");
    EXPECT_EQ(w.fg()->TextMatrix(2, 0), "Renamed");
    EXPECT_EQ(CurrentChannel.Changed, 1);

    // Export and Save As refuse a central site that names no member.
    w.MenuExport_Click();
    w.menuAction("MenuSSaveAs")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Export");
    EXPECT_EQ(boxes.boxes()[0].text, "Central Site is not a vaild Name");
    EXPECT_EQ(boxes.boxes()[1].title, "Can Not Save");
    EXPECT_TRUE(fileDialogs.requests().isEmpty());

    // Export writes the chosen file; Cancel writes nothing.
    CurrentChannel.CentralMember = "Renamed";
    const QString exported = projectDir() + "/copy.uxp";
    // Answers are queued in order: the first dialog gets `exported`, the second an empty string,
    // which the window takes as Cancel.
    fileDialogs.answer(exported).answer(QString());
    w.MenuExport_Click();
    ASSERT_EQ(fileDialogs.requests().size(), 1);
    EXPECT_EQ(fileDialogs.requests()[0].title, "Export File");
    EXPECT_EQ(fileDialogs.requests()[0].fileName, "Alpha");
    EXPECT_EQ(fileDialogs.requests()[0].filter, "Lonworks UXP file (*.uxp)|*.uxp");
    EXPECT_TRUE(fileBytes(exported).contains("CentralMember:Renamed"));
    // A successful Export counts as saving the channel and clears Changed.
    EXPECT_EQ(CurrentChannel.Changed, 0);
    CurrentChannel.Changed = 1;
    // The cancelled Save As opens the same export dialog (request 2), keeps Changed at 1 and does
    // not rename the channel.
    w.menuAction("MenuSSaveAs")->trigger();  // stand-alone Save As is Export
    EXPECT_EQ(fileDialogs.requests().size(), 2);
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
}

// Save Channel As onto a file that exists asks before replacing it: "No" shows the dialog again
// and writes nothing; "Yes" replaces the file. A new name asks nothing.
TEST_F(ProjectChannels, SaveAsOntoAnExistingFileAsksBeforeReplacingIt)
{
    fMainAlone& w = start({"Hall", "Yard"});
    ASSERT_EQ(CurrentChannel.Name, "Hall");
    CurrentChannel.Members[1].Name = "Edited";
    CurrentChannel.Changed = 1;
    const QString yard = channelPath("Yard");
    const QByteArray yardBefore = fileBytes(yard);
    // The question must match in title, exact text and buttons, so a rewording fails the test.
    const auto question = [](const MsgBoxRecord& box) {
        return box.title == "Confirm Save As" && box.text == "Yard.uxp already exists.\nDo you want to replace it?" &&
               box.buttons == MsgButtons::YesNo;
    };

    // No, then Cancel in the dialog shown again.
    fileDialogs.answer(yard).answer(QString());
    // `boxes` is not cleared between the three steps, so its count grows 1, 2, 3 across them.
    boxes.answer(MsgResult::No);
    w.menuAction("MenuSSaveAs")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(question(boxes.boxes()[0]));
    ASSERT_EQ(fileDialogs.requests().size(), 2) << "No goes back to the dialog";
    EXPECT_EQ(fileDialogs.requests()[1].title, "Export File");
    EXPECT_EQ(fileBytes(yard), yardBefore);
    EXPECT_EQ(CurrentChannel.Changed, 1);

    // No, then a new name: that file is written and nothing else.
    const QString fresh = projectDir() + "/Fresh.uxp";
    // "No" reopens the dialog, whose second answer is the fresh path; only that file is written,
    // and Yard keeps its bytes.
    fileDialogs.answer(yard).answer(fresh);
    boxes.answer(MsgResult::No);
    w.menuAction("MenuSSaveAs")->trigger();
    EXPECT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(fileBytes(fresh).contains("Member:Edited,1"));
    EXPECT_EQ(fileBytes(yard), yardBefore);

    // Yes replaces the file.
    CurrentChannel.Changed = 1;
    fileDialogs.answer(yard);
    boxes.answer(MsgResult::Yes);
    w.menuAction("MenuSSaveAs")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 3);
    EXPECT_TRUE(question(boxes.boxes()[2]));
    EXPECT_TRUE(fileBytes(yard).contains("Member:Edited,1"));
    EXPECT_EQ(CurrentChannel.Changed, 0);
}

// Save and Export both fail into the missing folder. Each shows one "File Error" and leaves
// Changed at 1.
TEST_F(ProjectChannels, SaveAndExportKeepTheFlagWhenTheFileCannotBeWritten)
{
    fMainAlone& w = start({"Alpha"});
    CurrentChannel.Changed = 1;
    ProjectDir = projectDir() + "/gone/";
    w.bSave()->click();
    EXPECT_EQ(CurrentChannel.Changed, 1);
    fileDialogs.answer(projectDir() + "/gone/copy.uxp");
    w.MenuExport_Click();
    EXPECT_EQ(CurrentChannel.Changed, 1);
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].title, "File Error");
    EXPECT_EQ(boxes.boxes()[1].title, "File Error");
}

TEST_F(ProjectChannels, DirectoryChangeSavesIntoTheOldDirectoryThenLoadsTheNewOne)
{
    fMainAlone& w = start({"Alpha"});
    const QString other = projectDir() + "/../other";
    QDir().mkpath(other);
    // MakeChannel and SaveChannelFile work on the global CurrentChannel, so Alpha's record is
    // copied aside and restored afterwards.
    const ChannelRecord keep = CurrentChannel;
    MakeChannel("Zeta", 3, IpModeCode::Multicast, "<none>");
    ASSERT_TRUE(SaveChannelFile(other + "/Zeta.uxp"));
    // The copy holds Zeta's content under the file name net.old.uxp; the combo below lists it as
    // "net". The combo entry therefore comes from the file name cut at its first dot, not from the
    // Channel line inside.
    ASSERT_TRUE(QFile::copy(other + "/Zeta.uxp", other + "/net.old.uxp"));
    CurrentChannel = keep;
    CurrentChannel.Members[1].Name = "Edited";
    CurrentChannel.Changed = 1;
    boxes.answer(MsgResult::Yes);
    OnNextModal("fSelectProjectDir", [&](QDialog& dialog) {
        auto& chooser = static_cast<fSelectProjectDir&>(dialog);
        chooser.setDir1Path(QDir(other).absolutePath());
        EXPECT_EQ(chooser.FileListEntries(), QStringList({"Zeta.uxp", "net.old.uxp"}));
        chooser.OkBtn_Click();
    });
    // Yes to the "File" question writes the edit into the old folder before the window switches to
    // the new one. The new folder is then stored, and its first entry, Zeta, is loaded with three
    // members.
    w.menuAction("SelectProjectDir")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "File");
    EXPECT_TRUE(fileBytes(channelPath("Alpha")).contains("Member:Edited,1"));
    // ProjectDir is kept with a trailing slash, while the stored path has none.
    EXPECT_EQ(ProjectDir, QDir(other).absolutePath() + "/");
    EXPECT_EQ(StoredDirPath(), QDir(other).absolutePath());
    EXPECT_EQ(comboEntries(w), QStringList({"Zeta", "net"}));
    EXPECT_EQ(CurrentChannel.Name, "Zeta");
    EXPECT_EQ(CurrentChannel.MemberCount, 3);
    EXPECT_FALSE(w.ComboIPCentral()->isEnabled());
    EXPECT_FALSE(w.SkipChannelSelect);
}

TEST_F(ProjectChannels, DirectoryDialogCancelChangesNothing)
{
    fMainAlone& w = start({"Alpha"});
    OnNextModal("fSelectProjectDir", [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Project Directory");
        QMetaObject::invokeMethod(&dialog, "CancelBtn_Click");
    });
    w.menuAction("SelectProjectDir")->trigger();
    EXPECT_EQ(ProjectDir, projectDir() + "/");
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Ok on the folder in use asks nothing and changes no channel, however the registry writes that
// folder: the list, read again, still shows the channel that is open, and Reload reads that
// channel's own file.
struct StoredFolder {
    const char* name;
    const char* joint;  // between the parent and the folder
};
// gtest prints the parameter as its joint in failure output.
void PrintTo(const StoredFolder& folder, std::ostream* os) { *os << folder.joint; }
class FolderInUse : public ProjectChannels, public ::testing::WithParamInterface<StoredFolder> {};

TEST_P(FolderInUse, OkKeepsTheOpenChannelInTheList)
{
    writeChannel("Chan", 2);
    writeChannel("Zed", 2);
    const QFileInfo folder(projectDir());
    // The stored path is written with this case's spelling before instance() builds the window, so
    // the window starts from that spelling.
    StoreDirPath(folder.path() + QLatin1String(GetParam().joint) + folder.fileName());
    AppStartMode = 0;
    fMainAlone& w = fMainAlone::instance();
    ASSERT_EQ(comboEntries(w), QStringList({"Chan", "Zed"}));
    // Zed is loaded and member 1's host is edited through the grid; the "\r" commits the cell and
    // sets Changed.
    PickWithMouse(w.ComboCChannel(), 1);
    ASSERT_EQ(CurrentChannel.Name, "Zed");
    TypeIntoCell(w, 1, 1, "10.0.9.9\r");
    ASSERT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 9, 9));
    ASSERT_EQ(CurrentChannel.Changed, 1);
    OnNextModal("fSelectProjectDir", [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    // Ok on the folder already in use must not be taken as a change of folder. There is no
    // question, no reload, the same list, and the edit is still pending.
    w.menuAction("SelectProjectDir")->trigger();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(ProjectDir, projectDir() + "/");
    EXPECT_EQ(comboEntries(w), QStringList({"Chan", "Zed"}));
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Zed");
    EXPECT_EQ(CurrentChannel.Name, "Zed");
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 9, 9));
    EXPECT_EQ(CurrentChannel.Changed, 1);

    w.menuAction("MenuSReload")->trigger();
    EXPECT_EQ(CurrentChannel.Name, "Zed");
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 0, 1));
    EXPECT_EQ(w.fg()->TextMatrix(1, 1), "10 . 0 . 0 . 1");
}

// Test names come from each parameter's `name` field.
INSTANTIATE_TEST_SUITE_P(Spellings, FolderInUse,
                         ::testing::Values(StoredFolder{"AsItIs", "/"}, StoredFolder{"WithADoubleSlash", "//"},
                                           StoredFolder{"WithADotFolder", "/./"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A registry that cannot be written keeps the stored folder A while folder B is in use: New
// Channel lists B's channels, and the directory window opens on B.
TEST_F(ProjectChannels, WithARegistryThatCannotBeWrittenTheListShowsTheFolderInUse)
{
    const QString folderA = QDir(projectDir()).absolutePath();
    const QString folderB = QDir(projectDir() + "/../B").absolutePath();
    QDir().mkpath(folderB);
    fMainAlone& w = start({"Chan"});
    {
        const ChannelRecord keep = CurrentChannel;
        MakeChannel("Zed", 3, IpModeCode::Multicast, NoCentralMember);
        ASSERT_TRUE(SaveChannelFile(folderB + "/Zed.uxp"));
        CurrentChannel = keep;
    }
    // A folder where the registry writes its new hive: no write of the registry succeeds,
    // whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(qgetenv("KESTRA_FIN_REGISTRY")) + "/HKLM.reg.tmp"));

    OnNextModal("fSelectProjectDir", [&](QDialog& dialog) {
        static_cast<fSelectProjectDir&>(dialog).setDir1Path(folderB);
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    w.menuAction("SelectProjectDir")->trigger();
    ASSERT_EQ(ProjectDir, folderB + "/");
    // The window works in folder B although the stored folder stays A.
    EXPECT_EQ(StoredDirPath(), folderA);
    ASSERT_EQ(CurrentChannel.Name, "Zed");

    // Return in the name field acts as the dialog's OK. The new file lands in B, and the list is
    // read again from B.
    newChannel(w, [](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("TextChannel");
        QTest::keyClicks(name, "Fresh");
        QTest::keyClick(name, Qt::Key_Return);
    });
    EXPECT_TRUE(QFile::exists(folderB + "/Fresh.uxp"));
    EXPECT_FALSE(QFile::exists(folderA + "/Fresh.uxp"));
    EXPECT_EQ(comboEntries(w), QStringList({"Fresh", "Zed"}));
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Fresh");
    EXPECT_EQ(CurrentChannel.Name, "Fresh");

    // No question appears because the freshly created channel has nothing unsaved.
    PickWithMouse(w.ComboCChannel(), 1);
    EXPECT_EQ(CurrentChannel.Name, "Zed");
    EXPECT_EQ(CurrentChannel.MemberCount, 3);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    QString shown;
    QStringList files;
    OnNextModal("fSelectProjectDir", [&](QDialog& dialog) {
        auto& chooser = static_cast<fSelectProjectDir&>(dialog);
        // The directory window opens on the folder in use, B, and lists B's files, not the stored
        // folder A's.
        shown = chooser.Dir1Path();
        files = chooser.FileListEntries();
        QTest::mouseClick(dialog.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    });
    w.menuAction("SelectProjectDir")->trigger();
    EXPECT_EQ(shown, folderB);
    EXPECT_EQ(files, QStringList({"Fresh.uxp", "Zed.uxp"}));
    EXPECT_EQ(ProjectDir, folderB + "/");
}

// A channel file without MAC lines, chosen after one with them: its members start as fresh slots,
// so the grid and the saved file carry nothing of the members that were shown before.
TEST_F(ProjectChannels, AChannelChosenAfterAnotherKeepsNothingOfItsMembers)
{
    // Writes a channel file byte by byte, bypassing the program's writer, so that B Hall can lack
    // the Gateway, MacAddress, DownLoaded and MAC Refresh lines.
    const auto write = [this](const QString& name, const QByteArray& members) {
        QFile file(channelPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Channel:" + name.toLatin1() + "\r\nGlobalIPMask:255 . 255 . 255 . 0\r\nIPMode:2\r\n"
                   "Multicast:224 . 0 . 1 . 16\r\nCentralMember:<none>\r\n\r\n" + members);
    };
    write("A Hall", "Member:A1,1\r\nMemberIP:10 . 0 . 0 . 1,1\r\nMemberIPMask:255 . 255 . 255 . 0,1\r\n"
                    "Gateway:10 . 0 . 0 . 254,1\r\nTargets:0,1\r\nMacAddress:00:0A:9E:AA:AA:AA,1\r\nDownLoaded:3,1\r\n"
                    "MAC Refresh:120,1\r\n\r\n");
    write("B Hall", "Member:B1,1\r\nMemberIP:10 . 0 . 1 . 1,1\r\nMemberIPMask:255 . 255 . 255 . 0,1\r\nTargets:0,1\r\n\r\n");
    // "A Hall" sorts first, so it is the one loaded.
    fMainAlone& w = loadStandAlone();
    ASSERT_EQ(CurrentChannel.Name, "A Hall");
    ASSERT_EQ(w.fg()->TextMatrix(1, 5), " 120 Seconds");

    PickWithMouse(w.ComboCChannel(), 1);
    ASSERT_EQ(CurrentChannel.Name, "B Hall");
    EXPECT_EQ(w.fg()->TextMatrix(1, 0), "B1");
    // Column 5 reads "Disabled" for B1 where A1 showed " 120 Seconds".
    EXPECT_EQ(w.fg()->TextMatrix(1, 5), "Disabled");
    w.menuAction("MenuSSave")->trigger();
    const QByteArray saved = fileBytes(channelPath("B Hall"));
    // The saved B Hall file has zero gateway, zero MAC, refresh 0 and no DownLoaded 3. None of
    // A1's values carried over into B1's slot.
    EXPECT_TRUE(saved.contains("Gateway:0 . 0 . 0 . 0,1\r\n"));
    EXPECT_TRUE(saved.contains("MacAddress:00:00:00:00:00:00,1\r\n"));
    EXPECT_FALSE(saved.contains("DownLoaded:3,1\r\n"));
    EXPECT_TRUE(saved.contains("MAC Refresh:0,1\r\n"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// The folder tree lists folders and opens no file: a file whose read never returns (a kernel log
// under /proc) would hold the window for good. A watch on a file of the folder shows whether
// anything opened it while the tree listed the folder.
TEST_F(ProjectChannels, TheFolderTreeListsFoldersWithoutOpeningAFile)
{
    fMainAlone& w = start({"Chan"});
    const QString folder = QDir(projectDir() + "/../tree").absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    const QString file = folder + "/kmsg";
    {
        // The file is written and closed before the watch is added, so the test's own open is not
        // reported.
        QFile log(file);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("<6>[    0.000000] Linux version\n");
    }
    // Non-blocking, so the read below returns at once instead of waiting when no event came.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN | IN_ACCESS), 0);

    QStringList listed;
    OnNextModal("fSelectProjectDir", [&](QDialog& dialog) {
        auto* model = qobject_cast<QFileSystemModel*>(dialog.findChild<QTreeView*>("Dir1")->model());
        bool loaded = false;
        // QFileSystemModel lists folders in the background, so the test waits for the signal
        // naming this folder. The extra processEvents() then delivers the rows.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [&](const QString& path) { loaded = loaded || path == folder; });
        static_cast<fSelectProjectDir&>(dialog).setDir1Path(folder);
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        const QModelIndex index = model->index(folder);
        for (int row = 0; row < model->rowCount(index); ++row)
            listed << model->fileName(model->index(row, 0, index));
        QTest::mouseClick(dialog.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    });
    w.menuAction("SelectProjectDir")->trigger();
    // Only the subfolder is listed, so files are filtered out of the tree.
    EXPECT_EQ(listed, QStringList({"sub"}));
    char events[4096];
    // With no event queued, a non-blocking inotify read returns -1; any open or access of kmsg
    // would make it positive.
    EXPECT_LE(read(watch, events, sizeof events), 0) << "a file of the folder was opened";
    close(watch);
}

// The directory dialog's Ok has chosen folder B, which holds a channel of the same name, when the
// save of the open channel fails (its folder has gone) or is refused (its central site names no
// member): the user stays in folder A with the channel and its edits, and no later save reaches B.
TEST_F(ProjectChannels, ADirectoryChangeWhoseSaveFailsOrIsRefusedStaysInTheOldDirectory)
{
    const QString folderA = QDir(projectDir()).absolutePath();
    const QString folderB = QDir(projectDir() + "/../B").absolutePath();
    QDir().mkpath(folderB);
    {
        const ChannelRecord keep = CurrentChannel;
        // Folder B holds its own Chan with a member A does not have; `theirs` is compared at the
        // end to show B was never written.
        MakeChannel("Chan", 1, IpModeCode::UnicastReplicated, NoCentralMember);
        CurrentChannel.Members[1].Name = "TheirsOnly";
        ASSERT_TRUE(SaveChannelFile(folderB + "/Chan.uxp"));
        CurrentChannel = keep;
    }
    const QByteArray theirs = fileBytes(folderB + "/Chan.uxp");
    const struct {
        const char* road;
        bool folderGone;
        const char* refusal;  // title of the box that stops the save
    } cases[] = {
        {"folder A gone", true, "File Error"},
        {"central site refused", false, "Can Not Save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        // Folder A is rebuilt for each case, since the first case moves it away and back.
        QDir(folderA).removeRecursively();
        QDir().mkpath(folderA);
        fMainAlone& w = start({"Chan", "Other"});
        CurrentChannel.Members[2].Name = "Added";
        CurrentChannel.Changed = 1;
        if (!c.folderGone)
            CurrentChannel.CentralMember = "Nobody";
        boxes.clear();
        boxes.answer(MsgResult::Yes);
        OnNextModal("fSelectProjectDir", [&](QDialog& dialog) {
            auto& chooser = static_cast<fSelectProjectDir&>(dialog);
            chooser.setDir1Path(folderB);
            if (c.folderGone) {
                // Renamed while the dialog is still open, so the folder is gone by the time Ok
                // saves into it.
                EXPECT_TRUE(QDir().rename(folderA, folderA + "-moved"));
            }
            chooser.OkBtn_Click();
        });
        w.menuAction("SelectProjectDir")->trigger();
        ASSERT_EQ(boxes.boxes().size(), 2);
        EXPECT_EQ(boxes.boxes()[0].text, "Save changes to Channel: Chan");
        EXPECT_EQ(boxes.boxes()[1].title, c.refusal);
        // After either failure, ProjectDir, the stored path, the list and the loaded channel with
        // its edit are all still folder A's.
        EXPECT_EQ(ProjectDir, folderA + "/");
        EXPECT_EQ(StoredDirPath(), folderA);
        EXPECT_EQ(comboEntries(w), QStringList({"Chan", "Other"}));
        EXPECT_EQ(w.ComboCChannel()->currentText(), "Chan");
        EXPECT_EQ(CurrentChannel.Name, "Chan");
        EXPECT_EQ(CurrentChannel.Members[2].Name, "Added");
        EXPECT_EQ(CurrentChannel.Changed, 1);

        // File > Save Channel: into folder A or not at all, never into B.
        boxes.clear();
        w.menuAction("MenuSSave")->trigger();
        EXPECT_EQ(fileBytes(folderB + "/Chan.uxp"), theirs);
        // In the first case the save into the missing A fails once more. Once A is moved back, the
        // same menu item succeeds, still into A.
        if (c.folderGone) {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].title, "File Error");
            EXPECT_EQ(CurrentChannel.Changed, 1);
            ASSERT_TRUE(QDir().rename(folderA + "-moved", folderA));
            boxes.clear();
            w.menuAction("MenuSSave")->trigger();
        }
        // In the refused case the plain Save does not check the central site, so it writes into A
        // without a box.
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_TRUE(fileBytes(folderA + "/Chan.uxp").contains("Member:Added,2"));
        EXPECT_EQ(fileBytes(folderB + "/Chan.uxp"), theirs);
        EXPECT_EQ(CurrentChannel.Changed, 0);
        fMainAlone::unload();
        FlushDeletes();
    }
}

// A file whose own name no channel file can hold, and which stores no name, is refused when it is
// chosen: it could never be saved.
TEST_F(ProjectChannels, AChannelFileNamedWithACharacterTheFileCannotHoldIsRefusedWhenChosen)
{
    {
        // This file holds no Channel line, so its only name is the file name.
        QFile file(channelPath(QString::fromUtf8("Łódź")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("IPMode:2\r\nMember:M1,1\r\n");
    }
    fMainAlone& w = start({"Alpha"});
    ASSERT_EQ(comboEntries(w), QStringList({"Alpha", QString::fromUtf8("Łódź")}));
    CurrentChannel.Changed = 1;
    boxes.answer(MsgResult::No);
    // The pending edit first brings the save question, answered No. Choosing the file is then
    // refused with a "File Error" naming "Ł", and Alpha stays loaded with its two members.
    w.ComboCChannel()->setCurrentIndex(1);
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].title, "File Error");
    EXPECT_TRUE(boxes.boxes()[1].text.contains(QString::fromUtf8("must not contain \"Ł\""))) << boxes.boxes()[1].text.toStdString();
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_EQ(CurrentChannel.MemberCount, 2);
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Alpha");
}
