// The LonWorks road of the download window in plug-in mode: one member or the whole channel
// written into the units' configuration properties and committed, the unit holding the router
// into the channel last, and the boxes of a failing property write.

#include "tests/editor/LnsNetworkFixture.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/Globals.h"
#include "core/LNSPlugInAPI.h"
#include "devicelink/RouterMap.h"
#include "devicelink/fDownload.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A unit whose records give it a host address, so the channel data are complete.
QJsonObject Configured(QJsonObject u, int host, bool reachable = true)
{
    u["reachable"] = reachable;
    u["records"] = QJsonObject{
        {"ORU_ETHER_PARAMETERS", QJsonArray{QStringLiteral("10 . 0 . 0 . %1").arg(host), "255 . 255 . 255 . 0", "10 . 0 . 0 . 254"}},
        {"ORU_ETHER_MEMBER", QJsonArray{"0", "", "30"}},
        {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", "2"}},
    };
    return u;
}

// Hall of the network in multicast mode.
QJsonObject MulticastHall(QJsonObject d)
{
    QJsonArray channels;
    for (const auto& c : d["channels"].toArray()) {
        if (c.toString() == "Hall")
            channels.append(QJsonObject{{"name", "Hall"},
                                        {"records", QJsonObject{{"ORU_ETHER_CHANNEL",
                                                                 QJsonArray{"255.255.255.0", "224.0.1.16", "2,<none>"}}}}});
        else
            channels.append(c);
    }
    d["channels"] = channels;
    return d;
}

// Hall in multicast mode with U1 (holding the router from the backbone) and U2.
QJsonObject Hall(bool u2Reachable = true)
{
    return MulticastHall(Network({Configured(Unit("U1", "0.10.158.1.2.3"), 1),
                                  Configured(Unit("U2", "0.10.158.1.2.4"), 2, u2Reachable)},
                                 {Router("R1", "Backbone", "Hall", "0A0000000001", "U1")}));
}

class LnsDownload : public LnsChannel {
protected:
    // The DownLoad command on member `row` of the grid, as the user gives it.
    fDownload& openDownload(fMainAlone& w, int row)
    {
        FlexGrid& fg = *w.fg();
        QTest::mouseClick(fg.viewport(), Qt::LeftButton, {}, fg.viewport()->mapFrom(&fg, fg.CellRect(row, 0).center()));
        w.menuAction("MenuSDownload")->trigger();
        fDownload* d = fDownload::loaded();
        EXPECT_NE(d, nullptr);
        return *d;
    }

    // The unit's configuration CRC as it reports it now.
    IpAddress unitCrc(const QString& name)
    {
        const QString text = DumpedDevice(dump(), name).value("variables").toObject().value("nvoCfgCrc").toString();
        return ParseIp(text.isEmpty() ? QStringLiteral("x") : text).value_or(IpAddress{{1, 1, 1, 1}});
    }
};

}  // namespace

TEST_F(LnsDownload, OneMemberIsWrittenCommittedAndThenInSync)
{
    fMainAlone& w = open(Hall());
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 2);
    const IpAddress before = unitCrc("U2");
    const IpAddress u1Before = unitCrc("U1");

    fDownload& d = openDownload(w, 2);
    EXPECT_EQ(d.PortCombo()->currentText(), "LonWorks");
    EXPECT_EQ(d.DestCombo()->currentText(), "Channel!");
    EXPECT_EQ(d.d_channel, w.LnsObjects().Channel);
    PickWithMouse(d.DestCombo(), 0);
    QTest::mouseClick(d.GoButton(), Qt::LeftButton);

    const MemberRecord& m = CurrentChannel.Members[2];
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    EXPECT_NE(unitCrc("U2"), before);
    EXPECT_EQ(unitCrc("U2"), m.ExpectedCrc);
    EXPECT_EQ(m.SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync));
    EXPECT_EQ(fDownload::StateText(m.SyncStatus), "In Sync");
    EXPECT_EQ(m.DownLoaded, 3);
    // The target list ends with its empty element, the count follows.
    const QJsonObject props = DumpedDevice(dump(), "U2").value("properties").toObject();
    EXPECT_EQ(props.value("cpOruHostIp").toString(), "10.0.0.2");
    EXPECT_EQ(props.value("cpOruIpMode").toString(), "Multicast");
    EXPECT_EQ(unitCrc("U1"), u1Before);  // untouched
}

