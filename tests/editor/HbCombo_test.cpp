// The MAC refresh interval box, driven by real keys and clicks.

#include "editor/HbCombo.h"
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

// Compared whole against each refused case's box text, so the wording, the \r\n pairs and the dash
// before the range must match what the control shows.
const QString InvalidInterval =
    "The MAC refresh interval entry is invalid\r\n\r\nThis field must be in the range of - 0 to 255 seconds";

// An HbCombo over the grid's MAC refresh column, followed by one more stop in the window.
// Records the control's events in the order they come.
struct HbRig {
    // Collects the message boxes and beeps the control raises, and the tests read them back
    // through boxes() and beeps().
    MsgBoxResponder boxes;
    ControlTestWindow window;
    HbCombo* hb = nullptr;
    QLineEdit* next = nullptr;
    QStringList events;

    explicit HbRig(std::uint8_t start)
    {
        // The widgets are added in this order, so next is the stop after the control, and the
        // TabClick handler checks the index it is handed against it.
        hb = window.add<HbCombo>("HbCombo");
        next = window.add<QLineEdit>("Next");
        QObject::connect(hb, &HbCombo::NewHb, [this] { events << "NewHb"; });
        QObject::connect(hb, &HbCombo::TabClick, [this](qint16 bestTab) {
            // ControlAt maps the index back to a widget, and any stop other than next is recorded
            // as TabClick(?), so a wrong target fails the events comparison.
            events << (ControlAt(&window, bestTab) == next ? "TabClick(Next)" : "TabClick(?)");
        });
        // The start value goes in before the window is shown and focused, so each test begins with
        // Text1 showing that number, selected.
        hb->setValue(start);
        window.showActive();
        hb->setFocus();
    }
};

}  // namespace

