// The plug-in core without the bus: the object path, the display names, the object lookup over
// a real network, the plug-in class against a stand-in main window, and the LNS value helpers.

#include "core/CfgImage.h"
#include "core/Globals.h"
#include "core/LNSPlugInAPI.h"
#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "core/PlugInCommands.h"
#include "core/PlugInWindow.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include "tests/support/TestNetwork.h"

#include <gtest/gtest.h>

namespace {

// ParseObjectPath returns the part count and also fills the globals PathParts and PathPartCount.
// The later lookups read those globals.
TEST(PlugInCommands, ParseObjectPathAndPathPart)
{
    const struct {
        const char* path;
        QStringList parts;
    } cases[] = {
        {"Net/Sub/Dev", {"Net", "Sub", "Dev"}},
        {"Net / Sub / Dev ", {"Net ", "Sub ", "Dev"}},  // only a part followed by "/" keeps its blank
        {" Net/Sub", {" Net", "Sub"}},                  // only the first part can begin with one
        {"/Net/Sub", {}},                               // a leading slash: no parts
        {"Net//Sub/Dev", {"Net"}},                      // everything after "//" is dropped
        {"Net/", {"Net"}},
        {"", {}},
        {"Network: Demo/Subsystem: Sub/Device:  Ux 1 ", {"Network: Demo", "Subsystem: Sub", "Device:  Ux 1"}},
        {"a/b/c/d/e/f/g/ ", {"a", "b", "c", "d", "e", "f", "g"}},  // one part per level of the object model
        {"a/b/c/d/e/f/g/h", {}},                                   // more parts than levels: no object
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The return value, the stored list and the stored count must all agree. For a path that
        // parses to no object, all three are empty or zero.
        EXPECT_EQ(ParseObjectPath(QString::fromUtf8(c.path)), c.parts.size());
        EXPECT_EQ(PathParts, c.parts);
        EXPECT_EQ(PathPartCount, c.parts.size());
    }

    // This path is parsed once and then queried by PathPart with and without afterColon.
    ParseObjectPath(QStringLiteral("Network: Demo/Sub:/plain/Device:  Ux 1 "));
    const struct {
        int n;
        bool afterColon;
        const char* text;
    } parts[] = {
        {1, true, "Demo"},     {1, false, "Network: Demo"}, {2, true, "Sub:"},   {3, true, "plain"},
        {4, true, "Ux 1"},     {4, false, "Device:  Ux 1"}, {0, true, ""},       {5, true, ""},  {-1, false, ""},
    };
    // With afterColon, the text after the colon is trimmed: "Device:  Ux 1" gives "Ux 1", dropping
    // both blanks. A part whose colon is its last character ("Sub:") or that has no colon
    // ("plain") comes back whole. Out-of-range indexes (0, 5, -1) give "".
    for (const auto& p : parts)
        EXPECT_EQ(PathPart(p.n, p.afterColon), QString::fromUtf8(p.text)) << p.n << " " << p.afterColon;
}

TEST(PlugInCommands, DisplayNamesOfObjectTypesAndCommands)
{
    // Numbers missing from the name table, whether between named entries (49, 53) or outside them
    // (-1), fall back to "Custom ID = n".
    const std::pair<int, const char*> types[] = {
        {0, "Object Server"}, {7, "Application Device"}, {12, "Channel"}, {28, "LonMark Object"},
        {43, "Connection Description Templates"}, {48, "Detail Info"}, {49, "Custom ID = 49"}, {50, "Extension"},
        {52, "Recovery Status"}, {53, "Custom ID = 53"}, {-1, "Custom ID = -1"},
    };
    for (const auto& [number, name] : types)
        EXPECT_EQ(ObjectTypeName(number), QString::fromLatin1(name)) << number;
    // Unnamed commands likewise become "Custom Command n", as 3 and 71 show.
    const std::pair<int, const char*> commands[] = {
        {1, "New"},  {2, "Edit Source"}, {3, "Custom Command 3"}, {13, "Configure"}, {34, "Wink"},
        {50, "Register"}, {61, "Monitor Recovery"}, {70, "Security Level"}, {71, "Custom Command 71"},
    };
    for (const auto& [number, name] : commands)
        EXPECT_EQ(CommandName(number), QString::fromLatin1(name)) << number;
}

// A main window that only keeps what the plug-in class sets.
class FakeWindow : public PlugInWindow {
public:
    bool IsVisible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    Border BorderStyle() const override { return border; }
    State WindowState() const override { return state; }
    // With refuseState set, this throws the same LnsError type the plug-in raises, so a test can
    // check that the plug-in ignores the failure.
    void SetWindowState(State s) override
    {
        if (refuseState)
            throw lns::LnsError(1, QStringLiteral("refused"));
        state = s;
    }
    double LeftTwips() const override { return left; }
    double TopTwips() const override { return top; }
    double WidthTwips() const override { return width; }
    double HeightTwips() const override { return height; }
    void SetLeftTwips(double t) override { left = t; }
    void SetTopTwips(double t) override { top = t; }
    void SetWidthTwips(double t) override { width = t; }
    void SetHeightTwips(double t) override { height = t; }
    // Each call is counted, so a test can assert how many times the plug-in ended, not just
    // whether it did.
    void EndPlugIn() override { ++ends; }

