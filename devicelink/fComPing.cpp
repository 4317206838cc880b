#include "devicelink/fComPing.h"

#include "core/Globals.h"
#include "devicelink/PktBuf.h"
#include "devicelink/fComm.h"
#include "devicelink/fPingResults.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include "ui_fComPing.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

constexpr std::uint8_t PingCommand = 8;
constexpr std::int16_t PingRequestSize = 7;
constexpr float PingReplyWaitSeconds = 10.0f;
// A unit that takes the wake-up but keeps refusing the ping is not woken for ever.
constexpr int PingWakeTries = 3;
// A reply's payload byte k is at RxBuf position 7 + k.
constexpr int PayloadAt = 7;

namespace Result {
constexpr int Success = 0;
constexpr int NoResponse = 103;
}  // namespace Result

const QString NoticeTitle = QStringLiteral("Notice!");
const QString ErrorTitle = QStringLiteral("Error");
const QString InvalidRepeatText = QStringLiteral("Invalid Repeat Value! Value must range from 0-255.");
const QString InvalidTimeOutText = QStringLiteral("Invalid Time Out Value! Value must range from 0-65535.");
const QString InvalidTargetText = QStringLiteral("Invalid Target IP Value! Value must range from 0-255.");

// The number a box starts with, read the way the boxes always were: leading blanks skipped, an
// optional sign, digits with at most one decimal point; whatever follows is ignored, and a text
// that does not start with a number reads as 0.
double LeadingNumber(const QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = leading.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// The box's whole text as a number (blanks around it allowed), or nothing when it is not one.
std::optional<double> WholeNumber(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

std::uint8_t ReplyByte(int k) { return RxBuf.at(PayloadAt + k); }
int ReplyWord(int k) { return ReplyByte(k) * 256 + ReplyByte(k + 1); }

void CloseSerialPort()
{
    SerialLink& port = fComm::Instance().MSComm1;
    if (port.PortOpen())
        port.SetPortOpen(false);
}

}  // namespace

const QString fComPing::SerialEntry = QStringLiteral("Ux unit connected to Serial Port");

fComPing::fComPing(QWidget* owner, int memberIndex)
    : QDialog(owner), ui(std::make_unique<Ui::fComPing>()), member_(memberIndex)
{
    ui->setupUi(this);
    connect(ui->PingBtn, &QPushButton::clicked, this, &fComPing::PingBtn_Click);
    connect(ui->bCancel, &QPushButton::clicked, this, &fComPing::bCancel_Click);
    connect(ui->RptCount, &QLineEdit::textChanged, this, &fComPing::RptCount_Change);
    connect(ui->T_out, &QLineEdit::textChanged, this, &fComPing::T_out_Change);
    Form_Load();
}

fComPing::~fComPing()
{
    Form_Unload();
}

QGroupBox* fComPing::Frame1() const { return ui->Frame1; }
QLineEdit* fComPing::TextTarget(int k) const
{
    QLineEdit* boxes[] = {ui->TextTarget_0, ui->TextTarget_1, ui->TextTarget_2, ui->TextTarget_3};
    return k >= 0 && k < 4 ? boxes[k] : nullptr;
}
QComboBox* fComPing::MemberCombo() const { return ui->MemberCombo; }
QLineEdit* fComPing::RptCount() const { return ui->RptCount; }
QLineEdit* fComPing::T_out() const { return ui->T_out; }
QPushButton* fComPing::PingBtn() const { return ui->PingBtn; }
QPushButton* fComPing::bCancel() const { return ui->bCancel; }
QListWidget* fComPing::List() const { return ui->List; }

void fComPing::GetIPAddress(const std::array<std::uint8_t, 4>& bytes)
{
    target_ = bytes;
}

// ---- loading and closing -----------------------------------------------------------------------

void fComPing::Form_Load()
{
    repeat_ = static_cast<std::uint8_t>(static_cast<long long>(std::floor(LeadingNumber(ui->RptCount->text()))) & 255);
    T_out_Change();
    inConfigMode_ = false;
}

void fComPing::done(int result)
{
    if (pinging_)
        return;  // the exchange on the line ends first; its own end enables the window again
    Form_Unload();
    QDialog::done(result);
}

void fComPing::bCancel_Click()
{
    reject();
}

// Configuration mode lasts as long as the window: it is left here, not after each ping.
void fComPing::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    if (inConfigMode_) {
        fComm::Instance().ExitConfigMode(1);
        CloseSerialPort();
    }
    inConfigMode_ = false;
}

