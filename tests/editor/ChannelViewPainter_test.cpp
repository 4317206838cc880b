/*
 * Drives RefreshChannelView and ClearGrid on a loaded main window and checks the grid cells,
 * colours, column sizes, sync pictures and the channel flags they leave. A test builds a channel
 * with MakeChannel or a written file, edits CurrentChannel directly, sets RowBits or ChangeBits to
 * say which parts changed, and repaints. The repaint reads those bits and clears the ones it
 * handles. CurrentChannel and ViewBusy are globals shared with the painter, so a test must set
 * every field and bit before the repaint that should see it.
 */
#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "tests/support/TestNetwork.h"
#include "devicelink/SyncPictures.h"
#include "editor/ChannelViewPainter.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include <memory>

namespace {

// A window in plug-in mode (hidden, no project directory) with a channel painted into it.
class Painter : public MainWindowFixture {
protected:
    // The channel is made after the window loads, so the forced repaint paints this channel and
    // not whatever the load put in place.
    fMainAlone& paint(int members, IpModeCode mode = IpModeCode::UnicastReplicated,
                      const QString& central = QStringLiteral("<none>"), bool plugIn = true)
    {
        fMainAlone& w = plugIn ? loadPlugIn() : loadStandAlone();
        MakeChannel("Chan", members, mode, central);
        RefreshChannelView(w, true);
        return w;
    }
    // Reads the bitmap file name the painter stored on the sync label, such as "LgInSnc.bmp", so
    // tests compare names rather than pixels.
    QString picture(const fMainAlone& w) const { return w.LgSync()->property("PictureFile").toString(); }
};

// Two units: one commissioned, one not.
QJsonObject TwoUnits()
{
    // "On" is commissioned and carries a Neuron ID; "Off" is not. The commissioning test expects a
    // different name-cell colour for each.
    return TestNetwork::OneChannel({QJsonObject{{"name", "On"}, {"commissioned", true}, {"neuronId", "04A1B2C3D401"}},
                                    QJsonObject{{"name", "Off"}, {"commissioned", false}}});
}

}  // namespace

