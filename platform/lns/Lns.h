#pragma once
// The LNS object model as Kestra_Fin uses it: an object server, networks with their systems,
// subsystems, channels, application devices, routers, device templates, LonMark objects,
// network variables, configuration properties, component applications and keyed records.
//
// Each network is one SQLite database file in the object server's database folder; every change
// is one transaction, so that several processes (the program and lnsctl) can use one network at
// once. The Hov Ux units on a network are simulated behind their devices: their configuration
// properties and network variables behave as a unit's do: writing "SaveParameters" to the
// command property stores the written properties and updates "nvoCfgCrc", "RestartIp" applies
// them, "1" written to "nviPulseRtr" makes the router the unit holds send its service-pin message
// (queued, after the write has returned), "nviPingReq" answers in "nvoPingRes", and a device
// marked unreachable fails every read and write of its values.
//
// Objects are small value handles: copying one copies the reference, not the object. A
// default-constructed handle is "nothing" (IsNothing()). Every failing operation throws LnsError;
// the callers decide whether a failure is ignored, means "not found" or is reported.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace lns {

namespace detail {
class Store;  // one open network database, shared by every handle into that network
}

// A failed LNS call: its number, the source that raised it and a description for the user.
class LnsError : public std::exception {
public:
    LnsError(int number, QString description, QString source = QStringLiteral("LNS"));
    int Number() const { return number_; }
    const QString& Source() const { return source_; }
    const QString& Description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString source_;
    QString description_;
    std::string what_;
};

// The error numbers the stand-in raises.
enum class ErrorNumber : int {
    NotFound = 4001,          // no item of that name or index, no record of that key
    NotOpen = 4002,           // the server, network or system is not open
    DeviceUnreachable = 4003, // the unit does not answer: its values can be neither read nor written
    InvalidValue = 4004,      // a value text the property or variable cannot hold
    AlreadyExists = 4005,     // an item of that name or key exists already
    TypeMismatch = 4006,      // a handle used as an object of another kind
    Database = 4007,          // the network database could not be read or written
    ImportFailed = 4008,      // an external interface file that cannot be imported
};

// What kind of LNS object a handle refers to.
enum class Kind {
    Nothing,
    Network,
    System,
    Subsystem,
    Channel,
    AppDevice,
    Router,
    RouterSide,
    NetworkInterface,
    Interface,
    LonMarkObject,
    NetworkVariable,
    ConfigProperty,
    TemplateLibrary,
    DeviceTemplate,
    ComponentApp,
    RecordCollection,
    Record,
    Collection,  // any collection (Collection<T>, DeviceTemplates, ComponentApps)
    SystemObject, // the system's error and recovery-status objects, and other leaves
};

// The base of every handle: which object in which network, or nothing.
class Object {
public:
    Object() = default;
    bool IsNothing() const { return kind_ == Kind::Nothing; }
    Kind ObjectKind() const { return kind_; }
    // The same object seen as a T; throws LnsError(TypeMismatch) when it is another kind.
    template <class T> T As() const;
    friend bool operator==(const Object& a, const Object& b);

protected:
    Object(std::shared_ptr<detail::Store> store, Kind kind, std::int64_t id, QString key = {});
    void Require(Kind kind) const;

    std::shared_ptr<detail::Store> store_;
    Kind kind_ = Kind::Nothing;
    std::int64_t id_ = 0;  // the object's row in its network database
    QString key_;          // what the handle needs besides the row (a collection's filter, ...)

    friend class ObjectServer;
    friend class detail::Store;
};

// Keeps the reads made through the handles of one network on this thread in one read
// transaction while it lives: one snapshot and one lock for a run of reads instead of one per
// call. A change made meanwhile still commits at once in a transaction of its own, and the reads
// after it see it. Guards nest; a guard on a handle that refers to nothing does nothing.
class ReadTransaction {
public:
    explicit ReadTransaction(const Object& anyObjectOfTheNetwork);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    std::shared_ptr<detail::Store> store_;
};

