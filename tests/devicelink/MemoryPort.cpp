/*
 * Implements the in-memory port. Each write is recorded, and if Unit is set its reply is queued
 * through Feed. Queued bytes wait in pending_ until ReadAvailable hands them over as one batch,
 * and DataArrived is raised from a zero-delay timer, so delivery happens after the current event.
 * The free functions install the port into the fComm singleton and clear link globals between
 * tests.
 */
#include "tests/devicelink/MemoryPort.h"

#include "devicelink/PktBuf.h"
#include "devicelink/fComm.h"

#include <QTimer>

bool MemoryPort::Open(const QString& device, QString& why)
{
    if (refuseOpen) {
        why = QStringLiteral("refused");
        return false;
    }
    openedDevice = device;
    open_ = true;
    return true;
}

void MemoryPort::Write(const QByteArray& bytes)
{
    writes.append(bytes);
    if (Unit)
        Feed(Unit(bytes));
}

QByteArray MemoryPort::ReadAvailable()
{
    QByteArray got;
    // The swap empties pending_, so each batch is returned once; a call with nothing fed returns
    // an empty array.
    got.swap(pending_);
    return got;
}

void MemoryPort::DiscardInput()
{
    ++discards;
    pending_.clear();
}

void MemoryPort::Feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    pending_.append(bytes);
    // The weak_ptr lets a posted delivery see that the port was destroyed before the event ran.
    QTimer::singleShot(0, [this, alive = std::weak_ptr<int>(alive_)] {
        // The emptiness check skips the callback when ReadAvailable or DiscardInput already took
        // the bytes.
        if (!alive.expired() && DataArrived && !pending_.isEmpty())
            DataArrived();
    });
}

QByteArray MemoryPort::Written() const
{
    QByteArray all;
    for (const QByteArray& w : writes)
        all.append(w);
    return all;
}

MemoryPort& InstallMemoryPort()
{
    auto port = std::make_unique<MemoryPort>();
    // The reference is taken before the move, because the link owns the port from here on.
    MemoryPort& ref = *port;
    fComm::Instance().MSComm1.UsePort(std::move(port));
    return ref;
}

void ResetLink()
{
    fComm& link = fComm::Instance();
    link.StayAliveTmr.stop();
    link.DelayTmr.stop();
    link.TimeoutTmrCount = 0;
    link.StayAliveTmrCount = 0;
    link.LastChr = 0;
    link.SetBlockingDelay([](std::uint32_t) {});
    RxPkt = PktBuf{};
    RxBuf = RxText{};
}