    bool visible = false;
    Border border = Border::Sizable;
    State state = State::Normal;
    bool refuseState = false;
    // The geometry is held in twips, the unit the plug-in class converts to and from pixels.
    double left = 0, top = 0, width = 9000, height = 6000;
    int ends = 0;
};

class PlugInClass : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every LNSPlugInAPI in these tests works on this fixture's FakeWindow.
        // SetObjectServerHost({}) leaves it no server unless a test installs one.
        SetPlugInWindowHost([this]() -> PlugInWindow& { return window; });
        SetObjectServerHost({});
        EndOnRelease = false;
    }
    void TearDown() override
    {
        // TearDown resets every global a test may have changed: the window host, EndOnRelease, the
        // LNS references, the network name, both open flags and the server pointer. The next test
        // then starts closed.
        SetPlugInWindowHost({});
        EndOnRelease = false;
        DropLnsReferences();
        CurrentNetworkName.clear();
        SystemOpen = ServerOpen = false;
        ObjectServer = nullptr;
    }
    // The number and description of the error `call` raises; 0 when it raises none.
    template <class F> static std::pair<int, QString> ErrorOf(F call)
    {
        try {
            call();
        } catch (const lns::LnsError& e) {
            // Every error raised through the plug-in must carry this source, whatever its number.
            EXPECT_EQ(e.Source(), "Kestra_Fin");
            return {e.Number(), e.Description()};
        }
        return {0, {}};
    }
    FakeWindow window;
};

TEST_F(PlugInClass, GeometryInPixelsRoundsHalvesToEven)
{
    // Each case is built from a pixel count times the twips per pixel: 10.5 gives 10, 11.5 gives
    // 12 and -2.5 gives -2. Halves therefore go to the even neighbour.
    const float f = TwipsPerPixelX();
    const struct {
        double twips;
        int pixels;
    } cases[] = {{10.5 * f, 10}, {11.5 * f, 12}, {-2.5 * f, -2}, {11.4 * f, 11}, {11.6 * f, 12}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TwipsToWholePixels(c.twips, f), c.pixels) << c.twips / f;

    LNSPlugInAPI plugIn;
    // 640.5 pixels round down to the even 640, and 481.5 pixels round up to the even 482.
    window.width = 640.5 * TwipsPerPixelX();
    window.height = 481.5 * TwipsPerPixelY();
    EXPECT_EQ(plugIn.Width(), 640);
    EXPECT_EQ(plugIn.Height(), 482);
    plugIn.SetLeft(33);
    plugIn.SetTop(44);
    plugIn.SetWidth(500);
    // The expected twips are computed in float and then widened, which is the arithmetic the
    // setter must use for the two values to match.
    EXPECT_DOUBLE_EQ(window.left, double(33.0f * TwipsPerPixelX()));
    EXPECT_DOUBLE_EQ(window.top, double(44.0f * TwipsPerPixelY()));
    EXPECT_EQ(plugIn.left(), 33);
    EXPECT_EQ(plugIn.Top(), 44);
    EXPECT_EQ(plugIn.Width(), 500);
    plugIn.Release();
}

