// The serial link's operations over an in-memory port, with the simulated unit's configuration
// mode (tools/unitsim) answering in the same process.

#include "core/Globals.h"
#include "devicelink/PktBuf.h"
#include "devicelink/PyrolinkBinding.h"
#include "devicelink/fComm.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/MemoryPort.h"
#include "tools/unitsim/ConfigMode.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds a byte array from integer literals. The char cast keeps only the low eight bits of each,
// so Hex({0x10, 0x03}) gives two bytes.
QByteArray Hex(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(static_cast<char>(v));
    return b;
}

// A reply frame as a unit sends it, every 0x10 after DLE STX doubled.
QByteArray UnitFrame(std::uint8_t code, const QByteArray& payload)
{
    // The length field counts the payload plus three. A one-byte payload such as "x" gives 4,
    // which goes out as 0x00 0x04.
    const int len = int(payload.size()) + 3;
    QByteArray raw = Hex({0x01, len >> 8, len & 0xFF, 0x00, 0x07, code}) + payload;
    // The checksum starts at 0x22 and adds every unstuffed byte, from the first header byte to the
    // last payload byte. Only its low sixteen bits are appended, high byte first, and they are
    // stuffed like the rest.
    unsigned sum = 0x22;
    for (char c : raw)
        sum += static_cast<std::uint8_t>(c);
    raw += Hex({int((sum >> 8) & 0xFF), int(sum & 0xFF)});
    // Stuffing begins after the opening pair and ends before the closing 0x10 0x03. Those two
    // pairs are therefore the only undoubled 0x10 bytes on the wire.
    QByteArray wire = Hex({0x10, 0x12});
    for (char c : raw) {
        if (static_cast<std::uint8_t>(c) == 0x10)
            wire.append(c);
        wire.append(c);
    }
    return wire + Hex({0x10, 0x03});
}

// Splits what the program wrote into the frames it sent: (code, unstuffed payload).
std::vector<std::pair<int, QByteArray>> SentFrames(const QByteArray& wire)
{
    std::vector<std::pair<int, QByteArray>> frames;
    // A frame needs at least eight bytes: the opening pair plus six header bytes, ending with the
    // code at offset 7. Shorter tails are never parsed.
    for (qsizetype i = 0; i + 8 <= wire.size(); ++i) {
        if (wire[i] != 0x10 || wire[i + 1] != 0x12)
            continue;
        // Length and code are read at fixed offsets from the opening pair. No stuffing in the
        // header is undone first.
        const int len = (std::uint8_t(wire[i + 3]) << 8) | std::uint8_t(wire[i + 4]);
        const int code = std::uint8_t(wire[i + 7]);
        QByteArray payload;
        qsizetype j = i + 8;
        // Collects len - 3 payload bytes. A 0x10 is taken as the first of a doubled pair, so only
        // its partner is kept. The checksum and closing pair are not read; the scan resumes just
        // past the payload and skips them because they do not start with 0x10 0x12.
        while (payload.size() < len - 3 && j < wire.size()) {
            if (wire[j] == 0x10)
                ++j;
            payload.append(wire[j++]);
        }
        frames.push_back({code, payload});
        i = j;
    }
    return frames;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from a fresh link. The resolver maps port numbers onto memory devices,
        // so port 1 becomes /dev/memory1. InstallMemoryPort then returns the in-memory port the
        // test inspects.
        ResetLink();
        SerialLink::SetDeviceResolver([](int n) { return QStringLiteral("/dev/memory%1").arg(n); });
        port = &InstallMemoryPort();
        CfgImage = UnitConfigImage{};
        ComPortNumber = 1;
    }
    void TearDown() override
    {
        // The link is a singleton that outlives each test. Its stay-alive timer and port are
        // stopped here and the resolver is cleared, so a later test does not inherit them.
        fComm::Instance().StayAliveTmr.stop();
        fComm::Instance().MSComm1.SetPortOpen(false);
        SerialLink::SetDeviceResolver({});
    }
    // The simulated unit answers every write.
    ConfigMode& Unit(std::vector<std::string> args = {})
    {
        // Replaces any earlier simulated unit. The port callback hands each write to the unit, and
        // the unit's answer becomes what the link reads back.
        unit = std::make_unique<ConfigMode>(args);
        port->Unit = [this](const QByteArray& w) {
            return QByteArray::fromStdString(unit->receive(std::string_view(w.data(), size_t(w.size()))));
        };
        return *unit;
    }
    // Opens the port and wakes the unit into configuration mode. Either failure ends the calling
    // test.
    void Awake()
    {
        ASSERT_EQ(fComm::Instance().SerialSetup(), 1);
        ASSERT_EQ(fComm::Instance().SetConfigMode(), 1);
    }
    MemoryPort* port = nullptr;
    std::unique_ptr<ConfigMode> unit;
};

}  // namespace

