// The simulated unit's side of the configuration protocol, byte for byte. Frames to the unit are
// written out by hand here so that the simulator is checked against the wire format itself.

#include "tools/unitsim/ConfigMode.h"

#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// S and B copy bytes unchanged between the byte vectors the tests build and the std::string that
// ConfigMode::receive takes and returns.
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A command frame as the program sends it: header bytes raw, payload and checksum bytes with
// 0x10 doubled.
std::string Frame(std::uint8_t code, const Bytes& payload = {}, std::uint16_t pkt = 0, int sumSkew = 0)
{
    // The length counts the two packet-number bytes and the code byte as well as the payload. An
    // empty command frame has length 3, and a 22-byte host record has length 25.
    const unsigned len = unsigned(payload.size()) + 3;
    // The checksum is the 16-bit sum of every header byte, including the leading 0x10 0x12, and
    // every payload byte before stuffing. For Frame(5) with packet 0 it is
    // 0x10+0x12+0x01+0x03+0x05 = 0x2B, as in the literal frame in
    // QueriesAreAcknowledgedThenAnswered.
    Bytes head{0x10, 0x12, 0x01, std::uint8_t(len >> 8), std::uint8_t(len), std::uint8_t(pkt >> 8), std::uint8_t(pkt), code};
    unsigned sum = 0;
    for (auto b : head) sum += b;
    Bytes out = head;
    for (auto b : payload) {
        sum += b;
        // Only payload and checksum bytes are doubled, and the sum is taken over the unstuffed
        // byte, so the unit must unstuff before it sums.
        if (b == 0x10) out.push_back(0x10);
        out.push_back(b);
    }
    // sumSkew is added before the mask. A skew of 1 therefore gives a frame that differs from a
    // sound one only in its checksum.
    sum = (sum + sumSkew) & 0xFFFF;
    for (std::uint8_t b : {std::uint8_t(sum >> 8), std::uint8_t(sum)}) {
        if (b == 0x10) out.push_back(0x10);
        out.push_back(b);
    }
    // The closing 0x10 0x03 is never doubled, because it is the pair that ends the frame.
    out.push_back(0x10);
    out.push_back(0x03);
    return S(out);
}

// Parses what the unit sent into acknowledgements and unstuffed reply frames (code, payload), and
// checks each frame's checksum; a corrupted one is reported with code -1.
struct Answer {
    std::string acks;  // 'A' per DLE ACK, 'N' per DLE NAK
    // One entry per reply frame, in arrival order: the code byte (or -1 when the checksum failed)
    // and the unstuffed payload.
    std::vector<std::pair<int, Bytes>> frames;
    // Counts bytes that do not start a DLE pair, such as the --cfg-flood filler.
    int noise = 0;
};
Answer Parse(const std::string& wire)
{
    Answer a;
    const Bytes w = B(wire);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Any byte that does not start a DLE pair is counted as noise and skipped.
        if (w[i] != 0x10) { ++a.noise; continue; }
        const std::uint8_t k = w[++i];
        if (k == 0x06) a.acks += 'A';
        else if (k == 0x15) a.acks += 'N';
        else if (k == 0x12) {
            Bytes f;
            // The sum starts at 0x10+0x12 = 0x22 because those two header bytes were consumed
            // before the loop, and the checksum covers them.
            unsigned sum = 0x22;
            for (++i; i < w.size(); ++i) {
                // After a 0x10, the following byte is kept as data unless it is 0x03. A 0x10 0x03
                // pair ends the frame and neither byte is stored.
                if (w[i] == 0x10) {
                    if (w[++i] == 0x03) break;
                }
                f.push_back(w[i]);
            }
            // After unstuffing, f holds the 0x01 byte, two length bytes, two packet bytes, the
            // code, the payload and two checksum bytes. That makes n the count before the
            // checksum, which is 6 for an empty reply.
            const std::size_t n = f.size() - 2;
            for (std::size_t j = 0; j < n; ++j) sum += f[j];
            const bool ok = (sum & 0xFFFF) == (unsigned(f[n]) << 8 | f[n + 1]);
            // The length field must equal n - 3, meaning payload plus packet number plus code, the
            // same rule Frame applies.
            const unsigned len = unsigned(f[1]) << 8 | f[2];
            EXPECT_EQ(len, n - 3);
            // f[5] is the code byte, and the payload runs from index 6 up to the checksum.
            a.frames.push_back({ok ? f[5] : -1, Bytes(f.begin() + 6, f.begin() + n)});
        }
    }
    return a;
}

