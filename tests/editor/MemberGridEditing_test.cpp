// Editing members in the main window's grid: the editors laid over the cells, the Targets list,
// the popup, the double click and the member commands, driven with real keys and clicks.

#include "tests/editor/MainWindowFixture.h"

#include "tests/editor/MemberPopup.h"

#include "core/Addresses.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "tests/support/TestNetwork.h"
#include "editor/ChannelViewPainter.h"
#include "editor/HbCombo.h"
#include "editor/IpBoxLarge.h"
#include "editor/MemberGridEditing.h"
#include "editor/fAddMember.h"
#include "editor/fNewChannel.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Types a script into whatever has the focus, one key at a time ("\r" is Enter, "\t" Tab).
void TypeKeys(const QString& script)
{
    for (const QChar c : script) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        if (c == QLatin1Char('\r'))
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(target, Qt::Key_Tab);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}

constexpr int ColName = 0;
constexpr int ColHost = 1;
constexpr int ColMask = 2;
constexpr int ColGateway = 3;
constexpr int ColTargets = 4;
constexpr int ColMacRefresh = 5;
constexpr int ColSync = 6;

// Two units: one commissioned, one not.
QJsonObject TwoUnits()
{
    return TestNetwork::OneChannel({QJsonObject{{"name", "On"}, {"commissioned", true}, {"neuronId", "04A1B2C3D401"}},
                                    QJsonObject{{"name", "Off"}, {"commissioned", false}}});
}

class GridEditing : public MainWindowFixture {
protected:
    // A stand-alone window, shown and active, on a channel file of `members` members M1..Mn
    // (hosts 10.0.0.n, gateway 10.0.0.254, MAC refresh 30 s).
    fMainAlone& open(int members, IpModeCode mode = IpModeCode::UnicastReplicated,
                     const QString& central = QStringLiteral("<none>"))
    {
        writeChannel(QStringLiteral("Chan"), members, mode, central);
        fMainAlone& w = loadStandAlone();
        activate(w);
        return w;
    }
    static void activate(fMainAlone& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static FlexGrid& grid(fMainAlone& w) { return *w.fg(); }
    // Makes a cell current with the grid holding the focus, as after a click on it.
    static void select(fMainAlone& w, int row, int col)
    {
        grid(w).setFocus();
        grid(w).setRow(row);
        grid(w).setCol(col);
    }
    static QPoint centre(fMainAlone& w, int row, int col) { return grid(w).CellRect(row, col).center(); }
    static QPoint inViewport(fMainAlone& w, const QPoint& p) { return grid(w).viewport()->mapFrom(&grid(w), p); }
    static void click(fMainAlone& w, int row, int col, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid(w).viewport(), button, mods, inViewport(w, centre(w, row, col)));
    }
    // A press and release, then the double click and its release, as the window system sends them.
    static void doubleClick(fMainAlone& w, int row, int col)
    {
        click(w, row, col);
        QTest::mouseDClick(grid(w).viewport(), Qt::LeftButton, {}, inViewport(w, centre(w, row, col)));
    }
    static IpBoxLarge& hostBox(fMainAlone& w) { return *qobject_cast<IpBoxLarge*>(w.IpHostBox()); }
    static QStringList octets(IpBoxLarge& box)
    {
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << box.N1(i)->text();
        return texts;
    }
    static QStringList names(fMainAlone& w)
    {
        QStringList list;
        for (int r = 1; r < grid(w).Rows(); ++r)
            list << grid(w).TextMatrix(r, ColName);
        return list;
    }
    static QStringList centralList(fMainAlone& w)
    {
        QStringList list;
        for (int i = 0; i < w.ComboIPCentral()->count(); ++i)
            list << w.ComboIPCentral()->itemText(i);
        return list;
    }
    static void popupClose(fMainAlone& w) { w.MenuPopup()->hide(); }
    // Opens the mask editor on member `row` with F2, then its "Global" list with Alt+Down, as a
    // user does; the list, open.
    static QComboBox* openMaskList(fMainAlone& w, int row)
    {
        select(w, row, ColMask);
        QTest::keyClick(&grid(w), Qt::Key_F2);
        EXPECT_TRUE(w.IpSubCombo()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        auto* list = w.IpSubCombo()->findChild<QComboBox*>(QStringLiteral("Combo1"));
        EXPECT_TRUE(list && list->view()->isVisible());
        return list;
    }

    // The next modal member dialog gets `name` typed into its box and Enter; with `cancel` its
    // Cancel button is clicked afterwards when it is still open.
    static void answerNextDialog(const char* className, const QString& name, bool cancel = false)
    {
        OnNextModal(className, [name, cancel](QDialog& dialog) {
            auto* box = dialog.findChild<QLineEdit*>();
            QTest::keyClicks(box, name);
            QTest::keyClick(box, Qt::Key_Return);
            if (cancel && dialog.isVisible())
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
        });
    }
};

}  // namespace

