// View Details and the comparison window, driven as a person does: a right click on a member of
// the main window's grid, "View Details" in its popup, then the comparison window's own menu.
// The unit is the simulator (tools/unitsim) on a pseudo-terminal registered as COM1, started with
// an EEPROM image that holds the configuration each case needs. The LNS road of View Details is
// in UnitDetailsLns_test.cpp.

#include "tests/devicelink/UnitDetailsFixture.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/Globals.h"
#include "devicelink/ReportOutput.h"
#include "devicelink/fComm.h"
#include "devicelink/fDetailedCompare.h"
#include "devicelink/fLegend.h"
#include "editor/fMainAlone.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/PdfText.h"
#include "tests/support/FileSizeLimit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <vector>

// Lets Google Test print a QString in a failure message as quoted text instead of raw bytes; it
// sits at global scope, where lookup for a QString argument finds it.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// ---- the window itself ----

TEST_F(UnitDetailsTest, WindowHasItsControlsCaptionsMenusAndGridHeader)
{
    // The window comes straight from its instance, with no View Details and no unit read, so every
    // label still holds its designed caption.
    fDetailedCompare& w = fDetailedCompare::instance();
    EXPECT_EQ(w.windowTitle(), "Detailed Member IP Parameters Comparison");
    // Pairs of object name and expected text; the value labels beside the captions start empty,
    // and Commissioned starts at "No".
    const std::pair<const char*, const char*> captions[] = {
        {"Label8", "Channel Name:"},         {"Label3", "Member Name:"},         {"Label4", "Firmware Product Code:"},
        {"Label10", "Commissioned:"},        {"LabelCommissioned", "No"},        {"LabelChannel", ""},
        {"LabelName", ""},                   {"LabelProductId", ""},             {"Label1", "Contents Of Hov Unit"},
        {"Label2", "Contents of Database"},  {"Label5", "Host IP Address:"},     {"Label11", "IP Subnet Mask:"},
        {"Label12", "Gateway IP Address:"},  {"Label13", "IP Address Mode:"},    {"Label14", "Multicast IP Address:"},
        {"Label6", "MAC Address:"},          {"Label9", "MAC Refresh:"},         {"Label7", "Factory Default:"},
    };
    // ASSERT_NE ends the test at a missing label, so the next line never reads through a null
    // pointer.
    for (auto [name, text] : captions) {
        auto* label = w.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
    }
    // The value rows are pairs: index 0 the unit, 1 the database; only the verdicts say "YES".
    for (const char* pair : {"LabelHostIP", "LabelIpMask", "LabelGateway", "LabelIPMode", "LabelMulticast", "LabelMac",
                             "HeartBeat", "FacDefault"}) {
        // Both labels of a row share one object name and are told apart by their "Index" property,
        // so the name must match exactly two children.
        const QList<QLabel*> labels = w.findChildren<QLabel*>(pair);
        ASSERT_EQ(labels.size(), 2) << pair;
        QList<int> indices;
        for (QLabel* l : labels) {
            indices << l->property("Index").toInt();
            // Before anything is read, only the factory-default verdict pair holds text ("YES");
            // every other value label is empty.
            EXPECT_EQ(l->text(), QString(pair) == "FacDefault" ? "YES" : "") << pair;
        }
        // The indices are sorted because the test does not depend on the order in which
        // findChildren returns the two labels.
        std::sort(indices.begin(), indices.end());
        EXPECT_EQ(indices, (QList<int>{0, 1})) << pair;
    }
    EXPECT_EQ(w.findChild<QGroupBox*>("Frame2")->title(), "Member Target List");
    EXPECT_EQ(w.findChild<QGroupBox*>("Frame5")->title(), "IP Sync.");
    EXPECT_EQ(w.findChild<QPushButton*>("bExit")->text(), "&Exit");
    ASSERT_NE(w.findChild<QLabel*>("LgSync"), nullptr);

    const std::pair<const char*, const char*> menus[] = {{"dFile", "&File"}, {"fdcHelp", "&Help"}};
    for (auto [name, title] : menus)
        EXPECT_EQ(w.findChild<QMenu*>(name)->title(), title);
    const std::pair<const char*, const char*> items[] = {
        {"PPrint", "&Print"}, {"FPrint", "Print &to File"}, {"fdcAbout", "&About"}, {"fdcLedgend", "&Display Status Legend"}};
    for (auto [name, text] : items)
        EXPECT_EQ(w.findChild<QAction*>(name)->text(), text);
    // Comparing the action lists checks that the File menu holds exactly these two actions, Print
    // first.
    EXPECT_EQ(w.findChild<QMenu*>("dFile")->actions(), (QList<QAction*>{w.findChild<QAction*>("PPrint"), w.findChild<QAction*>("FPrint")}));

    FlexGrid& grid = *w.CmpFg();
    EXPECT_EQ(grid.objectName(), "CmpFg");
    // In the format string, "<" marks a left-aligned column and "|" separates columns. The 52
    // spaces after "Name" widen the first header cell, and the same padded text shows up in row 0.
    EXPECT_EQ(grid.FormatString(), "<Name" + QString(52, ' ') + "|<IP Address in Hov Unit |<IP Address in Database");
    // One row means the grid holds only its header until a unit is read.
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Name" + QString(52, ' '));
    EXPECT_EQ(grid.TextMatrix(0, 1), "IP Address in Hov Unit ");
    EXPECT_EQ(grid.TextMatrix(0, 2), "IP Address in Database");
}

