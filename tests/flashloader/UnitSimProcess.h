#pragma once
// The simulated unit as a separate process on a pseudo-terminal.

#include <memory>
#include <string>

#include <QProcess>
#include <QStringList>

class UnitSimProcess {
public:
    explicit UnitSimProcess(const QStringList& arguments);
    ~UnitSimProcess();

    bool started() const { return !port_.empty(); }
    // The pseudo-terminal to open as the unit's serial port.
    const std::string& port() const { return port_; }
    // Ends the simulator (it writes its dump files on the way out).
    void stop();

private:
    std::unique_ptr<QProcess> process_;
    std::string port_;
};
