#pragma once
// An in-memory serial port for the link's tests: it records every write and every DTR change,
// and delivers bytes to the link as a real port would (after the current event, one batch at a
// time). An optional unit answers what the link writes.

#include "devicelink/SerialLink.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

class MemoryPort final : public SerialPortIo {
public:
    bool Open(const QString& device, QString& why) override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    void SetDtr(bool on) override { dtr.append(on); }
    void Write(const QByteArray& bytes) override;
    QByteArray ReadAvailable() override;
    void DiscardInput() override;

    // Bytes the "unit" sends; they arrive once events run.
    void Feed(const QByteArray& bytes);
    // Everything written, in one piece.
    QByteArray Written() const;

    QList<QByteArray> writes;
    QList<bool> dtr;
    QString openedDevice;
    int discards = 0;
    bool refuseOpen = false;
    // Called with each write; what it returns is fed back as the unit's answer.
    std::function<QByteArray(const QByteArray&)> Unit;

private:
    bool open_ = false;
    QByteArray pending_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted deliveries check it
};

// Installs a fresh MemoryPort in the link and returns it (owned by the link).
MemoryPort& InstallMemoryPort();

// Resets the program-wide link state between tests: packet buffer, link fields and timers, and
// a blocking delay that costs nothing.
void ResetLink();