// ---- the serial road ----

TEST_F(UnitDetailsTest, UnitThatAgreesIsInSync)
{
    // Member 1's EEPROM image is built to match the database, so every field on both sides should
    // agree.
    const UnitConfigImage image = MemberImage(1);
    StartUnit(&image);
    fMainAlone& main = OpenMainWindow();
    // Checked first so the later value of 3 shows a change made by View Details.
    ASSERT_EQ(M(1).DownLoaded, 2) << "the stand-alone start marks every member unknown";
    // Right-clicks row 1 of the main grid and picks "View Details" from its popup.
    ViewDetails(main, 1);

    // Outside manufacturing mode, the only box shown is the instruction to connect the port to the
    // member, offering OK and Cancel.
    ASSERT_EQ(Titles(boxes), QStringList{"Serial Port"});
    EXPECT_EQ(boxes.boxes()[0].text, "Connect COM1: to Alpha");
    EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::OKCancel);

    fDetailedCompare& w = Compare();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.parent(), nullptr) << "shown without an owner";
    EXPECT_EQ(w.LabelChannel()->text(), "North");
    EXPECT_EQ(w.LabelName()->text(), "Alpha");
    EXPECT_EQ(w.LabelProductId()->text(), "Hov Ux sim 2.07");
    EXPECT_EQ(w.LabelCommissioned()->text(), "No");
    // Each value row is a pair of labels: index 0 holds what the unit returned and index 1 what
    // the database holds. Addresses are printed with spaces around every dot or colon, and the
    // refresh time has a leading space.
    const struct {
        const fDetailedCompare::LabelPair& pair;
        const char* unit;
        const char* database;
    } values[] = {
        {w.LabelHostIP(), "10 . 1 . 0 . 1", "10 . 1 . 0 . 1"},
        {w.LabelIpMask(), "255 . 255 . 255 . 0", "255 . 255 . 255 . 0"},
        {w.LabelGateway(), "10 . 1 . 0 . 254", "10 . 1 . 0 . 254"},
        {w.LabelIPMode(), "Unicast/Replicated", "Unicast/Replicated"},
        {w.LabelMulticast(), "N/A", "N/A"},
        {w.LabelMac(), "00 : 0A : 9E : 85 : 12 : 34", "00 : 0A : 9E : 85 : 12 : 34"},
        {w.HeartBeat(), " 30 Seconds", " 30 Seconds"},
        {w.FacDefault(), "NO", "NO"},
    };
    for (const auto& v : values) {
        EXPECT_EQ(v.pair[0]->text(), v.unit);
        EXPECT_EQ(v.pair[1]->text(), v.database);
    }
    // Each grid row is written as its cells joined by " | ". Only the member's targets, Beta and
    // Gamma, are listed, and here the unit and the database agree on both.
    EXPECT_EQ(GridRows(*w.CmpFg()), (QStringList{"Beta | 10 . 1 . 0 . 2 | 10 . 1 . 0 . 2", "Gamma | 10 . 1 . 0 . 3 | 10 . 1 . 0 . 3"}));
    EXPECT_TRUE(w.Frame2()->isVisible());
    // DetailedCompare holds the window's overall verdict; when it is true, the in-sync legend
    // picture is shown.
    EXPECT_TRUE(w.DetailedCompare);
    EXPECT_EQ(w.LgSync()->property("PictureFile").toString(), "LgInSnc.bmp");
    EXPECT_EQ(w.LgSync()->pixmap().toImage(), SyncPicture(PictureChannelInSync).toImage());

    // The member is in sync and its row shows it; the channel's edits are untouched.
    EXPECT_EQ(M(1).DownLoaded, 3);
    EXPECT_EQ(main.fg()->CellPicture(1, 6).toImage(), SyncPicture(PictureInSync).toImage());
    EXPECT_EQ(CurrentChannel.Changed, 0);
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);

    // The unit was read and told to leave configuration mode; the port is closed.
    auto state = unit.State();
    // The simulator writes its state file as key=value lines. config_mode "0" means the exit
    // command took it out of configuration mode, and each cmdN counter of "1" means that command
    // arrived exactly once.
    EXPECT_EQ(state["config_mode"], "0");
    EXPECT_EQ(state["cmd2"], "1");
    EXPECT_EQ(state["cmd4"], "1");
    EXPECT_EQ(state["cmd5"], "1");
    EXPECT_EQ(state["cmd9"], "1");
    // The port is closed and the keep-alive timer stopped, so the next View Details opens the link
    // afresh.
    EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
    EXPECT_FALSE(fComm::Instance().StayAliveTmr.isActive());
}

