// The channel name stored in a channel file names the file every save writes: a name that is no
// plain file name of the project directory is refused when the file is read.

#include "tests/editor/MainWindowFixture.h"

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
