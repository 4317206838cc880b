/*
 * Implements the serial port on a POSIX terminal device. Open takes a device path as is or
 * resolves a COM name through the registry's device map, opens it non-blocking and exclusive, and
 * sets raw 8-bit mode with no flow control. Reads go through the port's own ring: RxEmpty refills
 * it from the driver, at most 100 bytes at a time with each refill waiting up to 10 ms, and Read
 * loops on that until its bytes arrive or its time-out passes. Writes go straight to the device
 * and wait for room until a deadline that grows with the length.
 */
#include "flashloader/SerialPort.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/registry/Registry.h"

namespace pyrolink {

namespace {

using Clock = std::chrono::steady_clock;

// Read interval of the driver: a read that finds nothing waits this long for a byte.
constexpr int ReadIntervalMs = 10;
constexpr std::size_t MaxBytesPerFill = 100;

speed_t SpeedCode(std::uint32_t baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 57600: return B57600;
    case 115200: return B115200;
    // Any rate not listed, 38400 included, maps to B38400, while baud_ still records the value
    // asked for.
    default: return B38400;
    }
}

// "COMn" or "COMn:" with n from 1; 0 for any other name.
int ComNumber(const std::string& name)
{
    std::string text = name;
    if (!text.empty() && text.back() == ':')
        text.pop_back();
    // The prefix matches in any case, and every following character must be a decimal digit:
    // "com12:" gives 12, while "COM" alone, "COMx" or six digits give 0.
    if (text.size() < 4 || !std::equal(text.begin(), text.begin() + 3, "COM",
                                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
        return 0;
    int n = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])) || n > 9999)
            return 0;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

}  // namespace

std::optional<std::string> ResolvePortName(const std::string& name)
{
    // A name that is not a COM name, COM0 included, is used unchanged as the device path.
    if (ComNumber(name) == 0)
        return name;
    std::string path = kfreg::PortDevicePath(name);
    if (path.empty())
        return std::nullopt;
    return path;
}

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::Open(const std::string& name, std::uint32_t baud, int stopBits)
{
    failed_ = false;
    // Any port already open is closed before the new one is tried; failed_ is reset first because
    // Close leaves it alone.
    Close();
    const auto path = ResolvePortName(name);
    if (path)
        fd_ = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // fd_ stays -1 when the name did not resolve, so this one test covers both failures.
    if (fd_ < 0) {
        failed_ = true;
        return false;
    }
    // Not shared: nobody else opens the device while we hold it.
    ::ioctl(fd_, TIOCEXCL);

    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) {
        Close();
        failed_ = true;
        return false;
    }
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL
                                               | IXON | IXOFF | IXANY | INPCK);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS | CSTOPB);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    if (stopBits == 2)
        settings.c_cflag |= CSTOPB;
    // With VMIN and VTIME at 0, read returns at once with whatever is there; the waiting is done
    // by poll in FillRxBuffer.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    const speed_t speed = SpeedCode(baud);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    baud_ = baud;
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0) {
        Close();
        failed_ = true;
        return false;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);  // refused by pseudo-terminals: they have no modem lines
    writeIndex_ = readIndex_ = 0;
    return true;
}

void SerialPort::Close()
{
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

void SerialPort::Purge()
{
    if (fd_ >= 0)
        ::tcflush(fd_, TCIFLUSH);
    writeIndex_ = readIndex_ = 0;
}

void SerialPort::SetBaudRate(std::uint32_t baud)
{
    if (fd_ < 0)
        return;
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return;
    const speed_t speed = SpeedCode(baud);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    ::tcsetattr(fd_, TCSANOW, &settings);
    baud_ = baud;
}

void SerialPort::SetDtr(bool on)
{
    if (fd_ < 0)
        return;
    int line = TIOCM_DTR;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);  // a pseudo-terminal refuses: nothing to do
}

void SerialPort::FillRxBuffer()
{
    if (fd_ < 0)
        return;
    // The ring keeps at most RingSize - 1 unread bytes; what does not fit stays in the driver.
    const std::size_t unread = (writeIndex_ - readIndex_) % RingSize;
    // Capping the room at RingSize - 1 - unread keeps the ring from ever filling completely, so
    // equal indices always mean empty.
    const std::size_t room = std::min(MaxBytesPerFill, RingSize - 1 - unread);
    if (room == 0)
        return;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ReadIntervalMs) <= 0 || (p.revents & POLLIN) == 0) {
        // On a hang-up, poll returns at once; the extra wait keeps each empty attempt at about 10
        // ms so that Read's time-out loop does not spin.
        if (p.revents & (POLLHUP | POLLERR))
            ::poll(nullptr, 0, ReadIntervalMs);  // nobody on the line: still wait like an idle read
        return;
    }
    std::uint8_t chunk[MaxBytesPerFill];
    const ssize_t got = ::read(fd_, chunk, room);
    // A failed read returns a negative count, so nothing is stored.
    for (ssize_t i = 0; i < got; ++i) {
        ring_[writeIndex_ % RingSize] = chunk[i];
        writeIndex_ = (writeIndex_ + 1) % RingSize;
    }
}

bool SerialPort::RxEmpty()
{
    if (writeIndex_ == readIndex_)
        FillRxBuffer();
    return writeIndex_ == readIndex_;
}

int SerialPort::Read(std::uint8_t* dest, std::size_t n, std::uint32_t timeoutMs)
{
    const auto t0 = Clock::now();
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    for (std::size_t i = 0; i < n; ++i) {
        while (RxEmpty()) {
            // The time-out is counted from the start of the call for all n bytes together, not per
            // byte.
            if (Clock::now() - t0 > timeout)
                return 1;
        }
        dest[i] = ring_[readIndex_];
        readIndex_ = (readIndex_ + 1) % RingSize;
    }
    return 0;
}

int SerialPort::ReadReversed(std::uint8_t* dest, std::size_t n, std::uint32_t timeoutMs)
{
    if (Read(dest, n, timeoutMs) != 0)
        return 1;
    std::reverse(dest, dest + n);
    return 0;
}

std::optional<std::uint32_t> SerialPort::ReadNumber(std::size_t n, std::uint32_t timeoutMs)
{
    std::uint8_t bytes[4] = {};
    // For n below 4, the high bytes stay zero: 0x12 then 0x34 are reversed to 0x34, 0x12 and give
    // 0x1234.
    if (n > 4 || ReadReversed(bytes, n, timeoutMs) != 0)
        return std::nullopt;
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
           | std::uint32_t(bytes[3]) << 24;
}

void SerialPort::WriteString(const char* text)
{
    WriteBytes(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
}

void SerialPort::WriteByte(std::uint8_t b)
{
    WriteBytes(&b, 1);
}

void SerialPort::WriteBytes(const std::uint8_t* bytes, std::size_t n)
{
    if (fd_ < 0)
        return;
    // Write time-out: 10 ms per byte plus 100 ms. Whether the write succeeded is not looked at.
    const auto deadline = Clock::now() + std::chrono::milliseconds(10 * n + 100);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd_, bytes + done, n - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        // Any error other than a full buffer or an interrupted call ends the write without a
        // report.
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}

}  // namespace pyrolink
