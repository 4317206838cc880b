// The download window and the serial download, over an in-memory port with the simulated unit's
// configuration mode (tools/unitsim) answering in the same process.

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "core/PlugInCommands.h"
#include "devicelink/PyrolinkBinding.h"
#include "devicelink/fComm.h"
#include "devicelink/fDownload.h"
#include "devicelink/fDownloadStat.h"
#include "devicelink/fCommSelect.h"
#include "editor/fMainAlone.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/MemoryPort.h"
#include "tests/support/TestNetwork.h"
#include "tools/unitsim/ConfigMode.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QComboBox>
#include <QJsonArray>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The MAC every simulated unit reports, passed to it by Unit() below.
const MacAddress UnitMac{{0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34}};

IpAddress CrcOf(std::uint32_t crc)
{
    // Splits a 32-bit CRC high byte first, so 0x0A0B0C0D becomes {10, 11, 12, 13}. Member CRC
    // fields hold this four-byte form.
    return IpAddress{{std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)}};
}

void AddMember(const QString& name, IpAddress host, std::uint8_t targets = 0)
{
    // The count is raised before indexing, so members fill slots 1, 2 and 3 and slot 0 is never
    // set here.
    const int i = ++CurrentChannel.MemberCount;
    MemberRecord& m = CurrentChannel.Members[i];
    // The record is reset whole, so nothing from an earlier test leaks in. Then the fields a
    // download checks are set: host, mask, gateway, targets and MAC refresh.
    m = MemberRecord{};
    m.Name = name;
    m.HostIp = host;
    m.SubnetMask = {{255, 255, 255, 0}};
    m.Gateway = {{10, 1, 0, 254}};
    m.Targets = targets;
    m.MacRefresh = 30;
    // State 2 reads as "Unknown" in the window. It is the state the tests expect an unchanged
    // member to keep.
    m.DownLoaded = 2;
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh link, a memory port and a three-member channel in mode 3, the
        // unicast mode the refusal cases rely on. Alpha is the central site, and only Beta has a
        // target.
        ResetLink();
        SerialLink::SetDeviceResolver([](int n) { return QStringLiteral("/dev/memory%1").arg(n); });
        port = &InstallMemoryPort();
        // Start mode 0 is stand-alone, where the port choice lists serial only.
        AppStartMode = 0;
        ManufactureMode = false;
        ComPortNumber = 1;
        CfgImage = UnitConfigImage{};
        CurrentChannel = ChannelRecord{};
        CurrentChannel.Name = QStringLiteral("North");
        CurrentChannel.GlobalIpMask = {{255, 255, 255, 0}};
        CurrentChannel.IpMode = 3;
        CurrentChannel.MulticastIp = {{224, 0, 1, 16}};
        CurrentChannel.CentralMember = QStringLiteral("Alpha");
        AddMember(QStringLiteral("Alpha"), {{10, 1, 0, 1}});
        AddMember(QStringLiteral("Beta"), {{10, 1, 0, 2}}, 1);
        AddMember(QStringLiteral("Gamma"), {{10, 1, 0, 3}});
    }
    void TearDown() override
    {
        // Both windows are unloaded and the shared link is stopped, so no window, timer or open
        // port survives into the next test.
        fDownload::unload();
        fDownloadStat::unload();
        fComm::Instance().StayAliveTmr.stop();
        fComm::Instance().MSComm1.SetPortOpen(false);
        SerialLink::SetDeviceResolver({});
        ManufactureMode = false;
    }
    ConfigMode& Unit(std::vector<std::string> args = {})
    {
        // Every unit gets UnitMac, so the tests can name the MAC the download reads.
        args.insert(args.end(), {"--mac", "00:0A:9E:85:12:34"});
        unit = std::make_unique<ConfigMode>(args);
        port->Unit = [this](const QByteArray& w) {
            const std::string answer = unit->receive(std::string_view(w.data(), size_t(w.size())));
            // onFrame runs after the unit has taken a write and before its answer reaches the
            // link. This lets a test act at an exact point in the exchange.
            if (onFrame)
                onFrame();
            return QByteArray::fromStdString(answer);
        };
        return *unit;
    }
    // Opens the window for member i with the choices given and presses Load.
    void Load(int i, int source = 0, int dest = 0)
    {
        // Source index 0 is the database and 1 is factory defaults. Destination 0 is this member
        // and 1 is the whole channel. The tests read results right after GoButton_Click, so the
        // download finishes inside it.
        fDownload* w = fDownload::Open(i);
        ASSERT_NE(w, nullptr);
        w->DataBaseCombo()->setCurrentIndex(source);
        w->DestCombo()->setCurrentIndex(dest);
        w->GoButton_Click();
    }
    // The image a database download of member i must leave in the unit.
    static ConfigMode::Image MemberImage(int i)
    {
        // The MAC is set first because it is part of the image. The call overwrites the shared
        // CfgImage.
        CfgImage.Mac = UnitMac;
        BuildMemberCfgImage(i);
        return CfgImage.ToBytes();
    }
    static ConfigMode::Image FactoryImage()
    {
        // GetFactoryCfgCrc leaves the factory image for UnitMac in CfgImage, and that image is
        // what this returns.
        GetFactoryCfgCrc(UnitMac);
        return CfgImage.ToBytes();
    }
    static QStringList Titles(const MsgBoxResponder& boxes)
    {
        QStringList t;
        for (const auto& b : boxes.boxes())
            t << b.title;
        return t;
    }
    MemoryPort* port = nullptr;
    std::unique_ptr<ConfigMode> unit;
    std::function<void()> onFrame;
};

