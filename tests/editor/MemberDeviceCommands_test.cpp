// The member popup's device commands, reached as a person does: a right click on the member's
// row, then a click on the item of the popup.

#include "tests/editor/MainWindowFixture.h"
#include "tests/editor/MemberPopup.h"

#include "core/Globals.h"
#include "core/LnsValues.h"
#include "devicelink/DeviceCommands.h"
#include "devicelink/fComPing.h"
#include "editor/ChannelViewPainter.h"
#include "platform/ui/FlexGrid.h"
#include "tests/support/LnsTestNetwork.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr int ColName = 0;

// Adds window activation, popup commands and a reader for the ping window to the main-window
// fixture.
class DeviceCommands : public MainWindowFixture {
protected:
    static void activate(fMainAlone& w)
    {
        // Showing and activating the window first lets the right click and the popup menu reach
        // it.
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The row is the member's number, counted from 1.
    static void popupCommand(fMainAlone& w, int row, const char* item) { ChooseMemberCommand(w, row, item); }

    // Holds the ping window's frame title, every entry of its member combo, the chosen entry and
    // the four octet boxes of the target.
    struct PingWindow {
        QString frame;
        QStringList from;
        QString selected;
        QStringList target;
    };
    // Reads the next ping window and closes it with Cancel.
    static void readNextPingWindow(PingWindow& seen)
    {
        // The handler is installed before the command that opens the modal window, which has to be
        // answered while it is open; closing it with Cancel lets the command return.
        OnNextModal("fComPing", [&seen](QDialog& dialog) {
            auto& ping = static_cast<fComPing&>(dialog);
            seen.frame = ping.Frame1()->title();
            for (int i = 0; i < ping.MemberCombo()->count(); ++i)
                seen.from << ping.MemberCombo()->itemText(i);
            seen.selected = ping.MemberCombo()->currentText();
            // The target address is shown in four boxes, one per octet.
            for (int k = 0; k < 4; ++k)
                seen.target << ping.TextTarget(k)->text();
            QTest::mouseClick(ping.bCancel(), Qt::LeftButton);
        });
    }
};

TEST_F(DeviceCommands, StandAlonePingOffersTheSerialUnitAndTargetsTheMembersHost)
{
    writeChannel(QStringLiteral("Chan"), 3);
    fMainAlone& w = loadStandAlone();
    // Row 3's member is the case the second ping below checks.
    CurrentChannel.Members[3].HostIp = IpAddress{};  // a member without a host address
    activate(w);

    PingWindow seen;
    readNextPingWindow(seen);
    popupCommand(w, 2, "MenuSPing");
    EXPECT_EQ(seen.frame, QStringLiteral("Ping M2"));
    EXPECT_EQ(seen.from, QStringList{fComPing::SerialEntry});
    EXPECT_EQ(seen.selected, fComPing::SerialEntry);
    EXPECT_EQ(seen.target, (QStringList{"10", "0", "0", "2"}));
    // No modal window stays open after Cancel.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    PingWindow none;
    readNextPingWindow(none);
    popupCommand(w, 3, "MenuSPing");
    EXPECT_EQ(none.frame, QStringLiteral("Ping M3"));
    // With no host address the target shows four zeros.
    EXPECT_EQ(none.target, (QStringList{"0", "0", "0", "0"}));
    // Each message box recorded during the test is reported as a failure, with its title and text.
    for (const auto& b : boxes.boxes())
        ADD_FAILURE() << b.title.toStdString() << ": " << b.text.toStdString();
}

// Plug-in mode on the network "Plant": the channel's members are the units Pump, Spare (not
// commissioned), Sleeper (does not answer) and Ghost, a member without an LNS device.
class PlugInDeviceCommands : public DeviceCommands {
protected:
    fMainAlone& openPlugIn()
    {
        // The network is built before the window loads in plug-in mode, and members look up their
        // devices in it.
        net = std::make_unique<LnsTestNetwork>(PlantNetwork());
        fMainAlone& w = loadPlugIn();
        MakeChannel(QStringLiteral("Line 1"), 4, IpModeCode::Multicast, QStringLiteral("<none>"));
        // Index 0 is empty because members are numbered from 1.
        const char* names[] = {"", "Pump", "Spare", "Sleeper", "Ghost"};
        for (int i = 1; i <= 4; ++i) {
            CurrentChannel.Members[i].Name = QString::fromLatin1(names[i]);
            CurrentChannel.Members[i].Device = net->Device(CurrentChannel.Members[i].Name);
        }
        // Repaints the grid after the names and devices were set behind the loaded window's back.
        RefreshChannelView(w, true);
        activate(w);
        return w;
    }
    void TearDown() override
    {
        DeviceCommands::TearDown();
        CurrentChannel = ChannelRecord{};  // the members' devices go before their network
        // The network is released only after the channel has dropped the members' devices.
        net.reset();
    }
    std::unique_ptr<LnsTestNetwork> net;
};

TEST_F(PlugInDeviceCommands, PingOffersTheCommissionedUnitsOfEveryChannel)
{
    fMainAlone& w = openPlugIn();
    // "Valve" is not in this channel, so the list holds the commissioned units of other channels
    // too; Spare is missing because it is not commissioned, and Sleeper is offered although it
    // does not answer.
    const QStringList units{fComPing::SerialEntry, "Pump", "Valve", "Sleeper"};

    PingWindow pump;
    readNextPingWindow(pump);
    popupCommand(w, 1, "MenuSPing");
    EXPECT_EQ(pump.frame, QStringLiteral("Ping Pump"));
    EXPECT_EQ(pump.from, units);
    EXPECT_EQ(pump.selected, QStringLiteral("Pump"));
    EXPECT_EQ(pump.target, (QStringList{"10", "0", "0", "1"}));

    // A member whose unit is not commissioned: not offered, the serial unit stays chosen.
    PingWindow spare;
    readNextPingWindow(spare);
    popupCommand(w, 2, "MenuSPing");
    EXPECT_EQ(spare.from, units);
    EXPECT_EQ(spare.selected, fComPing::SerialEntry);
}

TEST_F(PlugInDeviceCommands, SoftRebootPulseAndWinkReachTheUnit)
{
    fMainAlone& w = openPlugIn();
    // The command name is looked up on Pump's configuration object before any command runs; the
    // assertion stops the test if none is found.
    CpNameCommand = FindCpFormatName(FindConfigLonMarkObject(net->Device("Pump")), 14);
    ASSERT_FALSE(CpNameCommand.isEmpty());

    QElapsedTimer clock;
    clock.start();
    popupCommand(w, 1, "MenuSReboot");
    EXPECT_GE(clock.elapsed(), 3000) << "the unit gets its time to restart";
    EXPECT_EQ(net->UnitState("Pump", "restarts"), QStringLiteral("1"));
    // A reboot leaves the channel unchanged.
    EXPECT_EQ(CurrentChannel.Changed, 0);

    // The spy is attached before the pulse so the service-pin signal cannot be missed.
    QSignalSpy servicePin(&net->Server(), &lns::ObjectServer::ServicePin);
    popupCommand(w, 1, "MenuSPulse");
    EXPECT_EQ(net->Nv("Pump", "nviPulseRtr"), QStringLiteral("1"));
    ASSERT_TRUE(servicePin.wait(2000)) << "the unit's router sends its service-pin message";
    // First argument of the first signal received.
    EXPECT_EQ(servicePin.at(0).at(0).toString(), QStringLiteral("04000000B001"));

    popupCommand(w, 1, "MenuSWink");
    EXPECT_EQ(net->UnitState("Pump", "winks"), QStringLiteral("1"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(PlugInDeviceCommands, AUnitThatDoesNotAnswerAndAMemberWithoutDevice)
{
    fMainAlone& w = openPlugIn();
    CpNameCommand = FindCpFormatName(FindConfigLonMarkObject(net->Device("Pump")), 14);
    const QString notResponding = QStringLiteral("The LonWorks Device is not responding");

    popupCommand(w, 3, "MenuSPulse");
    popupCommand(w, 3, "MenuSWink");
    popupCommand(w, 3, "MenuSReboot");
    // Three commands on Sleeper, three boxes, each with a beep.
    ASSERT_EQ(boxes.boxes().size(), 3);
    for (int i : {0, 1}) {
        EXPECT_EQ(boxes.boxes()[i].text, notResponding);
        EXPECT_EQ(boxes.boxes()[i].title, QStringLiteral("Error can not communicate"));
    }
    // The reboot's box has another title than the pulse's and the wink's.
    EXPECT_EQ(boxes.boxes()[2].title, QStringLiteral("Communications error"));
    EXPECT_EQ(boxes.beeps(), 3);

    // The popup offers no device command for a member without a device; the commands themselves
    // still answer with the message rather than act on nothing.
    FlexGrid& grid = *w.fg();
    // The cell's centre is mapped from grid coordinates to the viewport, which receives the mouse
    // events.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, grid.viewport()->mapFrom(&grid, grid.CellRect(4, ColName).center()));
    for (const char* item : {"MenuSWink", "MenuSPulse", "MenuSReboot"})
        EXPECT_FALSE(w.menuAction(item)->isEnabled()) << item;
    // Closes the popup without choosing an item, so the commands below run with no menu open.
    w.MenuPopup()->hide();
    boxes.clear();
    // Calls the commands directly, bypassing the disabled menu items; the three calls record two
    // boxes between them.
    RunPulseRouter(4);
    RunWink(4);
    RunSoftReboot(4);
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, notResponding);
    EXPECT_EQ(boxes.boxes()[1].text, notResponding);
}

}  // namespace
