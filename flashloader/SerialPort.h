#pragma once
// The library's serial port: opens a device with the boot loader's line settings, keeps received
// bytes in a ring of its own and offers byte writes and timed reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pyrolink {

// "COMn:" (or "COMn") names the device that the machine's serial-device map lists as COMn; any
// other name is taken as a device path. No value when a COM name has no device.
std::optional<std::string> ResolvePortName(const std::string& name);

class SerialPort {
public:
    static constexpr std::size_t RingSize = 1024;

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the named port raw, 8 data bits, no parity, no flow control, DTR and RTS on.
    // stopBits is 1 or 2. Returns false (and Failed() is true) when it cannot be opened.
    bool Open(const std::string& name, std::uint32_t baud, int stopBits);
    bool Failed() const { return failed_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    void Purge();
    void SetBaudRate(std::uint32_t baud);
    // DTR on for true. A pseudo-terminal has no modem lines; its refusal is harmless.
    void SetDtr(bool on);

    // Takes n bytes into dest, first byte first. 0 when all arrived, 1 as soon as more than
    // timeoutMs passed since the call began while a byte is still missing (bytes taken stay taken).
    int Read(std::uint8_t* dest, std::size_t n, std::uint32_t timeoutMs);
    // The same, but the first byte received goes to the last place: a big-endian number of n
    // bytes becomes a native one.
    int ReadReversed(std::uint8_t* dest, std::size_t n, std::uint32_t timeoutMs);
    // A big-endian number of n (at most 4) bytes; no value on a time-out.
    std::optional<std::uint32_t> ReadNumber(std::size_t n, std::uint32_t timeoutMs);

    void WriteString(const char* text);
    void WriteByte(std::uint8_t b);
    void WriteBytes(const std::uint8_t* bytes, std::size_t n);

private:
    bool RxEmpty();
    void FillRxBuffer();
    bool ApplySettings();

    int fd_ = -1;
    bool failed_ = false;
    std::uint32_t baud_ = 38400;
    std::array<std::uint8_t, RingSize> ring_{};
    std::uint32_t writeIndex_ = 0;
    std::uint32_t readIndex_ = 0;
};

}  // namespace pyrolink
