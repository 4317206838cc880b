#include "tests/editor/AddressControlTesting.h"

#include "core/Addresses.h"
#include "core/Globals.h"

#include <QApplication>
#include <QTest>

ControlTestWindow::ControlTestWindow()
{
    row = new QHBoxLayout(this);
    setWindowTitle(QStringLiteral("Address controls"));
}

void ControlTestWindow::showActive()
{
    show();
    activateWindow();
    QApplication::setActiveWindow(this);
    (void)QTest::qWaitForWindowActive(this);
}

void TypeKeys(const QString& script)
{
    for (const QChar c : script) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        switch (c.unicode()) {
        case '\t': QTest::keyClick(target, Qt::Key_Tab); break;
        case '\r': QTest::keyClick(target, Qt::Key_Return); break;
        case '\b': QTest::keyClick(target, Qt::Key_Backspace); break;
        case 0x1b: QTest::keyClick(target, Qt::Key_Escape); break;
        default: QTest::keyClick(target, c.toLatin1()); break;
        }
    }
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, key, modifiers);
}

QString FocusName()
{
    const QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("<none>");
    const QVariant index = w->property("Index");
    return index.isValid() ? w->objectName() + QLatin1Char(':') + index.toString() : w->objectName();
}

ChannelScope::ChannelScope()
{
    CurrentChannel = ChannelRecord{};
    previous = SetCurrentGridRowProvider([this] { return gridRow; });
}

ChannelScope::~ChannelScope()
{
    SetCurrentGridRowProvider(previous);
    CurrentChannel = ChannelRecord{};
}

int ChannelScope::addMember(const QString& name, const QString& hostIp)
{
    const int slot = ++CurrentChannel.MemberCount;
    CurrentChannel.Members[slot].Name = name;
    CurrentChannel.Members[slot].HostIp = ParseIp(hostIp).value();
    return slot;
}

void ChannelScope::setGridRow(int row)
{
    gridRow = row;
}