// Shorthand for member i of the current channel, 1-based as AddMember fills it.
MemberRecord& M(int i) { return CurrentChannel.Members[i]; }

}  // namespace

TEST_F(DownloadTest, OpeningShowsTheMemberAndTheChoices)
{
    // State 3 shows "In Sync". Opening copies the state into SyncStatus and fills ExpectedCrc from
    // the member's configuration.
    M(2).DownLoaded = 3;
    fDownload* w = fDownload::Open(2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DownLoad"));
    EXPECT_EQ(w->Frame1()->title(), QStringLiteral("North - Beta"));
    EXPECT_EQ(w->MemStateText()->text(), QStringLiteral("In Sync"));
    EXPECT_EQ(M(2).SyncStatus, 3);
    EXPECT_EQ(M(2).ExpectedCrc, GetMemberCfgCrc(2));
    EXPECT_EQ(w->DataBaseCombo()->currentIndex(), 0);
    EXPECT_EQ(w->DataBaseCombo()->itemText(1), QStringLiteral("Factory Defaults!"));
    EXPECT_EQ(w->DestCombo()->itemText(0), QStringLiteral("This"));
    EXPECT_EQ(w->DestCombo()->itemText(1), QStringLiteral("Channel!"));
    ASSERT_EQ(w->PortCombo()->count(), 1) << "stand-alone: serial only";
    EXPECT_EQ(w->PortCombo()->itemText(0), QStringLiteral("Serial"));
    EXPECT_EQ(w->GoButton()->text(), QStringLiteral("Load"));
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("Cancel"));
    const std::pair<const char*, const char*> labels[] = {{"Label1", "Member State:"}, {"Label2", "Download"}, {"Label3", "To"},
                                                          {"Label7", "Member(s)"},     {"Label4", "Via the"},  {"Label6", "Port"}};
    for (auto [name, text] : labels) {
        auto* label = w->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
    }
    const std::pair<int, const char*> words[] = {{5, "Factory/In Sync"}, {4, "Factory settings"}, {3, "In Sync"},
                                                 {1, "Out of Sync"},     {2, "Unknown"},          {0, "Not Commisioned"}};
    // Covers each state code from 0 to 5 with its text.
    for (auto [code, text] : words)
        EXPECT_EQ(fDownload::StateText(std::uint8_t(code)), QString::fromUtf8(text));
    // Cancel unloads the window.
    w->Command1()->click();
    EXPECT_EQ(fDownload::loaded(), nullptr);
}

