// The address controls as a window's form places them: every instance setting is a property the
// form writes, and a screenshot of each control shows what the user sees.

#include "editor/HbCombo.h"
#include "editor/IpBoxLarge.h"
#include "editor/IpCombo.h"
#include "tests/editor/AddressControlTesting.h"
#include "tests/support/TestPaths.h"
#include "ui_AddressControlsForm.h"

#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Builds the designer form on a plain widget; ui stays a member so tests can also reach controls
// through its fields.
struct FormWindow : QWidget {
    Ui::AddressControlsForm ui;
    FormWindow() { ui.setupUi(this); }
};

}  // namespace

TEST(AddressControlsForm, TheFormSetsEveryInstanceSetting)
{
    struct Case {
        const char* name;
        const char* value;
        const char* low;
        const char* high;
        float fontSize;
        qint16 extraWidth;
        bool emptyEnable;
        bool enableMask;
        const char* maskText;
    };
    // Each row gives what the form writes into one box; the expected value, limits and mask text
    // are compared as the spaced text the control shows.
    const Case cases[] = {
        {"IpSubBox", "255 . 255 . 255 . 0", "128 . 0 . 0 . 0", "255 . 255 . 255 . 254", 9.75F, 100, false, false, "EMPTY"},
        {"IpMulticastBox", "224 . 0 . 1 . 16", "224 . 0 . 0 . 1", "239 . 255 . 255 . 254", 9.75F, 100, false, true, "N/A"},
        {"IpHostBox", "192 . 168 . 10 . 201", "0 . 0 . 0 . 1", "223 . 255 . 255 . 254", 8.25F, 180, true, false, "EMPTY"},
        {"IpGatewayBox", "0 . 0 . 0 . 0", "0 . 0 . 0 . 1", "223 . 255 . 255 . 254", 8.25F, 180, true, false, "EMPTY"},
    };
    FormWindow form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = form.findChild<IpBoxLarge*>(c.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->property("tag").toString(), "1");
        EXPECT_EQ(box->IpValue(), c.value);
        EXPECT_EQ(box->IpLowLimit(), c.low);
        EXPECT_EQ(box->IpHighLimit(), c.high);
        EXPECT_FLOAT_EQ(box->FontSize(), c.fontSize);
        // ExtraDotWidth is expected to be 29 for every box.
        EXPECT_EQ(box->ExtraDotWidth(), 29);
        EXPECT_EQ(box->ExtraWidth(), c.extraWidth);
        EXPECT_EQ(box->IpEmptyEnable(), c.emptyEnable);
        EXPECT_EQ(box->EnableMask(), c.enableMask);
        EXPECT_EQ(box->IpMaskText(), c.maskText);
        // Whatever size the form requested, each box resizes itself to its own size hint.
        EXPECT_EQ(box->size(), box->sizeHint());  // the control sizes itself, whatever the form said
    }
    // The form disables this one before it sets EnableMask: the mask still covers the fields.
    auto* off = form.findChild<IpBoxLarge*>("IpMulticastBoxOff");
    // childAt() at the centre of the first field returns the mask widget, so the mask lies over
    // the fields even though the box was disabled before EnableMask was set.
    EXPECT_EQ(off->childAt(off->N1(1)->geometry().center()), off->IpEmpty());

    EXPECT_EQ(form.ui.IpSubCombo->IpValue(), "255 . 255 . 255 . 0");
    // The combo's global value is a separate setting from its shown value, and the two differ
    // here.
    EXPECT_EQ(form.ui.IpSubCombo->IpGlobal(), "255.255.0.0");
    EXPECT_EQ(form.ui.HbCombo->Value(), 30);
    EXPECT_EQ(form.ui.HbCombo->Text1()->text(), "30");
    // The expected width is 90.
    EXPECT_EQ(form.ui.HbCombo->width(), 90);
}

TEST(AddressControlsForm, Screenshots)
{
    FormWindow form;
    // The form is shown first so that each grab renders the controls laid out as the user sees
    // them.
    form.show();
    const QString dir = ArtefactDir("editor");
    const QStringList names = {"IpSubBox", "IpMulticastBox", "IpMulticastBoxOff", "IpHostBox", "IpGatewayBox",
                               "IpSubCombo", "HbCombo"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        auto* control = form.findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        // A null image would mean nothing was rendered; each image is saved under the control's
        // objectName, followed by the whole form.
        const QImage shot = control->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(dir + "/" + name + ".png"));
    }
    EXPECT_TRUE(form.grab().save(dir + "/AddressControlsForm.png"));
}
