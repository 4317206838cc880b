// The plug-in window in the middle of a channel load, whose router waits let events run: what the
// user and the LNS application do meanwhile (File > Exit, the close box, a Configure, Visible,
// Release) is refused or waits for the load, and the window outlives its load; another network
// opened meanwhile is not where the load writes. The same for a unit's restart. And a cell edit or
// an address entry left open when the LNS application configures another channel stays in the
// channel it was made in.

#include "tests/editor/LnsNetworkFixture.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "core/LNSPlugInAPI.h"
#include "core/LnsGlobals.h"
#include "core/PlugInErrors.h"
#include "devicelink/RouterMap.h"
#include "editor/IpBoxLarge.h"
#include "platform/ui/FlexGrid.h"
#include "tests/editor/MemberPopup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int ColHost = 1;

// Hall: U1 holds the router from the backbone; U2 is commissioned but holds none, so the load
// waits for its router's answer (PulseWaitMs) with the Status window shown. "Empty" holds no unit.
QJsonObject RouterWait()
{
    return Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4")},
                   {Router("R1", "Backbone", "Hall", "0A0000000001", "U1")});
}

// Runs `action` once, as soon as the load's Status window shows: inside the load, which is then
// reading the topology and waiting for the routers.
class DuringLoad {
public:
    DuringLoad(fMainAlone& w, std::function<void()> action)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, &w, action = std::move(action)] {
            auto* status = w.findChild<QWidget*>("fStatus");
            if (ran || !status || !status->isVisible())
                return;
            ran = true;
            poll_.stop();
            action();
        });
        poll_.start(10);
    }
    bool ran = false;

private:
    QTimer poll_;
};

class PlugInWindowBusy : public LnsChannel {
protected:
    void SetUp() override
    {
        LnsChannel::SetUp();
        SetPlugInWindowHost([this]() -> PlugInWindow& { return host; });
        // A plug-in object created by the test takes the test network's object server.
        SetObjectServerHost([this] { return net ? &net->server() : nullptr; });
    }
    void TearDown() override
    {
        boxes.whileShown({});
        fileDialogs.whileShown({});
        SetObjectServerHost({});
        SetPlugInWindowHost({});
        EndOnRelease = false;
        LnsChannel::TearDown();
    }

    // The load of Hall as the LNS application asks for it.
    static void configureOverBus(LNSPlugInAPI& plugIn, const QString& channel)
    {
        plugIn.SendCommand(13, 12, QStringLiteral("Test/") + channel);
    }

    // The load ended whole: Hall with both members, its Status window put away.
    static void expectHallLoaded(fMainAlone& w)
    {
        EXPECT_EQ(CurrentChannel.Name, "Hall");
        EXPECT_EQ(CurrentChannel.MemberCount, 2);
        EXPECT_EQ(w.fg()->TextMatrix(2, 0), "U2");
        EXPECT_FALSE(ViewBusy);
        EXPECT_FALSE(w.findChild<QWidget*>("fStatus")->isVisible());
    }

    MainWindowAsPlugIn host;
};

}  // namespace

