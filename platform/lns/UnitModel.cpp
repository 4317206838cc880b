/*
 * Builds a simulated unit's 409-byte configuration image from its property texts, formats the
 * image's CRC, and answers ping requests. BuildUnitImage fills the image field by field through
 * the helpers below, each of which throws InvalidValue on text it cannot take. ConfigCrcText
 * passes a finished image to the Quillsum CRC. ParseDottedBytes and DottedText are the shared text
 * forms for addresses, MACs and CRCs.
 */
#include "platform/lns/UnitModel.h"

#include "platform/lns/Lns.h"
#include "platform/quillsum/Quillsum.h"

namespace lns::detail {

namespace {

// Where the fields lie in the image.
constexpr int MacOffset = 0;
// The target list takes 96 four-byte slots, bytes 6 to 389, so the remaining fields start at 390
// right after it, and the target count at 408 is the image's last byte.
constexpr int TargetsOffset = 6;
constexpr int TargetSlots = 96;
constexpr int IpModeOffset = 390;
constexpr int HostIpOffset = 391;
constexpr int HostMaskOffset = 395;
constexpr int MulticastOffset = 399;
constexpr int GatewayOffset = 403;
constexpr int MacRefreshOffset = 407;
constexpr int TargetCountOffset = 408;

// Configuration property type indices of the unit's configuration object.
constexpr int CpIpMode = 3, CpHostIp = 4, CpHostMask = 5, CpMulticast = 6, CpTargetList = 9, CpGateway = 11,
              CpMacRefresh = 16, CpTargetCount = 18;

[[noreturn]] void Invalid(const QString& what)
{
    throw LnsError(static_cast<int>(ErrorNumber::InvalidValue), what);
}

// The trimmed first element of a property, or an empty text when the property is absent or has no
// elements; callers treat empty as never written.
QString First(const UnitConfig& config, int typeIndex)
{
    const auto it = config.find(typeIndex);
    return it == config.end() || it->second.isEmpty() ? QString() : it->second.front().trimmed();
}

void PutAddress(UnitImage& image, int offset, const QString& text, const char* field)
{
    if (text.isEmpty())
        return;  // a property never written leaves the field 0.0.0.0
    const auto bytes = ParseDottedBytes(text, 4);
    if (!bytes)
        Invalid(QStringLiteral("\"%1\" is not an IP address for the %2").arg(text, QLatin1String(field)));
    for (int k = 0; k < 4; ++k)
        image[offset + k] = static_cast<std::uint8_t>((*bytes)[k]);
}

std::uint8_t SmallNumber(const QString& text, const char* field)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n > 255)
        Invalid(QStringLiteral("\"%1\" is not a number from 0 to 255 for the %2").arg(text, QLatin1String(field)));
    return static_cast<std::uint8_t>(n);
}

std::uint8_t IpModeCode(const QString& text)
{
    // The mode names map to codes 0 to 3; any other text must be a plain number from 0 to 255, so
    // "2" and "Multicast" give the same code.
    if (text.isEmpty() || text == QLatin1String("None"))
        return 0;
    if (text == QLatin1String("Unicast"))
        return 1;
    if (text == QLatin1String("Multicast"))
        return 2;
    if (text == QLatin1String("UNICAST_REPL"))
        return 3;
    return SmallNumber(text, "IP mode");
}

}  // namespace

std::optional<QByteArray> ParseDottedBytes(const QString& text, int count)
{
    // Each part is trimmed before toInt, which allows blanks around the dots; a trailing or
    // doubled dot gives an empty part and so nullopt.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != count)
        return std::nullopt;
    QByteArray bytes;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return std::nullopt;
        bytes.append(static_cast<char>(n));
    }
    return bytes;
}

QString DottedText(const QByteArray& bytes)
{
    QStringList parts;
    for (char b : bytes)
        parts << QString::number(static_cast<std::uint8_t>(b));
    return parts.join(QLatin1Char('.'));
}

UnitImage BuildUnitImage(const QString& macText, const UnitConfig& config)
{
    UnitImage image{};
    // A MAC that does not parse leaves the six bytes zero instead of throwing; the CRC counts them
    // as zeros either way.
    if (const auto mac = ParseDottedBytes(macText, 6))
        for (int k = 0; k < 6; ++k)
            image[MacOffset + k] = static_cast<std::uint8_t>((*mac)[k]);

    // Elements past the 96th are ignored, and an empty element leaves its slot 0.0.0.0.
    if (const auto it = config.find(CpTargetList); it != config.end())
        for (int slot = 0; slot < TargetSlots && slot < it->second.size(); ++slot)
            PutAddress(image, TargetsOffset + 4 * slot, it->second[slot].trimmed(), "target list");
    image[IpModeOffset] = IpModeCode(First(config, CpIpMode));
    PutAddress(image, HostIpOffset, First(config, CpHostIp), "host address");
    PutAddress(image, HostMaskOffset, First(config, CpHostMask), "subnet mask");
    PutAddress(image, MulticastOffset, First(config, CpMulticast), "multicast address");
    PutAddress(image, GatewayOffset, First(config, CpGateway), "gateway");
    image[MacRefreshOffset] = SmallNumber(First(config, CpMacRefresh), "MAC refresh");
    image[TargetCountOffset] = SmallNumber(First(config, CpTargetCount), "target count");
    return image;
}

QString ConfigCrcText(const UnitImage& image)
{
    std::uint8_t crc[4] = {};
    GetCfgCrc32(crc, image.data());
    return DottedText(QByteArray(reinterpret_cast<const char*>(crc), 4));
}

QString PingAnswer(const QString& request, const QStringList& reachableHosts)
{
    const QStringList fields = request.split(QLatin1Char('\t'));
    if (fields.size() != 7)
        Invalid(QStringLiteral("\"%1\" is not a ping request").arg(request));
    int values[7] = {};
    for (int k = 0; k < 7; ++k) {
        bool ok = false;
        values[k] = fields[k].trimmed().toInt(&ok);
        if (!ok || values[k] < 0 || values[k] > 255)
            Invalid(QStringLiteral("\"%1\" is not a ping request").arg(request));
    }
    // The target is rebuilt from the parsed numbers, so a request field "010" compares as "10";
    // hosts must be listed in that plain form to match.
    const QString target = QStringLiteral("%1.%2.%3.%4").arg(values[0]).arg(values[1]).arg(values[2]).arg(values[3]);
    const int repeat = values[4];
    const bool answers = reachableHosts.contains(target);
    // A reachable host on the same channel answers within a few milliseconds.
    const int maxMs = answers && repeat > 0 ? 3 : 0, minMs = answers && repeat > 0 ? 1 : 0,
              avgMs = answers && repeat > 0 ? 2 : 0;
    const int result = answers ? 0 : 103;
    // Each 16-bit time and the result code goes out as a high and a low byte: 103 gives 0 and 103,
    // a maximum of 3 ms gives 0 and 3. With a repeat count of 0, even a reachable target reports
    // zero times.
    const int reply[18] = {values[0], values[1], values[2], values[3], repeat, values[5], values[6], 0,
                           repeat,    answers ? 0 : repeat, maxMs >> 8, maxMs & 255, minMs >> 8, minMs & 255,
                           avgMs >> 8, avgMs & 255, result >> 8, result & 255};
    QStringList out;
    for (int v : reply)
        out << QString::number(v);
    return out.join(QLatin1Char('\t'));
}

}  // namespace lns::detail
