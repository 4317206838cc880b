// Plug-in mode of the main window on a real LNS network: a "Configure" request loads a channel
// with its records, routers and synchronization states; the refusals; the save into the LNS
// database after edits made in the window.

#include "tests/editor/MainWindowFixture.h"

#include "tests/editor/LnsNetworkFixture.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsRecords.h"
#include "core/LNSPlugInAPI.h"
#include "core/LnsValues.h"
#include "core/PlugInCommands.h"
#include "core/PlugInWindow.h"
#include "devicelink/ReportOutput.h"
#include "devicelink/RouterMap.h"
#include "editor/ChannelViewPainter.h"
#include "editor/IpBoxLarge.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>
#include <tuple>

namespace {

constexpr int ColName = 0;
constexpr int ColHost = 1;
constexpr int ColGateway = 3;
constexpr int ColTargets = 4;
constexpr int ColMacRefresh = 5;

// The channels of Network() with Hall in unicast mode and U1 as its central site, so that the
// members keep their target rule.
QJsonArray CentralU1()
{
    return {"Backbone",
            QJsonObject{{"name", "Hall"},
                        {"records", QJsonObject{{"ORU_ETHER_CHANNEL", QJsonArray{"255.255.255.0", "224.0.1.16", "1,U1"}}}}},
            "Far", "Empty"};
}

// Channels of the same names, for two networks: Hall holds U1 and U2, not commissioned, and the
// channel record `hall`; Backbone, the root, holds N1; Yard holds no unit; Far holds F1, which
// holds the router between Backbone and Floor, not Far.
QJsonObject SharedNames(const QJsonArray& hall)
{
    return Network({Unit("U1", "0.10.158.1.2.3", false), Unit("U2", "0.10.158.1.2.4", false),
                    Unit("N1", "0.10.158.1.2.9", true, "Backbone"), Unit("F1", "0.10.158.1.3.1", true, "Far")},
                   {Router("R1", "Backbone", "Floor", "0A0000000001", "F1")},
                   {"Backbone", QJsonObject{{"name", "Hall"}, {"records", QJsonObject{{"ORU_ETHER_CHANNEL", hall}}}},
                    "Yard", "Far", "Floor"});
}

// Another LNS application's statement on the network's database, as one that locks or changes
// its tables does.
void ExecOnDatabase(const QString& database, const QString& statement)
{
    const QString connection = QStringLiteral("another LNS application");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase(connection);
}

}  // namespace

TEST_F(LnsChannel, FirstSightCreatesTheRecordsWithDefaultsAndTheSecondLoadReadsThemBack)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4", false),
                                  QJsonObject{{"name", "Other"}, {"programId", "9000000000000001"}, {"neuronId", "070000000001"}, {"productName", "Meter"}}}));
    configure(w, "Hall");

    // The channel record and the members' records, created with their defaults.
    const QJsonObject d = dump();
    EXPECT_EQ(Texts(Records(d, "channels", "Hall").value("ORU_ETHER_CHANNEL")),
              (QStringList{"255.255.255.0", "224.0.1.16", "0,<none>"}));
    const QJsonObject u1 = Records(d, "devices", "U1");
    EXPECT_EQ(Texts(u1.value("ORU_ETHER_PARAMETERS")), (QStringList{"0 . 0 . 0 . 0", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}));
    EXPECT_EQ(Texts(u1.value("ORU_ETHER_MEMBER")), (QStringList{"0", "00 : 0A : 9E : 01 : 02 : 03", ""}));
    const IpAddress factory = GetFactoryCfgCrc(MakeMac(0, 10, 158, 1, 2, 3));
    EXPECT_EQ(Texts(u1.value("ORU_ETHER_CRC")), (QStringList{"0.0.0.0", IpToStr(factory, 0), "2"}));
    // An uncommissioned unit is not asked for its MAC.
    EXPECT_EQ(Texts(Records(d, "devices", "U2").value("ORU_ETHER_MEMBER")), (QStringList{"0", "", ""}));
    EXPECT_TRUE(Records(d, "devices", "Other").isEmpty());

    // The window: the channel list, the members (only the units), multicast from the created
    // record's "0", the central site disabled.
    EXPECT_EQ(items(w.ComboCChannel()), QStringList{"Hall"});
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 2);
    EXPECT_EQ(w.fg()->TextMatrix(1, ColName), "U1");
    EXPECT_EQ(w.fg()->TextMatrix(2, ColName), "U2");
    EXPECT_EQ(w.fg()->CellBackColor(1, ColName), QColor(0, 255, 0));
    EXPECT_EQ(w.fg()->CellBackColor(2, ColName), QColor(255, 255, 200));
    EXPECT_EQ(CurrentChannel.IpMode, static_cast<std::uint8_t>(IpModeCode::Multicast));
    EXPECT_EQ(w.ComboIPMode()->currentText(), "Multicast");
    EXPECT_FALSE(w.ComboIPCentral()->isEnabled());
    EXPECT_EQ(CurrentChannel.Members[1].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::Unknown));
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_FALSE(EndOnRelease);
    EXPECT_FALSE(ViewBusy);
    // The status window shown while the topology was read is put away again.
    auto* status = w.findChild<QWidget*>("fStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->windowTitle(), "Status");
    EXPECT_EQ(status->findChild<QLabel*>("Label1")->text(), "Processing Lonworks Drawing !");
    EXPECT_FALSE(status->isVisible());

    // Values stored since are what the second load reads; a stored host 0.0.0.0 resets the
    // member's IP record also when a gateway was stored.
    lns::Channel hall = net->network().Channels().Item("Hall");
    hall.Extensions().Item(ChannelRecordKey).SetValue(3, "1,U1");
    lns::Records r1 = net->device("U1").Extensions();
    r1.Item(ParametersRecordKey).SetValue(1, "10 . 0 . 0 . 1");
    r1.Item(ParametersRecordKey).SetValue(3, "10 . 0 . 0 . 254");
    r1.Item(MemberRecordKey).SetValue(3, "30");
    lns::Records r2 = net->device("U2").Extensions();
    r2.Item(ParametersRecordKey).SetValue(3, "10 . 0 . 0 . 254");
    configure(w, "Hall");
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 0, 1));
    EXPECT_EQ(CurrentChannel.Members[1].Gateway, MakeIp(10, 0, 0, 254));
    EXPECT_EQ(CurrentChannel.Members[1].MacRefresh, 30);
    EXPECT_EQ(CurrentChannel.Members[1].Mac, MakeMac(0, 10, 158, 1, 2, 3));
    EXPECT_EQ(CurrentChannel.Members[1].FactoryCrc, factory);
    EXPECT_EQ(CurrentChannel.Members[2].Gateway, IpAddress{});
    EXPECT_EQ(Texts(Records(dump(), "devices", "U2").value("ORU_ETHER_PARAMETERS"))[2], "0 . 0 . 0 . 0");
    EXPECT_EQ(w.ComboIPMode()->currentText(), "Unicast/Replicated");
    EXPECT_EQ(CurrentChannel.IpMode, static_cast<std::uint8_t>(IpModeCode::UnicastReplicated));
    EXPECT_EQ(w.ComboIPCentral()->currentText(), "U1");
    EXPECT_TRUE(w.ComboIPCentral()->isEnabled());
    EXPECT_EQ(w.fg()->TextMatrix(1, ColHost), "10 . 0 . 0 . 1");
}

TEST_F(LnsChannel, UnitsHoldingTheirConfigurationAreInSyncWhateverUnitWasReadLast)
{
    // Two commissioned units whose member records hold their MACs (a channel saved before) and
    // whose properties hold what the records describe. A member's expected CRC is worked out
    // without its MAC, so it must not depend on the MAC of the unit read last.
    QJsonArray units;
    for (const auto& [name, mac, storedMac, host, target] :
         {std::tuple{"U1", "0.10.158.1.2.3", "00 : 0A : 9E : 01 : 02 : 03", "10.0.0.1", "10.0.0.2"},
          std::tuple{"U2", "0.10.158.1.2.4", "00 : 0A : 9E : 01 : 02 : 04", "10.0.0.2", "10.0.0.1"}}) {
        QJsonObject u = Unit(name, mac);
        u["properties"] = QJsonObject{
            {"cpOruIpMode", "UNICAST_REPL"}, {"cpOruHostIp", host}, {"cpOruHostMask", "255.255.255.0"},
            {"cpOruMulticastIp", "224.0.1.16"}, {"cpOruTargetList", QJsonArray{target}}, {"cpOruTargetCount", "1"},
            {"cpOruMacRefresh", "30"}};
        const QString dottedHost = QString(host).replace(".", " . ");
        u["records"] = QJsonObject{
            {"ORU_ETHER_PARAMETERS", QJsonArray{dottedHost, "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
            {"ORU_ETHER_MEMBER", QJsonArray{"0", storedMac, "30"}},
            {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", "3"}}};
        units << u;
    }
    QJsonObject d = Network(units);
    d["channels"] = QJsonArray{"Backbone",
                               QJsonObject{{"name", "Hall"},
                                           {"records", QJsonObject{{"ORU_ETHER_CHANNEL", QJsonArray{"255.255.255.0", "224.0.1.16", "1,<none>"}}}}}};
    fMainAlone& w = open(d);
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 2);
    for (int n : {1, 2}) {
        EXPECT_EQ(CurrentChannel.Members[n].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync)) << "U" << n;
        EXPECT_EQ(CurrentChannel.Members[n].UnitCrc, CurrentChannel.Members[n].ExpectedCrc) << "U" << n;
    }
}

TEST_F(LnsChannel, TheThreeRefusalsShowTheirBoxesAndEndOnRelease)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("N1", "0.10.158.1.2.9", true, "Backbone"),
                                  Unit("F1", "0.10.158.1.3.1", true, "Far")},
                                 {Router("R1", "Backbone", "Far", "0A0000000001", "U1")}));

    configure(w, "Empty");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Cannot load channel");
    EXPECT_EQ(boxes.boxes()[0].text, "Empty is not an ethernet Channel");
    EXPECT_TRUE(EndOnRelease);
    EXPECT_FALSE(ViewBusy);
    EXPECT_EQ(items(w.ComboCChannel()), (QStringList{"Backbone", "Hall", "Far"}));

    boxes.clear();
    configure(w, "Backbone");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Invalid Channel");
    EXPECT_EQ(boxes.boxes()[0].text, "Backbone Is the NIS root channel.\r\rHov devices may not be attached to the root "
                                     "channel.\r\rOnly the Router portion of a Hov may be attached to the root channel.");
    EXPECT_TRUE(EndOnRelease);

    // U1 holds the router between Backbone and Far, but sits on Hall.
    boxes.clear();
    configure(w, "Hall");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Drawing Error");
    EXPECT_EQ(boxes.boxes()[0].text, "Hov 'U1' is internaly attached to Router 'R1' at Channel 'Hall'\r\rOne side of "
                                     "Router 'R1' must be attached to Channel 'Hall'");
    EXPECT_TRUE(EndOnRelease);
    EXPECT_FALSE(ViewBusy);
    EXPECT_EQ(CurrentChannel.Changed, 0);
}

