// The plug-in over the session bus as an LNS application meets it: the bus overhead of a
// SendCommand that reaches no channel load (a command the plug-in does not have, refused with
// 20003 after the full round trip and the command-table scan); a "Configure" SendCommand that
// loads a full channel (96 units) inside the call, in three layouts of the routers (20 in a
// chain; a star and parallel routers, where each of the 96 members holds one and is pulsed; the
// pulsed routers answering at once, ChainNetwork.h), the star's channel also in networks of 20
// and 100 such channels; and opening a plant-size network (500 units, 100 routers) by setting
// networkName. The program runs in plug-in mode on a bus of the
// benchmark's own; each figure is the median of several repetitions.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/lns/Lns.h"

#include "ChainNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QString Service = QStringLiteral("Kestrafin.LNSPlugInAPI");
const QString Interface = QStringLiteral("Kestrafin.LNSPlugInAPI");

QJsonObject Plant(const QString& name)
{
    constexpr int Devices = 500, Routers = 100, Halls = 25;
    QJsonArray channels{QStringLiteral("Backbone")};
    for (int c = 1; c <= Halls; ++c)
        channels.append(QStringLiteral("Hall %1").arg(c));
    QJsonArray devices, routers;
    for (int d = 1; d <= Devices; ++d) {
        const QString hall = QStringLiteral("Hall %1").arg((d - 1) % Halls + 1);
        devices.append(QJsonObject{{"name", QStringLiteral("Ux %1").arg(d)}, {"channel", hall}, {"subsystem", "Plant"},
                                   {"programId", "9FF00A0342070B15"}, {"commissioned", true},
                                   {"neuronId", QStringLiteral("04A1%1").arg(d, 8, 16, QLatin1Char('0')).toUpper()},
                                   {"mac", QStringLiteral("0.10.158.133.%1.%2").arg(d / 256).arg(d % 256)},
                                   {"productName", "Hov Ux 2.0"}});
        if (d <= Routers)
            routers.append(QJsonObject{
                {"name", QStringLiteral("Router %1").arg(d)}, {"subsystems", QJsonArray{"Plant"}}, {"flags", 4},
                {"unit", QStringLiteral("Ux %1").arg(d)},
                {"near", QJsonObject{{"channel", "Backbone"}, {"neuronId", QStringLiteral("05A1%1").arg(d, 8, 16, QLatin1Char('0')).toUpper()}}},
                {"far", QJsonObject{{"channel", hall}, {"neuronId", QStringLiteral("06A1%1").arg(d, 8, 16, QLatin1Char('0')).toUpper()}}}});
    }
    return QJsonObject{{"name", name},
                       {"networkInterface", QJsonObject{{"name", "PC"}, {"channel", "Backbone"}}},
                       {"channels", channels},
                       {"subsystems", QJsonArray{QJsonObject{{"name", "Plant"}}}},
                       {"devices", devices},
                       {"routers", routers}};
}

// The star sites timed: one network each, of this many halls of 96 units.
constexpr int SiteSizes[] = {1, 20, 100};

// The program in plug-in mode on a bus of its own, with one plug-in object.
class PlugIn {
public:
    PlugIn()
    {
        QDir().mkpath(dir_.filePath("registry"));
        QFile hive(dir_.filePath("registry/HKLM.reg"));
        hive.open(QIODevice::WriteOnly);
        hive.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n\"/dev/pts/90\"=\"COM1\"\n");
        hive.close();
        const QString db = dir_.filePath("db");
        for (const char* name : {"Plant A", "Plant B"})
            lns::CreateNetwork(db, Plant(QString::fromLatin1(name)));
        lns::CreateNetwork(db, ChainNetwork(false));
        lns::CreateNetwork(db, StarNetwork());
        lns::CreateNetwork(db, ParallelNetwork());
        for (const int halls : SiteSizes)
            if (halls > 1)
                lns::CreateNetwork(db, StarSite(StarSiteName(halls), halls));

