// View Details in plug-in mode, driven as a person does: a right click on a member of the main
// window's grid and "View Details" in its popup. A commissioned unit that answers is read over
// LNS; a unit LNS cannot read offers the serial road to the simulator on COM1.

#include "tests/devicelink/UnitDetailsFixture.h"

#include "core/CfgImage.h"
#include "core/Globals.h"
#include "core/LnsValues.h"
#include "devicelink/fComm.h"
#include "devicelink/fDetailedCompare.h"
#include "editor/fMainAlone.h"
#include "platform/lns/Lns.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestNetwork.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Plug-in mode on a network "Plant" whose channel "North" holds Alpha (commissioned, reachable,
// configured as the North channel asks), Delta (not commissioned) and Echo (does not answer).
class LnsDetailsTest : public UnitDetailsTest {
protected:
    void SetUp() override
    {
        UnitDetailsTest::SetUp();
        const char* json = R"({
          "name": "Plant",
          "networkInterface": {"name": "PC", "channel": "Backbone", "neuronId": "000000000001"},
          "channels": ["Backbone", "North"],
          "subsystems": [{"name": "Main"}],
          "devices": [
            {"name": "Alpha", "channel": "North", "subsystem": "Main", "commissioned": true, "neuronId": "04A100000001",
             "mac": "00:0A:9E:85:12:34", "productName": "Hov Ux 2.0",
             "properties": {"cpOruIpMode": "UNICAST_REPL", "cpOruHostIp": "10.1.0.1", "cpOruHostMask": "255.255.255.0",
                            "cpOruMulticastIp": "224.0.1.16", "cpOruGateway": "10.1.0.254", "cpOruMacRefresh": "30",
                            "cpOruTargetList": ["10.1.0.2", "10.1.0.3"], "cpOruTargetCount": "2"}},
            {"name": "Delta", "channel": "North", "subsystem": "Main", "commissioned": false, "mac": "00:0A:9E:85:12:35"},
            {"name": "Echo", "channel": "North", "subsystem": "Main", "commissioned": true, "neuronId": "04A100000005",
             "reachable": false, "mac": "00:0A:9E:85:12:36"}
          ]
        })";
        QJsonObject network = QJsonDocument::fromJson(json).object();
        network.insert(QStringLiteral("xifFolders"), QJsonArray{SourceDir() + QStringLiteral("/resources")});
        lns::CreateNetwork(temp.path(), network);
        server = std::make_unique<lns::ObjectServer>(temp.path());
        server->Open();
        plant = server->Networks().Item(QStringLiteral("Plant"));
        plant.Open();
        // What loading the channel from LNS leaves: the format name of the target count.
        previousTargetCountName = CpNameTargetCount;
        CpNameTargetCount = QStringLiteral("cpOruTargetCount");
    }
    void TearDown() override
    {
        UnitDetailsTest::TearDown();
        CurrentChannel = ChannelRecord{};  // the device handles go before the network closes
        CpNameTargetCount = previousTargetCountName;
        plant.Close();
        server->Close();
    }

    lns::AppDevice Device(const QString& name) const
    {
        return plant.Channels().Item(QStringLiteral("North")).AppDevices().Item(name);
    }

    // The main window in plug-in mode on the North channel, Alpha's device as given; shown as
    // the LNS application shows it.
    fMainAlone& OpenPlugIn(const QString& alphaDevice)
    {
        AppStartMode = 1;
        fMainAlone& w = fMainAlone::instance();
        ComPortNumber = 1;
        M(1).Device = Device(alphaDevice);
        CurrentChannel.ChangeBits = ChangeBit::AllChannelWide;
        for (int i = 1; i <= CurrentChannel.MemberCount; ++i) {
            M(i).RowBits = RowBit::WholeRow;
            M(i).DownLoaded = 2;
        }
        w.RefreshChannelView(true);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    std::unique_ptr<lns::ObjectServer> server;
    lns::Network plant;
    QString previousTargetCountName;
};