TEST_F(LnsChannel, RoutersInAChainAreMappedByDepthAndOnlyTheMappedUnitCanBeCentral)
{
    // Backbone -R1-> Hall -R2-> Far; R3 is uninstalled and R4 lacks the router flag.
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4"),
                                  Unit("U3", "0.10.158.1.2.5"), Unit("F1", "0.10.158.1.3.1", true, "Far")},
                                 {Router("R1", "Backbone", "Hall", "0A0000000001", "U1"),
                                  Router("R3", "Backbone", "Hall", "0A0000000003", "U3", 4, {"Sub", "Uninstalled"}),
                                  Router("R4", "Hall", "Far", "0A0000000004", "U3", 0),
                                  Router("R2", "Far", "Hall", "0A0000000002", "U2")}));
    net->device("U1");  // the fixture holds the network open
    lns::Channel hall = net->network().Channels().Item("Hall");
    hall.Extensions().Add(ChannelRecordKey).SetValue(3, "1,U2");
    configure(w, "Hall");

    ASSERT_EQ(RouterMapCount, 2);
    EXPECT_EQ(RouterMap[0].RouterName, "R1");
    EXPECT_EQ(RouterMap[0].Depth, 1);
    EXPECT_EQ(RouterMap[0].NearChannel, "Backbone");
    EXPECT_EQ(RouterMap[0].FarChannel, "Hall");
    EXPECT_EQ(RouterMap[0].NeuronId, "0A0000000001");
    EXPECT_EQ(RouterMap[0].UnitName, "U1");
    EXPECT_EQ(RouterMap[1].RouterName, "R2");
    EXPECT_EQ(RouterMap[1].Depth, 2);
    EXPECT_EQ(RouterMap[1].NearChannel, "Hall");  // the side facing the walk, whatever LNS calls it
    EXPECT_EQ(RouterMap[1].FarChannel, "Far");
    EXPECT_EQ(RouterMap[1].NeuronId, "0A0000000002F");
    EXPECT_EQ(RouterMap[1].UnitName, "");  // its near side's ID is not the one the unit's router sends
    EXPECT_EQ(FindMappedRouterForChannel(), 0);

    // The stored central site U2 is not the unit holding the router into Hall.
    EXPECT_EQ(items(w.ComboIPCentral()), (QStringList{"<none>", "U1"}));
    EXPECT_EQ(w.ComboIPCentral()->currentText(), "<none>");
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Every unit of a full channel holds a router: each one gets its own row and its own unit. In
// the star, R1 leads from the backbone into Hall and the others from Hall outwards; parallel
// routers all lead from the backbone into Hall, and none takes the walk back into the backbone.
class FullChannelLoad : public LnsChannel, public ::testing::WithParamInterface<RouterLayout> {};

TEST_P(FullChannelLoad, EveryUnitIsMappedToItsOwnRouter)
{
    const bool star = GetParam() == RouterLayout::Star;
    fMainAlone& w = open(FullChannel(GetParam()));
    configure(w, "Hall");
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    EXPECT_FALSE(EndOnRelease);
    ASSERT_EQ(CurrentChannel.MemberCount, 96);
    ASSERT_EQ(RouterMapCount, 96);
    for (int r = 0; r < 96; ++r) {
        const RouterMapEntry& row = RouterMap[static_cast<std::size_t>(r)];
        const QString n = QString::number(r + 1);
        const bool intoHall = !star || r == 0;
        SCOPED_TRACE(row.RouterName.toStdString());
        EXPECT_EQ(row.RouterName, "R" + n);
        EXPECT_EQ(row.UnitName, "U" + n);
        EXPECT_EQ(row.Depth, intoHall ? 1 : 2);
        EXPECT_EQ(row.NearChannel, intoHall ? "Backbone" : "Hall");
        EXPECT_EQ(row.FarChannel, intoHall ? "Hall" : "Floor " + n);
        EXPECT_EQ(row.NeuronId, QStringLiteral("0A%1").arg(r + 1, 10, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(FindMappedRouterForChannel(), 0);
    EXPECT_EQ(items(w.ComboIPCentral()), (QStringList{"<none>", "U1"}));
}

INSTANTIATE_TEST_SUITE_P(RouterLayouts, FullChannelLoad, ::testing::Values(RouterLayout::Star, RouterLayout::Parallel),
                         [](const auto& info) { return std::string(info.param == RouterLayout::Star ? "Star" : "Parallel"); });

TEST_F(LnsChannel, AUnitWhoseRouterNeverAnswersGetsNoRouterAndTheLoadGoesOn)
{
    // U2 is commissioned but holds no router: its pulse is heard by nobody.
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4")},
                                 {Router("R1", "Backbone", "Hall", "0A0000000001", "U1")}));
    configure(w, "Hall");
    ASSERT_EQ(RouterMapCount, 1);
    EXPECT_EQ(RouterMap[0].UnitName, "U1");
    EXPECT_EQ(CurrentChannel.MemberCount, 2);
    EXPECT_FALSE(ViewBusy);
}

TEST_F(LnsChannel, MoreUnitsThanMembersLoadsTheFirst96AndSaysHowManyWereLeftOut)
{
    QJsonArray units;
    for (int i = 1; i <= 98; ++i)
        units.append(Unit(QStringLiteral("U%1").arg(i), QStringLiteral("0.10.158.1.3.%1").arg(i), false));
    fMainAlone& w = open(Network(units));
    configure(w, "Hall");
    EXPECT_EQ(CurrentChannel.MemberCount, 96);
    EXPECT_EQ(CurrentChannel.Members[96].Name, "U96");
    EXPECT_EQ(w.ComboIPCentral()->count(), 97);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("2 unit(s)")) << boxes.boxes()[0].text.toStdString();
    EXPECT_TRUE(Records(dump(), "devices", "U97").isEmpty());  // neither stored nor counted
}

TEST_F(LnsChannel, EditsSavedFromTheWindowAreInTheDatabase)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4", false)}));
    configure(w, "Hall");
    w.activateWindow();
    QApplication::setActiveWindow(&w);

    // The user picks Unicast/Replicated, U1 as the central site, and types both host addresses.
    PickWithMouse(w.ComboIPMode(), 0);
    PickWithMouse(w.ComboIPCentral(), 1);
    for (int row : {1, 2}) {
        w.fg()->setFocus();
        w.fg()->setRow(row);
        w.fg()->setCol(ColHost);
        QTest::keyClick(w.fg(), Qt::Key_1);
        TypeKeys(QStringLiteral("0.0.0.%1\r").arg(row));
    }
    ASSERT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 2));
    ASSERT_EQ(CurrentChannel.Changed, 1);

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    const QJsonObject d = dump();
    EXPECT_EQ(Texts(Records(d, "channels", "Hall").value("ORU_ETHER_CHANNEL")),
              (QStringList{"255 . 255 . 255 . 0", "224 . 0 . 1 . 16", "1,U1"}));
    EXPECT_EQ(Texts(Records(d, "devices", "U2").value("ORU_ETHER_PARAMETERS"))[0], "10 . 0 . 0 . 2");
    // The uncommissioned U2 also got its configuration in its properties; the commissioned U1 not.
    for (const auto& v : d.value("devices").toArray()) {
        const QJsonObject dev = v.toObject();
        const QString host = dev.value("properties").toObject().value("cpOruHostIp").toString();
        if (dev.value("name") == "U2") {
            EXPECT_EQ(host, "10.0.0.2");
        }
        if (dev.value("name") == "U1") {
            EXPECT_NE(host, "10.0.0.1") << "U1's properties were not to be written";
        }
    }
}

