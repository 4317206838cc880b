// A channel chosen in the list is the channel of its file's name, whatever name the file stores,
// and every save writes that file; a stored name that is no plain file name of the project
// directory is refused when the file is read.

#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/Globals.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

class ChannelNameFromFile : public MainWindowFixture {};

TEST_F(ChannelNameFromFile, NameThatLeavesTheProjectDirectoryIsRefusedWhenSelected)
{
    writeChannel("Alpha", 2);
    writeChannel("Trap", 1);
    QFile trap(channelPath("Trap"));
    ASSERT_TRUE(trap.open(QIODevice::ReadOnly));
    QByteArray bytes = trap.readAll();
    trap.close();
    ASSERT_TRUE(bytes.startsWith("Channel:Trap\r\n"));
    bytes.replace(0, 12, "Channel:../Escaped");
    ASSERT_TRUE(trap.open(QIODevice::WriteOnly | QIODevice::Truncate));
    trap.write(bytes);
    trap.close();

    fMainAlone& w = loadStandAlone();
    QApplication::setActiveWindow(&w);
    QComboBox* channels = w.ComboCChannel();
    ASSERT_EQ(channels->currentText(), "Alpha");
    channels->setFocus();
    QTest::keyClick(channels, Qt::Key_Down);  // the user picks Trap

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "File Error");
    EXPECT_TRUE(boxes.boxes()[0].text.contains("Line 1: Channel name must not contain")) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
    EXPECT_EQ(CurrentChannel.MemberCount, 2);
    EXPECT_EQ(channels->currentText(), "Alpha");

    // Saving now writes the channel in the window to its own file, and nothing outside the directory.
    CurrentChannel.Members[1].Name = "Edited";
    CurrentChannel.Changed = 1;
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(CurrentChannel.Changed, 0);
    QFile alpha(channelPath("Alpha"));
    ASSERT_TRUE(alpha.open(QIODevice::ReadOnly));
    EXPECT_TRUE(alpha.readAll().contains("Member:Edited,1"));
    EXPECT_EQ(QDir(projectDir() + "/..").entryList({"*.uxp"}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(projectDir()).entryList(QDir::Files), QStringList({"Alpha.uxp", "Trap.uxp"}));
}

}  // namespace

// A file that stores no channel name is the channel the list names it; the channel open before
// lends it nothing, so a save writes its own file and leaves the other channel's alone.
TEST_F(ChannelNameFromFile, FileWithoutAStoredNameTakesTheNameTheListShows)
{
    writeChannel("Alpha", 2, IpModeCode::UnicastReplicated, "M2");
    const QByteArray members = "GlobalIPMask:255 . 255 . 0 . 0\r\n\r\n"
                               "Member:B1,1\r\nMemberIP:10 . 1 . 0 . 1,1\r\n\r\n";
    const struct {
        const char* name;
        QByteArray header;
    } cases[] = {
        {"Beta", {}},                    // no "Channel:" line
        {"Gamma", "Channel:\r\n"},       // an empty one
        {"Delta", "Channel:   \r\n"},    // blanks only
    };
    for (const auto& c : cases) {
        QFile file(channelPath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.header + members);
    }
    const QByteArray alpha = [this] {
        QFile file(channelPath("Alpha"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    fMainAlone& w = loadStandAlone();
    QApplication::setActiveWindow(&w);
    QComboBox* channels = w.ComboCChannel();
    ASSERT_EQ(channels->currentText(), "Alpha");
    ASSERT_EQ(CurrentChannel.CentralMember, "M2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        channels->setFocus();
        QTest::keyClick(channels, Qt::Key_Home);  // Alpha, the channel with a central site
        ASSERT_EQ(CurrentChannel.Name, "Alpha");
        ASSERT_EQ(CurrentChannel.IpMode, 3);
        for (int down = channels->findText(name); down > 0; --down)
            QTest::keyClick(channels, Qt::Key_Down);

        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(CurrentChannel.Name, name);
        EXPECT_EQ(channels->currentText(), name);
        EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 0, 0));
        // The values the file leaves out are a new channel's, not Alpha's.
        EXPECT_EQ(CurrentChannel.IpMode, 2);
        EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
        EXPECT_EQ(CurrentChannel.MulticastIp, MakeIp(224, 0, 1, 16));
        EXPECT_FALSE(w.ComboIPCentral()->isEnabled());
        ASSERT_EQ(CurrentChannel.MemberCount, 1);
        EXPECT_EQ(CurrentChannel.Members[1].Name, "B1");

        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        EXPECT_EQ(CurrentChannel.Changed, 0);
        QFile saved(channelPath(name));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        EXPECT_TRUE(bytes.startsWith("Channel:" + name.toLatin1() + "\r\n")) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains("CentralMember:<none>\r\n"));
        EXPECT_TRUE(bytes.contains("Member:B1,1\r\n"));
        QFile alphaFile(channelPath("Alpha"));
        ASSERT_TRUE(alphaFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(alphaFile.readAll(), alpha);
    }
    EXPECT_EQ(QDir(projectDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Alpha.uxp", "Beta.uxp", "Delta.uxp", "Gamma.uxp"}));
}

// A copy exported under another name still stores the name of the channel it was taken from:
// chosen in the list it is the channel of its own file, and a save writes that file and leaves
// the other channel's alone.
TEST_F(ChannelNameFromFile, AFileStoringAnotherChannelsNameIsSavedIntoItselfOnly)
{
    writeChannel("Demo Hall", 8);
    {
        QFile copy(channelPath("mx2"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("Channel:Demo Hall\r\nIPMode:2\r\n\r\n"
                   "Member:B1,1\r\n\r\nMember:B2,2\r\n\r\nMember:B3,3\r\n\r\n");
    }
    const auto bytesOf = [this](const QString& name) {
        QFile file(channelPath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray demoHall = bytesOf("Demo Hall");

    fMainAlone& w = loadStandAlone();
    QApplication::setActiveWindow(&w);
    QComboBox* channels = w.ComboCChannel();
    ASSERT_EQ(channels->currentText(), "Demo Hall");
    channels->setFocus();
    QTest::keyClick(channels, Qt::Key_Down);  // the user picks mx2
    EXPECT_EQ(channels->currentText(), "mx2");
    EXPECT_EQ(CurrentChannel.Name, "mx2");
    ASSERT_EQ(CurrentChannel.MemberCount, 3);
    EXPECT_EQ(CurrentChannel.Members[3].Name, "B3");

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(bytesOf("Demo Hall"), demoHall);
    const QByteArray saved = bytesOf("mx2");
    EXPECT_TRUE(saved.startsWith("Channel:mx2\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Member:B3,3\r\n"));

    // Demo Hall, chosen again, is whole.
    QTest::keyClick(channels, Qt::Key_Up);
    EXPECT_EQ(CurrentChannel.Name, "Demo Hall");
    EXPECT_EQ(CurrentChannel.MemberCount, 8);
    EXPECT_EQ(QDir(projectDir()).entryList(QDir::Files | QDir::Hidden), QStringList({"Demo Hall.uxp", "mx2.uxp"}));
}
