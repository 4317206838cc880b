#pragma once
// The router map of the channel being edited in plug-in mode: which LNS routers lie between the
// PC's network interface and the channels beyond, how far each is from the start channel, and
// which member unit holds which router (learnt from the router's service-pin message after a
// pulse).

#include "platform/lns/Lns.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct RouterMapEntry {
    QString RouterName;
    QString UnitName;     // the member whose internal router this is; "" until a pulse assigns it
    QString NearChannel;  // the side facing the start of the walk
    QString FarChannel;
    QString NeuronId;     // of the near side
    std::int16_t Depth = 0;
};

inline constexpr int RouterMapRows = 501;

// Rows 0 to RouterMapCount - 1 are in use; a rebuild resets only the count.
extern std::array<RouterMapEntry, RouterMapRows> RouterMap;
extern std::int16_t RouterMapCount;

// A router's service-pin message routed here while the routers are pulsed: remembers the
// Neuron ID and ends the wait for it.
void RouterIdReceived(const QString& id);

// The Neuron ID of the last router service-pin message and whether one arrived since the flag
// was last cleared.
QString ReceivedRouterId();
bool RouterIdFlag();
void ClearRouterIdFlag();

// Rebuilds the map around the start channel (the channel of the PC's network interface) of the
// system's network: the routers reachable from it, depth first, then a router pulse for every
// commissioned member to learn which member holds which router; the system's router-pulse setting
// is kept. The routers of the system's first subsystem are read channel by channel as the walk
// reaches each channel, all in one snapshot. The walk never goes back into a channel already on
// its way from the start channel: a router leading there gets no row at that point and is not
// followed.
void BuildRouterMap(const lns::Channel& startChannel, const lns::System& system);

// A unit whose router a build pulses: its name, as the map's rows name it, and its device.
struct RouterMapUnit {
    QString Name;
    lns::AppDevice Device;
};
// The same build, pulsing the commissioned ones of `units` instead of the members: the units of a
// channel that are not the members yet (an import checks the channel a file names before it
// takes the channel's units in).
void BuildRouterMap(const lns::Channel& startChannel, const lns::System& system, const std::vector<RouterMapUnit>& units);

// The routers of the collection read for the build under way that touch the channel on either
// side and belong to no subsystem named "Uninstalled" (a router whose name, flags or subsystems
// cannot be read does not count); GetChannelRouter gives the n-th of them (from 1) or nothing.
std::int16_t CountChannelRouters(const lns::Channel& channel);
lns::Router GetChannelRouter(const lns::Channel& channel, int n);

// Makes the unit's internal router send its service-pin message and waits for it, at most
// PulseWaitMs; the router's Neuron ID, or "" when the pulse could not be written or no answer
// came in time. Throws LnsError when the unit has no "nviPulseRtr".
inline constexpr int PulseWaitMs = 3000;
QString PulseRouterPin(const lns::AppDevice& device);

// The first row whose Neuron ID is `id` gets the unit; false for "" or no such row.
bool SetUnitForRouter(const QString& unitName, const QString& id);

// The first row that leads into the current channel and has a unit; -1 when none does.
std::int16_t FindMappedRouterForChannel();
