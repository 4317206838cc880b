// The LNS stand-in: networks built from their description, the object model over them, the
// simulated Hov Ux units, and several processes using one network.

#include "platform/lns/Lns.h"
#include "tests/support/TestPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <tuple>

namespace {

// lnsctl run beside the tests: its exit code, standard output and standard error.
struct LnsctlRun {
    // The process's exit code.
    int code;
    QByteArray out;
    QString error;
};

// Starts lnsctl from the test program's folder and waits up to thirty seconds; the output streams
// are read only after the process has finished, so each comes in one piece.
LnsctlRun RunLnsctl(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/lnsctl", args);
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

using namespace lns;

// The program ID of the unit template; Ux A1 declares it, and the dump must show it for the first
// template.
const QString UnitId = QStringLiteral("9FF00A0342070B15");

// A root channel with the network interface, two unit channels with two units each (one of them
// unreachable, one uncommissioned), a router per unit.
QJsonObject Fixture()
{
    // Ux A1 gives its MAC in hexadecimal with colons and is a router's unit; Ux A2 sits in
    // "Inner", nested in "Main"; Ux B1 is not reachable; Ux B2 is not commissioned; "Meter" has a
    // program ID of its own. R B1 belongs to two subsystems and names its near side.
    const char* json = R"({
      "name": "Fixture",
      "networkInterface": {"name": "PC", "channel": "Backbone", "neuronId": "000000000001"},
      "channels": [{"name": "Backbone"}, {"name": "Hall A", "records": {"ORU_ETHER_CHANNEL": ["255.255.255.0", "224.0.1.16", "2,<none>"]}}, "Hall B"],
      "subsystems": [{"name": "Main", "subsystems": ["Inner"]}, {"name": "Uninstalled"}],
      "devices": [
        {"name": "Ux A1", "channel": "Hall A", "subsystem": "Main", "programId": "9FF00A0342070B15", "commissioned": true,
         "neuronId": "04A100000001", "reachable": true, "mac": "00:0A:9E:85:12:34", "productName": "Hov Ux 2.0",
         "properties": {"cpOruHostIp": "30.133.18.52", "cpOruTargetList": ["30.133.18.53"], "cpOruTargetCount": "1"},
         "records": {"ORU_ETHER_MEMBER": ["0", "00 0A 9E 85 12 34", ""]}},
        {"name": "Ux A2", "channel": "Hall A", "subsystem": "Inner", "commissioned": true, "neuronId": "04A100000002",
         "mac": "0.10.158.133.18.53", "properties": {"cpOruHostIp": "30.133.18.53"}},
        {"name": "Ux B1", "channel": "Hall B", "commissioned": true, "neuronId": "04A100000003", "reachable": false,
         "mac": "0.10.158.133.18.54"},
        {"name": "Ux B2", "channel": "Hall B", "commissioned": false, "mac": "0.10.158.133.18.55"},
        {"name": "Meter", "channel": "Hall B", "programId": "1234567890ABCDEF", "neuronId": "04A100000005"}
      ],
      "routers": [
        {"name": "R A1", "subsystems": ["Main"], "flags": 4, "unit": "Ux A1",
         "near": {"channel": "Backbone", "neuronId": "04A1000000A1"}, "far": {"channel": "Hall A", "neuronId": "04A1000000A2"}},
        {"name": "R B1", "subsystems": ["Main", "Uninstalled"], "flags": 0, "unit": "Ux B1", "programId": "8000010101050400",
         "near": {"channel": "Backbone", "neuronId": "04A1000000B1", "name": "B near"}, "far": {"channel": "Hall B", "neuronId": "04A1000000B2"}}
      ],
      "componentApps": [{"name": "Other", "programIdentifier": "Other.PlugIn", "objectType": 1, "command": 3}]
    })";
    QJsonObject o = QJsonDocument::fromJson(json).object();
    // The interface files are looked up in the source tree's resources folder, where Hovux20.xif
    // lies.
    o.insert(QStringLiteral("xifFolders"), QJsonArray{SourceDir() + QStringLiteral("/resources")});
    return o;
}

// Returns the error number of the LnsError the call throws, or 0 if it returns normally; any other
// exception passes through.
int ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const LnsError& e) {
        return e.Number();
    }
    return 0;
}

constexpr int Number(ErrorNumber n) { return static_cast<int>(n); }

// Each test builds the Fixture network in a fresh temporary folder and opens the object server,
// the network and its first system, in that order, since each is reached through the one before.
class LnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        CreateNetwork(dir_.path(), Fixture());
        server_ = std::make_unique<ObjectServer>(dir_.path());
        server_->Open();
        network_ = server_->Networks().Item(QStringLiteral("Fixture"));
        network_.Open();
        system_ = network_.Systems().Item(1);
        system_.Open();
    }

    // Searches every channel's devices by name, with positions counted from 1; if none matches it
    // records a failure and returns an empty handle.
    AppDevice Device(const QString& name) const
    {
        const auto channels = network_.Channels();
        for (int c = 1; c <= channels.Count(); ++c) {
            const auto devices = channels.Item(c).AppDevices();
            for (int d = 1; d <= devices.Count(); ++d)
                if (devices.Item(d).Name() == name)
                    return devices.Item(d);
        }
        ADD_FAILURE() << "no device " << name.toStdString();
        return {};
    }

    // The "Configuration Object" of the device's main interface holds the unit's properties.
    static LonMarkObject ConfigObject(const AppDevice& device)
    {
        return device.MainInterface().LonMarkObjects().Item(QStringLiteral("Configuration Object"));
    }

    static ConfigProperty Cp(const AppDevice& device, const char* name)
    {
        return ConfigObject(device).ConfigProperties().Item(QString::fromLatin1(name));
    }

    static NetworkVariable Nv(const AppDevice& device, const char* name)
    {
        return device.MainInterface().NetworkVariables().Item(QString::fromLatin1(name));
    }

    // Dumps through a separate lnsctl process, so a value appears only if it has reached the
    // network's file.
    QJsonObject DumpByLnsctl() const
    {
        const LnsctlRun r = RunLnsctl({QStringLiteral("dump"), QStringLiteral("Fixture"), QStringLiteral("--folder"), dir_.path()});
        EXPECT_EQ(r.code, 0) << r.error.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }

    // An empty object comes back when no device has that name.
    static QJsonObject DumpedDevice(const QJsonObject& dump, const QString& name)
    {
        for (const auto& d : dump.value(QStringLiteral("devices")).toArray())
            if (d.toObject().value(QStringLiteral("name")).toString() == name)
                return d.toObject();
        return {};
    }

    QTemporaryDir dir_;
    std::unique_ptr<ObjectServer> server_;
    Network network_;
    System system_;
};

