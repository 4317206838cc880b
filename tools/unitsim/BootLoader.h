#pragma once
// The unit's boot loader: RAM and flash, the directory of program blocks, and the requests it
// answers over the serial line (parameters escaped with 0x1B, a request code, CR).

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/unitsim/SimOptions.h"

namespace unitsim {

class BootLoader {
public:
    explicit BootLoader(const BootOptions& options);

    // Starts afresh on entry (after the configuration mode handed over).
    void enter();
    // What the boot loader sends back, after the time it takes to get there.
    struct Reply {
        std::string bytes;
        std::chrono::milliseconds delay{0};
    };
    // Bytes that arrived; returns the replies, in order.
    std::vector<Reply> receive(std::string_view bytes);
    // A reboot request was received: the unit leaves the boot loader.
    bool rebootRequested() const { return rebootRequested_; }

    // Replaces the flash and RAM dumps whole; one that cannot be written is reported on
    // standard error and counts in filesFailed().
    void writeDumps();
    // A dump or the request log could not be written since the start.
    bool filesFailed() const { return writeFailed_; }

    // The block header the unit keeps at the start of each program block.
    static constexpr std::uint32_t BlockLengthOffset = 0;
    static constexpr std::uint32_t BlockEntryOffset = 4;
    static constexpr std::uint32_t BlockChecksumOffset = 12;
    static constexpr std::uint32_t BlockNextOffset = 16;
    static constexpr std::uint32_t NoBlock = 0xFFFFFFFF;

private:
    std::string handle(const std::vector<std::uint8_t>& params, std::uint8_t code);
    std::chrono::milliseconds replyDelay(std::uint8_t code) const;
    std::string writePacket(const std::vector<std::uint8_t>& params, bool flash, std::uint8_t width);
    std::string directoryEntry(std::uint8_t number) const;
    std::string flashId(std::size_t replyLength) const;
    std::uint32_t rangeChecksum(std::uint32_t start, std::uint32_t length) const;
    void eraseSectorAt(std::uint32_t address);

    std::uint8_t readByte(std::uint32_t address) const;
    std::uint32_t readWord(std::uint32_t address) const;
    bool inFlash(std::uint32_t address, std::uint32_t length) const;
    bool inRam(std::uint32_t address, std::uint32_t length) const;
    void log(const std::vector<std::uint8_t>& raw);

    BootOptions options_;
    std::vector<std::uint8_t> flash_;
    std::vector<std::uint8_t> ram_;
    std::uint8_t width_;

    // The request being received.
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> unescaped_;
    bool escape_ = false;

    std::uint32_t requestCount_ = 0;
    std::uint32_t packetNumber_ = 1;  // the write packet being received, from 1
    std::uint32_t refusals_ = 0;      // of the packet being received
    bool rebootRequested_ = false;
    std::ofstream log_;
    bool writeFailed_ = false;
};

}  // namespace unitsim
