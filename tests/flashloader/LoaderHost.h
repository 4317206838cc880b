#pragma once
// The tests as Pyrolink's host program: they provide the message-box function, run a load
// through the six exports and poll it as the flash window does.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

struct MessageBoxShown {
    std::string text;
    std::string title;
};

// Boxes the library has shown since the last call.
std::vector<MessageBoxShown> TakeMessageBoxes();
// While held, a box the library shows stays open, its load waiting in it as behind a user who
// has not closed it yet, until the hold ends.
void HoldMessageBoxes(bool held);

struct LoadOutcome {
    bool finished = false;                  // the status reached 0xFF in time
    std::vector<std::string> statusTexts;   // every new text, in order
    std::vector<std::uint8_t> progress;     // every progress value seen changing
    std::vector<MessageBoxShown> boxes;     // boxes shown during the load
    std::string boxText() const { return boxes.empty() ? std::string() : boxes.back().text; }
    std::string boxTitle() const { return boxes.empty() ? std::string() : boxes.back().title; }
};

// What the polling caller may do on each poll: it sees the last text and progress.
using PollHook = std::function<void(const std::string& text, std::uint8_t progress)>;

// FlashLoad(script), then polls GetDllStatus until 0xFF (taking each new text with
// SetDllStatus(0)). The port must be open already.
LoadOutcome RunLoad(const std::string& script, std::chrono::milliseconds timeout = std::chrono::seconds(60),
                    const PollHook& hook = {});

// Polls the running load until 0xFF, as RunLoad does, without starting one.
LoadOutcome PollLoad(std::chrono::milliseconds timeout = std::chrono::seconds(60), const PollHook& hook = {});

// InitCom(port), RunLoad, CloseCom.
LoadOutcome LoadThrough(const std::string& port, const std::string& script,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60), const PollHook& hook = {});

// Writes a load script: the lines, each ended by CR.
std::string WriteScript(const QString& path, const QStringList& lines);
void WriteBytes(const QString& path, const std::string& bytes);
std::string ReadBytes(const QString& path);