TEST(HbCombo, IsATextBoxOverADropDownWithDisabled)
{
    HbRig rig(30);
    EXPECT_EQ(rig.hb->Text1()->objectName(), "Text1");
    EXPECT_EQ(rig.hb->Text1()->toolTip(), "(0 to disable) or (1 to 255  second interval)");
    QComboBox* list = rig.hb->Combo1();
    EXPECT_EQ(list->objectName(), "Combo1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "Disabled");
    EXPECT_EQ(list->currentText(), "Disabled");
    EXPECT_EQ(rig.hb->Text1()->text(), "30");  // setting Value shows it
    EXPECT_EQ(FocusName(), "Text1");
    // The text is selected on focus, so typed keys replace it: from 30, \b clears the whole field
    // and Enter commits 0, as in the TypedIntervals cases.
    EXPECT_TRUE(rig.hb->Text1()->hasSelectedText());

    const QRect arrow = ArrowRect(list).translated(list->pos());
    EXPECT_FALSE(rig.hb->Text1()->geometry().intersects(arrow));
    EXPECT_TRUE(rig.hb->rect().contains(arrow));

    rig.hb->resize(150, 30);  // as a host form sizes it
    EXPECT_EQ(list->geometry(), rig.hb->rect());
    EXPECT_FALSE(rig.hb->Text1()->geometry().intersects(ArrowRect(list).translated(list->pos())));
}

TEST(HbCombo, TypedIntervals)
{
    // One typed sequence. value is Value() afterwards, text is Text1's text, refused means one
    // Invalid Interval box is expected, and beeps is the count the responder heard.
    struct Case {
        std::uint8_t start;
        const char* keys;
        int value;
        const char* text;
        QStringList events;
        bool refused;
        int beeps;
    };
    const Case cases[] = {
        // A changed value raises NewHb once per validation: Enter validates, committing again.
        {0, "30\r", 30, "30", {"NewHb", "NewHb", "TabClick(Next)"}, false, 0},
        {0, "255\t", 255, "255", {"NewHb", "NewHb", "TabClick(Next)"}, false, 0},
        {30, "\r", 30, "30", {"TabClick(Next)"}, false, 0},
        {30, "\b\r", 0, "0", {"NewHb", "NewHb", "TabClick(Next)"}, false, 0},  // empty is 0
        {5, "256\r", 5, "256", {}, true, 1},
        {5, "999\r", 5, "999", {}, true, 1},
        {0, "1234", 0, "123", {}, false, 1},  // cut to three characters with a beep
        {0, "1a.-", 0, "1", {}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        HbRig rig(c.start);
        // The characters go in as key presses to the focused widget, where \r is Enter, \t is Tab
        // and \b is Backspace.
        TypeKeys(QString::fromLatin1(c.keys));
        EXPECT_EQ(rig.hb->Value(), c.value);
        EXPECT_EQ(rig.hb->Text1()->text(), c.text);
        EXPECT_EQ(rig.events, c.events);
        EXPECT_EQ(rig.boxes.beeps(), c.beeps);
        // A refused entry leaves Value at its start, keeps the typed text and the focus in Text1,
        // and emits nothing: 256 typed over 5 still reads 5.
        if (c.refused) {
            ASSERT_EQ(rig.boxes.boxes().size(), 1);
            EXPECT_EQ(rig.boxes.boxes()[0].title, "Invalid Interval");
            EXPECT_EQ(rig.boxes.boxes()[0].text, InvalidInterval);
            EXPECT_EQ(rig.boxes.boxes()[0].buttons, MsgButtons::OK);
            EXPECT_EQ(FocusName(), "Text1");
        } else {
            EXPECT_TRUE(rig.boxes.boxes().isEmpty());
        }
    }
}

TEST(HbCombo, ATextThatIsNoNumberIsRefused)
{
    HbRig rig(7);
    rig.hb->Text1()->setText("x9");  // as a paste past the key filter would leave it
    // ValidEntery checks whatever the text holds, not only what came through the key filter, and
    // reports a failure with the same message.
    EXPECT_FALSE(rig.hb->ValidEntery());
    EXPECT_EQ(rig.hb->Value(), 7);
    ASSERT_EQ(rig.boxes.boxes().size(), 1);
    EXPECT_EQ(rig.boxes.boxes()[0].text, InvalidInterval);
}

TEST(HbCombo, PickingDisabledSetsZero)
{
    struct Case {
        std::uint8_t start;
        QStringList events;
    };
    // From 30 the pick changes the value, so NewHb comes before TabClick. From 0 nothing changes
    // and only TabClick follows.
    const Case cases[] = {{30, {"NewHb", "TabClick(Next)"}}, {0, {"TabClick(Next)"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        HbRig rig(c.start);
        PickWithMouse(rig.hb->Combo1(), 0);
        EXPECT_EQ(rig.hb->Value(), 0);
        EXPECT_EQ(rig.hb->Text1()->text(), "0");
        EXPECT_EQ(rig.events, c.events);
    }
}

TEST(HbCombo, TabOrEnterOnTheDropDownSetsZeroAndAlwaysRaisesNewHb)
{
    for (std::uint8_t start : {std::uint8_t{0}, std::uint8_t{30}}) {
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
            SCOPED_TRACE(testing::Message() << int(start) << " " << key);
            HbRig rig(start);
            rig.hb->Combo1()->setFocus();
            // Unlike a mouse pick, Tab or Enter on the drop-down raises NewHb even from 0, where
            // the value does not change.
            PressKey(key);
            EXPECT_EQ(rig.hb->Value(), 0);
            EXPECT_EQ(rig.hb->Text1()->text(), "0");
            EXPECT_EQ(rig.events, QStringList({"NewHb", "TabClick(Next)"}));
        }
    }
}

TEST(HbCombo, LeftOrRightOnTheDropDownReturnsToTheTextBox)
{
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        SCOPED_TRACE(key);
        HbRig rig(12);
        rig.hb->Combo1()->setFocus();
        PressKey(key);
        EXPECT_EQ(FocusName(), "Text1");
        EXPECT_EQ(rig.hb->Value(), 12);
        // Left and Right only move the focus back: the value stays 12 and no signal fires.
        EXPECT_TRUE(rig.events.isEmpty());
    }
}

TEST(HbCombo, AltDownOpensTheListWithoutCommittingALaterPickCommits)
{
    HbRig rig(45);
    // Alt+Down in Text1 moves the focus to the list and opens its popup, and the value and text
    // stay 45 until something is picked.
    PressKey(Qt::Key_Down, Qt::AltModifier);
    QComboBox* list = rig.hb->Combo1();
    EXPECT_TRUE(list->view()->isVisible());
    EXPECT_EQ(list->window()->focusWidget(), list);
    EXPECT_EQ(rig.hb->Value(), 45);
    EXPECT_EQ(rig.hb->Text1()->text(), "45");
    EXPECT_TRUE(rig.events.isEmpty());

    // Return in the open popup picks Disabled, which commits 0 and moves on, just as a mouse pick
    // does.
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_EQ(rig.hb->Value(), 0);
    EXPECT_EQ(rig.hb->Text1()->text(), "0");
    EXPECT_EQ(rig.events, QStringList({"NewHb", "TabClick(Next)"}));
}
