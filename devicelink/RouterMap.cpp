#include "devicelink/RouterMap.h"

#include "devicelink/fServiceButton.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "platform/ui/Environment.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

std::array<RouterMapEntry, RouterMapRows> RouterMap;
std::int16_t RouterMapCount = 0;

namespace {
QString receivedRouterId;
bool routerIdFlag = false;

std::int16_t walkDepth = 0;

// What the walk needs of one router of the system's first subsystem, read once when a build
// starts: reading LNS router by router for every channel the walk visits costs far more than
// the walk itself.
struct RouterFacts {
    lns::Router Router;
    QString Name;
    int Flags = 0;
    // Name and flags could be read, the subsystems too, and none of them is "Uninstalled".
    bool Counts = false;
    // A side whose channel or Neuron ID cannot be read leaves that field empty.
    struct Side {
        QString Channel;
        QString NeuronId;
    } Near, Far;
};
std::vector<RouterFacts> routers;  // the router collection, in its order

RouterFacts::Side ReadSide(const lns::Router& r, bool near)
{
    RouterFacts::Side side;
    try {
        const lns::RouterSide s = near ? r.NearSide() : r.FarSide();
        try {
            side.Channel = s.OwnChannel().Name();
        } catch (const lns::LnsError&) {
        }
        try {
            side.NeuronId = s.NeuronId();
        } catch (const lns::LnsError&) {
        }
    } catch (const lns::LnsError&) {
    }
    return side;
}

bool IsInstalled(const lns::Router& r)
{
    const auto subsystems = r.Subsystems();
    const int count = subsystems.Count();
    for (int i = 1; i <= count; ++i)
        if (subsystems.Item(i).Name() == QLatin1String("Uninstalled"))
            return false;
    return true;
}

void ReadRouters(const lns::Collection<lns::Router>& collection)
{
    routers.clear();
    int total = 0;
    try {
        total = collection.Count();
    } catch (const lns::LnsError&) {
        return;
    }
    routers.reserve(static_cast<std::size_t>(total));
    for (int i = 1; i <= total; ++i) {
        RouterFacts facts;
        try {
            facts.Router = collection.Item(i);
        } catch (const lns::LnsError&) {
            continue;
        }
        try {
            facts.Name = facts.Router.Name();
            facts.Flags = facts.Router.Flags();
            facts.Counts = IsInstalled(facts.Router);
        } catch (const lns::LnsError&) {
            facts.Counts = false;
        }
        if (facts.Counts) {
            facts.Near = ReadSide(facts.Router, true);
            facts.Far = ReadSide(facts.Router, false);
        }
        routers.push_back(std::move(facts));
    }
}

// The routers that touch the channel on either side and count, in collection order.
std::vector<const RouterFacts*> ChannelRouters(const QString& channelName)
{
    std::vector<const RouterFacts*> found;
    if (channelName.isEmpty())
        return found;  // a channel whose name cannot be read
    for (const RouterFacts& r : routers)
        if (r.Counts && (r.Near.Channel == channelName || r.Far.Channel == channelName))
            found.push_back(&r);
    return found;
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
    for (const RouterFacts* r : ChannelRouters(channelName)) {
        if (RouterMapCount >= RouterMapRows)
            break;  // the map is full: nothing further gets a row, and the walk goes no deeper
        if (r->Name == from || (r->Flags & 4) != 4)
            continue;
        const bool nearFacesWalk = r->Near.Channel == channelName;
        const RouterFacts::Side& nearSide = nearFacesWalk ? r->Near : r->Far;
        const RouterFacts::Side& farSide = nearFacesWalk ? r->Far : r->Near;
        // A router back into a channel on the way here would lead the walk round in circles
        // (parallel routers between two channels, a router with both sides on one channel).
        if (path.contains(farSide.Channel))
            continue;
        RouterMapEntry& row = RouterMap[static_cast<std::size_t>(RouterMapCount++)];
        row = RouterMapEntry{};
        row.Depth = walkDepth;
        row.RouterName = r->Name;
        row.NeuronId = nearSide.NeuronId;
        row.NearChannel = nearSide.Channel;
        row.FarChannel = farSide.Channel;
        if (!farSide.Channel.isEmpty())
            WalkRouters(farSide.Channel, r->Name, path);
    }
    path.removeLast();
    --walkDepth;
}

void AssignUnitsToRouters()
{
    fServiceButton::instance().ServicePinMode = 2;  // router messages to RouterIdReceived
    const int pulseSetting = LnsSystem.RouterPulseSetting();
    for (int i = 1; i <= std::min<int>(CurrentChannel.MemberCount, MaxMembers); ++i) {
        const MemberRecord& m = CurrentChannel.Members[static_cast<std::size_t>(i)];
        if (!IsCommissioned(m.Device))
            continue;
        SetUnitForRouter(m.Name, PulseRouterPin(m.Device));
    }
    LnsSystem.SetRouterPulseSetting(pulseSetting);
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

void BuildRouterMap(const lns::Channel& startChannel)
{
    RouterMapCount = 0;
    walkDepth = 0;
    ReadRouters(LnsSystem.Subsystems().Item(1).RouterDevices());
    // The routers are let go however the build ends.
    struct Release {
        ~Release() { routers.clear(); }
    } release;
    QStringList path;
    WalkRouters(ChannelName(startChannel), QString(), path);
    AssignUnitsToRouters();
}

std::int16_t CountChannelRouters(const lns::Channel& channel)
{
    const std::size_t count = ChannelRouters(ChannelName(channel)).size();
    return static_cast<std::int16_t>(std::min<std::size_t>(count, INT16_MAX));
}

lns::Router GetChannelRouter(const lns::Channel& channel, int n)
{
    const auto found = ChannelRouters(ChannelName(channel));
    if (n < 1 || n > static_cast<int>(found.size()))
        return {};
    return found[static_cast<std::size_t>(n - 1)]->Router;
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
