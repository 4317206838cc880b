#pragma once
// The serial link: the hidden owner of the configuration-mode port and its three timers. It
// opens the chosen COM port, wakes a Hov Ux unit into configuration mode, keeps it there with a
// periodic MAC query, and offers one operation per configuration-mode command. The commands move
// the unit's settings between the unit and the working configuration image CfgImage.
//
// Calling order: SerialSetup, SetConfigMode, commands, ExitConfigMode(1), then the caller closes
// the port (MSComm1.SetPortOpen(false)).

#include "devicelink/SerialLink.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <stdexcept>

// The flash loader library, or its delay function, could not be found for the wake-up.
class LinkLibraryError : public std::runtime_error {
public:
    explicit LinkLibraryError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

class fComm : public QObject {
    Q_OBJECT
public:
    // The one serial link, created on first use and kept until the application object goes.
    static fComm& Instance();

    bool StayAliveEnable = false;          // kept for its name; nothing uses it
    std::int16_t TimeoutTmrCount = 0;      // ticks left for the current wait
    std::int16_t StayAliveTmrCount = 0;    // ticks left until the next stay-alive query
    std::uint8_t LastChr = 0;              // 16 while a received DLE waits for its second byte

    SerialLink MSComm1;
    QTimer DelayTmr;
    QTimer TimeoutTmr;
    QTimer StayAliveTmr;

    // Opens the port of ComPortNumber (when closed) and starts the time-out clock. 1, or 0 after
    // "Serial port is not available".
    std::int16_t SerialSetup();
    // Waits `wait` milliseconds while events run.
    void delay(std::int16_t wait);
    // Wakes the unit: DTR pulse, "@@@", a reply with code 0 within a second; three tries.
    // Throws LinkLibraryError when the flash loader library's delay cannot be bound.
    std::uint8_t SetConfigMode();
    std::uint8_t ExitConfigMode(std::uint8_t mode);
    // 1 when a valid frame arrived within MaxWait seconds (counted in 55 ms ticks).
    std::uint8_t WaitRx(float MaxWait);
    bool QueryVer(QString& Ver);
    bool QueryMac();
    bool QueryTarget();
    bool QueryHost();
    bool SetTarget();
    bool SetHost();
    std::uint8_t WriteEE();

    // The receive state machine for one character from the port.
    void ReceiveChar(std::uint8_t b);

    // While a command is on the line the stay-alive query waits for it to end: a query nested in
    // another command's wait would re-initialise the packet buffer under it and take the other
    // command's reply for its own (or the reverse).
    class CommandScope {
    public:
        explicit CommandScope(fComm& link) : link_(link) { ++link_.commandDepth_; }
        ~CommandScope() { --link_.commandDepth_; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        fComm& link_;
    };

    // The function that blocks for the two DTR pauses: by default C_Delay of the flash loader
    // library, bound by name at its first call. Tests and tools may replace it.
    using BlockingDelay = std::function<void(std::uint32_t ms)>;
    void SetBlockingDelay(BlockingDelay f) { blockingDelay_ = std::move(f); }

private:
    explicit fComm(QObject* parent);

    void MSComm1_OnComm();
    void DelayTmr_Timer();
    void TimeoutTmr_Timer();
    void StayAliveTmr_Timer();
    void CDelay(std::uint32_t ms);
    bool Query(std::uint8_t code);

    std::int16_t delayDone_ = 0;
    int commandDepth_ = 0;
    BlockingDelay blockingDelay_;
};
