#pragma once
// The unit's external interface file (".xif") and its binary form (".xfb").
//
// The interface file is text. Lines 1 to 3 are free text; line 4 (line 5 when line 4 is blank)
// holds the program ID as eight two-digit hexadecimal fields with one separator character
// between them ("9F:F0:0A:03:42:07:0B:15"), optionally followed by the interface revision. The
// lines after it are blank, comments starting with "#", or one declaration each, fields
// separated by blanks, texts in double quotes:
//   OBJECT <index> <type number> "<name>"
//   CP <object index> <type index> <format name> <type> "<default value>"
//     (an array type ends in "[<elements>]", 1 to 1024 elements)
//   NV <input|output> <name> <type> <length in bytes, 1 to 31> ["<initial value>"]
// At least one LonMark object is declared.
//
// The binary form holds the same declarations, little-endian, texts as a 16-bit byte count and
// UTF-8 bytes:
//   "KFXFB" and the format version (one byte, 1); the eight program-ID bytes; the revision (16 bits);
//   the object count (16 bits), each object: index, type (16 bits each), name;
//   the property count (16 bits), each property: object index, type index (16 bits each), format
//     name, type, default value;
//   the variable count (16 bits), each variable: direction (one byte, 0 input, 1 output), name,
//     type, length (one byte), initial value.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace xif {

struct LonMarkObject {
    std::uint16_t index = 0;
    std::uint16_t type = 0;
    QString name;
    friend bool operator==(const LonMarkObject&, const LonMarkObject&) = default;
};

struct ConfigProperty {
    std::uint16_t object = 0;
    std::uint16_t typeIndex = 0;
    QString formatName;
    QString type;
    QString defaultValue;
    friend bool operator==(const ConfigProperty&, const ConfigProperty&) = default;
};

enum class Direction : std::uint8_t { Input = 0, Output = 1 };

struct NetworkVariable {
    Direction direction = Direction::Input;
    QString name;
    QString type;
    std::uint8_t length = 0;
    QString initialValue;
    friend bool operator==(const NetworkVariable&, const NetworkVariable&) = default;
};

struct Interface {
    std::array<std::uint8_t, 8> programId{};
    std::uint16_t revision = 0;
    QList<LonMarkObject> objects;
    QList<ConfigProperty> properties;
    QList<NetworkVariable> variables;
    friend bool operator==(const Interface&, const Interface&) = default;
};

// Why a file is not a valid interface file: the line (from 1; 0 for the file as a whole) and
// the reason.
struct ParseError {
    int line = 0;
    QString reason;
};

// Reads the text of an interface file; the error when it is malformed.
struct ParseResult {
    std::optional<Interface> interface;
    ParseError error;
};
ParseResult ParseXif(const QByteArray& text);

// The binary form of an interface: its bytes, or why the interface does not fit the form (a
// section of more than 65535 entries, a text of more than 65535 UTF-8 bytes).
struct EncodeResult {
    std::optional<QByteArray> bytes;
    QString error;
};
EncodeResult EncodeXfb(const Interface& interface);
// The interface of a binary form (nothing when the bytes are not a valid binary form).
std::optional<Interface> DecodeXfb(const QByteArray& bytes);

}  // namespace xif