// ---- building and reading back ----------------------------------------------------------------------

TEST_F(LnsTest, DumpGivesBackTheDescriptionWithTheUnitsComputedValues)
{
    const QJsonObject dump = DumpNetwork(dir_.path(), QStringLiteral("Fixture"));
    EXPECT_EQ(dump.value("name").toString(), "Fixture");
    EXPECT_EQ(dump.value("networkInterface").toObject().value("channel").toString(), "Backbone");
    QStringList channels;
    for (const auto& c : dump.value("channels").toArray())
        channels << c.toObject().value("name").toString();
    EXPECT_EQ(channels, (QStringList{"Backbone", "Hall A", "Hall B"}));
    EXPECT_EQ(dump.value("channels").toArray()[1].toObject().value("records").toObject().value("ORU_ETHER_CHANNEL"),
              (QJsonArray{"255.255.255.0", "224.0.1.16", "2,<none>"}));

    const QJsonObject a1 = DumpedDevice(dump, "Ux A1");
    // Traced: 0x0A is 10, 0x9E is 158, 0x85 is 133, 0x12 is 18 and 0x34 is 52.
    EXPECT_EQ(a1.value("mac").toString(), "0.10.158.133.18.52") << "hexadecimal MAC input is kept in decimal form";
    EXPECT_EQ(a1.value("variables").toObject().value("nvoMacAddress").toString(), "0.10.158.133.18.52");
    EXPECT_EQ(a1.value("variables").toObject().value("nvoProductName").toString(), "Hov Ux 2.0");
    // The cpOruHostIp given in the description also shows as the unit's nciHostIpAddr variable.
    EXPECT_EQ(a1.value("variables").toObject().value("nciHostIpAddr").toString(), "30.133.18.52");
    EXPECT_EQ(a1.value("properties").toObject().value("cpOruTargetList"), (QJsonArray{"30.133.18.53"}));
    EXPECT_EQ(a1.value("properties").toObject().value("cpOruHostMask").toString(), "255.255.255.0")
        << "properties not given keep the interface file's default";
    EXPECT_FALSE(DumpedDevice(dump, "Ux B1").value("reachable").toBool());
    EXPECT_EQ(dump.value("templates").toArray()[0].toObject().value("programId").toString(), UnitId);
    EXPECT_EQ(dump.value("routers").toArray()[1].toObject().value("subsystems"), (QJsonArray{"Main", "Uninstalled"}));
    EXPECT_EQ(dump.value("routers").toArray()[0].toObject().value("unit").toString(), "Ux A1");
    EXPECT_EQ(dump.value("componentApps").toArray()[0].toObject().value("command").toInt(), 3);

    // The dump is itself a description: a second network made from it dumps the same.
    QJsonObject again = dump;
    // The name is put back before comparing, so everything else of the two dumps must match byte
    // for byte.
    again.insert("name", "Copy");
    again.insert("xifFolders", QJsonArray{SourceDir() + "/resources"});
    CreateNetwork(dir_.path(), again);
    QJsonObject copy = DumpNetwork(dir_.path(), "Copy");
    copy.insert("name", "Fixture");
    EXPECT_EQ(QJsonDocument(copy).toJson(), QJsonDocument(dump).toJson());
}

