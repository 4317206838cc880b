#pragma once
// The state shared by the caller's thread and the load's worker thread: the status byte, the
// status text, the progress and the text of the last failure; and the result codes with which
// every command of a load ends.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pyrolink {

// Status byte values.
inline constexpr std::uint8_t StatusRunning = 0;       // a load runs, nothing new
inline constexpr std::uint8_t StatusNewText = 1;       // a new status text waits
inline constexpr std::uint8_t StatusStopRequest = 254; // the caller's stop request (any bit-7 value)
inline constexpr std::uint8_t StatusFinished = 0xFF;   // the load has ended

inline constexpr std::size_t StatusTextSize = 128; // 127 characters and a terminating zero
inline constexpr std::size_t ErrorTextSize = 80;   // 79 characters and a terminating zero
inline constexpr std::size_t CommandLineSize = 160;

// The result byte of a command: 0 success, 1 to 16 failure (the text is in ErrorText), 255 stop.
enum class Result : std::uint8_t {
    Ok = 0,
    Timeout = 1,
    Syntax = 2,
    ChecksumMismatch = 3,
    CannotOpenFile = 4,
    BadArgument = 5,
    InvalidDirectoryBlock = 6,
    InvalidResponse = 7,
    Unrecognized = 8,
    Alignment = 9,
    OutOfMemory = 10,
    MissingHeaderOrAddress = 11,
    SRecordFormat = 12,
    Failed = 13,
    UserStop = 14,
    UnsupportedFlash = 15,
    PatternLength = 16,
    End = 255,
};

inline bool Failed(Result r)
{
    return r != Result::Ok && r != Result::End;
}

extern std::atomic<std::uint8_t> StatusByte;
extern std::atomic<std::uint8_t> ProgressPercent;

// Whether the caller asked the load to stop (bit 7 of the status byte; 0xFF counts as well).
bool StopRequested();

// Publishes a status text (cut to 127 characters) and, unless a stop request or the end is
// pending, marks it new. The test of bit 7 and the write of "new text" are one atomic step.
void SetStatusText(std::string_view text);

// Copies the status text with its terminating zero into dest (128 bytes); returns its length.
std::uint32_t CopyStatusText(char* dest);

// One poll of the status channel by the caller: reads the status byte, then copies the text.
// In this order a text published between the two reads is the one copied, and its "new text"
// mark stays for the next poll. The other way round the caller would take the mark together with
// the older text, clear it, and never see the newer text.
template <typename ReadStatus, typename CopyText>
std::uint8_t PollStatus(ReadStatus readStatus, CopyText copyText)
{
    const std::uint8_t status = readStatus();
    copyText();
    return status;
}

// Raises the progress to at least percent.
void RaiseProgress(std::uint8_t percent);

// The text of the last failure, cut to 79 characters. Written by the worker only.
void SetErrorText(std::string_view text);
std::string ErrorText();

}  // namespace pyrolink