TEST_F(DownloadTest, NoWindowWithoutACurrentMember)
{
    MsgBoxResponder boxes;
    // Members 0 and 4 both lie outside 1..3, so no window opens and each attempt beeps once.
    EXPECT_EQ(fDownload::Open(0), nullptr);
    EXPECT_EQ(fDownload::Open(4), nullptr);
    EXPECT_EQ(boxes.beeps(), 2);
}

TEST_F(DownloadTest, MemberFromTheDatabase)
{
    MsgBoxResponder boxes;
    ConfigMode& u = Unit();
    Load(1);
    ASSERT_EQ(Titles(boxes), QStringList{QStringLiteral("Instructions")});
    // The instruction names the port as COM1 and the member by name.
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Connect COM1: to Alpha"));
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::OKCancel);

    const ConfigMode::Image wanted = MemberImage(1);
    EXPECT_EQ(u.eeprom(), wanted);
    EXPECT_FALSE(u.inConfigMode());
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    // A member without a MAC takes the unit's without a question.
    EXPECT_EQ(M(1).Mac, UnitMac);
    // The member's CRC is taken from what the unit stored and equals the expected one. So the
    // member moves to state 3 and the channel is marked changed.
    EXPECT_EQ(M(1).UnitCrc, CrcOf(u.eepromCrc()));
    EXPECT_EQ(M(1).UnitCrc, M(1).ExpectedCrc);
    EXPECT_EQ(M(1).FactoryCrc, GetFactoryCfgCrc(UnitMac));
    EXPECT_EQ(M(1).DownLoaded, 3);
    EXPECT_EQ(M(1).TargetCount, 0);  // all in channel: the count of the factory image computed just before
    EXPECT_TRUE(M(1).RowBits & RowBit::SyncPicture);
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_EQ(fDownload::loaded(), nullptr) << "the window unloads after Load";
}

// The channel data change while the unit is being connected (the box lets events run): the unit
// gets the configuration that was checked, and the member, whose configuration is no longer the
// one sent, is not recorded in sync.
TEST_F(DownloadTest, TheUnitGetsTheConfigurationThatWasChecked)
{
    const ConfigMode::Image checked = MemberImage(2);  // Beta sends to the central site, Alpha
    MsgBoxResponder boxes;
    // While Instructions is shown, the central site moves to Gamma. The unit still gets Beta's
    // image as checked before the change, but ExpectedCrc, taken after the change, no longer
    // matches. The member ends Unknown instead of In Sync.
    boxes.whileShown([](const MsgBoxRecord& box) {
        if (box.title == QStringLiteral("Instructions"))
            CurrentChannel.CentralMember = QStringLiteral("Gamma");
    });
    ConfigMode& u = Unit();
    Load(2);
    ASSERT_EQ(Titles(boxes), QStringList{QStringLiteral("Instructions")});
    EXPECT_EQ(u.eeprom(), checked);
    EXPECT_EQ(M(2).UnitCrc, CrcOf(u.eepromCrc()));
    EXPECT_NE(M(2).ExpectedCrc, M(2).UnitCrc);
    EXPECT_EQ(M(2).DownLoaded, static_cast<std::int16_t>(SyncStatusCode::Unknown));
    EXPECT_EQ(M(2).Mac, UnitMac);
}

