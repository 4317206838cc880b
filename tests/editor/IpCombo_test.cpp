// The IP box with the "Global" choice, driven by real keys and clicks.

#include "editor/IpBoxLarge.h"
#include "editor/IpCombo.h"
#include "editor/NextTabControl.h"
#include "platform/ui/MsgBox.h"
#include "tests/editor/AddressControlTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An IpCombo over the grid's mask column, followed by one more stop in the window. Records the
// control's events in the order they come.
struct ComboRig {
    MsgBoxResponder boxes;
    // The channel is declared before the window, so it exists while the control is built and
    // outlives it.
    ChannelScope channel;
    ControlTestWindow window;
    IpCombo* combo = nullptr;
    QLineEdit* next = nullptr;
    QStringList events;

    ComboRig()
    {
        combo = window.add<IpCombo>("IpSubCombo");
        next = window.add<QLineEdit>("Next");
        QObject::connect(combo, &IpCombo::NewIp, [this] { events << "NewIp"; });
        QObject::connect(combo, &IpCombo::TabClick, [this](qint16 bestFit) {
            events << (ControlAt(&window, bestFit) == next ? "TabClick(Next)" : "TabClick(?)");
        });
        // The value and the Global mask differ, so picking Global changes the value and raises
        // NewIp.
        combo->setIpValue("255.255.255.0");
        combo->setIpGlobal("255.255.0.0");
        window.showActive();
        combo->setFocus();
    }
};

}  // namespace

TEST(IpCombo, IsABoxOverADropDownWithGlobal)
{
    ComboRig rig;
    IpBoxLarge* box = rig.combo->IpBox();
    QComboBox* list = rig.combo->Combo1();
    EXPECT_EQ(box->objectName(), "IpBox");
    EXPECT_EQ(list->objectName(), "Combo1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "Global");
    EXPECT_EQ(box->IpLowLimit(), "128 . 0 . 0 . 0");
    EXPECT_EQ(box->IpHighLimit(), "255 . 255 . 255 . 254");
    EXPECT_FLOAT_EQ(box->FontSize(), 8.25F);
    EXPECT_EQ(FocusName(), "N1:0");  // the control passes the focus on to the box

    // The box covers the drop-down's text part and leaves its arrow button free.
    const QRect arrow = ArrowRect(list).translated(list->pos());
    EXPECT_FALSE(box->geometry().intersects(arrow));
    EXPECT_TRUE(rig.combo->rect().contains(arrow));
    EXPECT_GE(arrow.left(), box->geometry().right());
    // The control's size is its preferred size, holding the box and the free arrow.
    EXPECT_EQ(rig.combo->size(), rig.combo->sizeHint());
}

TEST(IpCombo, PickingGlobalPutsTheGlobalMaskIntoTheBox)
{
    ComboRig rig;
    PickWithMouse(rig.combo->Combo1(), 0);
    EXPECT_EQ(rig.combo->IpValue(), "255 . 255 . 0 . 0");
    // A mouse pick raises NewIp at once and then moves to the next stop.
    EXPECT_EQ(rig.events, QStringList({"NewIp", "TabClick(Next)"}));
}

TEST(IpCombo, TabOrEnterOnTheDropDownTakesGlobalWithoutNewIp)
{
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        ComboRig rig;
        rig.combo->Combo1()->setFocus();
        PressKey(key);
        EXPECT_EQ(rig.combo->IpValue(), "255 . 255 . 0 . 0");
        // Tab or Enter on the drop-down takes Global and moves on, but raises no NewIp yet.
        EXPECT_EQ(rig.events, QStringList({"TabClick(Next)"}));
        // The validation as the focus leaves reports the change.
        EXPECT_TRUE(rig.combo->ValidEntery());
        // The value now differs from the one held when the focus came in, so this validation
        // reports it.
        EXPECT_EQ(rig.events, QStringList({"TabClick(Next)", "NewIp"}));
    }
}

TEST(IpCombo, LeftOrRightOnTheDropDownReturnsToTheBox)
{
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        SCOPED_TRACE(key);
        ComboRig rig;
        rig.combo->Combo1()->setFocus();
        ASSERT_EQ(FocusName(), "Combo1");
        PressKey(key);
        // The focus goes to the box's first field and the value is untouched.
        EXPECT_EQ(FocusName(), "N1:0");
        EXPECT_EQ(rig.combo->IpValue(), "255 . 255 . 255 . 0");
        EXPECT_TRUE(rig.events.isEmpty());
    }
}

TEST(IpCombo, AltDownOpensTheListAndALaterPickCommits)
{
    ComboRig rig;
    // 25 goes into the first field, replacing its selected text, but is not validated.
    TypeKeys("25");
    PressKey(Qt::Key_Down, Qt::AltModifier);
    QComboBox* list = rig.combo->Combo1();
    EXPECT_EQ(list->window()->focusWidget(), list);
    EXPECT_TRUE(list->view()->isVisible());
    EXPECT_EQ(rig.combo->IpValue(), "255 . 255 . 255 . 0");  // opening is no pick
    EXPECT_TRUE(rig.events.isEmpty());

    // Return in the popup picks Global, closes the popup, and commits like a mouse pick.
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(rig.combo->IpValue(), "255 . 255 . 0 . 0");
    EXPECT_EQ(rig.events, QStringList({"NewIp", "TabClick(Next)"}));
}

TEST(IpCombo, TypedMasksAreValidatedByTheBox)
{
    struct Case {
        const char* keys;
        QStringList events;
        QString message;
    };
    const Case cases[] = {
        {"2552551280\r", {"NewIp", "TabClick(Next)"}, {}},
        {"2552552550\r", {"TabClick(Next)"}, {}},  // unchanged: no NewIp
        {"127.0.0.0\r", {},
         "The FIRST entry of the IP is invalid\r\n\r\nThis field must be in the range of -  128 and  255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ComboRig rig;
        TypeKeys(QString::fromLatin1(c.keys));
        EXPECT_EQ(rig.events, c.events);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(rig.boxes.boxes().isEmpty());
        } else {
            ASSERT_EQ(rig.boxes.boxes().size(), 1);
            EXPECT_EQ(rig.boxes.boxes()[0].title, "Invalid IP");
            EXPECT_EQ(rig.boxes.boxes()[0].text, c.message);
            // After the refusal the fields still hold 127, so validating again fails too.
            EXPECT_FALSE(rig.combo->ValidEntery());
        }
    }
}
