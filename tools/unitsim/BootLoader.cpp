/*
 * Simulates the unit's boot loader on the serial line: receive splits the incoming bytes into
 * requests, undoing escapes, and handle answers each by its code, reading and changing flash and
 * RAM images kept as byte vectors. Flash starts as 0xFF, programming only clears bits, and erasing
 * sets a sector or the whole flash back to 0xFF. Options delay replies, silence them from a
 * request number, swap them for garbage or refuse one write packet a set number of times. enter
 * resets the receive state; writeDumps saves both images when the caller asks.
 */
#include "tools/unitsim/BootLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "flashloader/BootLoaderContract.h"
#include "tools/unitsim/UnitFile.h"

namespace unitsim {

namespace {

constexpr std::uint8_t EndOfRequest = 0x0D;
constexpr std::uint8_t Escape = 0x1B;
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr char Garbage = 0x3F;

// Reads n bytes from at as one big-endian number, e.g. 01 02 gives 0x0102; the caller keeps at+n
// within bytes.
std::uint32_t BigEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// Appends the low n bytes of value, most significant first: 0x0102 with n 4 gives 00 00 01 02.
void PutBigEndian(std::string& out, std::uint32_t value, std::size_t n)
{
    for (std::size_t i = n; i-- > 0;)
        out += static_cast<char>(value >> (8 * i));
}

// The reply length of each request, for the garbage fault mode.
std::size_t ReplyLength(std::uint8_t code)
{
    // Unlisted codes get one byte, the size of Ack or Nak; 0x09 gets none, as handle never answers
    // it.
    switch (code) {
    case 0x00: return pyrolink::ProbeReplyLength;
    case 0x03: return 2;
    case 0x06: return 4;
    case 0x0C: return 59;
    case 0x0D:
    case 0x11: return 8;
    case 0x09: return 0;
    default: return 1;
    }
}

// A dump replaced whole; one that cannot be written is said so on standard error.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // An empty path means that dump was not asked for, which counts as success.
    if (path.empty())
        return true;
    const std::string why = ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!why.empty())
        std::fprintf(stderr, "unitsim: %s\n", why.c_str());
    return why.empty();
}

}  // namespace

// An image file is laid over the start of flash: bytes past the flash size are ignored, and a
// shorter image leaves the rest at 0xFF. Failing to open the image or the log throws.
BootLoader::BootLoader(const BootOptions& options)
    : options_(options), flash_(options.flashSize, 0xFF), ram_(options.ramSize, 0), width_(options.flashWidth)
{
    if (!options_.flashImage.empty()) {
        std::ifstream in(options_.flashImage, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + options_.flashImage);
        std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::copy_n(image.begin(), std::min(image.size(), flash_.size()), flash_.begin());
    }
    if (!options_.requestLog.empty()) {
        log_.open(options_.requestLog, std::ios::trunc);
        if (!log_)
            throw std::runtime_error("cannot write the boot log " + options_.requestLog + ": " + std::strerror(errno));
    }
}

void BootLoader::enter()
{
    // Drops any half-received request so bytes from before the hand-over cannot complete one.
    raw_.clear();
    unescaped_.clear();
    escape_ = false;
    rebootRequested_ = false;
}

// An escape byte is dropped and the next is stored less 0x80, so 1B 8D stores 0D as data instead
// of ending the request. At CR the last unescaped byte is the code and the rest are parameters.
std::vector<BootLoader::Reply> BootLoader::receive(std::string_view bytes)
{
    std::vector<Reply> replies;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        raw_.push_back(b);
        if (escape_) {
            unescaped_.push_back(static_cast<std::uint8_t>(b - 0x80));
            escape_ = false;
        } else if (b == Escape) {
            escape_ = true;
        } else if (b == EndOfRequest) {
            log(raw_);
            if (!unescaped_.empty()) {
                const std::uint8_t code = unescaped_.back();
                unescaped_.pop_back();
                ++requestCount_;
                std::string answer = handle(unescaped_, code);
                // silentFrom 0 turns silencing off; otherwise request number silentFrom and every
                // later one get no reply, though handle still acts on them.
                const bool silent = options_.silentFrom != 0 && requestCount_ >= options_.silentFrom;
                // The garbage reply has the real reply's length from ReplyLength, even where
                // handle returned nothing.
                if (options_.garbage)
                    answer.assign(ReplyLength(code), Garbage);
                if (!silent && !answer.empty())
                    replies.push_back({std::move(answer), replyDelay(code)});
            }
            raw_.clear();
            unescaped_.clear();
        } else {
            unescaped_.push_back(b);
        }
    }
    return replies;
}