TEST_F(PlugInClass, SizingAndMovingRefusals)
{
    LNSPlugInAPI plugIn;
    const QString sizing = "Plug-in can't be moved or sized while minimized or maximized";
    const QString readOnly = "Attempt to write to read-only property";

    // A fixed border cannot be sized, but it can be moved.
    window.border = PlugInWindow::Border::FixedDialog;
    // The width is saved so the test can show that the refused SetWidth left the window unchanged.
    const double width = window.width;
    EXPECT_EQ(ErrorOf([&] { plugIn.SetWidth(100); }), std::make_pair(20002, readOnly));
    EXPECT_EQ(ErrorOf([&] { plugIn.SetHeight(100); }), std::make_pair(20002, readOnly));
    EXPECT_EQ(window.width, width);
    // A move succeeds: only sizing is read-only for a fixed border.
    EXPECT_EQ(ErrorOf([&] { plugIn.SetLeft(7); }).first, 0);
    EXPECT_EQ(plugIn.left(), 7);

    // Maximized or minimized: nothing moves or sizes.
    window.border = PlugInWindow::Border::Sizable;
    // In either state all four setters raise 20006 with the same message, and none changes the
    // window.
    for (auto state : {PlugInWindow::State::Maximized, PlugInWindow::State::Minimized}) {
        window.state = state;
        EXPECT_EQ(ErrorOf([&] { plugIn.SetWidth(100); }), std::make_pair(20006, sizing));
        EXPECT_EQ(ErrorOf([&] { plugIn.SetTop(100); }), std::make_pair(20006, sizing));
        EXPECT_EQ(ErrorOf([&] { plugIn.SetLeft(100); }), std::make_pair(20006, sizing));
        EXPECT_EQ(ErrorOf([&] { plugIn.SetHeight(100); }), std::make_pair(20006, sizing));
    }
    EXPECT_EQ(window.width, width);
    EXPECT_EQ(plugIn.left(), 7);

    // Minimized on a hidden window: the state is applied, then the refusal.
    window.state = PlugInWindow::State::Normal;
    // The refusal comes after the state change: the call raises 20006, yet Minimized() reads true
    // afterwards.
    const auto hidden = ErrorOf([&] { plugIn.SetMinimized(true); });
    EXPECT_EQ(hidden.first, 20006);
    EXPECT_EQ(hidden.second, "Can not modify the minimzed property when invisble. The property will be applied the next "
                             "time the plug-in is made visible");
    EXPECT_TRUE(plugIn.Minimized());
    // A window that refuses the state: the failure is ignored; visible, nothing is raised.
    window.visible = true;
    window.refuseState = true;
    // SetMinimized(false) raises nothing, but the refused state change leaves the window
    // minimized, so Minimized() stays true.
    EXPECT_EQ(ErrorOf([&] { plugIn.SetMinimized(false); }).first, 0);
    EXPECT_TRUE(plugIn.Minimized());
    plugIn.Release();
}

TEST_F(PlugInClass, ReleaseEndsWithTheLastObjectUnlessTheWindowIsVisible)
{
    const struct {
        bool visible;
        bool endOnRelease;
        int ends;
    } cases[] = {{false, false, 1}, {true, false, 0}, {true, true, 1}, {false, true, 1}};
    for (const auto& c : cases) {
        window.ends = 0;
        window.visible = c.visible;
        EndOnRelease = c.endOnRelease;
        // unique_ptr deletes both objects at the end of each pass, after their Release calls.
        auto first = std::make_unique<LNSPlugInAPI>();
        auto second = std::make_unique<LNSPlugInAPI>();
        EXPECT_EQ(InstanceCount, 2);
        second->Release();
        // The repeated Release leaves InstanceCount at 1, so an object counts down only once.
        second->Release();  // once only
        EXPECT_EQ(InstanceCount, 1);
        // Releasing one of two objects never ends the plug-in; ending waits for the last.
        EXPECT_EQ(window.ends, 0);
        first->Release();
        EXPECT_EQ(InstanceCount, 0);
        EXPECT_EQ(window.ends, c.ends) << c.visible << c.endOnRelease;
    }
}

// Two networks, a unit with its configuration object, and a device of another kind.
QJsonObject LookupNetwork(const char* name)
{
    // The two devices differ in their lookups: "Ux 1" has a configuration object, and "Other",
    // with a different program ID, has none.
    QJsonObject net = TestNetwork::OneChannel({
        QJsonObject{{"name", "Ux 1"}, {"commissioned", true}},
        QJsonObject{{"name", "Other"}, {"programId", "8000010101000000"}},
    });
    // Both networks are built from the same content and differ only in name.
    net.insert("name", name);
    return net;
}

