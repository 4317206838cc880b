// The hidden host of the object server: its form, the database folder of its object server, and
// the routing of service-pin messages by ServicePinMode, with a router's message sent by a
// simulated unit that is pulsed.

#include "devicelink/RouterMap.h"
#include "devicelink/fServiceButton.h"
#include "platform/lns/Lns.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include "tests/support/TestPaths.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString UnitProgramId = QStringLiteral("9FF00A0342070B15");

class ServiceButton : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        qputenv("KESTRA_FIN_LNS_DATABASE", folder->path().toLocal8Bit());
        // A unit that holds a router from the backbone into its hall.
        lns::CreateNetwork(folder->path(), QJsonObject{
            {"name", "Pins"},
            {"xifFolders", QJsonArray{SourceDir() + "/resources"}},
            {"networkInterface", QJsonObject{{"name", "PC"}, {"channel", "Backbone"}, {"neuronId", "000000000001"}}},
            {"channels", QJsonArray{"Backbone", "Hall"}},
            {"subsystems", QJsonArray{QJsonObject{{"name", "Sub"}}}},
            {"devices", QJsonArray{QJsonObject{{"name", "Ux 1"}, {"channel", "Hall"}, {"subsystem", "Sub"},
                                               {"programId", UnitProgramId}, {"commissioned", true},
                                               {"neuronId", "04A1B2C3D401"}, {"mac", "0.10.158.133.18.1"},
                                               {"productName", "Hov Ux 2.0"}}}},
            {"routers", QJsonArray{QJsonObject{{"name", "R1"}, {"subsystems", QJsonArray{"Sub"}}, {"flags", 4}, {"unit", "Ux 1"},
                                               {"near", QJsonObject{{"channel", "Backbone"}, {"neuronId", "05A100000001"}}},
                                               {"far", QJsonObject{{"channel", "Hall"}, {"neuronId", "06A100000001"}}}}}},
        });
    }
    static void TearDownTestSuite()
    {
        qunsetenv("KESTRA_FIN_LNS_DATABASE");
        delete folder;
    }

    // Pulses the unit's router through the host's object server.
    static void PulseUnit()
    {
        lns::ObjectServer& server = fServiceButton::instance().LcaOs();
        server.Open();
        lns::Network network = server.Networks().Item("Pins");
        network.Open();
        lns::System system = network.Systems().Item(1);
        system.Open();
        system.Subsystems().Item(1).AppDevices().Item("Ux 1").MainInterface().NetworkVariables().Item("nviPulseRtr").SetValue("1");
    }

    static inline QTemporaryDir* folder = nullptr;
};

TEST_F(ServiceButton, HiddenFormWithItsObjectServer)
{
    fServiceButton& w = fServiceButton::instance();
    EXPECT_EQ(&w, &fServiceButton::instance());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Commission Wizzard");
    EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(), "Press The Service button on the Brivanta device");
    EXPECT_EQ(w.findChild<QPushButton*>("CmdCancel")->text(), "Cancel");
    EXPECT_EQ(w.LcaOs().DatabaseFolder(), folder->path());
    // Closing it (as the main window's unload does) keeps the object server.
    w.close();
    EXPECT_TRUE(fServiceButton::isLoaded());
}

TEST_F(ServiceButton, RouterMessagesReachTheRouterMapInModeTwoOnly)
{
    fServiceButton& w = fServiceButton::instance();
    MsgBoxResponder boxes;
    for (std::int16_t mode : {1, 0, 2}) {
        SCOPED_TRACE(mode);
        w.ServicePinMode = mode;
        ClearRouterIdFlag();
        PulseUnit();
        EXPECT_FALSE(RouterIdFlag());  // queued: it comes after the write
        for (int i = 0; i < 20 && !RouterIdFlag(); ++i)
            DoEvents();
        EXPECT_EQ(RouterIdFlag(), mode == 2);
    }
    EXPECT_EQ(ReceivedRouterId(), "05A100000001");
    // Mode 0 takes only the unit's own program ID: a router's message is a beep.
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ServiceButton, GetNeuronIdWaitsForTheUnitsServicePinOrCancel)
{
    fServiceButton& w = fServiceButton::instance();
    w.ServicePinMode = 0;
    QTimer::singleShot(50, [&] { emit w.LcaOs().ServicePin("04A1B2C3D401", UnitProgramId); });
    QString id;
    EXPECT_TRUE(w.GetNeuronId(id));
    EXPECT_EQ(id, "04A1B2C3D401");

    w.show();
    QTimer::singleShot(50, [&] { QTest::mouseClick(w.findChild<QPushButton*>("CmdCancel"), Qt::LeftButton); });
    QString none = "unchanged";
    EXPECT_FALSE(w.GetNeuronId(none));
    EXPECT_EQ(none, "unchanged");
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