// Ends the read transaction that a ReadTransaction of this thread holds open on the network, so
// that a wait for the user (a message box) keeps no snapshot and no lock meanwhile; the next read
// under the guard begins a new one. Nothing happens without an open one.
void EndReadTransaction(const Object& anyObjectOfTheNetwork);

// A collection: Count, and Item by position (from 1) or by name. Item throws LnsError(NotFound)
// when there is no such item. A collection handle is live: an item added or removed after it was
// made is in (or gone from) its next Count and Item.
template <class T> class Collection : public Object {
public:
    Collection() = default;
    int Count() const;
    T Item(int index) const;
    T Item(const QString& name) const;

private:
    using Object::Object;
    friend class detail::Store;
};

class Network;
class System;
class Subsystem;
class Channel;
class AppDevice;
class Router;
class RouterSide;
class NetworkInterface;
class Interface;
class LonMarkObject;
class NetworkVariable;
class ConfigProperty;
class TemplateLibrary;
class DeviceTemplate;
class DeviceTemplates;
class ComponentApp;
class ComponentApps;
class Records;
class Record;

// A keyed record of three text values ("extension record").
class Record : public Object {
public:
    Record() = default;
    QString Key() const;
    // n is 1, 2 or 3.
    QString Value(int n) const;
    void SetValue(int n, const QString& text);

private:
    using Object::Object;
    friend class detail::Store;
};

// The keyed records of a channel or an application device.
class Records : public Object {
public:
    Records() = default;
    int Count() const;
    // Throws LnsError(NotFound) when no record has that key.
    Record Item(const QString& key) const;
    // Throws LnsError(AlreadyExists) when a record has that key already.
    Record Add(const QString& key);

private:
    using Object::Object;
    friend class detail::Store;
};

class ComponentApp : public Object {
public:
    ComponentApp() = default;
    QString Name() const;
    QString ProgramIdentifier() const;  // the plug-in's program identifier
    int ObjectType() const;
    int CommandNumber() const;
    void SetCommandNumber(int command);
    QString Description() const;
    void SetDescription(const QString& text);
    QString VersionText() const;
    void SetVersionText(const QString& text);
    QString ManufacturerText() const;
    void SetManufacturerText(const QString& text);
    bool DefaultAction() const;
    void SetDefaultAction(bool on);

private:
    using Object::Object;
    friend class detail::Store;
};

// The component applications of the object server, a system, a device template or a LonMark
// object of a device template.
class ComponentApps : public Object {
public:
    ComponentApps() = default;
    int Count() const;
    ComponentApp Item(int index) const;
    ComponentApp Item(const QString& name) const;
    ComponentApp Add(const QString& name, const QString& programIdentifier, int objectType);
    void Remove(int index);

private:
    using Object::Object;
    friend class detail::Store;
};

// A network variable of a device (its value as the unit reports it) or of a template.
class NetworkVariable : public Object {
public:
    NetworkVariable() = default;
    QString Name() const;
    // Throws LnsError(DeviceUnreachable) when the unit does not answer.
    QString Value() const;
    void SetValue(const QString& text);

private:
    using Object::Object;
    friend class detail::Store;
};

// A configuration property of a LonMark object. Its name is its format name.
class ConfigProperty : public Object {
public:
    ConfigProperty() = default;
    QString Name() const;
    int TypeIndex() const;
    QString FormatName() const;
    QString Value() const;
    void SetValue(const QString& text);
    // An array property: element `index` (from 0) of its value.
    void SetElement(int index, const QString& text);
    QString Element(int index) const;

private:
    using Object::Object;
    friend class detail::Store;
};

class LonMarkObject : public Object {
public:
    LonMarkObject() = default;
    QString Name() const;
    int Type() const;  // the LonMark object type number
    Collection<ConfigProperty> ConfigProperties() const;
    // The device whose interface holds the object (nothing for a template's object).
    AppDevice OwnerDevice() const;
    ComponentApps ComponentApplications() const;
    // The network variables of the object ("nviPingReq", "nvoPingRes", ... of the unit's
    // configuration object).
    Collection<NetworkVariable> NetworkVariables() const;

private:
    using Object::Object;
    friend class detail::Store;
};