TEST_F(LnsDetailsTest, CommissionedReachableUnitIsReadOverLns)
{
    StartUnit(nullptr);  // the serial port the window expects; it is not used
    fMainAlone& main = OpenPlugIn(QStringLiteral("Alpha"));
    ViewDetails(main, 1);

    EXPECT_TRUE(boxes.boxes().isEmpty());
    fDetailedCompare& w = Compare();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.LabelProductId()->text(), "Hov Ux 2.0");
    EXPECT_EQ(w.LabelCommissioned()->text(), "Yes");
    EXPECT_EQ(w.LabelHostIP()[0]->text(), "10 . 1 . 0 . 1");
    EXPECT_EQ(w.LabelGateway()[0]->text(), "10 . 1 . 0 . 254");
    EXPECT_EQ(w.LabelIpMask()[0]->text(), "255 . 255 . 255 . 0");
    EXPECT_EQ(w.LabelIPMode()[0]->text(), "Unicast/Replicated");
    EXPECT_EQ(w.LabelMac()[0]->text(), "00 : 0A : 9E : 85 : 12 : 34");
    EXPECT_EQ(w.HeartBeat()[0]->text(), " 30 Seconds");
    EXPECT_EQ(GridRows(*w.CmpFg()), (QStringList{"Beta | 10 . 1 . 0 . 2 | 10 . 1 . 0 . 2", "Gamma | 10 . 1 . 0 . 3 | 10 . 1 . 0 . 3"}));
    EXPECT_EQ(CfgImage.TargetCount, 2);
    EXPECT_TRUE(w.DetailedCompare);
    EXPECT_EQ(w.LgSync()->property("PictureFile").toString(), "LgInSnc.bmp");
    EXPECT_EQ(M(1).DownLoaded, 3);
    EXPECT_EQ(unit.State()["wakeups"], "0") << "nothing went over the serial line";
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);

    // A unit whose database entry differs in its MAC refresh: the same reads, another verdict.
    M(1).MacRefresh = 60;
    ViewDetails(main, 1);
    EXPECT_FALSE(w.DetailedCompare);
    EXPECT_EQ(w.HeartBeat()[1]->text(), " 60 Seconds");
    EXPECT_EQ(M(1).DownLoaded, 2);
}

// Alpha's MAC refresh could not be read from its LNS records: the database column shows none, and
// the unit is not found to agree with a value nobody knows.
TEST_F(LnsDetailsTest, AValueTheLoadCouldNotReadIsNoDatabaseValue)
{
    StartUnit(nullptr);  // the serial port the window expects; it is not used
    M(1).LnsValuesRead.Remove(MemberValue::MacRefresh);  // as a load that stopped before it leaves it
    fMainAlone& main = OpenPlugIn(QStringLiteral("Alpha"));
    ViewDetails(main, 1);

    fDetailedCompare& w = Compare();
    EXPECT_EQ(w.HeartBeat()[0]->text(), " 30 Seconds");
    EXPECT_EQ(w.HeartBeat()[1]->text(), "");
    EXPECT_EQ(w.LabelHostIP()[1]->text(), "10 . 1 . 0 . 1");
    EXPECT_FALSE(w.DetailedCompare);
    EXPECT_EQ(M(1).DownLoaded, 2);
}

TEST_F(LnsDetailsTest, UncommissionedUnitOffersTheSerialRoad)
{
    const UnitConfigImage image = MemberImage(1);
    StartUnit(&image);
    fMainAlone& main = OpenPlugIn(QStringLiteral("Delta"));

    boxes.answer(MsgResult::No);
    ViewDetails(main, 1);
    ASSERT_EQ(Titles(boxes), QStringList{"No Neuron ID"});
    EXPECT_EQ(boxes.boxes()[0].text, "Use Serial Port to retrieve ?");
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(fDetailedCompare::isLoaded());
    EXPECT_EQ(M(1).DownLoaded, 2);
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);

    boxes.clear();
    boxes.answer(MsgResult::Yes).answer(MsgResult::OK);
    ViewDetails(main, 1);
    EXPECT_EQ(Titles(boxes), (QStringList{"No Neuron ID", "Serial Port"}));
    fDetailedCompare& w = Compare();
    EXPECT_EQ(w.LabelProductId()->text(), "Hov Ux sim 2.07");
    EXPECT_EQ(w.LabelCommissioned()->text(), "No");
    EXPECT_TRUE(w.DetailedCompare);
    EXPECT_EQ(M(1).DownLoaded, 3);
    EXPECT_EQ(unit.State()["cmd9"], "1");
}

