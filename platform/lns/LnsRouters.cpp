// The routers of the LNS stand-in: each joins two channels through its near and far side, and
// belongs to one or more subsystems.

#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"

namespace lns {

using detail::Field;
using detail::Store;
using detail::StoreOf;
using detail::TextField;

namespace {
// Builds a routers column name from a side and a field, so "far" and "neuron" give "far_neuron".
// The side is the RouterSide's key_, which NearSide and FarSide set to "near" or "far".
QString SideColumn(const QString& side, const char* field) { return side + QLatin1Char('_') + QLatin1String(field); }
}  // namespace

QString RouterSide::Name() const
{
    return TextField(*this, QStringLiteral("SELECT %1 FROM routers WHERE id=?").arg(SideColumn(key_, "name")));
}

QString RouterSide::NeuronId() const
{
    return TextField(*this, QStringLiteral("SELECT %1 FROM routers WHERE id=?").arg(SideColumn(key_, "neuron")));
}

Channel RouterSide::OwnChannel() const
{
    // The channel id stored for this side becomes a Channel handle on the same store.
    const auto channel =
        Field(*this, QStringLiteral("SELECT %1 FROM routers WHERE id=?").arg(SideColumn(key_, "channel"))).toLongLong();
    return Store::Make<Channel>(store_, Kind::Channel, channel);
}

QString Router::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM routers WHERE id=?")); }
int Router::Flags() const { return Field(*this, QStringLiteral("SELECT flags FROM routers WHERE id=?")).toInt(); }

RouterSide Router::NearSide() const
{
    // StoreOf is called only for its effect and its result is dropped. The side handle is built
    // from store_ and this router's id, with the side name as its key.
    StoreOf(*this);
    return Store::Make<RouterSide>(store_, Kind::RouterSide, id_, QStringLiteral("near"));
}

RouterSide Router::FarSide() const
{
    StoreOf(*this);
    return Store::Make<RouterSide>(store_, Kind::RouterSide, id_, QStringLiteral("far"));
}

Collection<Subsystem> Router::Subsystems() const
{
    StoreOf(*this);
    return Store::Make<Collection<Subsystem>>(store_, Kind::Collection, id_, QStringLiteral("router.subsystems"));
}

// Finds the routers with either side on the channel named channelName that belong to this
// subsystem and to no subsystem named excludedSubsystem, ordered by pos. The name is bound twice
// because each subquery has its own placeholder. If excludedSubsystem names no subsystem, NOT
// EXISTS holds for every router and nothing is left out. The LEFT JOINs keep a router whose side
// channel row is missing; that side's name then comes back null and toString makes it empty.
std::vector<RouterLink> Subsystem::RouterLinksOnChannel(const QString& channelName, const QString& excludedSubsystem) const
{
    Store& s = StoreOf(*this);
    // The channel is found by its (unique) name, its routers through the indexes of either side.
    std::vector<RouterLink> links;
    s.EachRow(
        QStringLiteral(
            "SELECT r.id, r.name, r.flags, nc.name, r.near_neuron, fc.name, r.far_neuron FROM routers r "
            "LEFT JOIN channels nc ON nc.id=r.near_channel LEFT JOIN channels fc ON fc.id=r.far_channel "
            "WHERE (r.near_channel=(SELECT id FROM channels WHERE name=?) OR r.far_channel=(SELECT id FROM channels WHERE name=?)) "
            "AND EXISTS (SELECT 1 FROM router_subsystems rs WHERE rs.router_id=r.id AND rs.subsystem_id=?) "
            "AND NOT EXISTS (SELECT 1 FROM router_subsystems rs JOIN subsystems x ON x.id=rs.subsystem_id "
            "WHERE rs.router_id=r.id AND x.name=?) "
            "ORDER BY r.pos"),
        {channelName, channelName, QVariant::fromValue(id_), excludedSubsystem}, [&](const QSqlQuery& q) {
            // The RouterLink fields follow the selected columns in order: router handle, name,
            // flags, near channel name, near neuron, far channel name and far neuron.
            links.push_back({Store::Make<Router>(store_, Kind::Router, q.value(0).toLongLong()), q.value(1).toString(),
                             q.value(2).toInt(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                             q.value(6).toString()});
        });
    return links;
}

}  // namespace lns
