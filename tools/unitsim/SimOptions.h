#pragma once
// The simulator's own command-line options (the configuration mode picks its own from the same
// list; options that are not ours are left alone).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace unitsim {

struct BootOptions {
    std::uint32_t flashBase = 0;
    std::uint32_t flashSize = 0x80000;
    std::uint32_t flashSectorSize = 0x10000;
    std::uint16_t flashId = 0x01A4;
    std::uint8_t flashWidth = 2;  // bytes: 1, 2 or 4
    std::string flashImage;       // initial flash contents (else erased)
    std::string flashDump;        // written on reboot, on SIGUSR1 and at exit
    std::uint32_t ramBase = 0;
    std::uint32_t ramSize = 0x10000;
    std::string ramDump;
    std::uint32_t rootBlock = 0x10000;  // address of the first block of the directory chain
    // The unit takes its time: an erase lasts this long, and a request that only wants to know
    // that it was heard is answered after the second time (the program clears its receive buffer
    // after sending such requests, as a unit behind a real line cannot answer that fast).
    std::uint32_t eraseMs = 200;
    std::uint32_t ackDelayMs = 50;

    // Fault modes.
    std::uint32_t refusePacket = 0;               // the Nth write packet (from 1) is refused ...
    std::uint32_t refuseTimes = UINT32_MAX;       // ... this many times
    std::uint32_t silentFrom = 0;                 // requests from the Nth (from 1) on get no answer
    bool garbage = false;                         // every answer is garbage
    std::string requestLog;                       // every request as received, one hex line each
};

struct SimOptions {
    BootOptions boot;
    bool startInBootLoader = false;
    std::optional<int> registerCom;  // register the pseudo-terminal as COMn
    std::vector<std::string> allArguments;
};

// Throws std::invalid_argument with a message on a bad value of one of our options.
SimOptions ParseOptions(const std::vector<std::string>& arguments);

std::string Usage();

}  // namespace unitsim