TEST_F(DownloadTest, FactoryDefaultsSkipTheMinimumData)
{
    MsgBoxResponder boxes;
    ConfigMode& u = Unit();
    // An empty host IP would refuse a database download. Factory defaults go out without that
    // check.
    M(2).HostIp = {};
    M(2).Mac = UnitMac;
    Load(2, 1);
    EXPECT_EQ(Titles(boxes), QStringList{QStringLiteral("Instructions")});
    EXPECT_EQ(u.eeprom(), FactoryImage());
    EXPECT_EQ(M(2).FactoryCrc, CrcOf(u.eepromCrc()));
    EXPECT_EQ(M(2).UnitCrc, M(2).FactoryCrc);
    // State 4 is "Factory settings".
    EXPECT_EQ(M(2).DownLoaded, 4);
    EXPECT_EQ(M(2).TargetCount, 1) << "a central-site member counts one target";
}

TEST_F(DownloadTest, MacQuestion)
{
    const MacAddress stored{{0x00, 0x0A, 0x9E, 0x00, 0x00, 0x01}};
    for (MsgResult answer : {MsgResult::Cancel, MsgResult::OK}) {
        SCOPED_TRACE(answer == MsgResult::OK ? "OK" : "Cancel");
        MsgBoxResponder boxes;
        // The first answer goes to Instructions, the second to the Caution box about a MAC that
        // differs from the stored one.
        boxes.answer(MsgResult::OK).answer(answer);
        ConfigMode& u = Unit();
        const auto before = u.eeprom();
        M(1).Mac = stored;
        M(1).DownLoaded = 2;
        CurrentChannel.Changed = 0;
        Load(1);
        ASSERT_EQ(Titles(boxes), (QStringList{QStringLiteral("Instructions"), QStringLiteral("Caution")}));
        EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("The MAC address of the Hov does not match the previously assigned unit!\n\n"
                                                        "Press Ok to continue with download, or Cancel to abort download."));
        EXPECT_EQ(boxes.boxes()[1].buttons, MsgButtons::OKCancel);
        EXPECT_FALSE(u.inConfigMode()) << "configuration mode is left either way";
        EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
        // Cancel leaves the unit, member and channel untouched. OK adopts the unit's MAC and
        // downloads the member's image.
        if (answer == MsgResult::Cancel) {
            EXPECT_EQ(u.eeprom(), before);
            EXPECT_EQ(M(1).Mac, stored);
            EXPECT_EQ(M(1).DownLoaded, 2);
            EXPECT_EQ(CurrentChannel.Changed, 0);
        } else {
            EXPECT_EQ(u.eeprom(), MemberImage(1));
            EXPECT_EQ(M(1).Mac, UnitMac);
            EXPECT_EQ(M(1).DownLoaded, 3);
        }
    }
}

TEST_F(DownloadTest, MinimumDataRefusals)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int member;
        QString reason;
    };
    // Each case breaks one minimum-data rule of the default channel and names the member loaded.
    // The refusal text is a fixed heading followed by that rule's sentence.
    const std::vector<Case> cases = {
        {"no host IP", [] { M(2).HostIp = {}; }, 2, QStringLiteral("The Host IP address for 'Beta' is EMPTY")},
        {"multicast without an address",
         [] {
             CurrentChannel.IpMode = 2;
             CurrentChannel.MulticastIp = {};
         },
         1, QStringLiteral("The Multicast address is EMPTY")},
        {"central site <none> for a central-site member", [] { CurrentChannel.CentralMember = QStringLiteral("<none>"); }, 2,
         QStringLiteral("The Central site is set to <none>")},
        {"central site naming no member for a central-site member",
         [] { CurrentChannel.CentralMember = QStringLiteral("Delta"); }, 2,
         QStringLiteral("Central Site is not a vaild Name: 'Delta'")},
        {"unicast with one member", [] { CurrentChannel.MemberCount = 1; }, 1, QStringLiteral("Unicast Mode requires at least two members.")},
        {"another member without host IP", [] { M(3).HostIp = {}; }, 1, QStringLiteral("The Target IP address for 'Gamma' is EMPTY")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again on each pass to rebuild the channel and port the previous case changed.
        // TearDown closes each pass.
        SetUp();
        c.arrange();
        MsgBoxResponder boxes;
        Load(c.member);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Can Not Download"));
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Minimum data has not been met !\r\n\r\n") + c.reason);
        EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::OK);
        EXPECT_EQ(boxes.beeps(), 1);
        EXPECT_TRUE(port->writes.isEmpty()) << "nothing is sent";
        TearDown();
    }
    // A multicast channel with one member passes.
    CurrentChannel.IpMode = 2;
    // Setting the count to one also leaves Gamma out, whose host IP the last case emptied, so only
    // Alpha is checked.
    CurrentChannel.MemberCount = 1;
    MsgBoxResponder boxes;
    ConfigMode& u = Unit();
    Load(1);
    EXPECT_EQ(Titles(boxes), QStringList{QStringLiteral("Instructions")});
    EXPECT_EQ(u.eeprom(), MemberImage(1));
}

