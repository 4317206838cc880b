/*
 * Serves plug-in objects over D-Bus as one virtual object registered with subpaths, so every call
 * below the factory path reaches handleMessage. CreateObject builds an LNSPlugInAPI, files it in
 * objects_ under the next number with the caller's unique name as owner, and answers with its
 * path. Later calls on that path are parsed back to the number and routed through CallObject,
 * which serves properties from one static table of getter and setter pairs. The service watcher is
 * fed one name per creating client and calls ReleaseObjectsOf when that client leaves the bus.
 */
#include "app/PlugInServer.h"

#include "core/LNSPlugInAPI.h"
#include "platform/lns/Lns.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <vector>

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// An object's path is this prefix followed by its decimal number; object 3, for example, ends in
// /Object3.
const QString ObjectPathPrefix = PlugInFactoryPath + QStringLiteral("/Object");

// One property of the plug-in object: its D-Bus type and how it is read and written.
struct Property {
    QString name;
    QString signature;  // "b", "s" or "i"
    std::function<QVariant(LNSPlugInAPI&)> get;
    // Receives a value already checked to have the meta type that MetaTypeOf gives for the
    // signature.
    std::function<void(LNSPlugInAPI&, const QVariant&)> set;
};

template <class Get, class Set> Property BoolProperty(const char* name, Get get, Set set)
{
    return {QString::fromLatin1(name), QStringLiteral("b"), [get](LNSPlugInAPI& o) { return QVariant((o.*get)()); },
            [set](LNSPlugInAPI& o, const QVariant& v) { (o.*set)(v.toBool()); }};
}

template <class Get, class Set> Property TextProperty(const char* name, Get get, Set set)
{
    return {QString::fromLatin1(name), QStringLiteral("s"), [get](LNSPlugInAPI& o) { return QVariant((o.*get)()); },
            [set](LNSPlugInAPI& o, const QVariant& v) { (o.*set)(v.toString()); }};
}

template <class Get, class Set> Property IntProperty(const char* name, Get get, Set set)
{
    // The cast sends the value as D-Bus type i even when the getter returns another arithmetic
    // type.
    return {QString::fromLatin1(name), QStringLiteral("i"),
            [get](LNSPlugInAPI& o) { return QVariant(static_cast<int>((o.*get)())); },
            [set](LNSPlugInAPI& o, const QVariant& v) { (o.*set)(v.toInt()); }};
}

// The fourteen properties, in the interface's slot order.
const std::vector<Property>& Properties()
{
    using P = LNSPlugInAPI;
    // Built once on first use. The order shows only in the introspection XML; GetAll fills a
    // QVariantMap, which orders by name.
    static const std::vector<Property> properties = {
        BoolProperty("Visible", &P::Visible, &P::SetVisible),
        TextProperty("networkName", &P::networkName, &P::SetNetworkName),
        TextProperty("NetworkInterfaceName", &P::NetworkInterfaceName, &P::SetNetworkInterfaceName),
        BoolProperty("Remote", &P::Remote, &P::SetRemote),
        IntProperty("Height", &P::Height, &P::SetHeight),
        IntProperty("Width", &P::Width, &P::SetWidth),
        IntProperty("left", &P::left, &P::SetLeft),
        BoolProperty("Minimized", &P::Minimized, &P::SetMinimized),
        TextProperty("ManufacturerID", &P::ManufacturerID, &P::SetManufacturerID),
        TextProperty("ManufacturerName", &P::ManufacturerName, &P::SetManufacturerName),
        TextProperty("LcaVersion", &P::LcaVersion, &P::SetLcaVersion),
        TextProperty("Version", &P::Version, &P::SetVersion),
        IntProperty("Top", &P::Top, &P::SetTop),
        TextProperty("Name", &P::Name, &P::SetName),
    };
    return properties;
}

const Property* FindProperty(const QString& name)
{
    // The match is exact and case-sensitive, so "left" and "networkName" must be spelled as here.
    // The returned pointer points into the static table and stays valid.
    for (const Property& p : Properties())
        if (p.name == name)
            return &p;
    return nullptr;
}

// The D-Bus type a value of the property must arrive as.
int MetaTypeOf(const QString& signature)
{
    // Any signature other than b or i counts as a string. Set demands this exact meta type, so a
    // value sent as another D-Bus integer type such as x or u is refused, not converted.
    if (signature == QLatin1String("b"))
        return QMetaType::Bool;
    if (signature == QLatin1String("i"))
        return QMetaType::Int;
    return QMetaType::QString;
}