TEST_F(GridEditing, ADigitOnAHostCellOpensTheBoxOverTheCellWithTheDigitAsFirstInput)
{
    fMainAlone& w = open(3);
    select(w, 2, ColHost);
    QTest::keyClick(&grid(w), Qt::Key_7);

    IpBoxLarge& box = hostBox(w);
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(box.geometry().topLeft(), grid(w).CellRect(2, ColHost).topLeft());
    EXPECT_EQ(box.width(), grid(w).ColWidth(ColHost));
    EXPECT_EQ(octets(box), (QStringList{"7", "0", "0", "2"}));  // the 7, then the member's address
    EXPECT_EQ(w.PendingDigit, 0);

    // The rest of the address, then Enter: stored, painted, and the focus back in the grid.
    TypeKeys(QStringLiteral(".1.1.9\r"));
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(7, 1, 1, 9));
    EXPECT_EQ(grid(w).TextMatrix(2, ColHost), QStringLiteral("7 . 1 . 1 . 9"));
    EXPECT_EQ(CurrentChannel.Changed, 1);
    EXPECT_FALSE(box.isAncestorOf(QApplication::focusWidget()));  // on to the next control
    EXPECT_EQ(grid(w).Row(), 2);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(GridEditing, OtherWaysOfStartingAnEditReplayNoKey)
{
    fMainAlone& w = open(3);
    struct Start {
        const char* how;
        std::function<void()> run;
    };
    const Start starts[] = {
        {"F2", [&] { QTest::keyClick(&grid(w), Qt::Key_F2); }},
        {"letter", [&] { QTest::keyClick(&grid(w), Qt::Key_A); }},
        {"shifted digit", [&] { QTest::keyClick(&grid(w), Qt::Key_7, Qt::ShiftModifier); }},
        {"click on the current cell", [&] { click(w, 3, ColHost); }},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.how);
        select(w, 3, ColHost);
        s.run();
        ASSERT_TRUE(hostBox(w).isVisible());
        EXPECT_EQ(octets(hostBox(w)), (QStringList{"10", "0", "0", "3"}));
        TypeKeys(QStringLiteral("\t\t\t\r"));  // leave it unchanged
        EXPECT_FALSE(hostBox(w).isVisible());
        EXPECT_EQ(CurrentChannel.Members[3].HostIp, MakeIp(10, 0, 0, 3));
    }
}

TEST_F(GridEditing, EveryEditorColumnStoresItsFieldAndPaintsItsCell)
{
    fMainAlone& w = open(2);
    select(w, 1, ColGateway);
    QTest::keyClick(&grid(w), Qt::Key_1);
    TypeKeys(QStringLiteral("0.0.0.1\r"));
    EXPECT_EQ(CurrentChannel.Members[1].Gateway, MakeIp(10, 0, 0, 1));
    EXPECT_EQ(grid(w).TextMatrix(1, ColGateway), QStringLiteral("10 . 0 . 0 . 1"));

    select(w, 2, ColMacRefresh);
    QTest::keyClick(&grid(w), Qt::Key_9);
    auto* hb = qobject_cast<HbCombo*>(w.HbCombo());
    ASSERT_TRUE(hb->isVisible());
    EXPECT_EQ(hb->Text1()->text(), QStringLiteral("9"));
    TypeKeys(QStringLiteral("0\r"));
    EXPECT_FALSE(hb->isVisible());
    EXPECT_EQ(CurrentChannel.Members[2].MacRefresh, 90);
    EXPECT_EQ(grid(w).TextMatrix(2, ColMacRefresh), QStringLiteral(" 90 Seconds"));

    select(w, 2, 2);  // subnet mask, left unchanged
    QTest::keyClick(&grid(w), Qt::Key_F2);
    ASSERT_TRUE(w.IpSubCombo()->isVisible());
    EXPECT_EQ(w.IpSubCombo()->property("IpValue").toString(), QStringLiteral("255 . 255 . 255 . 0"));
    EXPECT_EQ(w.IpSubCombo()->property("IpGlobal").toString(), QStringLiteral("255 . 255 . 255 . 0"));
}

// "Global" taken on the mask's drop-down with Tab or Enter, its list closed again, is stored into
// the member and saved as a pick from the list is.
TEST_F(GridEditing, GlobalTakenWithTabOrEnterOnTheMasksDropDownIsStoredAndSaved)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        fMainAlone& w = open(2);
        select(w, 2, ColMask);
        TypeKeys(QStringLiteral("2552550.0\r"));  // a field of three digits moves on by itself
        ASSERT_EQ(CurrentChannel.Members[2].SubnetMask, MakeIp(255, 255, 0, 0));
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        ASSERT_EQ(CurrentChannel.Changed, 0);

        QComboBox* list = openMaskList(w, 2);
        ASSERT_NE(list, nullptr);
        QTest::keyClick(list->view(), Qt::Key_Escape);  // and closes again, nothing picked
        ASSERT_FALSE(list->view()->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), list);
        QTest::keyClick(list, key);

        EXPECT_FALSE(w.IpSubCombo()->isVisible());
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(CurrentChannel.Members[2].SubnetMask, MakeIp(255, 255, 255, 0));
        EXPECT_EQ(grid(w).TextMatrix(2, ColMask), QStringLiteral("GLOBAL"));
        EXPECT_EQ(CurrentChannel.Changed, 1);
        QTest::mouseClick(w.bSave(), Qt::LeftButton);
        QFile file(channelPath(QStringLiteral("Chan")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("MemberIPMask:255 . 255 . 255 . 0,2"))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("255 . 255 . 0 . 0"))) << qPrintable(text);
    }
}

