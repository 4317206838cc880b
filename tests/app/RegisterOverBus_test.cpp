// "Register" (command 50) as an LNS application sends it: the built program started to serve the
// plug-in class, reached over the session bus from this process.

#include "app/PlugInServer.h"
#include "platform/lns/Lns.h"
#include "platform/registry/Registry.h"

#include "tests/support/ScopedRegistry.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString Ours = QStringLiteral("Kestrafin.LNSPlugInAPI");

QDBusMessage Call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(PlugInBusName, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 60000);
}

int CountOurs(const QJsonArray& apps)
{
    int n = 0;
    for (const auto& a : apps)
        n += a.toObject()["programIdentifier"].toString() == Ours ? 1 : 0;
    return n;
}

}  // namespace

TEST(RegisterOverBus, CommandFiftySentTwiceMakesEachApplicationOnce)
{
    ScopedRegistry scoped;
    kfreg::RegisterPort("/dev/pts/0", 1);
    const QString database = scoped.lonWorksDir() + QStringLiteral("/Database");
    // One unit on the network: its device template exists, made from the unit's interface file.
    lns::CreateNetwork(database, QJsonObject{
                                     {"name", "Net"},
                                     {"networkInterface", QJsonObject{{"name", "NI"}, {"channel", "Backbone"}}},
                                     {"channels", QJsonArray{"Backbone", "Hall"}},
                                     {"subsystems", QJsonArray{"Sub"}},
                                     {"devices", QJsonArray{QJsonObject{{"name", "Ux 1"}, {"channel", "Hall"},
                                                                        {"subsystem", "Sub"}, {"neuronId", "04A1B2C3D401"},
                                                                        {"mac", "0.10.158.133.18.52"}, {"productName", "Hov Ux 2.0"}}}},
                                 });
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_STARTER_BUS_TYPE"})
        env.remove(QLatin1String(name));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kestra_fin"), {QStringLiteral("-Embedding")});
    ASSERT_TRUE(program.waitForStarted());
    const QDeadlineTimer deadline(30000);
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(PlugInBusName) && !deadline.hasExpired()
           && program.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(PlugInBusName));

    const QDBusMessage created = Call(PlugInFactoryPath, PlugInFactoryInterface, QStringLiteral("CreateObject"));
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString object = created.arguments().value(0).value<QDBusObjectPath>().path();
    const QDBusMessage opened = Call(object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                                     {PlugInObjectInterface, QStringLiteral("networkName"),
                                      QVariant::fromValue(QDBusVariant(QStringLiteral("Net")))});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    for (int time = 0; time < 2; ++time) {
        const QDBusMessage sent = Call(object, PlugInObjectInterface, QStringLiteral("SendCommand"),
                                       {std::int32_t{50}, QVariant::fromValue(std::int16_t{0}), QString()});
        ASSERT_EQ(sent.type(), QDBusMessage::ReplyMessage) << sent.errorMessage().toStdString();
    }
    Call(object, PlugInObjectInterface, QStringLiteral("Release"));
    EXPECT_TRUE(program.waitForFinished(30000));

    const QJsonObject dump = lns::DumpNetwork(database, QStringLiteral("Net"));
    const QJsonArray templates = dump["templates"].toArray();
    ASSERT_EQ(templates.size(), 1);
    const QJsonObject unit = templates[0].toObject();
    EXPECT_EQ(unit["name"].toString(), "Hovux20");
    EXPECT_EQ(CountOurs(unit["componentApps"].toArray()), 1);
    EXPECT_EQ(CountOurs(unit["objectComponentApps"].toObject()["Configuration Object"].toArray()), 1);
    EXPECT_EQ(CountOurs(dump["serverComponentApps"].toArray()), 1);
    EXPECT_EQ(CountOurs(dump["componentApps"].toArray()), 0);
}