QDBusMessage InvalidArgs(const QDBusMessage& message, const QString& text)
{
    return message.createErrorReply(QDBusError::InvalidArgs, text);
}

// Runs a call of the plug-in class; its errors go back as D-Bus errors with their number.
QDBusMessage Answer(const QDBusMessage& message, const std::function<QVariantList()>& call)
{
    // An LnsError with number 12 becomes an error named PlugInErrorPrefix followed by 12, with its
    // description as the message. Other standard exceptions become Failed, and exceptions of any
    // other type are not caught here.
    try {
        return message.createReply(call());
    } catch (const lns::LnsError& e) {
        return message.createErrorReply(PlugInErrorPrefix + QString::number(e.Number()), e.Description());
    } catch (const std::exception& e) {
        return message.createErrorReply(QDBusError::Failed, QString::fromLocal8Bit(e.what()));
    }
}

QString ObjectIntrospection()
{
    // Only the object interface's fragment; IntrospectionDocument wraps it. Every property is
    // advertised readwrite, with its type letter from the table.
    QString xml = QStringLiteral(
        "  <interface name=\"Kestrafin.LNSPlugInAPI\">\n"
        "    <method name=\"SendCommand\">\n"
        "      <arg name=\"Commandid\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"objectClassId\" type=\"n\" direction=\"in\"/>\n"
        "      <arg name=\"objectName\" type=\"s\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Release\"/>\n");
    for (const Property& p : Properties())
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"readwrite\"/>\n").arg(p.name, p.signature);
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

}  // namespace

PlugInServer::PlugInServer(QDBusConnection bus, QObject* parent)
    : QDBusVirtualObject(parent), bus_(std::move(bus)), watcher_(QString(), bus_, QDBusServiceWatcher::WatchForUnregistration)
{
    // The watcher starts with no service; CreateObject adds each creator's name, and only
    // unregistrations are reported.
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &PlugInServer::ReleaseObjectsOf);
}

PlugInServer::~PlugInServer()
{
    // UnregisterTree removes the factory path together with every object path below it.
    bus_.unregisterObject(PlugInFactoryPath, QDBusConnection::UnregisterTree);
}

QDBusConnection PlugInServer::Bus()
{
    // When the bus activated the program, DBUS_STARTER_ADDRESS names that bus, but a system-bus
    // starter is passed over in favour of the session bus. Because the connection has a fixed
    // name, a later call returns the same connection instead of opening another.
    const QString starter = qEnvironmentVariable("DBUS_STARTER_ADDRESS");
    if (!starter.isEmpty() && qEnvironmentVariable("DBUS_STARTER_BUS_TYPE") != QLatin1String("system"))
        return QDBusConnection::connectToBus(starter, QStringLiteral("kestrafin-starter-bus"));
    return QDBusConnection::sessionBus();
}

bool PlugInServer::Start(QString& error)
{
    if (!bus_.isConnected()) {
        error = QStringLiteral("no session bus: ") + bus_.lastError().message();
        return false;
    }
    // The tree is served before the name is taken, so a client waiting for the name can call
    // CreateObject as soon as it appears.
    if (!bus_.registerVirtualObject(PlugInFactoryPath, this, QDBusConnection::SubPath)) {
        error = QStringLiteral("cannot serve ") + PlugInFactoryPath + QStringLiteral(": ") + bus_.lastError().message();
        return false;
    }
    if (!bus_.registerService(PlugInBusName)) {
        error = QStringLiteral("cannot take the bus name ") + PlugInBusName + QStringLiteral(": ") + bus_.lastError().message();
        // Without the name no client reaches the tree, so the registration is undone before
        // failing.
        bus_.unregisterObject(PlugInFactoryPath, QDBusConnection::UnregisterTree);
        return false;
    }
    return true;
}

