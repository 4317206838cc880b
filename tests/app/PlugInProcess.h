#pragma once
// The built program in plug-in mode as a second process on a session bus of the test's own, with
// its own registry (a serial port registered) and LNS database folder; and a client of the bus
// that drives its plug-in objects as an LNS application does. A bus of its own per test keeps
// tests that run at the same time from meeting on one bus name.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>

// A session bus daemon of a test's own; with a service folder, it starts programs from it, in
// the environment given.
class PrivateBus {
public:
    explicit PrivateBus(const QString& serviceFolder = {},
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~PrivateBus();
    const QString& address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

class PlugInProcess {
public:
    PlugInProcess();
    ~PlugInProcess();

    QString root() const { return dir_.path(); }
    const QString& busAddress() const { return bus_.address(); }
    QString databaseFolder() const { return dir_.filePath(QStringLiteral("db")); }
    // The environment the program runs with (also for a bus that starts it).
    QProcessEnvironment environment() const;
    // Makes a network in the database folder.
    void createNetwork(const QJsonObject& description) const;

    // Starts `program` (the built kestra_fin by default) with "-Embedding" and waits until it
    // owns the plug-in's bus name. False when it does not within the time.
    bool start(const QString& program = {});
    // Waits for the program to end; false when it is still running after `ms`.
    bool waitForEnd(int ms);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    // Everything the program wrote to its standard error so far.
    QString errors();

private:
    QTemporaryDir dir_;
    PrivateBus bus_;
    QProcess process_;
    QByteArray errors_;
};

class PlugInClient {
public:
    // A connection of its own to the bus at `address`, named `name`.
    PlugInClient(const QString& name, const QString& address);
    ~PlugInClient();
    void disconnect();

    QDBusMessage createObject();
    // The new object's path, or "" when the factory failed.
    QString create();
    QDBusMessage get(const QString& path, const QString& property);
    QDBusMessage set(const QString& path, const QString& property, const QVariant& value);
    QDBusMessage getAll(const QString& path);
    QDBusMessage sendCommand(const QString& path, int command, short objectType, const QString& objectName);
    QDBusMessage release(const QString& path);
    QDBusConnection& bus() { return bus_; }

    // The value of a Get reply.
    static QVariant value(const QDBusMessage& reply);

private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& member, const QVariantList& args);
    QString name_;
    QDBusConnection bus_;
};
