/*
 * Implements the file dialog control and the test responder that can stand in for it. ShowOpen and
 * ChooseSaveFile build a CommonDialogRequest and either hand it to the innermost live
 * CommonDialogResponder or show QFileDialog, then store the choice in FileName. Responders form a
 * stack through activeResponder and each one's outer_ link, so they must be destroyed in reverse
 * order of construction. ShowSave repeats ChooseSaveFile until the choice is accepted or
 * cancelled.
 */
#include "platform/ui/CommonDialog.h"

#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// The innermost live responder. Null means the real desktop dialogs are shown.
CommonDialogResponder* activeResponder = nullptr;

}  // namespace

CommonDialog::CommonDialog(QWidget* parent) : QWidget(parent)
{
    hide();
}

QString CommonDialog::QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Pairs are read two at a time, and a trailing description without a pattern is dropped.
    // Example: "Text|*.txt;*.log" gives "Text (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already names its pattern, as in "Text (*.txt)|*.txt", does not get
        // it added a second time.
        if (!description.contains(pattern))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        entries << description;
    }
    return entries.join(QStringLiteral(";;"));
}

bool CommonDialog::ShowSave()
{
    for (;;) {
        if (!ChooseSaveFile())
            return false;
        // Without OverwritePrompt, or for a file that does not exist yet, the first choice stands.
        if (!(Flags & OverwritePrompt) || !QFileInfo::exists(FileName))
            return true;
        const QString question = QFileInfo(FileName).fileName() + QStringLiteral(" already exists.\n") +
                                 QStringLiteral("Do you want to replace it?");
        // Any answer but Yes goes round again, and the dialog reopens with the refused name as its
        // proposal.
        if (MsgBox(question, MsgButtons::YesNo, QStringLiteral("Confirm Save As"), MsgIcon::Exclamation, 2,
                   parentWidget()) == MsgResult::Yes)
            return true;
    }
}

bool CommonDialog::ChooseSaveFile()
{
    const ModalWait wait;
    const CommonDialogRequest request{true, DialogTitle, FileName, Filter};
    std::optional<QString> chosen;
    if (activeResponder) {
        chosen = activeResponder->respond(request);
    } else {
        QString start = FileName;
        // A bare file name is placed in InitDir, while a proposal that contains a path keeps its
        // own directory.
        if (!InitDir.isEmpty() && !start.contains(QLatin1Char('/')))
            start = InitDir + QLatin1Char('/') + start;
        const QString name = QFileDialog::getSaveFileName(parentWidget(), DialogTitle, start, QtFilter(Filter),
                                                          nullptr, QFileDialog::DontConfirmOverwrite);
        if (!name.isEmpty())
            chosen = name;
    }
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = *chosen;
    // The extension is added only when there is no dot anywhere in the path, so "my.dir/file" gets
    // none.
    if (!DefaultExt.isEmpty() && !FileName.contains(QLatin1Char('.')))
        FileName += QLatin1Char('.') + DefaultExt;
    return true;
}

bool CommonDialog::ShowOpen()
{
    const ModalWait wait;
    const CommonDialogRequest request{false, DialogTitle, FileName, Filter};
    std::optional<QString> chosen;
    if (activeResponder) {
        chosen = activeResponder->respond(request);
    } else {
        const QString name = QFileDialog::getOpenFileName(parentWidget(), DialogTitle, InitDir, QtFilter(Filter));
        if (!name.isEmpty())
            chosen = name;
    }
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = *chosen;
    return true;
}

// Pushes this responder. The destructor restores the one it replaced.
CommonDialogResponder::CommonDialogResponder() : outer_(activeResponder)
{
    activeResponder = this;
}

CommonDialogResponder::~CommonDialogResponder()
{
    activeResponder = outer_;
}

CommonDialogResponder& CommonDialogResponder::answer(const QString& fileName)
{
    script_.push_back(fileName);
    return *this;
}

CommonDialogResponder& CommonDialogResponder::whileShown(std::function<void(const CommonDialogRequest&)> action)
{
    whileShown_ = std::move(action);
    return *this;
}

// The request is recorded before the action runs, so the action already sees it in requests().
// When the script is empty, the answer is Cancel.
std::optional<QString> CommonDialogResponder::respond(const CommonDialogRequest& request)
{
    requests_.append(request);
    if (whileShown_)
        whileShown_(requests_.back());
    if (script_.empty())
        return std::nullopt;
    QString answer = script_.front();
    script_.pop_front();
    return answer;
}