QString PlugInServer::introspect(const QString& path) const
{
    // The factory path always has an interface; an object path has one only while its number is in
    // objects_. An empty answer marks a path with nothing on it.
    if (path == PlugInFactoryPath)
        return QStringLiteral(
            "  <interface name=\"Kestrafin.LNSPlugInAPI.Factory\">\n"
            "    <method name=\"CreateObject\">\n"
            "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
            "    </method>\n"
            "  </interface>\n");
    if (path.startsWith(ObjectPathPrefix)) {
        bool ok = false;
        // The rest of the path must parse as an unsigned decimal: Object7 gives 7, while Object,
        // Object-1 and Object7/x fail and produce an empty answer.
        const std::uint64_t number = path.mid(ObjectPathPrefix.size()).toULongLong(&ok);
        if (ok && objects_.count(number) != 0)
            return ObjectIntrospection();
    }
    return {};
}

QString PlugInServer::IntrospectionDocument(const QString& path) const
{
    QString xml = QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
        "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
        "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
        "  </interface>\n"
        "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
        "    <method name=\"Ping\"/>\n"
        "    <method name=\"GetMachineId\"><arg name=\"machine_uuid\" type=\"s\" direction=\"out\"/></method>\n"
        "  </interface>\n");
    const QString own = introspect(path);
    // Properties is listed only for a live object, which matches where CallObject serves Get, Set
    // and GetAll.
    if (path != PlugInFactoryPath && !own.isEmpty())
        xml += QStringLiteral(
            "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
            "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
            "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
            "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
            "  </interface>\n");
    xml += own;
    // Live objects appear as children in number order; after Object2 is released, the list shows
    // Object1 and then Object3.
    if (path == PlugInFactoryPath)
        for (const auto& [number, entry] : objects_)
            xml += QStringLiteral("  <node name=\"Object%1\"/>\n").arg(number);
    return xml + QStringLiteral("</node>\n");
}

bool PlugInServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false leaves other message types to Qt; every method call is answered here and
    // returns true, even on an unknown path.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString path = message.path();
    QDBusMessage reply;
    // Introspect and Peer are tested before the path, so they are answered on any path below the
    // factory.
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable")
        && message.member() == QLatin1String("Introspect")) {
        if (path == PlugInFactoryPath || !introspect(path).isEmpty())
            reply = message.createReply(IntrospectionDocument(path));
        else
            reply = message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("No plug-in object at ") + path);
    } else if (message.interface() == QLatin1String("org.freedesktop.DBus.Peer")) {
        // GetMachineId answers with the machine id; any other Peer member, Ping included, gets an
        // empty reply.
        reply = message.member() == QLatin1String("GetMachineId")
                    ? message.createReply(QString::fromLatin1(QDBusConnection::localMachineId()))
                    : message.createReply();
    } else if (path == PlugInFactoryPath) {
        // A call with no interface is taken as the factory's, and CreateObject must carry no
        // arguments.
        if ((message.interface().isEmpty() || message.interface() == PlugInFactoryInterface)
            && message.member() == QLatin1String("CreateObject") && message.signature().isEmpty())
            reply = CreateObject(message);
        else
            reply = message.createErrorReply(QDBusError::UnknownMethod,
                                             QStringLiteral("No method %1 on the plug-in factory").arg(message.member()));
    } else {
        bool ok = path.startsWith(ObjectPathPrefix);
        // A path without the prefix, or with a number that does not parse, gets the same
        // UnknownObject answer as a released object.
        const std::uint64_t number = ok ? path.mid(ObjectPathPrefix.size()).toULongLong(&ok) : 0;
        const auto found = ok ? objects_.find(number) : objects_.end();
        if (found == objects_.end())
            reply = message.createErrorReply(QDBusError::UnknownObject,
                                             QStringLiteral("No plug-in object at %1 (released or never created)").arg(path));
        else
            reply = CallObject(message, found->second);  // a copy: the object lives until the call is over
    }
    connection.send(reply);
    return true;
}

QDBusMessage PlugInServer::CreateObject(const QDBusMessage& message)
{
    // The number is taken before construction, so a failed construction still uses it up; numbers
    // are never reused.
    const std::uint64_t number = next_++;
    std::shared_ptr<LNSPlugInAPI> object;
    try {
        // On an LnsError nothing is stored and the error goes back named with its number; other
        // exceptions leave this function.
        object = std::make_shared<LNSPlugInAPI>();
    } catch (const lns::LnsError& e) {
        return message.createErrorReply(PlugInErrorPrefix + QString::number(e.Number()), e.Description());
    }
    // The owner is the sender's unique name, which the watcher follows so that the object is
    // released when that client leaves.
    objects_.emplace(number, Entry{object, message.service()});
    if (!message.service().isEmpty())
        watcher_.addWatchedService(message.service());
    return message.createReply(QVariant::fromValue(QDBusObjectPath(ObjectPathPrefix + QString::number(number))));
}