TEST_F(LnsChannel, ASaveThatCannotWriteSomeRecordsSaysWhoseAndKeepsTheChannelUnsaved)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4")}));
    configure(w, "Hall");
    CurrentChannel.Members[1].HostIp = MakeIp(10, 0, 0, 1);
    CurrentChannel.Members[2].HostIp = MakeIp(10, 0, 0, 2);
    CurrentChannel.Members[1].Device = lns::AppDevice{};  // a device LNS no longer gives access to
    CurrentChannel.Changed = 1;

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Save");
    EXPECT_TRUE(boxes.boxes()[0].text.contains("Member 'U1'"));
    EXPECT_FALSE(boxes.boxes()[0].text.contains("U2"));
    EXPECT_EQ(CurrentChannel.Changed, 1);
    // What could be written was written.
    EXPECT_EQ(Texts(Records(dump(), "devices", "U2").value("ORU_ETHER_PARAMETERS"))[0], "10 . 0 . 0 . 2");
}

// U2, not commissioned, gets a new host while LNS refuses to store configuration properties (as a
// locked or failing database does). The save fails as for a record: the box names U2 and the
// channel keeps its unsaved changes; once the database stores again, a save writes the
// properties.
TEST_F(LnsChannel, PropertiesLnsDoesNotStoreFailTheSave)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4", false)}));
    configure(w, "Hall");
    TypeIntoCell(w, 2, ColHost, QStringLiteral("10.0.0.2\r"));
    ASSERT_EQ(CurrentChannel.Changed, 1);
    const QString database = net->folder() + QStringLiteral("/Test.db");
    ExecOnDatabase(database, QStringLiteral("CREATE TRIGGER no_properties BEFORE UPDATE ON cps "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    boxes.clear();
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    ASSERT_FALSE(boxes.boxes().isEmpty());
    const MsgBoxRecord& box = boxes.boxes().back();
    EXPECT_EQ(box.title, "Can Not Save");
    EXPECT_EQ(box.text, "The LNS database did not store the configuration properties of:\rMember 'U2'\r\r"
                        "Everything else was saved; the channel keeps its unsaved changes.");
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_NE(DumpedDevice(dump(), "U2").value("properties").toObject().value("cpOruHostIp"), "10.0.0.2");

    ExecOnDatabase(database, QStringLiteral("DROP TRIGGER no_properties"));
    boxes.clear();
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_EQ(DumpedDevice(dump(), "U2").value("properties").toObject().value("cpOruHostIp"), "10.0.0.2");
}

TEST_F(LnsChannel, SwitchingChannelsAndClosingAskToSaveIntoTheDatabase)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3", false), Unit("U2", "0.10.158.1.2.4", false),
                                  Unit("F1", "0.10.158.1.3.1", false, "Far")}));
    configure(w, "Hall");
    ASSERT_EQ(items(w.ComboCChannel()), (QStringList{"Hall", "Far"}));
    CurrentChannel.Members[1].HostIp = MakeIp(10, 0, 0, 1);
    CurrentChannel.Changed = 1;

    // The user picks Far in the channel combo and says Yes to the save question.
    boxes.answer(MsgResult::Yes);
    PickWithMouse(w.ComboCChannel(), 1);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Update");
    EXPECT_EQ(boxes.boxes()[0].text, "Save changes to Channel: Hall");
    EXPECT_EQ(Texts(Records(dump(), "devices", "U1").value("ORU_ETHER_PARAMETERS"))[0], "10 . 0 . 0 . 1");
    EXPECT_EQ(CurrentChannel.Name, "Far");
    ASSERT_EQ(CurrentChannel.MemberCount, 1);
    EXPECT_EQ(CurrentChannel.Members[1].Name, "F1");
    EXPECT_EQ(w.ComboCChannel()->currentText(), "Far");

    // Reload reads the channel again without asking.
    boxes.clear();
    CurrentChannel.Members[1].HostIp = MakeIp(10, 0, 1, 1);
    w.menuAction("MenuSReload")->trigger();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, IpAddress{});

    // Closing the shown window with unsaved edits asks, and Yes saves into LNS.
    CurrentChannel.Members[1].HostIp = MakeIp(10, 0, 1, 1);
    CurrentChannel.Changed = 1;
    boxes.answer(MsgResult::Yes);
    w.close();
    FlushDeletes();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "Save changes to Channel: Far");
    EXPECT_EQ(Texts(Records(dump(), "devices", "F1").value("ORU_ETHER_PARAMETERS"))[0], "10 . 0 . 1 . 1");
    // The program ended through EndPlugIn, which closed the system and the network.
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(LnsSystem.IsNothing());
    EXPECT_TRUE(LnsNetwork.IsNothing());
}

TEST_F(LnsChannel, ClosingWithASaveThatFailsKeepsTheWindowTheEditsAndTheProgram)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4")}));
    configure(w, "Hall");
    CurrentChannel.Members[2].HostIp = MakeIp(10, 0, 0, 2);
    CurrentChannel.Members[1].Device = lns::AppDevice{};  // a device LNS no longer gives access to
    CurrentChannel.Changed = 1;

    // The close box, Yes to the save question: the save reports what it could not store.
    boxes.answer(MsgResult::Yes);
    EXPECT_FALSE(w.close());
    FlushDeletes();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].title, "Update");
    EXPECT_EQ(boxes.boxes()[1].title, "Can Not Save");
    ASSERT_TRUE(fMainAlone::isLoaded());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 2));
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(LnsSystem.IsNothing());
    EXPECT_FALSE(LnsNetwork.IsNothing());
}

TEST_F(LnsChannel, AUnitWithSomeOfItsRecordsKeepsThemAndGetsTheOthers)
{
    // U1 has its member record (another MAC than the unit reports, refresh 30) but not the
    // others; U2 has its parameters alone.
    QJsonObject u1 = Unit("U1", "0.10.158.1.2.3");
    u1["records"] = QJsonObject{{"ORU_ETHER_MEMBER", QJsonArray{"1", "00 : 0A : 9E : 0A : 0B : 0C", "30"}}};
    QJsonObject u2 = Unit("U2", "0.10.158.1.2.4");
    u2["records"] = QJsonObject{{"ORU_ETHER_PARAMETERS", QJsonArray{"10 . 0 . 0 . 2", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}}};
    fMainAlone& w = open(Network({u1, u2}, {}, CentralU1()));
    configure(w, "Hall");

    const MacAddress stored = MakeMac(0, 0x0A, 0x9E, 0x0A, 0x0B, 0x0C);
    QJsonObject r1 = Records(dump(), "devices", "U1");
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_MEMBER")), (QStringList{"1", "00 : 0A : 9E : 0A : 0B : 0C", "30"}));
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_PARAMETERS")), (QStringList{"0 . 0 . 0 . 0", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}));
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_CRC")), (QStringList{"0.0.0.0", IpToStr(GetFactoryCfgCrc(stored), 0), "2"}));
    const QJsonObject r2 = Records(dump(), "devices", "U2");
    EXPECT_EQ(Texts(r2.value("ORU_ETHER_PARAMETERS"))[0], "10 . 0 . 0 . 2");
    EXPECT_EQ(Texts(r2.value("ORU_ETHER_MEMBER")), (QStringList{"1", "00 : 0A : 9E : 01 : 02 : 04", ""}));
    EXPECT_EQ(Texts(r2.value("ORU_ETHER_CRC")),
              (QStringList{"0.0.0.0", IpToStr(GetFactoryCfgCrc(MakeMac(0, 10, 158, 1, 2, 4)), 0), "2"}));

    const MemberRecord& m1 = CurrentChannel.Members[1];
    EXPECT_EQ(m1.Mac, stored);
    EXPECT_EQ(m1.MacRefresh, 30);
    EXPECT_EQ(m1.Targets, 1);
    EXPECT_EQ(m1.SubnetMask, MakeIp(255, 255, 255, 0));
    EXPECT_EQ(m1.FactoryCrc, GetFactoryCfgCrc(stored));
    EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 2));
    EXPECT_EQ(CurrentChannel.Members[2].Mac, MakeMac(0, 10, 158, 1, 2, 4));

    // A save keeps the stored MAC and refresh.
    CurrentChannel.Changed = 1;
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    r1 = Records(dump(), "devices", "U1");
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_MEMBER")), (QStringList{"1", "00 : 0A : 9E : 0A : 0B : 0C", "30"}));
}

TEST_F(LnsChannel, ACrcLibraryThatFailsAtFirstSightLeavesNoHalfRecordBehind)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3")}));
    const QString library = CrcLibraryName();
    SetCrcLibraryName(QStringLiteral("quillsum_absent"));
    configure(w, "Hall");
    SetCrcLibraryName(library);
    // What could be made without the library was made and read.
    QJsonObject r1 = Records(dump(), "devices", "U1");
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_PARAMETERS")), (QStringList{"0 . 0 . 0 . 0", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}));
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_MEMBER")), (QStringList{"0", "00 : 0A : 9E : 01 : 02 : 03", ""}));
    EXPECT_EQ(CurrentChannel.Members[1].SubnetMask, MakeIp(255, 255, 255, 0));

    // With the library back, the next load completes the unit's records.
    boxes.clear();
    configure(w, "Hall");
    r1 = Records(dump(), "devices", "U1");
    const IpAddress factory = GetFactoryCfgCrc(MakeMac(0, 10, 158, 1, 2, 3));
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_CRC")), (QStringList{"0.0.0.0", IpToStr(factory, 0), "2"}));
    EXPECT_EQ(Texts(r1.value("ORU_ETHER_PARAMETERS")), (QStringList{"0 . 0 . 0 . 0", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}));
    EXPECT_EQ(CurrentChannel.Members[1].FactoryCrc, factory);
    EXPECT_EQ(CurrentChannel.Members[1].DownLoaded, 2);
}

