// The channel-load networks shared by the benchmarks that load a full channel. The units'
// interface files are looked for beside the running program.
//
// ChainNetwork: Hall holds 96 units. Router 1 joins the backbone to Hall and is held by unit 1
// (the only member pulsed with a router to answer); routers 2 to 20 go on in a chain Hall, C2,
// ... C20, held by units on the channels beyond. Commissioned: unit 1 and the routers' holding
// units, so every pulse is answered at once; with allCommissioned, every unit (the network is
// then named "Save", else "Load").
//
// StarNetwork and ParallelNetwork: Hall holds 96 commissioned units, each holding a router of
// its own, so every member is pulsed and every pulse is answered. Star ("Star"): unit 1's router
// joins the backbone to Hall, every other unit's router joins Hall to that unit's own floor
// channel; StarSite repeats it for many halls in one network. Parallel ("Parallel"): every
// unit's router joins the backbone to Hall.

#pragma once

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1Char>
#include <QString>

namespace benchnet {

inline QJsonObject HovUnit(const QString& name, const QString& channel, int n, bool commissioned)
{
    return QJsonObject{{"name", name}, {"channel", channel}, {"subsystem", "Sub"},
                       {"programId", "9FF00A0342070B15"}, {"commissioned", commissioned},
                       {"neuronId", QStringLiteral("05%1").arg(n, 10, 10, QLatin1Char('0'))},
                       {"mac", QStringLiteral("0.10.158.2.%1.%2").arg(n / 256).arg(n % 256)},
                       {"productName", "Hov Ux 2.0"}};
}

inline QJsonObject HeldRouter(int r, const QString& holder, const QString& near, const QString& far)
{
    return QJsonObject{{"name", QStringLiteral("R%1").arg(r)}, {"subsystems", QJsonArray{"Sub"}}, {"flags", 4},
                       {"unit", holder},
                       {"near", QJsonObject{{"channel", near}, {"neuronId", QStringLiteral("0A%1").arg(r, 10, 10, QLatin1Char('0'))}}},
                       {"far", QJsonObject{{"channel", far}, {"neuronId", QStringLiteral("0B%1").arg(r, 10, 10, QLatin1Char('0'))}}}};
}

inline QJsonObject NetworkOf(const QString& name, const QJsonArray& channels, const QJsonArray& devices,
                             const QJsonArray& routers)
{
    return QJsonObject{
        {"name", name},
        {"networkInterface", QJsonObject{{"name", "LNS Network Interface"}, {"channel", "Backbone"}, {"neuronId", "000000000001"}}},
        {"channels", channels},
        {"subsystems", QJsonArray{QJsonObject{{"name", "Sub"}}}},
        {"devices", devices},
        {"routers", routers},
        {"xifFolders", QJsonArray{QCoreApplication::applicationDirPath()}},
    };
}

}  // namespace benchnet

inline QJsonObject ChainNetwork(bool allCommissioned)
{
    QJsonArray channels{"Backbone", "Hall"};
    for (int c = 2; c <= 20; ++c)
        channels.append(QStringLiteral("C%1").arg(c));
    QJsonArray devices;
    for (int n = 1; n <= 96; ++n)
        devices.append(benchnet::HovUnit(QStringLiteral("U%1").arg(n), "Hall", n, allCommissioned || n == 1));
    QJsonArray routers;
    for (int r = 1; r <= 20; ++r) {
        const QString near = r == 1 ? QStringLiteral("Backbone") : r == 2 ? QStringLiteral("Hall") : QStringLiteral("C%1").arg(r - 1);
        const QString far = r == 1 ? QStringLiteral("Hall") : QStringLiteral("C%1").arg(r);
        QString holder = QStringLiteral("U1");
        if (r > 1) {
            holder = QStringLiteral("F%1").arg(r);
            devices.append(benchnet::HovUnit(holder, far, 200 + r, true));
        }
        routers.append(benchnet::HeldRouter(r, holder, near, far));
    }
    return benchnet::NetworkOf(allCommissioned ? "Save" : "Load", channels, devices, routers);
}

// The star repeated for `halls` channels of 96 units each: "Hall" (as in StarNetwork), then
// "Hall 2", "Hall 3", ..., each with its own units, routers and floor channels, numbered on
// through the network (U97 is the first unit of Hall 2).
inline QJsonObject StarSite(const QString& name, int halls)
{
    QJsonArray channels{"Backbone"};
    QJsonArray devices, routers;
    for (int h = 1; h <= halls; ++h) {
        const QString hall = h == 1 ? QStringLiteral("Hall") : QStringLiteral("Hall %1").arg(h);
        channels.append(hall);
        for (int k = 1; k <= 96; ++k) {
            const int n = (h - 1) * 96 + k;
            const QString unit = QStringLiteral("U%1").arg(n);
            devices.append(benchnet::HovUnit(unit, hall, n, true));
            if (k == 1) {
                routers.append(benchnet::HeldRouter(n, unit, "Backbone", hall));
            } else {
                const QString floor = QStringLiteral("Floor %1").arg(n);
                channels.append(floor);
                routers.append(benchnet::HeldRouter(n, unit, hall, floor));
            }
        }
    }
    return benchnet::NetworkOf(name, channels, devices, routers);
}

inline QJsonObject StarNetwork() { return StarSite(QStringLiteral("Star"), 1); }

// The network name of a star site of that many halls (a single hall is StarNetwork's).
inline QString StarSiteName(int halls) { return halls == 1 ? QStringLiteral("Star") : QStringLiteral("Star %1").arg(halls); }

inline QJsonObject ParallelNetwork()
{
    QJsonArray devices, routers;
    for (int n = 1; n <= 96; ++n) {
        const QString unit = QStringLiteral("U%1").arg(n);
        devices.append(benchnet::HovUnit(unit, "Hall", n, true));
        routers.append(benchnet::HeldRouter(n, unit, "Backbone", "Hall"));
    }
    return benchnet::NetworkOf("Parallel", QJsonArray{"Backbone", "Hall"}, devices, routers);
}
