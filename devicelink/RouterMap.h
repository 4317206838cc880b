#pragma once
// The router map of the channel being edited in plug-in mode: which LNS routers lie between the
// PC's network interface and the channels beyond, how far each is from the start channel, and
// which member unit holds which router (learnt from the router's service-pin message after a
// pulse).

#include "platform/lns/Lns.h"

#include <QString>

#include <array>
#include <cstdint>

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
