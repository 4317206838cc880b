/*
 * Shows message boxes through QMessageBox, or answers them without showing them. While a
 * MsgBoxResponder lives, the innermost one records each box and takes its answer from its script;
 * without a display, the title and text go to standard error and the default answer is returned.
 * Every path holds a ModalWait for as long as the box lasts. buttonsOf fixes the order of each
 * button set, which is the order defaultButton counts in and the order a dismissed box is matched
 * against.
 */
#include "platform/ui/MsgBox.h"

#include "platform/ui/Environment.h"
#include "platform/ui/ModalDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace {

// Head of the responder chain; each MsgBoxResponder keeps the one it hid in outer_ and puts it
// back when it ends.
MsgBoxResponder* activeResponder = nullptr;

std::vector<MsgResult> buttonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK: return {MsgResult::OK};
    case MsgButtons::OKCancel: return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    }
    return {MsgResult::OK};
}

QMessageBox::StandardButton standardButton(MsgResult r)
{
    switch (r) {
    case MsgResult::OK: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Abort: return QMessageBox::Abort;
    case MsgResult::Retry: return QMessageBox::Retry;
    case MsgResult::Ignore: return QMessageBox::Ignore;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton)
{
    const auto list = buttonsOf(buttons);
    // A defaultButton of 0 or below wraps to a huge index and falls back to the first button:
    // DefaultAnswer(YesNoCancel, 3) is Cancel, while DefaultAnswer(YesNoCancel, 0) is Yes.
    const auto index = static_cast<std::size_t>(defaultButton - 1);
    return index < list.size() ? list[index] : list.front();
}

MsgResult MsgBox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon, int defaultButton,
                 QWidget* owner)
{
    const QString shownTitle = title.isEmpty() ? DefaultMsgTitle : title;
    const ModalWait wait;  // a scripted answer too: what runs while the box is shown sees it open

    // A responder comes before the display check, so scripted answers work on every platform,
    // offscreen included.
    if (activeResponder) {
        activeResponder->boxes_.append({shownTitle, text, buttons, icon, owner});
        // The record is appended before the action runs, so the action finds the current box at
        // the end of boxes().
        if (activeResponder->whileShown_)
            activeResponder->whileShown_(activeResponder->boxes_.back());
        // An empty script is not an error: the box gets the same answer an unattended box would.
        if (activeResponder->script_.empty())
            return DefaultAnswer(buttons, defaultButton);
        const MsgResult r = activeResponder->script_.front();
        activeResponder->script_.pop_front();
        return r;
    }

    if (!HasInteractiveDisplay()) {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(shownTitle), qUtf8Printable(text));
        return DefaultAnswer(buttons, defaultButton);
    }

    QMessageBox box(qtIcon(icon), shownTitle, text, QMessageBox::NoButton, owner);
    const auto list = buttonsOf(buttons);
    for (std::size_t i = 0; i < list.size(); ++i) {
        QPushButton* b = box.addButton(standardButton(list[i]));
        // A defaultButton outside the set marks no button as the default.
        if (static_cast<int>(i) + 1 == defaultButton)
            box.setDefaultButton(b);
    }
    box.exec();
    // The clicked button is mapped back through the same set, so the result is always one of the
    // box's own buttons.
    if (auto* clicked = box.clickedButton()) {
        const auto sb = box.standardButton(clicked);
        for (MsgResult r : list)
            if (standardButton(r) == sb)
                return r;
    }
    // Closed with Escape or the title bar: the box's cancelling button, as users expect.
    for (MsgResult r : {MsgResult::Cancel, MsgResult::No, MsgResult::OK})
        for (MsgResult have : list)
            if (have == r)
                return r;
    // AbortRetryIgnore holds none of Cancel, No or OK, so a dismissed box of that set returns
    // Abort.
    return list.front();
}

void Beep()
{
    // While a responder lives, beeps are counted instead of sounded; without a display they are
    // silent.
    if (activeResponder) {
        ++activeResponder->beeps_;
        return;
    }
    if (HasInteractiveDisplay())
        QApplication::beep();
}

MsgBoxResponder::MsgBoxResponder()
    : outer_(activeResponder)
{
    activeResponder = this;
}

// Responders must end in the reverse order of their creation, because each one restores exactly
// the responder it replaced.
MsgBoxResponder::~MsgBoxResponder()
{
    activeResponder = outer_;
}

MsgBoxResponder& MsgBoxResponder::answer(MsgResult result)
{
    script_.push_back(result);
    return *this;
}

MsgBoxResponder& MsgBoxResponder::whileShown(std::function<void(const MsgBoxRecord&)> action)
{
    whileShown_ = std::move(action);
    return *this;
}

// Unused scripted answers are dropped as well; the whileShown action stays set.
void MsgBoxResponder::clear()
{
    boxes_.clear();
    script_.clear();
    beeps_ = 0;
}
