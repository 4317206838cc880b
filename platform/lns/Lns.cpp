#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"
#include "platform/lns/UnitModel.h"
#include "platform/lns/Xif.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>

#include <tuple>

namespace lns {

using detail::Row;
using detail::Store;
using detail::StoreOf;
using detail::Elements;
using detail::StoredElements;
using detail::Throw;
using detail::Field;
using detail::TextField;
using detail::NoItem;
using detail::NoObjects;
using detail::DeviceFacts;
using detail::ReachableDevice;
using detail::CountUnitEvent;

namespace detail {

// ---- helpers the families of objects share -------------------------------------------------------

[[noreturn]] void Throw(ErrorNumber number, const QString& description)
{
    throw LnsError(static_cast<int>(number), description);
}

QVariant Field(const Object& o, const QString& sql)
{
    Store& s = StoreOf(o);
    const auto v = s.Scalar(sql, {QVariant::fromValue(Store::IdOf(o))});
    if (!v)
        Throw(ErrorNumber::NotFound, QStringLiteral("The object no longer exists in the network database"));
    return *v;
}

QString TextField(const Object& o, const QString& sql) { return Field(o, sql).toString(); }

[[noreturn]] void NoItem(int index)
{
    Throw(ErrorNumber::NotFound, QStringLiteral("The collection has no item %1").arg(index));
}

[[noreturn]] void NoItem(const QString& name)
{
    Throw(ErrorNumber::NotFound, QStringLiteral("The collection has no item named \"%1\"").arg(name));
}

Collection<Object> NoObjects(const std::shared_ptr<Store>& store)
{
    return Store::Make<Collection<Object>>(store, Kind::Collection, 0, QStringLiteral("none"));
}

}  // namespace detail

namespace {

template <class T> constexpr Kind KindOf()
{
    if constexpr (std::is_same_v<T, Network>) return Kind::Network;
    else if constexpr (std::is_same_v<T, System>) return Kind::System;
    else if constexpr (std::is_same_v<T, Subsystem>) return Kind::Subsystem;
    else if constexpr (std::is_same_v<T, Channel>) return Kind::Channel;
    else if constexpr (std::is_same_v<T, AppDevice>) return Kind::AppDevice;
    else if constexpr (std::is_same_v<T, Router>) return Kind::Router;
    else if constexpr (std::is_same_v<T, RouterSide>) return Kind::RouterSide;
    else if constexpr (std::is_same_v<T, NetworkInterface>) return Kind::NetworkInterface;
    else if constexpr (std::is_same_v<T, Interface>) return Kind::Interface;
    else if constexpr (std::is_same_v<T, LonMarkObject>) return Kind::LonMarkObject;
    else if constexpr (std::is_same_v<T, NetworkVariable>) return Kind::NetworkVariable;
    else if constexpr (std::is_same_v<T, ConfigProperty>) return Kind::ConfigProperty;
    else if constexpr (std::is_same_v<T, TemplateLibrary>) return Kind::TemplateLibrary;
    else if constexpr (std::is_same_v<T, DeviceTemplate>) return Kind::DeviceTemplate;
    else if constexpr (std::is_same_v<T, ComponentApp>) return Kind::ComponentApp;
    else if constexpr (std::is_same_v<T, Records>) return Kind::RecordCollection;
    else if constexpr (std::is_same_v<T, Record>) return Kind::Record;
    else if constexpr (std::is_same_v<T, DeviceTemplates> || std::is_same_v<T, ComponentApps>) return Kind::Collection;
    else return Kind::Nothing;  // Object: any kind
}

// The names of the networks in a database folder: one <name>.db file each.
QStringList NetworkNames(const QString& folder)
{
    QStringList names;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        if (file != QLatin1String("ObjectServer.db"))
            names << file.chopped(3);
    return names;
}

QString NetworkInterfaceNameOf(const QString& path)
{
    Store s(path, QFileInfo(path).absolutePath(), nullptr, false);
    const auto v = s.Scalar(QStringLiteral("SELECT name FROM devices WHERE is_ni=1 ORDER BY pos LIMIT 1"));
    return v ? v->toString() : QString();
}

QStringList NetworkInterfaceNames(Store& server)
{
    QStringList names;
    for (const QString& network : NetworkNames(server.Folder())) {
        try {
            const QString ni = NetworkInterfaceNameOf(server.Folder() + QLatin1Char('/') + network + QStringLiteral(".db"));
            if (!ni.isEmpty() && !names.contains(ni))
                names << ni;
        } catch (const LnsError&) {
            // a database that cannot be read offers no interface
        }
    }
    return names;
}

std::shared_ptr<Store> OpenNetworkStore(Store& serverStore, const QString& name)
{
    if (!detail::IsNetworkName(name) || !NetworkNames(serverStore.Folder()).contains(name))
        Throw(ErrorNumber::NotFound, QStringLiteral("There is no network named \"%1\"").arg(name));
    const QString path = serverStore.Folder() + QLatin1Char('/') + name + QStringLiteral(".db");
    ObjectServer* server = serverStore.Server();
    if (!server)
        return std::make_shared<Store>(path, serverStore.Folder(), nullptr, false);
    return Store::NetworkStoreOf(*server, path);
}

// ---- collections ------------------------------------------------------------------------------------

struct ListQuery {
    QString sql;  // selects id and name, in the collection's order
    QVariantList binds;
    Kind itemKind = Kind::Nothing;
};

ListQuery ListFor(const QString& key, std::int64_t owner)
{
    const QVariant id = QVariant::fromValue(owner);
    if (key == QLatin1String("systems"))
        return {QStringLiteral("SELECT 1 AS id, value AS name FROM meta WHERE key='name'"), {}, Kind::System};
    if (key == QLatin1String("channels"))
        return {QStringLiteral("SELECT id, name FROM channels ORDER BY pos"), {}, Kind::Channel};
    if (key == QLatin1String("channel.devices"))
        return {QStringLiteral("SELECT id, name FROM devices WHERE channel_id=? AND is_ni=0 ORDER BY pos"), {id},
                Kind::AppDevice};
    if (key == QLatin1String("network.services"))
        return {QStringLiteral("SELECT id, name FROM devices WHERE is_ni=1 ORDER BY pos"), {}, Kind::AppDevice};
    if (key == QLatin1String("subsystems"))
        return {QStringLiteral("SELECT id, name FROM subsystems WHERE parent_id=? ORDER BY pos"), {id},
                Kind::Subsystem};
    if (key == QLatin1String("subsystem.devices"))
        return {QStringLiteral("SELECT id, name FROM devices WHERE subsystem_id=? AND is_ni=0 ORDER BY pos"), {id},
                Kind::AppDevice};
    if (key == QLatin1String("subsystem.routers"))
        return {QStringLiteral("SELECT r.id AS id, r.name AS name FROM routers r WHERE EXISTS (SELECT 1 FROM "
                               "router_subsystems rs WHERE rs.router_id=r.id AND rs.subsystem_id=?) ORDER BY r.pos"),
                {id}, Kind::Router};
    if (key == QLatin1String("router.subsystems"))
        return {QStringLiteral("SELECT s.id AS id, s.name AS name FROM router_subsystems rs JOIN subsystems s ON "
                               "s.id=rs.subsystem_id WHERE rs.router_id=? ORDER BY rs.pos"),
                {id}, Kind::Subsystem};
    if (key == QLatin1String("device.nvs") || key == QLatin1String("template.nvs"))
        return {QStringLiteral("SELECT id, name FROM nvs WHERE owner_kind=? AND owner_id=? ORDER BY id"),
                {key.section(QLatin1Char('.'), 0, 0), id}, Kind::NetworkVariable};
    if (key == QLatin1String("device.lmos") || key == QLatin1String("template.lmos"))
        return {QStringLiteral("SELECT id, name FROM lmobjects WHERE owner_kind=? AND owner_id=? ORDER BY idx, id"),
                {key.section(QLatin1Char('.'), 0, 0), id}, Kind::LonMarkObject};
    if (key == QLatin1String("lmo.cps"))
        return {QStringLiteral("SELECT id, format_name AS name FROM cps WHERE lmo_id=? ORDER BY id"), {id},
                Kind::ConfigProperty};
    if (key == QLatin1String("lmo.nvs"))
        return {QStringLiteral("SELECT n.id AS id, n.name AS name FROM nvs n JOIN lmobjects l ON "
                               "n.owner_kind=l.owner_kind AND n.owner_id=l.owner_id AND n.lmo_idx=l.idx "
                               "WHERE l.id=? ORDER BY n.id"),
                {id}, Kind::NetworkVariable};
    return {QStringLiteral("SELECT 0 AS id, '' AS name WHERE 0"), {}, Kind::SystemObject};
}

struct ItemRef {
    std::shared_ptr<Store> store;
    Kind kind = Kind::Nothing;
    std::int64_t id = 0;
    QString key;
};

int CollectionCount(const std::shared_ptr<Store>& store, const QString& key, std::int64_t owner)
{
    if (!store)
        Throw(ErrorNumber::NotOpen, QStringLiteral("The collection refers to nothing"));
    if (key == QLatin1String("networks"))
        return static_cast<int>(NetworkNames(store->Folder()).size());
    if (key == QLatin1String("netifaces"))
        return static_cast<int>(NetworkInterfaceNames(*store).size());
    const ListQuery q = ListFor(key, owner);
    return store->Scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(q.sql), q.binds)->toInt();
}

ItemRef NamedItem(const std::shared_ptr<Store>& store, const QString& key, std::int64_t owner, const QString& name)
{
    if (!store)
        Throw(ErrorNumber::NotOpen, QStringLiteral("The collection refers to nothing"));
    if (key == QLatin1String("networks"))
        return {OpenNetworkStore(*store, name), Kind::Network, 0, {}};
    if (key == QLatin1String("netifaces")) {
        if (!NetworkInterfaceNames(*store).contains(name))
            NoItem(name);
        return {store, Kind::NetworkInterface, 0, name};
    }
    const ListQuery q = ListFor(key, owner);
    QVariantList binds = q.binds;
    binds << name;
    const auto rows = store->Rows(QStringLiteral("SELECT id, name FROM (%1) WHERE name=? LIMIT 1").arg(q.sql), binds);
    if (rows.empty())
        NoItem(name);
    return {store, q.itemKind, rows.front().id, {}};
}

ItemRef IndexedItem(const std::shared_ptr<Store>& store, const QString& key, std::int64_t owner, int index)
{
    if (!store)
        Throw(ErrorNumber::NotOpen, QStringLiteral("The collection refers to nothing"));
    if (index < 1)
        NoItem(index);
    if (key == QLatin1String("networks") || key == QLatin1String("netifaces")) {
        const QStringList names =
            key == QLatin1String("networks") ? NetworkNames(store->Folder()) : NetworkInterfaceNames(*store);
        if (index > names.size())
            NoItem(index);
        return NamedItem(store, key, owner, names[index - 1]);
    }
    const ListQuery q = ListFor(key, owner);
    QVariantList binds = q.binds;
    binds << index - 1;
    const auto rows = store->Rows(q.sql + QStringLiteral(" LIMIT 1 OFFSET ?"), binds);
    if (rows.empty())
        NoItem(index);
    return {store, q.itemKind, rows.front().id, {}};
}

// ---- the simulated unit --------------------------------------------------------------------------------

DeviceFacts Device(Store& s, std::int64_t id)
{
    QSqlQuery q = s.Exec(QStringLiteral("SELECT name, program_id, commissioned, reachable, mac FROM devices WHERE id=?"),
                         {QVariant::fromValue(id)});
    if (!q.next())
        Throw(ErrorNumber::NotFound, QStringLiteral("The device no longer exists in the network database"));
    return {id, q.value(0).toString(), q.value(1).toString(), q.value(2).toBool(), q.value(3).toBool(),
            q.value(4).toString()};
}

QString UnitState(Store& s, std::int64_t device, const QString& key, const QString& fallback = {})
{
    const auto v = s.Scalar(QStringLiteral("SELECT value FROM unit_state WHERE device_id=? AND key=?"),
                            {QVariant::fromValue(device), key});
    return v ? v->toString() : fallback;
}

void SetUnitState(Store& s, std::int64_t device, const QString& key, const QString& value)
{
    s.Exec(QStringLiteral("INSERT INTO unit_state(device_id, key, value) VALUES(?, ?, ?) "
                          "ON CONFLICT(device_id, key) DO UPDATE SET value=excluded.value"),
           {QVariant::fromValue(device), key, value});
}

}  // namespace

