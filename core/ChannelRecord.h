#pragma once
// The one channel that Kestra_Fin edits, its members, the shared value codes and the
// program-wide state that several parts of the program read and write.

#include "platform/lns/Lns.h"

#include <QString>

#include <array>
#include <cstdint>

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

// The values of a member's three LNS device records, three each.
inline constexpr int LnsRecordValueCount = 9;
inline constexpr std::uint16_t AllLnsRecordValues = (1u << LnsRecordValueCount) - 1;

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
    // What an LNS load could read of the member's records: bit 3 * r + v for value v (0 to 2) of
    // record r (0 parameters, 1 member, 2 CRC); all nine for a member not loaded from LNS. A
    // member read only in part keeps, in LnsValuesLoaded, the nine record texts it held when its
    // load ended, so that a save can tell what was changed since.
    std::uint16_t LnsValuesRead = AllLnsRecordValues;
    std::array<QString, LnsRecordValueCount> LnsValuesLoaded;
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
