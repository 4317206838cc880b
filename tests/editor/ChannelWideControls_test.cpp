/*
 * Checks the channel-wide controls of a stand-alone window: the central-site combo, the IP mode
 * combo, the global mask and multicast boxes, and the keys that move on from the combos. The
 * fixture writes a four-member channel, loads it and makes the window active. Its helpers read the
 * Targets values and the grid's targets column, pick or type a central site, and test focus. Each
 * change is made through the widget or its slot. The test then reads both CurrentChannel and the
 * grid, since the handlers update the global channel and repaint it.
 */
#include "tests/editor/MainWindowFixture.h"

#include "tests/editor/LnsNetworkFixture.h"
#include "tests/editor/MemberPopup.h"

#include "core/Addresses.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "editor/ChannelViewPainter.h"
#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// A shown stand-alone window with a unicast channel of four members M1..M4, no central site.
class ChannelWide : public MainWindowFixture {
protected:
    // The base SetUp runs first, and the window is made active so that keystrokes and focus checks
    // behave as for a user.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        writeChannel("Alpha", 4);
        w = &loadStandAlone();
        QApplication::setActiveWindow(w);
    }
    // Column 4 of rows 1..MemberCount, read as the grid shows it.
    QStringList targetsColumn() const
    {
        QStringList texts;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            texts << w->fg()->TextMatrix(n, 4);
        return texts;
    }
    // In these tests 1 means the member sends to the central site, and 0 means it sends to all in
    // the channel.
    QList<int> targets() const
    {
        QList<int> list;
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            list << CurrentChannel.Members[n].Targets;
        return list;
    }
    void selectCentral(const QString& name)
    {
        // A name not in the list gives index -1, which leaves the combo with no current item.
        w->ComboIPCentral()->setCurrentIndex(w->ComboIPCentral()->findText(name));
    }
    void type(const QString& text)
    {
        // The old text is cleared first, so the central site is the text as it stands after the
        // last typed key.
        w->ComboIPCentral()->lineEdit()->clear();
        QTest::keyClicks(w->ComboIPCentral()->lineEdit(), text);
    }
    bool hasFocus(const QWidget* control) const
    {
        const QWidget* focus = QApplication::focusWidget();
        // Focus on a child, such as the combo's line edit, counts as focus on the control.
        return focus && (focus == control || control->isAncestorOf(focus));
    }
    fMainAlone* w = nullptr;
};

}  // namespace

TEST_F(ChannelWide, ChoosingACentralSiteSendsEveryOtherMemberToIt)
{
    ASSERT_EQ(w->ComboIPCentral()->count(), 5);  // "<none>" and the four members
    EXPECT_TRUE(w->ComboIPCentral()->isEnabled());
    selectCentral("M2");
    EXPECT_EQ(CurrentChannel.CentralMember, "M2");
    EXPECT_EQ(targets(), QList<int>({1, 0, 1, 1}));
    EXPECT_EQ(targetsColumn(), QStringList({"Central Site", "All in Channel", "Central Site", "Central Site"}));
    EXPECT_EQ(CurrentChannel.Changed, 1);
    // A new central site marks every member's state as 2, not only the member chosen.
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(CurrentChannel.Members[n].DownLoaded, 2);

    // Another central member: only the new one changes.
    selectCentral("M3");
    // Worked case: M2 then M3 gives {1,0,0,1}. The new central is set to 0, and M2 keeps its 0
    // rather than going back to 1.
    EXPECT_EQ(targets(), QList<int>({1, 0, 0, 1}));
    EXPECT_EQ(targetsColumn(), QStringList({"Central Site", "All in Channel", "All in Channel", "Central Site"}));

    // "<none>" chosen, or typed: everybody sends to all.
    selectCentral("<none>");
    EXPECT_EQ(targets(), QList<int>({0, 0, 0, 0}));
    selectCentral("M1");
    EXPECT_EQ(targets(), QList<int>({0, 1, 1, 1}));
    type("<none>");
    EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
    EXPECT_EQ(targets(), QList<int>({0, 0, 0, 0}));
    EXPECT_EQ(targetsColumn(), QStringList(4, "All in Channel"));
}