// The configuration CRC of an image as the unit reports it: CRC-32 with the MAC as zeros.
std::uint32_t CfgCrcOf(ConfigMode::Image image)
{
    // image is taken by value, so zeroing the six MAC bytes changes only this copy.
    std::fill(image.begin(), image.begin() + 6, 0);
    return ConfigMode::Crc32(image.data(), image.size());
}

std::string ReadFile(const QString& path)
{
    // Reads the whole file in binary mode; a missing file gives an empty string.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ConfigMode, WakeUpAnswersWithReplyCodeZeroOnlyAfterThreeAts)
{
    ConfigMode unit({});
    // "@@x@" holds no run of three '@', so the unit stays silent.
    EXPECT_EQ(unit.receive("@@x@"), "");
    EXPECT_EQ(unit.receive(Frame(5)), "") << "a unit outside configuration mode ignores frames";
    // The bytes in front of the three '@' do not keep the unit from waking.
    const std::string reply = unit.receive(std::string("\x00\x0D", 2) + "@@@");
    // First reply: packet number 1, empty payload, sum 0x22+1+3+1 = 0x27.
    EXPECT_EQ(B(reply), (Bytes{0x10, 0x12, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x27, 0x10, 0x03}));
    EXPECT_TRUE(unit.inConfigMode());
    EXPECT_EQ(unit.wakeUps(), 1);
}

TEST(ConfigMode, QueriesAreAcknowledgedThenAnswered)
{
    // Options are accepted both as separate name and value and in name=value form. The unknown
    // "--other x" does not make construction throw.
    ConfigMode unit({"unitsim", "--mac", "00:0A:9E:85:12:34", "--cfg-version=V 2.07", "--other", "x"});
    // The wake-up reply is discarded here; only the answers to commands are parsed.
    unit.receive("@@@");
    // The literal frame of command 5 with packet number 0.
    Answer a = Parse(unit.receive(S({0x10, 0x12, 0x01, 0x00, 0x03, 0x00, 0x00, 0x05, 0x00, 0x2B, 0x10, 0x03})));
    // A query is first acknowledged with DLE ACK and then answered with a frame of the same code,
    // here carrying the --cfg-version text.
    EXPECT_EQ(a.acks, "A");
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.frames[0].first, 5);
    EXPECT_EQ(S(a.frames[0].second), "V 2.07");

    // Command 6 answers with the six --mac bytes followed by one zero byte, and packet number 2 is
    // accepted as well.
    a = Parse(unit.receive(Frame(6, {}, 2)));
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.frames[0].second, (Bytes{0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34, 0x00}));

    // Factory host record: mode 2, 30.133.18.52, 255.255.255.0, 224.0.1.16, reserved, 0.0.0.0, 0.
    a = Parse(unit.receive(Frame(2)));
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.frames[0].second, (Bytes{2, 30, 133, 18, 52, 255, 255, 255, 0, 224, 0, 1, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Command 4 answers with 385 bytes, all of them zero in the factory image.
    a = Parse(unit.receive(Frame(4)));
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.frames[0].second, Bytes(385, 0));
}