// U2's member record holds a target rule that is none, so that its load stops after the gateway:
// its MAC refresh is no value of its own, and the download sends nothing rather than the empty
// slot's zero.
TEST_F(LnsDownload, AMemberReadInPartIsNotDownloaded)
{
    QJsonObject u2 = Configured(Unit("U2", "0.10.158.1.2.4"), 2);
    QJsonObject records = u2["records"].toObject();
    records["ORU_ETHER_MEMBER"] = QJsonArray{"999", "", "30"};
    u2["records"] = records;
    fMainAlone& w = open(MulticastHall(
        Network({Configured(Unit("U1", "0.10.158.1.2.3"), 1), u2}, {Router("R1", "Backbone", "Hall", "0A0000000001", "U1")})));
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 2);
    ASSERT_FALSE(CurrentChannel.Members[2].ConfigKnown());
    const QJsonObject before = DumpedDevice(dump(), "U2");

    fDownload& d = openDownload(w, 2);
    PickWithMouse(d.DestCombo(), 0);
    QTest::mouseClick(d.GoButton(), Qt::LeftButton);

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("The LNS records of 'U2' could be read only in part."))
        << boxes.boxes()[0].text.toStdString();
    const QJsonObject after = DumpedDevice(dump(), "U2");
    EXPECT_EQ(after.value("properties"), before.value("properties"));
    EXPECT_EQ(after.value("variables"), before.value("variables"));
    EXPECT_NE(CurrentChannel.Members[2].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync));
}

TEST_F(LnsDownload, TheWholeChannelGoesInWithTheRouterHoldingMemberLast)
{
    fMainAlone& w = open(Hall());
    configure(w, "Hall");
    fDownload& d = openDownload(w, 1);
    QTest::mouseClick(d.GoButton(), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    for (int n : {1, 2}) {
        const MemberRecord& m = CurrentChannel.Members[n];
        EXPECT_EQ(unitCrc(m.Name), m.ExpectedCrc) << m.Name.toStdString();
        EXPECT_EQ(m.SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync)) << m.Name.toStdString();
    }
}

