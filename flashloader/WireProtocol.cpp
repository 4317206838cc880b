/*
 * Builds boot loader requests, sends them over a SerialPort and reads the replies. Request gathers
 * escaped parameter bytes, then a raw request code and CR, and Send writes them all in one write.
 * Each exchange function purges the port first so that a stale byte cannot be taken as its reply.
 * Failures leave their reason through SetErrorText, and stop requests are seen through
 * StopRequested; both are state shared with code outside these functions. CmdSetLoader moves a
 * unit from configuration mode at 9600 baud to its loader at 38400 baud, calling ProbeLoader
 * before, during and after the switch.
 */
#include "flashloader/WireProtocol.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "flashloader/BootLoaderContract.h"
#include "flashloader/SerialPort.h"

namespace pyrolink {

namespace {

// Parameter bytes equal to EscapeByte or CarriageReturn are sent as EscapeByte followed by the
// byte plus 0x80, so a bare CarriageReturn on the wire only ever ends a request.
constexpr std::uint8_t EscapeByte = 0x1B;
constexpr std::uint8_t CarriageReturn = 0x0D;
// The one reply byte that means a packet was taken; WritePacket counts any other byte as a
// refusal.
constexpr std::uint8_t Accepted = 0x06;

// The loader talks at LoaderBaud and the unit's configuration mode at ConfigModeBaud; CmdSetLoader
// switches the port between them.
constexpr std::uint32_t LoaderBaud = 38400;
constexpr std::uint32_t ConfigModeBaud = 9600;

// Command 11 of the unit's configuration mode, no payload, packet number 0: leave for the boot
// loader. DLE STX, version 1, length 3, packet 0, code 11, sum 0x0031, DLE ETX.
constexpr std::uint8_t SwitchToLoaderFrame[] = {0x10, 0x12, 0x01, 0x00, 0x03, 0x00, 0x00, 0x0B, 0x00, 0x31, 0x10, 0x03};
constexpr std::uint8_t WakeUpAck[] = {0x10, 0x06};
// Bytes read as the unit's answer to the wake-up string; only their timely arrival counts, not
// their content.
constexpr std::size_t WakeUpReplyLength = 12;

}  // namespace

// For example, 0x0D becomes 0x1B 0x8D and 0x1B becomes 0x1B 0x9B; every other byte goes in
// unchanged. An n of 0 appends nothing.
Request& Request::Escaped(const std::uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == CarriageReturn || b == EscapeByte) {
            bytes_.push_back(EscapeByte);
            bytes_.push_back(static_cast<std::uint8_t>(b + 0x80));
        } else {
            bytes_.push_back(b);
        }
    }
    return *this;
}

Request& Request::EscapedNumber(std::uint32_t number, std::size_t n)
{
    // Counts i down from n-1 to 0, so the most significant byte goes first: number 0x1234 with n 2
    // gives 0x12 then 0x34, each escaped on its own.
    for (std::size_t i = n; i-- > 0;)
        Escaped(static_cast<std::uint8_t>(number >> (8 * i)));
    return *this;
}

Request& Request::Raw(std::uint8_t b)
{
    bytes_.push_back(b);
    return *this;
}

void Request::Send(SerialPort& port)
{
    port.WriteBytes(bytes_.data(), bytes_.size());
    bytes_.clear();
}

// The sum wraps modulo 256 in the uint8_t: {0xF0, 0x20} gives 0x10, and an n of 0 gives 0.
std::uint8_t ByteSum(const std::uint8_t* bytes, std::size_t n)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum;
}

// Sleeps in slices of at most 10 ms so a stop request is noticed quickly, and returns false once
// the deadline passes. If a stop is already requested, it returns true without sleeping; otherwise
// an ms of 0 returns false at once.
bool WaitMs(std::uint32_t ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!StopRequested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(10)));
    }
    return true;
}