TEST_F(UnitDetailsTest, UnitThatDiffersInOneFieldAndInItsTargets)
{
    fMainAlone* main = nullptr;
    // The helper opens the main window, sets the pointer and reads a unit whose gateway and target
    // list differ from the database.
    ViewDifferingUnit(main);
    fDetailedCompare& w = Compare();
    EXPECT_EQ(w.LabelGateway()[0]->text(), "10 . 1 . 0 . 253");
    EXPECT_EQ(w.LabelGateway()[1]->text(), "10 . 1 . 0 . 254");
    EXPECT_EQ(GridRows(*w.CmpFg()), (QStringList{"Beta | 10 . 1 . 0 . 2 | 10 . 1 . 0 . 2", "Gamma |  | 10 . 1 . 0 . 3",
                                                 "<not available> | 10 . 9 . 9 . 9 | "}));
    EXPECT_FALSE(w.DetailedCompare);
    EXPECT_EQ(w.LgSync()->property("PictureFile").toString(), "LgOutSnc.bmp");
    // Any disagreement drops the member back to 2 and shows the out-of-sync picture in its row.
    EXPECT_EQ(M(1).DownLoaded, 2);
    EXPECT_EQ(main->fg()->CellPicture(1, 6).toImage(), SyncPicture(PictureOutOfSync).toImage());

    // Exit discards the window; the next View Details builds it afresh.
    QTest::mouseClick(w.findChild<QPushButton*>("bExit"), Qt::LeftButton);
    // Exit only schedules the window's deletion; delivering deferred deletes here makes the
    // isLoaded check see the window already gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(fDetailedCompare::isLoaded());
    ViewDetails(*main, 1);
    // Three rows again shows that the new window read the unit, rather than showing an empty grid.
    EXPECT_EQ(GridRows(*Compare().CmpFg()).size(), 3);
}

