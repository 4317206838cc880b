// The base of the LNS stand-in's object model: the helpers its families of objects share, the
// handles themselves (LnsError, Object and its As<>), and the collections that list one kind of
// object under another. Each family lives in its own file: LnsServer.cpp (server, networks,
// systems, subsystems), LnsDevices.cpp, LnsUnitValues.cpp, LnsRouters.cpp, LnsTemplates.cpp and
// LnsKeyedRecords.cpp.

#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"

#include <QDir>
#include <QFileInfo>

namespace lns {

using detail::NoItem;
using detail::Store;
using detail::Throw;

namespace detail {

// ---- helpers the families of objects share ----------------------------------------------------------

[[noreturn]] void Throw(ErrorNumber number, const QString& description)
{
    // Every error the object model raises goes out as an LnsError carrying the numeric value of
    // the ErrorNumber.
    throw LnsError(static_cast<int>(number), description);
}

// Runs sql with the object's id as its single bound value and returns the first column. No row
// means the object is gone from the database, reported as NotFound.
QVariant Field(const Object& o, const QString& sql)
{
    Store& s = StoreOf(o);
    const auto v = s.Scalar(sql, {QVariant::fromValue(Store::IdOf(o))});
    if (!v)
        Throw(ErrorNumber::NotFound, QStringLiteral("The object no longer exists in the network database"));
    return *v;
}

QString TextField(const Object& o, const QString& sql) { return Field(o, sql).toString(); }

// Collection lookups that miss throw NotFound, naming the index or name asked for.
[[noreturn]] void NoItem(int index)
{
    Throw(ErrorNumber::NotFound, QStringLiteral("The collection has no item %1").arg(index));
}

[[noreturn]] void NoItem(const QString& name)
{
    Throw(ErrorNumber::NotFound, QStringLiteral("The collection has no item named \"%1\"").arg(name));
}

// A collection with id 0 and the key none; ListFor knows no such key, so it counts 0 and every
// lookup in it misses.
Collection<Object> NoObjects(const std::shared_ptr<Store>& store)
{
    return Store::Make<Collection<Object>>(store, Kind::Collection, 0, QStringLiteral("none"));
}

}  // namespace detail

namespace {

// Maps a handle type to the kind As requires. Object maps to Nothing, so As<Object> accepts any
// kind. DeviceTemplates and ComponentApps both map to Collection, so As checks only that the
// object is a collection, not which one.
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
    // Sorted by name, so positions in the networks collection follow alphabetical file order.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    // ObjectServer.db is not a network, and chopped(3) drops .db, so Plant.db gives Plant.
    for (const QString& file : files)
        if (file != QLatin1String("ObjectServer.db"))
            names << file.chopped(3);
    return names;
}

QString NetworkInterfaceNameOf(const QString& path)
{
    // Opens the network's database on its own, outside any server.
    Store s(path, QFileInfo(path).absolutePath(), nullptr, false);
    // The first network-interface device by position names the interface; an empty text means the
    // network has none.
    const auto v = s.Scalar(QStringLiteral("SELECT name FROM devices WHERE is_ni=1 ORDER BY pos LIMIT 1"));
    return v ? v->toString() : QString();
}

QStringList NetworkInterfaceNames(Store& server)
{
    // Collects each interface name once, in network order, so two networks on the same interface
    // give one name.
    QStringList names;
    for (const QString& network : NetworkNames(server.Folder())) {
        // A database that throws LnsError is skipped, so one unreadable network does not hide the
        // interfaces of the others.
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
    // The name must pass IsNetworkName and have its own .db file in the server folder; otherwise
    // NotFound is thrown.
    if (!detail::IsNetworkName(name) || !NetworkNames(serverStore.Folder()).contains(name))
        Throw(ErrorNumber::NotFound, QStringLiteral("There is no network named \"%1\"").arg(name));
    const QString path = serverStore.Folder() + QLatin1Char('/') + name + QStringLiteral(".db");
    ObjectServer* server = serverStore.Server();
    // Without an ObjectServer, the network gets a new Store of its own; with one, the server's
    // NetworkStoreOf supplies it.
    if (!server)
        return std::make_shared<Store>(path, serverStore.Folder(), nullptr, false);
    return Store::NetworkStoreOf(*server, path);
}

// ---- collections ------------------------------------------------------------------------------------

struct ListQuery {
    QString sql;  // selects id and name, in the collection's order
    // Values for the sql's placeholders, in order; NamedItem appends one more for the name.
    QVariantList binds;
    // The kind given to each item the query lists.
    Kind itemKind = Kind::Nothing;
};

// owner is the id of the object whose collection this is, and it is bound wherever the query
// filters by owner.
ListQuery ListFor(const QString& key, std::int64_t owner)
{
    const QVariant id = QVariant::fromValue(owner);
    // The systems collection lists at most one system, with id 1, named by the meta table's name
    // entry.
    if (key == QLatin1String("systems"))
        return {QStringLiteral("SELECT 1 AS id, value AS name FROM meta WHERE key='name'"), {}, Kind::System};
    if (key == QLatin1String("channels"))
        return {QStringLiteral("SELECT id, name FROM channels ORDER BY pos"), {}, Kind::Channel};
    // Interface devices (is_ni=1) are kept out of device collections and listed only under
    // network.services.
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
    // The part of the key before the dot is bound as owner_kind: device.nvs binds device and
    // template.nvs binds template, so both read one table.
    if (key == QLatin1String("device.nvs") || key == QLatin1String("template.nvs"))
        return {QStringLiteral("SELECT id, name FROM nvs WHERE owner_kind=? AND owner_id=? ORDER BY id"),
                {key.section(QLatin1Char('.'), 0, 0), id}, Kind::NetworkVariable};
    if (key == QLatin1String("device.lmos") || key == QLatin1String("template.lmos"))
        return {QStringLiteral("SELECT id, name FROM lmobjects WHERE owner_kind=? AND owner_id=? ORDER BY idx, id"),
                {key.section(QLatin1Char('.'), 0, 0), id}, Kind::LonMarkObject};
    if (key == QLatin1String("lmo.cps"))
        return {QStringLiteral("SELECT id, format_name AS name FROM cps WHERE lmo_id=? ORDER BY id"), {id},
                Kind::ConfigProperty};
    // A LonMark object's variables are those with the same owner whose lmo_idx equals the object's
    // idx.
    if (key == QLatin1String("lmo.nvs"))
        return {QStringLiteral("SELECT n.id AS id, n.name AS name FROM nvs n JOIN lmobjects l ON "
                               "n.owner_kind=l.owner_kind AND n.owner_id=l.owner_id AND n.lmo_idx=l.idx "
                               "WHERE l.id=? ORDER BY n.id"),
                {id}, Kind::NetworkVariable};
    // Any other key gives a query that returns no rows, so its collection is empty and every
    // lookup in it misses.
    return {QStringLiteral("SELECT 0 AS id, '' AS name WHERE 0"), {}, Kind::SystemObject};
}

// What a lookup found, enough for Access::Handle to build the handle. A network carries its own
// store and id 0; a network interface has id 0 and its name as key.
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
    // Networks and network interfaces come from the database folder, not from SQL.
    if (key == QLatin1String("networks"))
        return static_cast<int>(NetworkNames(store->Folder()).size());
    if (key == QLatin1String("netifaces"))
        return static_cast<int>(NetworkInterfaceNames(*store).size());
    const ListQuery q = ListFor(key, owner);
    // Counting uses the same id list that IndexedItem walks.
    return static_cast<int>(store->Ids(q.sql, q.binds)->size());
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
    // Wraps the collection's query and filters on name, the last bind; when names repeat, the
    // first match in collection order wins.
    const auto rows = store->Rows(QStringLiteral("SELECT id, name FROM (%1) WHERE name=? LIMIT 1").arg(q.sql), binds);
    if (rows.empty())
        NoItem(name);
    // The id comes from the matching row, and the key stays empty.
    return {store, q.itemKind, rows.front().id, {}};
}

ItemRef IndexedItem(const std::shared_ptr<Store>& store, const QString& key, std::int64_t owner, int index)
{
    if (!store)
        Throw(ErrorNumber::NotOpen, QStringLiteral("The collection refers to nothing"));
    // Indexes count from 1; 0 and negative values are refused.
    if (index < 1)
        NoItem(index);
    if (key == QLatin1String("networks") || key == QLatin1String("netifaces")) {
        const QStringList names =
            key == QLatin1String("networks") ? NetworkNames(store->Folder()) : NetworkInterfaceNames(*store);
        if (index > names.size())
            NoItem(index);
        // Index 2 takes the second name, and NamedItem then opens that item by name.
        return NamedItem(store, key, owner, names[index - 1]);
    }
    // The collection's ids in order, kept by the store while the database is unchanged: a walk
    // over a collection by position reads it once, not once per item.
    const ListQuery q = ListFor(key, owner);
    const auto ids = store->Ids(q.sql, q.binds);
    if (index > static_cast<int>(ids->size()))
        NoItem(index);
    return {store, q.itemKind, (*ids)[static_cast<std::size_t>(index - 1)], {}};
}

}  // namespace

