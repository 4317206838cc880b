#pragma once
// The tab order of the address entry controls. A window's controls, in its tab order (the order of
// its focus chain), form its control list; a control's tab index is its place in that list. The
// controls that take part carry a "tag" that reads as a number other than 0; the others ("0", no
// tag, not a number) are passed over, as are disabled and hidden controls.
//
// The address controls swallow Tab and Enter and instead tell their host which control should
// take the focus next (their TabClick event); the host gives the focus to ControlAt(window, index).

#include <QList>

#include <cstdint>

class QWidget;

// The widgets of the window in tab order, the window itself left out.
QList<QWidget*> ControlList(const QWidget* window);

// The control that holds the window's focus: the innermost widget carrying a "tag" that contains
// the focus widget (so an address control counts as one control, whichever of its fields has the
// focus), or the focus widget itself. nullptr when nothing in the window has the focus.
QWidget* ActiveControl(const QWidget* window);

// True when the control's "tag" reads as a number other than 0.
bool HasTabTag(const QWidget* control);

// The index in ControlList(window) of the control that should receive the focus after the
// window's active control: the nearest tagged, enabled, visible control after it in tab order,
// wrapping once to the lowest one. When none qualifies the result is the active control's own
// index (the focus stays), or -1 when the window has no active control. The window defaults to
// the active window.
std::int16_t NextTabControl(bool forward = true, const QWidget* window = nullptr);

// The control at an index of ControlList(window), or nullptr for an index outside it.
QWidget* ControlAt(const QWidget* window, int index);