// The numbers of a member's records: the MAC refresh is the leading number and saturates at the
// largest refresh; the target rule and the stored state are refused beyond what they can hold.
TEST_F(LnsChannel, NumbersInMemberRecordsSaturateOrAreRefused)
{
    const struct {
        const char* targets;
        const char* refresh;
        const char* state;
        int expectTargets, expectRefresh, expectState;
    } cases[] = {
        {"1", "30 s", "3", 1, 30, 3},
        {"1", "", "3", 1, 0, 3},
        {"1", "9999999999", "3", 1, 255, 3},
        {"1", "256", "3", 1, 255, 3},
        {"257", "30", "3", 0, 0, 0},  // refused: the rest of the member is not read
        {"1", "30", "32768", 1, 30, 0},
        {"1", "30", "-32769", 1, 30, 0},
    };
    QJsonArray units;
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        QJsonObject u = Unit(QStringLiteral("U%1").arg(n), QStringLiteral("0.10.158.1.2.%1").arg(n), false);
        u["records"] = QJsonObject{
            {"ORU_ETHER_PARAMETERS", QJsonArray{"10 . 0 . 0 . 1", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
            {"ORU_ETHER_MEMBER", QJsonArray{c.targets, "00 : 0A : 9E : 01 : 02 : 03", c.refresh}},
            {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", c.state}}};
        units << u;
    }
    fMainAlone& w = open(Network(units, {}, CentralU1()));
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, n);
    for (int i = 1; i <= n; ++i) {
        const auto& c = cases[i - 1];
        SCOPED_TRACE(std::string(c.targets) + " | " + c.refresh + " | " + c.state);
        const MemberRecord& m = CurrentChannel.Members[i];
        EXPECT_EQ(m.Targets, c.expectTargets);
        EXPECT_EQ(m.MacRefresh, c.expectRefresh);
        EXPECT_EQ(m.DownLoaded, c.expectState);
    }
}

// Another program's checkpoint of the network's log, tried while each box waits for the user:
// the titles of the boxes under which it could not go through (a snapshot of the network held).
class CheckpointsWhileBoxesWait {
public:
    CheckpointsWhileBoxesWait(MsgBoxResponder& boxes, const QString& database) : boxes_(boxes)
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        other.setDatabaseName(database);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        EXPECT_TRUE(other.open());
        boxes.whileShown([this](const MsgBoxRecord& box) {
            QSqlQuery q(QSqlDatabase::database(Connection, false));
            if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next() || q.value(0).toInt() != 0)
                blocked << box.title;
        });
    }
    ~CheckpointsWhileBoxesWait()
    {
        boxes_.whileShown({});
        QSqlDatabase::removeDatabase(Connection);
    }
    CheckpointsWhileBoxesWait(const CheckpointsWhileBoxesWait&) = delete;
    CheckpointsWhileBoxesWait& operator=(const CheckpointsWhileBoxesWait&) = delete;

    QStringList blocked;

private:
    static inline const QString Connection = QStringLiteral("checkpoint");
    MsgBoxResponder& boxes_;
};

// While a box of the load waits for the user, the load holds no snapshot of the network: another
// program's checkpoint of the network's log goes through meanwhile.
TEST_F(LnsChannel, NoBoxOfTheLoadKeepsAnotherProgramFromACheckpoint)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("N1", "0.10.158.1.2.9", true, "Backbone")},
                                 {Router("R1", "Backbone", "Far", "0A0000000001", "U1")}));
    QStringList blocked;
    {
        CheckpointsWhileBoxesWait checkpoints(boxes, net->folder() + QStringLiteral("/Test.db"));
        int n = 0;
        for (const char* channel : {"Empty", "Backbone", "Hall"}) {
            // A change of another program's, so that the log holds what a checkpoint moves.
            net->device("N1").Extensions().Add(QStringLiteral("NOTE_%1").arg(++n));
            configure(w, channel);
        }
        blocked = checkpoints.blocked;
    }
    EXPECT_EQ(boxes.boxes().size(), 3);
    EXPECT_TRUE(blocked.isEmpty()) << blocked.join(", ").toStdString();
}

// A save whose property write into a unit fails (the unit, not commissioned yet, does not answer):
// its "Communications error" box waits with no snapshot of the network held.
TEST_F(LnsChannel, TheSavesCommunicationsErrorBoxKeepsNoSnapshotOfTheNetwork)
{
    QJsonObject mute = Unit("U2", "0.10.158.1.2.4", false);
    mute["reachable"] = false;
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3", false), mute, Unit("N1", "0.10.158.1.2.9", true, "Backbone")}));
    configure(w, "Hall");
    TypeIntoCell(w, 2, ColHost, QStringLiteral("10.0.0.2\r"));
    boxes.clear();
    QStringList blocked;
    {
        CheckpointsWhileBoxesWait checkpoints(boxes, net->folder() + QStringLiteral("/Test.db"));
        net->device("N1").Extensions().Add(QStringLiteral("NOTE_1"));  // for the checkpoint to move
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        blocked = checkpoints.blocked;
    }
    ASSERT_FALSE(boxes.boxes().isEmpty());
    EXPECT_EQ(boxes.boxes()[0].title, "Communications error");
    EXPECT_EQ(boxes.boxes()[0].text, "Unable to communicate with U2");
    EXPECT_TRUE(blocked.isEmpty()) << blocked.join(", ").toStdString();
}

