#include "devicelink/fComPing.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "devicelink/PktBuf.h"
#include "devicelink/fComm.h"
#include "devicelink/fPingResults.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include "ui_fComPing.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

constexpr std::uint8_t PingCommand = 8;
constexpr std::int16_t PingRequestSize = 7;
constexpr float PingReplyWaitSeconds = 10.0f;
// A unit that takes the wake-up but keeps refusing the ping is not woken for ever.
constexpr int PingWakeTries = 3;
// A reply's payload byte k is at RxBuf position 7 + k.
constexpr int PayloadAt = 7;
constexpr int ReplyFields = 18;
// The LNS unit answers in its result variable; it is read until the answer to this request is
// there, for at most repeat count x time-out and this margin.
constexpr qint64 LnsAnswerMarginMs = 5000;
constexpr int LnsReadPauseMs = 20;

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

// The unit's answer over LNS: 18 fields, each a byte. An answer that is not is a failure to read
// the unit, never a number taken modulo something.
std::array<int, ReplyFields> LnsReplyBytes(const QStringList& fields)
{
    if (fields.size() != ReplyFields)
        throw std::runtime_error("the ping answer does not have 18 fields");
    std::array<int, ReplyFields> bytes{};
    for (int k = 0; k < ReplyFields; ++k) {
        bool ok = false;
        const int value = fields[k].trimmed().toInt(&ok);
        if (!ok || value < 0 || value > 255)
            throw std::runtime_error("a field of the ping answer is not a byte");
        bytes[static_cast<std::size_t>(k)] = value;
    }
    return bytes;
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
const QString fComPing::UnitProgramId = QStringLiteral("9FF00A0342070B15");
const QString fComPing::LnsFailureText = QStringLiteral("The LonWorks Device is not responding");
const QString fComPing::LnsFailureTitle = QStringLiteral("Error can not communicate");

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
    RptCount_Change();
    T_out_Change();
    inConfigMode_ = false;
    ReleaseLnsObjects();
}

void fComPing::done(int result)
{
    if (pinging_) {
        // The exchange on the serial line ends first; its own end enables the window again. The
        // wait for an LNS answer ends at the next read, and the window then closes.
        if (lnsWaiting_)
            closeAsked_ = true;
        return;
    }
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
    serialPort_.reset();
    ReleaseLnsObjects();
}

