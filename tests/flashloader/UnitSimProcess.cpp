/*
 * Starts the unitsim program from the test program's folder and reads the first line it prints,
 * the pseudo-terminal path, into port_. If the program does not start, or no line comes within ten
 * seconds of each wait, the constructor only warns and port_ stays empty, so started() returns
 * false. stop() runs again from the destructor and returns at once once the process has ended.
 */
#include "tests/flashloader/UnitSimProcess.h"

#include "tests/support/TestPaths.h"

#include <QDebug>

UnitSimProcess::UnitSimProcess(const QStringList& arguments) : process_(std::make_unique<QProcess>())
{
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(ProgramDir() + QStringLiteral("/unitsim"), arguments);
    if (!process_->waitForStarted(10000)) {
        qWarning() << "unitsim did not start:" << process_->program() << process_->errorString();
        return;
    }
    // The first line is the terminal's path.
    while (!process_->canReadLine()) {
        if (!process_->waitForReadyRead(10000)) {
            qWarning() << "unitsim gave no port:" << process_->errorString() << process_->exitCode();
            return;
        }
    }
    port_ = QString::fromLocal8Bit(process_->readLine()).trimmed().toStdString();
}

UnitSimProcess::~UnitSimProcess()
{
    stop();
}

void UnitSimProcess::stop()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    // terminate lets the simulator end normally and write its dump files; kill is used only when
    // that takes over ten seconds.
    process_->terminate();
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}
