// The top of the LNS stand-in's object model: the object server over its database folder, the
// networks in it (one database file each) with their system, and the subsystems that group the
// devices and routers of a system.

#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"
#include "platform/registry/Registry.h"

#include <QDir>

namespace lns {

using detail::NoObjects;
using detail::Store;
using detail::StoreOf;
using detail::TextField;
using detail::Throw;

// ---- subsystems, network interfaces -----------------------------------------------------------------

QString Subsystem::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM subsystems WHERE id=?")); }

Collection<Subsystem> Subsystem::Subsystems() const
{
    StoreOf(*this);
    // Uses the same "subsystems" key as System::Subsystems, but with this subsystem's id as the
    // owner in place of 0.
    return Store::Make<Collection<Subsystem>>(store_, Kind::Collection, id_, QStringLiteral("subsystems"));
}

Collection<AppDevice> Subsystem::AppDevices() const
{
    StoreOf(*this);
    return Store::Make<Collection<AppDevice>>(store_, Kind::Collection, id_, QStringLiteral("subsystem.devices"));
}

Collection<Router> Subsystem::RouterDevices() const
{
    StoreOf(*this);
    return Store::Make<Collection<Router>>(store_, Kind::Collection, id_, QStringLiteral("subsystem.routers"));
}

// The interface's name is the key of its handle, so no database read is made.
QString NetworkInterface::Name() const { return key_; }

// ---- system and network -----------------------------------------------------------------------------

void System::Open() { StoreOf(*this).systemOpen = true; }
// The open flags live on the store, not on the handle, so every System handle sharing a network's
// store sees the same state. Without a store the answer is false and no error is raised.
bool System::IsOpen() const { return store_ && store_->systemOpen; }
void System::Close()
{
    if (store_)
        store_->systemOpen = false;
}

// Appends the value to a comma-separated list in the metadata. An empty list plus 5 gives "5", and
// then 7 gives "5,7". The read and the write sit in one write so that two calls cannot drop an
// entry.
void System::SystemCall(int value)
{
    Store& s = StoreOf(*this);
    s.Write([&] {
        QString calls = s.Meta(QStringLiteral("systemCalls"));
        calls += (calls.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(value);
        s.SetMeta(QStringLiteral("systemCalls"), calls);
    });
}

// A setting never written reads as the fallback "0", so the result is 0.
int System::SaveSetting() const { return StoreOf(*this).Meta(QStringLiteral("saveSetting"), QStringLiteral("0")).toInt(); }
void System::SetSaveSetting(int value) { StoreOf(*this).SetMeta(QStringLiteral("saveSetting"), QString::number(value)); }

int System::RouterPulseSetting() const
{
    return StoreOf(*this).Meta(QStringLiteral("routerPulseSetting"), QStringLiteral("0")).toInt();
}

void System::SetRouterPulseSetting(int value)
{
    StoreOf(*this).SetMeta(QStringLiteral("routerPulseSetting"), QString::number(value));
}

AppDevice System::NetworkInterfaceDevice() const
{
    // Of the devices flagged as network interface, the one with the lowest pos is chosen. If there
    // is none, NotFound is thrown.
    const auto id = StoreOf(*this).Scalar(QStringLiteral("SELECT id FROM devices WHERE is_ni=1 ORDER BY pos LIMIT 1"));
    if (!id)
        Throw(ErrorNumber::NotFound, QStringLiteral("The system has no network interface device"));
    return Store::Make<AppDevice>(store_, Kind::AppDevice, id->toLongLong());
}

Collection<Subsystem> System::Subsystems() const
{
    StoreOf(*this);
    // The system-level subsystems are kept under owner 0 of the "subsystems" key.
    return Store::Make<Collection<Subsystem>>(store_, Kind::Collection, 0, QStringLiteral("subsystems"));
}

TemplateLibrary System::Templates() const
{
    StoreOf(*this);
    return Store::Make<TemplateLibrary>(store_, Kind::TemplateLibrary, 0);
}

ComponentApps System::ComponentApplications() const
{
    StoreOf(*this);
    // The system's component applications are the compapps rows with owner_kind "system" and
    // owner_id 1. The server's own list uses "server" and 0.
    return Store::Make<ComponentApps>(store_, Kind::Collection, 1, QStringLiteral("system"));
}

// Subnets and Connections always hand back an empty collection.
Collection<Object> System::Subnets() const { return NoObjects(store_); }
Collection<Object> System::Connections() const { return NoObjects(store_); }

// Only the object types 44 and 52 give an object, and its handle id is the type itself. Any other
// type returns a default Object without touching the store.
Object System::SystemObject(int objectType) const
{
    if (objectType != 44 && objectType != 52)
        return {};
    StoreOf(*this);
    return Store::Make<Object>(store_, Kind::SystemObject, objectType);
}

namespace {
// Takes the path from the local-machine registry value. If the lookup fails or the value is empty,
// the platform default path is used.
QString LonWorksPath()
{
    kfreg::Value v;
    if (kfreg::GetValue(kfreg::Hive::LocalMachine, "SOFTWARE\\LonWorks", "LonWorks Path", v) == kfreg::Status::Ok
        && !v.data.empty())
        return QString::fromStdString(v.data);
    return QString::fromStdString(kfreg::DefaultLonWorksPath().string());
}
}  // namespace

// A folder stored in the metadata wins; otherwise it is the registry path plus "/Import". Trailing
// slashes and backslashes are stripped but one character is always kept, so "D:\\Data\\" becomes
// "D:\\Data" and "/" stays "/".
QString System::ImportFolder() const
{
    QString folder = StoreOf(*this).Meta(QStringLiteral("importFolder"));
    if (folder.isEmpty())
        folder = LonWorksPath() + QStringLiteral("/Import");
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

QString Network::Name() const { return StoreOf(*this).Meta(QStringLiteral("name")); }
void Network::Open() { StoreOf(*this).networkOpen = true; }
bool Network::IsOpen() const { return store_ && store_->networkOpen; }
// Closing the network also closes its system, so IsOpen on a System sharing this store turns false
// as well.
void Network::Close()
{
    if (!store_)
        return;
    store_->networkOpen = false;
    store_->systemOpen = false;
}

Collection<System> Network::Systems() const
{
    StoreOf(*this);
    return Store::Make<Collection<System>>(store_, Kind::Collection, 0, QStringLiteral("systems"));
}

Collection<Channel> Network::Channels() const
{
    StoreOf(*this);
    return Store::Make<Collection<Channel>>(store_, Kind::Collection, 0, QStringLiteral("channels"));
}

// Lists each channel at most once, thanks to EXISTS, and in channel pos order. A channel is listed
// if it has at least one device that is not a network interface and whose program ID matches
// exactly, with case counted.
QStringList Network::ChannelsHoldingProgram(const QString& programId) const
{
    QStringList names;
    for (const detail::Row& r :
         StoreOf(*this).Rows(QStringLiteral("SELECT c.id, c.name FROM channels c WHERE EXISTS (SELECT 1 FROM devices d "
                                            "WHERE d.channel_id=c.id AND d.is_ni=0 AND d.program_id=?) ORDER BY c.pos"),
                             {programId}))
        names << r.name;
    return names;
}

Collection<AppDevice> Network::NetworkServiceDevices() const
{
    StoreOf(*this);
    return Store::Make<Collection<AppDevice>>(store_, Kind::Collection, 0, QStringLiteral("network.services"));
}

// ---- the object server ------------------------------------------------------------------------------

ObjectServer::ObjectServer(QString databaseFolder, QObject* parent) : QObject(parent), folder_(std::move(databaseFolder))
{
    // Strips only trailing forward slashes, keeping at least one character.
    while (folder_.size() > 1 && folder_.endsWith(QLatin1Char('/')))
        folder_.chop(1);
    // If the folder cannot be made or the store's constructor throws LnsError, serverStore_ stays
    // null. Open and ComponentApplications then throw a Database error that names the folder.
    if (QDir().mkpath(folder_)) {
        try {
            serverStore_ = std::make_shared<Store>(folder_ + QStringLiteral("/ObjectServer.db"), folder_, this, true);
        } catch (const LnsError&) {
            // an unwritable folder: the networks and applications fail when asked for
        }
    }
}

ObjectServer::~ObjectServer() = default;

QString ObjectServer::DefaultDatabaseFolder() { return LonWorksPath() + QStringLiteral("/Database"); }

void ObjectServer::SetRemoteFlag(bool remote) { remoteFlag_ = remote; }

void ObjectServer::Open()
{
    if (!serverStore_)
        Throw(ErrorNumber::Database, QStringLiteral("The database folder %1 cannot be used").arg(folder_));
    open_ = true;
}

void ObjectServer::Close() { open_ = false; }

Collection<NetworkInterface> ObjectServer::NetworkInterfaces() const
{
    // Unlike ComponentApplications, this builds the collection from serverStore_ without testing
    // it first.
    return detail::Store::Make<Collection<NetworkInterface>>(serverStore_, Kind::Collection, 0, QStringLiteral("netifaces"));
}

void ObjectServer::SetActiveRemoteNI(const NetworkInterface& ni) { activeNi_ = ni; }

Collection<Network> ObjectServer::Networks() const
{
    return detail::Store::Make<Collection<Network>>(serverStore_, Kind::Collection, 0, QStringLiteral("networks"));
}

ComponentApps ObjectServer::ComponentApplications() const
{
    if (!serverStore_)
        Throw(ErrorNumber::Database, QStringLiteral("The database folder %1 cannot be used").arg(folder_));
    return detail::Store::Make<ComponentApps>(serverStore_, Kind::Collection, 0, QStringLiteral("server"));
}

namespace detail {

// The object server keeps one store per network database file for all its handles.
std::shared_ptr<Store> Store::NetworkStoreOf(ObjectServer& server, const QString& path)
{
    // The cache holds weak references, so a network's store lives only while some handle holds it.
    // cache[path] adds an empty entry on the first lookup, and lock() on it gives null. Once every
    // handle is gone, lock() also fails and a fresh store is opened and cached again.
    auto& cache = server.networkStores_;
    if (auto existing = cache[path].lock())
        return existing;
    auto store = std::make_shared<Store>(path, server.DatabaseFolder(), &server, false);
    cache[path] = store;
    return store;
}

}  // namespace detail

}  // namespace lns