TEST_F(LnsDownload, AFailureInTheFirstPassLeavesTheRouterHoldingMemberUnwritten)
{
    // U1 comes first in the channel but holds the router: it would be written last. U2 does not
    // answer, so its download fails and U1 is never written.
    fMainAlone& w = open(Hall(false));
    configure(w, "Hall");
    const IpAddress u1Before = unitCrc("U1");
    fDownload& d = openDownload(w, 1);
    QTest::mouseClick(d.GoButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Download");
    EXPECT_TRUE(boxes.boxes()[0].text.contains("'U2'"));
    EXPECT_EQ(unitCrc("U1"), u1Before);
    EXPECT_NE(DumpedDevice(dump(), "U1").value("properties").toObject().value("cpOruHostIp").toString(), "10.0.0.1");
}

// U2 does not answer, so its MAC cannot be read: nothing is sent to it and its member keeps its
// MAC and CRCs, also right after U1 was written (whose MAC the download then holds), and a save
// stores them as they were.
TEST_F(LnsDownload, AUnitWhoseMacCannotBeReadGetsNothingAndKeepsItsMacAndCrcs)
{
    fMainAlone& w = open(Hall(false));
    configure(w, "Hall");
    fDownload& first = openDownload(w, 1);
    PickWithMouse(first.DestCombo(), 0);
    QTest::mouseClick(first.GoButton(), Qt::LeftButton);
    ASSERT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    ASSERT_EQ(CurrentChannel.Members[1].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync));
    const MemberRecord before = CurrentChannel.Members[2];
    const QJsonObject stored = Records(dump(), "devices", "U2");
    const QJsonObject properties = DumpedDevice(dump(), "U2").value("properties").toObject();

    fDownload& second = openDownload(w, 2);
    PickWithMouse(second.DestCombo(), 0);
    QTest::mouseClick(second.GoButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Download");
    EXPECT_EQ(boxes.boxes()[0].text, "The MAC address of the Hov for 'U2' could not be read. Nothing was sent to the unit.");
    const MemberRecord& m = CurrentChannel.Members[2];
    EXPECT_EQ(m.Mac, before.Mac);
    EXPECT_EQ(m.FactoryCrc, before.FactoryCrc);
    EXPECT_EQ(m.UnitCrc, before.UnitCrc);
    EXPECT_EQ(m.DownLoaded, before.DownLoaded);
    EXPECT_EQ(DumpedDevice(dump(), "U2").value("properties").toObject(), properties);

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    const QJsonObject saved = Records(dump(), "devices", "U2");
    EXPECT_EQ(saved.value("ORU_ETHER_MEMBER"), stored.value("ORU_ETHER_MEMBER"));
    for (int v : {0, 1}) {
        EXPECT_EQ(ParseIp(Texts(saved.value("ORU_ETHER_CRC")).value(v)), ParseIp(Texts(stored.value("ORU_ETHER_CRC")).value(v)));
    }
}

TEST_F(LnsDownload, ALaterPropertyThatCannotBeWrittenStopsWithAPropertyError)
{
    fMainAlone& w = open(Hall());
    configure(w, "Hall");
    CpNameHostMask = QStringLiteral("cpNoSuchProperty");  // resource files that do not match the unit
    fDownload& d = openDownload(w, 2);
    PickWithMouse(d.DestCombo(), 0);
    QTest::mouseClick(d.GoButton(), Qt::LeftButton);

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Property error");
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Configuration Property: cpNoSuchProperty\r\r"));
    EXPECT_TRUE(boxes.boxes()[0].text.endsWith("\r\rThe Oru Resource files, may not be current."));
    // The host address went in before the failing write; nothing after it, and no commit.
    const QJsonObject props = DumpedDevice(dump(), "U2").value("properties").toObject();
    EXPECT_EQ(props.value("cpOruHostIp").toString(), "10.0.0.2");
    EXPECT_NE(props.value("cpOruGateway").toString(), "10.0.0.254");
    EXPECT_NE(CurrentChannel.Members[2].SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync));
}

TEST_F(LnsDownload, AFullChannelOfParallelRoutersHasTheRouterHoldingMemberWrittenAfterAllOthers)
{
    // Every unit holds a router from the backbone into Hall; U1's is the first. U2 to U95 are in
    // sync already and are passed over, U96 does not answer: its write fails, and U1, the first
    // member but the one holding the router into Hall, is never written.
    QJsonObject d = FullChannel(RouterLayout::Parallel);
    QJsonArray units;
    for (const auto& u : d["devices"].toArray()) {
        const int n = u.toObject().value("name").toString().mid(1).toInt();
        units.append(Configured(u.toObject(), n, n != 96));
    }
    d["devices"] = units;
    fMainAlone& w = open(MulticastHall(d));
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 96);
    ASSERT_EQ(RouterMap[0].UnitName, "U1");
    for (int n = 2; n <= 95; ++n) {
        const MemberRecord& m = CurrentChannel.Members[n];
        m.Device.MainInterface().NetworkVariables().Item("nvoCfgCrc").SetValue(IpToStr(m.ExpectedCrc, 2));
    }
    const IpAddress u1Before = unitCrc("U1");

    fDownload& download = openDownload(w, 1);
    ASSERT_EQ(download.DestCombo()->currentText(), "Channel!");
    ASSERT_EQ(download.PortCombo()->currentText(), "LonWorks");
    QTest::mouseClick(download.GoButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("'U96'"));
    EXPECT_EQ(unitCrc("U1"), u1Before);
    EXPECT_NE(DumpedDevice(dump(), "U1").value("properties").toObject().value("cpOruHostIp").toString(), "10.0.0.1");
}

