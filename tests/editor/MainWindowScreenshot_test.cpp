#include "tests/editor/MainWindowFixture.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "editor/ChannelViewPainter.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "tests/support/TestPaths.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>

// A picture of the main window with an eight-member channel, for a person to look at:
// <build>/test-artefacts/editor/MainWindow.png.
TEST_F(MainWindowFixture, ScreenshotOfAnEightMemberChannel)
{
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
    CurrentChannel.Members[3].Gateway = {};
    RefreshChannelView(w, true);
    w.resize(w.sizeHint().expandedTo(QSize(960, 560)));
    w.show();
    DoEvents();

    EXPECT_EQ(w.fg()->Rows(), 9);
    EXPECT_TRUE(w.fg()->horizontalHeader()->isVisible());
    EXPECT_FALSE(w.LgSync()->pixmap().isNull());
    // Every column is wide enough for its heading and its widest cell, with room to spare.
    for (int c = 0; c < 6; ++c) {
        int widest = w.fg()->horizontalHeader()->fontMetrics().horizontalAdvance(w.fg()->TextMatrix(0, c));
        for (int n = 1; n <= 8; ++n)
            widest = std::max(widest, w.fg()->fontMetrics().horizontalAdvance(w.fg()->TextMatrix(n, c)));
        EXPECT_GE(w.fg()->ColWidth(c), widest + 6) << "column " << c;
    }
    const QImage shot = w.grab().toImage();
    const QString path = ArtefactDir("editor") + "/MainWindow.png";
    ASSERT_TRUE(shot.save(path));
    std::printf("main window screenshot: %s\n", qPrintable(path));
}