namespace detail {

// A value of a device lives in its unit: the unit must answer.
DeviceFacts ReachableDevice(Store& s, std::int64_t id)
{
    DeviceFacts d = Device(s, id);
    if (!d.reachable)
        Throw(ErrorNumber::DeviceUnreachable, QStringLiteral("The device %1 does not respond").arg(d.name));
    return d;
}

void CountUnitEvent(Store& s, std::int64_t device, const QString& key)
{
    SetUnitState(s, device, key, QString::number(UnitState(s, device, key, QStringLiteral("0")).toInt() + 1));
}

}  // namespace detail

namespace {

bool IsLiveUnit(const DeviceFacts& d)
{
    return d.commissioned && d.programId.compare(detail::UnitProgramId, Qt::CaseInsensitive) == 0;
}

void SetDeviceNv(Store& s, std::int64_t device, const QString& name, const QString& value)
{
    s.Exec(QStringLiteral("UPDATE nvs SET value=? WHERE owner_kind='device' AND owner_id=? AND name=?"),
           {value, QVariant::fromValue(device), name});
}

// The configuration properties of a LonMark object, by type index.
detail::UnitConfig ObjectConfig(Store& s, std::int64_t lmo)
{
    detail::UnitConfig config;
    QSqlQuery q = s.Exec(QStringLiteral("SELECT type_index, size, value FROM cps WHERE lmo_id=? ORDER BY id"),
                         {QVariant::fromValue(lmo)});
    while (q.next())
        config[q.value(0).toInt()] = Elements(q.value(2).toString(), q.value(1).toInt());
    return config;
}

QJsonObject ConfigJson(const detail::UnitConfig& config)
{
    QJsonObject o;
    for (const auto& [typeIndex, elements] : config)
        o.insert(QString::number(typeIndex), QJsonArray::fromStringList(elements));
    return o;
}

detail::UnitConfig ConfigFromJson(const QString& text)
{
    detail::UnitConfig config;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        QStringList elements;
        for (const auto& v : it.value().toArray())
            elements << v.toString();
        config[it.key().toInt()] = elements;
    }
    return config;
}

