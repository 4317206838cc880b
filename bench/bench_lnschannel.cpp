// Plug-in mode with a full channel on an LNS network: the channel load behind a "Configure"
// request to the repainted window, with the share of the router map (walk and pulses) in it, for
// three layouts of the routers (ChainNetwork.h): 20 routers in a chain from the backbone, one
// member pulsed; a star and parallel routers, where every one of the 96 members holds a router
// and is pulsed, the star's also in a network of 100 such channels. And the save of 96
// commissioned members into the LNS database. Each figure is the median of several repetitions.

#include "core/Addresses.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/PlugInCommands.h"
#include "devicelink/RouterMap.h"
#include "editor/fMainAlone.h"
#include "platform/lns/Lns.h"
#include "platform/registry/Registry.h"

#include "ChainNetwork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct OpenNetwork {
    explicit OpenNetwork(const QString& folder, const QString& name) : server(folder)
    {
        server.Open();
        network = server.Networks().Item(name);
        network.Open();
        system = network.Systems().Item(1);
        system.Open();
        ObjectServer = &server;
        LnsNetwork = network;
        LnsSystem = system;
        QObject::connect(&server, &lns::ObjectServer::ServicePin, &server, [](const QString& id, const QString& programId) {
            if (programId.left(10) == QLatin1String("8000010101"))
                RouterIdReceived(id);
        });
    }
    lns::ObjectServer server;
    lns::Network network;
    lns::System system;
};

QTemporaryDir* databases = nullptr;

void LoadChannel(benchmark::State& state, const QString& network)
{
    OpenNetwork net(databases->path(), network);
    fMainAlone& frm = fMainAlone::instance();
    frm.show();
    const lns::Channel hall = net.network.Channels().Item(QStringLiteral("Hall"));
    double mapMs = 0;
    for (auto _ : state) {
        frm.ProcessChannelCommand(hall, 13);
        QCoreApplication::processEvents();
        state.PauseTiming();
        QElapsedTimer t;
        t.start();
        BuildRouterMap(net.system.NetworkInterfaceDevice().OwnChannel(), net.system);
        mapMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["members"] = CurrentChannel.MemberCount;
    state.counters["routers"] = RouterMapCount;
    state.counters["router_map_ms"] = mapMs / static_cast<double>(state.iterations());
}

// 20 routers in a chain; only the unit holding the router into Hall answers a pulse.
void BM_LoadLnsChannel(benchmark::State& state) { LoadChannel(state, QStringLiteral("Load")); }
// Every member holds a router: one from the backbone into Hall, the others from Hall outwards.
void BM_LoadLnsChannelStar(benchmark::State& state) { LoadChannel(state, QStringLiteral("Star")); }
// Every member holds a router from the backbone into Hall.
void BM_LoadLnsChannelParallel(benchmark::State& state) { LoadChannel(state, QStringLiteral("Parallel")); }
// The star's Hall in a network of 100 such halls.
void BM_LoadLnsChannelStarSite(benchmark::State& state)
{
    LoadChannel(state, StarSiteName(static_cast<int>(state.range(0))));
}

void BM_SaveLNSDatabase(benchmark::State& state)
{
    OpenNetwork net(databases->path(), QStringLiteral("Save"));
    fMainAlone& frm = fMainAlone::instance();
    const lns::Channel hall = net.network.Channels().Item(QStringLiteral("Hall"));
    // The members as a load leaves them, without waiting on 95 routers that are not there.
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = QStringLiteral("Hall");
    CurrentChannel.MemberCount = MaxMembers;
    const auto devices = hall.AppDevices();
    for (int n = 1; n <= MaxMembers; ++n) {
        MemberRecord& m = CurrentChannel.Members[n];
        m.Device = devices.Item(n);
        m.Name = m.Device.Name();
        m.HostIp = MakeIp(10, 0, 2, static_cast<std::uint8_t>(n));
        m.SubnetMask = MakeIp(255, 255, 255, 0);
    }
    for (auto _ : state) {
        CurrentChannel.Changed = 1;
        if (!frm.SaveLNSDatabase())
            state.SkipWithError("the save failed");
    }
    for (MemberRecord& m : CurrentChannel.Members)
        m.Device = lns::AppDevice{};
}

// The first repetition of a load also creates the members' records; the median leaves it out.
BENCHMARK(BM_LoadLnsChannel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadLnsChannelStar)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadLnsChannelParallel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadLnsChannelStarSite)->ArgName("halls")->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveLNSDatabase)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char* argv[])
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir scratch;
    setenv("KESTRA_FIN_REGISTRY", qPrintable(scratch.filePath(QStringLiteral("registry"))), 1);
    setenv("KESTRA_FIN_SERIAL_SCAN", "0", 1);
    QApplication app(argc, argv);
    kfreg::RegisterPort("/dev/null", 1);
    AppStartMode = 1;
    InitCommandTable();
    fMainAlone::SetExitHook([] {});
    QTemporaryDir folder;
    databases = &folder;
    lns::CreateNetwork(folder.path(), ChainNetwork(false));
    lns::CreateNetwork(folder.path(), ChainNetwork(true));
    lns::CreateNetwork(folder.path(), StarNetwork());
    lns::CreateNetwork(folder.path(), ParallelNetwork());
    lns::CreateNetwork(folder.path(), StarSite(StarSiteName(100), 100));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CurrentChannel = ChannelRecord{};
    LnsNetwork = lns::Network{};
    LnsSystem = lns::System{};
    ObjectServer = nullptr;
    return 0;
}
