#pragma once
// The open and save file dialogs as the program's windows use them: a control placed on the
// window that keeps the dialog's settings (title, file name, filter, flags) and shows the
// desktop's file dialog on request. Never visible itself.
//
// Tests answer the dialog without showing it: while a CommonDialogResponder lives, every
// request is recorded and answered from its script (a file name, or an empty text for Cancel);
// an action can run while a dialog is "shown".

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class CommonDialog : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString DialogTitle MEMBER DialogTitle)
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(QString Filter MEMBER Filter)
    Q_PROPERTY(QString DefaultExt MEMBER DefaultExt)
    Q_PROPERTY(QString InitDir MEMBER InitDir)
    Q_PROPERTY(bool CancelError MEMBER CancelError)
public:
    explicit CommonDialog(QWidget* parent = nullptr);

    QString DialogTitle;
    QString FileName;   // the proposal before, the chosen file after a dialog
    QString Filter;     // "Description (*.ext)|*.ext|..." pairs, as the program writes them
    QString DefaultExt;
    QString InitDir;
    std::uint32_t Flags = 0;
    // Flags: a save onto a file that exists asks first whether to replace it; "No" shows the
    // dialog again.
    static constexpr std::uint32_t OverwritePrompt = 0x2;
    bool CancelError = false;

    // Show the dialog. True when a file was chosen (FileName holds it); false on Cancel.
    bool ShowSave();
    bool ShowOpen();

    // The filter in the form the desktop's dialog reads ("Description (*.ext);;...").
    static QString QtFilter(const QString& filter);

private:
    // The dialog itself: true when a file was chosen (FileName holds it).
    bool ChooseSaveFile();
};

struct CommonDialogRequest {
    bool save = false;
    QString title;
    QString fileName;
    QString filter;
};

class CommonDialogResponder {
public:
    CommonDialogResponder();
    ~CommonDialogResponder();
    CommonDialogResponder(const CommonDialogResponder&) = delete;
    CommonDialogResponder& operator=(const CommonDialogResponder&) = delete;

    // Queue the answer to the next dialog: a file name, or an empty text for Cancel.
    CommonDialogResponder& answer(const QString& fileName);
    // Runs `action` for every dialog as it is shown, before it is answered: what happens elsewhere
    // while the user picks a file.
    CommonDialogResponder& whileShown(std::function<void(const CommonDialogRequest&)> action);
    const QList<CommonDialogRequest>& requests() const { return requests_; }

private:
    friend class CommonDialog;
    std::optional<QString> respond(const CommonDialogRequest& request);
    CommonDialogResponder* outer_ = nullptr;
    std::deque<QString> script_;
    std::function<void(const CommonDialogRequest&)> whileShown_;
    QList<CommonDialogRequest> requests_;
};
