// The bytes each command sends to the boot loader, how fill and enter split their data into
// packets, and which sectors a sector erase reaches on each chip family.

#include <gtest/gtest.h>

#include "flashloader/BootLoaderContract.h"
#include "tests/flashloader/FakeUnitTest.h"

namespace {

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes)
        text += static_cast<char>(b);
    return text;
}

std::string Entry(int number)
{
    return WireRequest(std::string(1, static_cast<char>(number)), 0x0C);
}

const std::string WidthQuery = WireRequest("", 0x19);

struct RequestCase {
    const char* line;
    std::vector<std::string> requests;
    const char* box = "Update Complete";
    std::uint8_t widthReply = 1;
    std::vector<std::uint32_t> blocks = {};
};

class Requests : public FakeUnitTest {};

TEST_F(Requests, EachCommandSendsItsBytes)
{
    const std::string guard(1, static_cast<char>(pyrolink::EraseFlashGuard));
    const std::string stored = BigEndian32(~0x12345678u);
    const RequestCase cases[] = {
        // 4 data bytes 0D 1B 00 41 at 0x0D: count 10, sum 0x80, 0x0D and 0x1B escaped.
        {"e d 0d 1b 00 41", {Bytes({0x00, 0x00, 0x00, 0x1B, 0x8D, 0x00, 0x0A, 0x1B, 0x8D, 0x1B, 0x9B, 0x00, 0x41, 0x80, 0x02, 0x0D})}},
        {"e 1000 1 2 3", {PacketRequest(0x1000, "\x01\x02\x03", 0x02)}},
        {"e 100 0x12 34", {PacketRequest(0x100, "\x12\x34", 0x02)}},
        {"ef16 1000 1 2 3", {PacketRequest(0x1000, "\x01\x02\x03\xFF", 0x13)}},
        {"ff 0 8 aa", {WidthQuery, PacketRequest(0, std::string(8, '\xAA'), 0x0F)}, "Update Complete", 0},
        {"sfb 12345678", {WireRequest(BigEndian32(0x12345678), 0x08)}},
        {"gb 5", {WireRequest("\x05", 0x0A)}},
        {"GA 1x5", {WireRequest(BigEndian32(5), 0x0B)}},
        {"ga 123456789", {WireRequest(BigEndian32(0x23456789), 0x0B)}},  // higher digits wrap
        {"sfw 2", {WireRequest("\x02", 0x1A)}},
        {"reboot", {WireRequest(std::string(1, static_cast<char>(pyrolink::RebootGuard)), 0x09)}},
        {"eraseflash", {WireRequest(guard, 0x16)}},
        {"eraseflash8", {WireRequest(guard, 0x04)}},
        {"eraseflash16", {WireRequest(guard, 0x12)}},
        {"eraseflash32", {WireRequest(guard, 0x0E)}},
        // The flash id of a 32-bit flash: request code 0x0D goes out escaped.
        {"erasesector32 2", {WidthQuery, Bytes({0x1B, 0x8D, 0x0D}), WireRequest(BigEndian32(0x20000), 0x10)}, "Update Complete", 0},
        {"setcsr 10000-1ffff", {WireRequest(BigEndian32(0x10000) + BigEndian32(0x1FFFF), 0x06), WidthQuery, PacketRequest(0x1000C, stored, 0x13)}},
        {"setcsr", {WireRequest(BigEndian32(0x10000) + BigEndian32(0x30000), 0x06), WidthQuery, PacketRequest(0x1000C, stored, 0x13)}},
        {"setcsr 10000 0", {}, "Error Length must be > 0"},
        {"setcs 1", {Entry(1)}, "error Invalid directory block", 1, {}},
        {"setcs 1", {Entry(1), WireRequest(BigEndian32(0x20000) + BigEndian32(0x1000), 0x06), WidthQuery, PacketRequest(0x2000C, stored, 0x13)},
         "Update Complete", 1, {0x10000, 0x20000}},
        {"loadcs 0 12345678", {Entry(0), WireRequest(BigEndian32(0x10000) + BigEndian32(0x1000), 0x06), Entry(0),
                               WireRequest(BigEndian32(0x10000) + BigEndian32(0x1000), 0x06), WidthQuery, PacketRequest(0x1000C, stored, 0x13)},
         "Update Complete", 1, {0x10000}},
        // A checksum other than the unit's stores nothing.
        {"loadcs 0 1", {Entry(0), WireRequest(BigEndian32(0x10000) + BigEndian32(0x1000), 0x06)}, "\n\rChecksum error", 1, {0x10000}},
        {"link 20000", {Entry(0), Entry(1), Entry(0), WidthQuery, PacketRequest(0x10010, BigEndian32(0x20000), 0x13)},
         "Update Complete", 1, {0x10000}},
        {"link 30000", {Entry(0), Entry(1), Entry(2), Entry(1), WidthQuery, PacketRequest(0x20010, BigEndian32(0x30000), 0x13)},
         "Update Complete", 1, {0x10000, 0x20000}},
        // A block already in the chain changes nothing.
        {"link 20000", {Entry(0), Entry(1)}, "Update Complete", 1, {0x10000, 0x20000}},
        // An empty directory: the entry before 0 is 255.
        {"link 20000", {Entry(0), Entry(255)}, "error Invalid directory block", 1, {}},
        {"link", {}, "Error no address entered"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.line);
        FakeUnit fresh;
        fresh.widthReply = c.widthReply;
        fresh.blocks = c.blocks;
        const LoadOutcome outcome = LoadThrough(fresh.port(), WriteScript(path("script.ldr"), {c.line}));
        EXPECT_EQ(outcome.boxText(), c.box);
        fresh.waitForRequests(c.requests.size());  // a reboot ends the load before the unit has read it
        EXPECT_EQ(fresh.rawRequests(), c.requests);
    }
}