// "SaveParameters": the unit keeps the properties as its configuration and reports its CRC.
void UnitSaveParameters(Store& s, const DeviceFacts& d, std::int64_t lmo)
{
    const detail::UnitConfig config = ObjectConfig(s, lmo);
    const QString crc = detail::ConfigCrcText(detail::BuildUnitImage(d.mac, config));
    SetUnitState(s, d.id, QStringLiteral("config"),
                 QString::fromUtf8(QJsonDocument(ConfigJson(config)).toJson(QJsonDocument::Compact)));
    SetDeviceNv(s, d.id, QStringLiteral("nvoCfgCrc"), crc);
}

// "RestartIp": the unit restarts its IP side with the configuration it holds.
void UnitRestartIp(Store& s, const DeviceFacts& d)
{
    CountUnitEvent(s, d.id, QStringLiteral("restarts"));
    const detail::UnitConfig config = ConfigFromJson(UnitState(s, d.id, QStringLiteral("config"), QStringLiteral("{}")));
    SetUnitState(s, d.id, QStringLiteral("applied"),
                 QString::fromUtf8(QJsonDocument(ConfigJson(config)).toJson(QJsonDocument::Compact)));
    const detail::UnitImage image = detail::BuildUnitImage(d.mac, config);
    const auto address = [&](int offset) {
        return detail::DottedText(QByteArray(reinterpret_cast<const char*>(image.data()) + offset, 4));
    };
    SetDeviceNv(s, d.id, QStringLiteral("nciHostIpAddr"), address(391));
    SetDeviceNv(s, d.id, QStringLiteral("nciHostIpMask"), address(395));
    SetDeviceNv(s, d.id, QStringLiteral("nciMltCstIpAddr"), address(399));
    SetDeviceNv(s, d.id, QStringLiteral("nciDefGtwayAddr"), address(403));
    SetDeviceNv(s, d.id, QStringLiteral("nciIpMode"), QString::number(image[390]));
    SetDeviceNv(s, d.id, QStringLiteral("nciPingHbPeriod"), QString::number(image[407]));
}