TEST_F(ChannelWide, TypedCentralSiteIsTakenAsTypedAndKeepsTheTargetRules)
{
    selectCentral("M2");
    // A name in no list entry is stored as typed, and the targets left by M2 stay as they were.
    type("Nobody");
    EXPECT_EQ(CurrentChannel.CentralMember, "Nobody");
    EXPECT_EQ(targets(), QList<int>({1, 0, 1, 1}));
}

TEST_F(ChannelWide, MulticastParksTheCentralSiteAndUnicastBringsItBack)
{
    selectCentral("M2");
    w->ComboIPMode()->setCurrentIndex(1);
    EXPECT_EQ(CurrentChannel.IpMode, 2);
    EXPECT_EQ(w->SavedCentralMember, "M2");
    EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
    EXPECT_EQ(w->ComboIPCentral()->currentText(), "<none>");
    EXPECT_FALSE(w->ComboIPCentral()->isEnabled());
    EXPECT_TRUE(w->IpMulticastBox()->isEnabled());
    EXPECT_EQ(targets(), QList<int>({0, 0, 0, 0}));
    EXPECT_EQ(targetsColumn(), QStringList(4, "All in Channel"));
    EXPECT_EQ(w->fg()->CellBackColor(1, 4), w->fg()->BackColorFixed());
    EXPECT_EQ(CurrentChannel.ChangeBits, 0);

    // Unicast restores the kept member as the central site and rebuilds the targets from it.
    w->ComboIPMode()->setCurrentIndex(0);
    EXPECT_EQ(CurrentChannel.IpMode, 3);
    EXPECT_TRUE(w->ComboIPCentral()->isEnabled());
    EXPECT_FALSE(w->IpMulticastBox()->isEnabled());
    EXPECT_EQ(CurrentChannel.CentralMember, "M2");
    EXPECT_EQ(targets(), QList<int>({1, 0, 1, 1}));
    EXPECT_EQ(targetsColumn(), QStringList({"Central Site", "All in Channel", "Central Site", "Central Site"}));
}

TEST_F(ChannelWide, BackToUnicastWithNothingSelectedChoosesNone)
{
    type("typed, no entry");
    w->ComboIPMode()->setCurrentIndex(1);
    EXPECT_EQ(w->SavedCentralMember, "<none>");
    w->ComboIPMode()->setCurrentIndex(0);
    EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
    EXPECT_EQ(w->ComboIPCentral()->currentText(), "<none>");
}

// The central site chosen before a switch to multicast is the member that comes back with
// unicast, wherever the member commands have moved it in the list meanwhile; a member deleted
// gives "<none>".
TEST_F(ChannelWide, BackToUnicastBringsBackTheMemberChosenWhateverItsPlaceInTheList)
{
    const struct {
        const char* what;
        std::function<void()> inMulticast;
        const char* central;
    } cases[] = {
        {"a member listed before it deleted", [this] { ChooseMemberCommand(*w, 1, "MenuSDeleteMember"); }, "M3"},
        {"the member itself deleted", [this] { ChooseMemberCommand(*w, 3, "MenuSDeleteMember"); }, "<none>"},
    };
    // Mouse picks need a shown, active window.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeChannel("Alpha", 4);
        // Each case reloads the four-member file, since the case before it deleted a member.
        w->menuAction("MenuSReload")->trigger();
        PickWithMouse(w->ComboIPCentral(), 3);
        ASSERT_EQ(CurrentChannel.CentralMember, "M3");
        PickWithMouse(w->ComboIPMode(), 1);
        ASSERT_EQ(CurrentChannel.CentralMember, "<none>");

        c.inMulticast();
        PickWithMouse(w->ComboIPMode(), 0);
        QTest::mouseClick(w->bSave(), Qt::LeftButton);

        QFile file(channelPath("Alpha"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The saved file records which central site survived the round trip through multicast.
        EXPECT_TRUE(saved.contains(QByteArray("CentralMember:") + c.central + "\r\n")) << saved.toStdString();
    }
}

TEST_F(ChannelWide, GlobalMaskChangeCarriesTheMembersThatFollowedIt)
{
    CurrentChannel.Members[2].SubnetMask = MakeIp(255, 255, 0, 0);
    CurrentChannel.Members[3].SubnetMask = MakeIp(255, 255, 255, 128);
    // Member 2's mask equals the coming global mask, and member 3's differs from both the old and
    // the new one.
    CurrentChannel.Members[2].RowBits = CurrentChannel.Members[3].RowBits = RowBit::SubnetMask;
    RefreshChannelView(*w, true);
    EXPECT_EQ(w->fg()->TextMatrix(2, 2), "255 . 255 . 0 . 0");

    w->IpSubBox()->setProperty("IpValue", "255 . 255 . 0 . 0");
    w->IpSubBox_NewIp();
    EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 0, 0));
    // Members that showed GLOBAL follow the new global mask. Member 2 now equals it and shows
    // GLOBAL, while member 3 keeps its own mask.
    EXPECT_EQ(CurrentChannel.Members[1].SubnetMask, MakeIp(255, 255, 0, 0));
    EXPECT_EQ(CurrentChannel.Members[3].SubnetMask, MakeIp(255, 255, 255, 128));
    EXPECT_EQ(w->fg()->TextMatrix(1, 2), "GLOBAL");
    EXPECT_EQ(w->fg()->TextMatrix(2, 2), "GLOBAL");
    EXPECT_EQ(w->fg()->TextMatrix(3, 2), "255 . 255 . 255 . 128");
    EXPECT_EQ(w->fg()->TextMatrix(4, 2), "GLOBAL");
    EXPECT_EQ(CurrentChannel.Changed, 1);
}

