// The channels of the LNS stand-in and the application devices on them, with the interface
// (network variables and LonMark objects) that a device or a device template carries. The values
// behind an interface live in LnsUnitValues.cpp.

#include "platform/lns/Lns.h"

#include "platform/lns/LnsInternal.h"
#include "platform/lns/Store.h"

namespace lns {

using detail::CountUnitEvent;
using detail::Field;
using detail::ReachableDevice;
using detail::Store;
using detail::StoreOf;
using detail::TextField;

QString Channel::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM channels WHERE id=?")); }

Collection<AppDevice> Channel::AppDevices() const
{
    // StoreOf runs before the handle is made, so whatever it raises for this handle surfaces here
    // and not at the collection's first use.
    StoreOf(*this);
    // The collection keeps the channel's store and row id; the key "channel.devices" tells the
    // collection which rows to list.
    return Store::Make<Collection<AppDevice>>(store_, Kind::Collection, id_, QStringLiteral("channel.devices"));
}

Records Channel::Extensions() const
{
    StoreOf(*this);
    // The same row id could belong to a channel or a device, so the key "channel" tells the
    // records whose they are.
    return Store::Make<Records>(store_, Kind::RecordCollection, id_, QStringLiteral("channel"));
}

QString AppDevice::Name() const { return TextField(*this, QStringLiteral("SELECT name FROM devices WHERE id=?")); }
QString AppDevice::ProgramId() const { return TextField(*this, QStringLiteral("SELECT program_id FROM devices WHERE id=?")); }
QString AppDevice::NeuronId() const { return TextField(*this, QStringLiteral("SELECT neuron_id FROM devices WHERE id=?")); }
bool AppDevice::Commissioned() const { return Field(*this, QStringLiteral("SELECT commissioned FROM devices WHERE id=?")).toBool(); }
int AppDevice::State() const { return Field(*this, QStringLiteral("SELECT state FROM devices WHERE id=?")).toInt(); }

void AppDevice::SetState(int state)
{
    Store& s = StoreOf(*this);
    // The update runs inside Write as a transaction of its own; id_ is wrapped with fromValue
    // because it is 64-bit.
    s.Write([&] { s.Exec(QStringLiteral("UPDATE devices SET state=? WHERE id=?"), {state, QVariant::fromValue(id_)}); });
}

Channel AppDevice::OwnChannel() const
{
    // The channel handle is built from the device row's channel_id; when the device row is gone,
    // Field throws NotFound first.
    return Store::Make<Channel>(store_, Kind::Channel,
                                Field(*this, QStringLiteral("SELECT channel_id FROM devices WHERE id=?")).toLongLong());
}

Records AppDevice::Extensions() const
{
    StoreOf(*this);
    return Store::Make<Records>(store_, Kind::RecordCollection, id_, QStringLiteral("device"));
}

void AppDevice::Wink()
{
    Store& s = StoreOf(*this);
    s.Write([&] {
        // The reachability check comes first in the same write, so a unit that does not answer
        // throws DeviceUnreachable before its wink is counted.
        ReachableDevice(s, id_);
        CountUnitEvent(s, id_, QStringLiteral("winks"));
    });
}

Interface AppDevice::MainInterface() const
{
    StoreOf(*this);
    // The interface reuses the device's id; its key "device" becomes the prefix of the collections
    // it hands out.
    return Store::Make<Interface>(store_, Kind::Interface, id_, QStringLiteral("device"));
}

// ---- the interface of a device or a template --------------------------------------------------------

Collection<NetworkVariable> Interface::NetworkVariables() const
{
    StoreOf(*this);
    // For a device interface the key becomes "device.nvs"; id_ is still the owning device's or
    // template's row.
    return Store::Make<Collection<NetworkVariable>>(store_, Kind::Collection, id_, key_ + QStringLiteral(".nvs"));
}

Collection<LonMarkObject> Interface::LonMarkObjects() const
{
    StoreOf(*this);
    return Store::Make<Collection<LonMarkObject>>(store_, Kind::Collection, id_, key_ + QStringLiteral(".lmos"));
}

}  // namespace lns