// The first program to open the object server makes its file, then the file's tables. A dump of
// a network meanwhile (lnsctl's, another process's) reads whatever the file holds yet: an empty
// file, a database without tables, the tables made.
TEST_F(LnsTest, ADumpGoesOnWhateverTheObjectServersFileHoldsYet)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CreateNetwork(folder.path(), Fixture());
    const QString serverFile = folder.path() + QStringLiteral("/ObjectServer.db");
    // Creating a network alone makes no object server file; the dumps below run while it is
    // absent, empty, a database without tables and finally complete.
    ASSERT_FALSE(QFile::exists(serverFile));
    const auto dump = [&] {
        const LnsctlRun r = RunLnsctl({QStringLiteral("dump"), QStringLiteral("Fixture"), QStringLiteral("--folder"), folder.path()});
        EXPECT_EQ(r.code, 0) << r.error.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    };
    const QJsonObject alone = dump();
    ASSERT_EQ(alone.value("name").toString(), "Fixture");

    {
        QFile file(serverFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(dump(), alone) << "an empty file";
    const QString connection = QStringLiteral("the object server's file, opened");
    {
        // Switching the journal mode turns the empty file into a database that has no tables yet;
        // db is destroyed at the brace before removeDatabase, which needs no copy of the
        // connection to remain.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(serverFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    }
    QSqlDatabase::removeDatabase(connection);
    EXPECT_EQ(dump(), alone) << "a database without tables";

    { ObjectServer made(folder.path()); }
    QJsonObject withTables = alone;
    withTables.insert("serverComponentApps", QJsonArray{});
    EXPECT_EQ(dump(), withTables) << "the tables made, no application in them";
}

TEST_F(LnsTest, CreateRefusesAnExistingNetworkAndLeavesNothingOfAMalformedOne)
{
    EXPECT_EQ(ErrorOf([&] { CreateNetwork(dir_.path(), Fixture()); }), Number(ErrorNumber::AlreadyExists));

    // Each entry breaks one thing: the network interface is missing, a device names an unknown
    // channel, a host IP has a part above 255, a router names a unit that does not exist, and a
    // template's interface file declares an array of 1025 elements.
    const std::vector<std::function<void(QJsonObject&)>> breakages = {
        [](QJsonObject& d) { d.remove("networkInterface"); },
        [](QJsonObject& d) {
            QJsonArray devices = d["devices"].toArray();
            QJsonObject dev = devices[0].toObject();
            dev["channel"] = "Nowhere";
            devices[0] = dev;
            d["devices"] = devices;
        },
        [](QJsonObject& d) {
            QJsonArray devices = d["devices"].toArray();
            QJsonObject dev = devices[1].toObject();
            dev["properties"] = QJsonObject{{"cpOruHostIp", "300.1.1.1"}};
            devices[1] = dev;
            d["devices"] = devices;
        },
        [](QJsonObject& d) { d["routers"] = QJsonArray{QJsonObject{{"name", "R"}, {"unit", "Ghost"}}}; },
        [this](QJsonObject& d) {
            // a template whose interface file declares an array no property can hold
            QFile source(SourceDir() + "/resources/Hovux20.xif");
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            QFile big(dir_.path() + "/Big.xif");
            ASSERT_TRUE(big.open(QIODevice::WriteOnly));
            big.write(source.readAll().replace("ipaddr_t[96]", "ipaddr_t[1025]"));
            d["templates"] = QJsonArray{QJsonObject{{"name", "Big"}, {"xif", big.fileName()}}};
        },
    };
    for (std::size_t k = 0; k < breakages.size(); ++k) {
        QJsonObject d = Fixture();
        d.insert("name", "Broken");
        breakages[k](d);
        EXPECT_NE(ErrorOf([&] { CreateNetwork(dir_.path(), d); }), 0) << "breakage " << k;
        // A create that fails must leave no network file behind.
        EXPECT_FALSE(QFile::exists(dir_.path() + "/Broken.db")) << "breakage " << k;
    }
    // A name that reaches out of the folder is refused as an invalid value.
    EXPECT_EQ(ErrorOf([&] { CreateNetwork(dir_.path(), QJsonObject{{"name", "../Escape"}}); }),
              Number(ErrorNumber::InvalidValue));
}

// ---- the object model -------------------------------------------------------------------------------

TEST_F(LnsTest, CollectionsByPositionAndName)
{
    EXPECT_EQ(server_->Networks().Count(), 1);
    EXPECT_EQ(server_->Networks().Item(1).Name(), "Fixture");
    // A name with a path part finds no network, although "Fixture" exists.
    EXPECT_EQ(ErrorOf([&] { server_->Networks().Item("../Fixture"); }), Number(ErrorNumber::NotFound));
    EXPECT_EQ(server_->NetworkInterfaces().Item(1).Name(), "PC");

    const auto channels = network_.Channels();
    ASSERT_EQ(channels.Count(), 3);
    EXPECT_EQ(channels.Item(2).Name(), "Hall A");
    // An item taken by name equals the same item taken by its position.
    EXPECT_EQ(channels.Item("Hall B"), channels.Item(3));
    // Positions run from 1 to Count(), so 0, 4 and -1 all fail for three channels.
    for (int bad : {0, 4, -1})
        EXPECT_EQ(ErrorOf([&] { channels.Item(bad); }), Number(ErrorNumber::NotFound)) << bad;
    EXPECT_EQ(ErrorOf([&] { channels.Item("Hall C"); }), Number(ErrorNumber::NotFound));

    const auto hallB = channels.Item("Hall B").AppDevices();
    EXPECT_EQ(hallB.Count(), 3);
    // Hall B holds Ux B1, Ux B2 and Meter in that order, so item 3 is Meter.
    EXPECT_EQ(hallB.Item(3).ProgramId(), "1234567890ABCDEF");
    EXPECT_EQ(hallB.Item(3).MainInterface().NetworkVariables().Count(), 0) << "a foreign device has no unit interface";

    const AppDevice ni = system_.NetworkInterfaceDevice();
    EXPECT_EQ(ni.Name(), "PC");
    EXPECT_EQ(ni.OwnChannel().Name(), "Backbone");
    EXPECT_EQ(network_.NetworkServiceDevices().Item(1), ni);

    const Subsystem main = system_.Subsystems().Item(1);
    EXPECT_EQ(main.Name(), "Main");
    EXPECT_EQ(main.Subsystems().Item(1).Name(), "Inner");
    // Ux A2 is reached only through the inner subsystem.
    EXPECT_EQ(main.Subsystems().Item(1).AppDevices().Item(1).Name(), "Ux A2");
    const auto routers = main.RouterDevices();
    ASSERT_EQ(routers.Count(), 2);
    const Router rb = routers.Item("R B1");
    // R B1 has flags 0, so bit 4 is clear.
    EXPECT_EQ(rb.Flags() & 4, 0);
    EXPECT_EQ(rb.NearSide().Name(), "B near");
    EXPECT_EQ(rb.NearSide().NeuronId(), "04A1000000B1");
    EXPECT_EQ(rb.NearSide().OwnChannel().Name(), "Backbone");
    EXPECT_EQ(rb.FarSide().OwnChannel().Name(), "Hall B");
    // A router's subsystems keep the order the description gives them.
    EXPECT_EQ(rb.Subsystems().Item(2).Name(), "Uninstalled");

    const Object asObject = channels.Item(1);
    EXPECT_EQ(asObject.As<Channel>().Name(), "Backbone");
    // A generic Object handle converts to its real kind and refuses any other with TypeMismatch.
    EXPECT_EQ(ErrorOf([&] { asObject.As<AppDevice>(); }), Number(ErrorNumber::TypeMismatch));
    EXPECT_EQ(system_.SystemObject(44).ObjectKind(), Kind::SystemObject);
    EXPECT_TRUE(system_.SystemObject(3).IsNothing());
    // Ux B2 is the only unit described as not commissioned.
    EXPECT_TRUE(Device("Ux B2").Commissioned() == false && Device("Ux A1").Commissioned());
    EXPECT_EQ(ConfigObject(Device("Ux A1")).OwnerDevice(), Device("Ux A1"));
}

TEST_F(LnsTest, ACollectionHandleReadByPositionSeesWhatWasAddedAndRemovedSinceItWasMade)
{
    DeviceTemplates templates = system_.Templates().Devices();
    // The names are read again by position on each call, so the same handle must show every add
    // and remove made since it was taken.
    const auto names = [&] {
        QStringList n;
        for (int i = 1; i <= templates.Count(); ++i)
            n << templates.Item(i).Name();
        return n;
    };
    const QStringList before = names();
    templates.Add("Added 1");
    templates.Add("Added 2");
    EXPECT_EQ(names(), (before + QStringList{"Added 1", "Added 2"}));
    templates.Remove("Added 1");
    EXPECT_EQ(names(), (before + QStringList{"Added 2"}));
    // After one of the two additions is removed, the position one past the end is not found.
    EXPECT_EQ(ErrorOf([&] { templates.Item(before.size() + 2); }), Number(ErrorNumber::NotFound));

    // The same inside one read transaction: a change made in it commits at once (another
    // connection sees it), one that fails leaves the reads going; another connection's commit
    // comes into view when the transaction ends.
    ObjectServer other(dir_.path());
    DeviceTemplates elsewhere = other.Networks().Item("Fixture").Systems().Item(1).Templates().Devices();
    {
        // While the read transaction lasts, this connection keeps its view, but its own changes
        // still commit at once.
        const ReadTransaction reading(network_);
        EXPECT_EQ(names(), (before + QStringList{"Added 2"}));
        templates.Add("Added 3");
        // The failing second add must not end the transaction or stop the reads that follow.
        EXPECT_EQ(ErrorOf([&] { templates.Add("Added 3"); }), Number(ErrorNumber::AlreadyExists));
        EXPECT_EQ(names(), (before + QStringList{"Added 2", "Added 3"}));
        // The other connection already sees "Added 3", so the add committed inside the
        // transaction.
        EXPECT_EQ(elsewhere.Item("Added 3").Name(), "Added 3");
        elsewhere.Add("Elsewhere");
        // The other connection's commit stays out of view until the transaction ends at the brace.
        EXPECT_EQ(names(), (before + QStringList{"Added 2", "Added 3"}));
    }
    EXPECT_EQ(names(), (before + QStringList{"Added 2", "Added 3", "Elsewhere"}));
    // A removal made through the other connection is seen here on the next read.
    elsewhere.Remove("Added 2");
    EXPECT_EQ(names(), (before + QStringList{"Added 3", "Elsewhere"}));
}

TEST_F(LnsTest, KeyedRecords)
{
    Records records = network_.Channels().Item("Hall A").Extensions();
    EXPECT_EQ(records.Item("ORU_ETHER_CHANNEL").Value(3), "2,<none>");
    EXPECT_EQ(ErrorOf([&] { records.Item("ORU_ETHER_CRC"); }), Number(ErrorNumber::NotFound));

    Record added = records.Add("ORU_ETHER_CRC");
    // A new record starts with empty values.
    EXPECT_EQ(added.Value(1), "");
    added.SetValue(2, "18.52.86.120");
    EXPECT_EQ(records.Item("ORU_ETHER_CRC").Value(2), "18.52.86.120");
    EXPECT_EQ(records.Count(), 2);
    EXPECT_EQ(ErrorOf([&] { records.Add("ORU_ETHER_CRC"); }), Number(ErrorNumber::AlreadyExists));
    // Position 4 is past the third value, and position 0 is before the first.
    EXPECT_EQ(ErrorOf([&] { added.Value(4); }), Number(ErrorNumber::InvalidValue));
    EXPECT_EQ(ErrorOf([&] { added.SetValue(0, "x"); }), Number(ErrorNumber::InvalidValue));
    // Hall A's record is not visible from a device on that channel.
    EXPECT_EQ(Device("Ux A2").Extensions().Count(), 0) << "records belong to their own object";
}

TEST_F(LnsTest, SystemSettingsAndComponentApplications)
{
    system_.SetSaveSetting(1);
    system_.SetRouterPulseSetting(3);
    // The call number is stored and shows in the dump's systemCalls array.
    system_.SystemCall(200);
    EXPECT_EQ(system_.SaveSetting(), 1);
    EXPECT_EQ(system_.RouterPulseSetting(), 3);
    // The import folder is given without a final separator.
    EXPECT_FALSE(system_.ImportFolder().endsWith('/'));
    EXPECT_TRUE(system_.ImportFolder().endsWith("Import"));
    EXPECT_EQ(DumpNetwork(dir_.path(), "Fixture").value("systemCalls"), QJsonArray{200});

    ComponentApps serverApps = server_->ComponentApplications();
    ComponentApp app = serverApps.Add("Kestra_Fin", "Kestrafin.LNSPlugInAPI", 0);
    app.SetCommandNumber(50);
    app.SetVersionText("1.01");
    app.SetDefaultAction(true);
    // Application names are unique within the server's list.
    EXPECT_EQ(ErrorOf([&] { serverApps.Add("Kestra_Fin", "x", 0); }), Number(ErrorNumber::AlreadyExists));
    {
        // A second object server on the same folder reads back every value set above, so each
        // setter writes through to the file.
        ObjectServer other(dir_.path());
        const ComponentApp again = other.ComponentApplications().Item("Kestra_Fin");
        EXPECT_EQ(again.CommandNumber(), 50);
        EXPECT_EQ(again.VersionText(), "1.01");
        EXPECT_TRUE(again.DefaultAction());
        EXPECT_EQ(again.ProgramIdentifier(), "Kestrafin.LNSPlugInAPI");
    }
    EXPECT_EQ(DumpNetwork(dir_.path(), "Fixture").value("serverComponentApps").toArray().size(), 1);

    // The system's list starts with the fixture's "Other"; after the add there are two, and
    // removing position 1 moves Kestra_Fin to position 1, leaving no position 2.
    ComponentApps systemApps = system_.ComponentApplications();
    systemApps.Add("Kestra_Fin", "Kestrafin.LNSPlugInAPI", 1);
    ASSERT_EQ(systemApps.Count(), 2);
    systemApps.Remove(1);
    EXPECT_EQ(systemApps.Item(1).Name(), "Kestra_Fin");
    EXPECT_EQ(ErrorOf([&] { systemApps.Remove(2); }), Number(ErrorNumber::NotFound));
}

// ---- templates and the interface file ---------------------------------------------------------------

TEST_F(LnsTest, InterfaceFileImportMakesTheConfigurationObject)
{
    DeviceTemplates templates = system_.Templates().Devices();
    DeviceTemplate t = templates.Add("Imported");
    // The fixture's units already added their template, and the program ID is matched without
    // regard to case.
    EXPECT_EQ(ErrorOf([&] { templates.FindByProgramId("9ff00a0342070b15").Name(); }), 0)
        << "the fixture's units brought their template";
    t.ImportXif(SourceDir() + "/resources/Hovux20.xif");
    EXPECT_EQ(t.ProgramId(), UnitId);

    const auto objects = t.MainInterface().LonMarkObjects();
    ASSERT_EQ(objects.Count(), 1);
    EXPECT_EQ(objects.Item(1).Type(), 24206);
    // The object of a template belongs to no device, so its owner is an empty handle.
    EXPECT_TRUE(objects.Item(1).OwnerDevice().IsNothing());
    const auto cps = objects.Item(1).ConfigProperties();
    // The properties are collected by type index; the indices have gaps, and eleven properties are
    // expected.
    std::map<int, QString> formats;
    for (int k = 1; k <= cps.Count(); ++k)
        formats[cps.Item(k).TypeIndex()] = cps.Item(k).FormatName();
    const std::map<int, QString> expected{{3, "cpOruIpMode"},      {4, "cpOruHostIp"},      {5, "cpOruHostMask"},
                                          {6, "cpOruMulticastIp"}, {9, "cpOruTargetList"},  {11, "cpOruGateway"},
                                          {12, "cpOruReserved12"}, {13, "cpOruReserved13"}, {14, "cpOruCommand"},
                                          {16, "cpOruMacRefresh"}, {18, "cpOruTargetCount"}};
    EXPECT_EQ(formats, expected);
    EXPECT_EQ(cps.Item("cpOruMulticastIp").Value(), "224.0.1.16");
    // The CRC variable holds four dotted parts, so at least three dots.
    EXPECT_GE(t.MainInterface().NetworkVariables().Item("nvoCfgCrc").Value().count('.'), 3);
    t.SetName("Hovux20 (1)");
    // After the rename, a lookup by the new name gives the same template handle.
    EXPECT_EQ(templates.Item("Hovux20 (1)"), t);

    const QString good = QString::fromUtf8([] {
        QFile f(SourceDir() + "/resources/Hovux20.xif");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // Each text must fail to import: a shortened program ID, an unknown keyword, a property
    // outside any object, an unclosed quote, a file that is too short, an array of zero elements,
    // one of 1025, and an array size too large for 64 bits.
    const std::vector<std::pair<const char*, QString>> broken{
        {"program ID line", QString(good).replace("9F:F0:0A:03:42:07:0B:15", "9F:F0:0A")},
        {"unknown keyword", good + "\nBOGUS 1 2\n"},
        {"property of no object", good + "\nCP 7 3 cpX ipaddr_t \"0.0.0.0\"\n"},
        {"unclosed quote", good + "\nOBJECT 1 3 \"Open\n"},
        {"too short", "one\ntwo\n"},
        {"array of no element", good + "\nCP 0 20 cpX ipaddr_t[0] \"0.0.0.0\"\n"},
        {"array beyond 1024 elements", good + "\nCP 0 20 cpX ipaddr_t[1025] \"0.0.0.0\"\n"},
        {"array size past 64 bits", QString(good).replace("ipaddr_t[96]", "ipaddr_t[99999999999999999999]")},
    };
    for (const auto& [what, text] : broken) {
        const QString path = dir_.path() + "/broken.xif";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        EXPECT_EQ(ErrorOf([&] { t.ImportXif(path); }), Number(ErrorNumber::ImportFailed)) << what;
    }
    EXPECT_EQ(ErrorOf([&] { t.ImportXif(dir_.path() + "/missing.xif"); }), Number(ErrorNumber::ImportFailed));
    // Every failed import above leaves the template's single object in place.
    EXPECT_EQ(t.MainInterface().LonMarkObjects().Count(), 1) << "a failed import leaves the interface as it was";
}

// ---- the simulated units ----------------------------------------------------------------------------

// An image laid out by hand and its CRC-32 (reflected, polynomial EDB88320), computed here. The
// unit's MAC (00:0A:9E:85:12:35) counts as zeros in the configuration CRC, so its place stays 0.
QString HandMadeCrc()
{
    // The image is 409 bytes, zero-filled: six bytes for the MAC, then 96 targets of 4 bytes up to
    // offset 390, the target count at 390 and 18 bytes from 391.
    std::array<std::uint8_t, 409> image{};
    const std::uint8_t targets[3][4] = {{30, 133, 18, 52}, {10, 0, 0, 7}, {192, 168, 1, 1}};
    for (int t = 0; t < 3; ++t)
        std::copy(targets[t], targets[t] + 4, image.begin() + 6 + 4 * t);
    image[390] = 3;
    const std::uint8_t tail[] = {10, 0, 0, 5, 255, 255, 0, 0, 239, 1, 2, 3, 10, 0, 0, 1, 30, 3};
    std::copy(std::begin(tail), std::end(tail), image.begin() + 391);
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::uint8_t byte : image) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFF;
    // The four bytes are written high byte first as a dotted value, the form in which nvoCfgCrc is
    // read.
    return QString("%1.%2.%3.%4").arg(crc >> 24).arg((crc >> 16) & 255).arg((crc >> 8) & 255).arg(crc & 255);
}

void WriteConfiguration(const LonMarkObject& config)
{
    const auto cps = config.ConfigProperties();
    cps.Item("cpOruIpMode").SetValue("UNICAST_REPL");
    cps.Item("cpOruHostIp").SetValue("10.0.0.5");
    cps.Item("cpOruHostMask").SetValue("255.255.0.0");
    cps.Item("cpOruMulticastIp").SetValue("239.1.2.3");
    cps.Item("cpOruGateway").SetValue("10.0.0.1");
    cps.Item("cpOruMacRefresh").SetValue("30");
    ConfigProperty targets = cps.Item("cpOruTargetList");
    targets.SetElement(0, "30.133.18.52");
    targets.SetElement(1, "10.0.0.7");
    targets.SetElement(2, "192.168.1.1");
    targets.SetElement(3, "0.0.0.0");
    cps.Item("cpOruTargetCount").SetValue("3");
}

TEST_F(LnsTest, SaveParametersReportsTheCrcOfTheWrittenConfigurationAndRestartAppliesIt)
{
    const AppDevice unit = Device("Ux A2");
    const QString before = Nv(unit, "nvoCfgCrc").Value();
    WriteConfiguration(ConfigObject(unit));
    EXPECT_EQ(Nv(unit, "nvoCfgCrc").Value(), before) << "written properties count only once saved";
    EXPECT_EQ(Nv(unit, "nciHostIpAddr").Value(), "30.133.18.53");

    // SaveParameters computes the CRC over the written configuration, which must equal the one
    // computed here by hand.
    Cp(unit, "cpOruCommand").SetValue("SaveParameters");
    EXPECT_EQ(Nv(unit, "nvoCfgCrc").Value(), HandMadeCrc());
    EXPECT_EQ(Nv(unit, "nciHostIpAddr").Value(), "30.133.18.53") << "not applied before the restart";

    // RestartIp applies the saved values to the running variables and counts one restart in the
    // unit's state.
    Cp(unit, "cpOruCommand").SetValue("RestartIp");
    EXPECT_EQ(Nv(unit, "nciHostIpAddr").Value(), "10.0.0.5");
    EXPECT_EQ(Nv(unit, "nciIpMode").Value(), "3");
    EXPECT_EQ(Nv(unit, "nciPingHbPeriod").Value(), "30");
    EXPECT_EQ(DumpedDevice(DumpNetwork(dir_.path(), "Fixture"), "Ux A2").value("unitState").toObject()["restarts"].toString(), "1");

    // An uncommissioned unit keeps what is written in the database and reports nothing new.
    const AppDevice fresh = Device("Ux B2");
    const QString freshCrc = Nv(fresh, "nvoCfgCrc").Value();
    WriteConfiguration(ConfigObject(fresh));
    Cp(fresh, "cpOruCommand").SetValue("SaveParameters");
    EXPECT_EQ(Nv(fresh, "nvoCfgCrc").Value(), freshCrc);
    // The written value is still read back from the database even though the unit ignored the
    // save.
    EXPECT_EQ(Cp(fresh, "cpOruHostIp").Value(), "10.0.0.5");
}

TEST_F(LnsTest, ValuesTheUnitCannotHoldAreRefused)
{
    const AppDevice unit = Device("Ux A1");
    // Each value is out of range for its property: an IP part above 255, an IP of three parts, a
    // refresh above 255, and an unknown mode or command.
    const std::vector<std::pair<const char*, QString>> bad{
        {"cpOruHostIp", "300.1.1.1"}, {"cpOruHostIp", "10.0.0"}, {"cpOruMacRefresh", "256"},
        {"cpOruIpMode", "Broadcast"}, {"cpOruCommand", "Reboot"}};
    for (const auto& wrong : bad)
        EXPECT_EQ(ErrorOf([&] { Cp(unit, wrong.first).SetValue(wrong.second); }), Number(ErrorNumber::InvalidValue))
            << wrong.first;
    // The refused writes leave the fixture's host IP as it was.
    EXPECT_EQ(Cp(unit, "cpOruHostIp").Value(), "30.133.18.52");
    // The target list holds 96 entries, at indexes 0 to 95, so index 96 is refused.
    EXPECT_EQ(ErrorOf([&] { Cp(unit, "cpOruTargetList").SetElement(96, "1.2.3.4"); }), Number(ErrorNumber::InvalidValue));
    EXPECT_EQ(Cp(unit, "cpOruTargetList").Element(0), "30.133.18.53");
}

TEST_F(LnsTest, AnUnreachableUnitFailsEveryValueButKeepsItsRecords)
{
    AppDevice unit = Device("Ux B1");
    // Every read or write that has to reach the unit fails, and so does Wink, while names, formats
    // and records come from the database and still work.
    const int unreachable = Number(ErrorNumber::DeviceUnreachable);
    EXPECT_EQ(ErrorOf([&] { Nv(unit, "nvoCfgCrc").Value(); }), unreachable);
    EXPECT_EQ(ErrorOf([&] { Nv(unit, "nviPulseRtr").SetValue("1"); }), unreachable);
    EXPECT_EQ(ErrorOf([&] { Cp(unit, "cpOruHostIp").Value(); }), unreachable);
    EXPECT_EQ(ErrorOf([&] { Cp(unit, "cpOruHostIp").SetValue("10.0.0.9"); }), unreachable);
    EXPECT_EQ(ErrorOf([&] { Cp(unit, "cpOruTargetList").SetElement(0, "10.0.0.9"); }), unreachable);
    EXPECT_EQ(ErrorOf([&] { unit.Wink(); }), unreachable);
    EXPECT_EQ(unit.Name(), "Ux B1");
    EXPECT_EQ(Cp(unit, "cpOruHostIp").FormatName(), "cpOruHostIp");
    unit.Extensions().Add("ORU_ETHER_PARAMETERS").SetValue(1, "0 . 0 . 0 . 0");
    EXPECT_EQ(unit.Extensions().Item("ORU_ETHER_PARAMETERS").Value(1), "0 . 0 . 0 . 0");
}

TEST_F(LnsTest, PulsingTheUnitMakesItsRouterSendItsServicePinAfterTheWrite)
{
    QSignalSpy spy(server_.get(), &ObjectServer::ServicePin);
    Nv(Device("Ux A1"), "nviPulseRtr").SetValue("1");
    // The service pin signal is queued, so none has come yet when the write returns; the wait that
    // follows lets the event loop deliver it.
    EXPECT_EQ(spy.count(), 0) << "the message arrives after the write has returned";
    ASSERT_TRUE(spy.count() == 1 || spy.wait(5000));
    // The first argument is the neuron ID of R A1's near side, the router whose unit is Ux A1.
    EXPECT_EQ(spy.at(0).at(0).toString(), "04A1000000A1");
    EXPECT_TRUE(spy.at(0).at(1).toString().startsWith("8000010101"));

    // Pulsing a unit that has no router, or writing 0, sends nothing; the events are processed and
    // 50 ms pass so that a stray signal would have arrived before the count is checked.
    Nv(Device("Ux A2"), "nviPulseRtr").SetValue("1");  // holds no router
    Nv(Device("Ux A1"), "nviPulseRtr").SetValue("0");
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 1);

    Device("Ux A1").Wink();
    Device("Ux A1").Wink();
    // Each Wink is counted in the unit's state, so two calls show as "2".
    EXPECT_EQ(DumpedDevice(DumpNetwork(dir_.path(), "Fixture"), "Ux A1").value("unitState").toObject()["winks"].toString(), "2");
}

TEST_F(LnsTest, PingAnswersInTheResultVariable)
{
    const AppDevice unit = Device("Ux A1");
    const LonMarkObject config = ConfigObject(unit);
    // To Ux A2's address: repeat 10, time-out 1024 (parts 4 and 0).
    config.NetworkVariables().Item("nviPingReq").SetValue("30 \t 133 \t 18 \t 53\t10\t 4\t 0");
    QStringList fields = config.NetworkVariables().Item("nvoPingRes").Value().split('\t');
    // The answer has 18 fields, and the first seven repeat the request.
    ASSERT_EQ(fields.size(), 18);
    EXPECT_EQ(fields.mid(0, 7), (QStringList{"30", "133", "18", "53", "10", "4", "0"}));
    EXPECT_EQ(fields[8], "10");
    EXPECT_EQ(fields[9], "0");
    // Fields 16 and 17 are the high and low byte of one number, which is 0 for this ping.
    EXPECT_EQ(fields[16].toInt() * 256 + fields[17].toInt(), 0);

    Nv(unit, "nviPingReq").SetValue("10 \t 9 \t 9 \t 9\t3\t0\t200");
    fields = Nv(unit, "nvoPingRes").Value().split('\t');
    EXPECT_EQ(fields[6], "200");
    EXPECT_EQ(fields[9], "3");
    EXPECT_EQ(fields[16].toInt() * 256 + fields[17].toInt(), 103);

    // A request written with spaces and dotted addresses instead of the seven tab-separated fields
    // is refused.
    EXPECT_EQ(ErrorOf([&] { Nv(unit, "nviPingReq").SetValue("10.0.0.5 10 1024"); }), Number(ErrorNumber::InvalidValue));
}

TEST_F(LnsTest, TheTargetListIsReadBackOneEntryPerReading)
{
    const AppDevice unit = Device("Ux A2");
    WriteConfiguration(ConfigObject(unit));
    Cp(unit, "cpOruCommand").SetValue("SaveParameters");
    // Setting the pointer to 1 makes the next read return the second target.
    Nv(unit, "nciMemberIpPtr").SetValue("1");
    EXPECT_EQ(Nv(unit, "nciMemberIpAddr").Value(), "10.0.0.7");
    Nv(unit, "nciMemberIpPtr").SetValue("0");
    NetworkVariable address = Nv(unit, "nciMemberIpAddr");
    QStringList read;
    // After the pointer is set to 0, each read returns one entry and moves on, so four reads give
    // the three targets and then the cleared fourth, although the count stays 3.
    for (int k = 0; k < 4; ++k)
        read << address.Value();
    EXPECT_EQ(read, (QStringList{"30.133.18.52", "10.0.0.7", "192.168.1.1", "0.0.0.0"}));
    EXPECT_EQ(Cp(unit, "cpOruTargetCount").Value(), "3");
}

// ---- several processes ------------------------------------------------------------------------------

TEST_F(LnsTest, ValuesPersistAcrossProcesses)
{
    const AppDevice unit = Device("Ux A2");
    Cp(unit, "cpOruGateway").SetValue("30.133.18.1");
    // Only the third value is set, so the dump shows the first two as empty strings.
    unit.Extensions().Add("ORU_ETHER_CRC").SetValue(3, "2");
    Nv(unit, "nciMemberIpPtr").SetValue("0");

    const QJsonObject dumped = DumpedDevice(DumpByLnsctl(), "Ux A2");
    EXPECT_EQ(dumped.value("properties").toObject()["cpOruGateway"].toString(), "30.133.18.1");
    EXPECT_EQ(dumped.value("records").toObject()["ORU_ETHER_CRC"], (QJsonArray{"", "", "2"}));

    // And back: what another process wrote is read here through the open handles.
    QProcess writer;
    // The writer is given the folder, network, device, a tag and a count; with tag "other" and
    // count 3, the record other_2 is expected, its first value equal to its key.
    writer.start(QCoreApplication::applicationDirPath() + "/lns_writer",
                 {dir_.path(), "Fixture", "Ux A2", "other", "3"});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(unit.Extensions().Item("other_2").Value(1), "other_2");
}

TEST_F(LnsTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int PerWriter = 150;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < 2; ++w) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(QCoreApplication::applicationDirPath() + "/lns_writer",
                              {dir_.path(), "Fixture", "Ux A1", QString("w%1").arg(w), QString::number(PerWriter)});
    }
    // This process writes meanwhile as well.
    Records records = Device("Ux A1").Extensions();
    // This process adds its own 150 records while the two writers run, so all three write to the
    // same device at once.
    for (int i = 0; i < PerWriter; ++i)
        records.Add(QString("me_%1").arg(i)).SetValue(1, QString("me_%1").arg(i));
    for (auto& w : writers) {
        ASSERT_TRUE(w->waitForFinished(60000));
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
    }
    // 1 + 3 * 150 = 451: the fixture's ORU_ETHER_MEMBER record plus 150 from each of the three
    // writers.
    EXPECT_EQ(records.Count(), 1 + 3 * PerWriter);
    // The first, middle and last key of each writer are checked for their value.
    for (const char* tag : {"w0", "w1", "me"})
        for (int i : {0, PerWriter / 2, PerWriter - 1}) {
            const QString key = QString("%1_%2").arg(tag).arg(i);
            EXPECT_EQ(records.Item(key).Value(1), key);
        }
}