QDBusMessage PlugInServer::CallObject(const QDBusMessage& message, Entry entry)
{
    // The Entry parameter holds its own shared_ptr, so this reference stays valid even after
    // Release erases the map entry.
    LNSPlugInAPI& object = *entry.object;
    const QString member = message.member();
    const QString interface = message.interface();
    const QVariantList args = message.arguments();

    if (interface == PropertiesInterface) {
        // Get needs the signature ss and the exact object interface name; an empty interface is
        // refused here, although GetAll accepts one.
        if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
            if (args[0].toString() != PlugInObjectInterface)
                return InvalidArgs(message, QStringLiteral("No interface ") + args[0].toString());
            const Property* p = FindProperty(args[1].toString());
            if (p == nullptr)
                return InvalidArgs(message, QStringLiteral("No property ") + args[1].toString());
            // Wrapping the value in QDBusVariant makes the reply carry type v, as Get declares.
            return Answer(message, [&] { return QVariantList{QVariant::fromValue(QDBusVariant(p->get(object)))}; });
        }
        if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
            if (args[0].toString() != PlugInObjectInterface && !args[0].toString().isEmpty())
                return InvalidArgs(message, QStringLiteral("No interface ") + args[0].toString());
            // A getter that throws fails the whole GetAll.
            return Answer(message, [&] {
                QVariantMap all;
                for (const Property& p : Properties())
                    all.insert(p.name, p.get(object));
                return QVariantList{all};
            });
        }
        if (member == QLatin1String("Set") && message.signature() == QLatin1String("ssv")) {
            if (args[0].toString() != PlugInObjectInterface)
                return InvalidArgs(message, QStringLiteral("No interface ") + args[0].toString());
            const Property* p = FindProperty(args[1].toString());
            if (p == nullptr)
                return InvalidArgs(message, QStringLiteral("No property ") + args[1].toString());
            // The value arrives wrapped as v and its inner type is compared with the property's;
            // Height given the string "200" is refused with InvalidArgs and its setter never runs.
            const QVariant value = args[2].value<QDBusVariant>().variant();
            if (value.metaType().id() != MetaTypeOf(p->signature))
                return InvalidArgs(message, QStringLiteral("Property %1 takes a value of type %2").arg(p->name, p->signature));
            return Answer(message, [&] {
                p->set(object, value);
                return QVariantList{};
            });
        }
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method ") + member);
    }

    // Outside Properties, an empty interface is accepted as the object's own.
    if (!interface.isEmpty() && interface != PlugInObjectInterface)
        return message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface ") + interface);
    if (member == QLatin1String("SendCommand")) {
        // The signature must be exactly ins (int32, int16, string); the second argument arrives as
        // a short and is passed on as std::int16_t.
        if (message.signature() != QLatin1String("ins"))
            return InvalidArgs(message, QStringLiteral("SendCommand takes (i Commandid, n objectClassId, s objectName)"));
        return Answer(message, [&] {
            object.SendCommand(args[0].toInt(), static_cast<std::int16_t>(args[1].value<short>()), args[2].toString());
            return QVariantList{};
        });
    }
    // The map is searched by pointer because an Entry carries no number; Release sent with
    // arguments falls through to UnknownMethod.
    if (member == QLatin1String("Release") && message.signature().isEmpty()) {
        // Gone from the tree first: a call that arrives while the release runs finds no object.
        for (auto it = objects_.begin(); it != objects_.end(); ++it)
            if (it->second.object == entry.object) {
                objects_.erase(it);
                break;
            }
        // If Release throws, the object stays out of the map: the client gets the error and later
        // calls get UnknownObject.
        return Answer(message, [&] {
            object.Release();
            return QVariantList{};
        });
    }
    return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method ") + member);
}

void PlugInServer::ReleaseObjectsOf(const QString& owner)
{
    watcher_.removeWatchedService(owner);
    // The owner's entries are collected and erased first, and Release runs only afterwards, so no
    // Release runs while the loop walks objects_; the vector keeps each object alive until its
    // Release.
    std::vector<std::shared_ptr<LNSPlugInAPI>> released;
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (it->second.owner == owner) {
            released.push_back(it->second.object);
            it = objects_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& object : released)
        object->Release();
}