// File > Exit and the close box while the load waits: refused with a box, and the load ends.
TEST_F(PlugInWindowBusy, ClosingDuringALoadIsRefusedAndTheLoadEnds)
{
    fMainAlone& w = open(RouterWait());
    const struct {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"File > Exit", [&w] { w.menuAction("MenuExit")->trigger(); }},
        {"the close box", [&w] { w.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        DuringLoad during(w, c.close);
        configure(w, "Hall");
        ASSERT_TRUE(during.ran);
        ASSERT_TRUE(fMainAlone::isLoaded());
        expectHallLoaded(w);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Window Busy");
        EXPECT_EQ(boxes.boxes()[0].text, "The window is busy loading, saving or importing a channel, or working with a unit. "
                                         "Let it finish, then close the window.");
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(exits, 0);
        EXPECT_FALSE(LnsSystem.IsNothing());
    }
    // Once the load has ended, the window closes.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(exits, 1);
}

// The LNS application during a load it asked for: a Configure and hiding the window are refused
// with 20006; a release that ends the plug-in ends it once the load is over.
TEST_F(PlugInWindowBusy, TheLnsApplicationDuringALoadIsRefusedOrWaitsForIt)
{
    const struct {
        const char* what;
        bool shown;
        std::function<void(LNSPlugInAPI&)> act;  // the LNS application's calls during the load
        int error;                                // of the first call
        bool ends;                                // once the load is over
    } cases[] = {
        {"a refused channel's Configure, then Release", true,
         [](LNSPlugInAPI& p) { configureOverBus(p, "Empty"); }, 20006, false},
        {"Visible false, then Release", true, [](LNSPlugInAPI& p) { p.SetVisible(false); }, 20006, false},
        {"Release of the hidden window", false, [](LNSPlugInAPI&) {}, 0, true},
    };
    fMainAlone& w = open(RouterWait());
    for (const auto& c : cases) {  // the last one ends the window
        SCOPED_TRACE(c.what);
        const auto plugIn = std::make_unique<LNSPlugInAPI>();
        ObjectServer = &net->server();
        w.setVisible(c.shown);
        const int exitsBefore = exits;
        int error = -1;
        DuringLoad during(w, [&] {
            error = ErrorOf([&] { c.act(*plugIn); });
            plugIn->Release();
        });
        configureOverBus(*plugIn, "Hall");
        ASSERT_TRUE(during.ran);
        EXPECT_EQ(error, c.error);
        ASSERT_TRUE(fMainAlone::isLoaded());
        expectHallLoaded(w);
        EXPECT_EQ(w.isVisible(), c.shown);
        EXPECT_EQ(exits, exitsBefore);

        // The end the release brought comes from the event loop, after the load.
        QCoreApplication::sendPostedEvents();
        FlushDeletes();
        EXPECT_EQ(exits, exitsBefore + (c.ends ? 1 : 0));
        EXPECT_EQ(fMainAlone::isLoaded(), !c.ends);
        EXPECT_EQ(LnsSystem.IsNothing(), c.ends);
    }
}

// The user picks another channel in the list, or Reload, while a Configure's load waits: refused
// with a box, and the load ends with the channel it began.
TEST_F(PlugInWindowBusy, AChannelChangeDuringALoadIsRefusedAndTheLoadEnds)
{
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3"), Unit("U2", "0.10.158.1.2.4"),
                                  Unit("F1", "0.10.158.1.3.1", false, "Far")},
                                 {Router("R1", "Backbone", "Hall", "0A0000000001", "U1")}));
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Far picked in the channel list",
         [&w] {
             QComboBox* combo = w.ComboCChannel();
             combo->setFocus();
             const int far = combo->findText(QStringLiteral("Far"));
             ASSERT_GE(far, 0);
             QTest::keyClick(combo, far < combo->currentIndex() ? Qt::Key_Up : Qt::Key_Down);
         }},
        {"Reload", [&w] { w.menuAction("MenuSReload")->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        DuringLoad during(w, c.act);
        configureOverBus(*plugIn, "Hall");
        ASSERT_TRUE(during.ran);
        expectHallLoaded(w);
        EXPECT_EQ(w.ComboCChannel()->currentText(), "Hall");
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "Window Busy");
        EXPECT_EQ(boxes.boxes()[0].text, "The window is busy loading, saving or importing a channel, or working with a unit. "
                                         "Let it finish, then try again.");
    }
    plugIn->Release();
}

// A host address typed into Hall's first member and left open when the LNS application
// configures Far: the editor closes before Far is loaded, and the focus that moves afterwards
// (as the load's hidden grid passes it on) stores nothing into Far's first member.
TEST_F(PlugInWindowBusy, AnEditLeftOpenStaysOutOfTheChannelAConfigureLoads)
{
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3", false), Unit("U2", "0.10.158.1.2.4", false),
                                  Unit("F1", "0.10.158.1.3.1", false, "Far")}));
    configureOverBus(*plugIn, "Hall");
    TypeIntoCell(w, 1, ColHost, QStringLiteral("10.99.99.99"));
    ASSERT_TRUE(w.IpHostBox()->isVisible());

    configureOverBus(*plugIn, "Far");
    w.ComboCChannel()->setFocus();
    ASSERT_EQ(CurrentChannel.Name, "Far");
    ASSERT_EQ(CurrentChannel.Members[1].Name, "F1");
    EXPECT_FALSE(w.IpHostBox()->isVisible());
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, IpAddress{});
    EXPECT_EQ(CurrentChannel.Changed, 0);

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_NE(Texts(Records(dump(), "devices", "F1").value("ORU_ETHER_PARAMETERS")).value(0), "10 . 99 . 99 . 99");
    plugIn->Release();
}