TEST(LnsctlTest, EveryNetworkNameCreateTakesDumpsBackAndNoOtherIsCreated)
{
    QTemporaryDir dir;
    const auto run = [](const QStringList& args) {
        LnsctlRun r = RunLnsctl(args);
        return std::make_tuple(r.code, r.out, r.error);
    };
    // Writes a minimal description with the given name to the same file each time and returns its
    // path.
    auto describe = [&](const QString& name) {
        const QJsonObject d{{"name", name},
                            {"networkInterface", QJsonObject{{"name", "PC"}, {"channel", "Backbone"}}},
                            {"channels", QJsonArray{"Backbone", "Hall A"}}};
        QFile f(dir.path() + "/description.json");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(d).toJson());
        return f.fileName();
    };
    // Hidden entries are listed too, so a leftover lock or temporary file would show.
    auto files = [](const QString& folder) { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };

    // Names that are not a plain file name in the folder are refused before anything is made,
    // and a network already there stays as it was.
    const QString folder = dir.path() + "/networks";
    ASSERT_EQ(std::get<0>(run({"create", describe("Demo"), "--folder", folder})), 0);
    const QByteArray demo = std::get<1>(run({"dump", "Demo", "--folder", folder}));
    const QStringList before = files(folder);
    // The refused names include an empty name, dot names, names with separators, embedded NUL
    // characters, a lone surrogate, and "ObjectServer", whose file the object server uses.
    for (const QString& name : {QString(), QString("."), QString(".."), QString(".hidden"), QString("a/b"),
                                QString("a\\b"), QString("../Demo"), QString("Demo") + QChar(0),
                                QString("Demo.db") + QChar(0) + "x", QString("a") + QChar(0xD800) + "b",
                                QString("ObjectServer")}) {
        SCOPED_TRACE(QString(name).replace(QChar(0), "<NUL>").toStdString());
        const auto [code, out, error] = run({"create", describe(name), "--folder", folder});
        EXPECT_NE(code, 0);
        EXPECT_TRUE(error.contains("can be a file name")) << error.toStdString();
        // Each refusal must leave the folder's listing exactly as it was before.
        EXPECT_EQ(files(folder), before);
    }
    EXPECT_EQ(std::get<1>(run({"dump", "Demo", "--folder", folder})), demo);

    // Every name it takes dumps back, and the dump makes the same network again elsewhere.
    for (const QString& name : {QString("Demo.db"), QString(" padded "), QString("a..b"), QString("Hall \u00fc \u6771"),
                                QString("tab\tand\nline"), QString("x").repeated(200)}) {
        SCOPED_TRACE(name.toStdString());
        const QString first = dir.path() + "/first", second = dir.path() + "/second";
        ASSERT_EQ(std::get<0>(run({"create", describe(name), "--folder", first})), 0);
        const auto [code, dump, error] = run({"dump", name, "--folder", first});
        ASSERT_EQ(code, 0) << error.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(dump).object().value("name").toString(), name);
        QFile again(dir.path() + "/again.json");
        ASSERT_TRUE(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
        again.write(dump);
        again.close();
        // The dump, used as a description in a second folder, must make a network whose dump is
        // byte for byte the same.
        ASSERT_EQ(std::get<0>(run({"create", again.fileName(), "--folder", second})), 0);
        EXPECT_EQ(std::get<1>(run({"dump", name, "--folder", second})), dump);
        // Both folders are removed so that the next name starts without an existing network.
        QDir(first).removeRecursively();
        QDir(second).removeRecursively();
    }
}

