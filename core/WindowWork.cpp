#include "core/WindowWork.h"

#include "core/Globals.h"
#include "platform/ui/ModalDialog.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace {

int running = 0;
std::function<void()> waiting;

bool BoxWaits() { return IsPlugInMode() && ModalWait::Open(); }

// Runs the waiting action; work begun before the event loop came back here keeps it waiting, a
// box still open has it tried again once the box has closed.
void RunWaiting()
{
    if (running > 0 || !waiting)
        return;  // the end of that work queues it again
    if (BoxWaits()) {
        ModalWait::WhenClosed(RunWaiting);
        return;
    }
    const std::function<void()> action = std::exchange(waiting, nullptr);
    action();
}

void QueueWaiting()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, RunWaiting, Qt::QueuedConnection);
}

}  // namespace

WindowWork::WindowWork() { ++running; }

WindowWork::~WindowWork()
{
    if (--running == 0 && waiting)
        QueueWaiting();
}

bool WindowWork::Running() { return running > 0; }

bool WindowWork::Busy() { return Running() || BoxWaits(); }

void WindowWork::AfterWork(std::function<void()> action)
{
    waiting = std::move(action);
    if (running == 0)
        QueueWaiting();
}
