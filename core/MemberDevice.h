#pragma once
// The member's LNS application device as the channel core sees it: whether it is commissioned,
// and the value text of one of its network variables. The LNS layer supplies the real device;
// in stand-alone use members have none and nothing asks.

#include <QString>

class MemberDevice {
public:
    virtual ~MemberDevice() = default;

    // The device's commissioned flag.
    virtual bool IsCommissioned() const = 0;

    // The value text of the named network variable of the device's main interface, or "Error"
    // when the variable cannot be found or read. Never throws.
    virtual QString ReadNvValue(const QString& name) = 0;
};
