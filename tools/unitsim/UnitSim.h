#pragma once
// The simulated unit: serves the pseudo-terminal until it is told to stop, handing every received
// byte to the mode the unit is in.

#include <memory>

#include "tools/unitsim/BootLoader.h"
#include "tools/unitsim/PseudoTerminal.h"
#include "tools/unitsim/SimOptions.h"

namespace unitsim {

class UnitSim {
public:
    explicit UnitSim(const SimOptions& options);
    ~UnitSim();

    const std::string& portPath() const { return terminal_.slavePath(); }
    // Serves the line until SIGTERM, SIGINT or SIGHUP; returns the exit code.
    int run();

private:
    void received(std::string_view bytes);
    void send(const std::string& bytes);

    SimOptions options_;
    PseudoTerminal terminal_;
    BootLoader bootLoader_;
    bool inBootLoader_ = false;
};

}  // namespace unitsim