TEST_F(DownloadTest, WholeChannelChecksEveryMemberFirst)
{
    // Gamma lacks a host IP. Loading Alpha for the whole channel still refuses, because every
    // member is checked before any byte goes out.
    M(3).HostIp = {};
    MsgBoxResponder boxes;
    Unit();
    Load(1, 0, 1);
    EXPECT_EQ(Titles(boxes), QStringList{QStringLiteral("Can Not Download")});
    EXPECT_TRUE(port->writes.isEmpty());
}

TEST_F(DownloadTest, WholeChannelAndCancelInTheMiddle)
{
    // Cancel is pressed while the first member's target table goes out.
    MsgBoxResponder boxes;
    ConfigMode& u = Unit();
    const auto stored = u.eeprom();
    bool pressed = false;
    // Once the first target table (code 3) has been taken while the status window is up, the
    // Cancel click is queued to the event loop, not made inside the port callback.
    onFrame = [&] {
        if (!pressed && u.framesTaken(3) == 1 && fDownloadStat::isLoaded()) {
            pressed = true;
            QTimer::singleShot(0, [] { fDownloadStat::instance().Command1()->click(); });
        }
    };
    Load(1, 0, 1);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Titles(boxes), QStringList{QStringLiteral("Instructions")}) << "no further member is started";
    EXPECT_EQ(u.framesTaken(3), 1) << "the configuration went out";
    EXPECT_EQ(u.framesTaken(7), 0) << "but was not stored";
    EXPECT_EQ(u.eeprom(), stored);
    EXPECT_FALSE(u.inConfigMode());
    EXPECT_EQ(M(1).DownLoaded, 2) << "the member keeps its state: the unit did not store";
    EXPECT_FALSE(fDownloadStat::isLoaded());

    // Without Cancel every member is downloaded in order; the unit ends with the last one.
    boxes.clear();
    onFrame = nullptr;
    // Opening member 2 for the channel still downloads members 1, 2 and 3 in order, one
    // instruction each. That makes three stores in all, since the cancelled pass stored none.
    Load(2, 0, 1);
    EXPECT_EQ(Titles(boxes), QStringList(3, QStringLiteral("Instructions")));
    EXPECT_EQ(boxes.boxes()[2].text, QStringLiteral("Connect COM1: to Gamma"));
    EXPECT_EQ(u.framesTaken(7), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(M(i).DownLoaded, 3) << i;
    EXPECT_EQ(u.eeprom(), MemberImage(3));
}

