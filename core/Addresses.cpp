/*
 * Converts IP and MAC addresses between their byte arrays and text. Output goes through
 * JoinIpBytes and JoinMacHex, while IpToStr and MacToStr pick the separator and the empty
 * placeholder by style; style 4 of IpToStr reads the shared CurrentChannel. Input goes through
 * ParseIp and ParseMac, which share one tokenizing walk, WalkAddress, and differ only in the
 * separator and in the reader that turns a token into a byte.
 */
#include "core/Addresses.h"

#include "core/Globals.h"

#include <QStringList>

#include <algorithm>
#include <span>

IpAddress MakeIp(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return IpAddress{{a, b, c, d}};
}

MacAddress MakeMac(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
                   std::uint8_t b5)
{
    return MacAddress{{b0, b1, b2, b3, b4, b5}};
}

bool IpEqual(const IpAddress& a, const IpAddress& b) { return a.b == b.b; }

bool MacEqual(const MacAddress& a, const MacAddress& b) { return a.b == b.b; }

QString JoinIpBytes(const IpAddress& ip, const QString& separator)
{
    QStringList parts;
    for (std::uint8_t byte : ip.b)
        parts << QString::number(byte);
    return parts.join(separator);
}

QString IpToStr(const IpAddress& ip, int style)
{
    // The zero test comes before the global-mask test, so in style 4 an all-zero address reads
    // "EMPTY" even when GlobalIpMask is itself all zero.
    const bool zero = ip == IpAddress{};
    switch (style) {
    case 0:
        return JoinIpBytes(ip, QStringLiteral(" . "));
    case 1:
        return zero ? QStringLiteral("EMPTY") : JoinIpBytes(ip, QStringLiteral(" . "));
    case 2:
        return JoinIpBytes(ip, QStringLiteral("."));
    case 3:
        return zero ? QStringLiteral("EMPTY") : JoinIpBytes(ip, QStringLiteral("."));
    case 4:
        if (zero)
            return QStringLiteral("EMPTY");
        if (ip == CurrentChannel.GlobalIpMask)
            return QStringLiteral("Global");
        return JoinIpBytes(ip, QStringLiteral("."));
    default:
        return {};
    }
}

QString HexDigit(int value)
{
    if (value < 0 || value > 15)
        return {};
    return QString(QChar(value < 10 ? '0' + value : 'A' + value - 10));
}

QString ByteToHex(std::uint8_t value) { return HexDigit(value >> 4) + HexDigit(value & 0x0F); }

QString JoinMacHex(const MacAddress& mac, const QString& separator)
{
    QStringList parts;
    for (std::uint8_t byte : mac.b)
        parts << ByteToHex(byte);
    return parts.join(separator);
}

QString MacToStr(const MacAddress& mac, int style)
{
    switch (style) {
    case 0:
        return JoinMacHex(mac, QStringLiteral(" : "));
    case 1:
        return mac == MacAddress{} ? QStringLiteral("N/A") : JoinMacHex(mac, QStringLiteral(" : "));
    case 2:
        return JoinMacHex(mac, QStringLiteral(":"));
    default:
        return {};
    }
}

std::uint8_t HexCharValue(QString& text)
{
    if (text.isEmpty())
        text = QStringLiteral("0");
    const int code = text.at(0).unicode();
    // Codes below 'A' are taken as decimal digits and the rest as letters: '7' gives 55 - 48 = 7,
    // and 'C' gives 67 - 65 + 10 = 12.
    const int value = code < 'A' ? code - '0' : code - 'A' + 10;
    return static_cast<std::uint8_t>(value);
}

std::uint8_t HexPairToByte(const QString& text)
{
    QString high = text.left(1);
    QString low = text.mid(1, 1);
    // With a one-character text, low is empty and HexCharValue turns it into "0": "F" gives 15 *
    // 16 + 0 = 240.
    return static_cast<std::uint8_t>(HexCharValue(high) * 16 + HexCharValue(low));
}

namespace {

bool IsHexDigitChar(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// A decimal number 0 to 255 made of digits only.
std::optional<std::uint8_t> DecimalByte(const QString& token)
{
    if (token.isEmpty())
        return std::nullopt;
    int value = 0;
    for (QChar c : token) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Stopping as soon as the value passes 255 keeps int from overflowing on long digit runs.
        // Leading zeros are accepted, so "007" reads 7.
        value = value * 10 + (c.unicode() - '0');
        if (value > 255)
            return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// Exactly two upper-case hex digits.
std::optional<std::uint8_t> HexByte(const QString& token)
{
    if (token.size() != 2 || !std::all_of(token.begin(), token.end(), IsHexDigitChar))
        return std::nullopt;
    return HexPairToByte(token);
}

// The address walk shared by IP and MAC texts. `mark` is the separator of the form ("." or
// ":"); tab and blank separate as well. Fills `out`; false when the text is not a valid address.
template <typename ReadToken>
bool WalkAddress(const QString& text, QChar mark, std::span<std::uint8_t> out, ReadToken read)
{
    // Zeroing first is what leaves the missing trailing numbers at 0: "10.1" reads 10.1.0.0.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    const std::size_t places = out.size();
    std::size_t k = 0;
    QString token;
    for (QChar c : text) {
        if (c == u';')
            break;
        const bool separator = c == mark || c == u'\t' || c == u' ';
        if (!separator) {
            if (k >= places)
                return false;  // a number beyond the last permitted one
            token += c;
            continue;
        }
        // An empty token here means a run of separators, which adds no number.
        if (!token.isEmpty()) {
            const auto value = read(token);
            if (!value)
                return false;
            out[k++] = *value;
            token.clear();
        }
        if (k >= places && c == mark)
            return false;  // a separator after the last permitted number
    }
    if (!token.isEmpty() && token != QStringLiteral("Error")) {
        const auto value = read(token);
        if (!value)
            return false;
        out[k] = *value;
    }
    return true;
}

}  // namespace

std::optional<IpAddress> ParseIp(const QString& text)
{
    IpAddress ip;
    if (!WalkAddress(text, u'.', ip.b, DecimalByte))
        return std::nullopt;
    return ip;
}

std::optional<MacAddress> ParseMac(const QString& text, bool hex)
{
    MacAddress mac;
    const bool ok = hex ? WalkAddress(text, u':', mac.b, HexByte) : WalkAddress(text, u':', mac.b, DecimalByte);
    if (!ok)
        return std::nullopt;
    return mac;
}
