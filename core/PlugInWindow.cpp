/*
 * Keeps the registered window host and reaches the main window only through it; with no host,
 * there is no window.
 */
#include "core/PlugInWindow.h"

#include <utility>

namespace {
std::function<PlugInWindow&()> windowHost;
}  // namespace

void SetPlugInWindowHost(std::function<PlugInWindow&()> host) { windowHost = std::move(host); }

PlugInWindow* ThePlugInWindow() { return windowHost ? &windowHost() : nullptr; }

void EnsureCommandTarget() { ThePlugInWindow(); }