TEST(ConfigMode, SettersWriteEepromAndSurviveARestart)
{
    QTemporaryDir dir;
    const QString eeprom = dir.filePath("unit.eeprom");
    const std::vector<std::string> args{"--eeprom", eeprom.toStdString(), "--mac=02:00:10:10:10:10"};
    // The 22-byte host record holds mode, IP, mask, multicast, four reserved 9s that the unit does
    // not keep, gateway, and a final byte that lands at offset 407.
    Bytes host{3, 10, 16, 0, 16, 255, 255, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 10, 16, 0, 1, 60};
    Bytes table(385, 0);
    // Table bytes 0 to 383 map to image offsets 6 to 389, and byte 384 maps to offset 408.
    table[0] = 10; table[1] = 16; table[2] = 0; table[3] = 2; table[384] = 1;

    // This is the image expected after commands 1, 3 and 7: the factory image for this MAC, with
    // the host record at 390 to 407 and the table at 6 to 389 and 408.
    ConfigMode::Image expected = ConfigMode::FactoryImage({2, 0, 0x10, 0x10, 0x10, 0x10});
    expected[390] = 3;
    const Bytes ip{10, 16, 0, 16}, mask{255, 255, 0, 0}, mc{0, 0, 0, 0}, gw{10, 16, 0, 1};
    std::copy(ip.begin(), ip.end(), expected.begin() + 391);
    std::copy(mask.begin(), mask.end(), expected.begin() + 395);
    std::copy(mc.begin(), mc.end(), expected.begin() + 399);
    std::copy(gw.begin(), gw.end(), expected.begin() + 403);
    expected[407] = 60;
    std::copy(table.begin(), table.begin() + 384, expected.begin() + 6);
    expected[408] = 1;
    {
        ConfigMode unit(args);
        // Construction alone writes the 409-byte factory image to the missing EEPROM file.
        EXPECT_EQ(ReadFile(eeprom).size(), 409u) << "a missing EEPROM file starts with the factory image";
        unit.receive("@@@");
        EXPECT_EQ(Parse(unit.receive(Frame(1, host))).acks, "A");
        EXPECT_EQ(Parse(unit.receive(Frame(3, table))).acks, "A");
        // Querying back gives the record with the reserved bytes as zeros.
        Answer a = Parse(unit.receive(Frame(2)));
        Bytes back = host;
        std::fill(back.begin() + 13, back.begin() + 17, 0);
        EXPECT_EQ(a.frames.at(0).second, back);
        // Command 7 stores the working image; commands 1 and 3 before it changed only the working
        // copy.
        EXPECT_EQ(Parse(unit.receive(Frame(7))).acks, "A");
        EXPECT_EQ(unit.eeprom(), expected);
        // After command 7, the report is a single line with the configuration CRC in eight
        // upper-case hex digits.
        EXPECT_EQ(unit.takeReport(), [&] {
            char line[40];
            std::snprintf(line, sizeof line, "EEPROM CRC %08X\n", unsigned(CfgCrcOf(expected)));
            return std::string(line);
        }());
        // Command 9 with payload 1 leaves configuration mode.
        EXPECT_EQ(Parse(unit.receive(Frame(9, {1}))).acks, "A");
        EXPECT_FALSE(unit.inConfigMode());
    }
    // Once the unit is destroyed, the file holds the stored image byte for byte.
    EXPECT_EQ(B(ReadFile(eeprom)), Bytes(expected.begin(), expected.end()));
    // A new unit on the same file starts from the stored image and reports its CRC with the MAC
    // zeroed.
    ConfigMode again(args);
    EXPECT_EQ(again.eeprom(), expected);
    EXPECT_EQ(again.eepromCrc(), CfgCrcOf(expected));
}

TEST(ConfigMode, LeavingWithoutWriteEeKeepsTheStoredImage)
{
    ConfigMode unit({});
    const auto before = unit.eeprom();
    unit.receive("@@@");
    // Twenty-two bytes of 7 form a well-formed host record, so only the missing command 7 keeps it
    // out of the EEPROM.
    unit.receive(Frame(1, Bytes(22, 7)));
    unit.receive(Frame(9, {1}));
    EXPECT_EQ(unit.eeprom(), before);
    // Leaving with command 9 also discards the working changes.
    EXPECT_EQ(unit.workingImage(), before);
}

TEST(ConfigMode, ChecksumAndLengthAreChecked)
{
    ConfigMode unit({});
    unit.receive("@@@");
    // A skew of 1 breaks only the checksum, and the unit answers with DLE NAK alone.
    EXPECT_EQ(Parse(unit.receive(Frame(5, {}, 0, 1))).acks, "N");
    EXPECT_EQ(Parse(unit.receive(Frame(1, Bytes(21, 0)))).acks, "N") << "a host record is 22 bytes";
    // A NAKed frame is not counted as taken.
    EXPECT_EQ(unit.framesTaken(1), 0);
    // A sum past 65535 is compared modulo 65536.
    EXPECT_EQ(Parse(unit.receive(Frame(3, Bytes(385, 0xFF)))).acks, "A");
}