TEST_F(UnitDetailsTest, UnitAtFactoryDefaults)
{
    // A multicast channel whose member Alpha holds what the factory gives a unit of its MAC.
    CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
    CurrentChannel.CentralMember = NoCentralMember;
    M(1).HostIp = MakeIp(30, 133, 18, 52);
    M(1).Gateway = IpAddress{};
    M(1).MacRefresh = 0;
    // No image is given, so the simulator keeps its own EEPROM contents. The checks below expect
    // those contents to read as factory defaults matching the member set above.
    StartUnit(nullptr);
    fMainAlone& main = OpenMainWindow();
    ViewDetails(main, 1);

    fDetailedCompare& w = Compare();
    // Both verdicts say "YES" on yellow (255,255,0) in red. autoFillBackground must be on, because
    // otherwise a QLabel does not paint its palette's Window colour.
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        QLabel* verdict = w.FacDefault()[static_cast<std::size_t>(i)];
        EXPECT_EQ(verdict->text(), "YES");
        EXPECT_EQ(verdict->palette().color(QPalette::Window), QColor(255, 255, 0));
        EXPECT_EQ(verdict->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_TRUE(verdict->autoFillBackground());
    }
    EXPECT_EQ(w.LabelIPMode()[0]->text(), "Multicast");
    // The multicast address is shown only in multicast mode; a refresh of 0 reads as "Disabled".
    EXPECT_EQ(w.LabelMulticast()[0]->text(), "224 . 0 . 1 . 16");
    EXPECT_EQ(w.HeartBeat()[0]->text(), "Disabled");
    EXPECT_FALSE(w.Frame2()->isVisible()) << "both sides multicast: no target lists";
    EXPECT_TRUE(w.DetailedCompare);
    EXPECT_EQ(w.LgSync()->property("PictureFile").toString(), "LgInSnc.bmp");
    // Factory defaults keep state 4 even when both sides agree, and the row shows the factory
    // picture rather than the in-sync one.
    EXPECT_EQ(M(1).DownLoaded, 4) << "factory defaults stay 4 although unit and database agree";
    EXPECT_EQ(main.fg()->CellPicture(1, 6).toImage(), SyncPicture(PictureFactory).toImage());

    // The same window for a unit in unicast mode: the target frame shows again, the verdicts
    // say "NO" in the desktop's colours, and nothing is left from the first unit.
    UnitConfigImage unicast = MemberImage(1);
    unicast.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
    unicast.HostIp = MakeIp(10, 1, 0, 1);
    StartUnit(&unicast);
    ViewDetails(main, 1);
    EXPECT_TRUE(w.Frame2()->isVisible());
    // The database channel is still multicast, so the grid keeps only its header, although the
    // unit now has targets.
    EXPECT_EQ(w.CmpFg()->Rows(), 1) << "a multicast database lists no targets, so the unit's are not listed";
    QLabel* unitVerdict = w.FacDefault()[0];
    EXPECT_EQ(unitVerdict->text(), "NO");
    // A "NO" verdict goes back to colours taken from the application palette, so no yellow or red
    // is left over from the first unit.
    EXPECT_EQ(unitVerdict->palette().color(QPalette::Window), QApplication::palette().color(QPalette::HighlightedText));
    EXPECT_EQ(unitVerdict->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::ButtonText));
    EXPECT_EQ(w.LabelIPMode()[0]->text(), "Unicast/Replicated");
    EXPECT_EQ(w.LabelMulticast()[0]->text(), "N/A");
    EXPECT_FALSE(w.DetailedCompare);
    // The unit is unicast while the database is multicast, so they disagree and the member drops
    // to 2.
    EXPECT_EQ(M(1).DownLoaded, 2);
}

TEST_F(UnitDetailsTest, ManufacturingModeReadsWithoutTheInstruction)
{
    const UnitConfigImage image = MemberImage(1);
    StartUnit(&image);
    fMainAlone& main = OpenMainWindow();
    // Manufacturing mode skips the connect instruction, so no box is shown at all, yet the unit is
    // still read and found in sync.
    ManufactureMode = true;
    ViewDetails(main, 1);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(Compare().isVisible());
    EXPECT_EQ(M(1).DownLoaded, 3);
}