void fComPing::ReleaseLnsObjects()
{
    lnsChannel_ = {};
    lnsDevice_ = {};
    lnsObject_ = {};
    lnsVariable_ = {};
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
        LnsPing();
        SetMousePointer(MousePointer::Default);
        if (closeAsked_) {
            closeAsked_ = false;
            pinging_ = false;
            reject();
        }
        return;
    }

    if (!serialPort_) {
        serialPort_.emplace(SerialPortUser::Ping, this);
        if (!serialPort_->Held()) {
            serialPort_.reset();  // the holder's box has said why
            return;
        }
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
bool fComPing::CheckTimeOut(bool beep)
{
    const QString text = ui->T_out->text();
    if (text.isEmpty())
        return true;
    const std::optional<double> timeOut = WholeNumber(text);
    if (timeOut && *timeOut >= 0 && *timeOut <= 65535)
        return true;
    if (beep)
        Beep();
    MsgBox(InvalidTimeOutText, MsgButtons::OK, NoticeTitle);
    ui->T_out->setText(QStringLiteral("0"));
    ui->T_out->setFocus(Qt::OtherFocusReason);
    return false;
}

// Each octet box must hold a number from 0 to 255; the first that does not is emptied and gets
// the focus.
bool fComPing::ReadTargetBoxes(std::array<std::uint8_t, 4>& bytes, bool beep)
{
    for (int k = 0; k < 4; ++k) {
        QLineEdit* box = TextTarget(k);
        const std::optional<double> octet = WholeNumber(box->text());
        const double value = octet ? std::nearbyint(*octet) : -1.0;
        if (value < 0 || value > 255) {
            if (beep)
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
    if (!CheckRepeatSerial() || !CheckTimeOut(true) || !ReadTargetBoxes(bytes, true))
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

// ---- the LNS road ------------------------------------------------------------------------------

// Any failure of an LNS call or of reading the unit's answer ends the ping with one message.
namespace {
void LnsFailure()
{
    Beep();
    MsgBox(fComPing::LnsFailureText, MsgButtons::OK, fComPing::LnsFailureTitle);
    SetMousePointer(MousePointer::Default);
}
}  // namespace

void fComPing::LnsPing()
{
    std::array<std::uint8_t, 4> bytes{};
    if (!CheckRepeatLns() || !CheckTimeOut(false) || !ReadTargetBoxes(bytes, false)) {
        SetMousePointer(MousePointer::Default);
        return;
    }
    try {
        if (!FindPingUnit(ui->MemberCombo->currentText())) {
            LnsFailure();  // no unit of that name: nothing is pinged
            return;
        }
        // The request's values are taken once: the boxes may be retyped while the answer is
        // awaited, and the answer echoes what was sent.
        const QString request = PingRequestText(bytes);
        const std::uint8_t sentRepeat = repeat_;
        const std::int32_t sentTimeOut = timeOut_;
        lnsObject_ = FindConfigLonMarkObject(lnsDevice_);
        if (lnsObject_.IsNothing()) {
            LnsFailure();
            return;
        }
        const lns::Collection<lns::NetworkVariable> variables = lnsDevice_.MainInterface().NetworkVariables();
        lnsVariable_ = variables.Item(QStringLiteral("nviPingReq"));
        lnsVariable_.SetValue(request);

        // The unit needs at most repeat count x time-out for its pings; the window's events run
        // between the reads of its answer.
        lnsVariable_ = variables.Item(QStringLiteral("nvoPingRes"));
        const qint64 limitMs = qint64(sentRepeat) * std::max(sentTimeOut, 0) + LnsAnswerMarginMs;
        QElapsedTimer clock;
        clock.start();
        lnsWaiting_ = true;
        struct WaitEnd {
            bool& flag;
            ~WaitEnd() { flag = false; }
        } waitEnd{lnsWaiting_};
        for (;;) {
            const QStringList fields = lnsVariable_.Value().split(QLatin1Char('\t'));
            if (EchoMatches(fields, bytes, sentRepeat, sentTimeOut)) {
                lnsWaiting_ = false;
                ShowLnsReply(fields);
                return;
            }
            if (clock.elapsed() > limitMs) {
                LnsFailure();
                return;
            }
            WaitForEvents(LnsReadPauseMs);
            if (closeAsked_)
                return;  // Cancel or the close box: nothing more to report
        }
    } catch (const std::exception&) {
        LnsFailure();
    }
}

// The repeat count rounded to a whole number; a refused count goes back to the default 10.
bool fComPing::CheckRepeatLns()
{
    const double repeat = std::nearbyint(LeadingNumber(ui->RptCount->text()));
    if (repeat >= 0 && repeat <= 255)
        return true;
    MsgBox(InvalidRepeatText, MsgButtons::OK, NoticeTitle);
    ui->RptCount->setText(QStringLiteral("10"));
    ui->RptCount->setFocus(Qt::OtherFocusReason);
    return false;
}

// The first unit of the channel's network, channel by channel, with the unit's program ID and the
// name: the network the units offered were listed from, whichever one is open now.
bool fComPing::FindPingUnit(const QString& name)
{
    const lns::Collection<lns::Channel> channels = ChannelLns.Network.Channels();
    const int channelCount = channels.Count();
    for (int c = 1; c <= channelCount; ++c) {
        const lns::Channel channel = channels.Item(c);
        const lns::Collection<lns::AppDevice> devices = channel.AppDevices();
        const int deviceCount = devices.Count();
        for (int d = 1; d <= deviceCount; ++d) {
            const lns::AppDevice device = devices.Item(d);
            if (device.ProgramId() == UnitProgramId && device.Name() == name) {
                lnsChannel_ = channel;
                lnsDevice_ = device;
                return true;
            }
        }
    }
    return false;
}

// The target's octets separated by blank, TAB, blank; then the repeat count as typed and the
// time-out's high and low byte, TAB-separated. From 256 on each part of the time-out carries a
// leading blank.
QString fComPing::PingRequestText(const std::array<std::uint8_t, 4>& bytes) const
{
    const QChar tab(QLatin1Char('\t'));
    const QString address = IpToStr(IpAddress{bytes}, 0).replace(QLatin1Char('.'), tab);
    QString high = QStringLiteral("0");
    QString low = QString::number(timeOut_);
    if (timeOut_ >= 256) {
        high = QLatin1Char(' ') + QString::number(timeOut_ / 256);
        low = QLatin1Char(' ') + QString::number(timeOut_ % 256);
    }
    return address + tab + ui->RptCount->text() + tab + high + tab + low;
}

// The answer belongs to this request when it echoes the address, the repeat count and the
// time-out. Throws when the answer is not 18 bytes.
bool fComPing::EchoMatches(const QStringList& fields, const std::array<std::uint8_t, 4>& bytes, std::uint8_t repeat,
                           std::int32_t timeOut) const
{
    const std::array<int, ReplyFields> v = LnsReplyBytes(fields);
    for (int k = 0; k < 4; ++k)
        if (v[static_cast<std::size_t>(k)] != bytes[static_cast<std::size_t>(k)])
            return false;
    return v[4] == repeat && v[5] * 256 + v[6] == timeOut;
}

void fComPing::ShowLnsReply(const QStringList& fields)
{
    const std::array<int, ReplyFields> v = LnsReplyBytes(fields);
    auto word = [&v](int k) { return v[static_cast<std::size_t>(k)] * 256 + v[static_cast<std::size_t>(k) + 1]; };
    fPingResults results(this);
    results.Frame1()->setTitle(lnsDevice_.Name());
    results.Label1()->setText(fields[8]);
    results.Label2()->setText(fields[9]);
    results.Label3()->setText(QString::number(word(10)));
    results.Label4()->setText(QString::number(word(12)));
    results.Label5()->setText(QString::number(word(14)));
    const int code = word(16);
    results.Label6()->setText(code == Result::Success      ? QStringLiteral("None")
                              : code == Result::NoResponse ? QStringLiteral("No Response")
                                                           : QString());
    SetMousePointer(MousePointer::Default);
    ExecModal(results);
}
