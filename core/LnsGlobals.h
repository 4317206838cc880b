#pragma once
// The program-wide LNS state of plug-in mode: the object server (the control hosted by the hidden
// service-pin window), the open network and its system, the number of live plug-in objects, and
// the window that the three command entry points of a "Configure" request reach.

#include "platform/lns/Lns.h"

#include <QString>

#include <cstdint>
#include <functional>

// The object server; nullptr until the first plug-in object (or the main window) takes it from
// the host window.
extern lns::ObjectServer* ObjectServer;
extern lns::Network LnsNetwork;  // opened by setting the plug-in's network name; or nothing
extern lns::System LnsSystem;    // system 1 of LnsNetwork, opened with it; or nothing
extern QString CurrentNetworkName;
extern bool ServerOpen;
extern bool SystemOpen;
extern std::int16_t InstanceCount;  // live plug-in objects

// A network and its system, as the plug-in opens them together.
struct LnsNetworkAndSystem {
    lns::Network Network;
    lns::System System;
};
// The network and system the channel shown in the window was loaded from; nothing before the
// first load. Whatever is read or written for that channel (its save, its members' settings, its
// router map, its ping targets) goes through these: the LNS application may open another network
// (LnsNetwork, LnsSystem) while the channel is shown, and that one holds other channels and units
// of the same names.
extern LnsNetworkAndSystem ChannelLns;

// Where the object server comes from: the host window registers a function that creates and
// loads it (hidden) on first use and returns its object server control.
void SetObjectServerHost(std::function<lns::ObjectServer*()> host);
// The host's object server (creating the host window when it does not exist yet); nullptr when
// no host is registered.
lns::ObjectServer* HostObjectServer();

// The three command entry points of a "Configure" request, implemented by the main window.
class LnsCommandTarget {
public:
    virtual ~LnsCommandTarget() = default;
    virtual void ProcessChannelCommand(const lns::Channel& TheChannel, int Commandid) = 0;
    virtual void ProcessDeviceCommand(const lns::AppDevice& TheDevice, int Commandid) = 0;
    virtual void ProcessLonMarkObjectCommand(const lns::LonMarkObject& TheLMObject, int Commandid) = 0;
};

// The registered target (the main window registers itself when it loads), or nullptr.
void SetLnsCommandTarget(LnsCommandTarget* target);
LnsCommandTarget* CurrentLnsCommandTarget();
