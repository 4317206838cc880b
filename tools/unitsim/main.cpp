// unitsim: a Hov Ux unit on a pseudo-terminal. The first line of standard output is the path of
// the terminal to open as the unit's serial port.

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/unitsim/SimOptions.h"
#include "tools/unitsim/UnitSim.h"

int main(int argc, char** argv)
{
    // A file-size limit fails the write that passes it (EFBIG), which is reported as a full
    // disk is; the signal would kill the unit instead.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        unitsim::UnitSim unit(unitsim::ParseOptions(arguments));
        std::printf("%s\n", unit.portPath().c_str());
        std::fflush(stdout);
        return unit.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unitsim: %s\n%s", error.what(), unitsim::Usage().c_str());
        return 2;
    }
}
