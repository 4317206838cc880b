#pragma once
// What a simulated Hov Ux unit computes: the 409-byte configuration image from its configuration
// properties, the configuration CRC over it, and the answer to a ping request. Written on its
// own, without the program's image code, so that a fault in one is not mirrored in the other.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace lns::detail {

using UnitImage = std::array<std::uint8_t, 409>;

// The unit's configuration properties by type index; an array property holds its elements,
// a plain one a single text.
using UnitConfig = std::map<int, QStringList>;

// Decimal bytes joined by "." (blanks around the dots allowed); nullopt unless exactly `count`
// numbers from 0 to 255.
std::optional<QByteArray> ParseDottedBytes(const QString& text, int count);
QString DottedText(const QByteArray& bytes);

// The image a unit with that MAC (six dotted decimal bytes) holds for the configuration.
// Throws LnsError(InvalidValue) when a property text is not one the unit accepts.
UnitImage BuildUnitImage(const QString& macText, const UnitConfig& config);

// The configuration CRC of an image as "nvoCfgCrc" shows it: four decimal bytes, most
// significant first.
QString ConfigCrcText(const UnitImage& image);

// The unit's answer in "nvoPingRes" to the request text written to "nviPingReq": the 18 reply
// bytes as decimal fields joined by TAB. A target among `reachableHosts` answers every packet;
// any other gives result code 103 (no response). Throws LnsError(InvalidValue) for a request
// that is not four address bytes, a repeat count and the two time-out bytes.
QString PingAnswer(const QString& request, const QStringList& reachableHosts);

}  // namespace lns::detail
