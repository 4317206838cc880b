/*
 * Defines the program-wide LNS state, and keeps the object server host function and the command
 * target in file-local variables reached only through their setters and getters.
 */
#include "core/LnsGlobals.h"

#include <utility>

lns::ObjectServer* ObjectServer = nullptr;
lns::Network LnsNetwork;
lns::System LnsSystem;
QString CurrentNetworkName;
bool ServerOpen = false;
bool SystemOpen = false;
std::int16_t InstanceCount = 0;
LnsNetworkAndSystem ChannelLns;

namespace {
std::function<lns::ObjectServer*()> objectServerHost;
LnsCommandTarget* commandTarget = nullptr;
}  // namespace

void SetObjectServerHost(std::function<lns::ObjectServer*()> host) { objectServerHost = std::move(host); }

// An empty host function gives nullptr instead of being called.
lns::ObjectServer* HostObjectServer() { return objectServerHost ? objectServerHost() : nullptr; }

void SetLnsCommandTarget(LnsCommandTarget* target) { commandTarget = target; }

LnsCommandTarget* CurrentLnsCommandTarget() { return commandTarget; }
