// The tab order of the address entry controls.

#include "editor/IpBoxLarge.h"
#include "editor/NextTabControl.h"
#include "platform/ui/MsgBox.h"
#include "tests/editor/AddressControlTesting.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One control of a case: its "tag" property, which is left unset when the pointer is null, and the
// state it gets once the window is shown.
struct ControlSpec {
    const char* tag;  // nullptr: no tag
    bool enabled = true;
    bool visible = true;
};

}  // namespace

TEST(NextTabControl, NextTaggedEnabledVisibleControlWrappingAround)
{
    // A list of controls added in list order, the one holding the focus, and the index
    // NextTabControl should find.
    struct Case {
        const char* what;
        std::vector<ControlSpec> controls;
        int active;
        int expected;  // index in the list of controls above
    };
    // For example, in "wraps past skipped ones" the search starts at index 3, wraps past 0 (tag 0)
    // and 1 (disabled), and stops at 2.
    const Case cases[] = {
        {"the next one", {{"1"}, {"1"}, {"1"}}, 0, 1},
        {"tag 0 is passed over", {{"1"}, {"0"}, {"1"}}, 0, 2},
        {"no tag, text and empty tags are passed over", {{"1"}, {nullptr}, {"x"}, {""}, {"1"}}, 0, 4},
        {"any number but 0 takes part", {{"1"}, {"0.0"}, {" 2 "}}, 0, 2},
        {"disabled is passed over", {{"1"}, {"1", false}, {"1"}}, 0, 2},
        {"hidden is passed over", {{"1"}, {"1", true, false}, {"1"}}, 0, 2},
        {"wraps to the lowest", {{"1"}, {"0"}, {"1"}, {"0"}}, 2, 0},
        {"wraps past skipped ones", {{"0"}, {"1", false}, {"1"}, {"1"}}, 3, 2},
        {"only itself qualifies: the focus stays", {{"0"}, {"1"}, {"0"}}, 1, 1},
        {"an untagged active control still has a place", {{"1"}, {"0"}, {"1"}}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so no focus, tags or tab order carry over from the one
        // before.
        ControlTestWindow window;
        std::vector<QLineEdit*> controls;
        for (const ControlSpec& spec : c.controls) {
            auto* edit = window.add<QLineEdit>(QStringLiteral("E%1").arg(controls.size()), {});
            if (spec.tag)
                edit->setProperty("tag", QString::fromLatin1(spec.tag));
            controls.push_back(edit);
        }
        // Enabled and visible are set only after the window is shown, so a hidden control is one
        // hidden inside a shown window.
        window.showActive();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            controls[i]->setEnabled(c.controls[i].enabled);
            controls[i]->setVisible(c.controls[i].visible);
        }
        // The focused control is where the search starts; the focus can only be given once the
        // window is shown and active.
        controls[static_cast<std::size_t>(c.active)]->setFocus();

        // The result is an index, which ControlAt turns back into a widget.
        const int next = NextTabControl(true, &window);
        EXPECT_EQ(ControlAt(&window, next), controls[static_cast<std::size_t>(c.expected)]);
        EXPECT_EQ(NextTabControl(), next);  // the active window by default
    }
}

TEST(NextTabControl, FollowsTheWindowsTabOrder)
{
    ControlTestWindow window;
    auto* a = window.add<QLineEdit>("A");
    auto* b = window.add<QLineEdit>("B");
    auto* c = window.add<QLineEdit>("C");
    // The tab order a, c, b differs from the order in which the controls were added, so the
    // expected results can only come from the tab order.
    QWidget::setTabOrder(a, c);
    QWidget::setTabOrder(c, b);
    window.showActive();
    a->setFocus();
    EXPECT_EQ(ControlAt(&window, NextTabControl(true, &window)), c);
    c->setFocus();
    EXPECT_EQ(ControlAt(&window, NextTabControl(true, &window)), b);
    b->setFocus();
    // After the last stop, b, the search wraps around to a.
    EXPECT_EQ(ControlAt(&window, NextTabControl(true, &window)), a);
}

TEST(NextTabControl, EnterInTheLastFieldHandsTheFocusToTheNextStop)
{
    // The host's part: on TabClick it gives the focus to the control at BestFit.
    MsgBoxResponder boxes;
    ChannelScope channel;
    ControlTestWindow window;
    auto* first = window.add<IpBoxLarge>("IpSubBox");
    auto* skipped = window.add<QPushButton>("bSave", "0");
    auto* disabled = window.add<IpBoxLarge>("IpMulticastBox");
    auto* second = window.add<IpBoxLarge>("IpHostBox");
    disabled->setEnabled(false);
    for (IpBoxLarge* box : {first, second}) {
        // Both boxes report through TabClick, so the wrap from second back to first takes the same
        // path.
        QObject::connect(box, &IpBoxLarge::TabClick, &window, [&window](qint16 bestFit) {
            if (QWidget* next = ControlAt(&window, bestFit))
                next->setFocus(Qt::TabFocusReason);
        });
    }
    window.showActive();
    ASSERT_NE(skipped, nullptr);

    first->setFocus();
    EXPECT_EQ(ActiveControl(&window), first);
    TypeKeys("1.2.3.4\r");
    // Enter after the last octet moves past the button and the disabled box to the first field of
    // the second box.
    EXPECT_EQ(QApplication::focusWidget(), second->N1(0));
    EXPECT_EQ(ActiveControl(&window), second);
    TypeKeys("10.0.0.1\r");
    EXPECT_EQ(QApplication::focusWidget(), first->N1(0));  // wrapped around
    // Neither address brings up a message box.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}
