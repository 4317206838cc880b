/*
 * Builds JSON descriptions of test LonWorks networks (units, routers, channels, and the Wing
 * channel with its records) and gives the LnsChannel fixture its steps. open turns a description
 * into a TestNetwork, sets the global LNS state and loads the plug-in window. configure hands one
 * channel to that window, and dump reads the whole network back as JSON for checks. TearDown
 * clears the globals again. open must run first, because configure, dump, addNetwork and
 * openAsCurrentNetwork all go through net.
 */
#include "tests/editor/LnsNetworkFixture.h"

#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/PlugInCommands.h"
#include "devicelink/RouterMap.h"
#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QTest>

// The window is activated and the grid focused so that key events reach it. The first key starts
// editing the cell at (row, col) and TypeKeys types the rest, so keys must not be empty.
void TypeIntoCell(fMainAlone& w, int row, int col, const QString& keys)
{
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.fg()->setFocus();
    w.fg()->setRow(row);
    w.fg()->setCol(col);
    QTest::keyClick(w.fg(), keys.at(0).toLatin1());
    TypeKeys(keys.mid(1));
}

// The neuron id is "05" followed by the MAC's last two characters padded to ten, e.g.
// "0.10.158.1.3.96" gives "050000000096".
QJsonObject Unit(const QString& name, const QString& mac, bool commissioned, const QString& channel)
{
    return QJsonObject{{"name", name}, {"channel", channel}, {"commissioned", commissioned},
                       {"neuronId", "05" + mac.right(2).rightJustified(10, '0')},
                       {"mac", mac}, {"productName", "Hov Ux 2.0"}};
}

QJsonObject Router(const QString& name, const QString& near, const QString& far, const QString& nearId,
                   const QString& unit, int flags, const QJsonArray& subsystems)
{
    // The far end's neuron id is the near id with "F" appended, so the two sides of one router
    // never share an id.
    return QJsonObject{{"name", name}, {"subsystems", subsystems}, {"flags", flags}, {"unit", unit},
                       {"near", QJsonObject{{"channel", near}, {"neuronId", nearId}}},
                       {"far", QJsonObject{{"channel", far}, {"neuronId", nearId + "F"}}}};
}

QJsonObject Network(QJsonArray devices, QJsonArray routers, QJsonArray channels)
{
    // OneChannel's own channels, subsystems and routers are all replaced by the ones given here.
    QJsonObject d = TestNetwork::OneChannel(std::move(devices));
    d["channels"] = channels;
    d["subsystems"] = QJsonArray{QJsonObject{{"name", "Sub"}}, QJsonObject{{"name", "Uninstalled"}}};
    d["routers"] = routers;
    return d;
}

// Builds 96 units U1 to U96, each holding router Rn. With Parallel every router runs from Backbone
// to Hall. Otherwise only R1 does, and each other Rn runs from Hall into its own channel "Floor
// n".
QJsonObject FullChannel(RouterLayout layout)
{
    QJsonArray units, routers, channels{"Backbone", "Hall"};
    for (int n = 1; n <= 96; ++n) {
        const QString unit = QStringLiteral("U%1").arg(n);
        units.append(Unit(unit, QStringLiteral("0.10.158.1.3.%1").arg(n)));
        // Ten digits, zero-padded: n = 7 gives "0A0000000007".
        const QString id = QStringLiteral("0A%1").arg(n, 10, 10, QLatin1Char('0'));
        const QString router = QStringLiteral("R%1").arg(n);
        if (layout == RouterLayout::Parallel || n == 1) {
            routers.append(Router(router, "Backbone", "Hall", id, unit));
        } else {
            const QString floor = QStringLiteral("Floor %1").arg(n);
            channels.append(floor);
            routers.append(Router(router, "Hall", floor, id, unit));
        }
    }
    return Network(units, routers, channels);
}

const QJsonObject W1Records{
    {"ORU_ETHER_PARAMETERS", QJsonArray{"10.0.0.999", "255.255.255.0", "0.0.0.0"}},
    {"ORU_ETHER_MEMBER", QJsonArray{"1", "00 : 0A : 9E : 01 : 02 : 01", "10"}},
    {"ORU_ETHER_CRC", QJsonArray{"1.2.3.4", "5.6.7.8", "3"}}};