QString UnitTarget(Store& s, const DeviceFacts& d, int index)
{
    const detail::UnitConfig config = ConfigFromJson(UnitState(s, d.id, QStringLiteral("config"), QStringLiteral("{}")));
    const auto it = config.find(9);
    if (it == config.end() || index < 0 || index >= it->second.size() || it->second[index].trimmed().isEmpty())
        return QStringLiteral("0.0.0.0");
    return it->second[index].trimmed();
}

// The host addresses that answer a ping: the units of the network that answer at all.
QStringList ReachableHosts(Store& s)
{
    QStringList hosts;
    QSqlQuery q = s.Exec(QStringLiteral("SELECT n.value FROM nvs n JOIN devices d ON n.owner_kind='device' AND "
                                        "n.owner_id=d.id WHERE n.name='nciHostIpAddr' AND d.reachable=1 AND "
                                        "d.commissioned=1"));
    while (q.next())
        hosts << q.value(0).toString().trimmed();
    return hosts;
}

void PulseRouter(Store& s, const DeviceFacts& d)
{
    QSqlQuery q = s.Exec(QStringLiteral("SELECT near_neuron, program_id FROM routers WHERE unit_id=? ORDER BY pos LIMIT 1"),
                         {QVariant::fromValue(d.id)});
    if (!q.next())
        return;  // a unit without a router in the database: nobody hears the message
    const QString neuronId = q.value(0).toString();
    const QString programId = q.value(1).toString();
    QPointer<ObjectServer> server = s.Server();
    if (!server)
        return;
    // The router's message arrives after the write has returned, as it does from the wire.
    QMetaObject::invokeMethod(
        server.data(),
        [server, neuronId, programId] {
            if (server)
                emit server->ServicePin(neuronId, programId);
        },
        Qt::QueuedConnection);
}

