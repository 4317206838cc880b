#pragma once
// The ping window: orders a Hov Ux unit to ping an IP address from its Ethernet side and shows
// what came back (fPingResults). Two roads, chosen by "From:": the unit on the PC's serial port,
// reached in configuration mode with command 8, or a commissioned unit of the open LNS network,
// reached through its ping network variables.
//
// On the serial road the window keeps the unit in configuration mode from its first answered
// ping until the window closes; only then does it leave configuration mode (command 9, mode 1)
// and close the port. A failed exchange closes the port at once and the next ping wakes the
// unit again.

#include "devicelink/SerialPortUse.h"
#include "platform/lns/Lns.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class fComPing;
}
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class fComPing : public QDialog {
    Q_OBJECT
public:
    // The "From:" entry of the unit on the serial port.
    static const QString SerialEntry;
    // The program ID of the units that can ping.
    static const QString UnitProgramId;
    // Every LNS failure of the ping ends with this message.
    static const QString LnsFailureText;
    static const QString LnsFailureTitle;

    // memberIndex: the member the window pings for (its name goes into the connect message).
    fComPing(QWidget* owner, int memberIndex);
    ~fComPing() override;

    // Stores the target address of the serial ping.
    void GetIPAddress(const std::array<std::uint8_t, 4>& bytes);

    QGroupBox* Frame1() const;
    QLineEdit* TextTarget(int k) const;  // k = 0..3, first octet in box 0
    QComboBox* MemberCombo() const;
    QLineEdit* RptCount() const;
    QLineEdit* T_out() const;
    QPushButton* PingBtn() const;
    QPushButton* bCancel() const;
    QListWidget* List() const;

    bool InConfigMode() const { return inConfigMode_; }
    std::uint8_t Repeat() const { return repeat_; }
    std::int32_t TimeOut() const { return timeOut_; }

    // Every way the window closes (Cancel, the close box, Escape) ends here.
    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    void PingBtn_Click();
    void bCancel_Click();
    void RptCount_Change();
    void T_out_Change();

    // The serial road.
    void SerialPing();
    bool CheckRepeatSerial();
    bool CheckTimeOut(bool beep);
    bool ReadTargetBoxes(std::array<std::uint8_t, 4>& bytes, bool beep);
    void ShowSerialReply();
    void SerialFailureEnd();

    // The LNS road.
    void LnsPing();
    bool CheckRepeatLns();
    bool FindPingUnit(const QString& name);
    QString PingRequestText(const std::array<std::uint8_t, 4>& bytes) const;
    bool EchoMatches(const QStringList& fields, const std::array<std::uint8_t, 4>& bytes, std::uint8_t repeat,
                     std::int32_t timeOut) const;
    void ShowLnsReply(const QStringList& fields);
    void ReleaseLnsObjects();

    std::unique_ptr<Ui::fComPing> ui;
    int member_ = 0;
    std::uint8_t repeat_ = 10;
    std::int32_t timeOut_ = 1024;
    bool inConfigMode_ = false;
    std::array<std::uint8_t, 4> target_{};
    // The LNS objects of the unit being pinged.
    lns::Channel lnsChannel_;
    lns::AppDevice lnsDevice_;
    lns::LonMarkObject lnsObject_;
    lns::NetworkVariable lnsVariable_;
    bool pinging_ = false;  // a ping is under way: the window stays open until it ends
    bool lnsWaiting_ = false;  // the LNS road waits for the unit's answer
    bool closeAsked_ = false;  // Cancel or the close box while it waited: the window closes after
    bool unloaded_ = false;
    // The serial port, held from the first ping over it until the window closes.
    std::optional<SerialPortUse> serialPort_;
};