TEST_F(PlugInClass, NetworkNameOpensOnceAndCommandsFindTheirObjects)
{
    TestNetwork first(LookupNetwork("First"));
    // The second network goes into the same folder, so the one object server opened on it can open
    // either by name.
    lns::CreateNetwork(first.folder(), LookupNetwork("Second"));
    lns::ObjectServer server(first.folder());
    SetObjectServerHost([&] { return &server; });
    // The count is reset so this object is counted from zero, whatever earlier tests left behind.
    InstanceCount = 0;
    LNSPlugInAPI plugIn;

    // Before a network is open nothing is found.
    EXPECT_EQ(ErrorOf([&] { plugIn.SendCommand(13, 12, "First/Hall"); }).first, 20005);

    plugIn.SetNetworkName("First");
    EXPECT_EQ(plugIn.networkName(), "First");
    EXPECT_TRUE(SystemOpen && ServerOpen && server.IsOpen());
    plugIn.SetNetworkName("First");  // open already: nothing happens
    // The dump records a single system call, so the repeated name did not reopen anything.
    EXPECT_EQ(lns::DumpNetwork(first.folder(), "First").value("systemCalls").toArray(), QJsonArray{200});

    const struct {
        int type;
        QString path;
        // The type numbers follow the ObjectTypeName table: 7 is Application Device, 12 Channel,
        // 28 LonMark Object. A channel is found from its name alone, but a device needs its
        // subsystem. Types 1, 3, 13 and 21 are found with an empty path.
        lns::Kind kind;  // Nothing: not found
    } lookups[] = {
        {7, "First/Sub/Ux 1", lns::Kind::AppDevice},
        {7, "Network: First/Subsystem: Sub/Device: Ux 1", lns::Kind::AppDevice},
        {7, "Ux 1", lns::Kind::Nothing},  // no subsystem named
        {7, "First/Sub/Nobody", lns::Kind::Nothing},
        {12, "First/Hall", lns::Kind::Channel},
        {12, "Hall", lns::Kind::Channel},
        {28, "First/Sub/Ux 1/Configuration Object", lns::Kind::LonMarkObject},
        {28, "First/Sub/Other/Configuration Object", lns::Kind::Nothing},
        {19, "First/Sub/Ux 1/x", lns::Kind::Interface},
        {29, "First/Sub/Ux 1/x", lns::Kind::Collection},
        {5, "First/Sub", lns::Kind::Subsystem},
        {1, "", lns::Kind::Network},
        {3, "", lns::Kind::System},
        {13, "", lns::Kind::Collection},
        {21, "", lns::Kind::TemplateLibrary},
        {36, "First/Hovux20", lns::Kind::DeviceTemplate},
        {0, "First", lns::Kind::Nothing},
        {11, "First", lns::Kind::Nothing},
        {49, "First", lns::Kind::Nothing},
        // A path of more parts than the object model has levels names nothing, however many.
        {12, "First/a/b/c/d/e/Hall", lns::Kind::Channel},
        {12, "First/a/b/c/d/e/f/Hall", lns::Kind::Nothing},
        {12, "First/Hall/" + QString("x/").repeated(65536), lns::Kind::Nothing},
    };
    for (const auto& l : lookups) {
        // FindLnsObject works from the globals that ParseObjectPath just set, not from an
        // argument, so the parse must come first.
        ParseObjectPath(l.path);
        EXPECT_EQ(FindLnsObject(l.type).ObjectKind(), l.kind) << l.type << " " << l.path.left(40).toStdString();
    }
    // An overlong path gives the same 20005 that a lookup before any network was open gave.
    EXPECT_EQ(ErrorOf([&] { plugIn.SendCommand(13, 12, "First/Hall/" + QString("x/").repeated(65536)); }).first, 20005);

    // A second network opens without closing the first; a failed open clears the name only.
    plugIn.SetNetworkName("Second");
    EXPECT_EQ(plugIn.networkName(), "Second");
    EXPECT_EQ(ErrorOf([&] { plugIn.SetNetworkName("Nope"); }), std::make_pair(20006, QString("Cannot open the network Nope")));
    EXPECT_EQ(plugIn.networkName(), "");
    // The failed open clears SystemOpen, but the object server stays open.
    EXPECT_FALSE(SystemOpen);
    EXPECT_TRUE(ServerOpen);

    // The command table: known command, wrong type; unknown command; Register.
    EXPECT_EQ(ErrorOf([&] { plugIn.SendCommand(13, 5, "First/Sub"); }).first, 20004);
    EXPECT_EQ(ErrorOf([&] { plugIn.SendCommand(14, 12, "First/Hall"); }).first, 20003);
    int registrations = 0;
    // Register (50) calls the hook installed here. The counter shows it ran once, with no error.
    SetRegisterHook([&] { ++registrations; });
    EXPECT_EQ(ErrorOf([&] { plugIn.SendCommand(50, 0, ""); }).first, 0);
    EXPECT_EQ(registrations, 1);
    SetRegisterHook({});
    // The mouse pointer is back to the default once the command returns.
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
    plugIn.Release();
    // The host is cleared before the local server goes out of scope, so no host can hand out a
    // pointer to it.
    SetObjectServerHost({});
}