void CheckValueText(const QString& typeName, const QString& text)
{
    const QString t = text.trimmed();
    bool ok = true;
    if (typeName == QLatin1String("ipaddr_t"))
        ok = detail::ParseDottedBytes(t, 4).has_value();
    else if (typeName == QLatin1String("count_t")) {
        const int n = t.toInt(&ok);
        ok = ok && n >= 0 && n <= 255;
    } else if (typeName == QLatin1String("ipmode_t"))
        ok = QStringList{QStringLiteral("None"), QStringLiteral("Unicast"), QStringLiteral("Multicast"),
                         QStringLiteral("UNICAST_REPL")}
                 .contains(t);
    else if (typeName == QLatin1String("command_t"))
        ok = QStringList{QStringLiteral("None"), QStringLiteral("SaveParameters"), QStringLiteral("RestartIp")}.contains(t);
    if (!ok)
        Throw(ErrorNumber::InvalidValue, QStringLiteral("\"%1\" is not a value of type %2").arg(text, typeName));
}

struct CpFacts {
    std::int64_t lmo = 0;
    int typeIndex = 0;
    QString typeName;
    int size = 1;
    QString value;
    QString ownerKind;
    std::int64_t owner = 0;
    QString formatName;
};

CpFacts Cp(const Object& o)
{
    Store& s = StoreOf(o);
    QSqlQuery q = s.Exec(QStringLiteral("SELECT c.lmo_id, c.type_index, c.type_name, c.size, c.value, l.owner_kind, "
                                        "l.owner_id, c.format_name FROM cps c JOIN lmobjects l ON l.id=c.lmo_id "
                                        "WHERE c.id=?"),
                         {QVariant::fromValue(Store::IdOf(o))});
    if (!q.next())
        Throw(ErrorNumber::NotFound, QStringLiteral("The configuration property no longer exists"));
    return {q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toLongLong(), q.value(7).toString()};
}