TEST_F(UnitDetailsTest, EarlyEndsShowNoWindowAndLeaveTheMember)
{
    // Each case restarts the simulator with its own options and may answer the instruction box or
    // make the delay binding fail. It then expects the box titles, the last box's text and the
    // unit's configuration mode afterwards.
    struct Case {
        const char* what;
        QStringList unitOptions;
        MsgResult answer;         // to the "Serial Port" box
        bool libraryMissing;      // the flash loader library's delay cannot be bound
        QStringList titles;
        QString lastText;
        const char* configMode;  // the unit's state afterwards
    };
    // "--cfg-silent" keeps the unit from answering the wake-up. "--cfg-noack 4" makes a query fail
    // after the unit has entered configuration mode, so config_mode stays "1".
    const std::vector<Case> cases = {
        {"cancel at the instruction", {}, MsgResult::Cancel, false, {"Serial Port"}, "Connect COM1: to Alpha", "0"},
        {"no answer to the wake-up", {"--cfg-silent"}, MsgResult::OK, false, {"Serial Port", "Error!"},
         "Connection Error! Check Comm port connection.", "0"},
        {"a query fails; the unit is not told to leave", {"--cfg-noack", "4"}, MsgResult::OK, false, {"Serial Port", "Error!"},
         "Failed to retrieve Serial information!", "1"},
        {"the wake-up's delay is missing", {}, MsgResult::OK, true, {"Serial Port", "Error!"}, "", "0"},
    };
    const UnitConfigImage image = MemberImage(1);
    // A first unit is started so the main window opens as in the other tests; each case then
    // restarts the simulator with its own options.
    StartUnit(&image);
    fMainAlone& main = OpenMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartUnit(&image, c.unitOptions);
        if (c.libraryMissing)
            fComm::Instance().SetBlockingDelay([](std::uint32_t) { throw LinkLibraryError("Pyrolink could not be loaded"); });
        boxes.clear();
        boxes.answer(c.answer);
        // 5 is a value View Details never sets, so finding it unchanged afterwards proves the
        // member's state was left alone.
        M(1).DownLoaded = 5;
        ViewDetails(main, 1);
        // The link is reset after every case so that the next case starts from a fresh link state.
        ResetLink();

        EXPECT_EQ(Titles(boxes), c.titles);
        if (c.libraryMissing)
            EXPECT_TRUE(boxes.boxes().last().text.contains("Pyrolink could not be loaded"));
        else
            EXPECT_EQ(boxes.boxes().last().text, c.lastText);
        EXPECT_EQ(boxes.beeps(), 0) << "the serial road's boxes come without a beep";
        EXPECT_FALSE(fDetailedCompare::isLoaded());
        EXPECT_EQ(M(1).DownLoaded, 5);
        EXPECT_FALSE(fComm::Instance().MSComm1.PortOpen());
        EXPECT_FALSE(fComm::Instance().StayAliveTmr.isActive());
        EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
        auto state = unit.State();
        EXPECT_EQ(state["config_mode"], c.configMode);
        // An empty cmd9 counter means the exit command never reached the unit, whether the read
        // ended before or after the wake-up.
        EXPECT_EQ(state["cmd9"], "") << "no exit command";
    }
}

// ---- the target lists ----

