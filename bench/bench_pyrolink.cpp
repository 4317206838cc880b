// Pyrolink against the simulated unit (unitsim, started here on a pseudo-terminal):
//  - a 256 KiB image programmed into flash in 64-byte packets: the time per packet. On a
//    pseudo-terminal no line time passes, so the whole time per packet is what the library (with
//    the simulator and the kernel) adds beyond moving the bytes; it is printed beside the line
//    time the same packet needs at 38400 baud, and with the CPU time this process used per packet.
//  - the S-record reading rate: a large file whose records all lie outside the loaded range, so
//    that reading and checking them is the whole work.
//
// Run from build/bin: ./bench_pyrolink

#include "flashloader/Pyrolink.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

extern char** environ;

// No box from the library while measuring.
extern "C" __attribute__((visibility("default"), used)) void PyrolinkHostMessageBox(const char*, const char*) {}

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t ImageSize = 256 * 1024;
constexpr std::uint32_t PacketSize = 64;

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

fs::path ProgramDir()
{
    return fs::canonical("/proc/self/exe").parent_path();
}

// The simulator as a child process; its first output line is the terminal to open.
class UnitSim {
public:
    UnitSim()
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program = (ProgramDir() / "unitsim").string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--start-in-bootloader"), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            port_ += c;
        out_ = out[0];
    }
    ~UnitSim()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }
    const std::string& port() const { return port_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string port_;
};

std::string Record(int type, std::uint32_t address, const std::uint8_t* data, std::size_t n)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const int addressBytes = type == 1 ? 2 : type == 2 ? 3 : 4;
    std::string text = "S";
    text += static_cast<char>('0' + type);
    std::uint8_t sum = 0;
    const auto put = [&](std::uint8_t b) {
        text += digits[b >> 4];
        text += digits[b & 15];
        sum = static_cast<std::uint8_t>(sum + b);
    };
    put(static_cast<std::uint8_t>(addressBytes + n + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        put(static_cast<std::uint8_t>(address >> (8 * i)));
    for (std::size_t i = 0; i < n; ++i)
        put(data[i]);
    put(static_cast<std::uint8_t>(0xFF - sum));
    return text + "\r\n";
}

// An S2 file of size bytes of random data from address base, 32 bytes a record.
fs::path WriteSRecordFile(const fs::path& path, std::uint32_t base, std::uint32_t size)
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> data(size);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    std::string text = "S00600004844521B\r\n";
    for (std::uint32_t at = 0; at < size; at += 32)
        text += Record(2, base + at, data.data() + at, std::min<std::uint32_t>(32, size - at));
    text += "S804000000FB\r\n";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

fs::path WriteScript(const fs::path& path, const std::string& line)
{
    std::ofstream(path, std::ios::binary) << line << '\r';
    return path;
}

// One load through the exports, polled as the flash window polls; false when it failed.
bool Load(const fs::path& script)
{
    FlashLoad(0, script.c_str());
    alignas(4) char buffer[4 + 128];
    std::uint8_t progress = 0;
    for (;;) {
        const std::uint8_t status = GetDllStatus(buffer + 4, &progress);
        if (status == 1)
            SetDllStatus(0);
        if (status == 0xFF)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct Folder {
    Folder() : path(fs::temp_directory_path() / ("bench_pyrolink." + std::to_string(getpid()))) { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

void BM_FlashImageThroughUnitSim(benchmark::State& state)
{
    Folder folder;
    const fs::path file = WriteSRecordFile(folder.path / "image.s28", 0x10000, ImageSize);
    const fs::path script = WriteScript(folder.path / "load.ldr", "fsr16 " + file.string() + " 10000 50000 10000");
    UnitSim sim;
    if (sim.port().empty() || InitCom(sim.port().c_str()) != 0) {
        state.SkipWithError("no simulated unit");
        return;
    }
    const std::uint32_t packets = ImageSize / PacketSize;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds();
        Load(script);
        cpu += CpuSeconds() - cpuBefore;
    }
    CloseCom();
    // A packet on the line: 4 address, 2 count, 64 data, 1 sum bytes (some escaped), code, CR,
    // and the one-byte answer; 11 bits a byte with two stop bits.
    const double lineSecondsPerPacket = (4 + 2 + 64 + 1 + 2 + 1) * 11.0 / 38400.0;
    state.counters["packets"] = packets;
    state.counters["time_per_packet_us"] =
        benchmark::Counter(double(packets) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_per_packet_us"] = cpu / (double(packets) * state.iterations()) * 1e6;
    state.counters["line_time_per_packet_us"] = lineSecondsPerPacket * 1e6;
    state.SetBytesProcessed(std::int64_t(ImageSize) * state.iterations());
}
BENCHMARK(BM_FlashImageThroughUnitSim)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadSRecordFile(benchmark::State& state)
{
    Folder folder;
    constexpr std::uint32_t DataBytes = 4 * 1024 * 1024;
    // Every record lies above the loaded range: all are read and summed, none is sent.
    const fs::path file = WriteSRecordFile(folder.path / "big.s28", 0x100000, DataBytes);
    const fs::path script = WriteScript(folder.path / "read.ldr", "sr " + file.string() + " 0 4 0");
    UnitSim sim;
    if (sim.port().empty() || InitCom(sim.port().c_str()) != 0) {
        state.SkipWithError("no simulated unit");
        return;
    }
    for (auto _ : state)
        Load(script);
    CloseCom();
    state.SetBytesProcessed(std::int64_t(fs::file_size(file)) * state.iterations());
}
BENCHMARK(BM_ReadSRecordFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