// Writes a configuration property's elements and lets a live unit act on a command.
void WriteCp(const Object& o, const std::function<QStringList(const CpFacts&)>& change)
{
    Store& s = StoreOf(o);
    s.Write([&] {
        const CpFacts cp = Cp(o);
        std::optional<DeviceFacts> device;
        if (cp.ownerKind == QLatin1String("device"))
            device = ReachableDevice(s, cp.owner);
        const QStringList elements = change(cp);
        for (const QString& e : elements)
            CheckValueText(cp.typeName, e);
        const QString stored = cp.size > 1 ? StoredElements(elements) : elements.value(0);
        s.Exec(QStringLiteral("UPDATE cps SET value=? WHERE id=?"), {stored, QVariant::fromValue(Store::IdOf(o))});
        if (device && IsLiveUnit(*device) && cp.typeIndex == 14) {
            const QString command = elements.value(0).trimmed();
            if (command == QLatin1String("SaveParameters"))
                UnitSaveParameters(s, *device, cp.lmo);
            else if (command == QLatin1String("RestartIp"))
                UnitRestartIp(s, *device);
        }
    });
}

}  // namespace

namespace detail {

QStringList Elements(const QString& stored, int size)
{
    if (size <= 1)
        return {stored};
    QStringList out;
    for (const auto& v : QJsonDocument::fromJson(stored.toUtf8()).array())
        out << v.toString();
    while (out.size() < size)
        out << QString();
    return out;
}

QString StoredElements(const QStringList& elements)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(elements)).toJson(QJsonDocument::Compact));
}

// Operations that need Store's friendship with the handle classes.
struct Access {
    template <class T> static T Handle(const ItemRef& r) { return Store::Make<T>(r.store, r.kind, r.id, r.key); }
};

}  // namespace detail

// ---- LnsError, Object ---------------------------------------------------------------------------------

LnsError::LnsError(int number, QString description, QString source)
    : number_(number), source_(std::move(source)), description_(std::move(description)),
      what_(QStringLiteral("%1 (%2): %3").arg(source_).arg(number_).arg(description_).toStdString())
{
}

Object::Object(std::shared_ptr<detail::Store> store, Kind kind, std::int64_t id, QString key)
    : store_(std::move(store)), kind_(kind), id_(id), key_(std::move(key))
{
}

void Object::Require(Kind kind) const
{
    if (kind_ != kind)
        Throw(ErrorNumber::TypeMismatch, QStringLiteral("The object is not of the kind the call needs"));
}

bool operator==(const Object& a, const Object& b)
{
    if (a.kind_ != b.kind_ || a.id_ != b.id_ || a.key_ != b.key_)
        return false;
    if (a.store_ == b.store_)
        return true;
    return a.store_ && b.store_ && a.store_->Path() == b.store_->Path();
}

template <class T> T Object::As() const
{
    constexpr Kind wanted = KindOf<T>();
    if (wanted != Kind::Nothing && kind_ != wanted)
        Throw(ErrorNumber::TypeMismatch, QStringLiteral("The object is not of the kind asked for"));
    return Store::Make<T>(store_, kind_, id_, key_);
}

template Object Object::As<Object>() const;
template Network Object::As<Network>() const;
template System Object::As<System>() const;
template Subsystem Object::As<Subsystem>() const;
template Channel Object::As<Channel>() const;
template AppDevice Object::As<AppDevice>() const;
template Router Object::As<Router>() const;
template RouterSide Object::As<RouterSide>() const;
template NetworkInterface Object::As<NetworkInterface>() const;
template Interface Object::As<Interface>() const;
template LonMarkObject Object::As<LonMarkObject>() const;
template NetworkVariable Object::As<NetworkVariable>() const;
template ConfigProperty Object::As<ConfigProperty>() const;
template TemplateLibrary Object::As<TemplateLibrary>() const;
template DeviceTemplate Object::As<DeviceTemplate>() const;
template ComponentApp Object::As<ComponentApp>() const;
template Records Object::As<Records>() const;
template Record Object::As<Record>() const;
template DeviceTemplates Object::As<DeviceTemplates>() const;
template ComponentApps Object::As<ComponentApps>() const;