namespace {

// Units that are not commissioned, in Hall and in Far.
QJsonObject NotCommissioned()
{
    return Network({Unit("U1", "0.10.158.1.2.3", false), Unit("U2", "0.10.158.1.2.4", false),
                    Unit("F1", "0.10.158.1.3.1", false, "Far")});
}

}  // namespace

// A host address typed into Hall's U2, then the save question: of the close box, or of the end
// that the release of the last object brings (a refused Configure left EndOnRelease set, so that
// a release ends the shown window). While it waits, the LNS application configures Far, or hides
// the window and releases (an object of its own; the end's question comes after its first object
// has gone). Refused or put off: Yes saves the address into Hall's U2, Far's records stay as they
// were, and the program ends once.
TEST_F(PlugInWindowBusy, TheLnsApplicationWhileTheSaveQuestionWaitsLeavesTheEditInItsChannel)
{
    const struct {
        const char* what;
        bool closeBox;                          // else the release's end asks
        std::function<int(LNSPlugInAPI&)> act;  // the error of its first call
    } cases[] = {
        {"close box; Configure of Far", true, [](LNSPlugInAPI& p) { return ErrorOf([&] { configureOverBus(p, "Far"); }); }},
        {"close box; Visible false, then Release", true,
         [](LNSPlugInAPI& p) {
             const int error = ErrorOf([&] { p.SetVisible(false); });
             p.Release();
             return error;
         }},
        {"the end's question; Configure of Far", false,
         [](LNSPlugInAPI& p) { return ErrorOf([&] { configureOverBus(p, "Far"); }); }},
        {"the end's question; Visible false, then Release", false,
         [](LNSPlugInAPI& p) {
             const int error = ErrorOf([&] { p.SetVisible(false); });
             p.Release();
             return error;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fMainAlone& w = open(NotCommissioned());
        auto plugIn = std::make_unique<LNSPlugInAPI>();
        configureOverBus(*plugIn, "Hall");
        TypeIntoCell(w, 2, ColHost, QStringLiteral("10.99.99.99\r"));
        ASSERT_EQ(CurrentChannel.Changed, 1);
        const QJsonObject farBefore = DumpedDevice(dump(), "F1");
        boxes.clear();
        boxes.answer(MsgResult::Yes);
        std::unique_ptr<LNSPlugInAPI> during;  // the object the LNS application calls through meanwhile
        int error = -1;
        boxes.whileShown([&](const MsgBoxRecord& box) {
            if (box.title != "Update" || error >= 0)
                return;
            if (!c.closeBox)
                during = std::make_unique<LNSPlugInAPI>();
            error = c.act(c.closeBox ? *plugIn : *during);
        });
        const int exitsBefore = exits;
        EndOnRelease = true;  // as a refused "Configure" leaves it
        if (c.closeBox)
            w.close();
        else
            plugIn->Release();
        QCoreApplication::sendPostedEvents();
        FlushDeletes();
        boxes.whileShown({});

        EXPECT_EQ(error, 20006);
        ASSERT_FALSE(boxes.boxes().isEmpty());
        EXPECT_EQ(boxes.boxes()[0].text, "Save changes to Channel: Hall");
        EXPECT_EQ(boxes.boxes().size(), 1) << boxes.boxes().back().text.toStdString();
        EXPECT_EQ(exits, exitsBefore + 1);
        EXPECT_FALSE(fMainAlone::isLoaded());
        const QJsonObject d = dump();
        EXPECT_EQ(Texts(Records(d, "devices", "U2").value("ORU_ETHER_PARAMETERS")).value(0), "10 . 99 . 99 . 99");
        EXPECT_EQ(DumpedDevice(d, "F1"), farBefore);
        for (auto* object : {plugIn.get(), during.get()})
            if (object)
                object->Release();
        EndOnRelease = false;
    }
}

// View Details of a unit that is not commissioned: while its "No Neuron ID" question waits, the
// LNS application configures Far, hides the window and releases its object. Refused or left to
// the user: the question is answered on Hall's U2, and the window stays.
TEST_F(PlugInWindowBusy, TheLnsApplicationWhileViewDetailsAsksIsRefused)
{
    fMainAlone& w = open(NotCommissioned());
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    configureOverBus(*plugIn, "Hall");
    std::vector<int> errors;
    boxes.whileShown([&](const MsgBoxRecord& box) {
        if (box.title != "No Neuron ID" || !errors.empty())
            return;
        errors = {ErrorOf([&] { configureOverBus(*plugIn, "Far"); }), ErrorOf([&] { plugIn->SetVisible(false); })};
        plugIn->Release();
    });
    boxes.answer(MsgResult::No);
    ChooseMemberCommand(w, 2, "MenuSDetails");
    QCoreApplication::sendPostedEvents();
    FlushDeletes();

    EXPECT_EQ(errors, (std::vector<int>{20006, 20006}));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "No Neuron ID");
    ASSERT_TRUE(fMainAlone::isLoaded());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(CurrentChannel.Name, "Hall");
    EXPECT_EQ(w.fg()->TextMatrix(2, 0), "U2");
}

// A refused Configure leaves the release to end the plug-in although the window shows. The LNS
// application releases its object while the import's file dialog is open; before the dialog
// closes, a new client creates an object, opens the network and finds the window shown. The end
// the release brought is decided again once the dialog has closed: the new object holds the
// plug-in, so the program goes on and the object configures a channel.
TEST_F(PlugInWindowBusy, AnEndPutOffByADialogSparesAnObjectCreatedMeanwhile)
{
    fMainAlone& w = open(NotCommissioned());
    auto plugIn = std::make_unique<LNSPlugInAPI>();
    configureOverBus(*plugIn, "Hall");
    configureOverBus(*plugIn, "Empty");
    ASSERT_TRUE(EndOnRelease);
    std::unique_ptr<LNSPlugInAPI> next;
    bool shown = false;
    fileDialogs.whileShown([&](const CommonDialogRequest&) {
        plugIn->Release();
        next = std::make_unique<LNSPlugInAPI>();
        next->SetNetworkName(QStringLiteral("Test"));
        shown = next->Visible();
    });
    w.menuAction("MenuImport")->trigger();  // the dialog is cancelled
    QCoreApplication::sendPostedEvents();
    FlushDeletes();

    ASSERT_TRUE(next);
    EXPECT_TRUE(shown);
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(fMainAlone::isLoaded());
    EXPECT_FALSE(LnsSystem.IsNothing());
    EXPECT_EQ(ErrorOf([&] { configureOverBus(*next, "Far"); }), 0);
    EXPECT_EQ(CurrentChannel.Name, "Far");
    next->Release();
}

// Networks "Test" and "Other" hold the same channel Hall with the same units and routers, each
// with a router-pulse setting of its own. Other becomes the open network while the load waits
// for U2's router, U1's having answered: the load keeps Test's setting in Test, and Other stays as
// it was.
TEST_F(PlugInWindowBusy, TheLoadsRouterPulsesKeepToTheNetworkOfTheChannel)
{
    QJsonObject test = RouterWait();
    test["routerPulseSetting"] = 2;
    fMainAlone& w = open(test);
    QJsonObject other = RouterWait();
    other["routerPulseSetting"] = 5;
    addNetwork("Other", other);
    const QJsonObject otherBefore = dump("Other");
    const QObject scope;
    bool opened = false;
    QObject::connect(&net->server(), &lns::ObjectServer::ServicePin, &scope, [&] {
        if (opened)
            return;
        opened = true;
        openAsCurrentNetwork(QStringLiteral("Other"));
    });
    configure(w, "Hall");
    ASSERT_TRUE(opened);
    expectHallLoaded(w);
    EXPECT_EQ(dump("Other"), otherBefore);
    EXPECT_EQ(dump().value("routerPulseSetting").toInt(), 2);
}

// Soft Reboot gives the unit its time to restart, with events running: a Configure, Visible false
// and a new network name arriving then are refused, and the window keeps its channel.
TEST_F(PlugInWindowBusy, TheLnsApplicationDuringSoftRebootsWaitIsRefused)
{
    // U1, commissioned, holds the router into Hall: the load does not wait for it.
    const QJsonObject hall = Network({Unit("U1", "0.10.158.1.2.3"), Unit("F1", "0.10.158.1.3.1", false, "Far")},
                                     {Router("R1", "Backbone", "Hall", "0A0000000001", "U1")});
    fMainAlone& w = open(hall);
    addNetwork("Other", hall);
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    configureOverBus(*plugIn, "Hall");
    std::vector<int> errors;
    bool chosen = false;  // the popup goes as its item is clicked; the command runs then
    QObject::connect(w.MenuPopup(), &QMenu::aboutToHide, w.MenuPopup(), [&chosen] { chosen = true; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!chosen || !errors.empty())
            return;
        errors = {ErrorOf([&] { configureOverBus(*plugIn, "Far"); }), ErrorOf([&] { plugIn->SetVisible(false); }),
                  ErrorOf([&] { plugIn->SetNetworkName(QStringLiteral("Other")); })};
    });
    poll.start(10);
    ChooseMemberCommand(w, 1, "MenuSReboot");
    poll.stop();

    EXPECT_EQ(errors, (std::vector<int>{20006, 20006, 20006}));
    EXPECT_EQ(CurrentChannel.Name, "Hall");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(LnsNetwork.Name(), "Test");
    plugIn->Release();
}

