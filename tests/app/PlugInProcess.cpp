/*
 * Runs the program under test on a bus daemon of its own and talks to it. PrivateBus writes a bus
 * configuration into its temporary folder, starts dbus-daemon with it and keeps the address the
 * daemon prints. PlugInProcess creates its folder, then its bus, then the child process, in that
 * member order. It prepares the registry hive and database folder and starts the program with an
 * environment that points at them and at the bus address. PlugInClient opens a named connection to
 * an address and sends each plug-in request as a blocking method call to PlugInBusName.
 */
#include "tests/app/PlugInProcess.h"

#include "app/PlugInServer.h"
#include "platform/lns/Lns.h"
#include "tests/support/TestPaths.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QThread>

// If the configuration cannot be written, the daemon does not start, or no line arrives within 10
// s, the address stays empty; callers test for that.
PrivateBus::PrivateBus(const QString& serviceFolder, const QProcessEnvironment& environment)
{
    QFile config(dir_.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return;
    // The default policy lets every connection own any name and send to any destination. The
    // servicedir element appears only when a service folder is given, and it lets the daemon start
    // programs from that folder.
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
                                "%1<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                     .arg(serviceFolder.isEmpty() ? QString() : "<servicedir>" + serviceFolder + "</servicedir>\n")
                     .toUtf8());
    config.close();
    QProcessEnvironment env = environment;
    // The daemon inherits no other session bus address through its environment.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    daemon_.setProcessEnvironment(env);
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    // With --print-address=1 the daemon writes its address to standard output, which is read
    // below. With --nofork it stays the child process, so terminate() and kill() in the destructor
    // reach it.
    daemon_.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(10000))
        return;
    const QDeadlineTimer deadline(10000);
    // Checks for a full line every 100 ms, for up to 10 s.
    while (!daemon_.canReadLine() && !deadline.hasExpired())
        daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // The daemon gets 10 s to end on SIGTERM before it is killed.
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000))
        daemon_.kill();
}

PlugInProcess::PlugInProcess()
{
    QDir().mkpath(dir_.filePath("registry"));
    QDir().mkpath(databaseFolder());
    QFile hive(dir_.filePath("registry/HKLM.reg"));
    if (hive.open(QIODevice::WriteOnly))
        hive.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n\"/dev/pts/90\"=\"COM1\"\n");
    // Standard error is collected as it arrives, so the output is kept after the process has
    // ended; errors() appends whatever is still unread.
    QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { errors_ += process_.readAllStandardError(); });
}

PlugInProcess::~PlugInProcess()
{
    if (running()) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

QProcessEnvironment PlugInProcess::environment() const
{
    // Without display variables and with the offscreen platform, the program runs headless. With
    // the starter variables removed, only DBUS_SESSION_BUS_ADDRESS names a bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_STARTER_BUS_TYPE", "DBUS_STARTER_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTRA_FIN_REGISTRY", dir_.filePath("registry"));
    env.insert("XDG_DATA_HOME", dir_.filePath("data"));
    env.insert("KESTRA_FIN_SERIAL_SCAN", "0");
    env.insert("KESTRA_FIN_LNS_DATABASE", databaseFolder());
    env.insert("QT_LOGGING_RULES", "kestrafin.plugin.dispatch=true");
    return env;
}

void PlugInProcess::createNetwork(const QJsonObject& description) const
{
    QJsonObject d = description;
    d.insert("xifFolders", QJsonArray{SourceDir() + "/resources"});
    lns::CreateNetwork(databaseFolder(), d);
}

bool PlugInProcess::start(const QString& program)
{
    process_.setProcessEnvironment(environment());
    process_.start(program.isEmpty() ? ProgramDir() + "/kestra_fin" : program, {"-Embedding"});
    if (!process_.waitForStarted(30000))
        return false;
    // The watcher is a separate named connection that is closed again when start returns.
    const PlugInClient watcher("plug-in-start-watch", bus_.address());
    // The cast is needed because bus() is non-const and the watcher is const.
    QDBusConnectionInterface* bus = const_cast<PlugInClient&>(watcher).bus().interface();
    const QDeadlineTimer deadline(60000);
    // Returns false as soon as the program ends, if the bus gives no interface, or after 60 s.
    while (!deadline.hasExpired() && running() && bus != nullptr) {
        if (bus->isServiceRegistered(PlugInBusName))
            return true;
        // Waits up to 50 ms between checks of the name.
        process_.waitForReadyRead(50);
    }
    return false;
}

bool PlugInProcess::waitForEnd(int ms)
{
    if (!running())
        return true;
    return process_.waitForFinished(ms);
}

QString PlugInProcess::errors()
{
    errors_ += process_.readAllStandardError();
    return QString::fromLocal8Bit(errors_);
}

PlugInClient::PlugInClient(const QString& name, const QString& address)
    : name_(name), bus_(QDBusConnection::connectToBus(address, name))
{
}

PlugInClient::~PlugInClient()
{
    disconnect();
}

void PlugInClient::disconnect()
{
    bus_ = QDBusConnection(QString());  // the connection closes with its last reference
    QDBusConnection::disconnectFromBus(name_);
}

QDBusMessage PlugInClient::call(const QString& path, const QString& interface, const QString& member,
                                const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(PlugInBusName, path, interface, member);
    message.setArguments(args);
    // Blocks for up to 60 s. A timeout or refusal comes back as an error message that the tests
    // inspect.
    return bus_.call(message, QDBus::Block, 60000);
}

QDBusMessage PlugInClient::createObject()
{
    return call(PlugInFactoryPath, PlugInFactoryInterface, "CreateObject", {});
}

QString PlugInClient::create()
{
    const QDBusMessage reply = createObject();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    // The factory's reply carries the new object's path as its first argument.
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

QDBusMessage PlugInClient::get(const QString& path, const QString& property)
{
    return call(path, "org.freedesktop.DBus.Properties", "Get", {PlugInObjectInterface, property});
}

QDBusMessage PlugInClient::set(const QString& path, const QString& property, const QVariant& value)
{
    // The value is wrapped in QDBusVariant because Properties.Set takes a variant.
    return call(path, "org.freedesktop.DBus.Properties", "Set",
                {PlugInObjectInterface, property, QVariant::fromValue(QDBusVariant(value))});
}

QDBusMessage PlugInClient::getAll(const QString& path)
{
    return call(path, "org.freedesktop.DBus.Properties", "GetAll", {PlugInObjectInterface});
}

QDBusMessage PlugInClient::sendCommand(const QString& path, int command, short objectType, const QString& objectName)
{
    // Wrapping the short sends it as a 16-bit "n" argument, the type the object declares for
    // objectClassId.
    return call(path, PlugInObjectInterface, "SendCommand", {command, QVariant::fromValue(objectType), objectName});
}

QDBusMessage PlugInClient::release(const QString& path)
{
    return call(path, PlugInObjectInterface, "Release", {});
}

QVariant PlugInClient::value(const QDBusMessage& reply)
{
    // Any other reply gives an invalid QVariant.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}
