#include "devicelink/RouterMap.h"

#include "devicelink/fServiceButton.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "platform/ui/Environment.h"

#include <QElapsedTimer>

std::array<RouterMapEntry, RouterMapRows> RouterMap;
std::int16_t RouterMapCount = 0;

namespace {
QString receivedRouterId;
bool routerIdFlag = false;

std::int16_t walkDepth = 0;
lns::Collection<lns::Router> routers;  // the routers of the system's first subsystem

// A router counts for a channel when one of its sides is on it and it is installed.
bool RouterTouches(const lns::Router& r, const QString& channelName)
{
    try {
        if (r.NearSide().OwnChannel().Name() != channelName && r.FarSide().OwnChannel().Name() != channelName)
            return false;
        const auto subsystems = r.Subsystems();
        for (int i = 1; i <= subsystems.Count(); ++i)
            if (subsystems.Item(i).Name() == QLatin1String("Uninstalled"))
                return false;
        return true;
    } catch (const lns::LnsError&) {
        return false;
    }
}

QString ChannelName(const lns::Channel& channel)
{
    try {
        return channel.Name();
    } catch (const lns::LnsError&) {
        return {};
    }
}

void WalkRouters(const lns::Channel& channel, const QString& from)
{
    ++walkDepth;
    const QString channelName = ChannelName(channel);
    const int count = CountChannelRouters(channel);
    for (int i = 1; i <= count; ++i) {
        if (RouterMapCount >= RouterMapRows)
            break;  // the map is full: nothing further gets a row, and the walk goes no deeper
        const lns::Router r = GetChannelRouter(channel, i);
        QString name;
        try {
            if (r.IsNothing())
                continue;
            name = r.Name();
            if (name == from || (r.Flags() & 4) != 4)
                continue;
        } catch (const lns::LnsError&) {
            continue;
        }
        RouterMapEntry& row = RouterMap[static_cast<std::size_t>(RouterMapCount++)];
        row = RouterMapEntry{};
        row.Depth = walkDepth;
        row.RouterName = name;
        lns::Channel far;
        try {
            lns::RouterSide nearSide = r.NearSide();
            lns::RouterSide farSide = r.FarSide();
            if (ChannelName(nearSide.OwnChannel()) != channelName)
                std::swap(nearSide, farSide);
            try {
                row.NeuronId = nearSide.NeuronId();
            } catch (const lns::LnsError&) {
            }
            row.NearChannel = ChannelName(nearSide.OwnChannel());
            far = farSide.OwnChannel();
            row.FarChannel = ChannelName(far);
        } catch (const lns::LnsError&) {
            continue;
        }
        if (!far.IsNothing())
            WalkRouters(far, name);
    }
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
    routers = LnsSystem.Subsystems().Item(1).RouterDevices();
    // The collection is released however the build ends.
    struct Release {
        ~Release() { routers = lns::Collection<lns::Router>{}; }
    } release;
    WalkRouters(startChannel, QString());
    AssignUnitsToRouters();
}

std::int16_t CountChannelRouters(const lns::Channel& channel)
{
    const QString name = ChannelName(channel);
    std::int16_t count = 0;
    try {
        const int total = routers.Count();
        for (int i = 1; i <= total; ++i) {
            try {
                if (RouterTouches(routers.Item(i), name))
                    ++count;
            } catch (const lns::LnsError&) {
            }
        }
    } catch (const lns::LnsError&) {
    }
    return count;
}

lns::Router GetChannelRouter(const lns::Channel& channel, int n)
{
    const QString name = ChannelName(channel);
    int seen = 0;
    try {
        const int total = routers.Count();
        for (int i = 1; i <= total; ++i) {
            try {
                lns::Router r = routers.Item(i);
                if (RouterTouches(r, name) && ++seen == n)
                    return r;
            } catch (const lns::LnsError&) {
            }
        }
    } catch (const lns::LnsError&) {
    }
    return {};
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