TEST(ConfigMode, CommandElevenAsksForTheBootLoader)
{
    ConfigMode unit({});
    unit.receive("@@@");
    // Command 11 gets only DLE ACK and no reply frame. Its checksum 0x31 is
    // 0x10+0x12+0x01+0x03+0x0B.
    EXPECT_EQ(B(unit.receive(S({0x10, 0x12, 0x01, 0x00, 0x03, 0x00, 0x00, 0x0B, 0x00, 0x31, 0x10, 0x03}))), (Bytes{0x10, 0x06}));
    EXPECT_TRUE(unit.bootLoaderRequested());
}

TEST(ConfigMode, FaultOptions)
{
    {
        // The first two wake-ups go unanswered and the third is answered.
        ConfigMode unit({"--cfg-silent-wakeups", "2"});
        EXPECT_EQ(unit.receive("@@@"), "");
        EXPECT_EQ(unit.receive("@@@"), "");
        EXPECT_EQ(Parse(unit.receive("@@@")).frames.size(), 1u);
    }
    {
        ConfigMode unit({"--cfg-silent"});
        // --cfg-silent sends nothing at all, neither the wake-up reply nor an acknowledgement.
        EXPECT_EQ(unit.receive("@@@" + Frame(5)), "");
    }
    {
        ConfigMode unit({"--cfg-noack", "1,3"});
        unit.receive("@@@");
        // Listed commands get no answer and are not taken. Unlisted ones, such as 7, are
        // acknowledged as usual.
        EXPECT_EQ(unit.receive(Frame(1, Bytes(22, 1))), "");
        EXPECT_EQ(unit.framesTaken(1), 0);
        EXPECT_EQ(Parse(unit.receive(Frame(7))).acks, "A");
    }
    {
        ConfigMode unit({"--cfg-nak=7"});
        unit.receive("@@@");
        EXPECT_EQ(Parse(unit.receive(Frame(7))).acks, "N");
    }
    {
        ConfigMode unit({"--cfg-drop-first", "1"});
        unit.receive("@@@");
        // The first command frame after wake-up gets no answer, and the same frame sent again is
        // acknowledged.
        EXPECT_EQ(unit.receive(Frame(7)), "");
        EXPECT_EQ(Parse(unit.receive(Frame(7))).acks, "A");
    }
    {
        // The first reply is corrupted; the program's DLE NAK brings the same frame again, sound.
        ConfigMode unit({"--cfg-corrupt-first", "1"});
        Answer a = Parse(unit.receive("@@@"));
        ASSERT_EQ(a.frames.size(), 1u);
        // The -1 comes from Parse's checksum check.
        EXPECT_EQ(a.frames[0].first, -1);
        a = Parse(unit.receive("\x10\x15"));
        ASSERT_EQ(a.frames.size(), 1u);
        EXPECT_EQ(a.frames[0].first, 0);
    }
    {
        // Always corrupted: two resends, then the unit gives up.
        ConfigMode unit({"--cfg-corrupt", "0"});
        // The wake-up reply counts as the first corrupted frame. Of the three DLE NAKs, only two
        // bring a corrupted frame back, which makes the total 3.
        int corrupted = Parse(unit.receive("@@@")).frames.at(0).first == -1;
        for (int k = 0; k < 3; ++k)
            for (auto& f : Parse(unit.receive("\x10\x15")).frames)
                corrupted += f.first == -1;
        EXPECT_EQ(corrupted, 3);
    }
    {
        ConfigMode unit({"--cfg-flood", "600"});
        Answer a = Parse(unit.receive("@@@"));
        // 600 noise bytes come before the wake-up reply, and Parse still finds it sound.
        EXPECT_EQ(a.noise, 600);
        EXPECT_EQ(a.frames.at(0).first, 0);
    }
    // A MAC that does not parse and a --cfg-flood without its value both make construction throw
    // std::invalid_argument.
    EXPECT_THROW(ConfigMode({"--mac", "zz"}), std::invalid_argument);
    EXPECT_THROW(ConfigMode({"--cfg-flood"}), std::invalid_argument);
}