namespace detail {

// Operations that need Store's friendship with the handle classes.
struct Access {
    template <class T> static T Handle(const ItemRef& r) { return Store::Make<T>(r.store, r.kind, r.id, r.key); }
};

}  // namespace detail

// ---- LnsError, Object, ReadTransaction --------------------------------------------------------------

LnsError::LnsError(int number, QString description, QString source)
    : number_(number), source_(std::move(source)), description_(std::move(description)),
      what_(QStringLiteral("%1 (%2): %3").arg(source_).arg(number_).arg(description_).toStdString())
{
}

Object::Object(std::shared_ptr<detail::Store> store, Kind kind, std::int64_t id, QString key)
    : store_(std::move(store)), kind_(kind), id_(id), key_(std::move(key))
{
}

// Throws TypeMismatch unless the handle's kind is exactly kind.
void Object::Require(Kind kind) const
{
    if (kind_ != kind)
        Throw(ErrorNumber::TypeMismatch, QStringLiteral("The object is not of the kind the call needs"));
}

// Handles are equal when kind, id and key match and they share one store or have stores on the
// same file path. Two handles with no store also compare equal.
bool operator==(const Object& a, const Object& b)
{
    if (a.kind_ != b.kind_ || a.id_ != b.id_ || a.key_ != b.key_)
        return false;
    if (a.store_ == b.store_)
        return true;
    return a.store_ && b.store_ && a.store_->Path() == b.store_->Path();
}

