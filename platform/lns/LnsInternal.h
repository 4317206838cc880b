#pragma once
// What the files of the LNS stand-in's object model share and callers never see: the error every
// failing call throws, one field of an object's row, the item a collection lacks, the empty
// collections, and what a device asks of its simulated unit besides its values (that it answers,
// and the count of its winks).

#include "platform/lns/Store.h"

#include <cstdint>
#include <memory>

namespace lns::detail {

[[noreturn]] void Throw(ErrorNumber number, const QString& description);

// One column of the object's row (the SQL selects it by the object's id); NotFound when the row
// is gone.
QVariant Field(const Object& o, const QString& sql);
QString TextField(const Object& o, const QString& sql);

[[noreturn]] void NoItem(int index);
[[noreturn]] void NoItem(const QString& name);

// A collection the stand-in keeps empty.
Collection<Object> NoObjects(const std::shared_ptr<Store>& store);

// A device as its simulated unit sees it.
struct DeviceFacts {
    std::int64_t id = 0;
    QString name;
    QString programId;
    bool commissioned = false;
    bool reachable = true;
    QString mac;
};

// A value of a device lives in its unit: the unit must answer (DeviceUnreachable otherwise).
DeviceFacts ReachableDevice(Store& s, std::int64_t id);
// Counts one event of the unit (a wink, a restart) in its state.
void CountUnitEvent(Store& s, std::int64_t device, const QString& key);

}  // namespace lns::detail
