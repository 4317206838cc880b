#include "devicelink/RouterMap.h"

#include "devicelink/fServiceButton.h"
#include "core/Globals.h"
#include "core/LnsValues.h"
#include "platform/ui/Environment.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

std::array<RouterMapEntry, RouterMapRows> RouterMap;
std::int16_t RouterMapCount = 0;

namespace {
QString receivedRouterId;
bool routerIdFlag = false;

std::int16_t walkDepth = 0;

// The routers of the system's first subsystem that count (none of their subsystems is
// "Uninstalled"), read channel by channel as the walk reaches each channel: the walk stops at the
// map's last row, long before it has seen every router of a large network. The subsystem is
// nothing while no build is under way.
lns::Subsystem routerSubsystem;
std::map<QString, std::vector<lns::RouterLink>> channelRouters;  // by channel name, in collection order
const std::vector<lns::RouterLink> noRouters;

// The routers that touch the channel on either side and count, in collection order.
const std::vector<lns::RouterLink>& ChannelRouters(const QString& channelName)
{
    if (routerSubsystem.IsNothing() || channelName.isEmpty())
        return noRouters;  // no build under way, or a channel whose name cannot be read
    const auto known = channelRouters.find(channelName);
    if (known != channelRouters.end())
        return known->second;
    std::vector<lns::RouterLink> found;
    try {
        found = routerSubsystem.RouterLinksOnChannel(channelName, QStringLiteral("Uninstalled"));
    } catch (const lns::LnsError&) {
    }
    return channelRouters.emplace(channelName, std::move(found)).first->second;
}

QString ChannelName(const lns::Channel& channel)
{
    try {
        return channel.Name();
    } catch (const lns::LnsError&) {
        return {};
    }
}

// path: the start channel and every channel the walk entered on its way to this one.
void WalkRouters(const QString& channelName, const QString& from, QStringList& path)
{
    ++walkDepth;
    path.append(channelName);
    // The walk below reads further channels into the map; the routers read for this one stay put.
    for (const lns::RouterLink& r : ChannelRouters(channelName)) {
        if (RouterMapCount >= RouterMapRows)
            break;  // the map is full: nothing further gets a row, and the walk goes no deeper
        if (r.name == from || (r.flags & 4) != 4)
            continue;
        const bool nearFacesWalk = r.nearChannel == channelName;
        const QString& nearChannel = nearFacesWalk ? r.nearChannel : r.farChannel;
        const QString& nearNeuronId = nearFacesWalk ? r.nearNeuronId : r.farNeuronId;
        const QString& farChannel = nearFacesWalk ? r.farChannel : r.nearChannel;
        // A router back into a channel on the way here would lead the walk round in circles
        // (parallel routers between two channels, a router with both sides on one channel).
        if (path.contains(farChannel))
            continue;
        RouterMapEntry& row = RouterMap[static_cast<std::size_t>(RouterMapCount++)];
        row = RouterMapEntry{};
        row.Depth = walkDepth;
        row.RouterName = r.name;
        row.NeuronId = nearNeuronId;
        row.NearChannel = nearChannel;
        row.FarChannel = farChannel;
        if (!farChannel.isEmpty())
            WalkRouters(farChannel, r.name, path);
    }
    path.removeLast();
    --walkDepth;
}

// The pulses wait for answers with events running: the setting is read from and put back into
// the system of the channel's network, whatever network is open by then.
void AssignUnitsToRouters(lns::System system, const std::vector<RouterMapUnit>& units)
{
    fServiceButton::instance().ServicePinMode = 2;  // router messages to RouterIdReceived
    const int pulseSetting = system.RouterPulseSetting();
    for (const RouterMapUnit& unit : units) {
        if (!IsCommissioned(unit.Device))
            continue;
        SetUnitForRouter(unit.Name, PulseRouterPin(unit.Device));
    }
    system.SetRouterPulseSetting(pulseSetting);
}

}  // namespace

void RouterIdReceived(const QString& id)
{
    receivedRouterId = id;
    routerIdFlag = true;
}

QString ReceivedRouterId() { return receivedRouterId; }
bool RouterIdFlag() { return routerIdFlag; }
void ClearRouterIdFlag() { routerIdFlag = false; }

void BuildRouterMap(const lns::Channel& startChannel, const lns::System& system)
{
    // Copies: a pulse's wait lets events in, which may change the member table meanwhile.
    std::vector<RouterMapUnit> members;
    for (int i = 1; i <= std::min<int>(CurrentChannel.MemberCount, MaxMembers); ++i) {
        const MemberRecord& m = CurrentChannel.Members[static_cast<std::size_t>(i)];
        members.push_back({m.Name, m.Device});
    }
    BuildRouterMap(startChannel, system, members);
}

void BuildRouterMap(const lns::Channel& startChannel, const lns::System& system, const std::vector<RouterMapUnit>& units)
{
    RouterMapCount = 0;
    walkDepth = 0;
    routerSubsystem = system.Subsystems().Item(1);
    // The routers are let go however the build ends.
    struct Release {
        ~Release()
        {
            channelRouters.clear();
            routerSubsystem = lns::Subsystem{};
        }
    } release;
    {
        // The walk reads one snapshot of the network.
        const lns::ReadTransaction reading(routerSubsystem);
        QStringList path;
        WalkRouters(ChannelName(startChannel), QString(), path);
    }
    AssignUnitsToRouters(system, units);
}

std::int16_t CountChannelRouters(const lns::Channel& channel)
{
    const std::size_t count = ChannelRouters(ChannelName(channel)).size();
    return static_cast<std::int16_t>(std::min<std::size_t>(count, INT16_MAX));
}

lns::Router GetChannelRouter(const lns::Channel& channel, int n)
{
    const auto& found = ChannelRouters(ChannelName(channel));
    if (n < 1 || n > static_cast<int>(found.size()))
        return {};
    return found[static_cast<std::size_t>(n - 1)].router;
}

QString PulseRouterPin(const lns::AppDevice& device)
{
    routerIdFlag = false;
    lns::NetworkVariable pulse = device.MainInterface().NetworkVariables().Item(QStringLiteral("nviPulseRtr"));
    try {
        pulse.SetValue(QStringLiteral("1"));
    } catch (const lns::LnsError&) {
        return {};
    }
    // The router answers with a service-pin message, delivered as an event; a router that never
    // answers must not hold the channel load up for good.
    QElapsedTimer waited;
    waited.start();
    while (!routerIdFlag && waited.elapsed() < PulseWaitMs)
        WaitForEvents(static_cast<int>(PulseWaitMs - waited.elapsed()));
    return routerIdFlag ? receivedRouterId : QString();
}

bool SetUnitForRouter(const QString& unitName, const QString& id)
{
    if (id.isEmpty())
        return false;
    for (int r = 0; r < RouterMapCount; ++r) {
        if (RouterMap[static_cast<std::size_t>(r)].NeuronId == id) {
            RouterMap[static_cast<std::size_t>(r)].UnitName = unitName;
            return true;
        }
    }
    return false;
}

std::int16_t FindMappedRouterForChannel()
{
    for (int r = 0; r < RouterMapCount; ++r) {
        const RouterMapEntry& row = RouterMap[static_cast<std::size_t>(r)];
        if (row.FarChannel == CurrentChannel.Name && !row.UnitName.isEmpty())
            return static_cast<std::int16_t>(r);
    }
    return -1;
}
