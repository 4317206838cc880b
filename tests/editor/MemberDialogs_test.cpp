// The add-member and rename-member dialogs, driven with real keys and clicks.

#include "core/Addresses.h"
#include "core/Globals.h"
#include "editor/MemberNames.h"
#include "editor/fAddMember.h"
#include "editor/fRename.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Readable texts in failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// PrintTo sits in Qt's namespace so googletest finds it by argument-dependent lookup when it
// prints a QString.
QT_END_NAMESPACE

namespace {

// Main-window stand-ins for the two combos the add dialog uses, and a channel of three members.
class MemberDialogs : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // Each test starts and ends with an empty global channel, so no member leaks into the next
    // test.
    void TearDown() override { CurrentChannel = ChannelRecord{}; }

    // A fresh channel and fresh combos (also between the cases of a table).
    void reset()
    {
        central.clear();
        ipMode.clear();
        CurrentChannel = ChannelRecord{};
        CurrentChannel.GlobalIpMask = MakeIp(255, 255, 0, 0);
        CurrentChannel.CentralMember = NoCentralMember;
        for (const char* name : {"Unit1", "Pump", "Gate"})
            addMember(QString::fromLatin1(name));
        ipMode.addItems({QStringLiteral("Unicast/Replicated"), QStringLiteral("Multicast")});
        // Index 0 is Unicast/Replicated, index 1 Multicast; the unicast test switches to 0.
        ipMode.setCurrentIndex(1);
        // The central combo lists the no-central entry first, then every member in order, so it
        // holds MemberCount + 1 items: 4 for the three members here.
        central.addItem(NoCentralMember);
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
            central.addItem(CurrentChannel.Members[n].Name);
    }

    static void addMember(const QString& name)
    {
        // The count is raised first, so the new member fills slot n, counting from 1.
        const int n = ++CurrentChannel.MemberCount;
        MemberRecord& m = CurrentChannel.Members[n];
        m.Name = name;
        m.HostIp = MakeIp(10, 0, 0, static_cast<std::uint8_t>(n));
        // DownLoaded stores the sync state as a plain number; the unicast test treats this InSync
        // value as 3.
        m.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::InSync);
    }

    // Types the name into the dialog's box and presses Enter there, as a user does.
    template <class Dialog>
    static void typeAndEnter(Dialog& dialog, const char* box, const QString& name)
    {
        // The template keyword is needed because the dialog's type depends on the template
        // parameter.
        auto* edit = dialog.template findChild<QLineEdit*>(QString::fromLatin1(box));
        // The dialog must put the focus in its box when it is shown, so keys typed go there.
        EXPECT_TRUE(edit->hasFocus());
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    static void showActive(QDialog& dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // An ASSERT in a helper ends only the helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Collects the message boxes and beeps raised by the code under test, read back through
    // boxes() and beeps().
    MsgBoxResponder boxes;
    QComboBox central;
    QComboBox ipMode;
};

}  // namespace

