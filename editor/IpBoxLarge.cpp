#include "editor/IpBoxLarge.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "editor/CurrentGridRow.h"
#include "editor/EntryKeys.h"
#include "editor/NextTabControl.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

constexpr int FieldCount = 4;

// A frameless line edit keeps a small margin inside its edges; the octet and separator widths
// (measured text + ExtraDotWidth) are what the text needs inside it.
constexpr int LineEditPadding = 4;

// The mask box is this much taller than a line of text.
constexpr int MaskExtraHeightTwips = 100;

const QString InvalidIpTitle = QStringLiteral("Invalid IP");

const char* const Ordinals[FieldCount] = {"FIRST", "SECOND", "THIRD", "FORTH"};

QString RangeMessage(int field, int low, int high)
{
    return QStringLiteral("The %1 entry of the IP is invalid\r\n\r\nThis field must be in the range of -  %2 and  %3")
        .arg(QLatin1String(Ordinals[field]))
        .arg(low)
        .arg(high);
}

// A field "reads as 0" when it holds a number and the number is 0; a blank field does not.
bool ReadsAsZero(const QString& text)
{
    bool isNumber = false;
    const int v = text.trimmed().toInt(&isNumber);
    return isNumber && v == 0;
}

QLineEdit* MakeBox(QWidget* parent, const QString& name, int index)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (index >= 0)
        box->setProperty("Index", index);
    box->setAlignment(Qt::AlignCenter);
    box->setFrame(false);
    box->setTextMargins(0, 0, 0, 0);
    return box;
}

void MakeFixedBox(QLineEdit* box)
{
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setCursor(Qt::ArrowCursor);
}

}  // namespace

IpBoxLarge::IpBoxLarge(QWidget* parent)
    : QWidget(parent)
    , backColorDisabled(QApplication::palette().color(QPalette::Button))
    , backColorEnabled(QApplication::palette().color(QPalette::Base))
{
    // The mask box first, so that it lies behind the fields.
    mask = MakeBox(this, QStringLiteral("IpEmpty"), -1);
    mask->setFrame(true);
    MakeFixedBox(mask);
    mask->setText(QStringLiteral("EMPTY"));
    mask->installEventFilter(this);

    for (int i = 0; i < FieldCount; ++i) {
        octets[i] = MakeBox(this, QStringLiteral("N1"), i);
        octets[i]->setText(QStringLiteral("0"));
        octets[i]->installEventFilter(this);
        connect(octets[i], &QLineEdit::textChanged, this, [this, i] { octetTextChanged(i); });
        if (i < FieldCount - 1) {
            dots[i] = MakeBox(this, QStringLiteral("Dot1"), i);
            MakeFixedBox(dots[i]);
            dots[i]->setText(QStringLiteral("."));
        }
    }
    // Giving the control the focus gives it to the first field; Tab walks into it the same way.
    setFocusProxy(octets[0]);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (now && isAncestorOf(now) && !(old && isAncestorOf(old)))
                controlGotFocus(now);
        });
    }

    setFontSize(10.0F);
    applyEnabled();
}

// ---- Properties -------------------------------------------------------------------------------

void IpBoxLarge::setIpEmptyEnable(bool enable)
{
    ipEmptyEnable = enable;
}

void IpBoxLarge::setIpMaskText(const QString& text)
{
    mask->setText(text);
}

QString IpBoxLarge::IpMaskText() const
{
    return mask->text();
}

QString IpBoxLarge::IpValue() const
{
    return IpToStr(value, 0);
}

void IpBoxLarge::setIpValue(const QString& text)
{
    const auto parsed = ParseIp(text);
    if (!parsed)
        return;
    value = *parsed;
    if (entryEnded)
        EntryValue = value;
    noValue = false;
    typed = false;
    fillFields();
}

void IpBoxLarge::EndEntry()
{
    entryEnded = true;
    EntryValue = value;
    ValidationPending = false;
    typed = false;
    fillFields();
}

void IpBoxLarge::setNoIpValue()
{
    setIpValue(QStringLiteral("0.0.0.0"));
    noValue = true;
}

void IpBoxLarge::setIpLowLimit(const QString& text)
{
    if (const auto parsed = ParseIp(text))
        lowLimit = *parsed;
}

QString IpBoxLarge::IpLowLimit() const
{
    return IpToStr(lowLimit, 0);
}

void IpBoxLarge::setIpHighLimit(const QString& text)
{
    if (const auto parsed = ParseIp(text))
        highLimit = *parsed;
}

QString IpBoxLarge::IpHighLimit() const
{
    return IpToStr(highLimit, 0);
}

