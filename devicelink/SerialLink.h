#pragma once
// The serial port control of the configuration-mode link: a port number resolved to a device
// through the serial-device map (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), 9600 baud 8N1, DTR control,
// discarding of pending input, and one notification whenever received characters wait.
//
// The link drives a SerialPortIo: a QSerialPort normally, an in-memory port in tests.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class SerialPortIo {
public:
    virtual ~SerialPortIo() = default;
    // Opens the device at 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
    // False with the reason in `why`.
    virtual bool Open(const QString& device, QString& why) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Raises or drops DTR. A device that cannot (a pseudo-terminal) leaves the port as it was.
    virtual void SetDtr(bool on) = 0;
    virtual void Write(const QByteArray& bytes) = 0;
    // Everything received and not yet read.
    virtual QByteArray ReadAvailable() = 0;
    // Drops what was received and not yet read.
    virtual void DiscardInput() = 0;

    // Called (on the GUI thread) whenever received bytes may be waiting.
    std::function<void()> DataArrived;
};

// A QSerialPort behind the port interface.
std::unique_ptr<SerialPortIo> MakeQtSerialPort();

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // Replaces the port (the old one is closed). Tests install an in-memory port here.
    void UsePort(std::unique_ptr<SerialPortIo> port);
    SerialPortIo& Port() { return *port_; }

    // The device path of port n; by default the serial-device map of the registry. Tests and
    // tools may replace the resolver (an empty function restores the default).
    using DeviceResolver = std::function<QString(int portNumber)>;
    static void SetDeviceResolver(DeviceResolver resolver);
    static QString DeviceOfPort(int portNumber);

    std::int16_t CommPort = 0;  // the port number to open

    bool PortOpen() const;
    // Opens the device of CommPort, or closes the port. False (reason in LastError) when the port
    // cannot be opened: no such port, a device that does not exist or is in use.
    bool SetPortOpen(bool open);
    QString LastError() const { return lastError_; }
    QString DevicePath() const { return device_; }

    void SetDTREnable(bool on);
    bool DTREnable() const { return dtr_; }

    void Output(const QByteArray& text);
    // Received characters not yet taken.
    int InBufferCount();
    // Takes one received character (0 when none waits).
    std::uint8_t Input();
    // Drops every received character not yet taken.
    void ClearInBuffer();

signals:
    // Received characters wait in the input buffer.
    void Received();

private:
    void pull();

    std::unique_ptr<SerialPortIo> port_;
    QByteArray in_;
    qsizetype inPos_ = 0;
    QString device_;
    QString lastError_;
    bool dtr_ = false;
};
