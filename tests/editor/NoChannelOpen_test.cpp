// The stand-alone window without an open channel: after a start that found none (or could not
// read the first file) and after a change of the project directory. A channel has a name, and its
// file is the file of that name; without a name nothing is added and nothing is written.

#include "tests/editor/MainWindowFixture.h"

#include "core/Globals.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/FlexGrid.h"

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

const QString NoChannelText = QStringLiteral("No channel is open. Choose a channel in the list or create one with New Channel.");

class NoChannelOpen : public MainWindowFixture {
protected:
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    static void clickChild(QDialog& dialog, const char* button)
    {
        click(dialog.findChild<QPushButton*>(QString::fromLatin1(button)));
    }
    static QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList boxTexts(const MsgBoxResponder& responder, const QString& title)
    {
        QStringList texts;
        for (const MsgBoxRecord& box : responder.boxes())
            if (box.title == title)
                texts << box.text;
        return texts;
    }
};

// Answers a member dialog that the command must not open, as a user would (the name M1 typed,
// Enter), so that opening it shows in the record instead of waiting for a click.
class UnwantedMemberDialog {
public:
    UnwantedMemberDialog()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            ++opened;
            auto* box = dialog->findChild<QLineEdit*>();
            QTest::keyClicks(box, QStringLiteral("M1"));
            QTest::keyClick(box, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll_.start(10);
    }
    int opened = 0;

private:
    QTimer poll_;
};

}  // namespace

TEST_F(NoChannelOpen, WithoutAChannelNothingIsAddedAndNothingIsWritten)
{
    const struct {
        const char* start;
        QByteArray firstFile;  // the only file of the project directory; empty: none
    } cases[] = {
        {"empty directory, both dialogs cancelled", {}},
        {"unreadable first file", "Channel:Bad\r\nIPMode:two\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        QDir(projectDir()).removeRecursively();
        QDir().mkpath(projectDir());
        if (!c.firstFile.isEmpty()) {
            QFile bad(channelPath("Bad"));
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write(c.firstFile);
        } else {
            OnNextModal("fSelectProjectDir", [](QDialog& dialog) {
                OnNextModal("fNewChannel", [](QDialog& newChannel) { clickChild(newChannel, "CancelButton"); });
                clickChild(dialog, "CancelBtn");
            });
        }
        boxes.clear();
        fMainAlone& w = loadStandAlone();
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_EQ(CurrentChannel.Name, "");
        ASSERT_EQ(boxTexts(boxes, "File Error").size(), c.firstFile.isEmpty() ? 0 : 1);
        const QStringList before = filesIn(projectDir());

        const struct {
            const char* command;
            std::function<void()> run;
        } commands[] = {
            {"Add New Member", [&w] { click(w.bAddMember()); }},
            {"Save Channel button", [&w] { click(w.bSave()); }},
            {"Save Channel menu", [&w] { w.menuAction("MenuSSave")->trigger(); }},
            {"Save Channel As", [&w] { w.menuAction("MenuSSaveAs")->trigger(); }},
            {"Rename Member", [&w] { w.menuAction("MenuRename")->trigger(); }},
            {"Delete Member", [&w] { w.menuAction("MenuSDeleteMember")->trigger(); }},
            {"Import", [&w] { w.menuAction("MenuImport")->trigger(); }},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(command.command);
            boxes.clear();
            UnwantedMemberDialog unwanted;
            command.run();
            EXPECT_EQ(unwanted.opened, 0);
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].title, "Notice!");
            EXPECT_EQ(boxes.boxes()[0].text, NoChannelText);
            EXPECT_EQ(CurrentChannel.MemberCount, 0);
            EXPECT_EQ(w.fg()->Rows(), 1);
        }
        EXPECT_TRUE(fileDialogs.requests().isEmpty());
        EXPECT_EQ(filesIn(projectDir()), before);
        if (!c.firstFile.isEmpty()) {
            EXPECT_EQ(fileBytes(channelPath("Bad")), c.firstFile);
        }
        EXPECT_EQ(CurrentChannel.Name, "");
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
    }
}

