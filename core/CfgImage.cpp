#include "core/CfgImage.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "core/LnsValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <algorithm>
#include <memory>

namespace {

// The CRC library's one function: the 4-byte result first, then the 409-byte image.
using GetCfgCrc32Fn = int (*)(std::uint8_t* result4, const std::uint8_t* image409);

QString libraryName = QStringLiteral("quillsum");
std::unique_ptr<QLibrary> library;
GetCfgCrc32Fn getCfgCrc32 = nullptr;

// Finds the library beside the program first, then on the default search path, and looks the
// function up. Done once; a failure is reported to the caller each time a CRC is asked for.
GetCfgCrc32Fn CrcFunction()
{
    if (getCfgCrc32)
        return getCfgCrc32;
    QStringList tried;
    auto candidate = std::make_unique<QLibrary>();
    bool loaded = false;
    QStringList names;
    if (QCoreApplication::instance() && !QDir::isAbsolutePath(libraryName))
        names << QDir(QCoreApplication::applicationDirPath()).filePath(libraryName);
    names << libraryName;
    for (const QString& name : names) {
        candidate->setFileName(name);
        if (candidate->load()) {
            loaded = true;
            break;
        }
        tried << candidate->errorString();
    }
    if (!loaded)
        throw CrcLibraryError(QStringLiteral("The configuration CRC library \"%1\" could not be loaded: %2")
                                  .arg(libraryName, tried.join(QStringLiteral("; "))));
    auto function = reinterpret_cast<GetCfgCrc32Fn>(candidate->resolve("GetCfgCrc32"));
    if (!function)
        throw CrcLibraryError(QStringLiteral("The configuration CRC library \"%1\" has no function GetCfgCrc32: %2")
                                  .arg(candidate->fileName(), candidate->errorString()));
    library = std::move(candidate);
    getCfgCrc32 = function;
    return getCfgCrc32;
}

bool IsZero(const IpAddress& ip) { return ip == IpAddress{}; }

}  // namespace

void SetCrcLibraryName(const QString& name)
{
    getCfgCrc32 = nullptr;
    library.reset();  // the QLibrary object goes; the loaded code stays mapped (Qt keeps it)
    libraryName = name;
}

QString CrcLibraryName() { return libraryName; }

IpAddress ComputeCfgCrc(const UnitConfigImage& image)
{
    IpAddress crc;
    CrcFunction()(crc.b.data(), image.data());
    return crc;
}

bool SendsToAllInChannel(const ChannelRecord& channel, const MemberRecord& member)
{
    return member.Targets == static_cast<std::uint8_t>(TargetsCode::AllInChannel) || member.Name == channel.CentralMember;
}

namespace {

// Calls take(n, central) for every member whose host address the target list of `member` is
// built from, in list order: for "All in Channel" every member; for "Central Site" the central
// member first (central set), then every other member. The builder leaves out what is no target
// of the unit's (its own host, and for "All in Channel" a host that is no address).
template <class Take>
void ForEachTargetSource(const ChannelRecord& channel, const MemberRecord& member, Take take)
{
    const int count = std::clamp<int>(channel.MemberCount, 0, MaxMembers);
    if (SendsToAllInChannel(channel, member)) {
        for (int n = 1; n <= count; ++n)
            take(n, false);
        return;
    }
    for (int n = 1; n <= count; ++n)
        if (channel.Members[n].Name == channel.CentralMember) {
            take(n, true);
            break;
        }
    for (int n = 1; n <= count; ++n)
        if (channel.Members[n].Name != channel.CentralMember)
            take(n, false);
}

}  // namespace

