#include "core/LnsRecords.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/Globals.h"
#include "core/LnsValues.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

const QString MacVariable = QStringLiteral("nvoMacAddress");

// What the members' numeric fields hold.
constexpr int ByteMax = std::numeric_limits<std::uint8_t>::max();
constexpr int Int16Min = std::numeric_limits<std::int16_t>::min();
constexpr int Int16Max = std::numeric_limits<std::int16_t>::max();

lns::LnsError BadValue(const QString& key, int n, const QString& text)
{
    return lns::LnsError(static_cast<int>(lns::ErrorNumber::InvalidValue),
                         QStringLiteral("Value %1 of %2 is not valid: \"%3\"").arg(n).arg(key, text),
                         QStringLiteral("Kestra_Fin"));
}

IpAddress ReadIp(const lns::Record& record, const QString& key, int n)
{
    const QString text = record.Value(n);
    const auto ip = ParseIp(text);
    if (!ip)
        throw BadValue(key, n, text);
    return *ip;
}

// A whole number from `lowest` to `highest` (what the member's field holds); any other text is
// refused.
int ReadNumber(const lns::Record& record, const QString& key, int n, int lowest, int highest)
{
    const QString text = record.Value(n).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        throw BadValue(key, n, text);
    return value;
}

// The leading decimal number of a text, at most `highest`; the empty text (or one without
// digits) gives 0.
int LeadingNumber(const QString& text, int highest)
{
    int value = 0;
    for (const QChar c : text.trimmed()) {
        if (!c.isDigit())
            break;
        value = std::min(value * 10 + c.digitValue(), highest);
    }
    return value;
}

// The record keeps the unit's MAC as hex pairs, the form the member load reads back. A text that
// is no MAC is kept as it came.
struct UnitMac {
    MacAddress Mac;
    QString RecordText;
};
UnitMac ReadUnitMac(const lns::AppDevice& device)
{
    const QString text = ReadNvValue(device, MacVariable);
    if (const auto mac = ParseUnitMac(text))
        return {*mac, text.isEmpty() ? QString() : MacToStr(*mac, 0)};
    return {MacAddress{}, text};
}

// True when the device has the record; false when LNS has no record of that key. Other failures
// are thrown.
bool HasRecord(const lns::Records& records, const QString& key)
{
    try {
        (void)records.Item(key);
        return true;
    } catch (const lns::LnsError& e) {
        if (e.Number() != static_cast<int>(lns::ErrorNumber::NotFound))
            throw;
        return false;
    }
}

// One step of making a member's missing records: a step that fails (LNS, or the CRC library that
// makes the factory CRC) leaves its record as LNS has it, and the next step runs.
void CreationStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const lns::LnsError&) {
    } catch (const CrcLibraryError&) {
    }
}

lns::Record ItemOrAdd(lns::Records records, const QString& key)
{
    try {
        return records.Item(key);
    } catch (const lns::LnsError& e) {
        if (e.Number() != static_cast<int>(lns::ErrorNumber::NotFound))
            throw;
        return records.Add(key);
    }
}

// The nine record texts a save writes for a member, in record order.
std::array<QString, MemberValueCount> MemberRecordTexts(const MemberRecord& m)
{
    return {IpToStr(m.HostIp, 0),       IpToStr(m.SubnetMask, 0), IpToStr(m.Gateway, 0),
            QString::number(m.Targets), MacToStr(m.Mac, 0),       QString::number(m.MacRefresh),
            IpToStr(m.UnitCrc, 2),      IpToStr(m.FactoryCrc, 2), QString::number(m.DownLoaded)};
}

// Value v of `from` into `to`.
void CopyMemberValue(MemberRecord& to, const MemberRecord& from, MemberValue v)
{
    switch (v) {
    case MemberValue::HostIp: to.HostIp = from.HostIp; break;
    case MemberValue::SubnetMask: to.SubnetMask = from.SubnetMask; break;
    case MemberValue::Gateway: to.Gateway = from.Gateway; break;
    case MemberValue::Targets: to.Targets = from.Targets; break;
    case MemberValue::Mac: to.Mac = from.Mac; break;
    case MemberValue::MacRefresh: to.MacRefresh = from.MacRefresh; break;
    case MemberValue::UnitCrc: to.UnitCrc = from.UnitCrc; break;
    case MemberValue::FactoryCrc: to.FactoryCrc = from.FactoryCrc; break;
    case MemberValue::DownLoaded: to.DownLoaded = from.DownLoaded; break;
    }
}

}  // namespace

std::optional<MacAddress> ParseUnitMac(const QString& text)
{
    return ParseMac(QString(text).replace(QLatin1Char('.'), QLatin1Char(' ')), false);
}

void InitMemberIpDefaults(const lns::AppDevice& /*device*/, lns::Record& record)
{
    CfgImage.HostIp = IpAddress{};
    CfgImage.HostMask = CurrentChannel.GlobalIpMask;
    CfgImage.Gateway = IpAddress{};
    record.SetValue(1, IpToStr(CfgImage.HostIp, 0));
    record.SetValue(2, IpToStr(CfgImage.HostMask, 0));
    record.SetValue(3, IpToStr(CfgImage.Gateway, 0));
}

