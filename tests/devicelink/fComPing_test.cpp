// The ping window, driven with clicks and keys. Serial road: against the simulated unit
// (tools/unitsim) on a pseudo-terminal registered as COM1: the outcomes of the ping, the unit kept
// in configuration mode between pings, the end of configuration mode when the window closes. LNS
// road: against simulated units of a network built in-process. And the checks of the boxes on
// both roads.

#include "core/Globals.h"
#include "devicelink/fComPing.h"
#include "devicelink/fComm.h"
#include "devicelink/fPingResults.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/UnitSimProcess.h"
#include "tests/support/LnsTestNetwork.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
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
        UseSerialDevicePort();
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
    fComPing& Open(const QStringList& target = {"10", "0", "0", "5"}, const QStringList& from = {})
    {
        window = std::make_unique<fComPing>(nullptr, 1);
        window->MemberCombo()->addItem(fComPing::SerialEntry);
        window->MemberCombo()->addItems(from);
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
    // Picks the "From:" entry with the arrow keys.
    static void Choose(QComboBox* combo, const QString& text)
    {
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), text);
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

TEST_F(PingTest, UnitThatDoesNotWakeUpAsksWhetherToRetry)
{
    Start({"--cfg-silent"});
    fComPing& w = Open();
    boxes.answer(MsgResult::OK).answer(MsgResult::No);
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].text,
              QStringLiteral("Error entering config mode. Check the RS232 connections and reset the Hov.\rRetry?"));
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes()[1].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_FALSE(w.InConfigMode());
    EXPECT_EQ(State("wakeups"), QStringLiteral("3"));
    EXPECT_EQ(State("frames"), QStringLiteral("0")) << "no ping without configuration mode";
}

// A unit that wakes up but refuses the ping command is woken again a few times, not for ever.
TEST_F(PingTest, UnitRefusingThePingIsWokenAFewTimesThenGivenUp)
{
    Start({"--cfg-nak", "8"});
    fComPing& w = Open();
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Not in Config Mode"));
    EXPECT_EQ(boxes.boxes()[1].title, QStringLiteral("Error"));
    EXPECT_EQ(State("wakeups"), QStringLiteral("4")) << "the first wake-up and three more";
    EXPECT_FALSE(w.InConfigMode());
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_TRUE(w.PingBtn()->isEnabled());
}

std::unique_ptr<LnsTestNetwork> Plant()
{
    return std::make_unique<LnsTestNetwork>(PlantNetwork());
}

