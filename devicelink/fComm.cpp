/*
 * Runs the serial link to a Hov Ux unit in configuration mode: it opens the port, wakes the unit
 * with a DTR pulse and "@@@", and turns each command into one framed exchange that copies payload
 * bytes to or from CfgImage. Incoming bytes go from MSComm1's Received signal through ReceiveChar
 * into RxPkt, which marks a complete frame in ValidPkt. WaitRx polls that flag while TimeoutTmr
 * counts 55 ms ticks down. SerialSetup must start that clock first. The stay-alive timer sends a
 * MAC query about every 1.3 s unless a CommandScope marks a command as under way.
 */
#include "devicelink/fComm.h"

#include "core/Globals.h"
#include "devicelink/PktBuf.h"
#include "devicelink/PyrolinkBinding.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QPointer>

#include <cmath>

namespace {

constexpr int TickMs = 55;                  // the link's clock
constexpr std::int16_t StayAliveTicks = 23;
constexpr float ReplyWaitSeconds = 1.0f;
constexpr int WakeTries = 3;
constexpr std::uint32_t DtrLowMs = 250;
constexpr std::uint32_t DtrHighMs = 1000;

namespace Code {
constexpr std::uint8_t WakeUp = 0;
constexpr std::uint8_t SetHost = 1;
constexpr std::uint8_t QueryHost = 2;
constexpr std::uint8_t SetTarget = 3;
constexpr std::uint8_t QueryTarget = 4;
constexpr std::uint8_t QueryVer = 5;
constexpr std::uint8_t QueryMac = 6;
constexpr std::uint8_t WriteEE = 7;
constexpr std::uint8_t Exit = 9;
}  // namespace Code

constexpr int HostRecordSize = 22;
constexpr int TargetTableSize = 385;
// A reply's payload byte k is at RxBuf position 7 + k.
constexpr int PayloadAt = 7;

using CDelayFn = std::uint32_t (*)(std::uint32_t);

// C_Delay of the flash loader library, found by name (libpyrolink.so in the program's folder) at
// its first use.
CDelayFn BoundCDelay()
{
    // Kept across calls: a later call reuses the bound function unless PyrolinkLibraryFile names
    // another file. After a failed load fn stays null, so the next call tries again.
    static CDelayFn fn = nullptr;
    static QString boundFile;
    const QString file = PyrolinkLibraryFile();
    if (fn && boundFile == file)
        return fn;
    fn = nullptr;
    QLibrary lib(file);
    if (!lib.load())
        throw LinkLibraryError(QStringLiteral("The flash loader library cannot be loaded: ") + lib.errorString());
    fn = reinterpret_cast<CDelayFn>(lib.resolve("C_Delay"));
    if (!fn)
        throw LinkLibraryError(QStringLiteral("The flash loader library has no C_Delay: ") + lib.errorString());
    boundFile = file;
    return fn;
}

// Appends the four bytes in order b[0] to b[3], as the unit's records expect.
void PutIp(QByteArray& out, const IpAddress& ip)
{
    for (std::uint8_t b : ip.b)
        out.append(static_cast<char>(b));
}

// Reads the four bytes at RxBuf[position] to RxBuf[position + 3] into b[0] to b[3].
IpAddress IpAt(int position)
{
    IpAddress ip;
    for (int j = 0; j < 4; ++j)
        ip.b[j] = RxBuf.at(position + j);
    return ip;
}

}  // namespace

fComm& fComm::Instance()
{
    // The QPointer turns null if the object is deleted, and the next call then builds a new link
    // under the application object.
    static QPointer<fComm> instance;
    if (!instance)
        instance = new fComm(QCoreApplication::instance());
    return *instance;
}

fComm::fComm(QObject* parent) : QObject(parent), MSComm1(this)
{
    setObjectName(QStringLiteral("fComm"));
    MSComm1.setObjectName(QStringLiteral("MSComm1"));
    DelayTmr.setObjectName(QStringLiteral("DelayTmr"));
    TimeoutTmr.setObjectName(QStringLiteral("TimeoutTmr"));
    StayAliveTmr.setObjectName(QStringLiteral("StayAliveTmr"));
    // The timers have no interval until the code gives them one.
    for (QTimer* t : {&DelayTmr, &TimeoutTmr, &StayAliveTmr})
        t->setTimerType(Qt::PreciseTimer);
    connect(&DelayTmr, &QTimer::timeout, this, &fComm::DelayTmr_Timer);
    connect(&TimeoutTmr, &QTimer::timeout, this, &fComm::TimeoutTmr_Timer);
    connect(&StayAliveTmr, &QTimer::timeout, this, &fComm::StayAliveTmr_Timer);
    connect(&MSComm1, &SerialLink::Received, this, &fComm::MSComm1_OnComm);
}

