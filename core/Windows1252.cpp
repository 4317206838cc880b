/*
 * Converts between Windows-1252 bytes and Qt text, one UTF-16 unit per byte. Decoding sends bytes
 * 80 to 9F through the HighControls table and keeps every other byte as the character of the same
 * number. Encoding takes the two direct ranges first and otherwise searches the same table in
 * reverse.
 */
#include "core/Windows1252.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {

// Characters of bytes 80 to 9F; the undefined bytes keep their own number.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char16_t CharOfByte(std::uint8_t byte)
{
    return byte >= 0x80 && byte <= 0x9F ? HighControls[byte - 0x80] : char16_t(byte);
}

// The byte of a character, or nothing when the code page cannot hold it.
std::optional<char> ByteOfChar(char16_t c)
{
    // A character from 80 to 9F is not direct. It is found only when the table holds it, as the
    // five undefined bytes do, so those decode and encode back to the same byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t k = 0; k < HighControls.size(); ++k)
        if (HighControls[k] == c)
            return static_cast<char>(0x80 + k);
    return std::nullopt;
}

bool IsSurrogatePairAt(const QString& text, qsizetype i)
{
    // The bounds check comes before reading the next unit, so a high surrogate at the end of the
    // text counts as one character.
    return QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

}  // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    // The text has exactly as many units as there are bytes, because every table entry is a single
    // char16_t.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes)
        *out++ = QChar(CharOfByte(static_cast<std::uint8_t>(c)));
    return text;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = ByteOfChar(text.at(i).unicode());
        if (!byte && IsSurrogatePairAt(text, i))
            ++i;  // one character outside the code page: one "?"
        bytes.append(byte.value_or('?'));
    }
    return bytes;
}

QString FirstCharOutsideWindows1252(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!ByteOfChar(text.at(i).unicode()))
            return text.mid(i, IsSurrogatePairAt(text, i) ? 2 : 1);
    return {};
}
