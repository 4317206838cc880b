#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "editor/ChannelViewPainter.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionViewItem>

// A picture of the main window with an eight-member channel, in the font the program chooses,
// for a person to look at: <build>/test-artefacts/editor/MainWindow.png.
TEST_F(MainWindowFixture, ScreenshotOfAnEightMemberChannel)
{
    const QFont previousFont = QApplication::font();
    UseProgramFont();
    writeChannel("North Plant", 8, IpModeCode::UnicastReplicated, "M1");
    fMainAlone& w = loadStandAlone();
    // Members in every state the grid shows, one with a mask of its own, one without refresh.
    const int stored[] = {3, 3, 4, 1, 2, 5, 3, 1};
    for (int n = 1; n <= 8; ++n) {
        CurrentChannel.Members[n].DownLoaded = static_cast<std::int16_t>(stored[n - 1]);
        CurrentChannel.Members[n].RowBits = RowBit::WholeRow;
    }
    CurrentChannel.Members[4].SubnetMask = MakeIp(255, 255, 0, 0);
    CurrentChannel.Members[6].MacRefresh = 0;
    CurrentChannel.Members[7].MacRefresh = 120;
    CurrentChannel.Members[8].Name = "Boiler House West Wing";
    CurrentChannel.Members[8].HostIp = MakeIp(223, 255, 255, 254);
    CurrentChannel.Members[5].SubnetMask = MakeIp(255, 255, 255, 128);
    CurrentChannel.Members[3].Gateway = {};
    RefreshChannelView(w, true);
    w.resize(w.sizeHint().expandedTo(QSize(960, 560)));
    w.show();
    DoEvents();

    EXPECT_EQ(w.fg()->Rows(), 9);
    EXPECT_TRUE(w.fg()->horizontalHeader()->isVisible());
    EXPECT_FALSE(w.LgSync()->pixmap().isNull());
    // The program's font is a proportional one, and every column is wide enough for its heading
    // and for each of its cells as the grid draws them (text, margins and all), so no text is cut.
    EXPECT_FALSE(QFontInfo(w.fg()->font()).fixedPitch());
    FlexGrid& fg = *w.fg();
    const int headingMargins = 2 * fg.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &fg);
    QStyleOptionViewItem cell;
    cell.initFrom(fg.viewport());
    cell.font = fg.font();
    for (int c = 0; c < fg.Cols(); ++c) {
        const QString heading = fg.TextMatrix(0, c);
        EXPECT_GE(fg.ColWidth(c), fg.horizontalHeader()->fontMetrics().horizontalAdvance(heading) + headingMargins)
            << heading.toStdString();
        for (int n = 1; n <= 8; ++n) {
            const QModelIndex index = fg.model()->index(n - 1, c);
            const int needed = fg.itemDelegateForIndex(index)->sizeHint(cell, index).width();
            EXPECT_GE(fg.ColWidth(c), needed) << fg.TextMatrix(n, c).toStdString();
        }
    }
    const QImage shot = w.grab().toImage();
    const QString path = ArtefactDir("editor") + "/MainWindow.png";
    ASSERT_TRUE(shot.save(path));
    std::printf("main window screenshot: %s\n", qPrintable(path));
    QApplication::setFont(previousFont);
}
