/*
 * Numbers a window's controls by walking its focus chain, then finds the nearest tagged, enabled,
 * visible control in the chosen direction from the control that holds the focus. ActiveControl
 * maps the focus widget up to its tagged control, HasTabTag filters the candidates, and
 * NextTabControl returns an index that ControlAt turns back into a widget. Both calls rebuild the
 * list, so the index stays valid only while the focus chain does not change between them.
 */
#include "editor/NextTabControl.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

QList<QWidget*> ControlList(const QWidget* window)
{
    QList<QWidget*> list;
    if (!window)
        return list;
    // Every widget of a window sits on its focus chain, in tab order; widgets of other top-level
    // windows that hang below it (dialogs) are not its controls.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->window() == window)
            list.append(w);
    }
    return list;
}

QWidget* ActiveControl(const QWidget* window)
{
    if (!window)
        return nullptr;
    QWidget* focus = window->focusWidget();
    if (!focus)
        return nullptr;
    // The walk stops below the window, so a tag on the window itself never makes the window the
    // active control.
    for (QWidget* w = focus; w && w != window; w = w->parentWidget()) {
        if (w->property("tag").isValid())
            return w;
    }
    return focus;
}

bool HasTabTag(const QWidget* control)
{
    const QVariant tag = control->property("tag");
    if (!tag.isValid())
        return false;
    bool isNumber = false;
    // Blanks around the tag are ignored and any number counts, so " 3 " and "2.5" qualify while
    // "0", "0.0" and "abc" do not.
    const double value = tag.toString().trimmed().toDouble(&isNumber);
    return isNumber && value != 0.0;
}

std::int16_t NextTabControl(bool forward, const QWidget* window)
{
    if (!window)
        window = QApplication::activeWindow();
    const QList<QWidget*> controls = ControlList(window);
    QWidget* active = ActiveControl(window);
    // An active control that is not in the list gives -1, just as having no active control does.
    const int activeIndex = active ? static_cast<int>(controls.indexOf(active)) : -1;
    if (activeIndex < 0)
        return -1;

    // Going forward from index 3 with tagged controls at 1 and 5, the first pass starts at 4 and
    // picks 5 at distance 1. With only 1 tagged, that pass finds nothing, and the second pass
    // starts at 0 and picks 1.
    int start = forward ? activeIndex + 1 : activeIndex - 1;
    int best = activeIndex;  // nothing qualifies: the focus stays where it is

    for (int pass = 0; pass < 2; ++pass) {
        bool found = false;
        int bestDistance = 0;
        for (int i = 0; i < controls.size(); ++i) {
            const QWidget* c = controls[i];
            if (!HasTabTag(c) || !c->isEnabled() || !c->isVisibleTo(window))
                continue;
            const int distance = forward ? i - start : start - i;
            if (distance < 0)
                continue;
            if (!found || distance < bestDistance) {
                found = true;
                best = i;
                bestDistance = distance;
                // A distance of 0 cannot be beaten, so the scan stops.
                if (distance == 0)
                    break;
            }
        }
        if (found)
            break;
        start = 0;  // nothing follows: wrap to the lowest tab index
    }
    return static_cast<std::int16_t>(best);
}

QWidget* ControlAt(const QWidget* window, int index)
{
    const QList<QWidget*> controls = ControlList(window);
    // -1 from NextTabControl lands here as nullptr.
    return index >= 0 && index < controls.size() ? controls[index] : nullptr;
}