std::uint8_t QueryMemoryWidth(SerialPort& port)
{
    port.Purge();
    Request().Raw(request::MemoryWidth).Cr().Send(port);
    std::uint8_t reply = 0;
    if (port.Read(&reply, 1, ReplyTimeoutMs) != 0) {
        SetErrorText("Timeout waiting for Memory Id");
        return WidthQueryFailed;
    }
    // The reply is a code, not a width: 0 means 4-byte memory, 1 means 2-byte and 2 means 1-byte.
    switch (reply) {
    case 0: return 4;
    case 1: return 2;
    case 2: return 1;
    default:
        // The cast to signed makes a reply of 0xFF read as -1 in the text.
        SetErrorText("Bad Alignment " + std::to_string(static_cast<std::int8_t>(reply)));
        return WidthQueryFailed;
    }
}

Result WritePacket(SerialPort& port, std::uint32_t address, const std::uint8_t* data, std::size_t n,
                   bool flash, std::uint8_t width)
{
    // RAM writes use one code whatever the width; flash writes use the code that matches the width
    // QueryMemoryWidth reported.
    std::uint8_t code = request::WriteRam;
    if (flash) {
        switch (width) {
        case 1: code = request::WriteFlash8; break;
        case 2: code = request::WriteFlash16; break;
        case 4: code = request::WriteFlash32; break;
        default:
            // No write request exists for this width (the width query failed): the text of the
            // failed query stays.
            return Result::Alignment;
        }
    }
    // The count includes the six header bytes, so an n of 10 gives 16; the cast keeps only 16
    // bits.
    const auto count = static_cast<std::uint16_t>(n + 6);
    const std::uint8_t head[6] = {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                                  static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address),
                                  static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    // The checksum covers the unescaped header and data. For example, address 0x00012345 with n 10
    // gives the header 00 01 23 45 00 10, which sums to 0x79 before the data bytes are added.
    const std::uint8_t sum = static_cast<std::uint8_t>(ByteSum(head, 6) + ByteSum(data, n));
    const std::uint32_t timeout = flash ? FlashWriteTimeoutMs : ReplyTimeoutMs;

    port.Purge();
    // Sends up to four times. Each refusal purges the port, the second refusal also drains it
    // until silence, and the fourth returns Failed.
    for (int attempts = 4, refusals = 0;;) {
        Request().Escaped(head, 6).Escaped(data, n).Escaped(sum).Raw(code).Cr().Send(port);
        // Set before the read so that a Timeout return carries this text.
        SetErrorText("Communications Timeout Error");
        std::uint8_t reply = 0;
        if (port.Read(&reply, 1, timeout) != 0)
            return Result::Timeout;
        // Checked after a reply byte arrives and before the byte is judged, so a stop wins even
        // over an accepted packet.
        if (StopRequested()) {
            SetErrorText("User Forced Termination");
            return Result::UserStop;
        }
        if (reply == Accepted)
            return Result::Ok;
        port.Purge();
        // refusals reaches 2 only once, so the drain happens at most once per packet.
        if (++refusals == 2) {
            // Let the unit finish whatever it is still sending: wait for a second of silence.
            std::uint8_t dropped = 0;
            // Each byte read starts the one-second wait again; the loop ends on the first read
            // that times out.
            while (port.Read(&dropped, 1, ReplyTimeoutMs) == 0) {
            }
        }
        if (--attempts == 0) {
            // The address is printed as signed, so addresses at or above 0x80000000 show as
            // negative numbers.
            SetErrorText("Failed at address " + std::to_string(static_cast<long>(static_cast<std::int32_t>(address))));
            return Result::Failed;
        }
    }
}

