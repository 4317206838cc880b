#pragma once
// A scripted boot loader on a pseudo-terminal, for tests that look at the exact bytes the library
// sends: it records every request as it arrived and answers from settings the test chooses.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeUnit {
public:
    struct Request {
        std::string raw;     // as it arrived, CR included
        std::string params;  // unescaped parameter bytes
        std::uint8_t code = 0;
    };

    FakeUnit();
    ~FakeUnit();

    const std::string& port() const { return slavePath_; }
    std::vector<Request> requests() const;
    // Waits up to a second until n requests have arrived.
    void waitForRequests(std::size_t n) const;
    // The raw bytes of every request, one string each.
    std::vector<std::string> rawRequests() const;
    // Write packets only (RAM and flash): address and data.
    struct Packet {
        std::uint32_t address;
        std::string data;
        std::uint8_t code;
    };
    std::vector<Packet> packets() const;

    // Answers. Set before the load starts.
    std::uint8_t widthReply = 1;         // reply to 0x19: 0 = 4 bytes, 1 = 2, 2 = 1
    std::uint16_t flashId = 0x01A4;
    std::uint32_t checksum = 0x12345678;  // reply to 0x06
    std::vector<std::uint32_t> blocks;    // directory: block address of each entry
    std::uint32_t blockLength = 0x1000;   // word 2 of every entry
    // Called for every request before the default answer; a value replaces it.
    std::function<bool(const Request&, std::string& answer)> override;

private:
    void serve();
    std::string answer(const Request& request) const;

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// The bytes of a request as the boot loader expects them: parameters with 0x0D and 0x1B escaped,
// the code, CR. Written here on its own, apart from the library's code.
std::string WireRequest(const std::string& params, std::uint8_t code);
std::string BigEndian32(std::uint32_t value);
