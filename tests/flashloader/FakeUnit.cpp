/*
 * Simulates a unit on a pseudo-terminal for loader tests. The constructor opens a master/slave
 * pair, sets the slave to raw mode, and starts a thread that reads the master. The thread undoes
 * the escape encoding, splits requests at carriage return with the last byte taken as the code,
 * records each one under lock_, and writes the reply from the override or, failing that, from
 * answer(). WireRequest and PacketRequest build the same encoding on the test side, and packets()
 * decodes recorded packets back into address and payload. The destructor sets stop_ and joins the
 * thread before closing both descriptors; the thread's 10 ms poll lets it notice stop_.
 */
#include "tests/flashloader/FakeUnit.h"
#include "tests/flashloader/FakeUnitTest.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "flashloader/BootLoaderContract.h"

// Bytes 0x0D and 0x1B are sent as 0x1B followed by the byte plus 0x80, so 0x0D becomes 1B 8D. The
// code byte is escaped only when it is 0x0D. A final carriage return ends the request.
std::string WireRequest(const std::string& params, std::uint8_t code)
{
    std::string out;
    for (char c : params) {
        if (c == '\x0D' || c == '\x1B') {
            out += '\x1B';
            out += static_cast<char>(static_cast<std::uint8_t>(c) + 0x80);
        } else {
            out += c;
        }
    }
    if (code == 0x0D)
        out += "\x1B\x8D";
    else
        out += static_cast<char>(code);
    return out + '\r';
}

std::string BigEndian32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

FakeUnit::FakeUnit()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ::ptsname(master_);
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode lets carriage returns and escape bytes pass through the terminal unchanged.
    termios settings{};
    ::tcgetattr(slave_, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(slave_, TCSANOW, &settings);
    thread_ = std::thread([this] { serve(); });
}

FakeUnit::~FakeUnit()
{
    stop_ = true;
    thread_.join();
    ::close(slave_);
    ::close(master_);
}

std::vector<FakeUnit::Request> FakeUnit::requests() const
{
    std::lock_guard lock(lock_);
    return requests_;
}

// Waits at most about one second (100 × 10 ms) and returns without error even if fewer requests
// arrived.
void FakeUnit::waitForRequests(std::size_t n) const
{
    for (int i = 0; i < 100 && requests().size() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::vector<std::string> FakeUnit::rawRequests() const
{
    std::vector<std::string> raw;
    for (const auto& request : requests())
        raw.push_back(request.raw);
    return raw;
}

std::vector<FakeUnit::Packet> FakeUnit::packets() const
{
    std::vector<Packet> packets;
    for (const auto& r : requests()) {
        // A packet has a 4-byte address, a 2-byte count and a trailing sum byte, hence at least 7
        // bytes. The payload is everything between the count and the sum.
        if ((r.code == 0x02 || r.code == 0x05 || r.code == 0x13 || r.code == 0x0F) && r.params.size() >= 7) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(r.params.data());
            const std::uint32_t address = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
            packets.push_back({address, r.params.substr(6, r.params.size() - 7), r.code});
        }
    }
    return packets;
}

void FakeUnit::serve()
{
    Request current;
    bool escape = false;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        char chunk[512];
        const ssize_t got = ::read(master_, chunk, sizeof chunk);
        for (ssize_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            current.raw += c;
            // The byte after an escape is restored by subtracting 0x80.
            if (escape) {
                current.params += static_cast<char>(static_cast<std::uint8_t>(c) - 0x80);
                escape = false;
            } else if (c == '\x1B') {
                escape = true;
            } else if (c == '\r') {
                // A lone carriage return leaves params empty and the request's default code.
                if (!current.params.empty()) {
                    current.code = static_cast<std::uint8_t>(current.params.back());
                    current.params.pop_back();
                }
                {
                    std::lock_guard lock(lock_);
                    requests_.push_back(current);
                }
                std::string reply;
                if (!override || !override(current, reply))
                    reply = answer(current);
                // The library clears its receive buffer after sending these requests, as a unit
                // behind a real line cannot answer that fast: neither does this one.
                if (const std::uint8_t c = current.code; c == 0x08 || c == 0x0A || c == 0x0B || c == 0x1A || c == 0x04
                                                         || c == 0x12 || c == 0x0E || c == 0x16)
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                // An empty reply, such as the one for code 0x09, writes nothing.
                if (!reply.empty()) {
                    [[maybe_unused]] const auto written = ::write(master_, reply.data(), reply.size());
                }
                current = {};
            } else {
                current.params += c;
            }
        }
    }
}

std::string FakeUnit::answer(const Request& request) const
{
    switch (request.code) {
    case 0x00: {
        // The greeting is padded with spaces to the fixed probe reply length.
        std::string reply = "\x06" + std::string(pyrolink::LoaderGreeting) + " fake";
        reply.resize(pyrolink::ProbeReplyLength, ' ');
        return reply;
    }
    case 0x19: return std::string(1, static_cast<char>(widthReply));
    case 0x03: return {static_cast<char>(flashId >> 8), static_cast<char>(flashId)};
    case 0x11:
    case 0x0D: {
        std::string reply(8, '\0');
        reply[1] = static_cast<char>(flashId >> 8);
        reply[5] = static_cast<char>(flashId);
        return reply;
    }
    case 0x06: return BigEndian32(checksum);
    case 0x0C: {
        // A block index beyond the list gets zero for its address, flag and length.
        const auto n = request.params.empty() ? 0u : static_cast<std::uint8_t>(request.params[0]);
        const bool present = n < blocks.size();
        std::string reply = {'\0', static_cast<char>(n)};
        reply += BigEndian32(present ? blocks[n] : 0);
        reply += BigEndian32(present ? 1 : 0);
        reply += BigEndian32(present ? blockLength : 0);
        reply += std::string(12, '\0');
        reply += std::string(33, '\0');
        return reply;
    }
    case 0x09: return {};
    default: return "\x06";
    }
}

std::string PacketRequest(std::uint32_t address, const std::string& data, std::uint8_t code)
{
    // The count covers the 4 address bytes, the 2 count bytes and the data. 64 data bytes give 70,
    // sent as 00 46; the 8-bit sum covers all these bytes.
    const auto count = static_cast<std::uint16_t>(data.size() + 6);
    std::string params = BigEndian32(address) + static_cast<char>(count >> 8) + static_cast<char>(count) + data;
    std::uint8_t sum = 0;
    for (char c : params)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    return WireRequest(params + static_cast<char>(sum), code);
}