// The user types 254 into the first field of Hall's mask box and is still in the box when the LNS
// application configures Far (mask 255.255.255.128): the entry ends with Hall. The focus leaving
// the box afterwards changes nothing in Far, and File > Exit asks no question.
TEST_F(PlugInWindowBusy, AnEntryLeftInTheMaskBoxStaysOutOfTheChannelAConfigureLoads)
{
    const auto channel = [](const char* name, const char* mask) {
        return QJsonObject{{"name", name},
                           {"records", QJsonObject{{"ORU_ETHER_CHANNEL", QJsonArray{mask, "224.0.1.16", "2,<none>"}}}}};
    };
    fMainAlone& w = open(Network({Unit("U1", "0.10.158.1.2.3", false), Unit("F1", "0.10.158.1.3.1", false, "Far")}, {},
                                 {"Backbone", channel("Hall", "255.255.255.0"), channel("Far", "255.255.255.128")}));
    const auto plugIn = std::make_unique<LNSPlugInAPI>();
    configureOverBus(*plugIn, "Hall");
    // The load's Status window stays off the screen: this test platform gives every window shown
    // the focus, which a desktop need not do; the focus stays in the box the user types into.
    w.findChild<QWidget*>("fStatus")->setAttribute(Qt::WA_DontShowOnScreen);
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    auto* mask = static_cast<IpBoxLarge*>(w.IpSubBox());
    QTest::mouseClick(mask->N1(0), Qt::LeftButton, {}, mask->N1(0)->rect().center());
    TypeKeys(QStringLiteral("254"));
    ASSERT_TRUE(mask->N1(1)->hasFocus());

    configureOverBus(*plugIn, "Far");
    w.ComboCChannel()->setFocus();
    ASSERT_EQ(CurrentChannel.Name, "Far");
    EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 255, 128));
    EXPECT_EQ(CurrentChannel.Changed, 0);
    boxes.clear();
    w.menuAction("MenuExit")->trigger();
    FlushDeletes();
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(Texts(Records(dump(), "channels", "Far").value("ORU_ETHER_CHANNEL")).value(0), "255.255.255.128");
    plugIn->Release();
}