void BuildMemberCfgImage(int index)
{
    if (!IsMemberSlot(index))
        return;
    const ChannelRecord& channel = CurrentChannel;
    const MemberRecord& member = channel.Members[index];
    UnitConfigImage& image = CfgImage;
    image.HostIp = member.HostIp;
    image.HostMask = member.SubnetMask;
    image.IpMode = channel.IpMode;
    image.Gateway = member.Gateway;
    image.MulticastIp = channel.MulticastIp;
    image.MacRefresh = member.MacRefresh;
    image.TargetIps.fill(IpAddress{});

    if (SendsToAllInChannel(channel, member)) {
        // Every other member with an address of its own.
        std::size_t next = 0;
        ForEachTargetSource(channel, member, [&](int n, bool) {
            const IpAddress& host = channel.Members[n].HostIp;
            if (!IsZero(host) && host != image.HostIp && next < image.TargetIps.size())
                image.TargetIps[next++] = host;
        });
        image.TargetCount = static_cast<std::uint8_t>(next);
        return;
    }
    // Central site: the central member first; the unit uses only that entry, but the others
    // follow in the image (and so in its CRC).
    std::size_t next = 1;
    ForEachTargetSource(channel, member, [&](int n, bool central) {
        const IpAddress& host = channel.Members[n].HostIp;
        if (central)
            image.TargetIps[0] = host;
        else if (host != image.HostIp && next < image.TargetIps.size())
            image.TargetIps[next++] = host;
    });
    image.TargetCount = 1;
}

int MemberOfUnknownCfgValue(int index)
{
    if (!IsMemberSlot(index))
        return 0;
    const ChannelRecord& channel = CurrentChannel;
    const MemberRecord& member = channel.Members[index];
    if (!member.ConfigKnown())
        return index;
    bool centralFound = false;
    int unknown = 0;
    ForEachTargetSource(channel, member, [&](int n, bool central) {
        centralFound = centralFound || central;
        if (unknown == 0 && n != index && !channel.Members[n].KnownValues().Has(MemberValue::HostIp))
            unknown = n;
    });
    // The central site is the first entry of a "Central Site" list; a name no member bears gives none.
    if (!SendsToAllInChannel(channel, member) && channel.CentralMember != NoCentralMember && !centralFound)
        return CentralSiteOfNoMember;
    return unknown;
}

IpAddress GetMemberCfgCrc(int index)
{
    BuildMemberCfgImage(index);
    return ComputeCfgCrc(CfgImage);
}

IpAddress GetFactoryCfgCrc(const MacAddress& mac)
{
    UnitConfigImage& image = CfgImage;
    image.Mac = mac;
    image.HostIp = MakeIp(mac.b[2] & 127, mac.b[3], mac.b[4], mac.b[5]);
    image.HostMask = MakeIp(255, 255, 255, 0);
    image.Gateway = IpAddress{};
    image.MulticastIp = MakeIp(224, 0, 1, 16);
    image.TargetIps.fill(IpAddress{});
    image.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
    image.MacRefresh = 0;
    image.TargetCount = 0;
    return ComputeCfgCrc(image);
}

std::uint8_t GetMemberSyncStatus(int index, bool askUnit)
{
    constexpr auto code = [](SyncStatusCode c) { return static_cast<std::uint8_t>(c); };
    if (!IsMemberSlot(index))
        return code(SyncStatusCode::Unknown);
    MemberRecord& member = CurrentChannel.Members[index];
    if (FileLoading || IsZero(member.HostIp))
        return code(SyncStatusCode::Unknown);
    if (!IsPlugInMode())
        return static_cast<std::uint8_t>(member.DownLoaded);

    // A member without an LNS device counts as not commissioned.
    if (!IsCommissioned(member.Device)) {
        if (member.FactoryCrc == member.UnitCrc && !IsZero(member.FactoryCrc))
            return code(SyncStatusCode::FactorySettings);
        if (member.ExpectedCrc == member.UnitCrc)
            return code(SyncStatusCode::InSync);
        return code(SyncStatusCode::Unknown);
    }

    if (askUnit) {
        const QString text = ReadNvValue(member.Device, QStringLiteral("nvoCfgCrc"));
        if (text == QLatin1String("Error"))
            return code(SyncStatusCode::Unknown);
        const auto crc = ParseIp(text);
        if (!crc)
            return code(SyncStatusCode::Unknown);  // not a CRC text: nothing to compare
        member.UnitCrc = *crc;
    } else if (IsZero(member.UnitCrc)) {
        return code(SyncStatusCode::Unknown);
    }
    const bool factory = member.UnitCrc == member.FactoryCrc;
    const bool expected = member.UnitCrc == member.ExpectedCrc;
    if (factory && expected)
        return code(SyncStatusCode::FactoryInSync);
    if (factory)
        return code(SyncStatusCode::FactorySettings);
    if (expected)
        return code(SyncStatusCode::InSync);
    return code(SyncStatusCode::OutOfSync);
}