// "Configure" of a device or of its LonMark object that LNS cannot follow to a channel fails, so
// that the LNS application hears of it; nothing is loaded.
TEST_F(LnsChannel, ConfigureOfADeviceWhoseChannelCannotBeReadFails)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4")}));
    const lns::AppDevice u1 = net->device("U1");
    const lns::LonMarkObject object = FindConfigLonMarkObject(u1);
    ASSERT_FALSE(object.IsNothing());
    net->removeDevice("U1");
    const struct {
        const char* what;
        int row;
        lns::Object target;
    } cases[] = {
        {"device", 0, u1},
        {"LonMark object", 1, object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(DispatchCommand(c.row, c.target, 3), lns::LnsError);
        EXPECT_EQ(CurrentChannel.MemberCount, 0);
        EXPECT_EQ(w.ComboCChannel()->count(), 0);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

// Far, shown first, holds a channel record of its own values. Hall has none, and the database
// refuses to create one (as another program's rule may): Hall is shown with the values a new
// record is created with, none of Far's.
TEST_F(LnsChannel, AChannelWhoseRecordCannotBeMadeShowsANewRecordsValuesNotThePreviousChannels)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3", false), Unit("F1", "0.10.158.1.3.1", false, "Far")}, {},
                                 {"Backbone", "Hall",
                                  QJsonObject{{"name", "Far"},
                                              {"records", QJsonObject{{"ORU_ETHER_CHANNEL",
                                                                       QJsonArray{"255.255.0.0", "239.1.2.3", "1,F1"}}}}}}));
    configure(w, "Far");
    ASSERT_EQ(CurrentChannel.CentralMember, "F1");
    ExecOnDatabase(net->folder() + QStringLiteral("/Test.db"),
                   QStringLiteral("CREATE TRIGGER no_channel_records BEFORE INSERT ON records "
                                  "WHEN NEW.owner_kind = 'channel' BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.Name, "Hall");
    EXPECT_TRUE(Records(dump(), "channels", "Hall").isEmpty());
    EXPECT_EQ(w.IpSubBox()->property("IpValue").toString(), "255 . 255 . 255 . 0");
    EXPECT_EQ(CurrentChannel.GlobalIpMask, ParseIp(DefaultChannelMask).value());
    EXPECT_EQ(CurrentChannel.MulticastIp, ParseIp(DefaultChannelMulticast).value());
    EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
    EXPECT_EQ(w.ComboIPMode()->currentText(), "Multicast");
    EXPECT_EQ(CurrentChannel.IpMode, static_cast<std::uint8_t>(IpModeCode::Multicast));
}

// F1's parameters record holds a host address that is none, so its load stops there. Configured
// after Hall in the same process, F1 carries nothing of Hall's member; a save leaves its records
// exactly as they are. Once the user changes F1, the save writes what was entered and keeps what
// it could neither read nor was given.
TEST_F(LnsChannel, AMemberReadInPartKeepsItsRecordsUnlessTheUserChangesIt)
{
    QJsonObject u1 = Unit("U1", "0.10.158.1.2.3");
    u1["records"] = QJsonObject{
        {"ORU_ETHER_PARAMETERS", QJsonArray{"10 . 0 . 0 . 1", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
        {"ORU_ETHER_MEMBER", QJsonArray{"0", "00 : 0A : 9E : 01 : 02 : 03", "30"}},
        {"ORU_ETHER_CRC", QJsonArray{"198.70.177.237", "0.0.0.0", "2"}}};
    const QJsonObject f1Records{
        {"ORU_ETHER_PARAMETERS", QJsonArray{"10.0.0.999", "255.255.255.0", "0.0.0.0"}},
        {"ORU_ETHER_MEMBER", QJsonArray{"0", "00 : 0A : 9E : 01 : 03 : 01", "10"}},
        {"ORU_ETHER_CRC", QJsonArray{"1.2.3.4", "5.6.7.8", "3"}}};
    QJsonObject f1 = Unit("F1", "0.10.158.1.3.1", true, "Far");
    f1["records"] = f1Records;
    fMainAlone& w = open(Network({u1, f1}));
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.Members[1].MacRefresh, 30);

    configure(w, "Far");
    ASSERT_EQ(CurrentChannel.MemberCount, 1);
    EXPECT_EQ(w.fg()->TextMatrix(1, ColName), "F1");
    const MemberRecord& m = CurrentChannel.Members[1];
    EXPECT_EQ(m.Mac, MacAddress{});
    EXPECT_EQ(m.MacRefresh, 0);
    EXPECT_EQ(m.UnitCrc, IpAddress{});
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    EXPECT_EQ(Records(dump(), "devices", "F1"), f1Records);

    // The user types F1's host address.
    TypeIntoCell(w, 1, ColHost, QStringLiteral("10.0.1.1\r"));
    ASSERT_EQ(m.HostIp, MakeIp(10, 0, 1, 1));
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    const QJsonObject r = Records(dump(), "devices", "F1");
    EXPECT_EQ(Texts(r.value("ORU_ETHER_PARAMETERS")), (QStringList{"10 . 0 . 1 . 1", "255.255.255.0", "0.0.0.0"}));
    EXPECT_EQ(r.value("ORU_ETHER_MEMBER"), f1Records.value("ORU_ETHER_MEMBER"));
    EXPECT_EQ(Texts(r.value("ORU_ETHER_CRC")).mid(0, 2), (QStringList{"1.2.3.4", "5.6.7.8"}));
}

// The LNS application releases the last plug-in object while EndOnRelease is set and the shown
// window holds unsaved edits: the save question comes while LNS is still open, Yes saves the
// channel record and every member, and the program ends. A save that fails says that the edits
// are lost, and the program ends all the same.
TEST_F(LnsChannel, ReleaseWithUnsavedEditsAsksToSaveWhileLnsIsOpenAndThenEnds)
{
    MainWindowAsPlugIn host;
    SetPlugInWindowHost([&host]() -> PlugInWindow& { return host; });
    const struct {
        const char* what;
        bool u1Gone;
    } cases[] = {{"saved", false}, {"save fails", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plugIn = std::make_unique<LNSPlugInAPI>();  // its creation takes the host's object server
        fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4")}));
        configure(w, "Hall");
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        PickWithMouse(w.ComboIPMode(), 0);
        w.fg()->setFocus();
        w.fg()->setRow(2);
        w.fg()->setCol(ColHost);
        QTest::keyClick(w.fg(), Qt::Key_1);
        TypeKeys(QStringLiteral("0.0.0.2\r"));
        ASSERT_EQ(CurrentChannel.Changed, 1);
        if (c.u1Gone)
            CurrentChannel.Members[1].Device = lns::AppDevice{};  // a device LNS no longer gives access to
        EndOnRelease = true;  // as a refused "Configure" leaves it
        boxes.clear();
        boxes.answer(MsgResult::Yes);
        const int exitsBefore = exits;

        plugIn->Release();
        FlushDeletes();
        EXPECT_EQ(exits, exitsBefore + 1);
        EXPECT_FALSE(fMainAlone::isLoaded());
        EXPECT_TRUE(LnsSystem.IsNothing());
        ASSERT_FALSE(boxes.boxes().isEmpty());
        EXPECT_EQ(boxes.boxes()[0].title, "Update");
        EXPECT_EQ(boxes.boxes()[0].text, "Save changes to Channel: Hall");
        EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::YesNo);
        const QJsonObject d = dump();
        EXPECT_EQ(Texts(Records(d, "channels", "Hall").value("ORU_ETHER_CHANNEL")),
                  (QStringList{"255 . 255 . 255 . 0", "224 . 0 . 1 . 16", "1,<none>"}));
        EXPECT_EQ(Texts(Records(d, "devices", "U2").value("ORU_ETHER_PARAMETERS")).value(0), "10 . 0 . 0 . 2");
        if (!c.u1Gone) {
            EXPECT_EQ(boxes.boxes().size(), 1);
        } else {
            ASSERT_EQ(boxes.boxes().size(), 2);
            EXPECT_EQ(boxes.boxes()[1].title, "Can Not Save");
            EXPECT_TRUE(boxes.boxes()[1].text.contains("Member 'U1'"));
            EXPECT_TRUE(boxes.boxes()[1].text.contains("changes are lost"));
            EXPECT_FALSE(boxes.boxes()[1].text.contains("keeps"));
        }
    }
    SetPlugInWindowHost({});
    EndOnRelease = false;
}

// Networks "Test" and "Other" hold the same channel Hall with the same units. The window shows
// Test's Hall; the user types the mask 255.255.0.0 into the channel-wide mask box; the LNS
// application sets the network name to Other, before File > Save Channel, or while the close's
// save question waits (refused then) before Yes. The channel record and the units' records of
// Test get the mask; Other stays as it was, but for the call the plug-in makes as it opens it.
TEST_F(LnsChannel, TheChannelIsSavedIntoTheNetworkItWasLoadedFrom)
{
    const struct {
        const char* what;
        bool underTheQuestion;
        int error;  // of setting the network name
    } cases[] = {
        {"File > Save Channel", false, 0},
        {"Yes to the close's question", true, 20006},
    };
    const auto withoutOpenings = [](QJsonObject dump) {
        dump.remove("systemCalls");
        return dump;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject hall = Network({Unit("U1", "0.10.158.1.2.3", false), Unit("U2", "0.10.158.1.2.4", false)});
        fMainAlone& w = open(hall);
        addNetwork("Other", hall);
        const auto plugIn = std::make_unique<LNSPlugInAPI>();
        ObjectServer = &net->server();
        configure(w, "Hall");
        const QJsonObject otherBefore = withoutOpenings(dump("Other"));
        const int exitsBefore = exits;

        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QLineEdit* firstOctet = static_cast<IpBoxLarge*>(w.IpSubBox())->N1(0);
        QTest::mouseClick(firstOctet, Qt::LeftButton, {}, firstOctet->rect().center());
        TypeKeys(QStringLiteral("2552550."));
        int error = -1;
        const auto openOther = [&] { error = ErrorOf([&] { plugIn->SetNetworkName(QStringLiteral("Other")); }); };
        boxes.clear();
        if (c.underTheQuestion) {
            w.ComboCChannel()->setFocus();  // the mask is taken as the focus leaves its box
            ASSERT_EQ(CurrentChannel.Changed, 1);
            boxes.answer(MsgResult::Yes);
            boxes.whileShown([&](const MsgBoxRecord& box) {
                if (box.title == "Update" && error < 0)
                    openOther();
            });
            w.close();
            FlushDeletes();
            boxes.whileShown({});
            ASSERT_FALSE(boxes.boxes().isEmpty());
            EXPECT_EQ(boxes.boxes()[0].text, "Save changes to Channel: Hall");
        } else {
            openOther();
            QTest::mouseClick(w.bSave(), Qt::LeftButton);
            EXPECT_EQ(CurrentChannel.Changed, 0);
            w.close();
            FlushDeletes();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(exits, exitsBefore + 1);

        const QJsonObject d = dump();
        EXPECT_EQ(Texts(Records(d, "channels", "Hall").value("ORU_ETHER_CHANNEL")).value(0), "255 . 255 . 0 . 0");
        for (const char* unit : {"U1", "U2"})
            EXPECT_EQ(Texts(Records(d, "devices", unit).value("ORU_ETHER_PARAMETERS")).value(1), "255 . 255 . 0 . 0")
                << unit;
        EXPECT_EQ(withoutOpenings(dump("Other")), otherBefore);
        plugIn->Release();
    }
}

// Networks Test and Other hold channels of the same names. Test's Hall is shown when the LNS
// application opens Other and configures a channel of it that the load refuses. The window then
// holds no channel: Save, Export, the import of a file of a channel LNS does not hold, a mask
// typed and the close's or the end's question write nothing into either network, and no save
// question comes.
TEST_F(LnsChannel, ARefusedConfigureLeavesNoChannelToWrite)
{
    MakeChannel(QStringLiteral("Nowhere"), 1, IpModeCode::UnicastReplicated, NoCentralMember);
    const QString nowhere = projectDir() + QStringLiteral("/Nowhere.uxp");
    ASSERT_TRUE(SaveChannelFile(nowhere));
    MainWindowAsPlugIn host;
    SetPlugInWindowHost([&host]() -> PlugInWindow& { return host; });
    const struct {
        const char* channel;
        const char* title;  // of the refusal's box
        bool closeBox;      // else the release of the LNS application's object ends the program
    } cases[] = {
        {"Yard", "Cannot load channel", true},
        {"Backbone", "Invalid Channel", false},
        {"Far", "Drawing Error", true},
    };
    // The stored records and values, as text that a failure shows.
    const auto stored = [this](const QString& network) {
        QJsonObject d = dump(network);
        d.remove("systemCalls");  // the network's openings
        return QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        fMainAlone& w = open(SharedNames({"255.255.255.0", "224.0.1.16", "1,U1"}));
        addNetwork("Other", SharedNames({"255.255.0.0", "239.1.2.3", "1,U2"}));
        const auto plugIn = std::make_unique<LNSPlugInAPI>();
        ObjectServer = &net->server();
        plugIn->SendCommand(13, 12, QStringLiteral("Test/Hall"));
        ASSERT_EQ(CurrentChannel.Name, "Hall");
        plugIn->SetNetworkName(QStringLiteral("Other"));
        boxes.clear();
        plugIn->SendCommand(13, 12, QStringLiteral("Other/") + c.channel);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, c.title);
        EXPECT_TRUE(EndOnRelease);
        const QString test = stored("Test");
        const QString other = stored("Other");

        boxes.clear();
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        const QString exported = projectDir() + QStringLiteral("/Exported.uxp");
        fileDialogs.whileShown(
            [&](const CommonDialogRequest& dialog) { fileDialogs.answer(dialog.save ? exported : nowhere); });
        w.menuAction("MenuExport")->trigger();
        w.menuAction("MenuImport")->trigger();
        fileDialogs.whileShown({});
        QStringList titles;
        for (const MsgBoxRecord& box : boxes.boxes())
            titles << box.title;
        EXPECT_EQ(titles, (QStringList{"Notice!", "Can Not Import"}));  // Export's, the import's
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QLineEdit* firstOctet = static_cast<IpBoxLarge*>(w.IpSubBox())->N1(0);
        QTest::mouseClick(firstOctet, Qt::LeftButton, {}, firstOctet->rect().center());
        TypeKeys(QStringLiteral("2552550."));
        w.ComboCChannel()->setFocus();  // the mask is taken as the focus leaves its box
        boxes.answer(MsgResult::Yes);
        const int exitsBefore = exits;
        if (c.closeBox)
            w.close();
        else
            plugIn->Release();
        FlushDeletes();

        EXPECT_EQ(exits, exitsBefore + 1);
        for (const MsgBoxRecord& box : boxes.boxes())
            EXPECT_NE(box.title, "Update") << box.text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(exported));
        EXPECT_EQ(stored("Test"), test);
        EXPECT_EQ(stored("Other"), other);
        plugIn->Release();
    }
    SetPlugInWindowHost({});
    EndOnRelease = false;
}

// After a refused Configure the window shows what it holds, no channel: the channel box names
// none, Reload has no channel to read again, and Print to File claims nothing of a channel.
TEST_F(LnsChannel, ARefusedConfigureLeavesAWindowThatNamesNoChannel)
{
    SetReportTextFolder(projectDir());
    QStringList opened;
    const ShellOpener previousOpener = SetShellOpener([&opened](const QString& target) {
        opened << target;
        return true;
    });
    for (const char* channel : {"Yard", "Backbone", "Far"}) {
        SCOPED_TRACE(channel);
        fMainAlone& w = open(SharedNames({"255.255.255.0", "224.0.1.16", "1,U1"}));
        configure(w, "Hall");
        ASSERT_EQ(w.ComboCChannel()->currentText(), "Hall");
        configure(w, channel);
        ASSERT_EQ(CurrentChannel.Name, "");
        EXPECT_EQ(items(w.ComboCChannel()), (QStringList{"Backbone", "Hall", "Far"}));
        EXPECT_EQ(w.ComboCChannel()->currentIndex(), -1);
        EXPECT_EQ(w.ComboCChannel()->currentText(), "");

        boxes.clear();
        w.menuAction("MenuSReload")->trigger();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).title.toStdString();
        EXPECT_EQ(CurrentChannel.Name, "");
        EXPECT_EQ(w.ComboCChannel()->currentIndex(), -1);

        opened.clear();
        w.menuAction("MenuSPrintFile")->trigger();
        ASSERT_EQ(opened.size(), 1);
        QFile report(opened[0]);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        for (const char* claim : {"Channel Name", "IP Channel Sync", "Global IP Subnet Mask", "IP Address Mode"})
            EXPECT_FALSE(text.contains(QLatin1String(claim))) << text.toStdString();
    }
    SetShellOpener(previousOpener);
    SetReportTextFolder({});
    EndOnRelease = false;
}

