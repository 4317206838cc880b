#pragma once
// The pseudo-terminal the simulated unit serves: the program under test opens its slave side as
// a serial port; the unit reads and writes the master side.

#include <string>

namespace unitsim {

class PseudoTerminal {
public:
    PseudoTerminal();  // throws std::runtime_error when no pseudo-terminal can be created
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    // Held open so that the line stays up (no hang-up on the master side) while the program under
    // test closes and reopens the port, and so that the slave keeps its raw settings.
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace unitsim