// ---- Collection<T> ----------------------------------------------------------------------------------

template <class T> int Collection<T>::Count() const { return CollectionCount(store_, key_, id_); }

template <class T> T Collection<T>::Item(int index) const
{
    return detail::Access::Handle<T>(IndexedItem(store_, key_, id_, index));
}

template <class T> T Collection<T>::Item(const QString& name) const
{
    return detail::Access::Handle<T>(NamedItem(store_, key_, id_, name));
}

template class Collection<Object>;
template class Collection<Network>;
template class Collection<System>;
template class Collection<Subsystem>;
template class Collection<Channel>;
template class Collection<AppDevice>;
template class Collection<Router>;
template class Collection<NetworkInterface>;
template class Collection<LonMarkObject>;
template class Collection<NetworkVariable>;
template class Collection<ConfigProperty>;

// ---- network variables ------------------------------------------------------------------------------

QString NetworkVariable::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM nvs WHERE id=?")); }

QString NetworkVariable::Value() const
{
    Store& s = StoreOf(*this);
    // Reading a value changes nothing, except for the one variable whose reading moves the
    // unit's target pointer on: only that one needs the write transaction.
    {
        QSqlQuery q = s.Exec(QStringLiteral("SELECT owner_kind, owner_id, name, value FROM nvs WHERE id=?"),
                             {QVariant::fromValue(id_)});
        if (!q.next())
            Throw(ErrorNumber::NotFound, QStringLiteral("The network variable no longer exists"));
        if (q.value(0).toString() != QLatin1String("device"))
            return q.value(3).toString();
        const DeviceFacts d = ReachableDevice(s, q.value(1).toLongLong());
        if (!IsLiveUnit(d) || q.value(2).toString() != QLatin1String("nciMemberIpAddr"))
            return q.value(3).toString();
    }
    QString value;
    s.Write([&] {
        QSqlQuery q = s.Exec(QStringLiteral("SELECT owner_kind, owner_id, name, value FROM nvs WHERE id=?"),
                             {QVariant::fromValue(id_)});
        if (!q.next())
            Throw(ErrorNumber::NotFound, QStringLiteral("The network variable no longer exists"));
        value = q.value(3).toString();
        if (q.value(0).toString() != QLatin1String("device"))
            return;
        const DeviceFacts d = ReachableDevice(s, q.value(1).toLongLong());
        if (IsLiveUnit(d) && q.value(2).toString() == QLatin1String("nciMemberIpAddr")) {
            // Each reading delivers the entry the pointer names and moves the pointer on.
            const int ptr = UnitState(s, d.id, QStringLiteral("ptr"), QStringLiteral("0")).toInt();
            value = UnitTarget(s, d, ptr);
            SetUnitState(s, d.id, QStringLiteral("ptr"), QString::number(ptr + 1));
            SetDeviceNv(s, d.id, QStringLiteral("nciMemberIpAddr"), UnitTarget(s, d, ptr + 1));
        }
    });
    return value;
}

void NetworkVariable::SetValue(const QString& text)
{
    Store& s = StoreOf(*this);
    s.Write([&] {
        QSqlQuery q = s.Exec(QStringLiteral("SELECT owner_kind, owner_id, name, type_name FROM nvs WHERE id=?"),
                             {QVariant::fromValue(id_)});
        if (!q.next())
            Throw(ErrorNumber::NotFound, QStringLiteral("The network variable no longer exists"));
        const QString name = q.value(2).toString();
        std::optional<DeviceFacts> device;
        if (q.value(0).toString() == QLatin1String("device"))
            device = ReachableDevice(s, q.value(1).toLongLong());
        CheckValueText(q.value(3).toString(), text);
        s.Exec(QStringLiteral("UPDATE nvs SET value=? WHERE id=?"), {text, QVariant::fromValue(id_)});
        if (!device || !IsLiveUnit(*device))
            return;
        if (name == QLatin1String("nviPulseRtr")) {
            if (text.trimmed() == QLatin1String("1"))
                PulseRouter(s, *device);
        } else if (name == QLatin1String("nviPingReq")) {
            SetDeviceNv(s, device->id, QStringLiteral("nvoPingRes"), detail::PingAnswer(text, ReachableHosts(s)));
        } else if (name == QLatin1String("nciMemberIpPtr")) {
            const int ptr = text.trimmed().toInt();
            SetUnitState(s, device->id, QStringLiteral("ptr"), QString::number(ptr));
            SetDeviceNv(s, device->id, QStringLiteral("nciMemberIpAddr"), UnitTarget(s, *device, ptr));
        }
    });
}

