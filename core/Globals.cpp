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
    const int count = std::min<int>(channel.MemberCount, MaxMembers);
    for (int n = 1; n <= count; ++n) {
        MemberRecord& m = channel.Members[n];
        m.Gateway = {};
        m.HostIp = {};
        m.SubnetMask = {};
        m.Name.clear();
        m.Targets = 0;
    }
    channel.MemberCount = 0;
}
