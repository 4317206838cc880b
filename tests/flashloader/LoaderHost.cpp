/*
 * Supplies what the flash library needs from its host program and drives loads as a polling caller
 * would. The exported message box records each box and can block the library's thread until
 * HoldMessageBoxes(false). RunLoad clears old boxes, starts the script with FlashLoad, then
 * PollLoad polls GetDllStatus until status 0xFF or the deadline, collecting texts, progress
 * changes and the boxes shown. LoadThrough wraps this between InitCom and CloseCom.
 */
#include "tests/flashloader/LoaderHost.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <QFile>

#include "flashloader/Pyrolink.h"

namespace {

// boxLock guards both boxes and boxesHeld; holdEnded wakes box calls waiting for a hold to end.
std::mutex boxLock;
std::vector<MessageBoxShown> boxes;
bool boxesHeld = false;
std::condition_variable holdEnded;

}  // namespace

// The host's message box, found by the library with dlsym.
extern "C" __attribute__((visibility("default"))) void PyrolinkHostMessageBox(const char* text, const char* title)
{
    std::unique_lock lock(boxLock);
    boxes.push_back({text ? text : "", title ? title : ""});
    // The box is stored before waiting, so a test sees it while the library's load is still
    // stalled in this call.
    holdEnded.wait(lock, [] { return !boxesHeld; });
}

void HoldMessageBoxes(bool held)
{
    {
        std::lock_guard lock(boxLock);
        boxesHeld = held;
    }
    holdEnded.notify_all();
}

std::vector<MessageBoxShown> TakeMessageBoxes()
{
    std::lock_guard lock(boxLock);
    return std::exchange(boxes, {});
}

LoadOutcome RunLoad(const std::string& script, std::chrono::milliseconds timeout, const PollHook& hook)
{
    // Drops boxes left from an earlier load, so the outcome holds only this load's boxes.
    TakeMessageBoxes();
    FlashLoad(0, script.c_str());
    return PollLoad(timeout, hook);
}

LoadOutcome PollLoad(std::chrono::milliseconds timeout, const PollHook& hook)
{
    LoadOutcome outcome;
    // The caller's counted text: its length stands in the four bytes before it.
    alignas(4) char buffer[4 + 128] = {};
    char* text = buffer + 4;
    std::uint8_t progress = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::uint8_t status = GetDllStatus(text, &progress);
        // Only changes are kept: polls reading 0, 0, 49, 49 give {0, 49}.
        if (outcome.progress.empty() || outcome.progress.back() != progress)
            outcome.progress.push_back(progress);
        if (status == 1) {
            outcome.statusTexts.emplace_back(text);
            SetDllStatus(0);
        }
        if (hook)
            hook(text, progress);
        // On timeout the loop ends without this, leaving finished false.
        if (status == 0xFF) {
            outcome.finished = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Taken after the loop, so boxes are collected on timeout too.
    outcome.boxes = TakeMessageBoxes();
    return outcome;
}

LoadOutcome LoadThrough(const std::string& port, const std::string& script, std::chrono::milliseconds timeout,
                        const PollHook& hook)
{
    // A port that fails to open gives an empty outcome with finished false.
    if (InitCom(port.c_str()) != 0)
        return {};
    LoadOutcome outcome = RunLoad(script, timeout, hook);
    CloseCom();
    return outcome;
}

std::string WriteScript(const QString& path, const QStringList& lines)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QString& line : lines)
        file.write(line.toLocal8Bit() + '\r');
    return path.toStdString();
}

void WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}
