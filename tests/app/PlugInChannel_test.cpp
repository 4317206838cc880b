// A channel configured over the session bus from a second process, as an LNS application does
// it: the built program loads the channel from LNS (its records appear in the database), and a
// refused channel ends the program when the LNS application lets go, even with the window shown.

#include "platform/lns/Lns.h"
#include "tests/app/PlugInProcess.h"
#include "tests/support/TestNetwork.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

QJsonObject Unit(const char* name, const char* mac, const char* neuronId)
{
    return QJsonObject{{"name", name}, {"commissioned", true}, {"mac", mac}, {"neuronId", neuronId}};
}

// Hall holds two units, U1 holding the router from the backbone; "Empty" holds none.
QJsonObject Plant()
{
    QJsonObject d = TestNetwork::OneChannel({Unit("U1", "0.10.158.1.2.3", "050000000001"),
                                             Unit("U2", "0.10.158.1.2.4", "050000000002")});
    d["channels"] = QJsonArray{"Backbone", "Hall", "Empty"};
    d["routers"] = QJsonArray{QJsonObject{{"name", "R1"}, {"subsystems", QJsonArray{"Sub"}}, {"flags", 4}, {"unit", "U1"},
                                          {"near", QJsonObject{{"channel", "Backbone"}, {"neuronId", "0A0000000001"}}},
                                          {"far", QJsonObject{{"channel", "Hall"}, {"neuronId", "0A0000000002"}}}}};
    return d;
}

QJsonObject RecordsOf(const QJsonObject& dump, const char* kind, const char* name)
{
    for (const auto& v : dump.value(kind).toArray())
        if (v.toObject().value("name").toString() == QLatin1String(name))
            return v.toObject().value("records").toObject();
    return {};
}

class PlugInChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.createNetwork(Plant());
        ASSERT_TRUE(program.start()) << program.errors().toStdString();
        obj = lns.create();
        ASSERT_FALSE(obj.isEmpty());
        ASSERT_EQ(lns.set(obj, "networkName", QStringLiteral("Test")).type(), QDBusMessage::ReplyMessage);
        ASSERT_EQ(lns.set(obj, "Visible", true).type(), QDBusMessage::ReplyMessage);
    }

    PlugInProcess program;
    PlugInClient lns{"lns-channel", program.busAddress()};
    QString obj;
};

}  // namespace

TEST_F(PlugInChannel, ConfigureLoadsTheChannelAndCreatesItsRecords)
{
    const QDBusMessage reply = lns.sendCommand(obj, 13, 12, "Test/Hall");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    const QJsonObject dump = lns::DumpNetwork(program.databaseFolder(), "Test");
    EXPECT_EQ(RecordsOf(dump, "channels", "Hall").value("ORU_ETHER_CHANNEL").toArray(),
              (QJsonArray{"255.255.255.0", "224.0.1.16", "0,<none>"}));
    for (const char* unit : {"U1", "U2"}) {
        const QJsonObject records = RecordsOf(dump, "devices", unit);
        EXPECT_EQ(records.value("ORU_ETHER_PARAMETERS").toArray(),
                  (QJsonArray{"0 . 0 . 0 . 0", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}))
            << unit;
        EXPECT_EQ(records.value("ORU_ETHER_CRC").toArray().at(2).toString(), "2") << unit;
    }
    // The routers were pulsed with the system's router-pulse setting kept.
    EXPECT_EQ(dump.value("routerPulseSetting").toInt(), 0);

    // A loaded channel in a shown window: the LNS application's release leaves the program up.
    EXPECT_EQ(lns.release(obj).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(program.waitForEnd(1500)) << program.errors().toStdString();
}

TEST_F(PlugInChannel, ARefusedChannelEndsTheProgramOnReleaseEvenWithTheWindowShown)
{
    const QDBusMessage reply = lns.sendCommand(obj, 13, 12, "Test/Empty");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(RecordsOf(lns::DumpNetwork(program.databaseFolder(), "Test"), "channels", "Empty").isEmpty());
    EXPECT_EQ(lns.release(obj).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(program.waitForEnd(30000)) << program.errors().toStdString();
}