// A channel whose own mask is 0.0.0.0 has none to give: "Global" picked from the mask's list, or
// taken with Tab or Enter on the closed list, leaves the member's mask as it was and sets nothing.
TEST_F(GridEditing, GlobalTakenWhileTheChannelHasNoMaskOfItsOwnSetsNothing)
{
    MakeChannel(QStringLiteral("Chan"), 2, IpModeCode::UnicastReplicated, NoCentralMember);
    CurrentChannel.GlobalIpMask = IpAddress{};
    ASSERT_TRUE(SaveChannelFile(channelPath(QStringLiteral("Chan"))));
    CurrentChannel = ChannelRecord{};
    const struct {
        const char* how;
        bool pick;  // Enter in the open list; otherwise the list closes first
        Qt::Key key;
    } cases[] = {{"picked", true, Qt::Key_Return}, {"Enter", false, Qt::Key_Return}, {"Tab", false, Qt::Key_Tab}};
    for (const auto& [how, pick, key] : cases) {
        SCOPED_TRACE(how);
        fMainAlone& w = loadStandAlone();
        activate(w);
        ASSERT_EQ(CurrentChannel.GlobalIpMask, IpAddress{});
        const QString shown = grid(w).TextMatrix(2, ColMask);
        QComboBox* list = openMaskList(w, 2);
        ASSERT_NE(list, nullptr);
        if (!pick) {
            QTest::keyClick(list->view(), Qt::Key_Escape);  // closed again, nothing picked
            ASSERT_EQ(QApplication::focusWidget(), list);
        }
        QTest::keyClick(pick ? static_cast<QWidget*>(list->view()) : list, key);

        EXPECT_FALSE(w.IpSubCombo()->isVisible());
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
        EXPECT_EQ(CurrentChannel.Members[2].SubnetMask, MakeIp(255, 255, 255, 0));
        EXPECT_EQ(grid(w).TextMatrix(2, ColMask), shown);
        EXPECT_EQ(CurrentChannel.Changed, 0);
        fMainAlone::unload();
        FlushDeletes();
    }
}

TEST_F(GridEditing, AnInvalidOrDuplicateAddressKeepsTheFocusInTheEditorAndStoresNothing)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"10.0.0.1", "This IP address has already been used!"},  // member 1's host
        {"224", "The FIRST entry of the IP is invalid"},
        {"10.0.0.0", "The FORTH entry of the IP is invalid"},
    };
    fMainAlone& w = open(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        select(w, 2, ColHost);
        QTest::keyClick(&grid(w), Qt::Key_F2);
        ASSERT_TRUE(hostBox(w).isVisible());
        TypeKeys(QString::fromLatin1(c.typed));
        // Leaving by a click on another member's cell.
        click(w, 3, ColGateway);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Invalid IP"));
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QString::fromLatin1(c.message)));
        EXPECT_TRUE(hostBox(w).isVisible());
        EXPECT_TRUE(hostBox(w).isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(grid(w).Row(), 2);  // the click did not move to the other member
        EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 2));
        EXPECT_EQ(grid(w).TextMatrix(2, ColHost), QStringLiteral("10 . 0 . 0 . 2"));
        EXPECT_EQ(CurrentChannel.Changed, 0);

        // A valid address then leaves with the same click.
        hostBox(w).N1(0)->setFocus();
        TypeKeys(QStringLiteral("10.0.0.22"));
        boxes.clear();
        click(w, 3, ColGateway);
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_FALSE(hostBox(w).isVisible());
        EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 22));
        EXPECT_EQ(grid(w).Row(), 3);
        CurrentChannel.Members[2].HostIp = MakeIp(10, 0, 0, 2);
        CurrentChannel.Members[2].RowBits |= RowBit::HostIp;
        RefreshChannelView(w, true);
        CurrentChannel.Changed = 0;
    }
}

