// The LNS stand-in at plant size: `lnsctl create` of a network with 500 units and 100 routers
// and of a site of 100 star channels (a separate process, as a user runs it), and opening the
// plant network as the plug-in does (object server, the network by name, open, system 1 open).
// Each is reported as the median of several runs.

#include "platform/lns/Lns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "ChainNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 500 units spread over 25 halls, 100 of them holding a router.
constexpr int Devices = 500;
constexpr int Routers = 100;
constexpr int Channels = 25;

QJsonObject PlantDescription()
{
    QJsonArray channels{QStringLiteral("Backbone")};
    for (int c = 1; c <= Channels; ++c)
        channels.append(QStringLiteral("Hall %1").arg(c));
    QJsonArray devices, routers;
    for (int d = 1; d <= Devices; ++d) {
        // The halls are dealt out in turn, so each hall gets 20 units: d = 1 gives Hall 1, d = 25
        // gives Hall 25, d = 26 gives Hall 1 again.
        const int hall = (d - 1) % Channels + 1;
        // The last two MAC bytes are d / 256 and d % 256, so d = 300 gives 0.10.158.133.1.44; the
        // neuron IDs put d in eight upper-case hex digits after 04A1.
        devices.append(QJsonObject{
            {"name", QStringLiteral("Ux %1").arg(d)},
            {"channel", QStringLiteral("Hall %1").arg(hall)},
            {"programId", "9FF00A0342070B15"},
            {"commissioned", true},
            {"neuronId", QStringLiteral("04A1%1").arg(d, 8, 16, QLatin1Char('0')).toUpper()},
            {"mac", QStringLiteral("0.10.158.133.%1.%2").arg(d / 256).arg(d % 256)},
            {"productName", "Hov Ux 2.0"},
            {"properties", QJsonObject{{"cpOruHostIp", QStringLiteral("10.1.%1.%2").arg(d / 256).arg(d % 256)}}}});
        // Routers 1 to 25 lead from Backbone into their unit's hall; routers 26 to 100 have both
        // the near and the far side on that same hall.
        if (d <= Routers)
            routers.append(QJsonObject{
                {"name", QStringLiteral("Router %1").arg(d)},
                {"flags", 4},
                {"unit", QStringLiteral("Ux %1").arg(d)},
                {"near", QJsonObject{{"channel", d <= Channels ? "Backbone" : QStringLiteral("Hall %1").arg(hall)},
                                     {"neuronId", QStringLiteral("05A1%1").arg(d, 8, 16, QLatin1Char('0')).toUpper()}}},
                {"far", QJsonObject{{"channel", QStringLiteral("Hall %1").arg(hall)},
                                    {"neuronId", QStringLiteral("06A1%1").arg(d, 8, 16, QLatin1Char('0')).toUpper()}}}});
    }
    return QJsonObject{{"name", "Plant"},
                       {"networkInterface", QJsonObject{{"name", "PC"}, {"channel", "Backbone"}}},
                       {"channels", channels},
                       {"subsystems", QJsonArray{QJsonObject{{"name", "Plant"}}}},
                       {"devices", devices},
                       {"routers", routers}};
}

// The default description is built afresh by PlantDescription() on each call that leaves it out;
// the caller gets the file's path for lnsctl.
QString WriteDescription(const QTemporaryDir& dir, const QString& file = QStringLiteral("plant.json"),
                         const QJsonObject& description = PlantDescription())
{
    const QString path = dir.filePath(file);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QJsonDocument(description).toJson());
    return path;
}

// lnsctl is looked for in the directory of this program; a run that takes over 120 s, crashes or
// exits non-zero counts as failed.
bool RunCreate(const QString& description, const QString& folder)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/lnsctl", {"create", description, "--folder", folder});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Times one lnsctl create of the description per iteration, each into a folder of its own.
void TimeCreates(benchmark::State& state, const QTemporaryDir& dir, const QString& description)
{
    // Each create gets its own folder (db1, db2, …), so no run finds the database of an earlier
    // one.
    int run = 0;
    for (auto _ : state) {
        const QString folder = dir.filePath(QStringLiteral("db%1").arg(++run));
        // Only the process run is timed; with UseManualTime the time passed to SetIterationTime,
        // in seconds, is the figure reported.
        QElapsedTimer timer;
        timer.start();
        // One failed create ends the benchmark with an error instead of timing the rest.
        if (!RunCreate(description, folder)) {
            state.SkipWithError("lnsctl create failed");
            return;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_LnsctlCreatePlant(benchmark::State& state)
{
    QTemporaryDir dir;
    TimeCreates(state, dir, WriteDescription(dir));
}
// Iterations(1) with Repetitions(5) gives five separate single creates, of which only the
// aggregates such as the median are reported.
BENCHMARK(BM_LnsctlCreatePlant)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// A site of 100 star channels of 96 units (9,600 units and routers, ChainNetwork.h).
void BM_LnsctlCreateStarSite(benchmark::State& state)
{
    QTemporaryDir dir;
    // The hall count comes from Arg(100) below and names the site's network as well as sizing it.
    const int halls = static_cast<int>(state.range(0));
    TimeCreates(state, dir, WriteDescription(dir, QStringLiteral("site.json"), StarSite(StarSiteName(halls), halls)));
}
BENCHMARK(BM_LnsctlCreateStarSite)->ArgName("halls")->Arg(100)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_OpenPlant(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("db");
    // The database is created once, outside the timed loop, so only the opening is measured.
    if (!RunCreate(WriteDescription(dir), folder)) {
        state.SkipWithError("lnsctl create failed");
        return;
    }
    // Every iteration builds a new object server, so no opened network carries over between
    // iterations.
    for (auto _ : state) {
        lns::ObjectServer server(folder);
        server.Open();
        lns::Network network = server.Networks().Item("Plant");
        network.Open();
        lns::System system = network.Systems().Item(1);
        system.Open();
        // The router count is handed to DoNotOptimize so that the opened system's result is used.
        benchmark::DoNotOptimize(system.Subsystems().Item(1).RouterDevices().Count());
    }
}
// Without Iterations the library chooses how many opens make one repetition.
BENCHMARK(BM_OpenPlant)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The application object is needed before RunCreate asks for the program's directory.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