TEST_F(UnitDetailsTest, TargetListRules)
{
    // Each case edits the North channel and Alpha's image, then expects the grid rows and whether
    // the unit and the database agree.
    struct Case {
        const char* what;
        std::function<void()> channel;           // changes to the North channel
        std::function<void(UnitConfigImage&)> unitImage;  // changes to Alpha's image
        QStringList rows;
        bool agrees;
    };
    const QString none = QStringLiteral("<not available>");
    const std::vector<Case> cases = {
        {"two members named alike leave each other out", [] { M(3).Name = "Alpha"; }, [](UnitConfigImage&) {},
         {"Beta | 10 . 1 . 0 . 2 | 10 . 1 . 0 . 2", "<not available> | 10 . 1 . 0 . 3 | "}, false},
        {"EMPTY fills the row of a member without host address",
         [] { M(3).HostIp = IpAddress{}; },
         [](UnitConfigImage& u) {
             // Three targets: Beta stays, the second is all-zero, and the third belongs to no
             // member.
             u.TargetCount = 3;
             u.TargetIps[1] = IpAddress{};
             u.TargetIps[2] = MakeIp(10, 9, 9, 9);
         },
         {"Beta | 10 . 1 . 0 . 2 | 10 . 1 . 0 . 2", "Gamma | EMPTY | EMPTY", "<not available> | 10 . 9 . 9 . 9 | "}, false},
        {"otherwise EMPTY ends the unit's list", [] {},
         [](UnitConfigImage& u) {
             u.TargetCount = 3;
             u.TargetIps[1] = IpAddress{};
             u.TargetIps[2] = MakeIp(10, 9, 9, 9);
         },
         {"Beta | 10 . 1 . 0 . 2 | 10 . 1 . 0 . 2", "Gamma |  | 10 . 1 . 0 . 3"}, false},
        {"central site: one row for the central member", [] { M(1).Targets = 1; CurrentChannel.CentralMember = "Gamma"; },
         [](UnitConfigImage&) {}, {"Gamma | 10 . 1 . 0 . 3 | 10 . 1 . 0 . 3"}, true},
        {"a central site naming no member lists nothing", [] { M(1).Targets = 1; CurrentChannel.CentralMember = "Nobody"; },
         [](UnitConfigImage&) {}, {}, true},
        {"a unit in mode 1 reads as unicast but never agrees", [] {}, [](UnitConfigImage& u) { u.IpMode = 1; },
         {"Beta | 10 . 1 . 0 . 2 | 10 . 1 . 0 . 2", "Gamma | 10 . 1 . 0 . 3 | 10 . 1 . 0 . 3"}, false},
    };
    // This first start only lets the main window open; each case below restarts the simulator with
    // its own image.
    StartUnit(nullptr);
    fMainAlone& main = OpenMainWindow();
    ManufactureMode = true;  // no instruction boxes
    // The untouched channel is kept so that each case starts from it, and the crowded check below
    // starts from it as well.
    const ChannelRecord north = CurrentChannel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentChannel = north;
        // The whole channel and every member row are marked as changed, so RefreshChannelView
        // redraws the main grid from the edited records before View Details runs.
        CurrentChannel.ChangeBits = ChangeBit::AllChannelWide;
        c.channel();
        UnitConfigImage image = MemberImage(1);
        c.unitImage(image);
        StartUnit(&image);
        for (int i = 1; i <= CurrentChannel.MemberCount; ++i)
            M(i).RowBits = RowBit::WholeRow;
        main.RefreshChannelView(true);
        ViewDetails(main, 1);
        fDetailedCompare& w = Compare();
        EXPECT_EQ(GridRows(*w.CmpFg()), c.rows);
        EXPECT_EQ(w.DetailedCompare, c.agrees);
        // Every case, including the unit in mode 1, shows "Unicast/Replicated" on the unit's side.
        EXPECT_EQ(w.LabelIPMode()[0]->text(), "Unicast/Replicated");
    }
    // The grid started afresh for each case above; and a unit that claims more targets than its
    // 96 places ends its rows there.
    CurrentChannel = north;
    UnitConfigImage crowded = MemberImage(1);
    crowded.TargetCount = 200;
    for (int i = 0; i < CfgTargetSlots; ++i)
        crowded.TargetIps[static_cast<std::size_t>(i)] = MakeIp(172, 16, 1, static_cast<std::uint8_t>(i + 1));
    StartUnit(&crowded);
    ViewDetails(main, 1);
    const QStringList rows = GridRows(*Compare().CmpFg());
    // Beta and Gamma come from the database (2 rows), plus one "<not available>" row per slot: 2 +
    // 96 = 98 rows, ending at 172.16.1.96.
    ASSERT_EQ(rows.size(), 2 + CfgTargetSlots);
    EXPECT_EQ(rows.last(), none + " | 172 . 16 . 1 . 96 | ");
}

