// The library's six exports, the load's worker thread and the final message box.

#include "flashloader/Pyrolink.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "flashloader/Interpreter.h"
#include "flashloader/LoaderState.h"
#include "flashloader/SerialPort.h"

namespace pyrolink {

namespace {

constexpr std::uint32_t LoaderBaud = 38400;
constexpr int LoaderStopBits = 2;
constexpr const char* HostMessageBoxName = "PyrolinkHostMessageBox";

// The open port. A running load holds its own reference, so closing or replacing the port while
// a load still uses it never pulls the port from under the worker; the device is closed when the
// last holder lets go.
std::mutex portLock;
std::shared_ptr<SerialPort> loaderPort;

std::shared_ptr<SerialPort> LoaderPort()
{
    std::lock_guard lock(portLock);
    return loaderPort;
}

void SetLoaderPort(std::shared_ptr<SerialPort> port)
{
    std::lock_guard lock(portLock);
    loaderPort = std::move(port);
}

std::uint32_t ownerWindow = 0;

// The one worker thread. Joined when the library goes away, unless a load still runs then.
class Worker {
public:
    ~Worker()
    {
        if (thread_.joinable()) {
            if (busy_)
                thread_.detach();
            else
                thread_.join();
        }
    }

    // The load's last step before it reports the end, so that a caller who sees the end may
    // start the next load at once.
    void MarkIdle() { busy_ = false; }

    // Starts a load unless one runs (then it does nothing). The test and the start are one step
    // under the start lock, so that of callers on several threads exactly one starts; `prepare`
    // runs inside that step, before the thread, and only for the one that starts.
    template <typename Prepare, typename Function>
    void Start(Prepare prepare, Function function)
    {
        std::lock_guard lock(startLock_);
        if (busy_)
            return;
        if (thread_.joinable())
            thread_.join();  // the last load has marked itself idle and is ending
        busy_ = true;
        prepare();
        thread_ = std::thread(std::move(function));
    }

private:
    std::mutex startLock_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
};

Worker worker;

// The outcome box: the host's, owned by its window, or standard error without a host.
void ShowMessageBox(const std::string& text, const char* title)
{
    auto* host = reinterpret_cast<PyrolinkHostMessageBoxFn>(::dlsym(RTLD_DEFAULT, HostMessageBoxName));
    if (host) {
        host(text.c_str(), title);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title, text.c_str());
    std::fflush(stderr);
}

std::string CutCommandLine(std::string line)
{
    if (line.size() > CommandLineSize - 1)
        line.resize(CommandLineSize - 1);
    return line;
}

void FlashLoadThread(std::shared_ptr<SerialPort> port, std::string commandLine)
{
    // FlashLoad has set "running" already; a stop request the caller wrote since then stays, so
    // that the first command sees it.
    std::uint8_t current = StatusByte.load();
    while ((current & 0x80) == 0 && !StatusByte.compare_exchange_weak(current, StatusRunning)) {
    }
    SetStatusText("Processing Files");
    std::transform(commandLine.begin(), commandLine.end(), commandLine.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    Result result = Result::Failed;
    if (port) {
        // The first word ("dll") stands for a command; the rest of the line names the load
        // script, run as "do" runs one.
        // Nothing a load meets may end the host program: whatever escapes a command ends the load.
        try {
            result = RunScriptFile(*port, ScriptLine(commandLine));
        } catch (const std::exception& error) {
            SetErrorText(std::string("Error ") + error.what());
        } catch (...) {
            SetErrorText("Error unexpected failure");
        }
    } else {
        SetErrorText("No port open");
    }
    port.reset();

    if (Failed(result))
        ShowMessageBox(ErrorText(), "Error");
    else
        ShowMessageBox("Update Complete", "Status");
    worker.MarkIdle();
    StatusByte = StatusFinished;
}

}  // namespace

}  // namespace pyrolink

using namespace pyrolink;

extern "C" {

uint8_t InitCom(const char* portName)
{
    SetLoaderPort(nullptr);  // a port opened earlier is closed first
    const std::string name = portName ? portName : "";
    auto port = std::make_shared<SerialPort>();
    if (!port->Open(name, LoaderBaud, LoaderStopBits)) {
        SetErrorText("Unable to open port " + name);
        ShowMessageBox(ErrorText(), "Error");
        StatusByte = StatusFinished;
        return 1;
    }
    SetLoaderPort(std::move(port));
    return 0;
}

void CloseCom(void)
{
    StatusByte = StatusFinished;
    SetLoaderPort(nullptr);
}

uint8_t FlashLoad(uint32_t owner, const char* loadFilePath)
{
    // One load at a time: a second load while one runs, from this thread or another, is refused
    // and the running one keeps the status.
    std::string commandLine = CutCommandLine(std::string("DLL ") + (loadFilePath ? loadFilePath : ""));
    worker.Start(
        [owner] {
            StatusByte = StatusRunning;
            ownerWindow = owner;
        },
        [port = LoaderPort(), commandLine = std::move(commandLine)]() mutable {
            FlashLoadThread(std::move(port), std::move(commandLine));
        });
    return 0;
}

uint8_t GetDllStatus(char* text, uint8_t* progress)
{
    if (progress)
        *progress = ProgressPercent.load();
    return PollStatus([] { return StatusByte.load(); },
                      [text] {
                          if (text) {
                              const std::uint32_t length = CopyStatusText(text);
                              std::memcpy(text - 4, &length, sizeof length);
                          }
                      });
}

void SetDllStatus(uint8_t status)
{
    std::uint8_t current = StatusByte.load();
    while (current != StatusFinished && !StatusByte.compare_exchange_weak(current, status)) {
    }
}

uint32_t C_Delay(uint32_t ms)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto wanted = std::chrono::milliseconds(ms);
    auto elapsed = Clock::now() - start;
    while (elapsed < wanted) {
        std::this_thread::sleep_for(wanted - elapsed);
        elapsed = Clock::now() - start;
    }
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // extern "C"
