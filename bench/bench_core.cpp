// The channel core's hot paths: a 96-member channel file written and read back, and the
// expected configuration CRC and synchronization state of all 96 members (what the painter does
// for a full grid).

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "platform/lns/Lns.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void MakeFullChannel()
{
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = "Plant 96";
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 255, 0);
    CurrentChannel.IpMode = 3;
    CurrentChannel.MulticastIp = MakeIp(224, 0, 1, 16);
    CurrentChannel.CentralMember = "Unit 1";
    CurrentChannel.MemberCount = MaxMembers;
    for (int n = 1; n <= MaxMembers; ++n) {
        MemberRecord& m = CurrentChannel.Members[n];
        const auto b = static_cast<std::uint8_t>(n);
        m.Name = QString("Unit %1").arg(n);
        m.HostIp = MakeIp(10, 1, 0, b);
        m.SubnetMask = MakeIp(255, 255, 255, 0);
        m.Gateway = MakeIp(10, 1, 0, 254);
        m.Targets = static_cast<std::uint8_t>(n % 2);
        m.Mac = MakeMac(0x00, 0x0A, 0x9E, 0x85, 0x12, b);
        m.DownLoaded = 3;
        m.MacRefresh = 30;
    }
}

// 96 commissioned units on one channel of a network in `folder`; their devices, in order.
std::vector<lns::AppDevice> CommissionedUnits(const QString& folder, lns::ObjectServer& server)
{
    QJsonArray devices;
    for (int n = 1; n <= MaxMembers; ++n)
        devices.append(QJsonObject{{"name", QString("Unit %1").arg(n)}, {"channel", "Plant"}, {"subsystem", "Sub"},
                                   {"programId", "9FF00A0342070B15"}, {"commissioned", true},
                                   {"productName", "Hov Ux 2.0"}, {"mac", QString("0.10.158.133.18.%1").arg(n)},
                                   {"neuronId", QString("04A1B2C3D4%1").arg(n, 2, 16, QChar('0'))}});
    lns::CreateNetwork(folder, QJsonObject{{"name", "Bench"},
                                           {"networkInterface", QJsonObject{{"name", "NI"}, {"channel", "Backbone"}}},
                                           {"channels", QJsonArray{"Backbone", "Plant"}},
                                           {"subsystems", QJsonArray{QJsonObject{{"name", "Sub"}}}},
                                           {"devices", devices}});
    server.Open();
    lns::Network network = server.Networks().Item("Bench");
    network.Open();
    lns::System system = network.Systems().Item(1);
    system.Open();
    const auto found = system.Subsystems().Item(1).AppDevices();
    std::vector<lns::AppDevice> units;
    for (int n = 1; n <= found.Count(); ++n)
        units.push_back(found.Item(n));
    return units;
}

void BM_SaveChannelFile96(benchmark::State& state)
{
    QTemporaryDir dir;
    MakeFullChannel();
    const QString path = dir.filePath("Plant 96.uxp");
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveChannelFile(path));
}
BENCHMARK(BM_SaveChannelFile96)->Unit(benchmark::kMicrosecond);

void BM_LoadChannelFile96(benchmark::State& state)
{
    QTemporaryDir dir;
    MakeFullChannel();
    const QString path = dir.filePath("Plant 96.uxp");
    SaveChannelFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadChannelFile(path));
}
BENCHMARK(BM_LoadChannelFile96)->Unit(benchmark::kMicrosecond);

// Expected CRC and the state each of the 96 members, stand-alone (stored state) and in plug-in
// mode with commissioned devices (their commissioned flag read from the network, the stored
// unit CRC compared).
void BM_CrcAndSyncState96(benchmark::State& state)
{
    MakeFullChannel();
    const bool plugIn = state.range(0) != 0;
    AppStartMode = plugIn ? 1 : 0;
    QTemporaryDir dir;
    lns::ObjectServer server(dir.path());
    const std::vector<lns::AppDevice> units = plugIn ? CommissionedUnits(dir.path(), server) : std::vector<lns::AppDevice>{};
    for (int n = 1; n <= MaxMembers; ++n) {
        CurrentChannel.Members[n].Device = plugIn ? units.at(static_cast<std::size_t>(n - 1)) : lns::AppDevice{};
        CurrentChannel.Members[n].UnitCrc = MakeIp(1, 2, 3, 4);
        CurrentChannel.Members[n].FactoryCrc = GetFactoryCfgCrc(CurrentChannel.Members[n].Mac);
    }
    for (auto _ : state) {
        for (int n = 1; n <= MaxMembers; ++n) {
            MemberRecord& m = CurrentChannel.Members[n];
            m.ExpectedCrc = GetMemberCfgCrc(n);
            m.SyncStatus = GetMemberSyncStatus(n, false);
        }
        benchmark::ClobberMemory();
    }
    AppStartMode = 0;
    for (int n = 1; n <= MaxMembers; ++n)
        CurrentChannel.Members[n].Device = {};
}
BENCHMARK(BM_CrcAndSyncState96)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The CRC library is looked for beside the program, which needs the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
