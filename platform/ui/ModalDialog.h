#pragma once
// Modal dialogs of the program's own windows, run the way message boxes are: with a person at a
// display the dialog is shown and waits for them. Without one (offscreen or minimal platform)
// nobody could answer it, so it is not shown and counts as cancelled; its title goes to standard
// error. Tests that drive dialogs on the offscreen platform keep an AttendedDialogs alive.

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
