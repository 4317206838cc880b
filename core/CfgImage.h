#pragma once
// The unit configuration image: the 409-byte block in which a Hov Ux unit keeps its channel
// configuration. The serial configuration commands send and receive it, the LNS download writes
// it as configuration properties, and the unit's configuration CRC is computed over its bytes
// exactly as they lie in memory. The one working instance is CfgImage (core/Globals.h).

#include "core/ChannelRecord.h"

#include <QString>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

inline constexpr std::size_t CfgImageSize = 409;
inline constexpr int CfgTargetSlots = 96;

// Field order and widths are the unit's; there are no gaps (every member has alignment 1).
struct UnitConfigImage {
    MacAddress Mac;                                // offset 0
    std::array<IpAddress, CfgTargetSlots> TargetIps;  // offset 6
    std::uint8_t IpMode = 0;                       // offset 390, IpModeCode
    IpAddress HostIp;                              // offset 391
    IpAddress HostMask;                            // offset 395
    IpAddress MulticastIp;                         // offset 399
    IpAddress Gateway;                             // offset 403
    std::uint8_t MacRefresh = 0;                   // offset 407, seconds, 0 = disabled
    std::uint8_t TargetCount = 0;                  // offset 408, valid TargetIps entries

    using Bytes = std::array<std::uint8_t, CfgImageSize>;
    Bytes ToBytes() const { return std::bit_cast<Bytes>(*this); }
    static UnitConfigImage FromBytes(const Bytes& bytes) { return std::bit_cast<UnitConfigImage>(bytes); }
    // The image's own bytes, as the CRC library and the serial link read them.
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(this); }
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(this); }
};

static_assert(std::is_standard_layout_v<UnitConfigImage> && std::is_trivially_copyable_v<UnitConfigImage>);
static_assert(sizeof(UnitConfigImage) == CfgImageSize);
static_assert(offsetof(UnitConfigImage, Mac) == 0);
static_assert(offsetof(UnitConfigImage, TargetIps) == 6);
static_assert(offsetof(UnitConfigImage, IpMode) == 390);
static_assert(offsetof(UnitConfigImage, HostIp) == 391);
static_assert(offsetof(UnitConfigImage, HostMask) == 395);
static_assert(offsetof(UnitConfigImage, MulticastIp) == 399);
static_assert(offsetof(UnitConfigImage, Gateway) == 403);
static_assert(offsetof(UnitConfigImage, MacRefresh) == 407);
static_assert(offsetof(UnitConfigImage, TargetCount) == 408);

// The CRC library (Quillsum) or its function could not be found when a CRC was first needed.
class CrcLibraryError : public std::runtime_error {
public:
    explicit CrcLibraryError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The configuration CRC of an image, most significant byte first, computed by the CRC library.
// Throws CrcLibraryError when the library or its function is missing.
IpAddress ComputeCfgCrc(const UnitConfigImage& image);

// Whether the member's target list holds every other member ("All in Channel"): its rule says
// so, or it is the central site, which never sends to itself, whatever rule it holds (one read
// from a file or LNS, or kept from before it became the central site, for when it no longer is).
bool SendsToAllInChannel(const ChannelRecord& channel, const MemberRecord& member);

// Fills CfgImage for member `index` of CurrentChannel from the channel data. Mac is left as it is.
void BuildMemberCfgImage(int index);

// What MemberOfUnknownCfgValue gives for a member whose target list starts with the central site
// while the central site (not "<none>") names no member: the unit would get no address there.
inline constexpr int CentralSiteOfNoMember = -1;

// Whether the image BuildMemberCfgImage makes for member `index` is the unit's configuration:
// 0 when every value it takes is known (read by its member's LNS load or set since) and present;
// otherwise the member whose value it would take unknown: `index` itself first, then
// CentralSiteOfNoMember, else the first member whose host address its target list is built from.
// What writes an image into a unit or its properties asks this first.
int MemberOfUnknownCfgValue(int index);

// BuildMemberCfgImage, then the CRC of CfgImage. Throws CrcLibraryError.
IpAddress GetMemberCfgCrc(int index);

// Fills CfgImage with the factory-default configuration of the unit with this MAC, then returns
// its CRC. Throws CrcLibraryError.
IpAddress GetFactoryCfgCrc(const MacAddress& mac);

// The member's synchronization state (a SyncStatusCode). With askUnit set it reads the unit's
// "nvoCfgCrc" through the member's device and stores what it read in the member's UnitCrc.
std::uint8_t GetMemberSyncStatus(int index, bool askUnit);

// The CRC library is found by name: "quillsum" by default, looked for in the program's folder
// first and then on the default search path. Setting another name (a file name or a path) drops
// the function already loaded; the next CRC loads afresh.
void SetCrcLibraryName(const QString& name);
QString CrcLibraryName();
