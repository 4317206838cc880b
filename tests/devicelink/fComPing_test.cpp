// The ping window's serial road against the simulated unit (tools/unitsim) on a pseudo-terminal
// registered as COM1, driven with clicks and keys: the outcomes of the ping, the unit kept in
// configuration mode between pings, the end of configuration mode when the window closes, and
// the checks of the boxes.

#include "core/Globals.h"
#include "devicelink/PktBuf.h"
#include "devicelink/fComPing.h"
#include "devicelink/fComm.h"
#include "devicelink/fPingResults.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/UnitSimProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

struct Shown {
    QString frame, sent, failed, max, min, avg, error;
};

// Reads every results window as it appears and closes it with its Exit button.
class ResultsReader {
public:
    ResultsReader()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* results = qobject_cast<fPingResults*>(QApplication::activeModalWidget());
            if (!results || !results->isVisible())
                return;
            shown.push_back({results->Frame1()->title(), results->Label1()->text(), results->Label2()->text(),
                             results->Label3()->text(), results->Label4()->text(), results->Label5()->text(),
                             results->Label6()->text()});
            QTest::mouseClick(results->bExit(), Qt::LeftButton);
        });
        poll_.start(10);
    }
    std::vector<Shown> shown;

private:
    QTimer poll_;
};

class PingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fComm& link = fComm::Instance();
        link.StayAliveTmr.stop();
        link.SetBlockingDelay({});  // the flash loader library's C_Delay
        link.MSComm1.UsePort(MakeQtSerialPort());
        SerialLink::SetDeviceResolver({});
        RxPkt = PktBuf{};
        ComPortNumber = 1;
        AppStartMode = 0;
        CurrentChannel = ChannelRecord{};
        CurrentChannel.Name = QStringLiteral("Harbour");
        CurrentChannel.MemberCount = 1;
        CurrentChannel.Members[1].Name = QStringLiteral("Quay");
    }
    void TearDown() override
    {
        window.reset();
        fComm::Instance().StayAliveTmr.stop();
        fComm::Instance().MSComm1.SetPortOpen(false);
    }
    void Start(const QStringList& options)
    {
        QString why;
        ASSERT_TRUE(unit.Start(1, options, why)) << why.toStdString();
    }
    // The window for member 1, shown and active, with the target typed in.
    fComPing& Open(const QStringList& target = {"10", "0", "0", "5"})
    {
        window = std::make_unique<fComPing>(nullptr, 1);
        window->MemberCombo()->addItem(fComPing::SerialEntry);
        window->show();
        Activate();
        for (int k = 0; k < 4; ++k)
            Type(window->TextTarget(k), target[k]);
        return *window;
    }
    void Activate()
    {
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Clicks into the box, selects what it holds and types the text over it.
    static void Type(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    void Ping() { QTest::mouseClick(window->PingBtn(), Qt::LeftButton); }
    QString State(const char* key) { return unit.State()[QString::fromLatin1(key)]; }

    AttendedDialogs attended;
    MsgBoxResponder boxes;
    ResultsReader results;
    UnitSimProcess unit;
    std::unique_ptr<fComPing> window;
};

TEST_F(PingTest, SerialOutcomesAndClosingLeavesConfigurationMode)
{
    Start({"--ping-codes", "0,103,7", "--ping-times", "65535,1500,40000"});
    fComPing& w = Open();

    // Success: the connect message, the wake-up, the results with 16-bit values unsigned.
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Connect COM1: to an Ux member other than Quay"));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Kestra_Fin"));
    ASSERT_EQ(results.shown.size(), 1u);
    const Shown& r = results.shown[0];
    EXPECT_EQ(r.frame, QStringLiteral("Serial Port Ping Results"));
    EXPECT_EQ(r.sent, QStringLiteral("10"));
    EXPECT_EQ(r.failed, QStringLiteral("0"));
    EXPECT_EQ(r.max, QStringLiteral("65535"));
    EXPECT_EQ(r.min, QStringLiteral("1500"));
    EXPECT_EQ(r.avg, QStringLiteral("40000"));
    EXPECT_EQ(r.error, QStringLiteral("None"));
    EXPECT_EQ(State("ping_request"), QStringLiteral("0a0000050a0400")) << "time-out 1024 goes out as 04 00";
    EXPECT_TRUE(w.InConfigMode());
    EXPECT_TRUE(w.PingBtn()->isEnabled());

    // The second ping neither shows the connect message nor wakes the unit: result code 103.
    boxes.clear();
    Type(w.T_out(), QStringLiteral("200"));
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("No Response from 10:0:0:5"));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_EQ(State("ping_request"), QStringLiteral("0a0000050a00c8")) << "time-out 200 goes out as 00 C8";
    EXPECT_EQ(State("wakeups"), QStringLiteral("1"));

    // Any other result code.
    boxes.clear();
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Code - 7"));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(results.shown.size(), 1u);
    EXPECT_TRUE(w.InConfigMode());
    EXPECT_TRUE(fComm::Instance().MSComm1.PortOpen());

    // Closing the window leaves configuration mode with mode 1 and closes the port.
    QTest::mouseClick(w.bCancel(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_EQ(State("cmd9"), QStringLiteral("1"));
    EXPECT_EQ(State("exit_mode"), QStringLiteral("1"));
    EXPECT_EQ(State("config_mode"), QStringLiteral("0"));
    EXPECT_EQ(State("wakeups"), QStringLiteral("1"));
}

TEST_F(PingTest, UnansweredPingClosesThePortAndClosingSendsNothing)
{
    Start({"--ping-silent"});
    fComPing& w = Open();
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Timeout waiting for Hov responce"));
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("Error"));
    EXPECT_TRUE(results.shown.empty());
    EXPECT_FALSE(w.InConfigMode());
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_TRUE(w.PingBtn()->isEnabled());
    const QString frames = State("frames");

    QTest::mouseClick(w.bCancel(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(State("frames"), frames) << "nothing sent on closing";
    EXPECT_EQ(State("cmd9"), QString());
}

// The checks of the repeat, time-out and octet boxes; a case that passes pings the unit, and
// the request shows what went out.
TEST_F(PingTest, SerialChecksOfTheBoxes)
{
    Start({"--ping-codes", "0"});
    fComPing& w = Open();
    Ping();  // wakes the unit; the checks below come after the wake-up
    ASSERT_EQ(results.shown.size(), 1u);

    enum class Box { Repeat, TimeOut, Octet1 };
    struct Case {
        Box box;
        QString text;
        QString request;   // what went out, or empty when the ping was refused
        QString message;   // the refusal
        QString boxAfter;  // the refused box's text afterwards
    };
    const QString badRepeat = QStringLiteral("Invalid Repeat Value! Value must range from 0-255.");
    const QString badTimeOut = QStringLiteral("Invalid Time Out Value! Value must range from 0-65535.");
    const QString badOctet = QStringLiteral("Invalid Target IP Value! Value must range from 0-255.");
    const Case cases[] = {
        {Box::Repeat, "255.4", "0a000005ff0400", {}, {}},
        {Box::Repeat, "255.6", "0a000005ff0400", {}, {}},  // its integer part, 255, is sent
        {Box::Repeat, "256", {}, badRepeat, "0"},
        {Box::Repeat, "7", "0a000005070400", {}, {}},
        {Box::Repeat, "", "0a000005070400", {}, {}},  // the last count the box held
        {Box::TimeOut, "255.4", "0a0000050700ff", {}, {}},
        {Box::TimeOut, "255.6", "0a000005070100", {}, {}},
        {Box::TimeOut, "256", "0a000005070100", {}, {}},
        {Box::TimeOut, "", "0a000005070100", {}, {}},
        {Box::TimeOut, "65536", {}, badTimeOut, "0"},
        {Box::TimeOut, "12x", {}, badTimeOut, "0"},
        {Box::Octet1, "256", {}, badOctet, ""},
        {Box::Octet1, "x", {}, badOctet, ""},
        {Box::Octet1, "", {}, badOctet, ""},
    };
    for (const Case& c : cases) {
        QLineEdit* box = c.box == Box::Repeat ? w.RptCount() : c.box == Box::TimeOut ? w.T_out() : w.TextTarget(1);
        SCOPED_TRACE(box->objectName().toStdString() + " \"" + c.text.toStdString() + "\"");
        Activate();  // after the last results window
        if (c.box != Box::Octet1)
            Type(w.TextTarget(1), QStringLiteral("0"));
        Type(box, c.text);
        boxes.clear();
        const std::size_t before = results.shown.size();
        const QString framesBefore = State("frames");
        Ping();
        if (c.request.isEmpty()) {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, c.message);
            EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Notice!"));
            EXPECT_EQ(boxes.beeps(), 1);
            EXPECT_EQ(box->text(), c.boxAfter);
            EXPECT_EQ(QApplication::focusWidget(), box);
            EXPECT_EQ(State("frames"), framesBefore) << "nothing went out";
            EXPECT_TRUE(w.PingBtn()->isEnabled());
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
            EXPECT_EQ(results.shown.size(), before + 1);
            EXPECT_EQ(State("ping_request"), c.request);
        }
    }
    EXPECT_EQ(State("wakeups"), QStringLiteral("1"));
}

}  // namespace