TEST_F(LinkTest, WaitRxArmsTicksOfFiftyFiveMilliseconds)
{
    ASSERT_EQ(fComm::Instance().SerialSetup(), 1);
    // 1 s / 55 ms is about 18.2, giving 18 ticks; 10 s is about 181.8, giving 182; 0.5 s is about
    // 9.1, giving 9. So the tick count is rounded to the nearest tick.
    for (auto [seconds, ticks] : {std::pair{1.0f, 18}, std::pair{10.0f, 182}, std::pair{0.5f, 9}}) {
        int armed = -1;
        RxPkt.ValidPkt = 0;
        // Looks at the count as soon as the wait lets events run, then ends the wait with a packet.
        QTimer::singleShot(0, [&] {
            armed = fComm::Instance().TimeoutTmrCount;
            RxPkt.ValidPkt = 1;
        });
        // WaitRx returns 1 because the timer set ValidPkt before the ticks ran out.
        EXPECT_EQ(fComm::Instance().WaitRx(seconds), 1);
        EXPECT_EQ(armed, ticks) << seconds << " s";
    }
    // Without a packet the wait runs out after its ticks.
    RxPkt.ValidPkt = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(fComm::Instance().WaitRx(0.5f), 0);
    // Nine 55 ms ticks make 495 ms. The check allows 60 ms less for timer slack.
    EXPECT_GE(clock.elapsed(), 9 * 55 - 60);
}