// The LNS application configures Far while the whole of Hall is being downloaded: refused with
// 20006, and the download goes on with Hall's members (Far's unit has no host address: had the
// download gone on with it, its data would be incomplete).
TEST_F(LnsDownload, AConfigureDuringTheDownloadIsRefusedAndTheDownloadKeepsItsChannel)
{
    QJsonObject plant = Hall();
    QJsonArray devices = plant["devices"].toArray();
    devices.append(Unit("F1", "0.10.158.1.3.1", true, "Far"));
    plant["devices"] = devices;
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    fMainAlone& w = open(plant);
    configure(w, "Hall");
    fDownload& d = openDownload(w, 1);
    ASSERT_EQ(d.DestCombo()->currentText(), "Channel!");

    int error = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fDownload::Running() || error >= 0)
            return;
        error = 0;
        try {
            plugIn->SendCommand(13, 12, QStringLiteral("Test/Far"));
        } catch (const lns::LnsError& e) {
            error = e.Number();
        }
    });
    poll.start(10);
    QTest::mouseClick(d.GoButton(), Qt::LeftButton);

    EXPECT_EQ(error, 20006);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    EXPECT_EQ(CurrentChannel.Name, "Hall");
    ASSERT_EQ(CurrentChannel.MemberCount, 2);
    for (int n : {1, 2}) {
        const MemberRecord& m = CurrentChannel.Members[n];
        EXPECT_EQ(m.SyncStatus, static_cast<std::uint8_t>(SyncStatusCode::InSync)) << m.Name.toStdString();
        EXPECT_EQ(unitCrc(m.Name), m.ExpectedCrc) << m.Name.toStdString();
    }
    plugIn->Release();
}

// Hall in unicast mode sends U2 to the central site U1, which holds the router into Hall. The user
// types "U9", a name no member bears, into the central-site box: U2's target list would start with
// no address, so the LonWorks download of U2 is refused and the unit gets nothing.
TEST_F(LnsDownload, ADownloadToACentralSiteThatNamesNoMemberIsRefused)
{
    QJsonObject u2 = Configured(Unit("U2", "0.10.158.1.2.4"), 2);
    QJsonObject records = u2["records"].toObject();
    records["ORU_ETHER_MEMBER"] = QJsonArray{"1", "", "30"};
    u2["records"] = records;
    QJsonObject plant = Network({Configured(Unit("U1", "0.10.158.1.2.3"), 1), u2},
                                {Router("R1", "Backbone", "Hall", "0A0000000001", "U1")},
                                {"Backbone",
                                 QJsonObject{{"name", "Hall"},
                                             {"records", QJsonObject{{"ORU_ETHER_CHANNEL",
                                                                      QJsonArray{"255.255.255.0", "224.0.1.16", "1,U1"}}}}},
                                 "Far", "Empty"});
    fMainAlone& w = open(plant);
    configure(w, "Hall");
    ASSERT_EQ(CurrentChannel.CentralMember, "U1");
    ASSERT_EQ(CurrentChannel.Members[2].Targets, static_cast<std::uint8_t>(TargetsCode::CentralSite));
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    TypeCentralSite(w, "U9");
    ASSERT_EQ(CurrentChannel.CentralMember, "U9");
    const QJsonObject before = DumpedDevice(dump(), "U2");

    fDownload& d = openDownload(w, 2);
    ASSERT_EQ(d.PortCombo()->currentText(), "LonWorks");
    PickWithMouse(d.DestCombo(), 0);
    QTest::mouseClick(d.GoButton(), Qt::LeftButton);

    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Can Not Download");
    EXPECT_EQ(boxes.boxes()[0].text, "Minimum data has not been met !\r\n\r\nCentral Site is not a vaild Name: 'U9'");
    const QJsonObject after = DumpedDevice(dump(), "U2");
    EXPECT_EQ(after.value("properties"), before.value("properties"));
    EXPECT_EQ(after.value("variables"), before.value("variables"));
}