TEST_F(ChannelWide, MulticastAddressEditIsStoredAndMarked)
{
    w->IpMulticastBox()->setProperty("IpValue", "239 . 1 . 2 . 3");
    w->IpMulticastBox_NewIp();
    EXPECT_EQ(CurrentChannel.MulticastIp, MakeIp(239, 1, 2, 3));
    EXPECT_EQ(CurrentChannel.Changed, 1);
    // The edit counts as unsaved, and no channel-wide bits are left pending after it.
    EXPECT_EQ(CurrentChannel.ChangeBits, 0);
    EXPECT_EQ(w->IpMulticastBox()->property("IpValue").toString(), "239 . 1 . 2 . 3");
}

TEST_F(ChannelWide, TabAndEnterMoveOnFromTheCombos)
{
    // Unicast: the multicast box is disabled, the mode combo hands over to the central combo.
    w->ComboIPMode()->setFocus();
    // The multicast box is disabled in unicast, so Return goes on to the central combo and does
    // not change the mode.
    QTest::keyClick(w->ComboIPMode(), Qt::Key_Return);
    EXPECT_TRUE(hasFocus(w->ComboIPCentral()));
    EXPECT_EQ(w->ComboIPMode()->currentIndex(), 0);

    // Enter in the central combo makes the first member's host cell current; the focus stays.
    w->fg()->setRow(3);
    w->fg()->setCol(4);
    // Whatever cell was current before, Enter makes row 1, column 1 current, and focus stays in
    // the combo.
    QTest::keyClick(w->ComboIPCentral()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w->fg()->Row(), 1);
    EXPECT_EQ(w->fg()->Col(), 1);
    EXPECT_TRUE(hasFocus(w->ComboIPCentral()));

    // Multicast: on to the multicast box.
    w->ComboIPMode()->setCurrentIndex(1);
    w->ComboIPMode()->setFocus();
    QTest::keyClick(w->ComboIPMode(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->IpMulticastBox()));

    // Tab and Enter in the channel combo do nothing.
    w->ComboCChannel()->setFocus();
    QTest::keyClick(w->ComboCChannel(), Qt::Key_Tab);
    QTest::keyClick(w->ComboCChannel(), Qt::Key_Return);
    EXPECT_TRUE(hasFocus(w->ComboCChannel()));
    // The channel is unchanged, so neither key reloaded or switched it.
    EXPECT_EQ(CurrentChannel.Name, "Alpha");
}

TEST_F(ChannelWide, EnterInTheCentralComboWithoutMembersDoesNothing)
{
    ClearGrid(*w);
    QTest::keyClick(w->ComboIPCentral()->lineEdit(), Qt::Key_Return);
    // With no member rows there is no first host cell to select, and the grid stays at the header
    // row.
    EXPECT_EQ(w->fg()->Rows(), 1);
}
