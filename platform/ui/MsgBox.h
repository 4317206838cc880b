#pragma once
// Message boxes in the manner the program's users know them: a text, a title, a set of buttons
// and an icon, answered with the button pressed. A refusal or error beeps first (Beep()).
//
// Tests never wait on a box: while a MsgBoxResponder lives, every box is recorded and answered
// from its script. Without a display (offscreen or minimal platform) a box writes its title and
// text to standard error and returns its default answer, since nobody could click it.

#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

class QWidget;

enum class MsgButtons : std::uint8_t { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon : std::uint8_t { None, Critical, Question, Exclamation, Information };
enum class MsgResult : std::uint8_t { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

inline const QString DefaultMsgTitle = QStringLiteral("Kestra_Fin");

// Shows a modal box and returns the button pressed. An empty title shows "Kestra_Fin".
// defaultButton counts the buttons from 1 (the first is the default, as usual).
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::OK, const QString& title = {},
                 MsgIcon icon = MsgIcon::None, int defaultButton = 1, QWidget* owner = nullptr);

// The answer a box gives when nobody can click it: its default button.
MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton = 1);

void Beep();

struct MsgBoxRecord {
    QString title;
    QString text;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    const QWidget* owner = nullptr;  // the window that owned the box (compared, never used)
};

// Installs itself for its lifetime (the innermost one wins). Every box is recorded; each is
// answered with the next scripted answer, or with its default answer once the script is used up.
class MsgBoxResponder {
public:
    MsgBoxResponder();
    ~MsgBoxResponder();
    MsgBoxResponder(const MsgBoxResponder&) = delete;
    MsgBoxResponder& operator=(const MsgBoxResponder&) = delete;

    MsgBoxResponder& answer(MsgResult result);  // queue the answer to the next unanswered box
    // Runs `action` for every box as it is shown, before it is answered: what happens elsewhere
    // while the user reads it.
    MsgBoxResponder& whileShown(std::function<void(const MsgBoxRecord&)> action);
    const QList<MsgBoxRecord>& boxes() const { return boxes_; }
    int beeps() const { return beeps_; }
    int pendingAnswers() const { return static_cast<int>(script_.size()); }
    void clear();

private:
    friend MsgResult MsgBox(const QString&, MsgButtons, const QString&, MsgIcon, int, QWidget*);
    friend void Beep();
    MsgBoxResponder* outer_ = nullptr;
    std::deque<MsgResult> script_;
    std::function<void(const MsgBoxRecord&)> whileShown_;
    QList<MsgBoxRecord> boxes_;
    int beeps_ = 0;
};