TEST(LnsValues, ReadsWritesAndTheirFailures)
{
    TestNetwork net(TestNetwork::OneChannel({
        QJsonObject{{"name", "Ux 1"}, {"commissioned", true}, {"variables", QJsonObject{{"nvoCfgCrc", "1.2.3.4"}}}},
        QJsonObject{{"name", "Away"}, {"commissioned", true}, {"reachable", false}},
        QJsonObject{{"name", "Other"}, {"programId", "8000010101000000"}},
    }));
    const lns::AppDevice unit = net.device("Ux 1");
    const lns::AppDevice away = net.device("Away");
    EXPECT_EQ(ReadNvValue(unit, "nvoCfgCrc"), "1.2.3.4");
    // A variable the unit lacks, an unreachable unit and an empty AppDevice all read as the string
    // "Error" rather than raising.
    EXPECT_EQ(ReadNvValue(unit, "nvoNoSuchThing"), "Error");
    EXPECT_EQ(ReadNvValue(away, "nvoCfgCrc"), "Error");
    EXPECT_EQ(ReadNvValue(lns::AppDevice{}, "nvoCfgCrc"), "Error");
    EXPECT_TRUE(FindConfigLonMarkObject(net.device("Other")).IsNothing());

    // An unreachable unit leaves its member's state unknown.
    AppStartMode = 1;
    CurrentChannel = ChannelRecord{};
    CurrentChannel.MemberCount = 1;
    CurrentChannel.Members[1].HostIp = IpAddress{{10, 0, 0, 1}};
    CurrentChannel.Members[1].Device = away;
    EXPECT_EQ(GetMemberSyncStatus(1, true), 2);
    CurrentChannel = ChannelRecord{};
    AppStartMode = 0;

    // The format names come from the template of the unit's program ID (the first row of the
    // command table) and its configuration object; type 12 has its own.
    InitCommandTable();
    LnsSystem = net.system();
    // The custom deleter resets LnsSystem when the scope ends, even when an ASSERT below returns
    // early.
    const std::unique_ptr<void, void (*)(void*)> dropSystem(&LnsSystem, [](void*) { LnsSystem = {}; });
    // The "stale" values prove that LoadCpFormatNames overwrites both names.
    CpNameType12 = CpNameCommand = "stale";
    LoadCpFormatNames(LnsSystem);
    EXPECT_EQ(CpNameIpMode, "cpOruIpMode");
    EXPECT_EQ(CpNameCommand, "cpOruCommand");
    EXPECT_EQ(CpNameTargetCount, "cpOruTargetCount");
    EXPECT_EQ(CpNameType12, "cpOruReserved12");

    const lns::LonMarkObject config = FindConfigLonMarkObject(unit);
    ASSERT_FALSE(config.IsNothing());
    // The lookup is by number on the configuration object: 4 gives "cpOruHostIp", and an unknown
    // 99 gives "".
    EXPECT_EQ(FindCpFormatName(config, 4), "cpOruHostIp");
    EXPECT_EQ(FindCpFormatName(config, 99), "");

    MsgBoxResponder boxes;
    // An empty property name fails quietly: no box is shown.
    EXPECT_FALSE(WriteCpValue(config, "", "1.1.1.1", true));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // A write followed by a read of the same property round-trips the text. A name the object
    // lacks reads "Error", again with no box.
    EXPECT_TRUE(WriteCpValue(config, "cpOruHostIp", "10.1.2.3", true));
    EXPECT_EQ(ReadCpValue(config, "cpOruHostIp"), "10.1.2.3");
    EXPECT_EQ(ReadCpValue(config, "cpOruNothing"), "Error");
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // A value the property cannot hold: "Property error" naming it.
    EXPECT_FALSE(WriteCpValue(config, "cpOruIpMode", "Sideways", true));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Property error");
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Configuration Property: cpOruIpMode\r\r"));
    EXPECT_TRUE(boxes.boxes()[0].text.endsWith("\r\rThe Oru Resource files, may not be current."));
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::OK);

    // A unit that does not answer: "Communications error" naming the device.
    const lns::LonMarkObject awayConfig = FindConfigLonMarkObject(away);
    ASSERT_FALSE(awayConfig.IsNothing());
    EXPECT_FALSE(WriteCpValue(awayConfig, "cpOruHostIp", "10.1.2.3", false));
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[1].title, "Communications error");
    EXPECT_EQ(boxes.boxes()[1].text, "Unable to communicate with Away");
    // Each of the two error boxes beeped once.
    EXPECT_EQ(boxes.beeps(), 2);
    EXPECT_EQ(ReadCpValue(awayConfig, "cpOruHostIp"), "Error");
}

}  // namespace