// Leaving a channel with unsaved edits for another project directory asks once; the answer
// settles the old channel, and nothing of it reaches the new directory.
TEST_F(NoChannelOpen, DirectoryChangeAsksOnceAndWritesNothingOfTheOldChannelIntoTheNewDirectory)
{
    const QString other = QDir(projectDir() + "/../other").absolutePath();
    QDir().mkpath(other);
    for (const MsgResult answer : {MsgResult::Yes, MsgResult::No}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
        writeChannel("Alpha", 2);
        fMainAlone& w = loadStandAlone();
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

        // An unsaved edit: a member added with the dialog.
        OnNextModal("fAddMember", [](QDialog& dialog) {
            auto* box = dialog.findChild<QLineEdit*>();
            QTest::keyClicks(box, QStringLiteral("Valve"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        click(w.bAddMember());
        ASSERT_EQ(CurrentChannel.MemberCount, 3);
        ASSERT_EQ(CurrentChannel.Changed, 1);

        // The empty directory is chosen; New Channel follows and is cancelled.
        boxes.clear();
        boxes.answer(answer);
        bool newChannelOffered = false;
        OnNextModal("fSelectProjectDir", [&](QDialog& dialog) {
            OnNextModal("fNewChannel", [&](QDialog& newChannel) {
                newChannelOffered = true;
                clickChild(newChannel, "CancelButton");
            });
            static_cast<fSelectProjectDir&>(dialog).setDir1Path(other);
            clickChild(dialog, "OkBtn");
        });
        w.menuAction("SelectProjectDir")->trigger();

        EXPECT_TRUE(newChannelOffered);
        EXPECT_EQ(boxTexts(boxes, "File"), QStringList({"Save changes to Channel: Alpha"}));
        EXPECT_EQ(ProjectDir, other + "/");
        EXPECT_EQ(fileBytes(channelPath("Alpha")).contains("Member:Valve,3"), answer == MsgResult::Yes);
        EXPECT_EQ(filesIn(other), QStringList());
        EXPECT_EQ(CurrentChannel.Name, "");
        EXPECT_EQ(CurrentChannel.MemberCount, 0);
        EXPECT_EQ(CurrentChannel.Changed, 0);
        EXPECT_EQ(w.fg()->Rows(), 1);
        EXPECT_EQ(w.ComboCChannel()->count(), 0);

        // A save there now is refused: the old channel is not open any more.
        boxes.clear();
        click(w.bSave());
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, NoChannelText);
        EXPECT_EQ(filesIn(other), QStringList());

        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
        QDir(projectDir()).removeRecursively();
        QDir().mkpath(projectDir());
    }
}

// Without a channel there is nothing to save: a changed IP mode brings no save question, neither
// before New Channel nor when the window closes.
TEST_F(NoChannelOpen, WithoutAChannelNoSaveQuestionIsAsked)
{
    OnNextModal("fSelectProjectDir", [](QDialog& dialog) {
        OnNextModal("fNewChannel", [](QDialog& newChannel) { clickChild(newChannel, "CancelButton"); });
        clickChild(dialog, "CancelBtn");
    });
    fMainAlone& w = loadStandAlone();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(CurrentChannel.Name, "");
    w.ComboIPMode()->setFocus();
    QTest::keyClick(w.ComboIPMode(), Qt::Key_Up);
    ASSERT_EQ(w.ComboIPMode()->currentIndex(), 0);
    ASSERT_EQ(CurrentChannel.Changed, 1);

    boxes.clear();
    bool newChannelOpened = false;
    OnNextModal("fNewChannel", [&](QDialog& newChannel) {
        newChannelOpened = true;
        clickChild(newChannel, "CancelButton");
    });
    w.menuAction("mChannel")->trigger();
    EXPECT_TRUE(newChannelOpened);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    EXPECT_TRUE(w.close());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(exits, 1);
}