TEST_F(Painter, PaintsEveryCellOfANewRowByTheCellRules)
{
    // The grid is painted empty first, so the second MakeChannel and repaint check rows added to a
    // grid that already exists.
    fMainAlone& w = paint(0, IpModeCode::UnicastReplicated, "M2");
    MakeChannel("Chan", 3, IpModeCode::UnicastReplicated, "M2");
    CurrentChannel.Members[1].MacRefresh = 0;
    CurrentChannel.Members[2].MacRefresh = 255;
    CurrentChannel.Members[3].HostIp = {};
    CurrentChannel.Members[3].SubnetMask = MakeIp(255, 255, 0, 0);
    RefreshChannelView(w, true);

    const FlexGrid& fg = *w.fg();
    // One header row plus the three members.
    ASSERT_EQ(fg.Rows(), 4);
    const QStringList headings = {"Member Name", "Host IP Address", "IP Subnet Mask", "Gateway IP Address",
                                  "Targets", "MAC Refresh", "IP Sync"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(fg.TextMatrix(0, c), headings[c]);
    // Worked cases: MacRefresh 0 shows "Disabled", 255 shows " 255 Seconds", and an untouched
    // member shows " 30 Seconds". An empty host IP shows "EMPTY", and a mask unlike the global one
    // is written out. The central M2 targets "All in Channel", and the rest target "Central Site".
    const char* expected[3][6] = {
        {"M1", "10 . 0 . 0 . 1", "GLOBAL", "10 . 0 . 0 . 254", "Central Site", "Disabled"},
        {"M2", "10 . 0 . 0 . 2", "GLOBAL", "10 . 0 . 0 . 254", "All in Channel", " 255 Seconds"},
        {"M3", "EMPTY", "255 . 255 . 0 . 0", "10 . 0 . 0 . 254", "Central Site", " 30 Seconds"},
    };
    for (int n = 1; n <= 3; ++n)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(fg.TextMatrix(n, c), expected[n - 1][c]) << "row " << n << " col " << c;
    // The central member's own targets cell is greyed; the others show the normal background.
    EXPECT_EQ(fg.CellBackColor(2, 4), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(fg.CellBackColor(1, 4), fg.BackColor());
    // Every bit handled is cleared.
    EXPECT_EQ(CurrentChannel.ChangeBits, 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(CurrentChannel.Members[n].RowBits, 0);
    // The editor columns are at least as wide as their editors; wider where a text needs it.
    EXPECT_GE(fg.ColWidth(1), w.IpHostBox()->width());
    EXPECT_GE(fg.ColWidth(2), w.IpSubCombo()->width());
    EXPECT_GE(fg.ColWidth(5), w.HbCombo()->width());
    // The refresh column must also fit its widest text, not only the combo that edits it.
    EXPECT_GT(fg.ColWidth(5), fg.fontMetrics().horizontalAdvance(" 255 Seconds"));
    EXPECT_EQ(fg.RowHeight(1), w.IpHostBox()->height());
}

TEST_F(Painter, MulticastShowsEveryTargetAsAllInChannelOnTheFixedColour)
{
    fMainAlone& w = paint(3, IpModeCode::Multicast);
    for (int n = 1; n <= 3; ++n)
        CurrentChannel.Members[n].Targets = 1;
    for (int n = 1; n <= 3; ++n)
        CurrentChannel.Members[n].RowBits |= RowBit::Targets;
    RefreshChannelView(w, true);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(w.fg()->TextMatrix(n, 4), "All in Channel");
        EXPECT_EQ(w.fg()->CellBackColor(n, 4), w.fg()->BackColorFixed());
    }
    EXPECT_EQ(w.ComboIPMode()->currentText(), "Multicast");
    EXPECT_TRUE(w.IpMulticastBox()->isEnabled());
}

TEST_F(Painter, RefusedWhileBusyAndTheBitsWaitForTheNextRepaint)
{
    fMainAlone& w = paint(2);
    CurrentChannel.Members[1].Name = "Renamed";
    CurrentChannel.Members[1].RowBits = RowBit::Name;
    // While busy, the refresh must leave the grid, the pending RowBits and Changed untouched. The
    // kept bit is what lets the later refresh repaint the name.
    ViewBusy = true;
    RefreshChannelView(w, false);
    EXPECT_EQ(w.fg()->TextMatrix(1, 0), "M1");
    EXPECT_EQ(CurrentChannel.Members[1].RowBits, RowBit::Name);
    EXPECT_EQ(CurrentChannel.Changed, 0);
    ViewBusy = false;
    RefreshChannelView(w, false);
    EXPECT_EQ(w.fg()->TextMatrix(1, 0), "Renamed");
    EXPECT_FALSE(ViewBusy);
}

TEST_F(Painter, KeepChangedLeavesTheFlagAndAnEditMarksChangedAndUnknown)
{
    fMainAlone& w = paint(3);
    // With KeepChanged true, even a repaint of every channel-wide part leaves Changed as it was,
    // whether it was 0 or 1.
    for (std::uint8_t before : {std::uint8_t{0}, std::uint8_t{1}}) {
        CurrentChannel.Changed = before;
        CurrentChannel.ChangeBits = ChangeBit::AllChannelWide;  // the central text raises its own handling
        RefreshChannelView(w, true);
        EXPECT_EQ(CurrentChannel.Changed, before);
    }
    CurrentChannel.Changed = 0;
    CurrentChannel.Members[2].HostIp = MakeIp(10, 0, 0, 99);
    CurrentChannel.Members[2].RowBits = RowBit::HostIp;
    // A repaint without KeepChanged, caused by a host edit, sets Changed and marks only that
    // member's DownLoaded as 2.
    RefreshChannelView(w, false);
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_EQ(CurrentChannel.Members[2].DownLoaded, 2);
    EXPECT_EQ(CurrentChannel.Members[1].DownLoaded, 3);  // not repainted, not touched
    EXPECT_EQ(w.fg()->TextMatrix(2, 1), "10 . 0 . 0 . 99");
}

TEST_F(Painter, TheSeventhMemberScrollsTheLastRowToTheTop)
{
    writeChannel("Alpha", 6);
    fMainAlone& w = loadStandAlone();
    // A 100-pixel grid shows only a few rows, and DoEvents lets the layout settle before TopRow is
    // read.
    w.fg()->setFixedHeight(100);  // room for a few rows only
    DoEvents();
    EXPECT_EQ(w.fg()->TopRow(), 1);
    CurrentChannel.MemberCount = 7;
    CurrentChannel.Members[7].Name = "M7";
    CurrentChannel.Members[7].RowBits = RowBit::WholeRow;
    RefreshChannelView(w, false);
    // Eight rows: the header and seven members.
    EXPECT_EQ(w.fg()->Rows(), 8);
    EXPECT_EQ(w.fg()->TextMatrix(7, 0), "M7");
    EXPECT_GT(w.fg()->TopRow(), 1);
    // The new last row is in view.
    const QRect last = w.fg()->visualRect(w.fg()->model()->index(6, 0));
    EXPECT_TRUE(w.fg()->viewport()->rect().contains(last.topLeft()));
}

TEST_F(Painter, SyncPicturesFollowEachMembersState)
{
    writeChannel("Alpha", 5);
    fMainAlone& w = loadStandAlone();
    // Stand-alone, a member's state is the stored one.
    const struct {
        int stored;
        // Each case holds a reference to one of the shared picture-name constants, not a copy.
        const QString& picture;
    } cases[] = {{3, PictureInSync}, {5, PictureFactoryInSync}, {4, PictureFactory}, {1, PictureOutOfSync},
                 {2, PictureOutOfSync}};
    for (int n = 1; n <= 5; ++n) {
        CurrentChannel.Members[n].DownLoaded = static_cast<std::int16_t>(cases[n - 1].stored);
        CurrentChannel.Members[n].RowBits = RowBit::SyncPicture;
    }
    RefreshChannelView(w, true);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const QPixmap expected = SyncPicture(cases[n - 1].picture);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(CurrentChannel.Members[n].SyncStatus, cases[n - 1].stored);
        EXPECT_EQ(w.fg()->CellPicture(n, 6).toImage(), expected.toImage());
        // Column 6 is the IP Sync column; its picture is centred at the top of the cell.
        EXPECT_EQ(w.fg()->CellPictureAlignment(n, 6), GridAlign::CenterTop);
    }
}

TEST_F(Painter, ChannelPictureFollowsTheModesRule)
{
    // Plug-in mode: in sync only when every member is in state 3 (5 does not count).
    fMainAlone& w = paint(0);
    // Writes the given states to members 1..n and sets MemberCount to n, so {3, 3, 3} makes three
    // members.
    auto setStates = [](std::initializer_list<int> states) {
        int n = 0;
        for (int s : states) {
            ++n;
            CurrentChannel.Members[n].SyncStatus = static_cast<std::uint8_t>(s);
        }
        CurrentChannel.MemberCount = static_cast<std::int16_t>(n);
    };
    RefreshChannelView(w, true);
    // With no members the channel counts as in sync.
    EXPECT_EQ(picture(w), "LgInSnc.bmp");  // no members
    EXPECT_FALSE(w.LgSync()->pixmap().isNull());
    // The record is reset so nothing from the window's own channel survives into the cases.
    CurrentChannel = ChannelRecord{};
    setStates({3, 3, 3});
    for (int n = 1; n <= 3; ++n)
        CurrentChannel.Members[n].HostIp = MakeIp(10, 0, 0, static_cast<std::uint8_t>(n));
    // Without a device the members cannot be asked: the states stand as computed before.
    RefreshChannelView(w, true);
    EXPECT_EQ(picture(w), "LgInSnc.bmp");
    // A single member in state 5 is enough to turn the channel picture out of sync.
    CurrentChannel.Members[2].SyncStatus = 5;
    RefreshChannelView(w, true);
    EXPECT_EQ(picture(w), "LgOutSnc.bmp");
}

TEST_F(Painter, StandAloneChannelPictureDependsOnEditsAndStoredStates)
{
    writeChannel("Alpha", 2);
    fMainAlone& w = loadStandAlone();
    // The start marked every member unknown; the next repaint shows it.
    RefreshChannelView(w, true);
    EXPECT_EQ(picture(w), "LgOutSnc.bmp");
    for (int n = 1; n <= 2; ++n)
        CurrentChannel.Members[n].DownLoaded = n == 1 ? 1 : 3;  // 1 and 3 count as known
    RefreshChannelView(w, true);
    EXPECT_EQ(picture(w), "LgInSnc.bmp");
    // An unsaved edit turns the picture out of sync even when every stored state is known.
    CurrentChannel.Changed = 1;
    RefreshChannelView(w, true);
    EXPECT_EQ(picture(w), "LgOutSnc.bmp");
}

TEST_F(Painter, CommissionedColoursTheNameCellInPlugInModeOnly)
{
    fMainAlone& w = paint(2);
    TestNetwork network(TwoUnits());
    CurrentChannel.Members[1].Device = network.device("On");
    CurrentChannel.Members[2].Device = network.device("Off");
    CurrentChannel.Members[1].RowBits = RowBit::Name;
    CurrentChannel.Members[2].RowBits = RowBit::Name;
    RefreshChannelView(w, true);
    // Commissioned gives pure green, and not commissioned gives pale yellow.
    EXPECT_EQ(w.fg()->CellBackColor(1, 0), QColor(0, 255, 0));
    EXPECT_EQ(w.fg()->CellBackColor(2, 0), QColor(255, 255, 200));
    // The devices are cleared before the network leaves scope, so the global channel keeps none of
    // its devices.
    CurrentChannel.Members[1].Device = {};
    CurrentChannel.Members[2].Device = {};
}

TEST_F(Painter, ClearGridEmptiesRowsAndMembersAndKeepsTheHeader)
{
    fMainAlone& w = paint(0);
    // On a grid with only the header row, ClearGrid has no rows to remove and must still leave a
    // one-row grid.
    ClearGrid(w);  // only the header: nothing to remove
    EXPECT_EQ(w.fg()->Rows(), 1);
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    MakeChannel("Chan", 4, IpModeCode::UnicastReplicated, "<none>");
    RefreshChannelView(w, true);
    CurrentChannel.Changed = 1;
    ClearGrid(w);
    EXPECT_EQ(w.fg()->Rows(), 1);
    EXPECT_EQ(w.fg()->TextMatrix(0, 0), "Member Name");
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    EXPECT_TRUE(CurrentChannel.Members[1].Name.isEmpty());
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, IpAddress{});
    EXPECT_EQ(CurrentChannel.Members[1].MacRefresh, 0);  // a fresh slot: nothing of the member stays
    // ClearGrid empties the members but does not reset the unsaved-changes flag.
    EXPECT_EQ(CurrentChannel.Changed, 1);
}
