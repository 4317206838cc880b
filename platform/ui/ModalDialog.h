#pragma once
// Modal dialogs of the program's own windows, run the way message boxes are: with a person at a
// display the dialog is shown and waits for them. Without one (offscreen or minimal platform)
// nobody could answer it, so it is not shown and counts as cancelled; its title goes to standard
// error. Tests that drive dialogs on the offscreen platform keep an AttendedDialogs alive.

#include <functional>

class QDialog;

// QDialog::exec(), or QDialog::Rejected at once when nobody can answer the dialog.
int ExecModal(QDialog& dialog);

// While one lives, modal dialogs are shown on every platform (a test drives them).
class AttendedDialogs {
public:
    AttendedDialogs();
    ~AttendedDialogs();
    AttendedDialogs(const AttendedDialogs&) = delete;
    AttendedDialogs& operator=(const AttendedDialogs&) = delete;
};

// A box or modal dialog waiting for the user's answer. Its event loop lets timers and calls from
// outside (the LNS application's) run meanwhile, under the function that showed it; whatever
// would pull the window out from under that function asks here first. MsgBox, ExecModal and the
// file dialogs hold one while they wait, a box a test's responder answers as well.
class ModalWait {
public:
    ModalWait();
    ~ModalWait();  // the last one to end starts what waited for it (WhenClosed)
    ModalWait(const ModalWait&) = delete;
    ModalWait& operator=(const ModalWait&) = delete;

    // True while a box or dialog waits: a ModalWait lives, or Qt shows any other modal window.
    static bool Open();
    // Runs `action` once no box or dialog waits any more: at once when none does, from the event
    // loop afterwards otherwise. One action waits at a time; a later one takes its place.
    static void WhenClosed(std::function<void()> action);
};
