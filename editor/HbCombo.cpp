/*
 * Keeps a one-byte interval typed in a frameless text box laid over the edit area of a drop-down
 * whose only entry is "Disabled". Keys in the text box pass through textKeyPress, which lets
 * digits and editing keys through and validates on Tab or Enter. ValidEntery stores the value and
 * emits NewHb when it differs from EntryValue, the value held when the focus entered the control.
 * Picking "Disabled", or Tab or Enter on the drop-down, sets 0; these paths then emit TabClick
 * with the next control's index.
 */
#include "editor/HbCombo.h"

#include "editor/EntryKeys.h"
#include "editor/NextTabControl.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

const QString DisabledEntry = QStringLiteral("Disabled");

}  // namespace

HbCombo::HbCombo(QWidget* parent)
    : QWidget(parent)
{
    // The drop-down first, so that the text box lies over its text part.
    combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("Combo1"));
    combo->addItem(DisabledEntry);
    combo->setCurrentIndex(0);
    combo->installEventFilter(this);

    text = new QLineEdit(this);
    text->setObjectName(QStringLiteral("Text1"));
    text->setToolTip(QStringLiteral("(0 to disable) or (1 to 255  second interval)"));
    text->setFrame(false);
    text->installEventFilter(this);
    connect(text, &QLineEdit::textChanged, this, &HbCombo::textChanged);

    // The text box takes the focus given to the control, and Tab from it goes to the drop-down.
    setFocusProxy(text);
    setTabOrder(text, combo);

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // EntryValue is recorded only when the focus arrives from outside the control, so
            // moving between the text box and the drop-down keeps the value NewHb compares
            // against.
            if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
                controlGotFocus();
        });
    }
    connect(combo, &QComboBox::activated, this, &HbCombo::comboPick);

    setValue(0);
    resize(sizeHint());
}

void HbCombo::setValue(std::uint8_t seconds)
{
    value = seconds;
    noValue = false;
    typed = false;
    text->setText(QString::number(seconds));
}

void HbCombo::setNoValue()
{
    setValue(0);
    noValue = true;
}

void HbCombo::reportNewHb()
{
    noValue = false;
    emit NewHb();
}

bool HbCombo::ValidEntery()
{
    // An empty box becomes "0" in the text itself, so the text shown matches the value stored.
    if (text->text().trimmed().isEmpty())
        text->setText(QStringLiteral("0"));

    bool isNumber = false;
    const int v = text->text().trimmed().toInt(&isNumber);
    // Text that is no number (pasted past the key filter) is refused like a number above 255.
    if (!isNumber || v < 0 || v > 255) {
        Beep();
        MsgBox(QStringLiteral("The MAC refresh interval entry is invalid\r\n\r\n"
                              "This field must be in the range of - 0 to 255 seconds"),
               MsgButtons::OK, QStringLiteral("Invalid Interval"), MsgIcon::None, 1, this);
        text->setFocus(Qt::OtherFocusReason);
        return false;
    }

    value = static_cast<std::uint8_t>(v);
    // An interval typed where the host knows none is new, whichever it is.
    if (value != EntryValue || (noValue && typed))
        reportNewHb();
    return true;
}

void HbCombo::controlGotFocus()
{
    EntryValue = value;
}

// ---- The text box ----------------------------------------------------------------------------

void HbCombo::textChanged()
{
    const QString t = text->text();
    // Three characters hold 255; a longer text such as "1234" is cut to "123" and selected, after
    // a beep.
    if (t.size() <= 3)
        return;
    Beep();
    text->setText(t.left(3));
    text->selectAll();
}

bool HbCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text) {
        if (event->type() == QEvent::FocusIn) {
            text->selectAll();
        } else if (event->type() == QEvent::KeyPress) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            // Alt+Up or Alt+Down is checked first; any other key goes to the character rules, and
            // true swallows it.
            return textKeyDown(key) || textKeyPress(key);
        }
        return false;
    }
    if (watched == combo && event->type() == QEvent::KeyPress)
        return comboKeyDown(static_cast<const QKeyEvent&>(*event));
    return QWidget::eventFilter(watched, event);
}

bool HbCombo::textKeyDown(const QKeyEvent& key)
{
    if (!IsDropDownKey(key))
        return false;
    // Opening the list makes "Disabled" the selected entry; that is no pick.
    combo->setFocus(Qt::OtherFocusReason);
    // Opening tells comboPick to ignore any activation raised while the list is being opened.
    Opening = true;
    combo->setCurrentIndex(0);
    combo->showPopup();
    Opening = false;
    return true;
}

bool HbCombo::textKeyPress(const QKeyEvent& key)
{
    switch (ClassifyEntryKey(key)) {
    case EntryKey::Digit:
        typed = true;
        return false;
    case EntryKey::Backspace:
    case EntryKey::Code16:
    case EntryKey::NoCharacter:
        return false;
    case EntryKey::TabOrEnter:
        // A valid entry moves on; an invalid one has shown its message and kept the focus; either
        // way the key is swallowed.
        if (ValidEntery())
            commit();
        return true;
    case EntryKey::Dot:
    case EntryKey::Other:
        Beep();
        return true;
    }
    return true;
}

void HbCombo::commit()
{
    const qint16 bestTab = NextTabControl(true, window());
    if (ValidEntery())
        emit TabClick(bestTab);
}

// ---- The drop-down ---------------------------------------------------------------------------

void HbCombo::comboPick()
{
    if (Opening)
        return;
    value = 0;
    text->setText(QStringLiteral("0"));
    // Picking "Disabled" while the value was already 0 reports nothing unless the host knew no
    // interval.
    if (value != EntryValue || noValue)
        reportNewHb();
    emit TabClick(NextTabControl(true, window()));
}

bool HbCombo::comboKeyDown(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        text->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Unlike a pick, Tab or Enter here reports NewHb without comparing against EntryValue.
        value = 0;
        text->setText(QStringLiteral("0"));
        reportNewHb();
        emit TabClick(NextTabControl(true, window()));
        return true;
    default:
        return false;
    }
}

// ---- Layout ----------------------------------------------------------------------------------

QSize HbCombo::sizeHint() const
{
    return combo->sizeHint();
}

void HbCombo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    combo->setGeometry(rect());
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = true;
    option.rect = combo->rect();
    // The text box takes the edit-field rectangle a framed, non-editable combo would use, so it
    // covers the drop-down's text part.
    text->setGeometry(combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo));
}