TEST(LnsctlTest, ACreateKilledDuringItsBuildLeavesNoNetworkAndTheNextCreateMakesIt)
{
    QTemporaryDir dir;
    const QString demo = SourceDir() + "/tools/lnsctl/examples/demo.json";
    const QString folder = dir.path() + "/networks";
    QProcess create;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable set, the test waits for lnsctl's "build begun" line and kills it then, in
    // the middle of the build.
    environment.insert("LNSCTL_PAUSE_IN_BUILD", "1");
    create.setProcessEnvironment(environment);
    create.start(QCoreApplication::applicationDirPath() + "/lnsctl", {"create", demo, "--folder", folder});
    while (!create.canReadLine())
        ASSERT_TRUE(create.waitForReadyRead(30000)) << create.readAllStandardError().constData();
    ASSERT_EQ(create.readLine(), "build begun\n");
    create.kill();
    ASSERT_TRUE(create.waitForFinished(30000));

    // What the build left is hidden: no network file, and no network by that name.
    EXPECT_EQ(QDir(folder).entryList({"*.db"}, QDir::Files), QStringList());
    EXPECT_TRUE(RunLnsctl({"dump", "Demo", "--folder", folder}).error.contains("no network"));

    // The next create makes the whole network, as in a folder of its own, and leaves nothing else.
    const LnsctlRun again = RunLnsctl({"create", demo, "--folder", folder});
    ASSERT_EQ(again.code, 0) << again.error.toStdString();
    // The same description built in a folder of its own gives the dump to compare against.
    ASSERT_EQ(RunLnsctl({"create", demo, "--folder", dir.path() + "/elsewhere"}).code, 0);
    const LnsctlRun dump = RunLnsctl({"dump", "Demo", "--folder", folder});
    ASSERT_EQ(dump.code, 0) << dump.error.toStdString();
    EXPECT_EQ(dump.out, RunLnsctl({"dump", "Demo", "--folder", dir.path() + "/elsewhere"}).out);
    // Only the network file remains: nothing left by the killed build survives the second create.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Demo.db"});
}

