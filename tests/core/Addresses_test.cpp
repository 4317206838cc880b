/*
 * Checks the address text helpers against fixed tables: IpToStr and MacToStr in each numbered
 * style, the hex digit and pair converters, and ParseIp and ParseMac on valid and invalid texts.
 * IpToStr style 4 reads CurrentChannel.GlobalIpMask, so the test sets that global for each case
 * and restores the saved value afterwards. Parsing is checked both by table and by reading back
 * the texts IpToStr produces. Results are compared through JoinIpBytes text or MacToStr style 2
 * text.
 */
#include "core/Addresses.h"
#include "core/Globals.h"

#include <gtest/gtest.h>

namespace {

// One IpToStr case: the address, the global mask in force, the style number and the exact text
// expected.
struct IpTextCase {
    IpAddress ip;
    IpAddress globalMask;
    int style;
    const char* text;
};

TEST(Addresses, IpToStrStyles)
{
    const IpAddress zero{};
    const IpAddress mask = MakeIp(255, 255, 255, 0);
    const IpAddress host = MakeIp(192, 168, 1, 2);
    // From the table: style 0 spaces out the dots, and style 1 does the same except that all zeros
    // print EMPTY. Style 2 is compact with no special case, style 3 is compact with EMPTY, and
    // style 4 is style 3 plus Global for an address equal to the global mask. Any other style
    // number gives an empty string.
    const IpTextCase cases[] = {
        {zero, mask, 0, "0 . 0 . 0 . 0"},
        {zero, mask, 1, "EMPTY"},
        {zero, mask, 2, "0.0.0.0"},
        {zero, mask, 3, "EMPTY"},
        {zero, mask, 4, "EMPTY"},
        {zero, zero, 4, "EMPTY"},  // the zero test comes before the mask test
        {host, mask, 0, "192 . 168 . 1 . 2"},
        {host, mask, 1, "192 . 168 . 1 . 2"},
        {host, mask, 2, "192.168.1.2"},
        {host, mask, 3, "192.168.1.2"},
        {host, mask, 4, "192.168.1.2"},
        {mask, mask, 0, "255 . 255 . 255 . 0"},
        {mask, mask, 1, "255 . 255 . 255 . 0"},
        {mask, mask, 3, "255.255.255.0"},
        {mask, mask, 4, "Global"},
        {mask, MakeIp(255, 255, 0, 0), 4, "255.255.255.0"},
        {host, mask, 5, ""},
        {zero, mask, 200, ""},
    };
    // IpToStr style 4 reads this global, so it is saved here and restored after the loop.
    const IpAddress saved = CurrentChannel.GlobalIpMask;
    for (const auto& c : cases) {
        CurrentChannel.GlobalIpMask = c.globalMask;
        EXPECT_EQ(IpToStr(c.ip, c.style), QString::fromLatin1(c.text))
            << "style " << c.style << " of " << JoinIpBytes(c.ip, ".").toStdString();
    }
    CurrentChannel.GlobalIpMask = saved;
    // JoinIpBytes joins the four decimal bytes with the given separator, without padding.
    EXPECT_EQ(JoinIpBytes(MakeIp(10, 0, 200, 7), "-"), "10-0-200-7");
}

TEST(Addresses, MacToStrStyles)
{
    const MacAddress mac = MakeMac(0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E);
    const MacAddress zero{};
    // MAC styles follow the IP ones: style 0 is spaced, style 1 is spaced with N/A for all zeros,
    // style 2 is compact, and other styles are empty. Bytes always print as two upper-case hex
    // digits.
    EXPECT_EQ(MacToStr(mac, 0), "00 : 0A : 1B : 2C : 3D : 4E");
    EXPECT_EQ(MacToStr(mac, 1), "00 : 0A : 1B : 2C : 3D : 4E");
    EXPECT_EQ(MacToStr(mac, 2), "00:0A:1B:2C:3D:4E");
    EXPECT_EQ(MacToStr(zero, 0), "00 : 00 : 00 : 00 : 00 : 00");
    EXPECT_EQ(MacToStr(zero, 1), "N/A");
    EXPECT_EQ(MacToStr(zero, 2), "00:00:00:00:00:00");
    EXPECT_EQ(MacToStr(mac, 3), "");
    EXPECT_EQ(MacToStr(MakeMac(255, 254, 171, 16, 9, 1), 2), "FF:FE:AB:10:09:01");
    // MakeMac takes plain byte values, so the decimal form of the same MAC compares equal.
    EXPECT_TRUE(MacEqual(mac, MakeMac(0, 10, 27, 44, 61, 78)));
    EXPECT_FALSE(MacEqual(mac, MakeMac(0, 10, 27, 44, 61, 79)));
    EXPECT_TRUE(IpEqual(MakeIp(1, 2, 3, 4), MakeIp(1, 2, 3, 4)));
    EXPECT_FALSE(IpEqual(MakeIp(1, 2, 3, 4), MakeIp(4, 3, 2, 1)));
}

TEST(Addresses, HexDigitsAndPairs)
{
    const char* digits = "0123456789ABCDEF";
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ(HexDigit(v), QString(QChar(digits[v])));
    // Values outside 0 to 15 give an empty string rather than a digit.
    EXPECT_EQ(HexDigit(16), "");
    EXPECT_EQ(HexDigit(-1), "");
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(ByteToHex(255), "FF");

    QString empty;
    // HexCharValue takes its argument by reference. An empty string is replaced with "0" and reads
    // as 0; otherwise only the first character is read, so "F9" gives 15.
    EXPECT_EQ(HexCharValue(empty), 0);
    EXPECT_EQ(empty, "0");  // the caller's variable is replaced
    QString f = "F9";
    EXPECT_EQ(HexCharValue(f), 15);
    EXPECT_EQ(f, "F9");

    // A single digit is read as the high nibble, so "A" gives 0xA0 = 160. An empty text gives 0.
    EXPECT_EQ(HexPairToByte("A"), 160);
    EXPECT_EQ(HexPairToByte(""), 0);
    EXPECT_EQ(HexPairToByte("0A"), 10);
    EXPECT_EQ(HexPairToByte("FF"), 255);
    EXPECT_EQ(HexPairToByte("9E"), 158);
    // Every byte from 0 to 255 survives ByteToHex and back unchanged.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(HexPairToByte(ByteToHex(static_cast<std::uint8_t>(v))), v);
}

// An expected nullopt means ParseIp must reject the text.
struct ParseIpCase {
    const char* text;
    std::optional<IpAddress> expected;
};

TEST(Addresses, ParseIpTable)
{
    // The table shows these rules: blanks, tabs and dots separate numbers, and ';' starts a
    // remark. Missing numbers become 0, and a lone "Error" as the last token counts as 0. A fifth
    // number, a trailing separator, a value over 255, any other character or a carriage return is
    // rejected.
    const ParseIpCase cases[] = {
        {"192 . 168 . 1 . 2", MakeIp(192, 168, 1, 2)},  // style 0
        {"192.168.1.2", MakeIp(192, 168, 1, 2)},        // style 2
        {"192.168.1.2;the hall", MakeIp(192, 168, 1, 2)},
        {"192 . 168 . 1 . 2 ; a remark", MakeIp(192, 168, 1, 2)},
        {"   10.0.0.7", MakeIp(10, 0, 0, 7)},  // leading blanks skipped
        {"10\t0\t0\t7", MakeIp(10, 0, 0, 7)},  // tabs separate
        {"10..0. .1", MakeIp(10, 0, 1, 0)},     // runs of separators are one
        {"10.0.1", MakeIp(10, 0, 1, 0)},        // three numbers: last byte 0
        {"10.20", MakeIp(10, 20, 0, 0)},
        {"", IpAddress{}},
        {"Error", IpAddress{}},
        {";only a remark", IpAddress{}},
        {"1.2.Error", MakeIp(1, 2, 0, 0)},  // "Error" as the last token counts 0
        {"1.2.3.4 ", MakeIp(1, 2, 3, 4)},   // blanks after the last number
        {"007.000.255.1", MakeIp(7, 0, 255, 1)},
        {"0 . 0 . 0 . 0", IpAddress{}},
        {"255.255.255.255", MakeIp(255, 255, 255, 255)},
        // Not valid address texts.
        {"1.2.3.4.5", std::nullopt},   // a fifth number
        {"1.2.3.4 5", std::nullopt},
        {"1.2.3.4.", std::nullopt},    // separator after the fourth number
        {"1.2.3.4 .", std::nullopt},
        {"256.1.1.1", std::nullopt},   // not 0 to 255
        {"1.2.3.1000", std::nullopt},
        {"1.-2.3.4", std::nullopt},
        {"1.2a.3.4", std::nullopt},
        {"Error.1", std::nullopt},     // "Error" only stands for zeros as the whole last token
        {"1,2,3,4", std::nullopt},
        {"1.2.3.4\r", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = ParseIp(QString::fromLatin1(c.text));
        // Presence is checked first; the bytes are compared only when both sides hold an address.
        EXPECT_EQ(result.has_value(), c.expected.has_value()) << '"' << c.text << '"';
        if (result && c.expected) {
            EXPECT_EQ(JoinIpBytes(*result, "."), JoinIpBytes(*c.expected, ".")) << '"' << c.text << '"';
        }
    }
}

TEST(Addresses, ParseIpReadsBackEveryTextForm)
{
    const IpAddress samples[] = {MakeIp(0, 0, 0, 0), MakeIp(1, 2, 3, 4), MakeIp(255, 0, 255, 9),
                                 MakeIp(224, 0, 1, 16)};
    // Only styles 0 and 2 are read back, since styles 1 and 3 print EMPTY for all zeros and style
    // 4 can print Global, which are texts without numbers.
    for (const IpAddress& ip : samples)
        for (int style : {0, 2}) {
            const auto back = ParseIp(IpToStr(ip, style));
            ASSERT_TRUE(back) << IpToStr(ip, style).toStdString();
            EXPECT_EQ(*back, ip);
        }
}

// With hex set, each byte is two upper-case hex digits; otherwise each byte is a decimal number
// from 0 to 255.
struct ParseMacCase {
    const char* text;
    bool hex;
    std::optional<MacAddress> expected;
};

TEST(Addresses, ParseMacTable)
{
    const MacAddress mac = MakeMac(0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E);
    // As with IP texts, fewer than six numbers fill the rest with zeros, ';' starts a remark, and
    // "Error" reads as all zeros in both modes. A seventh number or a trailing separator is
    // rejected.
    const ParseMacCase cases[] = {
        {"00 : 0A : 1B : 2C : 3D : 4E", true, mac},  // style 0
        {"00:0A:1B:2C:3D:4E", true, mac},            // style 2
        {"00:0A:1B:2C:3D:4E;unit in the hall", true, mac},
        {"0 10 27 44 61 78", false, mac},  // the unit's MAC variable, decimal
        {"0:10:27:44:61:78", false, mac},
        {"00:0A:1B", true, MakeMac(0, 0x0A, 0x1B, 0, 0, 0)},
        {"", true, MacAddress{}},
        {"Error", true, MacAddress{}},
        {"Error", false, MacAddress{}},
        {"00:0A:1B:2C:3D:4E ", true, mac},
        // Not valid MAC texts.
        {"00:0a:1B:2C:3D:4E", true, std::nullopt},  // lower case in hex mode
        {"00:0G:1B:2C:3D:4E", true, std::nullopt},
        {"00:A:1B:2C:3D:4E", true, std::nullopt},   // not two digits
        {"00:0A0:1B:2C:3D:4E", true, std::nullopt},
        {"00:0A:1B:2C:3D:4E:5F", true, std::nullopt},  // a seventh number
        {"00:0A:1B:2C:3D:4E:", true, std::nullopt},    // separator after the sixth
        {"0 10 27 44 61 256", false, std::nullopt},
        {"0 10 27 44 61 0A", false, std::nullopt},
        {"1 2 3 4 5 6 7", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = ParseMac(QString::fromLatin1(c.text), c.hex);
        EXPECT_EQ(result.has_value(), c.expected.has_value()) << '"' << c.text << '"' << (c.hex ? " hex" : " dec");
        if (result && c.expected) {
            EXPECT_EQ(MacToStr(*result, 2), MacToStr(*c.expected, 2)) << '"' << c.text << '"';
        }
    }
}

}  // namespace
