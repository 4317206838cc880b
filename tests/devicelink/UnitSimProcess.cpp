/*
 * Runs the unit simulator as a child process on a pseudo-terminal for the tests. The constructor
 * points the registry variable at a private temporary folder and turns the serial scan off, and
 * the destructor stops the simulator and restores both variables. Start launches unitsim with the
 * COM number and the EEPROM and state files in that folder, then takes the first output line as
 * the terminal's path. UseSerialDevicePort switches the program's link to a Qt serial port on
 * COM1.
 */
#include "tests/devicelink/UnitSimProcess.h"

#include "core/Globals.h"
#include "devicelink/SerialLink.h"
#include "devicelink/fComm.h"
#include "tests/devicelink/MemoryPort.h"
#include "tests/support/TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>

UnitSimProcess::UnitSimProcess()
{
    // The previous values are kept so the destructor can put them back.
    oldRegistry_ = qgetenv("KESTRA_FIN_REGISTRY");
    oldScan_ = qgetenv("KESTRA_FIN_SERIAL_SCAN");
    qputenv("KESTRA_FIN_REGISTRY", dir_.filePath(QStringLiteral("registry")).toUtf8());
    qputenv("KESTRA_FIN_SERIAL_SCAN", "0");
}

UnitSimProcess::~UnitSimProcess()
{
    Stop();
    auto restore = [](const char* name, const QByteArray& value) {
        // A variable that was empty or unset before is removed, not set to an empty value.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("KESTRA_FIN_REGISTRY", oldRegistry_);
    restore("KESTRA_FIN_SERIAL_SCAN", oldScan_);
}

bool UnitSimProcess::Start(int comPort, const QStringList& options, QString& why)
{
    // Stopping first means one object never runs two simulators at once.
    Stop();
    const QString program = ProgramDir() + QStringLiteral("/unitsim");
    QStringList args{QStringLiteral("--register-com"), QString::number(comPort), QStringLiteral("--eeprom"), EepromFile(),
                     QStringLiteral("--cfg-state"), StateFile()};
    args += options;
    // The simulator's stderr goes straight to the test's stderr, while stdout stays readable for
    // the path and later Output calls.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, args);
    if (!process_.waitForStarted(5000)) {
        why = program + QStringLiteral(": ") + process_.errorString();
        return false;
    }
    // One 5-second deadline covers all the waits, so repeated partial reads cannot stretch it.
    QDeadlineTimer deadline(5000);
    while (!process_.canReadLine() && !deadline.hasExpired())
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    if (!process_.canReadLine()) {
        why = QStringLiteral("unitsim printed no terminal path");
        return false;
    }
    portPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    output_.clear();
    return !portPath_.isEmpty();
}

void UnitSimProcess::Stop()
{
    if (process_.state() != QProcess::NotRunning) {
        // The process gets 3 seconds to end after terminate; if it has not ended by then, it is
        // killed.
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

QByteArray UnitSimProcess::Eeprom() const
{
    QFile f(EepromFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::map<QString, QString> UnitSimProcess::State() const
{
    std::map<QString, QString> state;
    QFile f(StateFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return state;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // eq > 0 skips lines without "=" and lines with an empty key; everything after the first
        // "=" is the value.
        if (eq > 0)
            state[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    return state;
}

QString UnitSimProcess::Output()
{
    // Output appends what has arrived since the last call, so each call returns everything printed
    // so far.
    output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
    return output_;
}

void UseSerialDevicePort()
{
    ResetLink();
    fComm& link = fComm::Instance();
    link.SetBlockingDelay({});  // the flash loader library's C_Delay
    link.MSComm1.UsePort(MakeQtSerialPort());
    SerialLink::SetDeviceResolver({});
    ComPortNumber = 1;
}
