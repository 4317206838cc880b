#pragma once
// A test network (TestNetwork) opened as the plug-in's network, the one the window's channel was
// loaded from: ObjectServer, LnsNetwork, LnsSystem and ChannelLns point into it while the object
// lives.

#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "platform/lns/Lns.h"
#include "tests/support/TestNetwork.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

class LnsTestNetwork {
public:
    explicit LnsTestNetwork(QJsonObject description) : net_(std::move(description))
    {
        ObjectServer = &net_.server();
        LnsNetwork = net_.network();
        LnsSystem = net_.system();
        ChannelLns = {net_.network(), net_.system()};
    }
    ~LnsTestNetwork()
    {
        ChannelLns = {};
        LnsSystem = {};
        LnsNetwork = {};
        if (ObjectServer == &net_.server())
            ObjectServer = nullptr;
    }
    LnsTestNetwork(const LnsTestNetwork&) = delete;
    LnsTestNetwork& operator=(const LnsTestNetwork&) = delete;

    lns::ObjectServer& Server() { return net_.server(); }
    // The application device of that name (every device of these networks is in subsystem 1);
    // nothing when there is none.
    lns::AppDevice Device(const QString& name) const
    {
        try {
            return net_.device(name);
        } catch (const lns::LnsError&) {
            return {};
        }
    }
    QString Nv(const QString& device, const QString& variable) const { return ReadNvValue(Device(device), variable); }
    // What the simulated unit counted or holds (winks, restarts, ...), as the network dump shows it.
    QString UnitState(const QString& device, const QString& key) const
    {
        const QJsonObject dump = lns::DumpNetwork(net_.folder(), net_.network().Name());
        for (const auto& d : dump.value(QStringLiteral("devices")).toArray())
            if (d.toObject().value(QStringLiteral("name")).toString() == device)
                return d.toObject().value(QStringLiteral("unitState")).toObject().value(key).toString();
        return {};
    }

private:
    TestNetwork net_;
};

// "Plant": units of the unit's program ID on two channels. Pump (host 10.0.0.5, holding a router
// into "Line 1") and Valve (10.0.0.6) are commissioned and answer; Sleeper is commissioned but
// does not answer at all; Spare is not commissioned, so it takes what is written to it and never
// answers; Meter is commissioned with another program ID.
inline QJsonObject PlantNetwork()
{
    const char* json = R"({
      "name": "Plant",
      "networkInterface": { "name": "NI", "channel": "Backbone" },
      "channels": [ "Backbone", "Line 1", "Line 2" ],
      "subsystems": [ "Plant" ],
      "devices": [
        { "name": "Pump", "channel": "Line 1", "neuronId": "04000000A001", "mac": "0.10.158.133.18.1",
          "properties": { "cpOruHostIp": "10.0.0.5", "cpOruHostMask": "255.255.255.0" } },
        { "name": "Spare", "channel": "Line 1", "commissioned": false, "mac": "0.10.158.133.18.2" },
        { "name": "Meter", "channel": "Line 1", "programId": "9FF00A0342070B16", "neuronId": "04000000A005",
          "mac": "0.10.158.133.18.5" },
        { "name": "Valve", "channel": "Line 2", "neuronId": "04000000A003", "mac": "0.10.158.133.18.3",
          "properties": { "cpOruHostIp": "10.0.0.6", "cpOruHostMask": "255.255.255.0" } },
        { "name": "Sleeper", "channel": "Line 2", "neuronId": "04000000A004", "reachable": false,
          "mac": "0.10.158.133.18.4" }
      ],
      "routers": [
        { "name": "Router P", "subsystems": [ "Plant" ], "flags": 4, "unit": "Pump",
          "near": { "channel": "Backbone", "neuronId": "04000000B001" },
          "far": { "channel": "Line 1", "neuronId": "04000000B002" } }
      ]
    })";
    return QJsonDocument::fromJson(json).object();
}
