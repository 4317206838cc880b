// The member popup's device commands, reached as a person does: a right click on the member's
// row, then a click on the item of the popup.

#include "tests/editor/MainWindowFixture.h"

#include "core/Globals.h"
#include "devicelink/fComPing.h"
#include "platform/ui/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int ColName = 0;

class DeviceCommands : public MainWindowFixture {
protected:
    static void activate(fMainAlone& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Right click on the member's name, then a click on the popup's item.
    static void popupCommand(fMainAlone& w, int row, const char* item)
    {
        FlexGrid& grid = *w.fg();
        const QPoint at = grid.viewport()->mapFrom(&grid, grid.CellRect(row, ColName).center());
        QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, at);
        QMenu* popup = w.MenuPopup();
        ASSERT_TRUE(popup->isVisible());
        QAction* action = w.menuAction(item);
        ASSERT_TRUE(action->isEnabled()) << item;
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
    }

    struct PingWindow {
        QString frame;
        QStringList from;
        QString selected;
        QStringList target;
    };
    // Reads the next ping window and closes it with Cancel.
    static void readNextPingWindow(PingWindow& seen)
    {
        OnNextModal("fComPing", [&seen](QDialog& dialog) {
            auto& ping = static_cast<fComPing&>(dialog);
            seen.frame = ping.Frame1()->title();
            for (int i = 0; i < ping.MemberCombo()->count(); ++i)
                seen.from << ping.MemberCombo()->itemText(i);
            seen.selected = ping.MemberCombo()->currentText();
            for (int k = 0; k < 4; ++k)
                seen.target << ping.TextTarget(k)->text();
            QTest::mouseClick(ping.bCancel(), Qt::LeftButton);
        });
    }
};

TEST_F(DeviceCommands, StandAlonePingOffersTheSerialUnitAndTargetsTheMembersHost)
{
    writeChannel(QStringLiteral("Chan"), 3);
    fMainAlone& w = loadStandAlone();
    CurrentChannel.Members[3].HostIp = IpAddress{};  // a member without a host address
    activate(w);

    PingWindow seen;
    readNextPingWindow(seen);
    popupCommand(w, 2, "MenuSPing");
    EXPECT_EQ(seen.frame, QStringLiteral("Ping M2"));
    EXPECT_EQ(seen.from, QStringList{fComPing::SerialEntry});
    EXPECT_EQ(seen.selected, fComPing::SerialEntry);
    EXPECT_EQ(seen.target, (QStringList{"10", "0", "0", "2"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    PingWindow none;
    readNextPingWindow(none);
    popupCommand(w, 3, "MenuSPing");
    EXPECT_EQ(none.frame, QStringLiteral("Ping M3"));
    EXPECT_EQ(none.target, (QStringList{"0", "0", "0", "0"}));
    for (const auto& b : boxes.boxes())
        ADD_FAILURE() << b.title.toStdString() << ": " << b.text.toStdString();
}

}  // namespace
