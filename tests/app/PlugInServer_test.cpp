// Plug-in mode as an LNS application sees it: the built program serving the plug-in class on the
// session bus, driven from this process (and from lnsctl) over the bus.

#include "app/PlugInServer.h"
#include "platform/lns/Lns.h"
#include "tests/app/PlugInProcess.h"
#include "tests/support/TestNetwork.h"
#include "tests/support/TestPaths.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A network with a unit on channel "Hall" (and the network interface on "Backbone").
QJsonObject Plant(const char* name)
{
    QJsonObject net = TestNetwork::OneChannel({QJsonObject{{"name", "Ux 1"}, {"commissioned", true}}});
    net.insert("name", name);
    return net;
}

QString ErrorName(int number)
{
    return PlugInErrorPrefix + QString::number(number);
}

class PlugInMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.createNetwork(Plant("Plant"));
        program.createNetwork(Plant("Second"));
        ASSERT_TRUE(program.start()) << program.errors().toStdString();
    }
    // Waits a moment and tells whether the program is still running.
    bool stillRunningAfter(int ms) { return !program.waitForEnd(ms); }

    PlugInProcess program;
};

TEST_F(PlugInMode, PropertiesAndTheErrorsOfTheirWrites)
{
    PlugInClient lns("lns-properties", program.busAddress());
    const QString obj = lns.create();
    ASSERT_FALSE(obj.isEmpty());

    // Every property with its type; the window is not shown until the application says so.
    const QDBusMessage all = lns.getAll(obj);
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
    const std::pair<const char*, int> types[] = {
        {"Visible", QMetaType::Bool},     {"networkName", QMetaType::QString}, {"NetworkInterfaceName", QMetaType::QString},
        {"Remote", QMetaType::Bool},      {"Height", QMetaType::Int},          {"Width", QMetaType::Int},
        {"left", QMetaType::Int},         {"Minimized", QMetaType::Bool},      {"ManufacturerID", QMetaType::QString},
        {"ManufacturerName", QMetaType::QString}, {"LcaVersion", QMetaType::QString}, {"Version", QMetaType::QString},
        {"Top", QMetaType::Int},          {"Name", QMetaType::QString},
    };
    EXPECT_EQ(values.size(), 14);
    for (const auto& [name, type] : types)
        EXPECT_EQ(values.value(name).metaType().id(), type) << name;
    EXPECT_FALSE(values.value("Visible").toBool());
    // What a client's introspection learns of the object.
    QDBusMessage introspect = QDBusMessage::createMethodCall(PlugInBusName, obj, "org.freedesktop.DBus.Introspectable",
                                                             "Introspect");
    const QString xml = lns.bus().call(introspect).arguments().value(0).toString();
    for (const char* part : {"<method name=\"SendCommand\">", "<arg name=\"Commandid\" type=\"i\" direction=\"in\"/>",
                             "<arg name=\"objectClassId\" type=\"n\" direction=\"in\"/>", "<method name=\"Release\"/>",
                             "<property name=\"networkName\" type=\"s\" access=\"readwrite\"/>",
                             "<interface name=\"org.freedesktop.DBus.Properties\">"})
        EXPECT_TRUE(xml.contains(QLatin1String(part))) << part << "\n" << xml.toStdString();

    // The read-only properties refuse with 20002 and keep their values.
    const std::pair<const char*, const char*> readOnly[] = {{"ManufacturerID", "0"}, {"ManufacturerName", "Oru Products"},
                                                            {"LcaVersion", "1.5"},   {"Version", "1.01"},
                                                            {"Name", "Kestra_Fin"}};
    for (const auto& [name, value] : readOnly) {
        const QDBusMessage reply = lns.set(obj, name, QStringLiteral("changed"));
        EXPECT_EQ(reply.errorName(), ErrorName(20002)) << name;
        EXPECT_EQ(reply.errorMessage(), "Attempt to write to read-only property");
        EXPECT_EQ(PlugInClient::value(lns.get(obj, name)).toString(), value);
    }
    // A value of the wrong type, or no such property: refused, nothing changes.
    const int width = PlugInClient::value(lns.get(obj, "Width")).toInt();
    EXPECT_EQ(lns.set(obj, "Width", QStringLiteral("wide")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(lns.set(obj, "Colour", QStringLiteral("red")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(PlugInClient::value(lns.get(obj, "Width")).toInt(), width);

    // Minimized on the hidden window.
    QDBusMessage reply = lns.set(obj, "Minimized", true);
    EXPECT_EQ(reply.errorName(), ErrorName(20006));
    EXPECT_EQ(reply.errorMessage(), "Can not modify the minimzed property when invisble. The property will be applied "
                                    "the next time the plug-in is made visible");
    lns.set(obj, "Minimized", false);

    // Shown, the window moves and sizes in pixels; minimized, it refuses.
    EXPECT_EQ(lns.set(obj, "Visible", true).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(PlugInClient::value(lns.get(obj, "Visible")).toBool());
    EXPECT_EQ(lns.set(obj, "Width", 1000).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(lns.set(obj, "left", 40).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(PlugInClient::value(lns.get(obj, "Width")).toInt(), 1000);
    EXPECT_EQ(PlugInClient::value(lns.get(obj, "left")).toInt(), 40);
    EXPECT_EQ(lns.set(obj, "Minimized", true).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(PlugInClient::value(lns.get(obj, "Minimized")).toBool());
    reply = lns.set(obj, "Height", 300);
    EXPECT_EQ(reply.errorName(), ErrorName(20006));
    EXPECT_EQ(reply.errorMessage(), "Plug-in can't be moved or sized while minimized or maximized");

    // The commands that the table does not have.
    EXPECT_EQ(lns.sendCommand(obj, 14, 12, "Plant/Hall").errorName(), ErrorName(20003));
    reply = lns.sendCommand(obj, 13, 5, "Plant/Sub");
    EXPECT_EQ(reply.errorName(), ErrorName(20004));
    EXPECT_EQ(reply.errorMessage(), "Object type not supported for this Command");
    // No network open yet: nothing is found.
    reply = lns.sendCommand(obj, 13, 12, "Plant/Hall");
    EXPECT_EQ(reply.errorName(), ErrorName(20005));
    EXPECT_EQ(reply.errorMessage(), "Object not found");
    reply = lns.set(obj, "networkName", QStringLiteral("Nowhere"));
    EXPECT_EQ(reply.errorName(), ErrorName(20006));
    EXPECT_EQ(reply.errorMessage(), "Cannot open the network Nowhere");
    EXPECT_EQ(PlugInClient::value(lns.get(obj, "networkName")).toString(), "");

    lns.set(obj, "Visible", false);
    EXPECT_EQ(lns.release(obj).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(program.waitForEnd(30000));
}

TEST_F(PlugInMode, NetworkNameAndConfigureOfAChannelADeviceAndALonMarkObject)
{
    PlugInClient lns("lns-configure", program.busAddress());
    const QString obj = lns.create();
    ASSERT_FALSE(obj.isEmpty());
    ASSERT_EQ(lns.set(obj, "networkName", QStringLiteral("Plant")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(PlugInClient::value(lns.get(obj, "networkName")).toString(), "Plant");
    // The same name again opens nothing: the system saw one opening call.
    ASSERT_EQ(lns.set(obj, "networkName", QStringLiteral("Plant")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(lns::DumpNetwork(program.databaseFolder(), "Plant").value("systemCalls").toArray(), QJsonArray{200});

    const struct {
        short type;
        const char* path;
        const char* arrives;
    } commands[] = {
        {12, "Plant/Hall", "ProcessChannelCommand Hall 13"},
        {7, "Network: Plant/Subsystem: Sub/Device: Ux 1", "ProcessDeviceCommand Ux 1 13"},
        {28, "Plant/Sub/Ux 1/Configuration Object", "ProcessLonMarkObjectCommand Ux 1/Configuration Object 13"},
    };
    for (const auto& c : commands) {
        const QDBusMessage reply = lns.sendCommand(obj, 13, c.type, c.path);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.path << " " << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(lns.sendCommand(obj, 13, 7, "Ux 1").errorName(), ErrorName(20005));  // no subsystem in the path
    EXPECT_EQ(lns.sendCommand(obj, 50, 0, "").type(), QDBusMessage::ReplyMessage);

    // A second network opens; its channel is found there.
    ASSERT_EQ(lns.set(obj, "networkName", QStringLiteral("Second")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(PlugInClient::value(lns.get(obj, "networkName")).toString(), "Second");
    EXPECT_EQ(lns::DumpNetwork(program.databaseFolder(), "Second").value("systemCalls").toArray(), QJsonArray{200});

    EXPECT_EQ(lns.release(obj).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(program.waitForEnd(30000));
    const QString log = program.errors();
    for (const auto& c : commands)
        EXPECT_TRUE(log.contains(QStringLiteral("kestrafin.plugin.dispatch: ") + c.arrives)) << c.arrives << "\n"
                                                                                           << log.toStdString();
    EXPECT_EQ(log.count("kestrafin.plugin.dispatch:"), 3) << log.toStdString();
}

TEST_F(PlugInMode, ReleasedObjectsAndClientsThatLeave)
{
    PlugInClient first("lns-first", program.busAddress());
    PlugInClient second("lns-second", program.busAddress());
    const QString a = first.create();
    const QString b = second.create();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);

    // One object released: the other keeps the program; a call on the released one is an error.
    EXPECT_EQ(first.release(a).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(stillRunningAfter(500));
    EXPECT_EQ(first.get(a, "Name").errorName(), "org.freedesktop.DBus.Error.UnknownObject");
    EXPECT_EQ(first.release(a).errorName(), "org.freedesktop.DBus.Error.UnknownObject");
    EXPECT_EQ(PlugInClient::value(second.get(b, "Name")).toString(), "Kestra_Fin");

    // The client of the last object leaves the bus: its object goes, and with the window hidden
    // the program ends.
    second.disconnect();
    EXPECT_TRUE(program.waitForEnd(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.errors().toStdString();
}

TEST_F(PlugInMode, LastReleaseWithTheWindowShownKeepsTheProgram)
{
    PlugInClient lns("lns-visible", program.busAddress());
    const QString obj = lns.create();
    ASSERT_EQ(lns.set(obj, "Visible", true).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(lns.release(obj).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(stillRunningAfter(1500));
    EXPECT_TRUE(lns.bus().interface()->isServiceRegistered(PlugInBusName));
    // A new application finds the program again.
    const QString again = lns.create();
    EXPECT_FALSE(again.isEmpty());
    EXPECT_TRUE(PlugInClient::value(lns.get(again, "Visible")).toBool());
}

TEST_F(PlugInMode, LnsctlDrivesThePlugInAndPrintsErrorsWithTheirNumber)
{
    QProcess lnsctl;
    lnsctl.setProcessEnvironment(program.environment());
    lnsctl.start(ProgramDir() + "/lnsctl",
                 {"plugin", "--network", "Plant", "--get", "networkName", "--command", "13", "12", "Plant/Hall", "--command",
                  "14", "12", "Plant/Hall", "--set", "Version=2", "--get", "Version"});
    ASSERT_TRUE(lnsctl.waitForFinished(60000));
    EXPECT_EQ(lnsctl.exitCode(), 1);
    EXPECT_EQ(lnsctl.readAllStandardOutput(), "networkName=Plant\nVersion=1.01\n");
    const QString errors = QString::fromLocal8Bit(lnsctl.readAllStandardError());
    EXPECT_TRUE(errors.contains("E20003 Command not supported")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("E20002 Attempt to write to read-only property")) << errors.toStdString();
    // lnsctl released its object at the end: the hidden program has ended.
    EXPECT_TRUE(program.waitForEnd(30000));
    EXPECT_TRUE(program.errors().contains("kestrafin.plugin.dispatch: ProcessChannelCommand Hall 13"));
}

// What lnsctl could not print is not reported as printed: the steps go on, and the run fails.
TEST_F(PlugInMode, LnsctlWhosePrintedValuesCannotBeWrittenFails)
{
    QProcess lnsctl;
    lnsctl.setProcessEnvironment(program.environment());
    lnsctl.setStandardOutputFile("/dev/full");
    lnsctl.start(ProgramDir() + "/lnsctl", {"plugin", "--network", "Plant", "--get", "networkName", "--get-all"});
    ASSERT_TRUE(lnsctl.waitForFinished(60000));
    EXPECT_EQ(lnsctl.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(lnsctl.readAllStandardError());
    EXPECT_TRUE(errors.contains("No space left on device")) << errors.toStdString();
    EXPECT_TRUE(program.waitForEnd(30000)) << "lnsctl released its object";
}

// The bus starts the program from the activation file that registration writes, also from a
// folder whose name has blanks.
TEST(PlugInActivation, TheBusStartsTheProgramInPlugInMode)
{
    PlugInProcess setting;
    setting.createNetwork(Plant("Plant"));
    const QString folder = setting.root() + "/Program Files $HOME";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/kestra_fin";
    // A copy, not a link: the program names its own file in the activation file. The device
    // resource files ship beside it.
    for (const QString file : {"kestra_fin", "Hovux20.xif", "Oru.enu", "Oru.fmt", "Oru.fpt", "Oru.typ"})
        ASSERT_TRUE(QFile::copy(ProgramDir() + "/" + file, folder + "/" + file)) << file.toStdString();

    // The LonWorks folder, where the registration installs them.
    QFile hive(setting.root() + "/registry/HKLM.reg");
    ASSERT_TRUE(hive.open(QIODevice::Append));
    hive.write(("\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\LonWorks]\n\"LonWorks Path\"=\"" + setting.root() + "/data/LonWorks\"\n").toUtf8());
    hive.close();

    QProcess registration;
    registration.setProcessEnvironment(setting.environment());
    registration.start(program, {"/regplugin"});
    ASSERT_TRUE(registration.waitForFinished(60000));
    ASSERT_EQ(registration.exitCode(), 0) << registration.readAllStandardError().toStdString();
    const QString services = setting.root() + "/data/dbus-1/services";
    QFile service(services + "/Kestrafin.LNSPlugInAPI.service");
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_TRUE(service.readAll().contains("Exec=\"" + setting.root().toUtf8() + "/Program Files \\\\$HOME/kestra_fin\"\n"));

    // A bus of the test's own that activates from that folder.
    const PrivateBus bus(services, setting.environment());
    const QString address = bus.address();
    ASSERT_FALSE(address.isEmpty());

    {
        PlugInClient lns("lns-activation", address);
        ASSERT_TRUE(lns.bus().isConnected());
        EXPECT_FALSE(lns.bus().interface()->isServiceRegistered(PlugInBusName));
        const QDBusMessage created = lns.createObject();  // the bus starts the program
        ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
        const QString obj = created.arguments().value(0).value<QDBusObjectPath>().path();
        EXPECT_FALSE(PlugInClient::value(lns.get(obj, "Visible")).toBool());
        EXPECT_EQ(lns.set(obj, "networkName", QStringLiteral("Plant")).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(lns.release(obj).type(), QDBusMessage::ReplyMessage);
        // The hidden program ends with its last object: its name leaves the bus.
        const QDeadlineTimer gone(30000);
        while (lns.bus().interface()->isServiceRegistered(PlugInBusName) && !gone.hasExpired())
            QThread::msleep(100);
        EXPECT_FALSE(lns.bus().interface()->isServiceRegistered(PlugInBusName));
    }
}

}  // namespace
