/*
 * Implements the helpers for driving the address controls. Keys are sent to whatever widget has
 * the focus at each step, so a Tab in a script moves where the next key lands. ChannelScope
 * empties the global CurrentChannel and installs a grid-row provider that returns its own gridRow;
 * its destructor puts back the previous provider.
 */
#include "tests/editor/AddressControlTesting.h"

#include "core/Addresses.h"
#include "core/Globals.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

ControlTestWindow::ControlTestWindow()
{
    // Giving the window as parent installs this layout on it, so each added control lands in the
    // single row.
    row = new QHBoxLayout(this);
    setWindowTitle(QStringLiteral("Address controls"));
}

void ControlTestWindow::showActive()
{
    show();
    activateWindow();
    // Without an active window QApplication::focusWidget() stays null and every typed key is
    // dropped; the wait's result is ignored on purpose.
    QApplication::setActiveWindow(this);
    (void)QTest::qWaitForWindowActive(this);
}

void TypeKeys(const QString& script)
{
    // The target is looked up anew for each character because Tab or Enter can move the focus;
    // once nothing has the focus, the rest of the script is skipped.
    for (const QChar c : script) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        switch (c.unicode()) {
        case '\t': QTest::keyClick(target, Qt::Key_Tab); break;
        case '\r': QTest::keyClick(target, Qt::Key_Return); break;
        case '\b': QTest::keyClick(target, Qt::Key_Backspace); break;
        case 0x1b: QTest::keyClick(target, Qt::Key_Escape); break;
        // A character outside Latin-1 becomes 0 through toLatin1().
        default: QTest::keyClick(target, c.toLatin1()); break;
        }
    }
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, key, modifiers);
}

QRect ArrowRect(const QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // The arrow's rectangle depends on whether the combo is editable, so the option mirrors that
    // before asking the style.
    option.editable = combo->isEditable();
    option.frame = true;
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
}

void PickWithMouse(QComboBox* combo, int index)
{
    QTest::mouseClick(combo, Qt::LeftButton, {}, ArrowRect(combo).center());
    QAbstractItemView* list = combo->view();
    // If the click did not open the list, nothing is picked and the combo is left as it was.
    if (!list->isVisible())
        return;
    // The list ignores a release that follows its opening within a double-click time.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

QString FocusName()
{
    const QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("<none>");
    const QVariant index = w->property("Index");
    // For example, a field named N1 whose Index property is 2 gives "N1:2"; a widget without that
    // property gives its name alone.
    return index.isValid() ? w->objectName() + QLatin1Char(':') + index.toString() : w->objectName();
}

ChannelScope::ChannelScope()
{
    CurrentChannel = ChannelRecord{};
    // The provider captures this, so it is valid only while the scope lives, which is why the
    // destructor restores the previous one.
    previous = SetCurrentGridRowProvider([this] { return gridRow; });
}

ChannelScope::~ChannelScope()
{
    SetCurrentGridRowProvider(previous);
    CurrentChannel = ChannelRecord{};
}

int ChannelScope::addMember(const QString& name, const QString& hostIp)
{
    // Slots count from 1: after the constructor empties the record, the first member added goes in
    // slot 1.
    const int slot = ++CurrentChannel.MemberCount;
    CurrentChannel.Members[slot].Name = name;
    CurrentChannel.Members[slot].HostIp = ParseIp(hostIp).value();
    return slot;
}

void ChannelScope::setGridRow(int row)
{
    gridRow = row;
}