// ---- configuration properties ---------------------------------------------------------------------

QString ConfigProperty::Name() const { return TextField(*this, QStringLiteral("SELECT format_name FROM cps WHERE id=?")); }
int ConfigProperty::TypeIndex() const { return Field(*this, QStringLiteral("SELECT type_index FROM cps WHERE id=?")).toInt(); }
QString ConfigProperty::FormatName() const { return Name(); }

QString ConfigProperty::Value() const
{
    const CpFacts cp = Cp(*this);
    if (cp.ownerKind == QLatin1String("device"))
        ReachableDevice(StoreOf(*this), cp.owner);
    return Elements(cp.value, cp.size).join(QLatin1Char(','));
}

void ConfigProperty::SetValue(const QString& text)
{
    WriteCp(*this, [&](const CpFacts& cp) {
        if (cp.size <= 1)
            return QStringList{text};
        QStringList elements = Elements(cp.value, cp.size);
        const QStringList given = text.split(QLatin1Char(','));
        if (given.size() > cp.size)
            Throw(ErrorNumber::InvalidValue, QStringLiteral("The property holds at most %1 elements").arg(cp.size));
        for (int k = 0; k < given.size(); ++k)
            elements[k] = given[k].trimmed();
        return elements;
    });
}

void ConfigProperty::SetElement(int index, const QString& text)
{
    WriteCp(*this, [&](const CpFacts& cp) {
        if (index < 0 || index >= cp.size)
            Throw(ErrorNumber::InvalidValue,
                  QStringLiteral("The property %1 has no element %2").arg(cp.formatName).arg(index));
        QStringList elements = Elements(cp.value, cp.size);
        elements[index] = text;
        return elements;
    });
}

QString ConfigProperty::Element(int index) const
{
    const CpFacts cp = Cp(*this);
    if (cp.ownerKind == QLatin1String("device"))
        ReachableDevice(StoreOf(*this), cp.owner);
    if (index < 0 || index >= cp.size)
        Throw(ErrorNumber::InvalidValue, QStringLiteral("The property %1 has no element %2").arg(cp.formatName).arg(index));
    return Elements(cp.value, cp.size)[index];
}

// ---- LonMark objects, interfaces, templates ---------------------------------------------------------

QString LonMarkObject::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM lmobjects WHERE id=?")); }
int LonMarkObject::Type() const { return Field(*this, QStringLiteral("SELECT type FROM lmobjects WHERE id=?")).toInt(); }

Collection<ConfigProperty> LonMarkObject::ConfigProperties() const
{
    StoreOf(*this);
    return Store::Make<Collection<ConfigProperty>>(store_, Kind::Collection, id_, QStringLiteral("lmo.cps"));
}

Collection<NetworkVariable> LonMarkObject::NetworkVariables() const
{
    StoreOf(*this);
    return Store::Make<Collection<NetworkVariable>>(store_, Kind::Collection, id_, QStringLiteral("lmo.nvs"));
}

AppDevice LonMarkObject::OwnerDevice() const
{
    QSqlQuery q = StoreOf(*this).Exec(QStringLiteral("SELECT owner_kind, owner_id FROM lmobjects WHERE id=?"),
                                      {QVariant::fromValue(id_)});
    if (!q.next() || q.value(0).toString() != QLatin1String("device"))
        return {};
    return Store::Make<AppDevice>(store_, Kind::AppDevice, q.value(1).toLongLong());
}

ComponentApps LonMarkObject::ComponentApplications() const
{
    StoreOf(*this);
    return Store::Make<ComponentApps>(store_, Kind::Collection, id_, QStringLiteral("lmo"));
}

}  // namespace lns