TEST_F(PingTest, LnsPingShowsTheUnitsAnswer)
{
    const auto net = Plant();
    AppStartMode = 1;
    fComPing& w = Open({"10", "0", "0", "6"}, {"Pump", "Valve", "Sleeper"});
    Choose(w.MemberCombo(), QStringLiteral("Pump"));
    Ping();
    ASSERT_EQ(results.shown.size(), 1u);
    const Shown& ok = results.shown[0];
    EXPECT_EQ(ok.frame, QStringLiteral("Pump"));
    EXPECT_EQ(ok.sent, QStringLiteral("10"));
    EXPECT_EQ(ok.failed, QStringLiteral("0"));
    EXPECT_EQ(ok.max, QStringLiteral("3"));
    EXPECT_EQ(ok.min, QStringLiteral("1"));
    EXPECT_EQ(ok.avg, QStringLiteral("2"));
    EXPECT_EQ(ok.error, QStringLiteral("None"));
    // Octets separated by blank, TAB, blank; from 256 on each time-out part after one blank.
    EXPECT_EQ(net->Nv("Pump", "nviPingReq"), QStringLiteral("10 \t 0 \t 0 \t 6\t10\t 4\t 0"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);

    // A target nobody answers for, time-out 200: no blanks before the time-out parts.
    Type(w.TextTarget(3), QStringLiteral("99"));
    Type(w.T_out(), QStringLiteral("200"));
    Ping();
    ASSERT_EQ(results.shown.size(), 2u);
    EXPECT_EQ(results.shown[1].error, QStringLiteral("No Response"));
    EXPECT_EQ(results.shown[1].failed, QStringLiteral("10"));
    EXPECT_EQ(net->Nv("Pump", "nviPingReq"), QStringLiteral("10 \t 0 \t 0 \t 99\t10\t0\t200"));

    // A unit that does not answer.
    Choose(w.MemberCombo(), QStringLiteral("Sleeper"));
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("The LonWorks Device is not responding"));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Error can not communicate"));
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_EQ(results.shown.size(), 2u);
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
    QTest::mouseClick(w.bCancel(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// Another network whose units have the same names becomes the open one while the window is open
// (as a new network name opens it): Ping reaches the unit of the channel's network, and the
// other network is left as it was.
TEST_F(PingTest, LnsPingReachesTheUnitOfTheChannelsNetwork)
{
    TestNetwork other(PlantNetwork());  // outlives the handles the channel's network leaves behind
    const auto net = Plant();
    AppStartMode = 1;
    fComPing& w = Open({"10", "0", "0", "6"}, {"Pump"});
    Choose(w.MemberCombo(), QStringLiteral("Pump"));
    const QJsonObject otherBefore = lns::DumpNetwork(other.folder(), QStringLiteral("Plant"));
    LnsNetwork = other.network();
    LnsSystem = other.system();
    Ping();
    ASSERT_EQ(results.shown.size(), 1u);
    EXPECT_EQ(results.shown[0].frame, QStringLiteral("Pump"));
    EXPECT_EQ(net->Nv("Pump", "nviPingReq"), QStringLiteral("10 \t 0 \t 0 \t 6\t10\t 4\t 0"));
    EXPECT_EQ(lns::DumpNetwork(other.folder(), QStringLiteral("Plant")), otherBefore);
}

// A "From:" entry gone stale: the unit no longer answers (not commissioned any more), or no unit
// has the name. The wait for the answer ends, and no other unit is pinged.
TEST_F(PingTest, LnsPingGivesUpOnASilentUnitAndPingsNoOtherUnit)
{
    const auto net = Plant();
    AppStartMode = 1;
    fComPing& w = Open({"10", "0", "0", "6"}, {"Spare", "Ghost"});
    Type(w.RptCount(), QStringLiteral("1"));
    Type(w.T_out(), QStringLiteral("100"));
    Choose(w.MemberCombo(), QStringLiteral("Spare"));
    qsizetype boxesWhenTimerRan = -1;
    QTimer::singleShot(200, [&] { boxesWhenTimerRan = boxes.boxes().size(); });
    Ping();
    EXPECT_EQ(boxesWhenTimerRan, 0) << "events run while the window waits for the answer";
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("The LonWorks Device is not responding"));
    EXPECT_EQ(net->Nv("Spare", "nviPingReq"), QStringLiteral("10 \t 0 \t 0 \t 6\t1\t0\t100")) << "the request went out";
    EXPECT_TRUE(results.shown.empty());
    EXPECT_TRUE(w.PingBtn()->isEnabled());

    boxes.clear();
    const QString pump = net->Nv("Pump", "nviPingReq"), valve = net->Nv("Valve", "nviPingReq");
    Choose(w.MemberCombo(), QStringLiteral("Ghost"));
    Ping();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Error can not communicate"));
    EXPECT_EQ(net->Nv("Pump", "nviPingReq"), pump);
    EXPECT_EQ(net->Nv("Valve", "nviPingReq"), valve);
    EXPECT_EQ(net->Nv("Spare", "nviPingReq"), QStringLiteral("10 \t 0 \t 0 \t 6\t1\t0\t100"));
    EXPECT_TRUE(results.shown.empty());
}

// The checks of the repeat, time-out and octet boxes on both roads. On the serial road a case
// that passes pings the unit and the request shows what went out; on the LNS road a count that
// passes reaches the unit, which refuses a request without a count.
TEST_F(PingTest, ChecksOfTheBoxesOnBothRoads)
{
    Start({"--ping-codes", "0"});
    const auto net = Plant();
    AppStartMode = 1;
    fComPing& w = Open({"10", "0", "0", "5"}, {"Pump"});
    Ping();  // wakes the unit; the serial checks come after the wake-up
    ASSERT_EQ(results.shown.size(), 1u);

    enum class Box { Repeat, TimeOut, Octet1 };
    enum class Lns { Answer, NotResponding, Refused };
    struct Case {
        Box box;
        QString text;
        QString serialRequest;  // what went out on the serial road; empty: refused
        QString serialBoxAfter;
        Lns lns;
        QString lnsBoxAfter;
    };
    const QString badRepeat = QStringLiteral("Invalid Repeat Value! Value must range from 0-255.");
    const QString badTimeOut = QStringLiteral("Invalid Time Out Value! Value must range from 0-65535.");
    const QString badOctet = QStringLiteral("Invalid Target IP Value! Value must range from 0-255.");
    const Case cases[] = {
        // The repeat box takes three characters: both counts arrive as 255.
        {Box::Repeat, "255.4", "0a000005ff0400", {}, Lns::Answer, {}},
        {Box::Repeat, "255.6", "0a000005ff0400", {}, Lns::Answer, {}},
        {Box::Repeat, "256", {}, "0", Lns::Refused, "10"},
        {Box::Repeat, "7", "0a000005070400", {}, Lns::Answer, {}},
        {Box::Repeat, "", "0a000005070400", {}, Lns::NotResponding, {}},  // serial: the last count the box held
        {Box::TimeOut, "255.4", "0a0000050700ff", {}, Lns::Answer, {}},  // rounded
        {Box::TimeOut, "255.6", "0a000005070100", {}, Lns::Answer, {}},
        {Box::TimeOut, "256", "0a000005070100", {}, Lns::Answer, {}},
        {Box::TimeOut, "", "0a000005070100", {}, Lns::Answer, {}},
        {Box::TimeOut, "65536", {}, "0", Lns::Refused, "0"},
        {Box::TimeOut, "12x", {}, "0", Lns::Refused, "0"},
        {Box::Octet1, "256", {}, "", Lns::Refused, ""},
        {Box::Octet1, "x", {}, "", Lns::Refused, ""},
        {Box::Octet1, "", {}, "", Lns::Refused, ""},
    };
    for (const Case& c : cases) {
        QLineEdit* box = c.box == Box::Repeat ? w.RptCount() : c.box == Box::TimeOut ? w.T_out() : w.TextTarget(1);
        const QString refusal = c.box == Box::Repeat ? badRepeat : c.box == Box::TimeOut ? badTimeOut : badOctet;
        for (const bool serial : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 \"%2\" on the %3 road")
                             .arg(box->objectName(), c.text, serial ? QStringLiteral("serial") : QStringLiteral("LNS"))
                             .toStdString());
            Activate();  // after the last results window
            Choose(w.MemberCombo(), serial ? fComPing::SerialEntry : QStringLiteral("Pump"));
            // The other boxes valid; for the repeat box, 7 is the count it held before.
            Type(w.RptCount(), QStringLiteral("7"));
            Type(w.TextTarget(1), QStringLiteral("0"));
            Type(box, c.text);
            EXPECT_EQ(box->text(), c.text.left(box->maxLength()));
            boxes.clear();
            const std::size_t shownBefore = results.shown.size();
            const QString pingsBefore = State("cmd8");
            Ping();
            const bool refused = serial ? c.serialRequest.isEmpty() : c.lns == Lns::Refused;
            if (refused) {
                ASSERT_EQ(boxes.boxes().size(), 1);
                EXPECT_EQ(boxes.boxes()[0].text, refusal);
                EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Notice!"));
                EXPECT_EQ(boxes.beeps(), serial ? 1 : 0);
                EXPECT_EQ(box->text(), serial ? c.serialBoxAfter : c.lnsBoxAfter);
                EXPECT_EQ(QApplication::focusWidget(), box);
                EXPECT_EQ(results.shown.size(), shownBefore);
            } else if (serial) {
                EXPECT_TRUE(boxes.boxes().isEmpty());
                EXPECT_EQ(results.shown.size(), shownBefore + 1);
                EXPECT_EQ(State("ping_request"), c.serialRequest);
            } else if (c.lns == Lns::Answer) {
                EXPECT_TRUE(boxes.boxes().isEmpty());
                EXPECT_EQ(results.shown.size(), shownBefore + 1);
            } else {
                ASSERT_EQ(boxes.boxes().size(), 1);
                EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("The LonWorks Device is not responding"));
            }
            if (refused || !serial) {
                EXPECT_EQ(State("cmd8"), pingsBefore) << "no ping went to the serial unit";
            }
        }
    }
    EXPECT_EQ(State("wakeups"), QStringLiteral("1"));
}

