/*
 * Keeps the state that the worker writes and the caller reads: the status byte and the progress as
 * atomics, and the status and failure texts as fixed buffers, each behind its own mutex.
 * SetStatusText copies the text before it marks it new, so a caller who sees the mark finds the
 * text already in place.
 */
#include "flashloader/LoaderState.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace pyrolink {

std::atomic<std::uint8_t> StatusByte{0};
std::atomic<std::uint8_t> ProgressPercent{0};

namespace {

// The worker replaces the text while the caller may be copying it: a short lock keeps the two
// copies apart. The status byte itself is never locked.
std::mutex statusTextLock;
std::array<char, StatusTextSize> statusText{};

std::mutex errorTextLock;
std::array<char, ErrorTextSize> errorText{};

void CopyCut(std::string_view text, char* dest, std::size_t size)
{
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

}  // namespace

bool StopRequested()
{
    return (StatusByte.load() & 0x80) != 0;
}

void SetStatusText(std::string_view text)
{
    {
        std::lock_guard lock(statusTextLock);
        CopyCut(text, statusText.data(), statusText.size());
    }
    std::uint8_t current = StatusByte.load();
    // The loop retries only while bit 7 is clear, so a stop request or a 0xFF already written is
    // never replaced by the new-text mark.
    while ((current & 0x80) == 0 && !StatusByte.compare_exchange_weak(current, StatusNewText)) {
    }
}

std::uint32_t CopyStatusText(char* dest)
{
    std::lock_guard lock(statusTextLock);
    const std::size_t length = std::strlen(statusText.data());
    std::memcpy(dest, statusText.data(), length + 1);
    return static_cast<std::uint32_t>(length);
}

void RaiseProgress(std::uint8_t percent)
{
    std::uint8_t current = ProgressPercent.load();
    // The progress never falls: a lower percent leaves the value as it is.
    while (current < percent && !ProgressPercent.compare_exchange_weak(current, percent)) {
    }
}

void SetErrorText(std::string_view text)
{
    std::lock_guard lock(errorTextLock);
    CopyCut(text, errorText.data(), errorText.size());
}

std::string ErrorText()
{
    std::lock_guard lock(errorTextLock);
    return errorText.data();
}

}  // namespace pyrolink