EntryStatus ReadDirectoryEntry(SerialPort& port, std::uint8_t number, DirectoryEntry& entry)
{
    port.Purge();
    Request().Escaped(number).Raw(request::DirectoryEntry).Cr().Send(port);
    SetErrorText("\n\rError Timeout");
    std::uint8_t head[2];
    // The reply is two leading bytes (skipped), six numbers read with ReadNumber(4, ...), then 33
    // trailing bytes (skipped). If any part is missing the result is Timeout with the text set
    // above, and entry may then be partly filled.
    if (port.Read(head, sizeof head, ReplyTimeoutMs) != 0)
        return EntryStatus::Timeout;
    for (auto& word : entry.word) {
        const auto value = port.ReadNumber(4, ReplyTimeoutMs);
        if (!value)
            return EntryStatus::Timeout;
        word = *value;
    }
    std::uint8_t tail[33];
    if (port.Read(tail, sizeof tail, ReplyTimeoutMs) != 0)
        return EntryStatus::Timeout;
    // A second word of zero marks an unused directory slot.
    return entry.word[1] == 0 ? EntryStatus::NoEntry : EntryStatus::Present;
}

bool ProbeLoader(SerialPort& port)
{
    // Leaves the port at LoaderBaud whatever the outcome, so callers that need the
    // configuration-mode rate must set it again.
    port.SetBaudRate(LoaderBaud);
    port.Purge();
    Request().Raw(request::Probe).Cr().Send(port);
    std::uint8_t reply[ProbeReplyLength];
    if (port.Read(reply, sizeof reply, ReplyTimeoutMs) != 0) {
        port.Purge();
        return false;
    }
    // The first reply byte is skipped; the greeting may sit anywhere in the rest.
    const std::string_view text(reinterpret_cast<const char*>(reply) + 1, sizeof reply - 1);
    return text.find(LoaderGreeting) != std::string_view::npos;
}

Result CmdSetLoader(SerialPort& port)
{
    // Set up front so that every Failed or Timeout return below carries it.
    SetErrorText("\n\rUnable to enter Loader Mode !");
    // tries is shared by both loops: the switch loop gets only the tries the wake-up loop left, so
    // one failed wake-up leaves two switch attempts.
    int tries = 3;
    if (ProbeLoader(port))
        return Result::Ok;

    // Wake the unit in its configuration mode: a DTR pulse, then "@@@".
    port.SetBaudRate(ConfigModeBaud);
    bool awake = false;
    while (!awake && tries > 0) {
        port.SetDtr(false);
        // WaitMs returns true on a stop request, and the command then ends as Timeout.
        if (WaitMs(250))
            return Result::Timeout;
        RaiseProgress(10);
        port.SetDtr(true);
        if (WaitMs(1000))
            return Result::Timeout;
        ProgressPercent = 65;
        port.Purge();
        port.WriteString("@@@");
        std::uint8_t reply[WakeUpReplyLength];
        // Any 12 bytes arriving within the timeout count as the unit being awake.
        if (port.Read(reply, sizeof reply, ReplyTimeoutMs) == 0) {
            port.WriteBytes(WakeUpAck, sizeof WakeUpAck);
            awake = true;
        } else {
            port.Purge();
            --tries;
        }
    }
    if (!awake)
        return Result::Failed;

    // Ask it to leave for its boot loader until the loader answers.
    ProgressPercent = 85;
    bool switched = false;
    while (!switched && tries > 0) {
        if (WaitMs(100))
            return Result::Timeout;
        port.WriteBytes(SwitchToLoaderFrame, sizeof SwitchToLoaderFrame);
        if (WaitMs(100))
            return Result::Timeout;
        // ProbeLoader has moved the port to LoaderBaud, so on failure the rate goes back to
        // ConfigModeBaud before the frame is sent again.
        if (ProbeLoader(port)) {
            switched = true;
        } else {
            if (WaitMs(100))
                return Result::Timeout;
            port.SetBaudRate(ConfigModeBaud);
            port.Purge();
            --tries;
        }
    }
    if (!switched)
        return Result::Failed;
    // After a successful probe, waits 700 ms, then sets LoaderBaud and purges so that whatever
    // arrived meanwhile is not read as a later reply.
    if (WaitMs(700))
        return Result::Timeout;
    port.SetBaudRate(LoaderBaud);
    port.Purge();
    ProgressPercent = 100;
    return Result::Ok;
}

}  // namespace pyrolink
