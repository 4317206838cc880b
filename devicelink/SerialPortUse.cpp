/*
 * Keeps a single process-wide holder slot for the serial port. A SerialPortUse takes the slot when
 * it is free and gives it back on destruction. A caller that finds it taken gets the holder's box
 * instead.
 */
#include "devicelink/SerialPortUse.h"

#include "platform/ui/MsgBox.h"

#include <QString>

#include <optional>

namespace {

// Empty while the port is free; otherwise it names the user whose SerialPortUse took it.
std::optional<SerialPortUser> holder;

struct HeldBox {
    QString text;
    QString title;
};

HeldBox BoxFor(SerialPortUser user)
{
    switch (user) {
    case SerialPortUser::Download:
        return {QStringLiteral("A download is running. Wait until it ends, or cancel it, and try again."),
                QStringLiteral("Download Running")};
    case SerialPortUser::FlashLoad:
        return {QStringLiteral("A flash load is running. Let it finish, or cancel it, and try again."),
                QStringLiteral("Flash Load Running")};
    case SerialPortUser::UnitRead:
        return {QStringLiteral("View Details is reading a unit over the serial port. Wait until it ends, and try again."),
                QStringLiteral("Serial Port Busy")};
    case SerialPortUser::Ping:
        return {QStringLiteral("The Ping window works over the serial port. Close it, and try again."),
                QStringLiteral("Serial Port Busy")};
    }
    // A value outside the listed users gives an empty text and title.
    return {};
}

}  // namespace

SerialPortUse::SerialPortUse(SerialPortUser user, QWidget* boxOwner)
{
    // The refused object keeps held_ false, so its destructor leaves the other user's hold alone.
    if (holder) {
        ShowSerialPortHeld(*holder, boxOwner);
        return;
    }
    holder = user;
    held_ = true;
}

SerialPortUse::~SerialPortUse()
{
    // Only the object that took the slot frees it.
    if (held_)
        holder.reset();
}

bool RefuseWhileSerialPortHeld(QWidget* boxOwner)
{
    if (!holder)
        return false;
    ShowSerialPortHeld(*holder, boxOwner);
    return true;
}

void ShowSerialPortHeld(SerialPortUser user, QWidget* boxOwner)
{
    const HeldBox box = BoxFor(user);
    Beep();
    MsgBox(box.text, MsgButtons::OK, box.title, MsgIcon::None, 1, boxOwner);
}