// ---- the outputs ----

TEST_F(UnitDetailsTest, ComparisonPrintedToFileAndOnPaper)
{
    fMainAlone* main = nullptr;
    ViewDifferingUnit(main);
    fDetailedCompare& w = Compare();

    // Print to File: the text file, line for line, then opened with the desktop's program.
    w.findChild<QAction*>("FPrint")->trigger();
    const QString path = QDir(temp.path()).filePath("OruTemp.Txt");
    ASSERT_EQ(opened, QStringList{path});
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile expected(SourceDir() + "/tests/devicelink/fixtures/compare-differs.txt");
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QStringList actualLines = QString::fromUtf8(written.readAll()).split("\r\n");
    // The fixture's LF line ends are turned into CRLF so it can be compared with the written file,
    // which is split on CRLF. Lines are compared one by one so a failure names the line, and the
    // counts are checked afterwards.
    const QStringList expectedLines = QString::fromUtf8(expected.readAll()).replace("\n", "\r\n").split("\r\n");
    for (qsizetype i = 0; i < std::min(actualLines.size(), expectedLines.size()); ++i)
        EXPECT_EQ(actualLines[i], expectedLines[i]) << "line " << i + 1;
    EXPECT_EQ(actualLines.size(), expectedLines.size());

    // Print: three copies, each a document of one page; the file holds the third, numbered 3.
    const QString pdf = temp.filePath("compare.pdf");
    QWidget* dialogOwner = nullptr;
    // This stands in for the print dialog. It records the dialog's owner, checks that one copy is
    // preselected, sends the output to an A4 PDF with quarter-inch margins, asks for three copies
    // and returns true, as if the user accepted.
    SetPrintDialogRunner([&](QPrinter& printer, QWidget* owner) {
        dialogOwner = owner;
        EXPECT_EQ(printer.copyCount(), 1);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0.25, 0.25, 0.25, 0.25),
                                          QPageLayout::Inch));
        printer.setCopyCount(3);
        return true;
    });
    w.findChild<QAction*>("PPrint")->trigger();
    // The print dialog is owned by the main window, not by the comparison window.
    EXPECT_EQ(dialogOwner, main);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString page = pages[0];
    // \s+ allows for the column spacing the PDF text extraction produces; each pattern is matched
    // anywhere in the page.
    const char* patterns[] = {
        R"(Oru Kestra/Fin Database Comparison\s+Pg\. 3\n)",
        R"(3/14/26 +9:26:53 AM)",
        R"(Channel Name: North\n)",
        R"(Member Name: Alpha\n)",
        R"(Firmware Product Code: Hov Ux sim 2\.07\n)",
        R"(Commissioned: No\n)",
        R"(Database matches Member: NO\n)",
        R"(Contents Of Hov Unit\s+Contents of Database\n)",
        R"(Gateway IP Address:\s+10 \. 1 \. 0 \. 253\s+10 \. 1 \. 0 \. 254\n)",
        R"(MAC Address:\s+00 : 0A : 9E : 85 : 12 : 34\s+00 : 0A : 9E : 85 : 12 : 34\n)",
        R"(Factory Default:\s+NO\s+NO\n)",
        R"(Member Target List\n)",
        R"(Name\s+IP Address in Hov Unit\s+IP Address in Database\n)",
        R"(Gamma\s+10 \. 1 \. 0 \. 3\n)",
        R"(<not available>\s+10 \. 9 \. 9 \. 9\n)",
    };
    for (const char* p : patterns)
        EXPECT_TRUE(QRegularExpression(p).match(page).hasMatch()) << p << "\n" << page.toStdString();
    // The page is rendered to a PNG in the artefact folder so it can be looked at; nothing is
    // asserted about the image.
    RunTool("pdftoppm", {"-png", "-r", "100", "-singlefile", pdf, ArtefactDir("devicelink") + "/comparison-page"});

    // Cancelling the dialog prints nothing.
    QFile::remove(pdf);
    // The runner sets an output file but returns false, as a cancelled dialog would, so the file's
    // absence shows that nothing was printed.
    SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    });
    w.findChild<QAction*>("PPrint")->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(UnitDetailsTest, BothSidesMulticastLeaveOutTheTargetSectionAndAFileInTheWayIsReported)
{
    CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
    const UnitConfigImage image = MemberImage(1);
    StartUnit(&image);
    fMainAlone& main = OpenMainWindow();
    ViewDetails(main, 1);
    fDetailedCompare& w = Compare();
    w.findChild<QAction*>("FPrint")->trigger();
    QFile written(QDir(temp.path()).filePath("OruTemp.Txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split("\r\n");
    // With both sides multicast, the file holds 22 CRLF-separated lines and no target section.
    EXPECT_EQ(lines.size(), 22) << "title, date, five identity lines, the value table and nothing after it";
    EXPECT_FALSE(lines.join('\n').contains("Member Target List"));
    EXPECT_EQ(lines[20].trimmed(), "Factory Default: NO" + QString(29, ' ') + "NO");
    // The file is closed before it is removed below.
    written.close();

    // A folder where the file should be: a message, and nothing opened.
    opened.clear();
    boxes.clear();
    QFile::remove(written.fileName());
    // A folder with the file's name makes opening the file for writing fail, so the error path
    // runs without touching the disk's limits.
    ASSERT_TRUE(QDir(temp.path()).mkdir("OruTemp.Txt"));
    w.findChild<QAction*>("FPrint")->trigger();
    ASSERT_EQ(Titles(boxes), QStringList{"Print to File"});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UnitDetailsTest, ComparisonFileCutByAFullDiskIsReportedAndNotOpened)
{
    fMainAlone* main = nullptr;
    ViewDifferingUnit(main);
    fDetailedCompare& w = Compare();
    boxes.clear();  // the instruction to connect the unit
    {
        // The limit applies only inside the braces. Once the file passes 200 bytes, writing fails
        // with EFBIG, and the limit is lifted again before the assertions run.
        const FileSizeLimit fullDisk(200);  // the title and a few lines fit
        w.findChild<QAction*>("FPrint")->trigger();
    }
    ASSERT_EQ(Titles(boxes), QStringList{"Print to File"});
    const MsgBoxRecord& box = boxes.boxes()[0];
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.owner, &w);
    // The message names the full path and the system's text for EFBIG on separate lines, and the
    // box is owned by the comparison window.
    EXPECT_EQ(box.text, "The comparison file could not be written:\n" + QDir(temp.path()).filePath("OruTemp.Txt") + "\n"
                            + QString::fromLocal8Bit(std::strerror(EFBIG)));
    // Unlike the serial road's boxes, this error comes with exactly one beep.
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UnitDetailsTest, HelpMenuShowsAboutOwnedByTheWindowAndTheLegend)
{
    fDetailedCompare& w = fDetailedCompare::instance();
    w.show();
    AttendedDialogs attended;
    QWidget* aboutOwner = nullptr;
    // The About dialog runs a modal loop, so the trigger below blocks. This zero-delay timer fires
    // inside that loop, records the dialog's parent, checks its class and rejects it so the
    // trigger returns.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            aboutOwner = dialog->parentWidget();
            EXPECT_TRUE(dialog->inherits("fAbout"));
            dialog->reject();
        }
    });
    w.findChild<QAction*>("fdcAbout")->trigger();
    EXPECT_EQ(aboutOwner, &w);

    // The legend opens as a separate window that is not modal, so the comparison window stays
    // usable.
    w.findChild<QAction*>("fdcLedgend")->trigger();
    ASSERT_TRUE(fLegend::isLoaded());
    EXPECT_TRUE(fLegend::instance().isVisible());
    EXPECT_FALSE(fLegend::instance().isModal());
}

}  // namespace
