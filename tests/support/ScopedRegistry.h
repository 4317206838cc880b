#pragma once
// A registry and a LonWorks data folder of a test's own: KESTRA_FIN_REGISTRY and XDG_DATA_HOME
// point into a temporary folder while the object lives, and the serial-port scan is off so
// that only ports the test registers exist. The previous settings come back afterwards.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>
#include <optional>

class ScopedRegistry {
public:
    ScopedRegistry()
    {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (const char* old = std::getenv(names_[i]))
                saved_[i] = QByteArray(old);
        }
        setenv("KESTRA_FIN_REGISTRY", registryDir().toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", dataDir().toLocal8Bit().constData(), 1);
        setenv("KESTRA_FIN_SERIAL_SCAN", "0", 1);
    }
    ~ScopedRegistry()
    {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i])
                setenv(names_[i], saved_[i]->constData(), 1);
            else
                unsetenv(names_[i]);
        }
    }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

    QString root() const { return dir_.path(); }
    QString registryDir() const { return dir_.filePath(QStringLiteral("registry")); }
    QString dataDir() const { return dir_.filePath(QStringLiteral("data")); }
    QString lonWorksDir() const { return dataDir() + QStringLiteral("/LonWorks"); }
    QString machineHivePath() const { return registryDir() + QStringLiteral("/HKLM.reg"); }
    QByteArray machineHive() const
    {
        QFile f(machineHivePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
    static constexpr std::array<const char*, 3> names_{"KESTRA_FIN_REGISTRY", "XDG_DATA_HOME", "KESTRA_FIN_SERIAL_SCAN"};
    std::array<std::optional<QByteArray>, 3> saved_;
};