TEST_F(LinkTest, SerialSetupOpensThePortOfTheRegistryMap)
{
    QTemporaryDir registry;
    // The registry directory plus the disabled serial scan leave the entry registered below as the
    // only mapping. Clearing the resolver makes SerialSetup consult that map instead of the memory
    // names.
    qputenv("KESTRA_FIN_REGISTRY", registry.path().toUtf8());
    qputenv("KESTRA_FIN_SERIAL_SCAN", "0");
    SerialLink::SetDeviceResolver({});
    // Maps COM number 3 to /dev/pts/77. The memory port records which device it was asked to open.
    ASSERT_EQ(kfreg::RegisterPort("/dev/pts/77", 3), kfreg::Status::Ok);

    MsgBoxResponder boxes;
    ComPortNumber = 3;
    EXPECT_EQ(fComm::Instance().SerialSetup(), 1);
    EXPECT_EQ(port->openedDevice, QStringLiteral("/dev/pts/77"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    fComm::Instance().MSComm1.SetPortOpen(false);

    // A port number the machine does not have, and a device that cannot be opened.
    ComPortNumber = 4;
    // Number 4 is not in the map, so setup fails without opening anything. The next call fails
    // because the memory port refuses the open. Both failures show the same Error box, so exactly
    // two are expected.
    EXPECT_EQ(fComm::Instance().SerialSetup(), 0);
    port->refuseOpen = true;
    ComPortNumber = 3;
    EXPECT_EQ(fComm::Instance().SerialSetup(), 0);
    ASSERT_EQ(boxes.boxes().size(), 2);
    for (const MsgBoxRecord& box : boxes.boxes()) {
        EXPECT_EQ(box.text, QStringLiteral("Serial port is not available"));
        EXPECT_EQ(box.title, QStringLiteral("Error"));
        EXPECT_EQ(box.buttons, MsgButtons::OK);
    }
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    qunsetenv("KESTRA_FIN_REGISTRY");
    qunsetenv("KESTRA_FIN_SERIAL_SCAN");
}

TEST_F(LinkTest, WakeUpPulsesDtrAndRetries)
{
    struct Case {
        const char* what;
        std::vector<std::string> unitArgs;
        std::uint8_t result;
        int tries;
    };
    // Each case gives the simulated unit's options, the expected SetConfigMode result and the
    // wake-ups tried. Three tries is the most, whether the unit stays silent or keeps answering
    // with a bad checksum.
    const std::vector<Case> cases = {
        {"answers at once", {}, 1, 1},
        {"answers the third wake-up", {"--cfg-silent-wakeups", "2"}, 1, 3},
        {"never answers", {"--cfg-silent"}, 0, 3},
        {"answers with a bad checksum every time", {"--cfg-corrupt", "0"}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLink();
        std::vector<std::uint32_t> pauses;
        // The blocking delay is replaced, so each pause is recorded instead of slept.
        fComm::Instance().SetBlockingDelay([&](std::uint32_t ms) { pauses.push_back(ms); });
        port->writes.clear();
        port->dtr.clear();
        port->discards = 0;
        ConfigMode& u = Unit(c.unitArgs);
        ASSERT_EQ(fComm::Instance().SerialSetup(), 1);
        EXPECT_EQ(fComm::Instance().SetConfigMode(), c.result);
        EXPECT_EQ(port->writes.count(QByteArrayLiteral("@@@")), c.tries);
        QList<bool> dtr;
        std::vector<std::uint32_t> wantPauses;
        // Each try gives DTR off then on, a 250 ms pause and then a 1000 ms pause, one input
        // discard and one "@@@" write.
        for (int t = 0; t < c.tries; ++t) {
            dtr << false << true;
            wantPauses.insert(wantPauses.end(), {250, 1000});
        }
        EXPECT_EQ(port->dtr, dtr);
        EXPECT_EQ(pauses, wantPauses);
        EXPECT_EQ(port->discards, c.tries);
        EXPECT_EQ(u.wakeUps(), c.tries);
        // The stay-alive timer is left running only after a successful wake-up.
        EXPECT_EQ(fComm::Instance().StayAliveTmr.isActive(), c.result == 1);
        fComm::Instance().StayAliveTmr.stop();
    }
}

TEST_F(LinkTest, WakeUpNeedsReplyCodeZero)
{
    // The unit answers the wake-up with a well-formed frame of code 5. Only reply code 0 counts as
    // awake, so SetConfigMode returns 0.
    port->Unit = [](const QByteArray& w) { return w == "@@@" ? UnitFrame(5, "x") : QByteArray(); };
    ASSERT_EQ(fComm::Instance().SerialSetup(), 1);
    EXPECT_EQ(fComm::Instance().SetConfigMode(), 0);
}

TEST_F(LinkTest, QueriesFillTheImage)
{
    ConfigMode& u = Unit({"--mac", "00:0A:9E:85:12:34", "--cfg-version", "HovUx 2.07"});
    Awake();
    fComm& link = fComm::Instance();

    // QueryVer appends the unit's version to the text passed in, rather than replacing it.
    QString ver = QStringLiteral("Ver: ");
    EXPECT_TRUE(link.QueryVer(ver));
    EXPECT_EQ(ver, QStringLiteral("Ver: HovUx 2.07"));

    EXPECT_TRUE(link.QueryMac());
    EXPECT_EQ(CfgImage.Mac, (MacAddress{{0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34}}));

    EXPECT_TRUE(link.QueryHost());
    EXPECT_EQ(CfgImage.IpMode, 2);
    EXPECT_EQ(CfgImage.HostIp, (IpAddress{{30, 133, 18, 52}}));
    EXPECT_EQ(CfgImage.HostMask, (IpAddress{{255, 255, 255, 0}}));
    EXPECT_EQ(CfgImage.MulticastIp, (IpAddress{{224, 0, 1, 16}}));

    // Setters: the unit's working image follows; the host record's reserved bytes go out as zeros.
    CfgImage.IpMode = 3;
    CfgImage.HostIp = {{10, 16, 16, 16}};
    CfgImage.HostMask = {{255, 255, 0, 0}};
    CfgImage.MulticastIp = {{0, 0, 0, 0}};
    CfgImage.Gateway = {{10, 16, 0, 1}};
    CfgImage.MacRefresh = 16;
    for (int e = 0; e < 96; ++e)
        CfgImage.TargetIps[e] = {{10, 0, std::uint8_t(e), 16}};
    CfgImage.TargetCount = 96;
    port->writes.clear();
    // SetHost sends code 1 with a 22-byte payload whose bytes 13 to 16 are zero. SetTarget sends
    // code 3 with 96 four-byte addresses (384 bytes) and then the count at offset 384, 385 bytes
    // in all.
    EXPECT_TRUE(link.SetHost());
    EXPECT_TRUE(link.SetTarget());
    const auto sent = SentFrames(port->Written());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, 1);
    EXPECT_EQ(sent[0].second.size(), 22);
    EXPECT_EQ(sent[0].second.mid(13, 4), QByteArray(4, '\0'));
    EXPECT_EQ(sent[1].first, 3);
    EXPECT_EQ(sent[1].second.size(), 385);
    EXPECT_EQ(std::uint8_t(sent[1].second[384]), 96);

    // The image is cleared and read back through three queries. Comparing ToBytes shows the unit
    // holds every field that was sent.
    const UnitConfigImage wanted = CfgImage;
    CfgImage = UnitConfigImage{};
    EXPECT_TRUE(link.QueryHost());
    EXPECT_TRUE(link.QueryTarget());
    EXPECT_TRUE(link.QueryMac());
    EXPECT_EQ(CfgImage.ToBytes(), wanted.ToBytes());
    EXPECT_EQ(u.workingImage(), wanted.ToBytes());

    // WriteEE stores; leaving configuration mode stops the stay-alive clock.
    EXPECT_EQ(link.WriteEE(), 1);
    // The EEPROM now holds exactly the image that was set, not just the working copy.
    EXPECT_EQ(u.eeprom(), wanted.ToBytes());
    EXPECT_EQ(link.ExitConfigMode(1), 1);
    EXPECT_FALSE(link.StayAliveTmr.isActive());
    EXPECT_FALSE(u.inConfigMode());
}

TEST_F(LinkTest, FailedQueriesKeepTheImage)
{
    // The unit refuses the listed frame codes, which makes all three queries below fail.
    Unit({"--cfg-noack", "2,4,5,6"});
    Awake();
    fComm& link = fComm::Instance();
    CfgImage.HostIp = {{1, 2, 3, 4}};
    const auto before = CfgImage.ToBytes();
    QString ver = QStringLiteral("keep");
    EXPECT_FALSE(link.QueryVer(ver));
    // A failed QueryVer replaces the text with "Error" instead of keeping "keep".
    EXPECT_EQ(ver, QStringLiteral("Error"));
    EXPECT_FALSE(link.QueryMac());
    EXPECT_FALSE(link.QueryHost());
    // The image is byte-for-byte unchanged, including the HostIp set just before.
    EXPECT_EQ(CfgImage.ToBytes(), before);
}

TEST_F(LinkTest, ReplyShapesTheUnitChooses)
{
    ASSERT_EQ(fComm::Instance().SerialSetup(), 1);
    fComm& link = fComm::Instance();
    QByteArray reply;
    // Only a write of the single byte 0x03 is answered, with 0x10 0x06 in front of the reply
    // frame. Both queries below are expected to send that byte.
    port->Unit = [&](const QByteArray& w) { return w == Hex({0x03}) ? Hex({0x10, 0x06}) + reply : QByteArray(); };

    // A MAC reply of six payload bytes fills the first five and leaves the sixth.
    CfgImage.Mac = {{9, 9, 9, 9, 9, 0x77}};
    // Payload bytes 1 to 5 land in Mac[0..4]. The sixth is ignored, so Mac[5] keeps 0x77.
    reply = UnitFrame(6, Hex({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(link.QueryMac());
    EXPECT_EQ(CfgImage.Mac, (MacAddress{{1, 2, 3, 4, 5, 0x77}}));

    // QueryHost skips whatever sits at offsets 13 to 16; any reply code ends a query's wait.
    reply = UnitFrame(0x42, Hex({3, 10, 0, 0, 7, 255, 0, 0, 0, 239, 1, 2, 3, 0xDE, 0xAD, 0xBE, 0xEF, 10, 0, 0, 1, 30}));
    CfgImage.Gateway = {};
    EXPECT_TRUE(link.QueryHost());
    EXPECT_EQ(CfgImage.IpMode, 3);
    EXPECT_EQ(CfgImage.HostIp, (IpAddress{{10, 0, 0, 7}}));
    EXPECT_EQ(CfgImage.HostMask, (IpAddress{{255, 0, 0, 0}}));
    EXPECT_EQ(CfgImage.MulticastIp, (IpAddress{{239, 1, 2, 3}}));
    EXPECT_EQ(CfgImage.Gateway, (IpAddress{{10, 0, 0, 1}}));
    EXPECT_EQ(CfgImage.MacRefresh, 30);
}

TEST_F(LinkTest, StayAliveQueryRunsOnlyInConfigurationMode)
{
    ConfigMode& u = Unit();
    Awake();
    // About 1.3 s without a command brings one MAC query.
    QElapsedTimer clock;
    clock.start();
    // Polls in 100 ms steps, for up to 3 s, until the first MAC query (code 6) arrives. delay lets
    // events run, so the stay-alive timer can fire.
    while (u.framesTaken(6) == 0 && clock.elapsed() < 3000)
        fComm::Instance().delay(100);
    EXPECT_EQ(u.framesTaken(6), 1);
    // More than a second must pass, which shows the query came from the timer and not from Awake.
    EXPECT_GT(clock.elapsed(), 1000);
    ASSERT_EQ(fComm::Instance().ExitConfigMode(1), 1);
    const int queries = u.framesTaken(6);
    // Waiting 1.6 s after leaving configuration mode, longer than the interval seen above, brings
    // no further query.
    fComm::Instance().delay(1600);
    EXPECT_EQ(u.framesTaken(6), queries);
}

TEST_F(LinkTest, MissingFlashLoaderLibraryReachesTheCaller)
{
    Unit();
    fComm& link = fComm::Instance();
    link.SetBlockingDelay({});  // bind C_Delay from the library
    // The library file points at nothing, so the first pause taken from the library throws.
    SetPyrolinkLibraryFile(QStringLiteral("/nonexistent/libpyrolink.so"));
    ASSERT_EQ(link.SerialSetup(), 1);
    port->dtr.clear();
    // The error leaves SetConfigMode as an exception instead of becoming a 0 result.
    EXPECT_THROW(link.SetConfigMode(), LinkLibraryError);
    EXPECT_EQ(port->dtr, QList<bool>{false}) << "stopped at the first pause, DTR off";
    EXPECT_FALSE(port->writes.contains(QByteArrayLiteral("@@@")));
    SetPyrolinkLibraryFile({});
}
