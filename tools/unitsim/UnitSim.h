#pragma once
// The simulated unit: serves the pseudo-terminal until it is told to stop, handing every received
// byte to the mode the unit is in. It starts in its configuration mode (or, when told, in its boot
// loader), enters the boot loader on command 11 and returns to the configuration mode when the
// boot loader is told to reboot.

#include <chrono>
#include <deque>
#include <memory>

#include "tools/unitsim/BootLoader.h"
#include "tools/unitsim/ConfigMode.h"
#include "tools/unitsim/PseudoTerminal.h"
#include "tools/unitsim/SimOptions.h"

namespace unitsim {

class UnitSim {
public:
    explicit UnitSim(const SimOptions& options);
    ~UnitSim();

    const std::string& portPath() const { return terminal_.slavePath(); }
    // Serves the line until SIGTERM, SIGINT or SIGHUP; returns the exit code: 1 when a file of
    // the unit's could not be written along the way, else 0.
    int run();

private:
    void received(std::string_view bytes);
    void send(const std::string& bytes);
    void sendLater(std::string bytes, std::chrono::milliseconds delay);
    void sendDue();
    int msUntilNextReply() const;
    void enterConfigMode();
    void enterBootLoader();
    void registerPort();
    void unregisterPort();

    SimOptions options_;
    PseudoTerminal terminal_;
    BootLoader bootLoader_;
    std::unique_ptr<ConfigMode> configMode_;
    bool inBootLoader_ = false;
    bool stateFailed_ = false;  // by a configuration mode before the last reboot
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::deque<Pending> pending_;  // replies on their way, in order
};

}  // namespace unitsim
