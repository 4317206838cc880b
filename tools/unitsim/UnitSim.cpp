#include "tools/unitsim/UnitSim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace unitsim {

namespace {

// Signals reach the loop through a pipe, so the loop sleeps in poll() and never spins.
int signalPipe[2] = {-1, -1};

void OnSignal(int signal)
{
    const auto b = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &b, 1);
}

void InstallSignalHandlers()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace

UnitSim::UnitSim(const SimOptions& options)
    : options_(options), bootLoader_(options.boot), inBootLoader_(options.startInBootLoader)
{
    InstallSignalHandlers();
}

UnitSim::~UnitSim() = default;

int UnitSim::run()
{
    const int master = terminal_.masterFd();
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & POLLIN) {
            char signal = 0;
            while (::read(signalPipe[0], &signal, 1) == 1) {
                bootLoader_.writeDumps();
                if (signal != SIGUSR1)
                    return 0;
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
    if (!inBootLoader_)
        return;  // the configuration mode is not simulated here
    send(bootLoader_.receive(bytes));
    if (bootLoader_.rebootRequested()) {
        bootLoader_.writeDumps();
        bootLoader_.enter();
    }
}

void UnitSim::send(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(terminal_.masterFd(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace unitsim