std::int16_t fComm::SerialSetup()
{
    DelayTmr.stop();
    // The clock runs from here until the object goes. A wait begun before this call would see the
    // timer stopped and return 0 at once.
    TimeoutTmrCount = 0;
    TimeoutTmr.setInterval(TickMs);
    TimeoutTmr.start();
    if (!MSComm1.PortOpen()) {
        MSComm1.CommPort = ComPortNumber;
        if (!MSComm1.SetPortOpen(true)) {
            qWarning("Serial link: %s", qPrintable(MSComm1.LastError()));
            SetMousePointer(MousePointer::Default);
            MsgBox(QStringLiteral("Serial port is not available"), MsgButtons::OK, QStringLiteral("Error"));
            return 0;
        }
    }
    // A DLE left from an earlier exchange must not pair with the first byte of the next one.
    LastChr = 0;
    return 1;
}

void fComm::delay(std::int16_t wait)
{
    if (wait <= 0) {
        // A zero or negative wait only lets the pending events run once.
        DoEvents();
        return;
    }
    // A nested delay restarts the one delay timer; the outer wait still lasts its own length.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Example: an outer 500 ms wait whose events start a 100 ms delay at 50 ms wakes at 150
        // ms, finds 350 ms left and sets the timer again.
        const qint64 left = wait - clock.elapsed();
        if (left <= 0)
            break;
        DelayTmr.setInterval(static_cast<int>(left));
        DelayTmr.start();
        delayDone_ = 0;
        while (!delayDone_)
            WaitForEvents(static_cast<int>(left));
    }
}

void fComm::DelayTmr_Timer()
{
    delayDone_ = 1;
    DelayTmr.stop();
}

void fComm::TimeoutTmr_Timer()
{
    // Stops at zero, so a wait that has run out stays out until WaitRx sets a new count.
    if (TimeoutTmrCount > 0)
        --TimeoutTmrCount;
}

std::uint8_t fComm::WaitRx(float MaxWait)
{
    const int interval = TimeoutTmr.interval();
    if (!TimeoutTmr.isActive() || interval <= 0)
        return 0;  // SerialSetup has not started the clock: nothing would ever count down
    // Rounded to the nearest tick, halves to even: 1 s is 18 ticks, 10 s 182.
    TimeoutTmrCount = static_cast<std::int16_t>(std::nearbyint(double(MaxWait) * 1000.0 / interval));
    for (;;) {
        // A frame only counts while ticks remain. A MaxWait under about 27 ms rounds to 0 ticks
        // and always gives 0.
        if (RxPkt.ValidPkt == 1)
            return TimeoutTmrCount > 0 ? 1 : 0;
        if (TimeoutTmrCount <= 0)
            return 0;
        WaitForEvents(interval);
    }
}

void fComm::CDelay(std::uint32_t ms)
{
    // A function set with SetBlockingDelay takes the place of the library, so the library is never
    // loaded in that case.
    if (blockingDelay_) {
        blockingDelay_(ms);
        return;
    }
    BoundCDelay()(ms);
}

std::uint8_t fComm::SetConfigMode()
{
    // Keeps the stay-alive query from sending while the wake-up pauses and waits run events.
    const CommandScope busy(*this);
    std::uint8_t result = 0;
    int tries = WakeTries;
    RxPkt.Init();
    // Each try lasts about 2.25 s (250 ms low, 1000 ms high, up to 1 s for the reply), so three
    // failed tries take about 6.75 s.
    while (result == 0 && tries > 0) {
        MSComm1.SetDTREnable(false);
        CDelay(DtrLowMs);
        MSComm1.SetDTREnable(true);
        CDelay(DtrHighMs);
        // Drops bytes from before the pulse so that they are not read as the reply to "@@@".
        MSComm1.ClearInBuffer();
        RxPkt.Init();
        MSComm1.Output(QByteArrayLiteral("@@@"));
        const std::uint8_t w = WaitRx(ReplyWaitSeconds);
        // Any valid frame is not enough: only a reply with code 0 counts as awake.
        if (w != 0 && RxPkt.ValidPkt == 1 && RxPkt.cmd == Code::WakeUp) {
            result = 1;
            StayAliveTmrCount = StayAliveTicks;
            StayAliveTmr.setInterval(TickMs);
            StayAliveTmr.start();
        } else {
            --tries;
        }
    }
    return result;
}

void fComm::StayAliveTmr_Timer()
{
    // Counting from 23 to 0 takes 23 ticks, and the query goes out on the 24th, about 1.3 s. While
    // a command holds the line the count stays at 0, so the query goes out on the first free tick.
    if (StayAliveTmrCount < 1) {
        if (commandDepth_ > 0)
            return;  // a command is on the line; its own frames keep the unit awake
        QueryMac();
        StayAliveTmrCount = StayAliveTicks;
    } else {
        --StayAliveTmrCount;
    }
}

std::uint8_t fComm::ExitConfigMode(std::uint8_t mode)
{
    // Stopped first so that no stay-alive query follows the exit command.
    StayAliveTmr.stop();
    // Sends code 9 with the one-byte mode and returns TxCommand's result without waiting for a
    // reply.
    return RxPkt.TxCommand(Code::Exit, QByteArray(1, static_cast<char>(mode)), 1);
}

