#pragma once
// The serial port has one user at a time. A download over the serial port, a flash load, View
// Details' read of a unit and a ping from the unit behind the port each talk to a unit over a COM
// port, and each lets window events run while it waits; two of them at once would open the port
// twice and mix their frames on the line. Each takes the port with a SerialPortUse for as long as
// it works with it. One that finds the port held is refused with a box that names the holder, and
// does nothing.

class QWidget;

enum class SerialPortUser { Download, FlashLoad, UnitRead, Ping };

class SerialPortUse {
public:
    // Takes the port for `user`. When another user holds it, its box is shown (owned by
    // `boxOwner`) and nothing is held.
    explicit SerialPortUse(SerialPortUser user, QWidget* boxOwner = nullptr);
    ~SerialPortUse();  // gives the port back when this object holds it
    SerialPortUse(const SerialPortUse&) = delete;
    SerialPortUse& operator=(const SerialPortUse&) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// What changes the port that a holder works on (the COM port choice) asks here: true, after the
// holder's box, while anybody holds the port.
bool RefuseWhileSerialPortHeld(QWidget* boxOwner = nullptr);

// The box that says `holder` holds the port (for a download: "Download Running", also the box of
// a download over LonWorks).
void ShowSerialPortHeld(SerialPortUser holder, QWidget* boxOwner = nullptr);
