// End to end: the serial link and the serial download against the simulated unit (tools/unitsim)
// on a pseudo-terminal registered as COM1, through QSerialPort and C_Delay of the flash loader
// library. Every protocol wait is real, so the cases are few and each covers a whole road.

#include "core/CfgImage.h"
#include "core/Globals.h"
#include "devicelink/fComm.h"
#include "devicelink/fDownload.h"
#include "devicelink/fDownloadStat.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/UnitSimProcess.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// The simulator is started with this MAC, and MacOption gives the same six bytes as text. QueryMac
// and the downloads can then be checked against UnitMac.
const MacAddress UnitMac{{0x02, 0x00, 0x5E, 0x10, 0x20, 0x10}};
const QStringList MacOption{QStringLiteral("--mac"), QStringLiteral("02:00:5E:10:20:10")};

// Prints the four CRC bytes as eight upper-case hex digits, first byte first, which is how the
// simulator's eeprom_crc state and its output show the CRC. For example, bytes 1A 02 FF 00 give
// "1A02FF00".
QString CrcText(const IpAddress& crc)
{
    return QString::asprintf("%02X%02X%02X%02X", crc.b[0], crc.b[1], crc.b[2], crc.b[3]);
}

// Copies the image's serialized bytes into a QByteArray so that it can be compared, as hex text,
// with what the simulator holds in its EEPROM.
QByteArray Bytes(const UnitConfigImage& image)
{
    const auto b = image.ToBytes();
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

class UnitSimTest : public ::testing::Test {
protected:
    // Resets the globals that the link and the download windows read, so that the image or mode of
    // one case does not carry into the next.
    void SetUp() override
    {
        UseSerialDevicePort();
        AppStartMode = 0;
        ManufactureMode = false;
        CfgImage = UnitConfigImage{};
    }
    // The stay-alive timer is stopped before the port closes, so each case finds the shared link
    // idle and closed.
    void TearDown() override
    {
        fDownload::unload();
        fDownloadStat::unload();
        fComm::Instance().StayAliveTmr.stop();
        fComm::Instance().MSComm1.SetPortOpen(false);
    }
    // Starts the simulator on COM1 with the fixed MAC plus the case's options. A failed start is a
    // fatal failure that carries the process's reason.
    void Start(const QStringList& options = {})
    {
        QString why;
        ASSERT_TRUE(unit.Start(1, MacOption + options, why)) << why.toStdString();
    }
    static void Channel()
    {
        CurrentChannel = ChannelRecord{};
        CurrentChannel.Name = QStringLiteral("Harbour");
        CurrentChannel.IpMode = 2;
        CurrentChannel.MulticastIp = {{239, 16, 0, 16}};
        CurrentChannel.CentralMember = QStringLiteral("<none>");
        CurrentChannel.MemberCount = 2;
        const char* names[] = {"", "Quay", "Pier"};
        for (int i = 1; i <= 2; ++i) {
            MemberRecord& m = CurrentChannel.Members[i];
            m = MemberRecord{};
            m.Name = QString::fromLatin1(names[i]);
            m.HostIp = {{10, 16, 0, std::uint8_t(16 + i)}};
            m.SubnetMask = {{255, 255, 0, 0}};
            m.Gateway = {{10, 16, 0, 1}};
            m.MacRefresh = 16;
            m.DownLoaded = 2;
        }
    }
    UnitSimProcess unit;
};

}  // namespace

TEST_F(UnitSimTest, EveryCommandOverThePseudoTerminal)
{
    Start({QStringLiteral("--cfg-silent-wakeups"), QStringLiteral("1"), QStringLiteral("--cfg-version"), QStringLiteral("Hov Ux 2.07")});
    fComm& link = fComm::Instance();
    // SerialSetup must open the port at the very path the simulator registered as COM1.
    ASSERT_EQ(link.SerialSetup(), 1);
    EXPECT_EQ(link.MSComm1.DevicePath(), unit.PortPath());
    // The unit ignores the first wake-up; the second try wakes it.
    ASSERT_EQ(link.SetConfigMode(), 1);
    EXPECT_EQ(unit.State()["wakeups"], QStringLiteral("2"));

    QString ver;
    EXPECT_TRUE(link.QueryVer(ver));
    EXPECT_EQ(ver, QStringLiteral("Hov Ux 2.07"));
    EXPECT_TRUE(link.QueryMac());
    EXPECT_EQ(CfgImage.Mac, UnitMac);
    EXPECT_TRUE(link.QueryHost());
    EXPECT_TRUE(link.QueryTarget());
    // Snapshot of what the unit reported before any change. Its host IP matches the last four
    // bytes of UnitMac.
    const UnitConfigImage factory = CfgImage;
    EXPECT_EQ(factory.HostIp, (IpAddress{{0x5E, 0x10, 0x20, 0x10}}));

    CfgImage.HostIp = {{192, 168, 16, 10}};
    CfgImage.Gateway = {{192, 168, 16, 1}};
    CfgImage.MacRefresh = 60;
    CfgImage.TargetIps[0] = {{192, 168, 16, 11}};
    CfgImage.TargetIps[95] = {{192, 168, 16, 16}};
    CfgImage.TargetCount = 2;
    // The expected image is captured before SetHost, SetTarget and WriteEE run. It is compared
    // byte for byte with the simulator's EEPROM once the port has closed.
    const UnitConfigImage wanted = CfgImage;
    EXPECT_TRUE(link.SetHost());
    EXPECT_TRUE(link.SetTarget());
    EXPECT_EQ(link.WriteEE(), 1);
    EXPECT_EQ(link.ExitConfigMode(1), 1);
    link.MSComm1.SetPortOpen(false);

    EXPECT_EQ(unit.Eeprom().toHex(), Bytes(wanted).toHex());
    const auto state = unit.State();
    EXPECT_EQ(state.at("config_mode"), QStringLiteral("0"));
    // The unit's CRC and ComputeCfgCrc over the same image must agree.
    EXPECT_EQ(state.at("eeprom_crc"), CrcText(ComputeCfgCrc(wanted)));
}

