// A one-member serial download into the simulated unit (unitsim, started here on a
// pseudo-terminal registered as COM1), measured against the waits the protocol itself
// prescribes: the two DTR pauses of the wake-up and the 500 ms after every frame sent. Prints
// the elapsed time beside that sum, and the CPU time the program used meanwhile (the waits must
// not spin).
//
// Run from build/bin: ./bench_serial_download [runs]

#include "core/Globals.h"
#include "devicelink/fComm.h"
#include "devicelink/fDownload.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void OneMemberChannel()
{
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = QStringLiteral("Bench");
    CurrentChannel.IpMode = 2;
    CurrentChannel.MulticastIp = {{239, 1, 1, 1}};
    CurrentChannel.CentralMember = QStringLiteral("<none>");
    CurrentChannel.MemberCount = 1;
    MemberRecord& m = CurrentChannel.Members[1];
    m.Name = QStringLiteral("Unit");
    m.HostIp = {{10, 0, 0, 7}};
    m.SubnetMask = {{255, 255, 255, 0}};
    m.DownLoaded = 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QTemporaryDir dir;
    qputenv("KESTRA_FIN_REGISTRY", dir.filePath(QStringLiteral("registry")).toUtf8());
    qputenv("KESTRA_FIN_SERIAL_SCAN", "0");
    QProcess unit;
    unit.start(QCoreApplication::applicationDirPath() + QStringLiteral("/unitsim"),
               {QStringLiteral("--register-com"), QStringLiteral("1"), QStringLiteral("--eeprom"), dir.filePath(QStringLiteral("eeprom"))});
    if (!unit.waitForStarted(5000) || !unit.waitForReadyRead(5000)) {
        std::fprintf(stderr, "unitsim did not start beside this program\n");
        return 1;
    }
    ComPortNumber = 1;
    MsgBoxResponder boxes;  // answers "Connect COM1: to Unit" with OK

    // Wake-up: DTR low 250 ms and high 1000 ms; frames: QueryMac, SetHost, SetTarget, WriteEE,
    // ExitConfigMode, 500 ms each.
    constexpr double prescribed = 0.250 + 1.000 + 5 * 0.500;
    std::printf("one-member serial download into unitsim, %d runs\n", runs);
    std::printf("%6s %12s %14s %10s %10s %8s\n", "run", "elapsed s", "prescribed s", "excess %", "CPU ms", "CPU %");
    int failures = 0;
    for (int r = 1; r <= runs; ++r) {
        OneMemberChannel();
        fDownload* w = fDownload::Open(1);
        const double cpu0 = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        w->GoButton_Click();
        const double elapsed = clock.nsecsElapsed() / 1e9;
        const double cpu = CpuSeconds() - cpu0;
        failures += CurrentChannel.Members[1].DownLoaded == 3 ? 0 : 1;
        std::printf("%6d %12.3f %14.3f %10.1f %10.1f %8.2f\n", r, elapsed, prescribed, 100.0 * (elapsed - prescribed) / prescribed,
                    cpu * 1000.0, 100.0 * cpu / elapsed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("targets: elapsed within 10 %% of the prescribed waits, CPU under 5 %% of elapsed\n");
    if (failures)
        std::printf("%d download(s) failed\n", failures);
    unit.terminate();
    unit.waitForFinished(3000);
    return failures ? 1 : 0;
}
