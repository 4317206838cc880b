#pragma once
// IP and MAC addresses and their text forms. Every address and configuration CRC that the
// program shows, stores in a channel file or an LNS record, or receives as text goes through
// these conversions. Numbers are decimal without leading zeros; hex digits are upper case.

#include "core/ChannelRecord.h"

#include <QString>

#include <cstdint>
#include <optional>

IpAddress MakeIp(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
MacAddress MakeMac(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
                   std::uint8_t b5);

bool IpEqual(const IpAddress& a, const IpAddress& b);
bool MacEqual(const MacAddress& a, const MacAddress& b);

// The four bytes in decimal joined by the separator: " . " gives "192 . 168 . 1 . 2".
QString JoinIpBytes(const IpAddress& ip, const QString& separator);

// Text forms of an address (style 4 compares with CurrentChannel's GlobalIpMask):
//   style  all zero          equal to the global mask   otherwise
//   0      "0 . 0 . 0 . 0"   joined by " . "            joined by " . "   (files, LNS, boxes)
//   1      "EMPTY"           joined by " . "            joined by " . "   (grid cells)
//   2      "0.0.0.0"         joined by "."              joined by "."     (CRC texts)
//   3      "EMPTY"           joined by "."              joined by "."     (report)
//   4      "EMPTY"           "Global"                   joined by "."     (report)
// Any other style gives "".
QString IpToStr(const IpAddress& ip, int style);

// "0".."9", "A".."F" for 0 to 15; "" for anything else.
QString HexDigit(int value);
// Two hex digits, high digit first: 10 gives "0A".
QString ByteToHex(std::uint8_t value);
// The six bytes as hex pairs joined by the separator.
QString JoinMacHex(const MacAddress& mac, const QString& separator);

// Style 0: pairs joined by " : "; 1: "N/A" when all zero, else as 0; 2: pairs joined by ":".
// Any other style gives "".
QString MacToStr(const MacAddress& mac, int style);

// Value of the text's first character as a hex digit (upper case). An empty text is first
// replaced, in the caller's variable, by "0". Other characters give the same arithmetic on their
// code, wrapped to a byte; callers that need a checked digit use ParseMac.
std::uint8_t HexCharValue(QString& text);
// HexCharValue of the first character * 16 + that of the second; a missing character counts 0.
std::uint8_t HexPairToByte(const QString& text);

// Reads a dotted address text: ".", tab and blank separate numbers (runs count as one), ";"
// ends the text. Missing numbers are 0; a last token "Error" and the empty text give 0s. A
// token that is not a decimal number 0 to 255, a fifth number, or a "." after the fourth number
// make the text invalid: the result is then empty. Blanks after the last number are harmless.
std::optional<IpAddress> ParseIp(const QString& text);

// The same walk with ":", tab and blank as separators and six bytes. With hex set every token is
// two upper-case hex digits; with hex clear a decimal number
// 0 to 255. An invalid text gives an empty result.
std::optional<MacAddress> ParseMac(const QString& text, bool hex);
