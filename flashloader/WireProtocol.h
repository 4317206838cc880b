#pragma once
// The boot loader's request protocol: parameter bytes (0x0D and 0x1B escaped, numbers most
// significant byte first), one request code, CR; each answered by a short reply or by nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "flashloader/LoaderState.h"

namespace pyrolink {

class SerialPort;

namespace request {
inline constexpr std::uint8_t Probe = 0x00;
inline constexpr std::uint8_t WriteRam = 0x02;
inline constexpr std::uint8_t FlashId8 = 0x03;
inline constexpr std::uint8_t EraseFlash8 = 0x04;
inline constexpr std::uint8_t WriteFlash8 = 0x05;
inline constexpr std::uint8_t RangeChecksum = 0x06;
inline constexpr std::uint8_t EraseSector8 = 0x07;
inline constexpr std::uint8_t SetFlashBase = 0x08;
inline constexpr std::uint8_t Reboot = 0x09;
inline constexpr std::uint8_t GoBlock = 0x0A;
inline constexpr std::uint8_t GoAddress = 0x0B;
inline constexpr std::uint8_t DirectoryEntry = 0x0C;
inline constexpr std::uint8_t FlashId32 = 0x0D;
inline constexpr std::uint8_t EraseFlash32 = 0x0E;
inline constexpr std::uint8_t WriteFlash32 = 0x0F;
inline constexpr std::uint8_t EraseSector32 = 0x10;
inline constexpr std::uint8_t FlashId16 = 0x11;
inline constexpr std::uint8_t EraseFlash16 = 0x12;
inline constexpr std::uint8_t WriteFlash16 = 0x13;
inline constexpr std::uint8_t EraseSector16 = 0x14;
inline constexpr std::uint8_t EraseFlashAny = 0x16;
inline constexpr std::uint8_t MemoryWidth = 0x19;
inline constexpr std::uint8_t SetFlashWidth = 0x1A;
}  // namespace request

inline constexpr std::uint32_t ReplyTimeoutMs = 1000;
inline constexpr std::uint32_t FlashWriteTimeoutMs = 10000;
inline constexpr std::uint32_t EraseTimeoutMs = 20000;

// The width query's failure value (bit 7 set).
inline constexpr std::uint8_t WidthQueryFailed = 0xFC;

inline bool WidthFailed(std::uint8_t width)
{
    return (width & 0x80) != 0;
}

// The bytes of one request as they go on the wire.
class Request {
public:
    Request& Escaped(const std::uint8_t* bytes, std::size_t n);
    Request& Escaped(std::uint8_t b) { return Escaped(&b, 1); }
    // The n low bytes of number, most significant first, escaped.
    Request& EscapedNumber(std::uint32_t number, std::size_t n);
    // A request code or a CR: never escaped.
    Request& Raw(std::uint8_t b);
    Request& Cr() { return Raw(0x0D); }
    // Writes what has been collected in one write and starts afresh.
    void Send(SerialPort& port);

private:
    std::vector<std::uint8_t> bytes_;
};

std::uint8_t ByteSum(const std::uint8_t* bytes, std::size_t n);

// Waits ms milliseconds; true as soon as a stop request is seen.
bool WaitMs(std::uint32_t ms);

// 4, 2 or 1; WidthQueryFailed with the reason in ErrorText.
std::uint8_t QueryMemoryWidth(SerialPort& port);

// Writes n data bytes at address into RAM or (flash) into flash of the given width, up to four
// attempts.
Result WritePacket(SerialPort& port, std::uint32_t address, const std::uint8_t* data, std::size_t n,
                   bool flash, std::uint8_t width);

struct DirectoryEntry {
    std::array<std::uint32_t, 6> word{};
    std::uint32_t BlockAddress() const { return word[0]; }
    std::uint32_t ChecksumLength() const { return word[2]; }
};
enum class EntryStatus { Present, Timeout, NoEntry };
EntryStatus ReadDirectoryEntry(SerialPort& port, std::uint8_t number, DirectoryEntry& entry);

// Whether the boot loader answers at 38400 baud.
bool ProbeLoader(SerialPort& port);

// "setloader": switch a unit from its configuration mode into its boot loader.
Result CmdSetLoader(SerialPort& port);

}  // namespace pyrolink