bool fComm::Query(std::uint8_t code)
{
    const CommandScope busy(*this);
    RxPkt.Init();
    const std::uint8_t a = RxPkt.TxCommand(code, QByteArray(), 0);
    const std::uint8_t w = WaitRx(ReplyWaitSeconds);
    // True only when the frame was sent and some valid frame came back within a second. The
    // reply's code is not checked.
    return a == 1 && w == 1;
}

bool fComm::QueryVer(QString& Ver)
{
    if (!Query(Code::QueryVer)) {
        Ver = QStringLiteral("Error");
        return false;
    }
    // Appends to the caller's text. Ver is overwritten only on failure.
    Ver += QString::fromLatin1(RxBuf.mid(PayloadAt, int(RxPkt.length) + 3));
    return true;
}

bool fComm::QueryMac()
{
    if (!Query(Code::QueryMac))
        return false;
    // Every payload byte but the last; bytes past the sixth are not the MAC.
    for (int k = 0; k < int(RxPkt.length) - 4 && k < 6; ++k)
        CfgImage.Mac.b[k] = RxBuf.at(PayloadAt + k);
    return true;
}

bool fComm::QueryTarget()
{
    if (!Query(Code::QueryTarget))
        return false;
    // Each slot takes four bytes. The count byte follows the last slot.
    for (int e = 0; e < CfgTargetSlots; ++e)
        CfgImage.TargetIps[e] = IpAt(PayloadAt + 4 * e);
    CfgImage.TargetCount = RxBuf.at(PayloadAt + 4 * CfgTargetSlots);
    return true;
}

bool fComm::QueryHost()
{
    if (!Query(Code::QueryHost))
        return false;
    // Payload layout: mode at 0, host at 1, mask at 5, multicast at 9, gateway at 17, refresh flag
    // at 21. That makes 22 bytes, the same record SetHost sends.
    CfgImage.IpMode = RxBuf.at(PayloadAt);
    CfgImage.HostIp = IpAt(PayloadAt + 1);
    CfgImage.HostMask = IpAt(PayloadAt + 5);
    CfgImage.MulticastIp = IpAt(PayloadAt + 9);
    // offsets 13 to 16 are reserved
    CfgImage.Gateway = IpAt(PayloadAt + 17);
    CfgImage.MacRefresh = RxBuf.at(PayloadAt + 21);
    return true;
}

bool fComm::SetHost()
{
    QByteArray record;
    record.append(static_cast<char>(CfgImage.IpMode));
    PutIp(record, CfgImage.HostIp);
    PutIp(record, CfgImage.HostMask);
    PutIp(record, CfgImage.MulticastIp);
    // The four reserved bytes are sent as zeros.
    record.append(4, '\0');
    PutIp(record, CfgImage.Gateway);
    record.append(static_cast<char>(CfgImage.MacRefresh));
    RxPkt.Init();
    // Success here means only that TxCommand reported 1. No reply frame is awaited.
    return RxPkt.TxCommand(Code::SetHost, record, HostRecordSize) == 1;
}

bool fComm::SetTarget()
{
    QByteArray table;
    for (const IpAddress& ip : CfgImage.TargetIps)
        PutIp(table, ip);
    // Every slot is sent, even unused ones; the count byte comes last and the unit takes that as
    // the number in use.
    table.append(static_cast<char>(CfgImage.TargetCount));
    RxPkt.Init();
    return RxPkt.TxCommand(Code::SetTarget, table, TargetTableSize) == 1;
}

std::uint8_t fComm::WriteEE()
{
    return RxPkt.TxCommand(Code::WriteEE, QByteArray(), 0);
}

void fComm::MSComm1_OnComm()
{
    // Drains every byte already buffered, because one Received signal may stand for several bytes.
    while (MSComm1.InBufferCount() > 0)
        ReceiveChar(MSComm1.Input());
}

void fComm::ReceiveChar(std::uint8_t b)
{
    // Outside an escape, a DLE only arms the state and any other byte is payload.
    if (LastChr != Frame::Dle) {
        if (b == Frame::Dle)
            LastChr = Frame::Dle;
        else
            RxPkt.RxAppend(b);
        return;
    }
    LastChr = 0;
    switch (b) {
    // DLE STX starts a new frame, discarding anything gathered before it.
    case Frame::Stx:
        RxPkt.Init();
        break;
    case Frame::Dle:
        RxPkt.RxAppend(b);
        break;
    case Frame::Etx:
        // The frame counts only if RxPkt's check held at DLE ETX. One two-byte answer goes back
        // for a good frame and another for a bad one.
        if (RxPkt.ValidCheck == 1) {
            MSComm1.Output(QByteArray("\x10\x06", 2));
            RxPkt.ValidPkt = 1;
        } else {
            MSComm1.Output(QByteArray("\x10\x15", 2));
        }
        // Cleared so that the next frame must pass the check again.
        RxPkt.ValidCheck = 0;
        break;
    // Ack and Nak from the unit record whether our last frame was taken.
    case Frame::Ack:
        RxPkt.PktAccepted = 1;
        break;
    case Frame::Nak:
        RxPkt.PktAccepted = 0;
        break;
    default:
        break;  // dropped together with its DLE
    }
}
