// S-record files: the records, their checksums, the address range they are read into and the
// 64-byte packets that carry the image to the unit.

#include <gtest/gtest.h>

#include "flashloader/Pyrolink.h"
#include "tests/flashloader/FakeUnitTest.h"

namespace {

// One record: type, the address in 2, 3 or 4 bytes by type, the data, the checksum.
std::string Record(char type, std::uint32_t address, const std::string& data, int checksumError = 0)
{
    const int addressBytes = type == '2' ? 3 : type == '3' ? 4 : 2;
    std::string bytes;
    bytes += static_cast<char>(addressBytes + data.size() + 1);
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes += static_cast<char>(address >> (8 * i));
    bytes += data;
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    bytes += static_cast<char>(0xFF - sum + checksumError);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = std::string("S") + type;
    for (char c : bytes) {
        text += digits[static_cast<std::uint8_t>(c) >> 4];
        text += digits[c & 15];
    }
    return text + "\r\n";
}

const std::string Header = Record('0', 0, "HDR");
const std::string End = Record('9', 0, "");

std::string Fill(std::size_t n, char c)
{
    return std::string(n, c);
}

struct Case {
    std::string name;
    std::string file;
    QString arguments;  // after the file name: start, end, source
    std::vector<std::pair<std::uint32_t, std::string>> packets;
    const char* box = "Update Complete";
    const char* command = "sr";
};

class SRecordFiles : public FakeUnitTest {};

TEST_F(SRecordFiles, RecordsFillTheImage)
{
    const std::string sixteen = "0123456789abcdef";
    const Case cases[] = {
        // Count 0x13: two address bytes, 16 data bytes, the checksum.
        {"count 13 carries 16 bytes", Header + Record('1', 0, sixteen) + End, "100 110 0", {{0x100, sixteen}}},
        // Image [0x1000, 0x1020) of the file goes to 0x200: a record ending on the last byte is
        // copied, one running 8 bytes past the end and one below the source are left out, the
        // rest stays 0xFF.
        {"range rules",
         Header + Record('1', 0x0FF8, Fill(8, 'a')) + Record('1', 0x1018, Fill(8, 'b')) + Record('1', 0x1018, Fill(16, 'c')) + End,
         "200 220 1000", {{0x200, Fill(0x18, '\xFF') + Fill(8, 'b')}}},
        {"S1, S2 and S3 mixed", Header + Record('1', 0x10, "a") + Record('2', 0x11, "b") + Record('3', 0x12, "c") + End, "0 4 10",
         {{0, "abc\xFF"}}},
        {"lower-case digits", Header + "S" + QString::fromStdString(Record('1', 0, "xyz")).mid(1).toLower().toStdString() + End, "0 3 0",
         {{0, "xyz"}}},
        {"240 data bytes", Header + Record('1', 0, Fill(240, 'd')) + End, "0 f0 0",
         {{0, Fill(64, 'd')}, {0x40, Fill(64, 'd')}, {0x80, Fill(64, 'd')}, {0xC0, Fill(48, 'd')}}},
        {"241 data bytes", Header + Record('1', 0, Fill(241, 'd')) + End, "0 40 0", {}, "Error in S record format"},
        {"bad checksum", Header + Record('1', 0, "ok") + Record('1', 2, "no", 1) + End, "0 4 0", {}, "Error Checksum"},
        {"no end record", Header + Record('1', 0, "ok"), "0 4 0", {}, "Error in S record format"},
        {"cut record", Header + Record('1', 0, "ok").substr(0, 8), "0 4 0", {}, "Error in S record format"},
        {"no header", Record('1', 0, "ok") + End, "0 4 0", {}, "Error unable to locate S record header"},
        {"unaligned start", Header + End, "102 200 0", {}, "invalid Address must be 4 byte aligned"},
        {"missing end", Header + End, "100", {}, "\n\rSyntax Error - End Address"},
        {"missing source", Header + End, "100 200", {}, "\n\rSyntax Error - Source Address"},
        // Width 4: 0x101 bytes become 0x104.
        {"rounded to the width", Header + Record('1', 0, "w") + End, "0 101 0",
         {{0, "w" + Fill(63, '\xFF')}, {0x40, Fill(64, '\xFF')}, {0x80, Fill(64, '\xFF')}, {0xC0, Fill(64, '\xFF')}, {0x100, Fill(4, '\xFF')}},
         "Update Complete", "fsr32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUnit fresh;
        WriteBytes(path("image.s19"), c.file);
        const QString line = QStringLiteral("%1 %2 %3").arg(c.command, path("image.s19"), c.arguments);
        const LoadOutcome outcome = LoadThrough(fresh.port(), WriteScript(path("script.ldr"), {line}));
        EXPECT_EQ(outcome.boxText(), c.box);
        std::vector<std::pair<std::uint32_t, std::string>> packets;
        for (const auto& p : fresh.packets())
            packets.emplace_back(p.address, p.data);
        EXPECT_EQ(packets, c.packets);
    }
}

TEST_F(SRecordFiles, FileNameProblems)
{
    EXPECT_EQ(Run({"sr"}).boxText(), "rError File name expected");
    EXPECT_EQ(Run({"fsr16 " + path("None.s19") + " 0 10 0"}).boxText(),
              "Error unable to open file '" + path("none.s19").toLower().toStdString() + "'");
}

TEST_F(SRecordFiles, ProgressBeforeEachPacket)
{
    // 130 bytes: packets of 64, 64 and 2, with progress 0 and 49 before the first two.
    WriteBytes(path("image.s19"), Header + End);
    std::vector<std::uint8_t> progress;
    unit.override = [&](const FakeUnit::Request& request, std::string&) {
        if (request.code == 0x02) {
            std::uint8_t percent = 0;
            GetDllStatus(nullptr, &percent);
            progress.push_back(percent);
        }
        return false;
    };
    EXPECT_EQ(Run({"sr " + path("image.s19") + " 0 82 0"}).boxText(), "Update Complete");
    std::vector<std::size_t> sizes;
    for (const auto& p : unit.packets())
        sizes.push_back(p.data.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{64, 64, 2}));
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0], 0);
    EXPECT_EQ(progress[1], 49);
}

}  // namespace
