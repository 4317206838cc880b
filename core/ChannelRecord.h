#pragma once
// The one channel that Kestra_Fin edits, its members, the shared value codes and the
// program-wide state that several parts of the program read and write.

#include "platform/lns/Lns.h"

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

// Four bytes in written order: the first byte is the first number of the dotted text.
// A member's three configuration CRCs are kept in the same record.
struct IpAddress {
    std::array<std::uint8_t, 4> b{};
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// Six bytes of an Ethernet MAC address, first byte first.
struct MacAddress {
    std::array<std::uint8_t, 6> b{};
    friend bool operator==(const MacAddress&, const MacAddress&) = default;
};

// The channel's IP address mode as the unit stores it.
enum class IpModeCode : std::uint8_t { Multicast = 2, UnicastReplicated = 3 };

// A member's target rule. Readers treat any non-zero stored value as CentralSite.
enum class TargetsCode : std::uint8_t { AllInChannel = 0, CentralSite = 1 };

// A member's synchronization state: what the unit holds against what the channel data asks for.
enum class SyncStatusCode : std::uint8_t {
    NotCommissioned = 0,  // not computed yet
    OutOfSync = 1,
    Unknown = 2,
    InSync = 3,
    FactorySettings = 4,
    FactoryInSync = 5,
};

// Channel-level repaint bits (ChannelRecord::ChangeBits).
namespace ChangeBit {
inline constexpr std::uint8_t Name = 1;
inline constexpr std::uint8_t GlobalMask = 2;
inline constexpr std::uint8_t IpMode = 4;
inline constexpr std::uint8_t Multicast = 8;
inline constexpr std::uint8_t CentralMember = 16;
inline constexpr std::uint8_t AllChannelWide = 30;
}  // namespace ChangeBit

// Member-level repaint bits (MemberRecord::RowBits); bit n is grid column n of the member's row.
namespace RowBit {
inline constexpr std::uint8_t Name = 1;
inline constexpr std::uint8_t HostIp = 2;
inline constexpr std::uint8_t SubnetMask = 4;
inline constexpr std::uint8_t Gateway = 8;
inline constexpr std::uint8_t Targets = 16;
inline constexpr std::uint8_t MacRefresh = 32;
inline constexpr std::uint8_t SyncPicture = 64;
inline constexpr std::uint8_t WholeRow = 127;
}  // namespace RowBit

inline constexpr int MaxMembers = 96;

// A member's values that its three LNS device records keep, in record order: value v (0 to 2) of
// record r (0 parameters, 1 member, 2 CRC) is 3 * r + v.
enum class MemberValue : std::uint8_t {
    HostIp,
    SubnetMask,
    Gateway,
    Targets,
    Mac,
    MacRefresh,
    UnitCrc,
    FactoryCrc,
    DownLoaded,
};
inline constexpr int MemberValueCount = 9;

// A set of a member's values.
class MemberValues {
public:
    constexpr MemberValues() = default;
    constexpr MemberValues(std::initializer_list<MemberValue> values)
    {
        for (const MemberValue v : values)
            Add(v);
    }
    static constexpr MemberValues All()
    {
        MemberValues all;
        all.bits_ = static_cast<std::uint16_t>((1u << MemberValueCount) - 1);
        return all;
    }

    constexpr bool Has(MemberValue v) const { return (bits_ & Bit(v)) != 0; }
    constexpr bool HasAll(MemberValues other) const { return (bits_ & other.bits_) == other.bits_; }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr void Add(MemberValue v) { bits_ = static_cast<std::uint16_t>(bits_ | Bit(v)); }
    constexpr void Add(MemberValues other) { bits_ = static_cast<std::uint16_t>(bits_ | other.bits_); }
    constexpr void Remove(MemberValue v) { bits_ = static_cast<std::uint16_t>(bits_ & ~Bit(v)); }
    friend constexpr MemberValues operator|(MemberValues a, MemberValues b)
    {
        a.Add(b);
        return a;
    }
    friend constexpr bool operator==(MemberValues, MemberValues) = default;

private:
    static constexpr std::uint16_t Bit(MemberValue v) { return static_cast<std::uint16_t>(1u << static_cast<int>(v)); }
    std::uint16_t bits_ = 0;
};

// The values a unit's configuration is built from.
inline constexpr MemberValues UnitConfigValues{MemberValue::HostIp, MemberValue::SubnetMask, MemberValue::Gateway,
                                               MemberValue::Targets, MemberValue::MacRefresh};

struct MemberRecord {
    lns::AppDevice Device;  // the member's LNS device; nothing in stand-alone use
    QString Name;
    IpAddress HostIp;
    IpAddress SubnetMask;
    IpAddress Gateway;
    std::uint8_t Targets = 0;      // TargetsCode
    std::uint8_t MacRefresh = 0;   // seconds, 0 = disabled
    std::uint8_t TargetCount = 0;  // written by the serial download, read by nothing
    std::uint8_t SyncStatus = 0;   // SyncStatusCode, last computed
    std::uint8_t RowBits = 0;
    std::int16_t DownLoaded = 0;   // stored SyncStatusCode
    MacAddress Mac;
    IpAddress ExpectedCrc;
    IpAddress FactoryCrc;
    IpAddress UnitCrc;
    // What an LNS load could read of the member's records (all for a member not loaded from LNS),
    // and what a user or a command set since the load: a load clears ValuesSet, a save that wrote
    // the member counts what it wrote as read. The painter's repaint sets nothing here.
    MemberValues LnsValuesRead = MemberValues::All();
    MemberValues ValuesSet;

    // The values the member holds as its own: read by its load or set since.
    MemberValues KnownValues() const { return LnsValuesRead | ValuesSet; }
    // Whether every value the unit's configuration is built from is the member's own.
    bool ConfigKnown() const { return KnownValues().HasAll(UnitConfigValues); }
};

struct ChannelRecord {
    QString Name;
    IpAddress GlobalIpMask;
    std::uint8_t IpMode = 2;  // IpModeCode
    IpAddress MulticastIp;
    QString CentralMember;
    std::int16_t MemberCount = 0;
    std::array<MemberRecord, MaxMembers + 1> Members;  // 1..MemberCount in use; 0 never used
    std::uint8_t Changed = 0;
    std::uint8_t ChangeBits = 0;
};