// A dump whose output cannot be written whole (onto a full disk) fails with the reason: the JSON
// that came out is cut, and the exit status says so.
TEST(LnsctlTest, ADumpOntoAFullDiskFailsWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_EQ(RunLnsctl({"create", SourceDir() + "/tools/lnsctl/examples/demo.json", "--folder", dir.path()}).code, 0);
    QProcess dump;
    // Every write to /dev/full fails with "No space left on device", so the JSON cannot be written
    // whole.
    dump.setStandardOutputFile("/dev/full");
    dump.start(QCoreApplication::applicationDirPath() + "/lnsctl", {"dump", "Demo", "--folder", dir.path()});
    ASSERT_TRUE(dump.waitForFinished(30000));
    ASSERT_EQ(dump.exitStatus(), QProcess::NormalExit);
    // The process ends normally with exit code 1, not by a crash.
    EXPECT_EQ(dump.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(dump.readAllStandardError());
    EXPECT_TRUE(errors.contains("cannot write the output: No space left on device")) << errors.toStdString();
}

TEST(LnsctlTest, AnEmptyLockFileLeftByAKilledCreateDoesNotHoldTheNextCreate)
{
    // A create killed after it made its lock file and before it wrote anything into it.
    QTemporaryDir dir;
    const QString folder = dir.path() + "/networks";
    ASSERT_TRUE(QDir().mkpath(folder));
    // An empty lock file under the name the create uses for Demo, as a killed create would leave
    // it.
    QFile lock(folder + "/.Demo.db.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    // The lock file is kept fresh meanwhile, as one a create left a moment ago: a create that
    // waited for an empty lock file to grow old would never end.
    QProcess create;
    create.start(QCoreApplication::applicationDirPath() + "/lnsctl",
                 {"create", SourceDir() + "/tools/lnsctl/examples/demo.json", "--folder", folder});
    const QDeadlineTimer bound(60000);
    // The create is polled every 100 ms for up to 60 seconds; while the lock file still exists its
    // time is set to now, so the create cannot wait for it to grow old.
    while (!create.waitForFinished(100)) {
        ASSERT_FALSE(bound.hasExpired()) << "the create still waits";
        if (lock.open(QIODevice::ReadOnly)) {  // never made anew
            lock.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
            lock.close();
        }
    }
    ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardError().constData();
    // The create removed the empty lock file and left only the network file.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Demo.db"});
}

TEST(LnsctlTest, ClearErrorsForBadInput)
{
    QTemporaryDir dir;
    const auto run = [](const QStringList& args) {
        LnsctlRun r = RunLnsctl(args);
        return std::make_pair(r.code, r.error);
    };
    QFile bad(dir.path() + "/bad.json");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The description is cut off after a key, so it is not valid JSON.
    bad.write("{ \"name\": ");
    bad.close();
    auto [code, text] = run({"create", bad.fileName(), "--folder", dir.path()});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(text.contains("not valid JSON")) << text.toStdString();

    const QString demo = SourceDir() + "/tools/lnsctl/examples/demo.json";
    EXPECT_EQ(run({"create", demo, "--folder", dir.path()}).first, 0);
    // A second create of the same network is refused as already existing.
    std::tie(code, text) = run({"create", demo, "--folder", dir.path()});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(text.contains("exists already")) << text.toStdString();
    std::tie(code, text) = run({"dump", "Nothing", "--folder", dir.path()});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(text.contains("no network")) << text.toStdString();
    // An unknown command also gives a nonzero exit code.
    EXPECT_NE(run({"frobnicate"}).first, 0);
}

}  // namespace
