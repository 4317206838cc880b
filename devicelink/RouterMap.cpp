#include "devicelink/RouterMap.h"

std::array<RouterMapEntry, RouterMapRows> RouterMap;
std::int16_t RouterMapCount = 0;

namespace {
QString receivedRouterId;
bool routerIdFlag = false;
}  // namespace

void RouterIdReceived(const QString& id)
{
    receivedRouterId = id;
    routerIdFlag = true;
}

QString ReceivedRouterId() { return receivedRouterId; }
bool RouterIdFlag() { return routerIdFlag; }
void ClearRouterIdFlag() { routerIdFlag = false; }
