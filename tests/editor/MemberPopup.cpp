/*
 * Drives a member command as a user would: a right click on the member's row, then a left click on
 * the popup item.
 */
#include "tests/editor/MemberPopup.h"

#include "editor/fMainAlone.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

void ChooseMemberCommand(fMainAlone& w, int row, const char* item)
{
    FlexGrid& grid = *w.fg();
    // CellRect is in grid coordinates, so it is mapped into the viewport, which is the widget that
    // receives the click.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, grid.viewport()->mapFrom(&grid, grid.CellRect(row, 0).center()));
    QMenu* popup = w.MenuPopup();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(grid.Row(), row);
    QAction* action = w.menuAction(item);
    ASSERT_NE(action, nullptr) << item;
    ASSERT_TRUE(action->isEnabled()) << item;
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
}