void LoadLNSMember(int i, const lns::AppDevice& m_device, LnsWorkingObjects& held)
{
    MemberRecord& m = CurrentChannel.Members[static_cast<std::size_t>(i)];
    // Each value counts as read once it is in the member; nothing is set by anyone yet.
    m.LnsValuesRead = {};
    m.ValuesSet = {};

    // 1. What the device offers; failures here are not the member's.
    held.ConfigObject = FindConfigLonMarkObject(m_device);
    lns::Records records;
    bool commissioned = false;
    try {
        records = m_device.Extensions();
    } catch (const lns::LnsError&) {
    }
    try {
        commissioned = m_device.Commissioned();
        if (commissioned && m_device.State() != 4) {
            lns::AppDevice device = m_device;
            device.SetState(4);
        }
    } catch (const lns::LnsError&) {
    }

    // 2. A device without its parameters is new to the plug-in. Each record the device lacks is
    //    made with its defaults on its own, so that one that cannot be made keeps none of the
    //    others from being made; a record the device has is kept and read as it is.
    bool isNew = false;
    try {
        isNew = !HasRecord(records, ParametersRecordKey);
    } catch (const lns::LnsError&) {
    }
    MacAddress mac;  // the MAC a new CRC record's factory CRC is made from
    CreationStep([&] {
        if (HasRecord(records, MemberRecordKey)) {
            mac = ParseMac(records.Item(MemberRecordKey).Value(2), true).value_or(MacAddress{});
            return;
        }
        UnitMac unitMac;
        if (commissioned) {
            unitMac = ReadUnitMac(m_device);
            if (unitMac.RecordText == QLatin1String("Error"))
                unitMac.RecordText.clear();
        }
        mac = unitMac.Mac;
        m.Mac = unitMac.Mac;
        lns::Record member = records.Add(MemberRecordKey);
        held.Record = member;
        member.SetValue(1, CurrentChannel.CentralMember == NoCentralMember ? QStringLiteral("0") : QStringLiteral("1"));
        member.SetValue(2, unitMac.RecordText);
        member.SetValue(3, QString());
    });
    CreationStep([&] {
        if (HasRecord(records, CrcRecordKey))
            return;
        // Worked out before the record is made: without the CRC library no half record is left.
        const QString factoryCrc = IpToStr(GetFactoryCfgCrc(mac), 0);
        lns::Record crc = records.Add(CrcRecordKey);
        held.Record = crc;
        crc.SetValue(1, QStringLiteral("0.0.0.0"));
        crc.SetValue(2, factoryCrc);
        crc.SetValue(3, QStringLiteral("2"));
    });
    CreationStep([&] {
        if (HasRecord(records, ParametersRecordKey))
            return;
        lns::Record parameters = records.Add(ParametersRecordKey);
        held.Record = parameters;
        InitMemberIpDefaults(m_device, parameters);
    });

    // 3. and 4. From here on failures reach the caller.
    lns::Record parameters = records.Item(ParametersRecordKey);
    held.Record = parameters;
    if (ReadIp(parameters, ParametersRecordKey, 1) == IpAddress{})
        InitMemberIpDefaults(m_device, parameters);
    m.HostIp = ReadIp(parameters, ParametersRecordKey, 1);
    m.LnsValuesRead.Add(MemberValue::HostIp);
    m.SubnetMask = ReadIp(parameters, ParametersRecordKey, 2);
    m.LnsValuesRead.Add(MemberValue::SubnetMask);
    m.Gateway = ReadIp(parameters, ParametersRecordKey, 3);
    m.LnsValuesRead.Add(MemberValue::Gateway);

    // 5.
    lns::Record member = records.Item(MemberRecordKey);
    held.Record = member;
    m.Targets = static_cast<std::uint8_t>(ReadNumber(member, MemberRecordKey, 1, 0, ByteMax));
    m.LnsValuesRead.Add(MemberValue::Targets);
    const QString storedMac = member.Value(2);
    m.Mac = ParseMac(storedMac, true).value_or(MacAddress{});
    m.LnsValuesRead.Add(MemberValue::Mac);
    m.MacRefresh = static_cast<std::uint8_t>(LeadingNumber(member.Value(3), ByteMax));
    m.LnsValuesRead.Add(MemberValue::MacRefresh);

    // 6. A commissioned unit whose MAC was never learnt is asked for it now.
    lns::Record crc = records.Item(CrcRecordKey);
    if (commissioned && !isNew && (storedMac.isEmpty() || storedMac == QLatin1String("Error"))) {
        const UnitMac unitMac = ReadUnitMac(m_device);
        member.SetValue(2, unitMac.RecordText);
        m.Mac = unitMac.Mac;
        if (!unitMac.RecordText.isEmpty())
            crc.SetValue(2, IpToStr(GetFactoryCfgCrc(m.Mac), 0));
    }

    // 7. and 8.
    held.Record = crc;
    m.UnitCrc = ReadIp(crc, CrcRecordKey, 1);
    m.LnsValuesRead.Add(MemberValue::UnitCrc);
    m.FactoryCrc = ReadIp(crc, CrcRecordKey, 2);
    m.LnsValuesRead.Add(MemberValue::FactoryCrc);
    m.DownLoaded = static_cast<std::int16_t>(ReadNumber(crc, CrcRecordKey, 3, Int16Min, Int16Max));
    m.LnsValuesRead.Add(MemberValue::DownLoaded);
    m.RowBits = RowBit::WholeRow;
}