// The main interface of a device or of a device template.
class Interface : public Object {
public:
    Interface() = default;
    Collection<NetworkVariable> NetworkVariables() const;
    Collection<LonMarkObject> LonMarkObjects() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class DeviceTemplate : public Object {
public:
    DeviceTemplate() = default;
    QString Name() const;
    void SetName(const QString& name);
    QString ProgramId() const;  // 16 hexadecimal digits, upper case
    // Fills the template's interface (LonMark objects, configuration properties with their type
    // indices and format names, network variables) from an external interface file. Throws
    // LnsError(ImportFailed) with a description when the file cannot be read or is malformed.
    void ImportXif(const QString& path);
    Interface MainInterface() const;
    ComponentApps ComponentApplications() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class DeviceTemplates : public Object {
public:
    DeviceTemplates() = default;
    int Count() const;
    DeviceTemplate Item(int index) const;
    DeviceTemplate Item(const QString& name) const;
    // Throws LnsError(NotFound) when no template has the program ID (compared without case).
    DeviceTemplate FindByProgramId(const QString& programId) const;
    // A new, empty template without program ID until an interface file is imported into it.
    DeviceTemplate Add(const QString& name, int kind = 1);
    // Removes the template of that name with its interface and its component applications.
    // Throws LnsError(NotFound) when no template has the name.
    void Remove(const QString& name);

private:
    using Object::Object;
    friend class detail::Store;
};

class TemplateLibrary : public Object {
public:
    TemplateLibrary() = default;
    DeviceTemplates Devices() const;
    Collection<Object> HardwareTemplates() const;
    Collection<Object> BuildTemplates() const;
    Collection<Object> ProgramTemplates() const;
    Collection<Object> ConnectDescTemplates() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class Channel : public Object {
public:
    Channel() = default;
    QString Name() const;
    // The application devices attached to the channel, in the network's order.
    Collection<AppDevice> AppDevices() const;
    Records Extensions() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class AppDevice : public Object {
public:
    AppDevice() = default;
    QString Name() const;
    QString ProgramId() const;  // 16 hexadecimal digits, upper case
    QString NeuronId() const;
    bool Commissioned() const;
    int State() const;
    void SetState(int state);
    Channel OwnChannel() const;
    Records Extensions() const;
    // Makes the unit wink (recorded by the simulated unit). Throws when it does not answer.
    void Wink();
    Interface MainInterface() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class RouterSide : public Object {
public:
    RouterSide() = default;
    QString Name() const;
    QString NeuronId() const;
    Channel OwnChannel() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class Router : public Object {
public:
    Router() = default;
    QString Name() const;
    int Flags() const;  // a router that counts has the bit of value 4 set
    RouterSide NearSide() const;
    RouterSide FarSide() const;
    Collection<Subsystem> Subsystems() const;

private:
    using Object::Object;
    friend class detail::Store;
};

// What a walk of the topology asks of one router: the router, its name and flags, and the
// channel name and Neuron ID of each side ("" for a side whose channel no longer exists).
struct RouterLink {
    Router router;
    QString name;
    int flags = 0;
    QString nearChannel;
    QString nearNeuronId;
    QString farChannel;
    QString farNeuronId;
};

class Subsystem : public Object {
public:
    Subsystem() = default;
    QString Name() const;
    Collection<Subsystem> Subsystems() const;
    Collection<AppDevice> AppDevices() const;
    Collection<Router> RouterDevices() const;
    // The routers of RouterDevices() with a side on the channel of that name and in no subsystem
    // named `excludedSubsystem`, in the collection's order, read in one query (a stand-in
    // addition: a topology walk reads the routers of the channels it visits, not all of them).
    std::vector<RouterLink> RouterLinksOnChannel(const QString& channelName, const QString& excludedSubsystem) const;

private:
    using Object::Object;
    friend class detail::Store;
};

class NetworkInterface : public Object {
public:
    NetworkInterface() = default;
    QString Name() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class System : public Object {
public:
    System() = default;
    void Open();
    bool IsOpen() const;
    void Close();
    // The call the plug-in makes with 200 right after opening the system.
    void SystemCall(int value);
    // The system's save setting (read, set to 1 for a batch of changes, restored afterwards).
    int SaveSetting() const;
    void SetSaveSetting(int value);
    // The system's router-pulse setting (read before the routers are pulsed, restored after).
    int RouterPulseSetting() const;
    void SetRouterPulseSetting(int value);
    // The system's own network-interface device; its channel is the root of the topology.
    AppDevice NetworkInterfaceDevice() const;
    Collection<Subsystem> Subsystems() const;
    TemplateLibrary Templates() const;
    ComponentApps ComponentApplications() const;
    Collection<Object> Subnets() const;
    Collection<Object> Connections() const;
    // The system's own object for an object type that has one (44 Error, 52 Recovery Status);
    // nothing for the others.
    Object SystemObject(int objectType) const;
    // The folder where external interface files are imported from, without a trailing separator.
    QString ImportFolder() const;

private:
    using Object::Object;
    friend class detail::Store;
};

class Network : public Object {
public:
    Network() = default;
    QString Name() const;
    void Open();
    bool IsOpen() const;
    void Close();
    Collection<System> Systems() const;
    Collection<Channel> Channels() const;
    // The names of the channels, in the network's order, that hold at least one application
    // device of that program ID (compared exactly), read in one query (a stand-in addition).
    QStringList ChannelsHoldingProgram(const QString& programId) const;
    Collection<AppDevice> NetworkServiceDevices() const;

private:
    using Object::Object;
    friend class detail::Store;
};

// The object server: the door to the networks of one database folder. Service-pin messages of
// the simulated units arrive as the ServicePin signal, queued on the server's thread.
class ObjectServer : public QObject {
    Q_OBJECT
public:
    // databaseFolder: where the network database files (<network>.db) are kept.
    explicit ObjectServer(QString databaseFolder, QObject* parent = nullptr);
    ~ObjectServer() override;

    // <LonWorks Path>/Database, with "LonWorks Path" read from HKLM "SOFTWARE\LonWorks".
    static QString DefaultDatabaseFolder();
    const QString& DatabaseFolder() const { return folder_; }

    bool RemoteFlag() const { return remoteFlag_; }
    void SetRemoteFlag(bool remote);
    void SetSingleUserMode(bool single) { singleUser_ = single; }
    bool SingleUserMode() const { return singleUser_; }
    void Open();
    bool IsOpen() const { return open_; }
    void Close();

    // The remote network interfaces known to the server (one per network's interface device).
    Collection<NetworkInterface> NetworkInterfaces() const;
    void SetActiveRemoteNI(const NetworkInterface& ni);
    NetworkInterface ActiveRemoteNI() const { return activeNi_; }

    // The networks of the database folder, by name (Item(name) finds <name>.db).
    Collection<Network> Networks() const;
    ComponentApps ComponentApplications() const;

signals:
    // A unit's service pin was pressed, or its router was pulsed: the Neuron ID and program ID
    // texts of the device (or router side) that sent the message.
    void ServicePin(const QString& neuronId, const QString& programId);

private:
    friend class detail::Store;
    QString folder_;
    bool remoteFlag_ = false;
    bool singleUser_ = true;
    bool open_ = false;
    NetworkInterface activeNi_;
    std::shared_ptr<detail::Store> serverStore_;  // the server-wide component applications
    // The open network databases, so that every handle into one network shares its state.
    std::map<QString, std::weak_ptr<detail::Store>> networkStores_;
};

// Building and reading back whole networks, for lnsctl and for test fixtures. The JSON form is
// documented in tools/lnsctl/README.md. Both throw LnsError on a malformed description or a
// database failure; CreateNetwork refuses to replace an existing network, and leaves either the
// whole network or none. `buildBegun` (for tests of an interrupted create) runs once the build
// has begun, inside its transaction.
void CreateNetwork(const QString& databaseFolder, const QJsonObject& description,
                   const std::function<void()>& buildBegun = {});
QJsonObject DumpNetwork(const QString& databaseFolder, const QString& networkName);

}  // namespace lns