struct PacketCase {
    QString line;
    std::vector<std::pair<std::uint32_t, std::string>> packets;
    const char* box = "Update Complete";
    std::uint8_t widthReply = 1;
};

// n pattern bytes of one digit each (1 to f, over and over), so that 120 of them fit a line.
QString PatternOf(int n)
{
    QStringList bytes;
    for (int i = 0; i < n; ++i)
        bytes << QString::number(i % 15 + 1, 16);
    return bytes.join(' ');
}

std::string DataOf(int n)
{
    std::string data;
    for (int i = 0; i < n; ++i)
        data += static_cast<char>(i % 15 + 1);
    return data;
}

TEST_F(Requests, FillAndEnterSplitTheirData)
{
    const std::string seventy = DataOf(70);
    const PacketCase cases[] = {
        // 119 copies of a one-byte pattern per packet, the rest in the last.
        {"f 0 100 55", {{0, std::string(119, 0x55)}, {0x77, std::string(119, 0x55)}, {0xEE, std::string(18, 0x55)}}},
        {"f 0 100 " + PatternOf(70), {{0, seventy}, {70, seventy}, {140, seventy}, {210, seventy.substr(0, 46)}}},
        {"f 0 100 " + PatternOf(120), {}, "invalid Pattern length"},
        {"f 0 10 1 2 3", {{0, "\x01\x02\x03\x01\x02\x03\x01\x02\x03\x01\x02\x03\x01\x02\x03\x01"}}},
        {"f 0 2 1 2 3", {}, "invalid Pattern length"},
        {"f 10 10 55", {}, "The ending address must be > than the starting address"},
        {"f 0", {}, "\n\rSyntax Error - End Address"},
        {"e", {}, "\n\rSyntax Error - Starting Address"},
        {"e 100", {}, "invalid Pattern length"},
        {"ef32 1002 00", {}, "\n\rinvalid Address must be 4 byte aligned"},
        {"ef16 1001 00", {}, "invalid Address must be 2 byte aligned"},
        {"ef16 1002 00", {{0x1002, std::string("\x00\xFF", 2)}}},
        // Padded to the width: 118 bytes become 120 and are refused, 116 go out whole.
        {"ef32 0 " + PatternOf(118), {}, "invalid Pattern length"},
        {"ef32 0 " + PatternOf(116), {{0, DataOf(116)}}},
        {"e 0 " + PatternOf(119), {{0, DataOf(119)}}},
        // The width query failed: nothing is written.
        {"ef 0 1", {}, "Bad Alignment 7", 7},
        {"ff 0 10 1", {}, "Bad Alignment -16", 0xF0},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        FakeUnit fresh;
        fresh.widthReply = c.widthReply;
        const LoadOutcome outcome = LoadThrough(fresh.port(), WriteScript(path("script.ldr"), {c.line}));
        EXPECT_EQ(outcome.boxText(), c.box);
        std::vector<std::pair<std::uint32_t, std::string>> packets;
        for (const auto& p : fresh.packets())
            packets.emplace_back(p.address, p.data);
        EXPECT_EQ(packets, c.packets);
    }
}