TEST_F(MemberDialogs, AddAppendsAMemberWithDefaultsAndOffersItAsCentralSite)
{
    struct Case {
        const char* central;
        TargetsCode targets;
    };
    // Without a central site the new member sends to all in the channel; with Pump as central it
    // sends to the central site.
    for (const Case c : {Case{"<none>", TargetsCode::AllInChannel}, Case{"Pump", TargetsCode::CentralSite}}) {
        SCOPED_TRACE(c.central);
        reset();
        CurrentChannel.CentralMember = QString::fromLatin1(c.central);
        // Whatever a deleted member left in the slot must not come back.
        CurrentChannel.Members[4].Mac = MakeMac(1, 2, 3, 4, 5, 6);
        CurrentChannel.Members[4].HostIp = MakeIp(10, 9, 9, 9);
        CurrentChannel.Members[4].UnitCrc = MakeIp(1, 2, 3, 4);

        // The dialog reads the IP mode from ipMode and adds the new name to central.
        fAddMember dialog(central, ipMode, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add New Member"));
        showActive(dialog);
        typeAndEnter(dialog, "TextMember", QStringLiteral("Valve 7"));

        // Enter in the box is enough to accept the dialog.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(boxes.boxes().isEmpty());
        ASSERT_EQ(CurrentChannel.MemberCount, 4);
        const MemberRecord& m = CurrentChannel.Members[4];
        EXPECT_EQ(m.Name, QStringLiteral("Valve 7"));
        EXPECT_EQ(m.HostIp, MakeIp(0, 0, 0, 0));
        EXPECT_EQ(m.SubnetMask, MakeIp(255, 255, 0, 0));
        EXPECT_EQ(m.Gateway, MakeIp(0, 0, 0, 0));
        EXPECT_EQ(m.Mac, MacAddress{});
        EXPECT_EQ(m.UnitCrc, IpAddress{});
        EXPECT_EQ(m.MacRefresh, 0);
        EXPECT_EQ(m.Targets, static_cast<std::uint8_t>(c.targets));
        EXPECT_EQ(m.RowBits, RowBit::WholeRow);
        // The new name is appended at index 4, after the no-central entry and the three members.
        EXPECT_EQ(central.count(), 5);
        EXPECT_EQ(central.itemText(4), QStringLiteral("Valve 7"));
        EXPECT_EQ(central.currentText(), NoCentralMember);  // the choice stays
    }
}

TEST_F(MemberDialogs, AddRefusesEmptyDuplicateAndUnstorableNamesAndStaysOpen)
{
    struct Case {
        const char* typed;
        const char* title;
        const char* text;  // nullptr: any text
        bool beep;
    };
    // Duplicates are found regardless of case, so "UNIT1" and "pUMP" clash with Unit1 and Pump;
    // the empty name gets a notice with no beep.
    const Case cases[] = {
        {"", "Notice!", "Member Name Not Specified!", false},
        {"UNIT1", "Can Not Add Member!", "Duplicate Member Name!", true},
        {"pUMP", "Can Not Add Member!", "Duplicate Member Name!", true},
        {"Valve,7", "Notice!", nullptr, true},
        {"Valve;7", "Notice!", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        fAddMember dialog(central, ipMode, nullptr);
        showActive(dialog);
        typeAndEnter(dialog, "TextMember", QString::fromLatin1(c.typed));

        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, QString::fromLatin1(c.title));
        if (c.text)
            EXPECT_EQ(boxes.boxes()[0].text, QString::fromLatin1(c.text));
        else
            EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("\",\" or \";\"")));
        EXPECT_EQ(boxes.beeps(), c.beep ? 1 : 0);
        // The box keeps the focus so the name can be corrected in the open dialog.
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("TextMember"))->hasFocus());
        // A refused name adds no member and no entry to the central combo.
        EXPECT_EQ(CurrentChannel.MemberCount, 3);
        EXPECT_EQ(central.count(), 4);
    }
}

TEST_F(MemberDialogs, NameRulesRefuseControlCharactersAndCompareWithoutCase)
{
    EXPECT_FALSE(MemberNameRefusal(QStringLiteral("Line\nBreak")).isEmpty());
    EXPECT_FALSE(MemberNameRefusal(QStringLiteral("Tab\tbed")).isEmpty());
    // Spaces and characters such as #, ( and ) are accepted.
    EXPECT_TRUE(MemberNameRefusal(QStringLiteral(" Pump #2 (east) ")).isEmpty());
    EXPECT_TRUE(IsDuplicateMemberName(QStringLiteral("gate")));
    // Passing member 3 (Gate) leaves it out of the comparison, so a member does not clash with
    // itself.
    EXPECT_FALSE(IsDuplicateMemberName(QStringLiteral("gate"), 3));  // its own name
    // Only whole names match: "gates" is not "gate".
    EXPECT_FALSE(IsDuplicateMemberName(QStringLiteral("gates")));
}

TEST_F(MemberDialogs, AddInUnicastMarksEveryAllInChannelMemberUnknown)
{
    for (const bool unicast : {true, false}) {
        SCOPED_TRACE(unicast);
        reset();
        ipMode.setCurrentIndex(unicast ? 0 : 1);
        CurrentChannel.CentralMember = QStringLiteral("Pump");
        CurrentChannel.Members[1].Targets = 0;  // Unit1: all in channel
        CurrentChannel.Members[3].Targets = 1;  // Gate: central site

        fAddMember dialog(central, ipMode, nullptr);
        showActive(dialog);
        typeAndEnter(dialog, "TextMember", QStringLiteral("Valve"));

        ASSERT_EQ(CurrentChannel.MemberCount, 4);
        const auto state = [](int n) { return CurrentChannel.Members[n].DownLoaded; };
        const auto bits = [](int n) { return CurrentChannel.Members[n].RowBits; };
        // In unicast, Unit1, which sends to every member, changes with the new member: state 2 and
        // its sync picture marked; in multicast it keeps 3.
        EXPECT_EQ(state(1), unicast ? 2 : 3);
        EXPECT_EQ(bits(1), unicast ? RowBit::SyncPicture : 0);
        EXPECT_EQ(state(3), 3);  // its list holds the central site only
        EXPECT_EQ(bits(3), 0);
        EXPECT_EQ(state(4), 2);  // the new member follows the central site
        EXPECT_EQ(CurrentChannel.Members[4].Targets, 1);
    }
}