TEST_F(DownloadTest, UnitNotAnsweringTheWakeUp)
{
    MsgBoxResponder boxes;
    // OK answers the instruction, Yes retries after the first failed wake-up and No gives up after
    // the second.
    boxes.answer(MsgResult::OK).answer(MsgResult::Yes).answer(MsgResult::No);
    ConfigMode& u = Unit({"--cfg-silent"});
    Load(1);
    ASSERT_EQ(Titles(boxes), (QStringList{QStringLiteral("Instructions"), QStringLiteral("Error"), QStringLiteral("Error")}));
    EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Error entering config mode. Check the RS232 connections and reset the Hov.\r\r"
                                                    "Select YES to Retry, or NO to abort Download."));
    EXPECT_EQ(boxes.boxes()[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(u.wakeUps(), 6) << "three tries, and three more after Yes";
    EXPECT_EQ(boxes.beeps(), 2);
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_EQ(M(1).DownLoaded, 2);
}

TEST_F(DownloadTest, RefusedConfigurationIsAFailedDownload)
{
    // The unit does not acknowledge the host record, the target table or the store. Nothing
    // more is sent, the unit leaves configuration mode, the member stays as it was and a channel
    // download stops there.
    for (const char* code : {"1", "3", "7"}) {
        SCOPED_TRACE(code);
        // Each pass rebuilds the fixture with a unit refusing one frame code. UnitCrc is set
        // beforehand so any change to it would show.
        SetUp();
        MsgBoxResponder boxes;
        ConfigMode& u = Unit({"--cfg-noack", code});
        const auto stored = u.eeprom();
        M(1).UnitCrc = {{1, 2, 3, 4}};
        const MemberRecord before = M(1);
        CurrentChannel.Changed = 0;
        Load(1, 0, 1);
        ASSERT_EQ(Titles(boxes), (QStringList{QStringLiteral("Instructions"), QStringLiteral("Can Not Download")}));
        EXPECT_EQ(boxes.boxes()[1].text,
                  QStringLiteral("The Hov did not accept the configuration for 'Alpha'. Nothing was stored in the unit and the member "
                                 "was not changed.\r\nCheck the RS232 connections and try again."));
        EXPECT_EQ(u.eeprom(), stored);
        EXPECT_EQ(u.framesTaken(7), 0);
        // Only a refused host record also proves the table never went out. With 3 or 7 the table
        // may have been sent.
        if (std::string(code) == "1") {
            EXPECT_EQ(u.framesTaken(3), 0) << "no target table after a refused host record";
        }
        EXPECT_FALSE(u.inConfigMode());
        EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
        EXPECT_EQ(M(1).DownLoaded, before.DownLoaded);
        EXPECT_EQ(M(1).UnitCrc, before.UnitCrc);
        EXPECT_EQ(M(1).FactoryCrc, before.FactoryCrc);
        EXPECT_EQ(M(1).Mac, before.Mac);
        EXPECT_EQ(CurrentChannel.Changed, 0);
        EXPECT_EQ(M(2).DownLoaded, 2) << "the channel download stops";
        TearDown();
    }
}

TEST_F(DownloadTest, UnreadableMacEndsTheDownload)
{
    MsgBoxResponder boxes;
    ConfigMode& u = Unit({"--cfg-noack", "6"});
    const auto stored = u.eeprom();
    CfgImage.Mac = {{0xDE, 0xAD, 0, 0, 0, 1}};  // whatever an earlier exchange left there
    Load(1);
    ASSERT_EQ(Titles(boxes), (QStringList{QStringLiteral("Instructions"), QStringLiteral("Can Not Download")}));
    EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("The MAC address of the Hov for 'Alpha' could not be read. Nothing was sent to the "
                                                    "unit.\r\nCheck the RS232 connections and try again."));
    // The failed MAC query leaves the member's MAC empty instead of taking the stale value left in
    // CfgImage.
    EXPECT_EQ(M(1).Mac, MacAddress{}) << "no stale MAC is taken";
    // Neither host record, target table nor store was sent.
    EXPECT_EQ(u.framesTaken(1) + u.framesTaken(3) + u.framesTaken(7), 0);
    EXPECT_EQ(u.eeprom(), stored);
    EXPECT_FALSE(u.inConfigMode());
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_EQ(M(1).DownLoaded, 2);
}