TEST_F(UnitSimTest, MemberDownloadsFromTheDatabaseAndOfFactoryDefaults)
{
    Start();
    Channel();
    MsgBoxResponder boxes;
    // The whole download completes inside the click, since the checks follow at once. The
    // responder records and answers the single connect prompt.
    fDownload* w = fDownload::Open(1);
    ASSERT_NE(w, nullptr);
    w->GoButton_Click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Connect COM1: to Quay"));

    const MemberRecord& m = CurrentChannel.Members[1];
    // Rebuilds member 1's image from the unit's MAC, so that it can be compared with the EEPROM
    // the download wrote.
    CfgImage.Mac = UnitMac;
    BuildMemberCfgImage(1);
    EXPECT_EQ(unit.Eeprom().toHex(), Bytes(CfgImage).toHex());
    EXPECT_EQ(m.Mac, UnitMac);
    // A database download takes DownLoaded from 2 to 3; the factory download below takes it to 4.
    EXPECT_EQ(m.DownLoaded, 3);
    EXPECT_EQ(m.UnitCrc, m.ExpectedCrc);
    EXPECT_EQ(unit.State()["eeprom_crc"], CrcText(m.UnitCrc)) << "the unit's own CRC agrees";
    EXPECT_TRUE(unit.Output().contains(QStringLiteral("EEPROM CRC ") + CrcText(m.UnitCrc)));

    // The simulator restarts and keeps its EEPROM; then factory defaults go to the second member.
    Start();
    // Reuses CurrentChannel as the first download left it. Index 1 of the database combo picks
    // factory defaults.
    w = fDownload::Open(2);
    ASSERT_NE(w, nullptr);
    w->DataBaseCombo()->setCurrentIndex(1);
    w->GoButton_Click();
    const MemberRecord& f = CurrentChannel.Members[2];
    // The check below reads CfgImage after this call, so the call must leave the factory image for
    // UnitMac there.
    GetFactoryCfgCrc(UnitMac);
    EXPECT_EQ(unit.Eeprom().toHex(), Bytes(CfgImage).toHex());
    EXPECT_EQ(f.FactoryCrc, ComputeCfgCrc(CfgImage));
    EXPECT_EQ(f.UnitCrc, f.FactoryCrc);
    EXPECT_EQ(f.DownLoaded, 4);
    EXPECT_EQ(unit.State()["eeprom_crc"], CrcText(f.FactoryCrc));
}

TEST_F(UnitSimTest, UnitRefusingTheHostRecord)
{
    // The unit refuses the host record, so the download has to stop before anything is stored.
    Start({QStringLiteral("--cfg-noack"), QStringLiteral("1")});
    Channel();
    const QByteArray stored = unit.Eeprom();
    MsgBoxResponder boxes;
    fDownload* w = fDownload::Open(1);
    ASSERT_NE(w, nullptr);
    w->DestCombo()->setCurrentIndex(1);
    w->GoButton_Click();
    // The connect prompt comes first, then the refusal.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("Can Not Download"));
    EXPECT_EQ(unit.Eeprom(), stored);
    const auto state = unit.State();
    // No cmd7 key in the state means the store command never reached the unit.
    EXPECT_EQ(state.count("cmd7"), 0u) << "nothing stored";
    EXPECT_EQ(state.at("config_mode"), QStringLiteral("0")) << "configuration mode left";
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_EQ(CurrentChannel.Members[1].DownLoaded, 2);
    // A refused download leaves the member's MAC empty and DownLoaded at 2.
    EXPECT_EQ(CurrentChannel.Members[1].Mac, MacAddress{});
    EXPECT_EQ(CurrentChannel.Members[2].DownLoaded, 2);
}
