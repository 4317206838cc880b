#pragma once
// The simulated unit (tools/unitsim) as a separate process on a pseudo-terminal, registered in
// the test's own registry as a COM port.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

class UnitSimProcess {
public:
    // Uses a fresh registry folder (KESTRA_FIN_REGISTRY, device scan off) for this process and
    // the simulator.
    UnitSimProcess();
    ~UnitSimProcess();
    UnitSimProcess(const UnitSimProcess&) = delete;
    UnitSimProcess& operator=(const UnitSimProcess&) = delete;

    // Starts unitsim as COMn with the given options and waits for its terminal. The simulator
    // keeps its EEPROM (EepromFile()) and state file (StateFile()) in this object's folder.
    bool Start(int comPort, const QStringList& options, QString& why);
    void Stop();

    QString PortPath() const { return portPath_; }
    QString EepromFile() const { return dir_.filePath(QStringLiteral("unit.eeprom")); }
    QString StateFile() const { return dir_.filePath(QStringLiteral("unit.state")); }
    QByteArray Eeprom() const;
    // The state file as key=value pairs.
    std::map<QString, QString> State() const;
    // Everything the simulator printed after its terminal path.
    QString Output();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString portPath_;
    QString output_;
    QByteArray oldRegistry_, oldScan_;
};

// The program's serial link as it talks to a unit on a real (pseudo-)terminal: the link state
// reset (ResetLink), the flash loader library's own blocking delay, the Qt serial port, the
// serial devices the registry names, and COM1 chosen.
void UseSerialDevicePort();