TEST_F(DownloadTest, ConnectInstructionCancelled)
{
    MsgBoxResponder boxes;
    boxes.answer(MsgResult::Cancel);
    ConfigMode& u = Unit();
    Load(1);
    EXPECT_EQ(Titles(boxes), QStringList{QStringLiteral("Instructions")});
    // Cancelling the instruction stops before any wake-up and leaves the port closed.
    EXPECT_EQ(u.wakeUps(), 0);
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
}

TEST_F(DownloadTest, PortNotAvailable)
{
    MsgBoxResponder boxes;
    // The open is refused, so setup shows its Error box and the member stays at state 2.
    port->refuseOpen = true;
    Load(1);
    EXPECT_EQ(Titles(boxes), QStringList{QStringLiteral("Error")});
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Serial port is not available"));
    EXPECT_EQ(M(1).DownLoaded, 2);
}

TEST_F(DownloadTest, ManufacturingModeDownloadsFactoryDefaultsAtOnce)
{
    // In manufacturing mode the command downloads factory defaults directly. It shows no window,
    // instruction or MAC question, and takes the unit's MAC over the stored one.
    ManufactureMode = true;
    M(1).Mac = {{0x00, 0x0A, 0x9E, 0x00, 0x00, 0x01}};
    MsgBoxResponder boxes;
    ConfigMode& u = Unit();
    ASSERT_TRUE(RunDownloadCommand(1));
    EXPECT_TRUE(boxes.boxes().isEmpty()) << "no instruction, no MAC question";
    EXPECT_EQ(u.eeprom(), FactoryImage());
    EXPECT_EQ(M(1).Mac, UnitMac);
    EXPECT_EQ(M(1).UnitCrc, CrcOf(u.eepromCrc()));
    EXPECT_EQ(M(1).DownLoaded, 4);
    EXPECT_EQ(fDownload::loaded(), nullptr);
}

TEST_F(DownloadTest, SetFactoryKeepsMacAndTargetCount)
{
    fDownload* w = fDownload::Open(1);
    ASSERT_NE(w, nullptr);
    // Starts from an empty image with a MAC, a target count and one target address. This shows
    // SetFactory keeps the first two and clears the table.
    CfgImage = UnitConfigImage{};
    CfgImage.Mac = UnitMac;
    CfgImage.TargetCount = 7;
    CfgImage.TargetIps[5] = {{1, 1, 1, 1}};
    w->SetFactory();
    EXPECT_EQ(CfgImage.HostIp, (IpAddress{{30, 133, 18, 52}}));
    EXPECT_EQ(CfgImage.HostMask, (IpAddress{{255, 255, 255, 0}}));
    EXPECT_EQ(CfgImage.MulticastIp, (IpAddress{{224, 0, 1, 16}}));
    EXPECT_EQ(CfgImage.Gateway, IpAddress{});
    EXPECT_EQ(CfgImage.IpMode, 2);
    EXPECT_EQ(CfgImage.MacRefresh, 0);
    EXPECT_EQ(CfgImage.TargetIps[5], IpAddress{});
    EXPECT_EQ(CfgImage.Mac, UnitMac);
    EXPECT_EQ(CfgImage.TargetCount, 7);
}

TEST_F(DownloadTest, DownLoadCommandOpensTheWindowForTheGridRow)
{
    MsgBoxResponder boxes;
    // The exit hook is made a no-op so closing the main window cannot end the test program. Both
    // hooks are put back at the end.
    const auto previous = fMainAlone::SetExitHook([] {});
    // The window loads the COM port choice unseen; a machine without a serial port must not end
    // the test program.
    const auto previousEnd = fCommSelect::SetEndHook([] {});
    AppStartMode = 1;  // the window loads hidden, without opening a project directory
    fMainAlone& main = fMainAlone::instance();
    SetUp();  // the channel again, after the window's own load (stand-alone mode again)
    // The grid has one row per member plus one, so row 3 selects member 3, Gamma, as the window
    // title confirms.
    main.fg()->setRows(CurrentChannel.MemberCount + 1);
    main.fg()->setRow(3);
    QAction* download = main.menuAction("MenuSDownload");
    ASSERT_NE(download, nullptr);
    download->trigger();
    ASSERT_NE(fDownload::loaded(), nullptr);
    EXPECT_EQ(fDownload::loaded()->Frame1()->title(), QStringLiteral("North - Gamma"));
    EXPECT_TRUE(fDownload::loaded()->isVisible());
    fDownload::unload();
    fMainAlone::unload();
    // Runs pending deferred deletions now, so the unloaded main window is gone before the hooks
    // are restored.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fMainAlone::SetExitHook(previous);
    fCommSelect::SetEndHook(previousEnd);
}

