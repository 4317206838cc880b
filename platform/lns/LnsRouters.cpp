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
    const auto channel =
        Field(*this, QStringLiteral("SELECT %1 FROM routers WHERE id=?").arg(SideColumn(key_, "channel"))).toLongLong();
    return Store::Make<Channel>(store_, Kind::Channel, channel);
}

QString Router::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM routers WHERE id=?")); }
int Router::Flags() const { return Field(*this, QStringLiteral("SELECT flags FROM routers WHERE id=?")).toInt(); }

RouterSide Router::NearSide() const
{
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

}  // namespace lns
