// "Register" (command 50) as an LNS application sends it: the built program serving the plug-in
// class, reached over the session bus from this process.

#include "platform/lns/Lns.h"
#include "tests/app/PlugInProcess.h"
#include "tests/support/TestNetwork.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

int CountOurs(const QJsonArray& apps)
{
    int n = 0;
    for (const auto& a : apps)
        n += a.toObject()["programIdentifier"].toString() == QLatin1String("Kestrafin.LNSPlugInAPI") ? 1 : 0;
    return n;
}

}  // namespace

TEST(RegisterOverBus, CommandFiftySentTwiceMakesEachApplicationOnce)
{
    PlugInProcess program;
    // One unit on the network: its device template exists, made from the unit's interface file.
    program.createNetwork(TestNetwork::OneChannel({QJsonObject{{"name", "Ux 1"}, {"neuronId", "04A1B2C3D401"}}}));
    ASSERT_TRUE(program.start()) << program.errors().toStdString();
    PlugInClient lns{"lns-register", program.busAddress()};
    const QString object = lns.create();
    ASSERT_FALSE(object.isEmpty());
    ASSERT_EQ(lns.set(object, "networkName", QStringLiteral("Test")).type(), QDBusMessage::ReplyMessage);
    for (int time = 0; time < 2; ++time) {
        const QDBusMessage sent = lns.sendCommand(object, 50, 0, QString());
        ASSERT_EQ(sent.type(), QDBusMessage::ReplyMessage) << sent.errorMessage().toStdString();
    }
    lns.release(object);
    EXPECT_TRUE(program.waitForEnd(30000));

    const QJsonObject dump = lns::DumpNetwork(program.databaseFolder(), QStringLiteral("Test"));
    const QJsonArray templates = dump["templates"].toArray();
    ASSERT_EQ(templates.size(), 1);
    const QJsonObject unit = templates[0].toObject();
    EXPECT_EQ(unit["name"].toString(), "Hovux20");
    EXPECT_EQ(CountOurs(unit["componentApps"].toArray()), 1);
    EXPECT_EQ(CountOurs(unit["objectComponentApps"].toObject()["Configuration Object"].toArray()), 1);
    EXPECT_EQ(CountOurs(dump["serverComponentApps"].toArray()), 1);
    EXPECT_EQ(CountOurs(dump["componentApps"].toArray()), 0);
}