TEST_F(DownloadTest, MissingFlashLoaderLibraryIsReported)
{
    MsgBoxResponder boxes;
    Unit();
    fComm::Instance().SetBlockingDelay({});
    SetPyrolinkLibraryFile(QStringLiteral("/nonexistent/libpyrolink.so"));
    Load(1);
    // The library path is reset right after Load, before any ASSERT could return early and leave
    // it pointing nowhere for later tests.
    SetPyrolinkLibraryFile({});
    ASSERT_EQ(Titles(boxes), (QStringList{QStringLiteral("Instructions"), QStringLiteral("Can Not Download")}));
    EXPECT_TRUE(boxes.boxes()[1].text.contains(QStringLiteral("flash loader library"))) << boxes.boxes()[1].text.toStdString();
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_EQ(M(1).DownLoaded, 2);
    EXPECT_FALSE(fDownloadStat::isLoaded());
}

TEST_F(DownloadTest, PlugInModeAlsoWritesTheSerialDownloadIntoTheUnitsPropertiesWithoutCommit)
{
    // Alpha's LNS device, with the property names the plug-in learns from the device template.
    TestNetwork net(TestNetwork::OneChannel({QJsonObject{{"name", "Alpha"}, {"neuronId", "050000000001"}}}));
    // The system and channel handles make the plug-in path active. InitCommandTable and
    // LoadCpFormatNames prepare what the download uses to write Alpha's properties.
    LnsSystem = net.system();
    ChannelLns = {net.network(), net.system()};  // Alpha's channel was loaded from it
    InitCommandTable();
    LoadCpFormatNames(LnsSystem);
    M(1).Device = net.device(QStringLiteral("Alpha"));
    const QString crcBefore = ReadNvValue(M(1).Device, QStringLiteral("nvoCfgCrc"));
    // Start mode 1 takes the plug-in path here.
    AppStartMode = 1;

    MsgBoxResponder boxes;
    Unit();
    Load(1);
    EXPECT_EQ(Titles(boxes), QStringList{QStringLiteral("Instructions")});
    // After the serial download, Alpha's configuration object holds its host, gateway, mode and
    // the image's target count.
    const lns::LonMarkObject config = FindConfigLonMarkObject(M(1).Device);
    EXPECT_EQ(ReadCpValue(config, CpNameHostIp), QStringLiteral("10.1.0.1"));
    EXPECT_EQ(ReadCpValue(config, CpNameGateway), QStringLiteral("10.1.0.254"));
    EXPECT_EQ(ReadCpValue(config, CpNameIpMode), QStringLiteral("UNICAST_REPL"));
    EXPECT_EQ(ReadCpValue(config, CpNameTargetCount), QString::number(CfgImage.TargetCount));
    // The unit got its configuration over the wire; LNS is only told, not asked to commit.
    EXPECT_EQ(ReadNvValue(M(1).Device, QStringLiteral("nvoCfgCrc")), crcBefore);
    EXPECT_EQ(net.system().SaveSetting(), 0) << "the save setting is restored";

    // The global LNS state is cleared so later tests run stand-alone again.
    AppStartMode = 0;
    M(1).Device = lns::AppDevice{};
    LnsSystem = lns::System{};
    ChannelLns = {};
}