        QFile config(dir_.filePath("bus.conf"));
        config.open(QIODevice::WriteOnly);
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        daemon_.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        daemon_.waitForStarted();
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("KESTRA_FIN_REGISTRY", dir_.filePath("registry"));
        env.insert("XDG_DATA_HOME", dir_.filePath("data"));
        env.insert("KESTRA_FIN_SERIAL_SCAN", "0");
        env.insert("KESTRA_FIN_LNS_DATABASE", db);
        program_.setProcessEnvironment(env);
        program_.setStandardErrorFile(QProcess::nullDevice());
        program_.start(QCoreApplication::applicationDirPath() + "/kestra_fin", {"-Embedding"});

        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "bench"));
        const QDeadlineTimer deadline(60000);
        while (!bus_->interface()->isServiceRegistered(Service) && !deadline.hasExpired())
            program_.waitForFinished(50);
        const QDBusMessage reply = Call("/Kestrafin/LNSPlugInAPI", "Kestrafin.LNSPlugInAPI.Factory", "CreateObject", {});
        object_ = reply.arguments().value(0).value<QDBusObjectPath>().path();
    }

    ~PlugIn()
    {
        if (!object_.isEmpty())
            Call(object_, Interface, "Release", {});
        if (!program_.waitForFinished(20000))
            program_.kill();
        bus_.reset();
        QDBusConnection::disconnectFromBus("bench");
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    bool Ready() const { return !object_.isEmpty(); }

    QDBusMessage Call(const QString& path, const QString& interface, const QString& member, const QVariantList& args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(Service, path, interface, member);
        m.setArguments(args);
        return bus_->call(m, QDBus::Block, 60000);
    }

    bool SetNetwork(const QString& name)
    {
        return Call(object_, "org.freedesktop.DBus.Properties", "Set",
                    {Interface, "networkName", QVariant::fromValue(QDBusVariant(name))})
                   .type() == QDBusMessage::ReplyMessage;
    }

    // "Configure" (13) of a channel (object class 12).
    bool Configure(const QString& channel)
    {
        return Call(object_, Interface, "SendCommand", {13, QVariant::fromValue(short(12)), channel}).type()
            == QDBusMessage::ReplyMessage;
    }

    // "Calibrate" (14) is a command the plug-in does not have: it comes back refused, 20003.
    bool RefusedCommand(const QString& channel)
    {
        const QDBusMessage reply = Call(object_, Interface, "SendCommand", {14, QVariant::fromValue(short(12)), channel});
        return reply.type() == QDBusMessage::ErrorMessage && reply.errorName().endsWith(QLatin1String("20003"));
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess program_;
    std::unique_ptr<QDBusConnection> bus_;
    QString object_;
};

PlugIn* plugIn = nullptr;

// The bus overhead of a SendCommand with nothing behind it: the call, the command-table scan and
// the refusal coming back.
void BM_UnknownCommandRoundTrip(benchmark::State& state)
{
    if (!plugIn->Ready()) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    for (auto _ : state)
        if (!plugIn->RefusedCommand("Plant A/Hall 1")) {
            state.SkipWithError("the unknown command was not refused with 20003");
            return;
        }
}
BENCHMARK(BM_UnknownCommandRoundTrip)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// From the SendCommand call to its reply, with the whole channel load of Hall inside the call.
void ConfigureHall(benchmark::State& state, const QString& network)
{
    if (!plugIn->Ready() || !plugIn->SetNetwork(network)) {
        state.SkipWithError("the plug-in did not start or open its network");
        return;
    }
    for (auto _ : state)
        if (!plugIn->Configure(network + QStringLiteral("/Hall"))) {
            state.SkipWithError("Configure failed");
            return;
        }
}
// 20 routers in a chain; one member pulsed.
void BM_ConfigureChannelThroughBus(benchmark::State& state) { ConfigureHall(state, QStringLiteral("Load")); }
// Every one of the 96 members holds a router and is pulsed.
void BM_ConfigureStarChannelThroughBus(benchmark::State& state) { ConfigureHall(state, QStringLiteral("Star")); }
void BM_ConfigureParallelChannelThroughBus(benchmark::State& state) { ConfigureHall(state, QStringLiteral("Parallel")); }
BENCHMARK(BM_ConfigureChannelThroughBus)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigureStarChannelThroughBus)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigureParallelChannelThroughBus)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
// The star's Hall in a network of state.range(0) such halls (9,600 units and routers at 100):
// a channel loads in a large network about as fast as in a small one.
void BM_ConfigureStarChannelInSiteThroughBus(benchmark::State& state)
{
    ConfigureHall(state, StarSiteName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ConfigureStarChannelInSiteThroughBus)->ArgName("halls")->Arg(SiteSizes[0])->Arg(SiteSizes[1])->Arg(SiteSizes[2])->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Each iteration names the other network, so that every set opens one.
void BM_OpenNetworkThroughNetworkName(benchmark::State& state)
{
    if (!plugIn->Ready()) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    bool a = false;
    for (auto _ : state) {
        a = !a;
        if (!plugIn->SetNetwork(a ? "Plant A" : "Plant B")) {
            state.SkipWithError("networkName failed");
            return;
        }
    }
}
BENCHMARK(BM_OpenNetworkThroughNetworkName)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        PlugIn running;
        plugIn = &running;
        benchmark::RunSpecifiedBenchmarks();
        plugIn = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
