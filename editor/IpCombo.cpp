#include "editor/IpCombo.h"

#include "core/Addresses.h"
#include "editor/IpBoxLarge.h"
#include "editor/NextTabControl.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {

const QString GlobalEntry = QStringLiteral("Global");

}  // namespace

IpCombo::IpCombo(QWidget* parent)
    : QWidget(parent)
{
    // The drop-down first, so that the box lies over its text part.
    combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("Combo1"));
    combo->addItem(GlobalEntry);
    combo->setCurrentIndex(0);
    combo->installEventFilter(this);

    ipBox = new IpBoxLarge(this);
    ipBox->setObjectName(QStringLiteral("IpBox"));
    ipBox->setIpValue(QStringLiteral("0.0.0.0"));
    ipBox->setIpLowLimit(QStringLiteral("128.0.0.0"));
    ipBox->setIpHighLimit(QStringLiteral("255.255.255.254"));
    ipBox->setFontSize(8.25F);

    setFocusProxy(ipBox);  // the control receiving the focus passes it on to the box
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTabOrder(ipBox, combo);

    connect(ipBox, &IpBoxLarge::NewIp, this, &IpCombo::NewIp);
    connect(ipBox, &IpBoxLarge::TabClick, this, &IpCombo::ipBoxTabClick);
    connect(ipBox, &IpBoxLarge::EnterEdit, this, &IpCombo::ipBoxEnterEdit);
    connect(combo, &QComboBox::activated, this, &IpCombo::comboPick);

    resize(sizeHint());
}

bool IpCombo::ValidEntery()
{
    return ipBox->ValidEntery();
}

void IpCombo::setIpValue(const QString& text)
{
    ipBox->setIpValue(text);
}

void IpCombo::setNoIpValue()
{
    ipBox->setNoIpValue();
}

QString IpCombo::IpValue() const
{
    return ipBox->IpValue();
}

void IpCombo::setIpGlobal(const QString& text)
{
    globalText = text;
}

void IpCombo::ipBoxTabClick()
{
    // Worked out again for the whole control: the next stop after the IpCombo, not after its box.
    emit TabClick(NextTabControl(true, window()));
}

void IpCombo::ipBoxEnterEdit()
{
    // Making "Global" the selected entry is no pick: only choosing it from the list commits it.
    combo->setFocus(Qt::OtherFocusReason);
    combo->setCurrentIndex(0);
    combo->showPopup();
}

// A channel whose own mask is 0.0.0.0 (or none was passed) has no mask to give: "Global" taken
// then leaves the box as it was, and the editor is left without an entry.
bool IpCombo::globalOffered() const
{
    const auto global = ParseIp(globalText);
    return global && *global != IpAddress{};
}

void IpCombo::comboPick()
{
    const bool offered = globalOffered();
    if (offered)
        ipBox->setIpValue(globalText);
    const qint16 bestFit = NextTabControl(true, window());
    if (offered)
        emit NewIp();
    emit TabClick(bestFit);
}

bool IpCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == combo && event->type() == QEvent::KeyPress)
        return comboKeyDown(static_cast<const QKeyEvent&>(*event));
    return QWidget::eventFilter(watched, event);
}

bool IpCombo::comboKeyDown(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        ipBox->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // No NewIp here: the validation that follows when the focus leaves reports the change.
        if (globalOffered())
            ipBox->setIpValue(globalText);
        emit TabClick(NextTabControl(true, window()));
        return true;
    }
    default:
        return false;
    }
}

int IpCombo::arrowWidth() const
{
    // The part of the drop-down right of its text field: the arrow button and the frame.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = true;
    option.rect = QRect(0, 0, 200, ipBox->height());
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    return option.rect.right() - field.right();
}

QSize IpCombo::sizeHint() const
{
    const QSize box = ipBox->sizeHint();
    return {box.width() + arrowWidth(), box.height()};
}

void IpCombo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    combo->setGeometry(rect());
    const QSize box = ipBox->sizeHint();
    ipBox->setGeometry(0, std::max(0, (height() - box.height()) / 2), std::min(box.width(), width()), box.height());
}
