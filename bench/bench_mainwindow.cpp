// The main window with a full channel: the time from the first use of the window to its being
// shown with a 96-member channel loaded (offscreen), a full repaint after a channel-wide change,
// and the program's resident memory with that channel open.

#include "core/Addresses.h"
#include "core/CRegistry.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "editor/ChannelViewPainter.h"
#include "editor/fMainAlone.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A 96-member channel file in `dir`, and the plug-in's project directory pointing at it.
void PrepareProject(const QString& dir)
{
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = QStringLiteral("Full Channel");
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 255, 0);
    CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
    CurrentChannel.MulticastIp = MakeIp(224, 0, 1, 16);
    CurrentChannel.CentralMember = NoCentralMember;
    CurrentChannel.MemberCount = MaxMembers;
    for (int n = 1; n <= MaxMembers; ++n) {
        MemberRecord& m = CurrentChannel.Members[n];
        m.Name = QStringLiteral("Member %1").arg(n);
        m.HostIp = MakeIp(10, 0, 1, static_cast<std::uint8_t>(n));
        m.SubnetMask = CurrentChannel.GlobalIpMask;
        m.Gateway = MakeIp(10, 0, 1, 254);
        m.MacRefresh = 30;
        m.DownLoaded = 2;
        m.Mac = MakeMac(0x00, 0x0A, 0x9E, 0x10, 0x00, static_cast<std::uint8_t>(n));
    }
    SaveChannelFile(dir + QStringLiteral("/Full Channel.uxp"));
    CurrentChannel = ChannelRecord{};
    CRegistry().SetMachineSetting(PlugInKey, QStringLiteral("DirPath"), dir);
}

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void BM_FullRepaint(benchmark::State& state)
{
    fMainAlone& frm = fMainAlone::instance();
    for (auto _ : state) {
        // A channel-wide change: every control and every member row is repainted, and each
        // member's expected CRC and state recomputed.
        CurrentChannel.ChangeBits = ChangeBit::AllChannelWide;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            CurrentChannel.Members[n].RowBits = RowBit::WholeRow;
        RefreshChannelView(frm, true);
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[])
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir scratch;
    setenv("KESTRA_FIN_REGISTRY", qPrintable(scratch.filePath(QStringLiteral("registry"))), 1);
    setenv("KESTRA_FIN_SERIAL_SCAN", "0", 1);
    QApplication app(argc, argv);
    kfreg::RegisterPort("/dev/null", 1);  // the window ends the program on a machine without ports
    PrepareProject(scratch.path());
    fMainAlone::SetExitHook([] {});

    QElapsedTimer timer;
    timer.start();
    fMainAlone& frm = fMainAlone::instance();
    QCoreApplication::processEvents();
    const double startMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("main window shown with %d members: %.1f ms (visible: %s)\n", CurrentChannel.MemberCount, startMs,
                frm.isVisible() ? "yes" : "no");
    std::printf("resident memory with the channel open: %.1f MB\n", static_cast<double>(ResidentKiB()) / 1024.0);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