TEST(ConfigMode, Crc32IsTheIeeeCheck)
{
    const std::string check = "123456789";
    // 0xCBF43926 is the well-known CRC-32 check value for the nine ASCII digits.
    EXPECT_EQ(ConfigMode::Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);
}

TEST(ConfigMode, StateFileReportsModeCountsAndCrc)
{
    QTemporaryDir dir;
    const QString state = dir.filePath("state");
    ConfigMode unit({"--cfg-state", state.toStdString()});
    unit.receive("@@@");
    unit.receive(Frame(7));
    // After one wake-up and one command 7, the state file lists the mode, the wake-up count, the
    // per-command count and the stored CRC as key=value lines.
    const std::string text = ReadFile(state);
    char crc[40];
    std::snprintf(crc, sizeof crc, "eeprom_crc=%08X\n", unsigned(unit.eepromCrc()));
    EXPECT_NE(text.find("config_mode=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("wakeups=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cmd7=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find(crc), std::string::npos) << text;
}

// A store the EEPROM cannot keep is refused, as a unit whose EEPROM fails refuses it: the
// program hears DLE NAK, the EEPROM file and the state file stay whole, the reason is reported.
// A missing EEPROM that cannot be created stops the unit's start.
TEST(ConfigMode, AStoreTheEepromCannotKeepIsRefusedAndTheFilesStayWhole)
{
    QTemporaryDir dir;
    const QString eeprom = dir.filePath("unit.eeprom");
    const QString state = dir.filePath("unit.state");
    const std::vector<std::string> args{"--eeprom", eeprom.toStdString(), "--cfg-state", state.toStdString()};
    // The unit creates the EEPROM file with the factory image before any command arrives.
    ConfigMode unit(args);
    const std::string factory = ReadFile(eeprom);
    ASSERT_EQ(factory.size(), 409u);
    unit.receive("@@@");
    // The record of 7s goes only into the working image.
    ASSERT_EQ(Parse(unit.receive(Frame(1, Bytes(22, 7)))).acks, "A");
    // Saves the state file as it stood before the failing store, for the whole-or-nothing check
    // below.
    const std::string stateBefore = ReadFile(state);
    {
        // While this limit holds, writing the 409-byte image fails. The limit ends with the block.
        const FileSizeLimit fullDisk(64);
        EXPECT_EQ(Parse(unit.receive(Frame(7))).acks, "N");
    }
    EXPECT_EQ(ReadFile(eeprom), factory);
    // The unit's stored image also stays at factory values, not just the file.
    EXPECT_EQ(S(Bytes(unit.eeprom().begin(), unit.eeprom().end())), factory);
    // The refused store is not counted as a taken command 7.
    EXPECT_EQ(unit.framesTaken(7), 0);
    const std::string report = unit.takeReport();
    // The report carries the system's reason for the failed write.
    EXPECT_NE(report.find("File too large"), std::string::npos) << report;
    EXPECT_EQ(ReadFile(state), stateBefore) << "the state file is replaced whole or not at all";
    // Only the EEPROM and state files remain in the directory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).size() == 2) << "no temporary file is left";

    // With room again the same store is kept.
    EXPECT_EQ(Parse(unit.receive(Frame(7))).acks, "A");
    // The store that is kept is the working image, meaning the factory image with the record of
    // 7s.
    EXPECT_EQ(ReadFile(eeprom), S(Bytes(unit.workingImage().begin(), unit.workingImage().end())));

    // Without the file, the constructor has to create it, and a limit of 100 bytes is below the
    // 409 it needs.
    QFile::remove(eeprom);
    const FileSizeLimit fullDisk(100);
    try {
        ConfigMode refused(args);
        ADD_FAILURE() << "a unit without an EEPROM started";
    } catch (const std::runtime_error& e) {
        // The constructor's runtime_error carries the same reason text.
        EXPECT_NE(std::string(e.what()).find("File too large"), std::string::npos) << e.what();
    }
    // The failed creation leaves no partial EEPROM file behind.
    EXPECT_FALSE(QFile::exists(eeprom));
}