TEST_F(GridEditing, TargetsAreEditedInTheGridsListExceptForTheCentralMemberOrWithoutCentralSite)
{
    fMainAlone& w = open(3, IpModeCode::UnicastReplicated, QStringLiteral("M2"));
    ASSERT_TRUE(w.ComboIPCentral()->isEnabled());
    // The central member's targets, the name and the sync picture are never edited in the grid.
    for (const int col : {ColTargets, ColName, ColSync}) {
        select(w, 2, col);
        QTest::keyClick(&grid(w), Qt::Key_A);
        EXPECT_EQ(grid(w).CellEditor(), nullptr) << col;
    }
    select(w, 1, ColTargets);
    QTest::keyClick(&grid(w), Qt::Key_A);
    auto* list = qobject_cast<QComboBox*>(grid(w).CellEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), QStringLiteral("All in Channel"));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(CurrentChannel.Members[1].Targets, 0);
    EXPECT_EQ(grid(w).TextMatrix(1, ColTargets), QStringLiteral("All in Channel"));
    EXPECT_EQ(CurrentChannel.Changed, 1);

    // Without a central site (multicast) no targets cell can be edited.
    fMainAlone::unload();
    FlushDeletes();
    fMainAlone& m = open(3, IpModeCode::Multicast);
    ASSERT_FALSE(m.ComboIPCentral()->isEnabled());
    select(m, 1, ColTargets);
    QTest::keyClick(&grid(m), Qt::Key_C);
    EXPECT_EQ(grid(m).CellEditor(), nullptr);
}