TEST_F(LnsDetailsTest, UnreachableUnitAsksThenTakesTheSerialRoad)
{
    const UnitConfigImage image = MemberImage(1);
    StartUnit(&image);
    fMainAlone& main = OpenPlugIn(QStringLiteral("Echo"));
    const QString question = QStringLiteral("The LonWorks Device is not responding\r\rUse Serial Port to retrieve ?");

    boxes.answer(MsgResult::No);
    ViewDetails(main, 1);
    ASSERT_EQ(Titles(boxes), QStringList{"LNS Error"});
    EXPECT_EQ(boxes.boxes()[0].text, question);
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_FALSE(fDetailedCompare::isLoaded());
    EXPECT_EQ(M(1).DownLoaded, 2);

    // Yes, and the serial road fails too: its own message, the port closed, nothing shown.
    boxes.clear();
    boxes.answer(MsgResult::Yes).answer(MsgResult::OK);
    fComm::Instance().SetBlockingDelay([](std::uint32_t) { throw LinkLibraryError("Pyrolink could not be loaded"); });
    ViewDetails(main, 1);
    ResetLink();
    EXPECT_EQ(Titles(boxes), (QStringList{"LNS Error", "Serial Port", "Error!"}));
    EXPECT_FALSE(fDetailedCompare::isLoaded());
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_EQ(M(1).DownLoaded, 2);
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);

    // Yes with a working line: the unit is read over serial.
    boxes.clear();
    boxes.answer(MsgResult::Yes).answer(MsgResult::OK);
    ViewDetails(main, 1);
    EXPECT_EQ(Titles(boxes), (QStringList{"LNS Error", "Serial Port"}));
    fDetailedCompare& w = Compare();
    EXPECT_EQ(w.LabelProductId()->text(), "Hov Ux sim 2.07");
    EXPECT_TRUE(w.DetailedCompare);
    EXPECT_EQ(M(1).DownLoaded, 3);
}

// LNS cannot say whether the unit is commissioned (the device went from the network under the
// window): that is a failure of the LNS road, not a unit without a Neuron ID.
TEST_F(LnsDetailsTest, ACommissionedCheckThatFailsAsksTheLnsErrorQuestion)
{
    StartUnit(nullptr);
    fMainAlone& main = OpenPlugIn(QStringLiteral("Alpha"));
    TestNetwork::RemoveDevice(temp.path(), QStringLiteral("Plant"), QStringLiteral("Alpha"));
    boxes.answer(MsgResult::No);
    ViewDetails(main, 1);
    ASSERT_EQ(Titles(boxes), QStringList{"LNS Error"});
    EXPECT_EQ(boxes.boxes()[0].text, "The LonWorks Device is not responding\r\rUse Serial Port to retrieve ?");
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_FALSE(fDetailedCompare::isLoaded());
    EXPECT_EQ(M(1).DownLoaded, 2);
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);

    // Yes: the unit read over serial is shown; LNS still cannot say it is commissioned.
    boxes.clear();
    boxes.answer(MsgResult::Yes).answer(MsgResult::OK);
    ViewDetails(main, 1);
    EXPECT_EQ(Titles(boxes), (QStringList{"LNS Error", "Serial Port"}));
    EXPECT_TRUE(Compare().isVisible());
    EXPECT_EQ(Compare().LabelCommissioned()->text(), "No");
}

}  // namespace
