/*
 * Serves the simulated unit's line: run() sleeps in poll() on the pseudo-terminal master and on a
 * pipe the signal handler writes to. Received bytes go either to the configuration mode, which is
 * answered at once, or to the boot loader, whose answers join a queue of timed replies that sets
 * poll's timeout. A reboot writes the dumps and starts a fresh configuration mode.
 */
#include "tools/unitsim/UnitSim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/registry/Registry.h"

namespace unitsim {

namespace {

// Signals reach the loop through a pipe, so the loop sleeps in poll() and never spins.
int signalPipe[2] = {-1, -1};

// Only a one-byte write() happens in the handler; because the pipe is non-blocking, the byte is
// dropped when the pipe is full rather than hanging the handler.
void OnSignal(int signal)
{
    const auto b = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &b, 1);
}

void InstallSignalHandlers()
{
    // Without the pipe no handler is installed, and the signals keep their default actions.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // sa_flags stays zero, so there is no SA_RESTART: a signal breaks poll() with EINTR, and run()
    // goes round again to read the pipe.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace

UnitSim::UnitSim(const SimOptions& options)
    : options_(options), bootLoader_(options.boot), configMode_(std::make_unique<ConfigMode>(options.allArguments))
{
    InstallSignalHandlers();
    if (options_.startInBootLoader)
        enterBootLoader();
    registerPort();
}

UnitSim::~UnitSim()
{
    unregisterPort();
}

void UnitSim::registerPort()
{
    if (!options_.registerCom)
        return;
    if (kfreg::RegisterPort(terminal_.slavePath(), *options_.registerCom) != kfreg::Status::Ok)
        throw std::runtime_error("cannot register the port: " + kfreg::LastErrorMessage());
}

void UnitSim::unregisterPort()
{
    if (options_.registerCom)
        kfreg::DeleteValue(kfreg::Hive::LocalMachine, kfreg::SerialCommKey, terminal_.slavePath());
}

// The discarded mode's state failure is carried over, so the exit code still reports it.
void UnitSim::enterConfigMode()
{
    // A reboot starts the unit's program afresh; what it keeps lives in its EEPROM file.
    stateFailed_ = stateFailed_ || configMode_->stateFailed();
    configMode_ = std::make_unique<ConfigMode>(options_.allArguments);
    inBootLoader_ = false;
}

void UnitSim::enterBootLoader()
{
    bootLoader_.enter();
    inBootLoader_ = true;
}

int UnitSim::run()
{
    const int master = terminal_.masterFd();
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, msUntilNextReply());
        // This runs before the error check, so replies that fell due are written on a timeout or
        // an interrupted poll too.
        sendDue();
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & POLLIN) {
            char signal = 0;
            // Reads every signal byte until the non-blocking read fails; SIGUSR1 only writes the
            // dumps, and any other signal ends the run.
            while (::read(signalPipe[0], &signal, 1) == 1) {
                bootLoader_.writeDumps();
                if (signal != SIGUSR1)
                    return bootLoader_.filesFailed() || configMode_->stateFailed() || stateFailed_ ? 1 : 0;
            }
        }
        if (fds[0].revents & POLLIN) {
            char chunk[4096];
            const ssize_t got = ::read(master, chunk, sizeof chunk);
            if (got > 0)
                received(std::string_view(chunk, static_cast<std::size_t>(got)));
        }
    }
}

void UnitSim::received(std::string_view bytes)
{
    if (!inBootLoader_) {
        send(configMode_->receive(bytes));
        if (const std::string report = configMode_->takeReport(); !report.empty()) {
            std::fputs(report.c_str(), stdout);
            std::fflush(stdout);
        }
        if (configMode_->bootLoaderRequested())
            enterBootLoader();
        return;
    }
    for (auto& reply : bootLoader_.receive(bytes))
        sendLater(std::move(reply.bytes), reply.delay);
    if (bootLoader_.rebootRequested()) {
        bootLoader_.writeDumps();
        enterConfigMode();
    }
}

void UnitSim::sendLater(std::string bytes, std::chrono::milliseconds delay)
{
    auto due = std::chrono::steady_clock::now() + delay;
    // Suppose reply A is queued with 200 ms and then reply B with 50 ms: B's due time becomes A's,
    // and sendDue writes A, then B.
    if (!pending_.empty())
        due = std::max(due, pending_.back().due);  // replies keep their order
    pending_.push_back({due, std::move(bytes)});
    sendDue();
}

void UnitSim::sendDue()
{
    const auto now = std::chrono::steady_clock::now();
    while (!pending_.empty() && pending_.front().due <= now) {
        send(pending_.front().bytes);
        pending_.pop_front();
    }
}

int UnitSim::msUntilNextReply() const
{
    if (pending_.empty())
        return -1;
    // Rounded up so poll never wakes before the reply is due; 0.3 ms left gives 1, and an overdue
    // reply gives 0, an immediate return.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(pending_.front().due - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void UnitSim::send(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(terminal_.masterFd(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A failed or zero write drops the rest of this reply without any report.
        if (put <= 0)
            return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace unitsim
