// The member grid's edit events, right button and row block, driven with real keys and clicks.

#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a shown, focused grid with four data rows and three columns, the last one holding
// a drop-down list. Every KeyDown, BeforeEdit, StartEdit and AfterEdit signal appends one line of
// text to log, so a test can compare the exact order in which the events came. refuseBefore and
// takeOver are copied into the cancel flags of BeforeEdit and StartEdit.
class FlexGridEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.resize(500, 300);
        grid.setFormatString(QStringLiteral("<Name|<Text|<Choice"));
        // Giving column 2 a list of choices separated by '|' makes its cell editor a QComboBox, as
        // the combo test checks.
        grid.setColComboList(2, QStringLiteral("All in Channel|Central Site"));
        // The rows are added as 1 to 4; the third cell of each starts as "All in Channel", the
        // first list entry.
        for (int r = 1; r <= 4; ++r)
            grid.AddItem(QStringLiteral("N%1\tt%1\tAll in Channel").arg(r));
        grid.setEditable(true);
        // The key code and modifiers are logged as integers, so Key_7 without modifiers becomes
        // "key 55 0".
        QObject::connect(&grid, &FlexGrid::KeyDown, [this](int key, Qt::KeyboardModifiers shift) {
            log << QStringLiteral("key %1 %2").arg(key).arg(static_cast<int>(shift));
        });
        QObject::connect(&grid, &FlexGrid::BeforeEdit, [this](int r, int c, bool& cancel) {
            log << QStringLiteral("before %1,%2").arg(r).arg(c);
            cancel = refuseBefore;
        });
        // Setting cancel here means the handler takes over the edit, so the grid opens no editor
        // of its own.
        QObject::connect(&grid, &FlexGrid::StartEdit, [this](int r, int c, bool& cancel) {
            log << QStringLiteral("start %1,%2").arg(r).arg(c);
            cancel = takeOver;
        });
        QObject::connect(&grid, &FlexGrid::AfterEdit,
                         [this](int r, int c) { log << QStringLiteral("after %1,%2").arg(r).arg(c); });
        grid.show();
        // Without an active window and focus, the simulated keys and clicks would not reach the
        // grid as they do in use.
        QApplication::setActiveWindow(&grid);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
    }

    void current(int row, int col)
    {
        grid.setRow(row);
        grid.setCol(col);
    }

    // The grid's row numbers count from 1 here while the model's rows count from 0, hence row - 1:
    // grid row 3 is model row 2.
    QPoint cellCentre(int row, int col) const { return grid.visualRect(grid.model()->index(row - 1, col)).center(); }

    FlexGrid grid;
    QStringList log;
    bool refuseBefore = false;
    bool takeOver = false;
};

}  // namespace

TEST_F(FlexGridEditing, TypingRaisesKeyDownThenTheEditStepsWhichMayRefuseOrTakeOver)
{
    current(2, 1);
    refuseBefore = true;
    // With BeforeEdit refusing, the key is logged and then BeforeEdit, but StartEdit never comes
    // and no editor opens.
    QTest::keyClick(&grid, Qt::Key_7);
    EXPECT_EQ(log, (QStringList{QStringLiteral("key 55 0"), QStringLiteral("before 2,1")}));
    EXPECT_EQ(grid.CellEditor(), nullptr);

    log.clear();
    refuseBefore = false;
    takeOver = true;
    QTest::keyClick(&grid, Qt::Key_8, Qt::ShiftModifier);
    // keyClick with Shift also sends the Shift key itself, which raises a KeyDown of its own; that
    // line is dropped so only the '8' remains to compare.
    log.removeAll(QStringLiteral("key %1 %2").arg(Qt::Key_Shift).arg(static_cast<int>(Qt::ShiftModifier)));
    EXPECT_EQ(log, (QStringList{QStringLiteral("key 56 %1").arg(static_cast<int>(Qt::ShiftModifier)),
                                QStringLiteral("before 2,1"), QStringLiteral("start 2,1")}));
    EXPECT_EQ(grid.CellEditor(), nullptr);

    // Keys that start no edit are only reported.
    log.clear();
    // Down moves the current row from 2 to 3 without raising any edit step.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(log, (QStringList{QStringLiteral("key %1 0").arg(Qt::Key_Down)}));
    EXPECT_EQ(grid.Row(), 3);
}

TEST_F(FlexGridEditing, OwnTextEditorStartsWithTheTypedCharacterAndCommitsOnEnter)
{
    current(3, 1);
    // The typed Q starts the grid's own line editor with "q" already in it, so the two keys that
    // follow make "qrs".
    QTest::keyClick(&grid, Qt::Key_Q);
    auto* editor = qobject_cast<QLineEdit*>(grid.CellEditor());
    ASSERT_NE(editor, nullptr);
    // The editor sits exactly over the cell: grid row 3 is model row 2.
    EXPECT_EQ(editor->geometry(), grid.visualRect(grid.model()->index(2, 1)));
    QTest::keyClicks(editor, QStringLiteral("rs"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("qrs"));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(log.last(), QStringLiteral("after 3,1"));
    EXPECT_EQ(grid.CellEditor(), nullptr);
    EXPECT_TRUE(grid.hasFocus());
}

TEST_F(FlexGridEditing, ComboListColumnEditsInItsDropDownAndEscapeDropsTheEdit)
{
    current(1, 2);
    QTest::keyClick(&grid, Qt::Key_C);
    std::cerr << "B " << grid.Row() << "," << grid.Col() << "\n";  // picks the first entry starting with "c"
    auto* combo = qobject_cast<QComboBox*>(grid.CellEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Central Site"));
    // Escape closes the combo without writing its choice back, so the cell keeps its old text and
    // no AfterEdit is raised.
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("All in Channel"));
    EXPECT_FALSE(log.contains(QStringLiteral("after 1,2")));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 2);

    // A click on the cell that is current opens the list editor again; Enter commits.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 2));
    combo = qobject_cast<QComboBox*>(grid.CellEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("All in Channel"));
    // Down moves from "All in Channel" to the next entry, "Central Site"; Return is sent only if
    // that choice has not already closed the editor.
    QTest::keyClick(combo, Qt::Key_Down);
    if (grid.CellEditor())  // the keyboard choice may commit by itself
        QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("Central Site"));
    EXPECT_EQ(log.last(), QStringLiteral("after 1,2"));
}

TEST_F(FlexGridEditing, RightButtonKeepsTheCurrentCellAndTellsWhereItWasPressed)
{
    current(2, 1);
    QList<QList<int>> clicks;
    QObject::connect(&grid, &FlexGrid::RightClicked,
                     [&clicks](int r, int c, const QPoint&) { clicks << QList<int>{r, c}; });
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cellCentre(4, 2));
    // This point lies near the bottom of the 300-pixel viewport, below the four rows, so the press
    // is reported as (-1, -1).
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, QPoint(5, grid.viewport()->height() - 3));
    EXPECT_EQ(clicks, (QList<QList<int>>{{4, 2}, {-1, -1}}));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.CellEditor(), nullptr);
}

// With editing off, a click selects instead of opening an editor. RowSel holds the other end of
// the selected block: a shift-click moves Row and keeps RowSel, and a plain click moves both.
TEST_F(FlexGridEditing, ShiftClickSelectsABlockOfRows)
{
    grid.setEditable(false);
    current(3, 0);
    EXPECT_EQ(grid.RowSel(), 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(1, 0));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.RowSel(), 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
    EXPECT_EQ(grid.RowSel(), 2);
}
