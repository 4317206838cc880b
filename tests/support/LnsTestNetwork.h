#pragma once
// A network of simulated Hov Ux units in a scratch database folder, opened as the plug-in's
// network (ObjectServer, LnsNetwork, LnsSystem) while the object lives. The description is the
// JSON form of lns::CreateNetwork; the unit's interface file comes from resources/.

#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "platform/lns/Lns.h"
#include "tests/support/TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

class LnsTestNetwork {
public:
    explicit LnsTestNetwork(QJsonObject description)
    {
        description.insert(QStringLiteral("xifFolders"), QJsonArray{SourceDir() + QStringLiteral("/resources")});
        name_ = description.value(QStringLiteral("name")).toString();
        lns::CreateNetwork(dir_.path(), description);
        server_ = std::make_unique<lns::ObjectServer>(dir_.path());
        server_->Open();
        ObjectServer = server_.get();
        LnsNetwork = server_->Networks().Item(name_);
        LnsNetwork.Open();
        LnsSystem = LnsNetwork.Systems().Item(1);
        LnsSystem.Open();
    }
    ~LnsTestNetwork()
    {
        LnsSystem = {};
        LnsNetwork = {};
        if (ObjectServer == server_.get())
            ObjectServer = nullptr;
    }
    LnsTestNetwork(const LnsTestNetwork&) = delete;
    LnsTestNetwork& operator=(const LnsTestNetwork&) = delete;

    lns::ObjectServer& Server() { return *server_; }

    // The application device of that name, on whichever channel it is.
    lns::AppDevice Device(const QString& name) const
    {
        const auto channels = LnsNetwork.Channels();
        for (int c = 1; c <= channels.Count(); ++c) {
            const auto devices = channels.Item(c).AppDevices();
            for (int d = 1; d <= devices.Count(); ++d)
                if (devices.Item(d).Name() == name)
                    return devices.Item(d);
        }
        return {};
    }
    QString Nv(const QString& device, const QString& variable) const { return ReadNvValue(Device(device), variable); }
    // What the simulated unit counted or holds (winks, restarts, ...), as the network dump shows it.
    QString UnitState(const QString& device, const QString& key) const
    {
        for (const auto& d : lns::DumpNetwork(dir_.path(), name_).value(QStringLiteral("devices")).toArray())
            if (d.toObject().value(QStringLiteral("name")).toString() == device)
                return d.toObject().value(QStringLiteral("unitState")).toObject().value(key).toString();
        return {};
    }

private:
    QTemporaryDir dir_;
    QString name_;
    std::unique_ptr<lns::ObjectServer> server_;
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
