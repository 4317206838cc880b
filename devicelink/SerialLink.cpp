/*
 * Implements SerialLink over a replaceable SerialPortIo. The link owns one port and hooks its
 * DataArrived to pull(), which appends each batch of newly read bytes to the in_ buffer and emits
 * Received. Input and InBufferCount then take bytes from that buffer through the read position
 * inPos_. The default port wraps a QSerialPort that is set to 9600 baud 8N1 with no flow control
 * when opened. A port number becomes a device path through one process-wide resolver, or the
 * registry's map when no resolver is set.
 */
#include "devicelink/SerialLink.h"

#include "platform/registry/Registry.h"

#include <QSerialPort>

namespace {

QString DefaultDeviceOfPort(int portNumber)
{
    return QString::fromStdString(kfreg::PortDevicePath(portNumber));
}

SerialLink::DeviceResolver& resolver()
{
    // One resolver shared by every SerialLink; while it is empty, DeviceOfPort falls back to the
    // registry.
    static SerialLink::DeviceResolver r;
    return r;
}

class QtSerialPort final : public SerialPortIo {
public:
    QtSerialPort()
    {
        // readyRead reaches the link only once UsePort has set DataArrived.
        QObject::connect(&port_, &QSerialPort::readyRead, [this] {
            if (DataArrived)
                DataArrived();
        });
    }

    bool Open(const QString& device, QString& why) override
    {
        port_.setPortName(device);
        if (!port_.open(QIODevice::ReadWrite)) {
            why = port_.errorString();
            port_.clearError();
            return false;
        }
        // The && chain stops at the first setter that fails, and the port is then closed so it is
        // never left open half configured.
        const bool set = port_.setBaudRate(QSerialPort::Baud9600) && port_.setDataBits(QSerialPort::Data8) &&
                         port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                         port_.setFlowControl(QSerialPort::NoFlowControl);
        if (!set) {
            why = port_.errorString();
            port_.close();
            port_.clearError();
            return false;
        }
        return true;
    }

    void Close() override
    {
        if (port_.isOpen())
            port_.close();
    }

    bool IsOpen() const override { return port_.isOpen(); }

    void SetDtr(bool on) override
    {
        // A pseudo-terminal has no modem lines and refuses the change; that costs nothing here
        // (the simulated unit does not watch DTR), so the error is cleared and the port stays.
        if (!port_.setDataTerminalReady(on))
            port_.clearError();
    }

    void Write(const QByteArray& bytes) override
    {
        port_.write(bytes);
        // flush() pushes the bytes toward the device now, without waiting for the event loop.
        port_.flush();
    }

    QByteArray ReadAvailable() override { return port_.readAll(); }

    void DiscardInput() override
    {
        // readAll empties Qt's own buffer, and clear(Input) drops what the driver still holds.
        port_.readAll();
        port_.clear(QSerialPort::Input);
        port_.clearError();
    }

private:
    QSerialPort port_;
};

}  // namespace

std::unique_ptr<SerialPortIo> MakeQtSerialPort() { return std::make_unique<QtSerialPort>(); }

SerialLink::SerialLink(QObject* parent) : QObject(parent) { UsePort(MakeQtSerialPort()); }

SerialLink::~SerialLink()
{
    if (port_)
        port_->Close();
}

void SerialLink::UsePort(std::unique_ptr<SerialPortIo> port)
{
    if (port_)
        port_->Close();
    port_ = std::move(port);
    // Every installed port reports to pull(), and bytes buffered from the previous port are
    // dropped.
    port_->DataArrived = [this] { pull(); };
    in_.clear();
    inPos_ = 0;
}

void SerialLink::SetDeviceResolver(DeviceResolver r) { resolver() = std::move(r); }

QString SerialLink::DeviceOfPort(int portNumber)
{
    // A non-empty resolver always wins over the registry lookup.
    if (resolver())
        return resolver()(portNumber);
    return DefaultDeviceOfPort(portNumber);
}

bool SerialLink::PortOpen() const { return port_->IsOpen(); }

bool SerialLink::SetPortOpen(bool open)
{
    lastError_.clear();
    if (!open) {
        port_->Close();
        in_.clear();
        inPos_ = 0;
        return true;
    }
    // An open port is kept as it is, so a changed CommPort takes effect only after a close.
    if (port_->IsOpen())
        return true;
    device_ = DeviceOfPort(CommPort);
    if (device_.isEmpty()) {
        // With CommPort 3, for example, this reads "COM3 is not a serial port of this machine".
        lastError_ = QStringLiteral("COM%1 is not a serial port of this machine").arg(CommPort);
        return false;
    }
    QString why;
    if (!port_->Open(device_, why)) {
        lastError_ = device_ + QStringLiteral(": ") + why;
        return false;
    }
    in_.clear();
    inPos_ = 0;
    return true;
}

void SerialLink::SetDTREnable(bool on)
{
    // On a closed port the setting is only recorded here, and SetPortOpen does not apply it.
    dtr_ = on;
    if (port_->IsOpen())
        port_->SetDtr(on);
}

void SerialLink::Output(const QByteArray& text)
{
    if (port_->IsOpen())
        port_->Write(text);
}

void SerialLink::pull()
{
    if (!port_->IsOpen())
        return;
    const QByteArray got = port_->ReadAvailable();
    if (got.isEmpty())
        return;
    // Consumed bytes are dropped only when new data comes. For example, with 10 bytes buffered and
    // inPos_ at 7, the first 7 are removed and the new bytes follow the remaining 3.
    if (inPos_ > 0) {
        in_.remove(0, inPos_);
        inPos_ = 0;
    }
    in_.append(got);
    // Received fires once for each non-empty read, not once for each byte.
    emit Received();
}

int SerialLink::InBufferCount()
{
    return static_cast<int>(in_.size() - inPos_);
}

std::uint8_t SerialLink::Input()
{
    // A received 0 byte looks the same as an empty buffer, so callers check InBufferCount first.
    if (inPos_ >= in_.size())
        return 0;
    return static_cast<std::uint8_t>(in_[inPos_++]);
}

void SerialLink::ClearInBuffer()
{
    // The port's pending input is discarded only when the port is open, but the local buffer is
    // always emptied.
    if (port_->IsOpen()) {
        port_->DiscardInput();
    }
    in_.clear();
    inPos_ = 0;
}