// W2's host is typed and saved. W1, read in part and not touched, keeps its records and its
// unit's properties, whatever the repaint of its row did; its row shows nothing of a fresh slot.
TEST_F(LnsChannel, AnEditToAnotherMemberLeavesAMemberReadInPartAsItIs)
{
    fMainAlone& w = open(WingNetwork());
    configure(w, "Wing");
    ASSERT_EQ(CurrentChannel.MemberCount, 2);
    for (const int col : {ColHost, ColGateway, ColTargets, ColMacRefresh})
        EXPECT_EQ(w.fg()->TextMatrix(1, col), "") << "column " << col;
    const QJsonObject before = DumpedDevice(dump(), "W1");

    TypeIntoCell(w, 2, ColHost, "10.0.0.22\r");
    ASSERT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 22));
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    const QJsonObject d = dump();
    EXPECT_EQ(Texts(Records(d, "devices", "W2").value("ORU_ETHER_PARAMETERS")).value(0), "10 . 0 . 0 . 22");
    EXPECT_EQ(Records(d, "devices", "W1"), W1Records);
    EXPECT_EQ(DumpedDevice(d, "W1").value("properties"), before.value("properties"));
}

// W1's host is typed and saved: its records get the host and keep what its load could not read;
// its unit's properties are not built from values nobody knows, and the save says so.
TEST_F(LnsChannel, AnEditToAMemberReadInPartLeavesItsUnitPropertiesAndSaysSo)
{
    fMainAlone& w = open(WingNetwork());
    configure(w, "Wing");
    const QJsonObject before = DumpedDevice(dump(), "W1");

    TypeIntoCell(w, 1, ColHost, "10.0.1.1\r");
    ASSERT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 1, 1));
    EXPECT_EQ(w.fg()->TextMatrix(1, ColHost), "10 . 0 . 1 . 1");
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Save");
    EXPECT_TRUE(boxes.boxes()[0].text.contains("\rW1")) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(CurrentChannel.Changed, 0);
    const QJsonObject d = dump();
    const QJsonObject r = Records(d, "devices", "W1");
    EXPECT_EQ(Texts(r.value("ORU_ETHER_PARAMETERS")), (QStringList{"10 . 0 . 1 . 1", "255.255.255.0", "0.0.0.0"}));
    EXPECT_EQ(r.value("ORU_ETHER_MEMBER"), W1Records.value("ORU_ETHER_MEMBER"));
    EXPECT_EQ(r.value("ORU_ETHER_CRC"), W1Records.value("ORU_ETHER_CRC"));
    EXPECT_EQ(DumpedDevice(d, "W1").value("properties"), before.value("properties"));
}

// W1, read in part, is Wing's central site. W3, read whole and not commissioned, sends to it
// (Central Site) or to every member (All in Channel): its configuration takes W1's host address,
// which nobody read. A save with no edit leaves W3's properties as they are and says so, naming
// W1.
TEST_F(LnsChannel, ASaveLeavesTheUnitWhoseTargetListTakesAnUnreadHostAddressAndSaysSo)
{
    for (const char* targets : {"1", "0"}) {
        SCOPED_TRACE(targets);
        boxes.clear();
        fMainAlone& w = open(WingCentralW1(targets));
        configure(w, "Wing");
        ASSERT_EQ(CurrentChannel.MemberCount, 3);
        ASSERT_EQ(CurrentChannel.CentralMember, "W1");
        const QJsonObject before = DumpedDevice(dump(), "W3");

        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Save");
        EXPECT_TRUE(boxes.boxes()[0].text.endsWith("\rW3 (its target list holds the host address of W1)"))
            << boxes.boxes()[0].text.toStdString();
        const QJsonObject d = dump();
        EXPECT_EQ(DumpedDevice(d, "W3").value("properties"), before.value("properties"));
        EXPECT_EQ(Records(d, "devices", "W1"), W1Records);
        EXPECT_EQ(CurrentChannel.Changed, 0);
    }
}