void IpBoxLarge::setExtraDotWidth(qint16 twips)
{
    extraDotWidth = twips;
    sizeBoxes();
    arrangeBoxes();
}

void IpBoxLarge::setExtraWidth(qint16 twips)
{
    extraWidth = twips;
    arrangeBoxes();
}

float IpBoxLarge::FontSize() const
{
    return static_cast<float>(font().pointSizeF());
}

void IpBoxLarge::setFontSize(float points)
{
    if (!(points > 0.0F))
        return;
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);  // the fields and separators take the control's font
    setExtraDotWidth(extraDotWidth);
}

void IpBoxLarge::setBackColorDisabled(const QColor& color)
{
    backColorDisabled = color;
    applyEnabled();
}

void IpBoxLarge::setBackColorEnabled(const QColor& color)
{
    backColorEnabled = color;
    applyEnabled();
}

void IpBoxLarge::setEnableMask(bool enable)
{
    enableMask = enable;
    applyEnabled();
}

// ---- Validation -------------------------------------------------------------------------------

bool IpBoxLarge::ValidEntery()
{
    ValidationPending = true;

    ipIsEmpty = std::all_of(octets.begin(), octets.end(), [](const QLineEdit* f) { return ReadsAsZero(f->text()); });
    // Opened on no address and no digit typed since: the box holds no entry of the user's, so
    // there is nothing to check, store or report, whatever its limits.
    if (noValue && !typed) {
        ValidationPending = false;
        return true;
    }
    const bool acceptedAsEmpty = ipEmptyEnable && ipIsEmpty;

    std::array<int, FieldCount> numbers{};
    for (int i = 0; i < FieldCount; ++i) {
        const QString text = octets[i]->text().trimmed();
        bool isNumber = false;
        numbers[i] = text.toInt(&isNumber);
        if (acceptedAsEmpty)
            continue;
        if (text.isEmpty()) {
            refuse(i, QStringLiteral("The IP can not have a blank field"));
            return false;
        }
        // Text that is no number (pasted past the key filter) is outside every range.
        if (!isNumber || numbers[i] < lowLimit.b[i] || numbers[i] > highLimit.b[i]) {
            refuse(i, RangeMessage(i, lowLimit.b[i], highLimit.b[i]));
            return false;
        }
    }

    for (int i = 0; i < FieldCount; ++i)
        value.b[i] = static_cast<std::uint8_t>(numbers[i]);
    fillFields();  // "007" is shown as 7

    if (!acceptedAsEmpty) {
        // Whatever the box holds, it may not repeat another member's host address. The member on
        // the grid's current row is the one being edited.
        const int currentRow = CurrentGridRow();
        const int members = std::min<int>(CurrentChannel.MemberCount, MaxMembers);
        for (int m = 1; m <= members; ++m) {
            if (m != currentRow && CurrentChannel.Members[m].HostIp == value) {
                refuse(FieldCount - 1, QStringLiteral("This IP address has already been used!"));
                return false;
            }
        }
    }

    // An address typed where the host knows none is new, whichever it is.
    if (value != EntryValue || (noValue && typed)) {
        noValue = false;
        emit NewIp();
    }
    ValidationPending = false;
    return true;
}

bool IpBoxLarge::EntryPending() const
{
    for (int i = 0; i < FieldCount; ++i)
        if (octets[i]->text() != QString::number(value.b[i]))
            return true;
    return false;
}

void IpBoxLarge::refuse(int field, const QString& text)
{
    Beep();
    MsgBox(text, MsgButtons::OK, InvalidIpTitle, MsgIcon::None, 1, this);
    octets[field]->setFocus(Qt::OtherFocusReason);
}

// ---- Keyboard and focus -----------------------------------------------------------------------

int IpBoxLarge::fieldIndex(const QObject* object) const
{
    const auto it = std::find(octets.begin(), octets.end(), object);
    return it == octets.end() ? -1 : static_cast<int>(it - octets.begin());
}

bool IpBoxLarge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mask) {
        // The press lands on the mask, not on a field: the first field takes the focus and
        // selects its text as any field entered without a click inside it does.
        if (event->type() == QEvent::MouseButtonPress)
            octets[0]->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const int field = fieldIndex(watched);
    if (field < 0)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (IsDropDownKey(key)) {
            emit EnterEdit();
            return true;
        }
        return octetKeyPress(field, key);
    }
    case QEvent::FocusIn:
        // A field that receives the focus selects its whole text. A click gives the focus before
        // its press reaches the field, and the press would put the cursor where it landed: that
        // press is taken here instead, so a click selects like the keyboard does.
        octets[field]->selectAll();
        clickedField = static_cast<const QFocusEvent&>(*event).reason() == Qt::MouseFocusReason ? field : -1;
        return false;
    case QEvent::FocusOut:
        clickedField = -1;
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (field != clickedField)
            return false;
        clickedField = -1;
        octets[field]->selectAll();
        return true;
    default:
        return false;
    }
}