std::chrono::milliseconds BootLoader::replyDelay(std::uint8_t code) const
{
    // Erase codes wait eraseMs and the base, start and width codes wait ackDelayMs; all others
    // reply at once.
    switch (code) {
    case 0x04:
    case 0x12:
    case 0x0E:
    case 0x16:
    case 0x07:
    case 0x14:
    case 0x10: return std::chrono::milliseconds(options_.eraseMs);
    case 0x08:
    case 0x0A:
    case 0x0B:
    case 0x1A: return std::chrono::milliseconds(options_.ackDelayMs);
    default: return std::chrono::milliseconds(0);
    }
}

std::string BootLoader::handle(const std::vector<std::uint8_t>& params, std::uint8_t code)
{
    // number(at) reads a big-endian 32-bit parameter, or 0 when fewer than four bytes remain from
    // at.
    const auto number = [&](std::size_t at) { return params.size() >= at + 4 ? BigEndianAt(params, at, 4) : 0u; };
    switch (code) {
    case 0x00: {  // probe: who is there
        std::string reply(1, Ack);
        reply += pyrolink::LoaderGreeting;
        reply += " v1.00";
        reply.resize(pyrolink::ProbeReplyLength, ' ');
        return reply;
    }
    // 0x02 writes RAM; the flash writes differ only in the access width, which must equal width_.
    case 0x02: return writePacket(params, false, 0);
    case 0x05: return writePacket(params, true, 1);
    case 0x13: return writePacket(params, true, 2);
    case 0x0F: return writePacket(params, true, 4);
    case 0x03: return flashId(2);
    case 0x11:
    case 0x0D: return flashId(8);
    case 0x04:
    case 0x12:
    case 0x0E:
    case 0x16:  // erase the whole flash, only behind its guard byte
        // Without exactly the guard byte as the one parameter, nothing is erased and no reply is
        // sent.
        if (params.size() != 1 || params[0] != pyrolink::EraseFlashGuard)
            return {};
        std::fill(flash_.begin(), flash_.end(), 0xFF);
        return std::string(1, Ack);
    case 0x07:
    case 0x14:
    case 0x10:
        if (params.size() != 4)
            return {};
        // An address outside flash erases nothing but is still acknowledged.
        eraseSectorAt(number(0));
        return std::string(1, Ack);
    case 0x06: {
        if (params.size() != 8)
            return {};
        std::string reply;
        PutBigEndian(reply, rangeChecksum(number(0), number(4)), 4);
        return reply;
    }
    case 0x08:
        if (params.size() != 4)
            return {};
        // Moves where flash appears in the address space; its contents stay as they are.
        options_.flashBase = number(0);
        return std::string(1, Ack);
    case 0x09:
        if (params.size() == 1 && params[0] == pyrolink::RebootGuard)
            rebootRequested_ = true;
        return {};
    case 0x0A:
    case 0x0B: return std::string(1, Ack);  // start the program: the simulated unit stays here
    case 0x0C:
        if (params.size() != 1)
            return {};
        return directoryEntry(params[0]);
    // Width 4 reports as 0, 2 as 1, any other as 2.
    case 0x19: return std::string(1, static_cast<char>(width_ == 4 ? 0 : width_ == 2 ? 1 : 2));
    case 0x1A:
        // Only 1, 2 or 4 change the width, yet every request gets an Ack.
        if (params.size() == 1 && (params[0] == 1 || params[0] == 2 || params[0] == 4))
            width_ = params[0];
        return std::string(1, Ack);
    default: return {};
    }
}

// Example: 3 data bytes at 0x1000 give 00 00 10 00, 00 09, the data, then the 8-bit sum of those 9
// bytes, 10 bytes in all.
std::string BootLoader::writePacket(const std::vector<std::uint8_t>& params, bool flash, std::uint8_t width)
{
    // address (4), count (2) = 6 + data length, data, sum of all of them.
    if (params.size() < 7)
        return std::string(1, Nak);
    const std::uint32_t address = BigEndianAt(params, 0, 4);
    const std::uint32_t count = BigEndianAt(params, 4, 2);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < params.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + params[i]);
    const std::uint32_t length = count - 6;
    // A count below 6 makes length wrap to a huge value, and whole then refuses the packet.
    const bool whole = count >= 6 && params.size() == count + 1 && sum == params.back();
    const bool fits = flash ? inFlash(address, length) && width == width_ : inRam(address, length);
    // The packet numbered refusePacket gets a Nak until refuseTimes refusals, of any cause, have
    // been counted for it.
    const bool refused = options_.refusePacket == packetNumber_ && refusals_ < options_.refuseTimes;
    if (!whole || !fits || refused) {
        ++refusals_;
        return std::string(1, Nak);
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t data = params[6 + i];
        if (flash)
            flash_[address - options_.flashBase + i] &= data;  // programming only clears bits
        else
            ram_[address - options_.ramBase + i] = data;
    }
    // Only an accepted packet advances the number, so a packet sent again after a Nak keeps its
    // number.
    ++packetNumber_;
    refusals_ = 0;
    return std::string(1, Ack);
}

