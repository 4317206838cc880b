#include "platform/ui/ModalDialog.h"

#include "platform/ui/Environment.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

int attendedScopes = 0;
int openWaits = 0;
std::function<void()> afterClose;

// Tries the waiting action again from the event loop: as soon as it runs again, or after a while.
void RetryAfterClose(int delayMs)
{
    const auto retry = [] { ModalWait::WhenClosed(std::exchange(afterClose, nullptr)); };
    if (delayMs == 0)
        QMetaObject::invokeMethod(qApp, retry, Qt::QueuedConnection);
    else
        QTimer::singleShot(delayMs, qApp, retry);
}

// A modal window of Qt's own that no ModalWait holds (a dialog run with exec directly) tells
// nobody when it closes: it is looked at again now and then until it has gone.
constexpr int ModalWindowLookMs = 100;

}  // namespace

int ExecModal(QDialog& dialog)
{
    if (attendedScopes == 0 && !HasInteractiveDisplay()) {
        std::fprintf(stderr, "[%s] not shown: no display to answer it; cancelled\n",
                     qPrintable(dialog.windowTitle()));
        return QDialog::Rejected;
    }
    const ModalWait wait;
    return dialog.exec();
}

AttendedDialogs::AttendedDialogs() { ++attendedScopes; }

AttendedDialogs::~AttendedDialogs() { --attendedScopes; }

ModalWait::ModalWait() { ++openWaits; }

ModalWait::~ModalWait()
{
    if (--openWaits == 0 && afterClose && qApp)
        RetryAfterClose(0);
}

bool ModalWait::Open() { return openWaits > 0 || QApplication::activeModalWidget() != nullptr; }

void ModalWait::WhenClosed(std::function<void()> action)
{
    if (!action)
        return;
    if (!Open()) {
        action();
        return;
    }
    afterClose = std::move(action);
    if (openWaits == 0)
        RetryAfterClose(ModalWindowLookMs);  // a window of Qt's own alone
}