struct EraseCase {
    std::uint16_t id;
    const char* line;
    std::vector<std::uint32_t> addresses;  // of the erase requests, in order
    std::uint8_t code = 0x14;
    const char* box = "Update Complete";
};

TEST_F(Requests, SectorEraseFollowsTheChipTable)
{
    const EraseCase cases[] = {
        {0x01A4, "erasesector8 3", {0x30000}, 0x07},
        {0x20E2, "erasesector32 7", {0x70000}, 0x10},
        {0x04A4, "erasesector8 8", {}, 0x07, "Sector number too large"},
        {0x01D6, "erasesector8 12", {0x7E000}, 0x07},  // sector numbers are hexadecimal too
        {0x01D6, "erasesector8 13", {}, 0x07, "Sector number too large"},
        {0x01D6, "erasesector8 d", {0x68000}, 0x07},
        {0x0158, "erasesector8 4", {0x8000}, 0x07},
        // 16 bits wide: the sector and its partner in the other half are as large as the larger
        // of the two; each sector is erased at its start and at its start + 2.
        {0x0123, "erasesector16 0", {0, 2}},
        {0x0123, "erasesector16 4", {}, 0x14, "Sector number too large"},
        {0x01AB, "erasesector16 0", {0, 0x2000, 0x3000, 0x4000, 2, 0x2002, 0x3002, 0x4002}},
        {0x01AB, "erasesector16 1", {}, 0x14, "Sector number too large"},  // no partner
        {0x01D6, "erasesector16 7", {0x38000, 0x38002}},
        {0x0158, "erasesector16 0", {0, 0x2000, 0x3000, 0x4000, 2, 0x2002, 0x3002, 0x4002}},
        {0x0158, "erasesector16 4", {0x8000, 0x8002}},
        {0x1234, "erasesector8 0", {}, 0x07, "Error unsuported Flash type [id=1234]"},
        {0x01A4, "erasesector8", {}, 0x07, "\n\rSyntax Error - Invalid sector number"},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.line + (" on " + std::to_string(c.id)));
        FakeUnit fresh;
        fresh.widthReply = 2;  // the id is read as manufacturer and device code
        fresh.flashId = c.id;
        const LoadOutcome outcome = LoadThrough(fresh.port(), WriteScript(path("script.ldr"), {c.line}));
        EXPECT_EQ(outcome.boxText(), c.box);
        std::vector<std::uint32_t> addresses;
        for (const auto& r : fresh.requests()) {
            if (r.code == 0x07 || r.code == 0x14 || r.code == 0x10) {
                EXPECT_EQ(r.code, c.code);
                const auto* p = reinterpret_cast<const std::uint8_t*>(r.params.data());
                addresses.push_back(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]);
            }
        }
        EXPECT_EQ(addresses, c.addresses);
    }
}

TEST_F(Requests, FlashIdFailures)
{
    struct Case {
        std::uint8_t widthReply;
        const char* box;
    };
    for (const Case& c : {Case{9, "Invalid responce"}, Case{2, "Update Complete"}}) {
        FakeUnit fresh;
        fresh.widthReply = c.widthReply;
        const LoadOutcome outcome = LoadThrough(fresh.port(), WriteScript(path("script.ldr"), {"erasesector8 1"}));
        EXPECT_EQ(outcome.boxText(), c.box);
    }
    // No second byte of the id: its own text.
    unit.widthReply = 2;
    unit.override = [](const FakeUnit::Request& r, std::string& answer) {
        if (r.code != 0x03)
            return false;
        answer = "\x01";
        return true;
    };
    EXPECT_EQ(Run({"erasesector8 1"}).boxText(), "Timeout waiting for Id");
}

}  // namespace
