/*
 * Holds the single registered ChannelView, which CurrentView returns until SetChannelView replaces
 * or clears it.
 */
#include "core/ChannelView.h"

namespace {
ChannelView* registeredView = nullptr;
}

void SetChannelView(ChannelView* view) { registeredView = view; }

ChannelView* CurrentView() { return registeredView; }
