#include "platform/ui/ModalDialog.h"

#include "platform/ui/Environment.h"

#include <QDialog>

#include <cstdio>

namespace {

int attendedScopes = 0;

}  // namespace

int ExecModal(QDialog& dialog)
{
    if (attendedScopes == 0 && !HasInteractiveDisplay()) {
        std::fprintf(stderr, "[%s] not shown: no display to answer it; cancelled\n",
                     qPrintable(dialog.windowTitle()));
        return QDialog::Rejected;
    }
    return dialog.exec();
}

AttendedDialogs::AttendedDialogs() { ++attendedScopes; }

AttendedDialogs::~AttendedDialogs() { --attendedScopes; }