TEST_F(MemberDialogs, AddFillsTheChannelTo96AndRefusesThe97th)
{
    // Members 4 to MaxMembers are added with the OK button; each dialog is destroyed at the end of
    // its pass.
    for (int n = 4; n <= MaxMembers; ++n) {
        fAddMember dialog(central, ipMode, nullptr);
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("TextMember")), QStringLiteral("M%1").arg(n));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
        // The assertion stops the loop at the first add that fails.
        ASSERT_EQ(CurrentChannel.MemberCount, n);
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Members[MaxMembers].Name, QStringLiteral("M96"));

    fAddMember dialog(central, ipMode, nullptr);
    showActive(dialog);
    typeAndEnter(dialog, "TextMember", QStringLiteral("M97"));
    EXPECT_EQ(CurrentChannel.MemberCount, MaxMembers);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Notice!"));
    // The 97th add gets the table-full notice and no beep is checked.
    EXPECT_EQ(boxes.boxes()[0].text, MemberTableFullText);
    // The central combo keeps MaxMembers names plus the no-central entry.
    EXPECT_EQ(central.count(), MaxMembers + 1);
    // Unlike a refused name, a full table closes the dialog.
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MemberDialogs, CancelChangesNothing)
{
    fAddMember add(central, ipMode, nullptr);
    showActive(add);
    QTest::keyClicks(add.findChild<QLineEdit*>(QStringLiteral("TextMember")), QStringLiteral("Valve"));
    QTest::mouseClick(add.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
    EXPECT_EQ(add.result(), QDialog::Rejected);

    // Opens the rename dialog on member 2, Pump.
    fRename rename(2, nullptr);
    showActive(rename);
    QTest::keyClicks(rename.findChild<QLineEdit*>(QStringLiteral("TextRename")), QStringLiteral("Valve"));
    QTest::mouseClick(rename.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
    EXPECT_EQ(rename.result(), QDialog::Rejected);

    // Typed text dropped by Cancel leaves the count, the names and the central combo as they were.
    EXPECT_EQ(CurrentChannel.MemberCount, 3);
    EXPECT_EQ(CurrentChannel.Members[2].Name, QStringLiteral("Pump"));
    EXPECT_EQ(central.count(), 4);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(MemberDialogs, RenameChangesTheCurrentMembersNameOnly)
{
    CurrentChannel.CentralMember = QStringLiteral("Unit1");
    fRename dialog(1, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename Member"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("OldName"))->text(), QStringLiteral("Unit1"));
    showActive(dialog);
    // A change of case only is not a duplicate of the member's own name.
    typeAndEnter(dialog, "TextRename", QStringLiteral("UNIT1"));  // its own name in other case

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(CurrentChannel.Members[1].Name, QStringLiteral("UNIT1"));
    // Only the name bit is set, so just the name cell is marked.
    EXPECT_EQ(CurrentChannel.Members[1].RowBits, RowBit::Name);
    // The central site keeps the old name until it is chosen again.
    EXPECT_EQ(CurrentChannel.CentralMember, QStringLiteral("Unit1"));
    // The central combo is not updated by a rename either.
    EXPECT_EQ(central.itemText(1), QStringLiteral("Unit1"));
}

TEST_F(MemberDialogs, RenameRefusesDuplicatesAndUnstorableNamesAndClosesOnAnEmptyName)
{
    struct Case {
        const char* typed;
        const char* title;
        const char* text;  // nullptr: any text
        bool staysOpen;
    };
    // An empty name closes the rename dialog with a notice, while the add dialog stays open on
    // one.
    const Case cases[] = {
        {"gATE", "Can Not Change!", "Duplicate Member Name!", true},
        {"Unit,1", "Notice!", nullptr, true},
        {"Unit;1", "Notice!", nullptr, true},
        {"", "Notice!", "Must Specify Channel Name!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        fRename dialog(1, nullptr);
        showActive(dialog);
        typeAndEnter(dialog, "TextRename", QString::fromLatin1(c.typed));

        EXPECT_EQ(dialog.isVisible(), c.staysOpen);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, QString::fromLatin1(c.title));
        if (c.text) {
            EXPECT_EQ(boxes.boxes()[0].text, QString::fromLatin1(c.text));
        }
        if (c.staysOpen) {
            EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("TextRename"))->hasFocus());
        }
        EXPECT_EQ(CurrentChannel.Members[1].Name, QStringLiteral("Unit1"));
        // A refused rename keeps the old name and sets no row bit.
        EXPECT_EQ(CurrentChannel.Members[1].RowBits, 0);
    }
}