namespace {

// Channel Wing holding W1, W2 and `others`; its record's third value is `modeAndCentral`.
QJsonObject Wing(const QJsonArray& others, const QString& modeAndCentral)
{
    // W1 is left uncommissioned while W2 is commissioned, and only W1 carries configuration
    // properties.
    QJsonObject w1 = Unit("W1", "0.10.158.1.2.1", false, "Wing");
    w1["records"] = W1Records;
    w1["properties"] = QJsonObject{{"cpOruIpMode", "UNICAST_REPL"}, {"cpOruHostIp", "10.0.0.9"},
                                   {"cpOruHostMask", "255.255.255.0"}, {"cpOruMacRefresh", "10"}};
    QJsonObject w2 = Unit("W2", "0.10.158.1.2.2", true, "Wing");
    w2["records"] = QJsonObject{
        {"ORU_ETHER_PARAMETERS", QJsonArray{"10 . 0 . 0 . 2", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
        {"ORU_ETHER_MEMBER", QJsonArray{"0", "00 : 0A : 9E : 01 : 02 : 02", "30"}},
        {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", "3"}}};
    QJsonArray devices{w1, w2};
    for (const auto& other : others)
        devices.append(other);
    // Wing has no routers. Its channel record's first two values are fixed and only the third
    // varies.
    return Network(devices, {},
                   {"Backbone", QJsonObject{{"name", "Wing"},
                                            {"records", QJsonObject{{"ORU_ETHER_CHANNEL",
                                                                     QJsonArray{"255.255.255.0", "224.0.1.16", modeAndCentral}}}}}});
}

}  // namespace

QJsonObject WingNetwork() { return Wing({}, "1,W2"); }

QJsonObject WingCentralW1(const QString& w3Targets)
{
    QJsonObject w3 = Unit("W3", "0.10.158.1.2.3", false, "Wing");
    w3["records"] = QJsonObject{
        {"ORU_ETHER_PARAMETERS", QJsonArray{"10 . 0 . 0 . 3", "255 . 255 . 255 . 0", "0 . 0 . 0 . 0"}},
        {"ORU_ETHER_MEMBER", QJsonArray{w3Targets, "", "30"}},
        {"ORU_ETHER_CRC", QJsonArray{"0.0.0.0", "0.0.0.0", "2"}}};
    // The target list holds two addresses while the count says 1, so checks can tell which of the
    // two the count covers.
    w3["properties"] = QJsonObject{{"cpOruIpMode", "UNICAST_REPL"}, {"cpOruHostIp", "10.0.0.3"},
                                   {"cpOruHostMask", "255.255.255.0"}, {"cpOruMacRefresh", "30"},
                                   {"cpOruTargetList", QJsonArray{"10.0.0.9", "10.0.0.2"}}, {"cpOruTargetCount", "1"}};
    return Wing({w3}, "1,W1");
}

QJsonObject DumpedDevice(const QJsonObject& dump, const QString& name)
{
    // Returns the first device with that name. An absent name gives an empty object, so value()
    // calls on it yield undefined instead of failing.
    for (const auto& v : dump.value("devices").toArray())
        if (v.toObject().value("name").toString() == name)
            return v.toObject();
    return {};
}

QJsonObject Records(const QJsonObject& dump, const QString& kind, const QString& name)
{
    // kind names the dump's array to search, e.g. "devices"; an absent entry or absent records
    // give an empty object.
    for (const auto& v : dump.value(kind).toArray())
        if (v.toObject().value("name").toString() == name)
            return v.toObject().value("records").toObject();
    return {};
}

QStringList Texts(const QJsonValue& v)
{
    QStringList texts;
    for (const auto& t : v.toArray())
        texts << t.toString();
    return texts;
}

// Returns the LnsError number, or 0 when the call returns normally. Exceptions of other types pass
// through.
int ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const lns::LnsError& e) {
        return e.Number();
    }
    return 0;
}

void LnsChannel::TearDown()
{
    MainWindowFixture::TearDown();
    // The globals point into net's server, so they are reset before net is released on the last
    // line, and each test starts from empty state.
    CurrentChannel = ChannelRecord{};
    LnsNetwork = lns::Network{};
    LnsSystem = lns::System{};
    ChannelLns = {};
    ObjectServer = nullptr;
    CurrentNetworkName.clear();
    ServerOpen = false;
    SystemOpen = false;
    net.reset();
}

fMainAlone& LnsChannel::open(const QJsonObject& description)
{
    net = std::make_unique<TestNetwork>(description);
    // The command table and the globals must be set before loadPlugIn, which builds the window
    // that reads them.
    InitCommandTable();  // as the plug-in object's creation does
    ObjectServer = &net->server();
    LnsNetwork = net->network();
    LnsSystem = net->system();
    CurrentNetworkName = LnsNetwork.Name();
    SystemOpen = true;
    // The routers' service-pin messages reach the router map as the host window routes them.
    QObject::connect(&net->server(), &lns::ObjectServer::ServicePin, &net->server(),
                     [](const QString& neuronId, const QString& programId) {
                         // Only service-pin messages whose program id starts with these ten
                         // characters are passed to the router map.
                         if (programId.left(10) == QLatin1String("8000010101"))
                             RouterIdReceived(neuronId);
                     });
    fMainAlone& w = loadPlugIn();
    w.show();  // as the LNS application shows it
    return w;
}

void LnsChannel::configure(fMainAlone& w, const QString& channel)
{
    // The channel object is taken from the test network by name, so configure needs a channel
    // present in the description.
    w.ProcessChannelCommand(net->network().Channels().Item(channel), 0);
}

void LnsChannel::addNetwork(const QString& name, QJsonObject description)
{
    description["name"] = name;
    lns::CreateNetwork(net->folder(), description);
}

void LnsChannel::openAsCurrentNetwork(const QString& name)
{
    LnsNetwork = net->server().Networks().Item(name);
    // Item(1) picks the network's first system.
    LnsSystem = LnsNetwork.Systems().Item(1);
}

// Reads the stored network back from the folder, so the dump reflects every property and variable
// written so far.
QJsonObject LnsChannel::dump(const QString& network) { return lns::DumpNetwork(net->folder(), network); }

QStringList LnsChannel::items(QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}