void LoadLNSMemberUnderFile(int i, const lns::AppDevice& m_device, LnsWorkingObjects& held)
{
    MemberRecord& m = CurrentChannel.Members[static_cast<std::size_t>(i)];
    const MemberRecord fromFile = m;
    MemberValues given = fromFile.ValuesSet;
    given.Remove(MemberValue::Mac);
    try {
        LoadLNSMember(i, m_device, held);
    } catch (const lns::LnsError&) {
    } catch (const CrcLibraryError&) {
    }
    for (int k = 0; k < MemberValueCount; ++k)
        if (given.Has(static_cast<MemberValue>(k)))
            CopyMemberValue(m, fromFile, static_cast<MemberValue>(k));
    m.ValuesSet = given;
    m.RowBits = RowBit::WholeRow;  // its row shows what it now holds, also when the load stopped early
}

lns::Record ChannelRecordOf(const lns::Channel& channel)
{
    lns::Records records = channel.Extensions();
    try {
        return records.Item(ChannelRecordKey);
    } catch (const lns::LnsError& e) {
        if (e.Number() != static_cast<int>(lns::ErrorNumber::NotFound))
            throw;
    }
    lns::Record record = records.Add(ChannelRecordKey);
    record.SetValue(1, DefaultChannelMask);
    record.SetValue(2, DefaultChannelMulticast);
    record.SetValue(3, DefaultChannelModeAndCentral);
    return record;
}

void SaveLNSChannelRecord(const lns::Channel& channel, const QString& mask, const QString& multicast,
                          const QString& modeAndCentral, LnsWorkingObjects& held)
{
    lns::Record record = ItemOrAdd(channel.Extensions(), ChannelRecordKey);
    held.Record = record;
    record.SetValue(1, mask);
    record.SetValue(2, multicast);
    record.SetValue(3, modeAndCentral);
}

bool SaveLNSMemberRecords(int n, LnsWorkingObjects& held)
{
    const MemberRecord& m = CurrentChannel.Members[static_cast<std::size_t>(n)];
    // A member read only in part that nobody changed: its records stay exactly as they are,
    // whatever a repaint did to the values it holds.
    if (m.LnsValuesRead != MemberValues::All() && m.ValuesSet.IsEmpty())
        return false;
    // Otherwise the values read or set; a value neither read nor set keeps what its record holds.
    const MemberValues written = m.KnownValues();
    const std::array<QString, MemberValueCount> texts = MemberRecordTexts(m);
    const lns::Records records = m.Device.Extensions();
    const QString* const keys[] = {&ParametersRecordKey, &MemberRecordKey, &CrcRecordKey};
    for (int r = 0; r < 3; ++r) {
        const auto value = [r](int v) { return static_cast<MemberValue>(3 * r + v); };
        if (!written.Has(value(0)) && !written.Has(value(1)) && !written.Has(value(2)))
            continue;
        lns::Record record = ItemOrAdd(records, *keys[r]);
        held.Record = record;
        for (int v = 0; v < 3; ++v)
            if (written.Has(value(v)))
                record.SetValue(v + 1, texts[static_cast<std::size_t>(3 * r + v)]);
    }
    return true;
}

QString UnitPropertiesKeptText(const QStringList& units)
{
    return QStringLiteral("The configuration properties of these units were left as they are, since a value their "
                          "configuration takes is missing: their records, or those of the member named beside them, "
                          "could be read only in part, or the central site they send to names no member:\r")
           + units.join(QLatin1Char('\r'));
}

QString UnitPropertiesKeptLine(int n, int unknown)
{
    if (!IsMemberSlot(n))
        return {};
    const QString& unit = CurrentChannel.Members[static_cast<std::size_t>(n)].Name;
    if (unknown == CentralSiteOfNoMember)
        return unit + QStringLiteral(" (its target list starts with the central site ") + CurrentChannel.CentralMember
               + QStringLiteral(", which names no member)");
    if (unknown == n || !IsMemberSlot(unknown))
        return unit;
    return unit + QStringLiteral(" (its target list holds the host address of ")
           + CurrentChannel.Members[static_cast<std::size_t>(unknown)].Name + QLatin1Char(')');
}

void NoteLnsMemberSaved(MemberRecord& m)
{
    m.LnsValuesRead.Add(m.ValuesSet);
    m.ValuesSet = {};
}