// Begins a read on the network's store and ends it in the destructor, so every read begun is ended
// even when an exception leaves the scope. Without a store it does nothing.
ReadTransaction::ReadTransaction(const Object& anyObjectOfTheNetwork) : store_(Store::Of(anyObjectOfTheNetwork))
{
    if (store_)
        store_->BeginRead();
}

ReadTransaction::~ReadTransaction()
{
    if (store_)
        store_->EndRead();
}

// Asks the network's store to break off its current read; a handle with no store does nothing.
void EndReadTransaction(const Object& anyObjectOfTheNetwork)
{
    if (const std::shared_ptr<Store> store = Store::Of(anyObjectOfTheNetwork))
        store->InterruptRead();
}

// The new handle keeps the object's own kind, not the kind asked for, so As<Object>() of a Router
// still has the Router kind.
template <class T> T Object::As() const
{
    constexpr Kind wanted = KindOf<T>();
    if (wanted != Kind::Nothing && kind_ != wanted)
        Throw(ErrorNumber::TypeMismatch, QStringLiteral("The object is not of the kind asked for"));
    return Store::Make<T>(store_, kind_, id_, key_);
}

// As is defined only in this file, so each type it is used with elsewhere must be instantiated
// here.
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

// index counts from 1; IndexedItem resolves it to an id before the handle is built.
template <class T> T Collection<T>::Item(int index) const
{
    return detail::Access::Handle<T>(IndexedItem(store_, key_, id_, index));
}

template <class T> T Collection<T>::Item(const QString& name) const
{
    return detail::Access::Handle<T>(NamedItem(store_, key_, id_, name));
}

// The Collection members are defined only here, so only the item types listed can be used with
// them.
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

}  // namespace lns