// Hall sends U2 to its central site U1 and U3 to every member; U2 and U3 are not commissioned, so
// a save writes their configuration into their properties. The user types "U9", a name no member
// bears, into the central-site box and saves: the channel record keeps what was typed, U2's
// configuration would start its target list with no address, so its properties stay as they are
// and the save says so; U3's do not take the central site and are written.
TEST_F(LnsChannel, ASaveLeavesTheUnitWhoseCentralSiteNamesNoMemberAndSaysSo)
{
    const auto unit = [](const QString& name, int host, const QString& targets, bool commissioned) {
        QJsonObject u = Unit(name, QStringLiteral("0.10.158.1.2.%1").arg(host), commissioned);
        u["records"] = QJsonObject{
            {"ORU_ETHER_PARAMETERS",
             QJsonArray{QStringLiteral("10 . 0 . 0 . %1").arg(host), "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
            {"ORU_ETHER_MEMBER", QJsonArray{targets, "", "30"}},
            {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", "2"}}};
        u["properties"] = QJsonObject{{"cpOruHostIp", "10.0.9.9"}, {"cpOruTargetList", QJsonArray{"10.0.9.1"}},
                                      {"cpOruTargetCount", "1"}};
        return u;
    };
    fMainAlone& w = open(Network({unit("U1", 1, "0", true), unit("U2", 2, "1", false), unit("U3", 3, "0", false)}, {},
                                 CentralU1()));
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 3);
    ASSERT_EQ(CurrentChannel.CentralMember, "U1");
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    TypeCentralSite(w, "U9");
    ASSERT_EQ(CurrentChannel.Members[2].Targets, static_cast<std::uint8_t>(TargetsCode::CentralSite));
    const QJsonObject before = dump();

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Save");
    EXPECT_TRUE(boxes.boxes()[0].text.endsWith("\rU2 (its target list starts with the central site U9, which names no member)"))
        << boxes.boxes()[0].text.toStdString();
    const QJsonObject d = dump();
    EXPECT_EQ(Texts(Records(d, "channels", "Hall").value("ORU_ETHER_CHANNEL")).value(2), "1,U9");
    EXPECT_EQ(DumpedDevice(d, "U2").value("properties"), DumpedDevice(before, "U2").value("properties"));
    EXPECT_EQ(DumpedDevice(d, "U3").value("properties").toObject().value("cpOruHostIp").toString(), "10.0.0.3");
}

// W1's cells show nothing: its load stopped at its host address. The Targets drop-down and the
// mask's editor, opened there and left without an entry, set nothing and say nothing: the save
// leaves W1's records as they are.
TEST_F(LnsChannel, AnEditorOpenedAndLeftOnAnEmptyCellOfAMemberReadInPartSetsNothing)
{
    constexpr int ColMask = 2;
    const auto clickCell = [](fMainAlone& w, int row, int col) {
        FlexGrid& fg = *w.fg();
        QTest::mouseClick(fg.viewport(), Qt::LeftButton, {}, fg.viewport()->mapFrom(&fg, fg.CellRect(row, col).center()));
    };
    const std::function<void(fMainAlone&)> pressF2 = [](fMainAlone& w) { QTest::keyClick(w.fg(), Qt::Key_F2); };
    const std::function<void(fMainAlone&)> clickAnotherRow = [&](fMainAlone& w) { clickCell(w, 2, ColName); };
    const struct {
        const char* how;
        int col;
        std::function<void(fMainAlone&)> open;
        std::function<void(fMainAlone&)> leave;
    } cases[] = {
        {"Targets: F2, then Tab", ColTargets, pressF2,
         [](fMainAlone&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        {"Targets: a click on the current cell, then on another row", ColTargets,
         [&](fMainAlone& w) { clickCell(w, 1, ColTargets); }, clickAnotherRow},
        {"mask: F2, then a click on another row", ColMask, pressF2, clickAnotherRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        boxes.clear();
        fMainAlone& w = open(WingNetwork());
        configure(w, "Wing");
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        w.fg()->setFocus();
        w.fg()->setRow(1);
        w.fg()->setCol(c.col);
        ASSERT_EQ(w.fg()->TextMatrix(1, c.col), "");

        c.open(w);
        QWidget* editor = c.col == ColTargets ? w.fg()->CellEditor() : w.IpSubCombo();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        ASSERT_TRUE(editor == QApplication::focusWidget() || editor->isAncestorOf(QApplication::focusWidget()));
        if (auto* list = qobject_cast<QComboBox*>(editor)) {
            EXPECT_EQ(list->currentText(), "");
        }
        c.leave(w);
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), w.fg());
        EXPECT_EQ(w.fg()->TextMatrix(1, c.col), "");
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        EXPECT_EQ(Records(dump(), "devices", "W1"), W1Records);
    }
}

// A save is the baseline of the next edits: a value typed back to what it was before the first
// save is an edit like any other, and is written.
TEST_F(LnsChannel, AValueChangedBackAfterASaveIsWritten)
{
    fMainAlone& w = open(WingNetwork());
    configure(w, "Wing");
    const auto gateway = [this] {
        return Texts(Records(dump(), "devices", "W1").value("ORU_ETHER_PARAMETERS")).value(2);
    };
    TypeIntoCell(w, 1, ColGateway, "10.0.0.254\r");
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    ASSERT_EQ(gateway(), "10 . 0 . 0 . 254");

    TypeIntoCell(w, 1, ColGateway, "0.0.0.0\r");
    ASSERT_EQ(CurrentChannel.Members[1].Gateway, IpAddress{});
    ASSERT_EQ(CurrentChannel.Changed, 1);
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(gateway(), "0 . 0 . 0 . 0");
    EXPECT_EQ(CurrentChannel.Changed, 0);
}

// W1 has no gateway and its MAC refresh is disabled: typed into its empty cells, "none" and
// "Disabled" are values like any other, shown and saved. An editor opened on an empty cell and
// left without an entry sets nothing.
TEST_F(LnsChannel, TheNoneValueTypedIntoAnEmptyCellIsSaved)
{
    fMainAlone& w = open(WingNetwork());
    configure(w, "Wing");
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.fg()->setFocus();
    w.fg()->setRow(1);
    w.fg()->setCol(ColHost);
    QTest::keyClick(w.fg(), Qt::Key_F2);
    ASSERT_TRUE(w.IpHostBox()->isVisible());
    FlexGrid& fg = *w.fg();
    QTest::mouseClick(fg.viewport(), Qt::LeftButton, {}, fg.viewport()->mapFrom(&fg, fg.CellRect(2, ColName).center()));
    ASSERT_FALSE(w.IpHostBox()->isVisible());
    EXPECT_EQ(w.fg()->TextMatrix(1, ColHost), "");

    TypeIntoCell(w, 1, ColGateway, "0.0.0.0\r");
    TypeIntoCell(w, 1, ColMacRefresh, "0\r");
    EXPECT_EQ(w.fg()->TextMatrix(1, ColGateway), "EMPTY");
    EXPECT_EQ(w.fg()->TextMatrix(1, ColMacRefresh), "Disabled");
    EXPECT_EQ(CurrentChannel.Changed, 1);

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    const QJsonObject r = Records(dump(), "devices", "W1");
    EXPECT_EQ(Texts(r.value("ORU_ETHER_PARAMETERS")), (QStringList{"10.0.0.999", "255.255.255.0", "0 . 0 . 0 . 0"}));
    EXPECT_EQ(Texts(r.value("ORU_ETHER_MEMBER")), (QStringList{"1", "00 : 0A : 9E : 01 : 02 : 01", "0"}));
    EXPECT_EQ(r.value("ORU_ETHER_CRC"), W1Records.value("ORU_ETHER_CRC"));
}

// Wing exported to a file, the file imported and the channel saved: what W1's load could not
// read is in no line of the file, so the import brings nothing for it and W1's records and unit
// stay as they were.
TEST_F(LnsChannel, ExportThenImportThenSaveLeavesAMemberReadInPartAsItIs)
{
    fMainAlone& w = open(WingNetwork());
    configure(w, "Wing");
    const QJsonObject before = DumpedDevice(dump(), "W1");
    const QString path = projectDir() + "/Wing.uxp";
    fileDialogs.answer(path);
    w.menuAction("MenuExport")->trigger();
    ASSERT_TRUE(QFileInfo::exists(path));

    fileDialogs.answer(path);
    w.menuAction("MenuImport")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Import Complete");
    for (const int col : {ColHost, ColGateway, ColTargets, ColMacRefresh})
        EXPECT_EQ(w.fg()->TextMatrix(1, col), "") << "column " << col;
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    const QJsonObject d = dump();
    EXPECT_EQ(Records(d, "devices", "W1"), W1Records);
    EXPECT_EQ(DumpedDevice(d, "W1").value("properties"), before.value("properties"));
}

// The channel-wide choices that set every member's target rule reach W1's record too; the rest
// of its member record stays as it is.
TEST_F(LnsChannel, AChannelWideChoiceReachesAMemberReadInPart)
{
    const struct {
        const char* what;
        std::function<void(fMainAlone&)> choose;
    } cases[] = {
        {"W1 the central site", [](fMainAlone& w) { PickWithMouse(w.ComboIPCentral(), w.ComboIPCentral()->findText("W1")); }},
        {"no central site", [](fMainAlone& w) { PickWithMouse(w.ComboIPCentral(), 0); }},
        {"multicast", [](fMainAlone& w) { PickWithMouse(w.ComboIPMode(), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fMainAlone& w = open(WingNetwork());
        configure(w, "Wing");
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        c.choose(w);
        ASSERT_EQ(CurrentChannel.Members[1].Targets, static_cast<std::uint8_t>(TargetsCode::AllInChannel));
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        EXPECT_EQ(Texts(Records(dump(), "devices", "W1").value("ORU_ETHER_MEMBER")),
                  (QStringList{"0", "00 : 0A : 9E : 01 : 02 : 01", "10"}));
    }
}

// Wing's central site W1 is read in part; W4 is read whole. A file of Wing listing W2 and W3 is
// imported: the import goes on past W1 as the load does, the units the file lacks (W1, W4) join
// after its members, and the import ends with its box. A save leaves W1's records as they are.
TEST_F(LnsChannel, AnImportGoesOnPastAUnitReadInPart)
{
    MakeChannel(QStringLiteral("Wing"), 2, IpModeCode::UnicastReplicated, QStringLiteral("W1"));
    CurrentChannel.Members[1].Name = QStringLiteral("W2");
    CurrentChannel.Members[2].Name = QStringLiteral("W3");
    const QString path = projectDir() + QStringLiteral("/Wing.uxp");
    ASSERT_TRUE(SaveChannelFile(path));
    CurrentChannel = ChannelRecord{};
    QJsonObject network = WingCentralW1(QStringLiteral("1"));
    QJsonArray devices = network.value("devices").toArray();
    devices.append(Unit("W4", "0.10.158.1.2.4", false, "Wing"));
    network["devices"] = devices;
    fMainAlone& w = open(network);
    configure(w, "Wing");
    ASSERT_EQ(CurrentChannel.MemberCount, 4);

    fileDialogs.answer(path);
    w.menuAction("MenuImport")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Import Complete");
    const QStringList members{"W2", "W3", "W1", "W4"};
    ASSERT_EQ(CurrentChannel.MemberCount, members.size());
    for (int n = 1; n <= members.size(); ++n) {
        EXPECT_EQ(CurrentChannel.Members[n].Name, members[n - 1]);
        EXPECT_EQ(w.fg()->TextMatrix(n, ColName), members[n - 1]);
    }
    EXPECT_EQ(w.fg()->TextMatrix(3, ColHost), "");  // W1's host, unread
    EXPECT_EQ(CurrentChannel.CentralMember, "W1");

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(Records(dump(), "devices", "W1"), W1Records);
}

// The channel's own file, as the program writes it, imported and saved: the file holds no CRCs,
// so the units keep the ones LNS holds, factory CRC included.
TEST_F(LnsChannel, ImportingTheChannelsOwnFileKeepsTheUnitsCrcs)
{
    fMainAlone& w = open(Network({Unit("D1", "0.10.158.1.4.1", true, "Dock"), Unit("D2", "0.10.158.1.4.2", true, "Dock")},
                                 {}, {"Backbone", "Dock"}));
    configure(w, "Dock");  // first sight: the records get the units' MACs and factory CRCs
    const QJsonObject before = dump();
    const QString path = projectDir() + "/Dock.uxp";
    ASSERT_TRUE(SaveChannelFile(path));

    fileDialogs.answer(path);
    w.menuAction("MenuImport")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Import Complete");
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    const QJsonObject d = dump();
    for (const QString unit : {"D1", "D2"}) {
        SCOPED_TRACE(unit.toStdString());
        const QStringList crc = Texts(Records(before, "devices", unit).value("ORU_ETHER_CRC"));
        const QStringList saved = Texts(Records(d, "devices", unit).value("ORU_ETHER_CRC"));
        ASSERT_NE(ParseIp(crc.value(1)), IpAddress{});
        for (const int v : {0, 1})
            EXPECT_EQ(ParseIp(saved.value(v)), ParseIp(crc.value(v))) << "value " << v + 1;
        EXPECT_EQ(Texts(Records(d, "devices", unit).value("ORU_ETHER_MEMBER")).value(1),
                  Texts(Records(before, "devices", unit).value("ORU_ETHER_MEMBER")).value(1));
    }
}

// Central site U3 parked by a switch to multicast and saved; another LNS application takes U1 out
// of the network, and the channel read again lists U3 one place earlier. Back to unicast, the
// record names U3 again, not the unit now in its old place.
TEST_F(LnsChannel, BackToUnicastAfterALoadBringsBackTheUnitChosen)
{
    const QJsonArray channels{"Backbone",
                              QJsonObject{{"name", "Hall"},
                                          {"records", QJsonObject{{"ORU_ETHER_CHANNEL", QJsonArray{"255.255.255.0", "224.0.1.16", "1,U3"}}}}}};
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.1", false), Unit("U2", "0.10.158.1.2.2", false),
                                  Unit("U3", "0.10.158.1.2.3", false), Unit("U4", "0.10.158.1.2.4", false)},
                                 {}, channels));
    configure(w, "Hall");
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_EQ(w.ComboIPCentral()->currentText(), "U3");
    PickWithMouse(w.ComboIPMode(), 1);
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    ASSERT_EQ(Texts(Records(dump(), "channels", "Hall").value("ORU_ETHER_CHANNEL")).value(2), "2,<none>");

    net->removeDevice("U1");
    w.menuAction("MenuSReload")->trigger();
    ASSERT_EQ(items(w.ComboIPCentral()), (QStringList{"<none>", "U2", "U3", "U4"}));
    PickWithMouse(w.ComboIPMode(), 0);
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(Texts(Records(dump(), "channels", "Hall").value("ORU_ETHER_CHANNEL")).value(2), "1,U3");
}

// Three commissioned units in sync, U1 the central site: U2 and U3 hold U1's host address first
// in their target lists. Typing another host for U1 changes what both are to hold, so they show
// out of sync and are stored "Unknown" (2), as U1 is.
TEST_F(LnsChannel, ANewHostOfTheCentralSiteTakesTheOtherUnitsOutOfSync)
{
    QJsonArray units;
    for (const auto& [n, targetsRule, targets, count] :
         {std::tuple{1, "0", QJsonArray{"10.0.0.2", "10.0.0.3"}, "2"}, std::tuple{2, "1", QJsonArray{"10.0.0.1", "10.0.0.3"}, "1"},
          std::tuple{3, "1", QJsonArray{"10.0.0.1", "10.0.0.2"}, "1"}}) {
        QJsonObject u = Unit(QStringLiteral("U%1").arg(n), QStringLiteral("0.10.158.1.2.%1").arg(n));
        u["properties"] = QJsonObject{{"cpOruIpMode", "UNICAST_REPL"}, {"cpOruHostIp", QStringLiteral("10.0.0.%1").arg(n)},
                                      {"cpOruHostMask", "255.255.255.0"}, {"cpOruMulticastIp", "224.0.1.16"},
                                      {"cpOruTargetList", targets}, {"cpOruTargetCount", count}, {"cpOruMacRefresh", "30"}};
        u["records"] = QJsonObject{
            {"ORU_ETHER_PARAMETERS", QJsonArray{QStringLiteral("10 . 0 . 0 . %1").arg(n), "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
            {"ORU_ETHER_MEMBER", QJsonArray{targetsRule, QStringLiteral("00 : 0A : 9E : 01 : 02 : 0%1").arg(n), "30"}},
            {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", "3"}}};
        units << u;
    }
    fMainAlone& w = open(Network(units, {}, CentralU1()));
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 3);
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(CurrentChannel.Members[n].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync)) << n;

    TypeIntoCell(w, 1, ColHost, "10.0.0.101\r");
    ASSERT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 0, 101));
    for (int n = 2; n <= 3; ++n)
        EXPECT_EQ(CurrentChannel.Members[n].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::OutOfSync)) << n;
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    const QJsonObject d = dump();
    for (const QString unit : {"U1", "U2", "U3"})
        EXPECT_EQ(Texts(Records(d, "devices", unit).value("ORU_ETHER_CRC")).value(2), "2") << unit.toStdString();
}

// Hall's central site U1, not commissioned yet, holds the "Central Site" rule in its LNS record.
// The central site sends to all whatever its rule: when U2 gets another host, the save writes
// into U1's properties the list of the other two, not U1's own address first.
TEST_F(LnsChannel, TheCentralSiteLoadedWithTheCentralSiteRuleSendsToAllTheOthers)
{
    QJsonArray units;
    for (const auto& [n, targets, count] :
         {std::tuple{1, QJsonArray{"10.0.0.2", "10.0.0.3"}, "2"}, std::tuple{2, QJsonArray{"10.0.0.1", "10.0.0.3"}, "1"},
          std::tuple{3, QJsonArray{"10.0.0.1", "10.0.0.2"}, "1"}}) {
        QJsonObject u = Unit(QStringLiteral("U%1").arg(n), QStringLiteral("0.10.158.1.2.%1").arg(n), n != 1);
        u["properties"] = QJsonObject{{"cpOruIpMode", "UNICAST_REPL"}, {"cpOruHostIp", QStringLiteral("10.0.0.%1").arg(n)},
                                      {"cpOruHostMask", "255.255.255.0"}, {"cpOruMulticastIp", "224.0.1.16"},
                                      {"cpOruTargetList", targets}, {"cpOruTargetCount", count}, {"cpOruMacRefresh", "30"}};
        u["records"] = QJsonObject{
            {"ORU_ETHER_PARAMETERS", QJsonArray{QStringLiteral("10 . 0 . 0 . %1").arg(n), "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
            {"ORU_ETHER_MEMBER", QJsonArray{"1", QStringLiteral("00 : 0A : 9E : 01 : 02 : 0%1").arg(n), "30"}},
            {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", "3"}}};
        units << u;
    }
    fMainAlone& w = open(Network(units, {}, CentralU1()));
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 3);
    ASSERT_EQ(CurrentChannel.CentralMember, "U1");
    ASSERT_EQ(CurrentChannel.Members[1].Targets, static_cast<std::uint8_t>(TargetsCode::CentralSite));

    TypeIntoCell(w, 2, ColHost, "10.0.0.102\r");
    ASSERT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 102));
    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    const QJsonObject u1 = DumpedDevice(dump(), "U1").value("properties").toObject();
    EXPECT_EQ(u1.value("cpOruTargetCount").toString(), "2");
    const QJsonArray list = u1.value("cpOruTargetList").toArray();
    EXPECT_EQ(list.at(0).toString(), "10.0.0.102");
    EXPECT_EQ(list.at(1).toString(), "10.0.0.3");
}