// ---- the boxes ---------------------------------------------------------------------------------

// A box being retyped keeps the last value it held until it holds a text again.
void fComPing::RptCount_Change()
{
    const QString text = ui->RptCount->text();
    if (!text.isEmpty())
        repeat_ = static_cast<std::uint8_t>(static_cast<long long>(std::floor(LeadingNumber(text))) & 255);
}

void fComPing::T_out_Change()
{
    const QString text = ui->T_out->text();
    if (!text.isEmpty())
        timeOut_ = static_cast<std::int32_t>(std::clamp(std::nearbyint(LeadingNumber(text)), -2147483648.0, 2147483647.0));
}

// ---- "Ping" ------------------------------------------------------------------------------------

void fComPing::PingBtn_Click()
{
    if (pinging_)
        return;
    pinging_ = true;
    struct PingEnd {
        bool& flag;
        ~PingEnd() { flag = false; }
    } end{pinging_};

    if (ui->MemberCombo->currentText() != SerialEntry) {
        SetMousePointer(MousePointer::Hourglass);
        SetMousePointer(MousePointer::Default);
        return;
    }

    fComm& link = fComm::Instance();
    const QString memberName = CurrentChannel.Members[static_cast<std::size_t>(std::clamp(member_, 0, MaxMembers))].Name;
    while (!inConfigMode_) {
        if (!link.MSComm1.PortOpen() && link.SerialSetup() == 0)
            return;  // it has said "Serial port is not available"
        MsgBox(QStringLiteral("Connect COM") + QString::number(ComPortNumber) + QStringLiteral(": to an Ux member other than ") +
                   memberName,
               MsgButtons::OK, DefaultMsgTitle);
        SetMousePointer(MousePointer::Hourglass);
        std::uint8_t woken = 0;
        try {
            woken = link.SetConfigMode();
        } catch (const LinkLibraryError& e) {
            SetMousePointer(MousePointer::Default);
            Beep();
            MsgBox(e.text(), MsgButtons::OK, ErrorTitle);
            CloseSerialPort();
            return;
        }
        if (woken == 1) {
            inConfigMode_ = true;
            break;
        }
        SetMousePointer(MousePointer::Default);
        if (MsgBox(QStringLiteral("Error entering config mode. Check the RS232 connections and reset the Hov.\rRetry?"),
                   MsgButtons::YesNo, ErrorTitle) == MsgResult::No) {
            CloseSerialPort();
            return;
        }
    }
    SerialPing();
    SetMousePointer(MousePointer::Default);
}

// ---- the serial road ---------------------------------------------------------------------------

// The repeat count's integer part; an empty box passes as 0 and the ping sends the last count
// the box held.
bool fComPing::CheckRepeatSerial()
{
    const double repeat = std::floor(LeadingNumber(ui->RptCount->text()));
    if (repeat >= 0 && repeat <= 255)
        return true;
    Beep();
    MsgBox(InvalidRepeatText, MsgButtons::OK, NoticeTitle);
    ui->RptCount->setText(QStringLiteral("0"));
    ui->RptCount->setFocus(Qt::OtherFocusReason);
    return false;
}

// An empty box keeps the last time-out it held; any other text must be a number in range.
bool fComPing::CheckTimeOut()
{
    const QString text = ui->T_out->text();
    if (text.isEmpty())
        return true;
    const std::optional<double> timeOut = WholeNumber(text);
    if (timeOut && *timeOut >= 0 && *timeOut <= 65535)
        return true;
    Beep();
    MsgBox(InvalidTimeOutText, MsgButtons::OK, NoticeTitle);
    ui->T_out->setText(QStringLiteral("0"));
    ui->T_out->setFocus(Qt::OtherFocusReason);
    return false;
}

