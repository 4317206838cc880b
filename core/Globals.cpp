/*
 * Defines the program-wide objects and gives the channel helpers: channel-wide defaults, emptying
 * of member slots, and member-name matching. The forms without a channel work on CurrentChannel.
 */
#include "core/Globals.h"

#include "core/Addresses.h"
#include "core/ChannelView.h"

#include <algorithm>

ChannelRecord CurrentChannel;
int AppStartMode = 0;
QString ProjectDir;
bool ManufactureMode = false;
bool EndOnRelease = false;
bool FileLoading = false;
bool ViewBusy = false;
std::array<std::uint8_t, 8> BitValue{1, 2, 4, 8, 16, 32, 64, 128};
std::int16_t ComPortNumber = 0;
UnitConfigImage CfgImage;

QString CpNameIpMode;
QString CpNameHostIp;
QString CpNameHostMask;
QString CpNameMulticastIp;
QString CpNameGateway;
QString CpNameType12;
QString CpNameType13;
QString CpNameCommand;
QString CpNameMacRefresh;
QString CpNameTargetList;
QString CpNameTargetCount;

void SetNewChannelDefaults()
{
    SetNewChannelDefaults(CurrentChannel);
    // When CurrentView gives no view, only the record is reset.
    if (ChannelView* view = CurrentView())
        view->SetCentralComboEnabled(false);
}

void SetNewChannelDefaults(ChannelRecord& channel)
{
    channel.ChangeBits = ChangeBit::AllChannelWide;
    channel.GlobalIpMask = MakeIp(255, 255, 255, 0);
    channel.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
    channel.MulticastIp = MakeIp(224, 0, 1, 16);
    channel.CentralMember = NoCentralMember;
}

void ClearMemberTable() { ClearMemberTable(CurrentChannel); }

void ClearMemberTable(ChannelRecord& channel)
{
    // Every slot, not only those in use: a slot beyond MemberCount may still hold a member that
    // was deleted or read from a numbered line, and the next load or import fills it.
    for (int n = 1; n <= MaxMembers; ++n)
        channel.Members[static_cast<std::size_t>(n)] = MemberRecord{};
    channel.MemberCount = 0;
}

bool SameMemberName(const QString& a, const QString& b)
{
    // trimmed drops blanks at both ends only, so " Ab " matches "aB" but "A b" does not match
    // "Ab".
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool HoldsMemberName(const ChannelRecord& channel, const QString& name, int exceptIndex)
{
    // The count is clamped so that a count out of range never reads past the slots: a count of 120
    // checks slots 1 to 96, and a negative one checks none.
    const int members = std::clamp<int>(channel.MemberCount, 0, MaxMembers);
    // The default exceptIndex of 0 excludes no member, because slots start at 1.
    for (int n = 1; n <= members; ++n)
        if (n != exceptIndex && SameMemberName(channel.Members[static_cast<std::size_t>(n)].Name, name))
            return true;
    return false;
}