// An edit that changes what other units are to hold (a host address their target lists take,
// the central site they send to) repaints their sync cells and stores them "Unknown" (2) in the
// saved file, as it does the edited member; a member whose configuration stays as it was keeps
// its stored state. Every member starts downloaded (3), as the channel file says.
TEST_F(GridEditing, AnEditMarksUnknownEveryMemberWhoseConfigurationItChanges)
{
    const auto typeHost = [](int row, const char* lastOctet) {
        return [row, lastOctet](fMainAlone& w) {
            select(w, row, ColHost);
            QTest::keyClick(&grid(w), Qt::Key_1);
            TypeKeys(QStringLiteral("0.0.0.%1\r").arg(lastOctet));
            ASSERT_EQ(CurrentChannel.Members[row].HostIp.b[3], QByteArray(lastOctet).toInt());
        };
    };
    // Rename Member on the member of `row`, chosen with a click on its name.
    const auto rename = [](int row, const char* name) {
        return [row, name](fMainAlone& w) {
            click(w, row, ColName);
            answerNextDialog("fRename", QString::fromLatin1(name));
            w.menuAction("MenuRename")->trigger();
            ASSERT_EQ(CurrentChannel.Members[row].Name, QString::fromLatin1(name));
        };
    };
    const IpModeCode unicast = IpModeCode::UnicastReplicated;
    const struct {
        const char* what;
        IpModeCode mode;
        const char* central;
        std::function<void(fMainAlone&)> edit;
        QList<int> stored;  // M1, M2, ...
    } cases[] = {
        {"the central site's host", unicast, "M2", typeHost(2, "102"), {2, 2, 2, 2}},
        {"another member's host", unicast, "M2", typeHost(3, "103"), {2, 2, 2, 2}},
        {"another central site picked", unicast, "M2",
         [](fMainAlone& w) {
             w.ComboIPCentral()->setFocus();
             QTest::keyClick(w.ComboIPCentral(), Qt::Key_Down);  // M2 to M3
             ASSERT_EQ(CurrentChannel.CentralMember, "M3");
         },
         {2, 3, 2, 2}},
        {"another central site typed", unicast, "M2",
         [](fMainAlone& w) {
             w.ComboIPCentral()->lineEdit()->clear();
             QTest::keyClicks(w.ComboIPCentral()->lineEdit(), QStringLiteral("M3"));
         },
         {2, 3, 2, 2}},
        // The entry ends with Tab, or with the Save that follows it: a name typed over the
        // central site that ends as it began changes no unit's configuration.
        {"the same central site typed again", unicast, "M2", [](fMainAlone& w) { TypeCentralSite(w, "M2"); },
         {3, 3, 3, 3}},
        {"another central site typed, then the old one again", unicast, "M2",
         [](fMainAlone& w) {
             QLineEdit* text = w.ComboIPCentral()->lineEdit();
             QTest::mouseClick(text, Qt::LeftButton);
             text->selectAll();
             QTest::keyClicks(text, QStringLiteral("M3"));
             QTest::keyClick(text, Qt::Key_Backspace);
             QTest::keyClicks(text, QStringLiteral("2"));
         },
         {3, 3, 3, 3}},
        // A rename changes the name the central site is found by.
        {"the central member renamed", unicast, "M2", rename(2, "X2"), {2, 2, 2, 2}},
        {"a member renamed to the central site's name", unicast, "M9", rename(3, "M9"), {2, 2, 2, 2}},
        {"a member renamed that no list finds by name", unicast, "M2", rename(4, "M7"), {3, 3, 3, 2}},
        {"a host in multicast mode", IpModeCode::Multicast, "<none>", typeHost(2, "102"), {2, 2, 2, 2}},
        {"the last member deleted in multicast mode", IpModeCode::Multicast, "<none>",
         [](fMainAlone& w) { ChooseMemberCommand(w, 4, "MenuSDeleteMember"); }, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fMainAlone& w = open(4, c.mode, QString::fromLatin1(c.central));
        // The window's start leaves every member "Unknown"; the channel read again holds the
        // file's states.
        w.menuAction("MenuSReload")->trigger();
        for (int r = 1; r <= 4; ++r) {
            ASSERT_EQ(CurrentChannel.Members[r].DownLoaded, 3);
            grid(w).setCellPicture(r, ColSync, QPixmap());
        }

        c.edit(w);
        QTest::mouseClick(w.bSave(), Qt::LeftButton);

        QList<int> unknown;
        for (int n = 1; n <= c.stored.size(); ++n)
            if (c.stored[n - 1] == 2)
                unknown << n;
        QList<int> repainted;
        for (int r = 1; r <= CurrentChannel.MemberCount; ++r)
            if (!grid(w).CellPicture(r, ColSync).isNull())
                repainted << r;
        EXPECT_EQ(repainted, unknown);
        QFile file(channelPath(QStringLiteral("Chan")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<int> stored;
        const QRegularExpression line(QStringLiteral("DownLoaded:(\\d+),"));
        for (auto it = line.globalMatch(QString::fromLatin1(file.readAll())); it.hasNext();)
            stored << it.next().captured(1).toInt();
        EXPECT_EQ(stored, c.stored);
        fMainAlone::unload();
        FlushDeletes();
    }
}

TEST_F(GridEditing, DeletingABlockClosesTheGapAndRebuildsTheCentralList)
{
    fMainAlone& w = open(5, IpModeCode::UnicastReplicated, QStringLiteral("M4"));
    click(w, 2, ColName);
    click(w, 3, ColName, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(grid(w).RowSel(), 2);
    w.menuAction("MenuSDeleteMember")->trigger();

    EXPECT_EQ(CurrentChannel.MemberCount, 3);
    EXPECT_EQ(names(w), (QStringList{"M1", "M4", "M5"}));
    EXPECT_EQ(grid(w).TextMatrix(2, ColHost), QStringLiteral("10 . 0 . 0 . 4"));
    EXPECT_EQ(CurrentChannel.Members[3].HostIp, MakeIp(10, 0, 0, 5));
    EXPECT_EQ(centralList(w), (QStringList{"<none>", "M1", "M4", "M5"}));
    // The central site stays, and so do the members' target rules.
    EXPECT_EQ(w.ComboIPCentral()->currentText(), QStringLiteral("M4"));
    EXPECT_EQ(CurrentChannel.CentralMember, QStringLiteral("M4"));
    EXPECT_EQ(CurrentChannel.Members[1].Targets, 1);
    EXPECT_EQ(CurrentChannel.Members[2].Targets, 0);
    // Every target list changed.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(CurrentChannel.Members[n].DownLoaded, 2) << n;
    EXPECT_EQ(CurrentChannel.Changed, 1);
}

TEST_F(GridEditing, DeletingTheCentralMemberLeavesNoneAndEveryMemberSendingToAll)
{
    fMainAlone& w = open(3, IpModeCode::UnicastReplicated, QStringLiteral("M2"));
    select(w, 2, ColName);
    w.menuAction("MenuSDeleteMember")->trigger();
    EXPECT_EQ(names(w), (QStringList{"M1", "M3"}));
    EXPECT_EQ(w.ComboIPCentral()->currentText(), QStringLiteral("<none>"));
    EXPECT_EQ(CurrentChannel.CentralMember, QStringLiteral("<none>"));
    EXPECT_EQ(CurrentChannel.Members[1].Targets, 0);
    EXPECT_EQ(CurrentChannel.Members[2].Targets, 0);
}

TEST_F(GridEditing, DeletingTheOnlyMemberLeavesAnEmptyRowThatCannotBeEdited)
{
    fMainAlone& w = open(1, IpModeCode::Multicast);
    select(w, 1, ColHost);
    w.menuAction("MenuSDeleteMember")->trigger();
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    ASSERT_EQ(grid(w).Rows(), 2);
    for (int c = ColName; c <= ColMacRefresh; ++c)
        EXPECT_EQ(grid(w).TextMatrix(1, c), QString()) << c;
    EXPECT_EQ(centralList(w), (QStringList{"<none>"}));

    // Nothing more to delete, rename or edit there.
    w.menuAction("MenuSDeleteMember")->trigger();
    w.menuAction("MenuRename")->trigger();
    select(w, 1, ColHost);
    QTest::keyClick(&grid(w), Qt::Key_5);
    EXPECT_FALSE(hostBox(w).isVisible());
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    EXPECT_EQ(grid(w).Rows(), 2);
}

TEST_F(GridEditing, AddAndRenameThroughTheWindowRefuseDuplicatesInOtherCase)
{
    fMainAlone& w = open(2, IpModeCode::UnicastReplicated);
    answerNextDialog("fAddMember", QStringLiteral("m1"), true);
    QTest::mouseClick(w.bAddMember(), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Duplicate Member Name!"));
    EXPECT_EQ(CurrentChannel.MemberCount, 2);

    answerNextDialog("fAddMember", QStringLiteral("Pump"));
    QTest::mouseClick(w.bAddMember(), Qt::LeftButton);
    EXPECT_EQ(names(w), (QStringList{"M1", "M2", "Pump"}));
    EXPECT_EQ(grid(w).TextMatrix(3, ColHost), QStringLiteral("EMPTY"));
    EXPECT_EQ(centralList(w), (QStringList{"<none>", "M1", "M2", "Pump"}));
    EXPECT_EQ(CurrentChannel.Changed, 1);
    activate(w);

    // Rename from the popup: another member's name in other case is refused, its own accepted.
    boxes.clear();
    click(w, 2, ColHost, Qt::RightButton);
    EXPECT_EQ(grid(w).Row(), 2);
    EXPECT_TRUE(w.MenuPopup()->isVisible());
    popupClose(w);
    answerNextDialog("fRename", QStringLiteral("PUMP"), true);
    w.menuAction("MenuRename")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Can Not Change!"));
    answerNextDialog("fRename", QStringLiteral("m2"));
    w.menuAction("MenuRename")->trigger();
    EXPECT_EQ(names(w), (QStringList{"M1", "m2", "Pump"}));
}

TEST_F(GridEditing, NinetySixMembersFillTheChannelAndAddRefusesThe97th)
{
    fMainAlone& w = open(95);
    answerNextDialog("fAddMember", QStringLiteral("Last"));
    QTest::mouseClick(w.bAddMember(), Qt::LeftButton);
    ASSERT_EQ(CurrentChannel.MemberCount, 96);
    EXPECT_EQ(grid(w).Rows(), 97);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    QTest::mouseClick(w.bAddMember(), Qt::LeftButton);  // no dialog: a notice
    EXPECT_EQ(CurrentChannel.MemberCount, 96);
    EXPECT_EQ(grid(w).Rows(), 97);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Notice!"));
    EXPECT_EQ(boxes.boxes()[0].text, MemberTableFullText);
    EXPECT_EQ(boxes.beeps(), 1);
}

TEST_F(GridEditing, RightClickSelectsTheRowAndEnablesDeviceCommandsForCommissionedPlugInMembers)
{
    fMainAlone& w = loadPlugIn();
    MakeChannel(QStringLiteral("Chan"), 3, IpModeCode::Multicast, QStringLiteral("<none>"));
    TestNetwork network(TwoUnits());
    CurrentChannel.Members[1].Device = network.device("On");
    CurrentChannel.Members[2].Device = network.device("Off");
    RefreshChannelView(w, true);
    activate(w);

    struct Case {
        int row;
        bool enabled;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, false}}) {
        SCOPED_TRACE(c.row);
        click(w, c.row, ColGateway, Qt::RightButton);
        EXPECT_TRUE(w.MenuPopup()->isVisible());
        EXPECT_EQ(grid(w).Row(), c.row);
        EXPECT_EQ(grid(w).Col(), ColName);
        for (const char* item : {"MenuSWink", "MenuSPulse", "MenuSReboot"})
            EXPECT_EQ(w.menuAction(item)->isEnabled(), c.enabled) << item;
        popupClose(w);
    }
    // Below the last row: the current row stays.
    QTest::mouseClick(grid(w).viewport(), Qt::RightButton, {}, QPoint(5, grid(w).viewport()->height() - 2));
    EXPECT_TRUE(w.MenuPopup()->isVisible());
    EXPECT_EQ(grid(w).Row(), 3);
    popupClose(w);
    CurrentChannel.Members[1].Device = {};
    CurrentChannel.Members[2].Device = {};
}

TEST_F(GridEditing, StandAloneKeepsTheDeviceCommandsOffAndAGridWithoutMembersHasNoPopup)
{
    fMainAlone& w = open(2);
    click(w, 1, ColName, Qt::RightButton);
    EXPECT_TRUE(w.MenuPopup()->isVisible());
    for (const char* item : {"MenuSWink", "MenuSPulse", "MenuSReboot"})
        EXPECT_FALSE(w.menuAction(item)->isEnabled()) << item;
    popupClose(w);

    fMainAlone::unload();
    FlushDeletes();
    fMainAlone& empty = open(0);
    QTest::mouseClick(grid(empty).viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(empty.MenuPopup()->isVisible());
}

TEST_F(GridEditing, DoubleClickOnANameIsTheDownloadCommand)
{
    fMainAlone& w = open(2);
    auto* editing = w.findChild<MemberGridEditing*>();
    ASSERT_NE(editing, nullptr);
    QObject::disconnect(editing, &MemberGridEditing::DownloadCommand, &w, nullptr);  // no unit here
    QSignalSpy downloads(editing, &MemberGridEditing::DownloadCommand);
    doubleClick(w, 2, ColName);
    EXPECT_EQ(downloads.count(), 1);
    EXPECT_EQ(grid(w).Row(), 2);
    doubleClick(w, 1, ColGateway);
    EXPECT_EQ(downloads.count(), 1);
}

TEST_F(GridEditing, RoundTripAddThreeTypeTheirAddressesSaveAndReload)
{
    fMainAlone& w = open(0, IpModeCode::Multicast);
    for (const char* name : {"North", "South", "East"}) {
        answerNextDialog("fAddMember", QString::fromLatin1(name));
        QTest::mouseClick(w.bAddMember(), Qt::LeftButton);
    }
    ASSERT_EQ(names(w), (QStringList{"North", "South", "East"}));
    activate(w);
    // Typed as a user does: a field of three digits moves on by itself.
    const char* hosts[] = {"1921681.10", "1921681.11", "10.20.30.40"};
    for (int r = 1; r <= 3; ++r) {
        select(w, r, ColHost);
        TypeKeys(QString::fromLatin1(hosts[r - 1]) + QLatin1Char('\r'));
        ASSERT_FALSE(hostBox(w).isVisible()) << r;
    }
    select(w, 3, ColGateway);
    TypeKeys(QStringLiteral("10.20.30.1\r"));
    select(w, 1, ColMacRefresh);
    TypeKeys(QStringLiteral("45\r"));
    EXPECT_TRUE(boxes.boxes().isEmpty());

    QTest::mouseClick(w.bSave(), Qt::LeftButton);
    EXPECT_EQ(CurrentChannel.Changed, 0);
    QFile file(channelPath(QStringLiteral("Chan")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    for (const char* line : {"Member:North,1", "MemberIP:192 . 168 . 1 . 10,1", "MAC Refresh:45,1", "Member:South,2",
                             "MemberIP:192 . 168 . 1 . 11,2", "Member:East,3", "MemberIP:10 . 20 . 30 . 40,3",
                             "Gateway:10 . 20 . 30 . 1,3"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;

    // Reloading shows the same values from the file.
    w.menuAction("MenuSReload")->trigger();
    ASSERT_EQ(CurrentChannel.MemberCount, 3);
    EXPECT_EQ(names(w), (QStringList{"North", "South", "East"}));
    const QStringList shownHosts = {grid(w).TextMatrix(1, ColHost), grid(w).TextMatrix(2, ColHost),
                                    grid(w).TextMatrix(3, ColHost)};
    EXPECT_EQ(shownHosts, (QStringList{"192 . 168 . 1 . 10", "192 . 168 . 1 . 11", "10 . 20 . 30 . 40"}));
    EXPECT_EQ(grid(w).TextMatrix(3, ColGateway), QStringLiteral("10 . 20 . 30 . 1"));
    EXPECT_EQ(grid(w).TextMatrix(1, ColMacRefresh), QStringLiteral(" 45 Seconds"));
    EXPECT_EQ(CurrentChannel.Members[3].HostIp, MakeIp(10, 20, 30, 40));
    EXPECT_EQ(CurrentChannel.Members[1].MacRefresh, 45);
}

TEST_F(GridEditing, AnOpenEditorIsClosedIntoItsOwnMemberBeforeACommandChangesTheChannel)
{
    // Member 2's host address typed as 10.0.0.77, its editor still open, when a menu command
    // that changes the channel runs: the address goes to Chan's member 2 first, as leaving the
    // cell would store it, and no editor is left over the channel that follows.
    const QString other = projectDir() + QStringLiteral("/../other");
    QDir().mkpath(other);
    MakeChannel(QStringLiteral("Other"), 3, IpModeCode::UnicastReplicated, NoCentralMember);
    ASSERT_TRUE(SaveChannelFile(other + QStringLiteral("/Other.uxp")));
    QFile legacy(projectDir() + QStringLiteral("/more.ux"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write("member9:10.0.0.9\r\n");
    legacy.close();

    const QByteArray storedInChan = "MemberIP:10 . 0 . 0 . 77,2";
    const struct {
        const char* what;
        std::function<void(fMainAlone&)> run;
        const char* channelAfter;
        IpAddress member2After;  // the channel's member 2 after the command (0.0.0.0: no member 2)
    } cases[] = {
        {"Set Project Directory",
         [&](fMainAlone& w) {
             boxes.answer(MsgResult::Yes);  // save Chan
             OnNextModal("fSelectProjectDir", [other](QDialog& dialog) {
                 auto& chooser = static_cast<fSelectProjectDir&>(dialog);
                 chooser.setDir1Path(QDir(other).absolutePath());
                 chooser.OkBtn_Click();
             });
             w.menuAction("SelectProjectDir")->trigger();
         },
         "Other", MakeIp(10, 0, 0, 2)},
        {"New Channel",
         [&](fMainAlone& w) {
             boxes.answer(MsgResult::Yes);  // save Chan
             OnNextModal("fNewChannel", [](QDialog& dialog) {
                 dialog.findChild<QLineEdit*>(QStringLiteral("TextChannel"))->setText(QStringLiteral("Fresh"));
                 QMetaObject::invokeMethod(&dialog, "OKButton_Click");
             });
             w.menuAction("mChannel")->trigger();
         },
         "Fresh", IpAddress{}},
        {"Import",
         [&](fMainAlone& w) {
             fileDialogs.answer(projectDir() + QStringLiteral("/more.ux"));
             w.menuAction("MenuImport")->trigger();
         },
         "Chan", MakeIp(10, 0, 0, 77)},
        {"Reload", [](fMainAlone& w) { w.menuAction("MenuSReload")->trigger(); }, "Chan",
         MakeIp(10, 0, 0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeChannel(QStringLiteral("Chan"), 3);
        fMainAlone& w = loadStandAlone();
        activate(w);
        boxes.clear();
        select(w, 2, ColHost);
        TypeKeys(QStringLiteral("10.0.0.77"));
        ASSERT_TRUE(hostBox(w).isVisible());

        c.run(w);
        EXPECT_FALSE(hostBox(w).isVisible());
        EXPECT_FALSE(hostBox(w).isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(CurrentChannel.Name, QString::fromLatin1(c.channelAfter));
        const auto member2 = [] {
            return CurrentChannel.MemberCount >= 2 ? CurrentChannel.Members[2].HostIp : IpAddress{};
        };
        EXPECT_EQ(member2(), c.member2After);
        if (QString::fromLatin1(c.channelAfter) != QStringLiteral("Chan")) {
            QFile saved(channelPath(QStringLiteral("Chan")));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll().contains(storedInChan));
        }
        // Moving on in the window stores nothing more.
        const std::uint8_t changed = CurrentChannel.Changed;
        w.ComboCChannel()->setFocus();
        EXPECT_EQ(member2(), c.member2After);
        EXPECT_EQ(CurrentChannel.Changed, changed);
        for (const MsgBoxRecord& box : boxes.boxes())
            EXPECT_NE(box.title, QStringLiteral("Invalid IP"));
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
        ProjectDir = projectDir() + QLatin1Char('/');
    }
}

// Member 2's host address typed as 10.0.0.77, its editor still open, when a command saves or
// leaves the channel (a click on a menu leaves the editor open): the address is stored first, as
// leaving the cell stores it, and the file written holds it.
TEST_F(GridEditing, AnOpenEditorIsClosedIntoItsMemberBeforeTheChannelIsSavedOrLeft)
{
    const QString exported = projectDir() + QStringLiteral("/copy.uxp");
    const struct {
        const char* what;
        std::function<void(fMainAlone&)> run;
        QString file;  // the file that must hold the address
        bool ends;     // the window closes
    } cases[] = {
        {"Save Channel menu", [](fMainAlone& w) { w.menuAction("MenuSSave")->trigger(); }, channelPath("Chan"), false},
        {"Save Channel button", [](fMainAlone& w) { w.bSave()->click(); }, channelPath("Chan"), false},
        {"Save Channel As",
         [&](fMainAlone& w) {
             fileDialogs.answer(exported);
             w.menuAction("MenuSSaveAs")->trigger();
         },
         exported, false},
        {"Exit",
         [&](fMainAlone& w) {
             boxes.answer(MsgResult::Yes);
             w.menuAction("MenuExit")->trigger();
         },
         channelPath("Chan"), true},
        {"close box",
         [&](fMainAlone& w) {
             boxes.answer(MsgResult::Yes);
             w.close();
         },
         channelPath("Chan"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(exported);
        exits = 0;
        fMainAlone& w = open(3);
        boxes.clear();
        select(w, 2, ColHost);
        TypeKeys(QStringLiteral("10.0.0.77"));
        ASSERT_TRUE(hostBox(w).isVisible());

        c.run(w);
        QFile saved(c.file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("MemberIP:10 . 0 . 0 . 77,2"));
        EXPECT_EQ(exits, c.ends ? 1 : 0);
        if (c.ends) {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Save changes to Channel: Chan"));
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
            EXPECT_EQ(CurrentChannel.Changed, 0);
            EXPECT_FALSE(hostBox(w).isVisible());
            EXPECT_EQ(grid(w).TextMatrix(2, ColHost), QStringLiteral("10 . 0 . 0 . 77"));
        }
        CurrentChannel.Changed = 0;
        fMainAlone::unload();
        FlushDeletes();
    }
}

TEST_F(GridEditing, AnInvalidEntryOfAnOpenEditorIsDroppedWhenACommandChangesTheChannel)
{
    fMainAlone& w = open(3);
    select(w, 2, ColHost);
    TypeKeys(QStringLiteral("10.0.0.1"));  // member 1's address
    ASSERT_TRUE(hostBox(w).isVisible());
    w.menuAction("MenuSReload")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Invalid IP"));
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("This IP address has already been used!"));
    EXPECT_FALSE(hostBox(w).isVisible());
    EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 2));
    EXPECT_EQ(grid(w).TextMatrix(2, ColHost), QStringLiteral("10 . 0 . 0 . 2"));
    // Leaving afterwards neither asks again nor stores the refused address.
    w.ComboCChannel()->setFocus();
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(CurrentChannel.Members[2].HostIp, MakeIp(10, 0, 0, 2));
    EXPECT_EQ(CurrentChannel.Changed, 0);
}