// Each octet box must hold a number from 0 to 255; the first that does not is emptied and gets
// the focus.
bool fComPing::ReadTargetBoxes(std::array<std::uint8_t, 4>& bytes)
{
    for (int k = 0; k < 4; ++k) {
        QLineEdit* box = TextTarget(k);
        const std::optional<double> octet = WholeNumber(box->text());
        const double value = octet ? std::nearbyint(*octet) : -1.0;
        if (value < 0 || value > 255) {
            Beep();
            MsgBox(InvalidTargetText, MsgButtons::OK, NoticeTitle);
            box->clear();
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
        bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value);
    }
    return true;
}

void fComPing::SerialPing()
{
    std::array<std::uint8_t, 4> bytes{};
    if (!CheckRepeatSerial() || !CheckTimeOut() || !ReadTargetBoxes(bytes))
        return;

    fComm& link = fComm::Instance();
    ui->PingBtn->setEnabled(false);
    // The stay-alive query must not cut into the wait for the reply.
    link.StayAliveTmr.stop();
    GetIPAddress(bytes);

    timeOut_ %= 65536;
    if (timeOut_ < 0)
        timeOut_ += 65536;
    QByteArray request;
    for (std::uint8_t b : target_)
        request.append(static_cast<char>(b));
    request.append(static_cast<char>(repeat_));
    request.append(static_cast<char>(timeOut_ / 256));
    request.append(static_cast<char>(timeOut_ % 256));

    for (int wakes = 0;;) {
        RxPkt.Init();
        if (RxPkt.TxCommand(PingCommand, request, PingRequestSize) == 1) {
            if (link.WaitRx(PingReplyWaitSeconds) == 1) {
                ShowSerialReply();
                return;
            }
            Beep();
            MsgBox(QStringLiteral("Timeout waiting for Hov responce"), MsgButtons::OK, ErrorTitle);
            break;
        }
        std::uint8_t woken = 0;
        if (wakes++ < PingWakeTries) {
            try {
                woken = link.SetConfigMode();
            } catch (const LinkLibraryError&) {
                woken = 0;
            }
        }
        if (woken != 1) {
            Beep();
            MsgBox(QStringLiteral("Not in Config Mode"), MsgButtons::OK, ErrorTitle);
            break;
        }
        // SetConfigMode started the stay-alive query again; it stays off while the ping runs.
        link.StayAliveTmr.stop();
    }
    SerialFailureEnd();
}

// The 18-byte reply: echoed request, reserved byte, sent, failed, maximum, minimum and average
// response time and the result code, the 16-bit values big-endian and unsigned.
void fComPing::ShowSerialReply()
{
    const int code = ReplyWord(16);
    if (code == Result::Success) {
        fPingResults results(this);
        results.Frame1()->setTitle(QStringLiteral("Serial Port Ping Results"));
        results.Label1()->setText(QString::number(ReplyByte(8)));
        results.Label2()->setText(QString::number(ReplyByte(9)));
        results.Label3()->setText(QString::number(ReplyWord(10)));
        results.Label4()->setText(QString::number(ReplyWord(12)));
        results.Label5()->setText(QString::number(ReplyWord(14)));
        results.Label6()->setText(QStringLiteral("None"));
        fComm::Instance().StayAliveTmr.start();
        SetMousePointer(MousePointer::Default);
        ExecModal(results);
        ui->PingBtn->setEnabled(true);
        return;
    }
    // The unit stays in configuration mode; the stay-alive query stays off.
    Beep();
    if (code == Result::NoResponse) {
        const QString address = QStringLiteral("%1:%2:%3:%4").arg(ReplyByte(0)).arg(ReplyByte(1)).arg(ReplyByte(2)).arg(ReplyByte(3));
        MsgBox(QStringLiteral("No Response from ") + address, MsgButtons::OK, ErrorTitle);
    } else {
        MsgBox(QStringLiteral("Code - ") + QString::number(code), MsgButtons::OK, ErrorTitle);
    }
    SetMousePointer(MousePointer::Default);
    ui->PingBtn->setEnabled(true);
}

// The exchange failed: the port closes and the next ping wakes the unit again. Configuration
// mode is not left with command 9 here: the unit did not answer.
void fComPing::SerialFailureEnd()
{
    CloseSerialPort();
    inConfigMode_ = false;
    ui->PingBtn->setEnabled(true);
}