// The LNS road waits for the answer as long as the unit's pings may take; Cancel and the close
// box end the wait at once and close the window, without a message.
TEST_F(PingTest, CancelAndTheCloseBoxEndTheWaitForAnLnsAnswer)
{
    const auto net = Plant();
    AppStartMode = 1;
    const struct {
        const char* what;
        std::function<void(fComPing&)> close;
    } cases[] = {
        {"Cancel", [](fComPing& w) { QTest::mouseClick(w.bCancel(), Qt::LeftButton); }},
        {"close box", [](fComPing& w) { w.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fComPing& w = Open({"10", "0", "0", "6"}, {"Spare"});
        Type(w.RptCount(), QStringLiteral("1"));
        Type(w.T_out(), QStringLiteral("100"));
        Choose(w.MemberCombo(), QStringLiteral("Spare"));  // its unit never answers
        boxes.clear();
        bool waiting = false;
        QTimer::singleShot(200, [&] {
            waiting = w.isVisible() && CurrentMousePointer() == MousePointer::Hourglass;
            c.close(w);
        });
        Ping();
        EXPECT_TRUE(waiting);
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_TRUE(results.shown.empty());
        EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
        EXPECT_EQ(net->Nv("Spare", "nviPingReq"), QStringLiteral("10 \t 0 \t 0 \t 6\t1\t0\t100")) << "the request went out";
    }
}

// The boxes stay editable while the LNS road waits: retyping them or pressing Ping again neither
// changes nor restarts the ping under way, and the unit's answer to what was sent is shown.
TEST_F(PingTest, RetypingTheBoxesDuringAnLnsWaitKeepsThePingThatWasSent)
{
    const auto net = Plant();
    AppStartMode = 1;
    fComPing& w = Open({"10", "0", "0", "6"}, {"Spare"});
    Type(w.RptCount(), QStringLiteral("1"));
    Type(w.T_out(), QStringLiteral("100"));
    Choose(w.MemberCombo(), QStringLiteral("Spare"));  // it answers what the test gives it
    const QString sent = QStringLiteral("10 \t 0 \t 0 \t 6\t1\t0\t100");
    lns::NetworkVariable result = net->Device("Spare").MainInterface().NetworkVariables().Item("nvoPingRes");
    QString requestAfterRetyping;
    QTimer::singleShot(200, [&] {
        Type(w.RptCount(), QStringLiteral("5"));
        Type(w.T_out(), QStringLiteral("2000"));
        Ping();
        requestAfterRetyping = net->Nv("Spare", "nviPingReq");
        // The unit's answer to the request it was sent.
        result.SetValue(QStringLiteral("10\t0\t0\t6\t1\t0\t100\t0\t1\t0\t0\t3\t0\t1\t0\t2\t0\t0"));
    });
    Ping();
    EXPECT_EQ(requestAfterRetyping, sent);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    ASSERT_EQ(results.shown.size(), 1u);
    EXPECT_EQ(results.shown[0].sent, QStringLiteral("1"));
    EXPECT_EQ(results.shown[0].error, QStringLiteral("None"));
    EXPECT_EQ(net->Nv("Spare", "nviPingReq"), sent);
    EXPECT_EQ(w.RptCount()->text(), QStringLiteral("5"));
}

// Every field of the unit's answer is a byte: an answer with a field that is no number from 0 to
// 255 is a failure to read the unit, never a wrapped result.
TEST_F(PingTest, AnLnsAnswerWithAFieldThatIsNoByteIsAFailure)
{
    const auto net = Plant();
    AppStartMode = 1;
    const QString echo = QStringLiteral("10\t0\t0\t6\t1\t0\t100\t0\t");
    const struct {
        QString answer;
        QString error;  // shown in the results window; "-": the failure message instead
        QString sent;
    } cases[] = {
        {echo + "1\t0\t0\t3\t0\t1\t0\t2\t0\t103", "No Response", "1"},
        {echo + "1\t0\t0\t3\t0\t1\t0\t2\tx\t0", "-", {}},
        {echo + "1\t0\t0\t3\t0\t1\t0\t2\t16777216\t0", "-", {}},
        {echo + "256\t0\t0\t3\t0\t1\t0\t2\t0\t0", "-", {}},
        {"10\t0\t0\t6\t1\t16777216\t100\t0\t1\t0\t0\t3\t0\t1\t0\t2\t0\t0", "-", {}},
    };
    fComPing& w = Open({"10", "0", "0", "6"}, {"Spare"});
    Type(w.RptCount(), QStringLiteral("1"));
    Type(w.T_out(), QStringLiteral("100"));
    Choose(w.MemberCombo(), QStringLiteral("Spare"));  // it keeps the answer the test gives it
    lns::NetworkVariable result = net->Device("Spare").MainInterface().NetworkVariables().Item("nvoPingRes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        result.SetValue(c.answer);
        boxes.clear();
        results.shown.clear();
        Activate();
        Ping();
        if (c.error == QLatin1String("-")) {
            EXPECT_EQ(boxes.boxes().size(), 1);
            if (!boxes.boxes().isEmpty()) {
                EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("The LonWorks Device is not responding"));
            }
            EXPECT_TRUE(results.shown.empty());
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
            EXPECT_EQ(results.shown.size(), 1u);
            if (results.shown.empty())
                continue;
            EXPECT_EQ(results.shown[0].error, c.error);
            EXPECT_EQ(results.shown[0].sent, c.sent);
            EXPECT_EQ(results.shown[0].max, QStringLiteral("3"));
        }
    }
}

}  // namespace