bool IpBoxLarge::octetKeyPress(int field, const QKeyEvent& key)
{
    switch (ClassifyEntryKey(key)) {
    case EntryKey::Digit:
        typed = true;
        return false;
    case EntryKey::Backspace:
    case EntryKey::Code16:
    case EntryKey::NoCharacter:
        return false;
    case EntryKey::Dot:
        if (field < FieldCount - 1)
            octets[field + 1]->setFocus(Qt::TabFocusReason);
        return true;
    case EntryKey::TabOrEnter:
        moveOn(field);
        return true;
    case EntryKey::Other:
        Beep();
        return true;
    }
    return true;
}

void IpBoxLarge::octetTextChanged(int field)
{
    if (Loading)
        return;
    entryEnded = false;  // the user's next entry has begun
    QLineEdit* box = octets[field];
    const QString text = box->text();
    if (text.size() > 3) {
        box->setText(text.left(3));  // the change this makes moves on
        return;
    }
    if (text.size() == 3)
        moveOn(field);
}

void IpBoxLarge::moveOn(int field)
{
    if (field < FieldCount - 1) {
        octets[field + 1]->setFocus(Qt::TabFocusReason);
        return;
    }
    // The last field: the entry is finished. The next stop is worked out while the focus is
    // still here, before a refusal can move it.
    const qint16 bestFit = NextTabControl(true, window());
    if (ValidEntery())
        emit TabClick(bestFit);
}

void IpBoxLarge::controlGotFocus(QWidget* now)
{
    // After a refusal the focus is put on the offending field: it stays there.
    if (!ValidationPending && now != octets[0])
        octets[0]->setFocus(Qt::OtherFocusReason);
    EntryValue = value;
    entryEnded = false;
}

// ---- Appearance -------------------------------------------------------------------------------

void IpBoxLarge::fillFields()
{
    Loading = true;
    for (int i = 0; i < FieldCount; ++i)
        octets[i]->setText(QString::number(value.b[i]));
    Loading = false;
}

void IpBoxLarge::sizeBoxes()
{
    const QFontMetrics fm(font());
    const int extra = TwipsToPixels(extraDotWidth);
    const int fieldHeight = fm.height() + 2;
    const int dotWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('.')) + extra + LineEditPadding);
    const int octetWidth = std::max(1, fm.horizontalAdvance(QStringLiteral("000")) + extra + LineEditPadding);
    for (QLineEdit* dot : dots)
        dot->resize(dotWidth, fieldHeight);
    for (QLineEdit* octet : octets)
        octet->resize(octetWidth, fieldHeight);
}

void IpBoxLarge::arrangeBoxes()
{
    const QFontMetrics fm(font());
    const int width = std::max(1, 3 * dots[0]->width() + 4 * octets[0]->width() + TwipsToPixels(extraWidth));
    const int height = fm.height() + TwipsToPixels(MaskExtraHeightTwips);
    mask->setGeometry(0, 0, width, height);
    resize(width, height);
    updateGeometry();

    const int top = static_cast<int>(std::lround((height - octets[0]->height()) / 2.0));
    int left = TwipsToPixels(extraWidth / 2);
    for (int i = 0; i < FieldCount; ++i) {
        octets[i]->move(left, top);
        left += octets[i]->width();
        if (i < FieldCount - 1) {
            dots[i]->move(left, top);
            left += dots[i]->width();
        }
    }
}

QSize IpBoxLarge::sizeHint() const
{
    return mask->size();
}

void IpBoxLarge::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        applyEnabled();
    } else if (event->type() == QEvent::FontChange) {
        sizeBoxes();
        arrangeBoxes();
    }
}

void IpBoxLarge::applyEnabled()
{
    const bool enabled = isEnabled();
    const QColor& color = enabled ? backColorEnabled : backColorDisabled;
    paintBox(mask, color);
    for (QLineEdit* dot : dots)
        paintBox(dot, color);
    for (QLineEdit* octet : octets)
        paintBox(octet, color);
    if (enabled || !enableMask)
        mask->lower();
    else
        mask->raise();  // the mask text covers the fields
}

void IpBoxLarge::paintBox(QLineEdit* box, const QColor& color)
{
    QPalette p = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, color);
    box->setPalette(p);
}
