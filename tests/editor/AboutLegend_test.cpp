/*
 * Tests of the legend window and the about box, each run on the main-window fixture. The legend
 * test builds the legend once per start mode and judges the shape colours by sampling a grabbed
 * image, since that is what the user sees. The about-box tests swap the shell opener for a
 * recorder so that clicking the link is captured rather than carried out. They also catch the
 * modal about box through the fixture's next-modal hook, which closes it from inside so that the
 * menu command can return.
 */
#include "tests/editor/MainWindowFixture.h"

#include "core/Globals.h"
#include "devicelink/ProductInfo.h"
#include "devicelink/fAbout.h"
#include "devicelink/fLegend.h"
#include "platform/ui/Environment.h"

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

namespace {

// The colour in the middle of a shape as it is drawn.
QColor DrawnColour(QWidget* widget)
{
    // grab() paints the widget into an image, so the colour includes whatever palette or style was
    // really applied; sampling the centre keeps the frame's border out of the result.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

TEST_F(MainWindowFixture, LegendGreysTheMemberColoursInStandAloneMode)
{
    // Stand-alone runs first; AppStartMode is set before instance() so that the legend built in
    // each round reads the mode of that round.
    for (const bool plugIn : {false, true}) {
        SCOPED_TRACE(plugIn);
        AppStartMode = plugIn ? 1 : 0;
        fLegend& legend = fLegend::instance();
        legend.show();
        EXPECT_EQ(legend.windowTitle(), "Legend");
        EXPECT_FALSE(legend.isModal());
        auto* shape1 = legend.findChild<QFrame*>("Shape1");
        auto* shape2 = legend.findChild<QFrame*>("Shape2");
        auto* member = legend.findChild<QGroupBox*>("Frame1");
        EXPECT_EQ(member->title(), "Member");
        if (plugIn) {
            EXPECT_EQ(DrawnColour(shape1), QColor(255, 255, 200));
            EXPECT_EQ(DrawnColour(shape2), QColor(0, 255, 0));
            EXPECT_TRUE(legend.findChild<QLabel*>("Label2")->isEnabled());
        } else {
            EXPECT_EQ(DrawnColour(shape1), QApplication::palette().color(QPalette::Button));
            EXPECT_EQ(DrawnColour(shape2), QApplication::palette().color(QPalette::Button));
            EXPECT_FALSE(legend.findChild<QLabel*>("Label1")->isEnabled());
            EXPECT_FALSE(legend.findChild<QLabel*>("Label2")->isEnabled());
            EXPECT_FALSE(member->isEnabled());
        }
        // The three pictures are the grid's.
        for (const char* picture : {"Picture1", "Picture2", "Picture3"})
            EXPECT_FALSE(legend.findChild<QLabel*>(picture)->pixmap().isNull()) << picture;
        // The slot is invoked by name through the meta-object; FlushDeletes then runs the deferred
        // delete, so isLoaded() turning false shows the form is gone and the next round builds a
        // fresh one.
        QMetaObject::invokeMethod(&legend, "bExit_Click");
        FlushDeletes();
        EXPECT_FALSE(fLegend::isLoaded());
    }
}

TEST_F(MainWindowFixture, AboutBoxLinkChangesColourUnderThePointerAndOpensTheAddress)
{
    QStringList opened;
    // The recorder keeps each target and reports success; the opener it replaces is put back at
    // the end, after every check.
    const ShellOpener previous = SetShellOpener([&](const QString& target) {
        opened << target;
        return true;
    });
    fAbout about;
    about.show();
    EXPECT_EQ(about.windowTitle(), "About Oru Products, Inc. Kestra/Fin");
    EXPECT_EQ(about.findChild<QLabel*>("LabelSoftware")->text(), "Kestra/Fin Plug-In Version 1.12");
    EXPECT_EQ(about.findChild<QLabel*>("Label3")->text(), "Phone: ");
    auto* link = about.findChild<QLabel*>("Label5");
    EXPECT_EQ(link->text(), ProductInfo::WebAddress);
    const auto colour = [&] { return link->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    QTest::mouseMove(link);
    // The move event is built by hand and sent straight to the label, so the label's handler runs
    // at once with a point inside it.
    QMouseEvent onLink(QEvent::MouseMove, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &onLink);
    EXPECT_EQ(colour(), QColor(128, 0, 128));
    // A move over the form itself, outside the label, must restore the link's blue.
    QMouseEvent offLink(QEvent::MouseMove, QPointF(1, 1), about.mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &offLink);
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    // The pointer goes back onto the link first, so the click is checked to open the address
    // exactly once and to leave the colour blue.
    QApplication::sendEvent(link, &onLink);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({ProductInfo::WebAddress}));
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    SetShellOpener(previous);
}

TEST_F(MainWindowFixture, AboutIsModalAndOwnedByTheMainWindow)
{
    fMainAlone& w = loadPlugIn();
    QWidget* owner = nullptr;
    bool modal = false;
    // The handler runs when fAbout is shown modally: it records the owner and modality, then
    // presses OK so the dialog's loop ends and trigger() returns.
    OnNextModal("fAbout", [&](QDialog& dialog) {
        owner = dialog.parentWidget();
        modal = dialog.isModal();
        QMetaObject::invokeMethod(&dialog, "cmdOK_Click");
    });
    w.menuAction("MenuAbout")->trigger();
    EXPECT_EQ(owner, &w);
    EXPECT_TRUE(modal);
}