std::string BootLoader::flashId(std::size_t replyLength) const
{
    const auto manufacturer = static_cast<char>(options_.flashId >> 8);
    const auto device = static_cast<char>(options_.flashId & 0xFF);
    if (replyLength == 2)
        return {manufacturer, device};
    // The wide reads return the id words of both byte lanes: manufacturer at 1, device at 5.
    std::string reply(8, '\0');
    reply[1] = manufacturer;
    reply[5] = device;
    return reply;
}

void BootLoader::eraseSectorAt(std::uint32_t address)
{
    if (!inFlash(address, 1))
        return;
    const std::uint32_t offset = address - options_.flashBase;
    // Rounds down to the sector start: with 4096-byte sectors, offset 0x1234 starts at 0x1000; the
    // last sector is cut at the flash end.
    const std::uint32_t start = offset / options_.flashSectorSize * options_.flashSectorSize;
    const std::uint32_t end = std::min<std::uint32_t>(start + options_.flashSectorSize, flash_.size());
    std::fill(flash_.begin() + start, flash_.begin() + end, 0xFF);
}

std::uint32_t BootLoader::rangeChecksum(std::uint32_t start, std::uint32_t length) const
{
    std::uint32_t sum = 0;
    // Wraps modulo 2^32; addresses outside flash and RAM add 0xFF each.
    for (std::uint32_t i = 0; i < length; ++i)
        sum += readByte(start + i);
    return sum;
}

std::string BootLoader::directoryEntry(std::uint8_t number) const
{
    // Walk the chain of blocks from the root block to the entry asked for.
    std::uint32_t block = options_.rootBlock;
    // A block whose length word is NoBlock counts as absent, and the walk stops at the first
    // absent block.
    bool present = readWord(block + BlockLengthOffset) != NoBlock;
    for (unsigned i = 0; present && i < number; ++i) {
        block = readWord(block + BlockNextOffset);
        present = block != NoBlock && inFlash(block, BlockNextOffset + 4) && readWord(block + BlockLengthOffset) != NoBlock;
    }
    std::string reply;
    // Number (2 bytes), then address, a present flag, length, entry, checksum and next (4 bytes
    // each, zero when absent), padded to 59 bytes.
    PutBigEndian(reply, number, 2);
    PutBigEndian(reply, present ? block : 0, 4);
    PutBigEndian(reply, present ? 1 : 0, 4);
    PutBigEndian(reply, present ? readWord(block + BlockLengthOffset) : 0, 4);
    PutBigEndian(reply, present ? readWord(block + BlockEntryOffset) : 0, 4);
    PutBigEndian(reply, present ? readWord(block + BlockChecksumOffset) : 0, 4);
    PutBigEndian(reply, present ? readWord(block + BlockNextOffset) : 0, 4);
    reply.resize(59, '\0');
    return reply;
}

std::uint8_t BootLoader::readByte(std::uint32_t address) const
{
    // Flash is tried first, so where flash and RAM overlap, flash is read.
    if (inFlash(address, 1))
        return flash_[address - options_.flashBase];
    if (inRam(address, 1))
        return ram_[address - options_.ramBase];
    return 0xFF;
}

std::uint32_t BootLoader::readWord(std::uint32_t address) const
{
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
        value = value << 8 | readByte(address + i);
    return value;
}

bool BootLoader::inFlash(std::uint32_t address, std::uint32_t length) const
{
    // The 64-bit sum keeps offset plus length from wrapping past 2^32 and passing the check.
    return address >= options_.flashBase && std::uint64_t(address - options_.flashBase) + length <= flash_.size();
}

bool BootLoader::inRam(std::uint32_t address, std::uint32_t length) const
{
    return address >= options_.ramBase && std::uint64_t(address - options_.ramBase) + length <= ram_.size();
}

void BootLoader::writeDumps()
{
    // Both dumps are tried even when the first fails; a failure stays in writeFailed_.
    const bool flash = WriteFile(options_.flashDump, flash_);
    const bool ram = WriteFile(options_.ramDump, ram_);
    writeFailed_ = writeFailed_ || !flash || !ram;
}

void BootLoader::log(const std::vector<std::uint8_t>& raw)
{
    if (!log_.is_open())
        return;
    // Each raw request, escapes and CR included, becomes one line of hex pairs: a probe logs as 00
    // 0D.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string line;
    for (std::uint8_t b : raw) {
        if (!line.empty())
            line += ' ';
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    // Flushing each line makes a write failure show at the request that caused it.
    log_ << line << '\n' << std::flush;
    // A request log with a line missing would tell a wrong story: the first one that does not
    // reach the file is said so, and the log ends there.
    if (!log_) {
        std::fprintf(stderr, "unitsim: cannot write the boot log %s: %s\n", options_.requestLog.c_str(), std::strerror(errno));
        log_.close();
        writeFailed_ = true;
    }
}

}  // namespace unitsim
