#pragma once
// Helpers for driving the address entry controls as a user does: a small window that is shown
// and active (so focus moves as it would on a desktop), keys typed into whatever has the focus,
// and a clean channel and grid row for every test.

#include "core/ChannelRecord.h"
#include "editor/CurrentGridRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{' << texts.join(QStringLiteral("|")).toStdString() << '}';
}

// A top-level window with its controls in one row, in tab order.
class ControlTestWindow : public QWidget {
public:
    ControlTestWindow();

    // Adds a control at the end of the row (and of the tab order) with the given tag; an empty
    // tag leaves the control without one.
    template <class T>
    T* add(const QString& name, const QString& tag = QStringLiteral("1"))
    {
        auto* control = new T(this);
        control->setObjectName(name);
        if (!tag.isEmpty())
            control->setProperty("tag", tag);
        row->addWidget(control);
        return control;
    }

    // Shows the window and waits until it is the active window.
    void showActive();

private:
    QHBoxLayout* row = nullptr;
};

// Types a script into the widget that has the focus at each step, one key at a time: "\t" is
// Tab, "\r" Enter, "\b" Backspace, "\x1b" Escape; other characters are typed as themselves.
void TypeKeys(const QString& script);

// Presses one key (with modifiers) in the widget that has the focus.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Opens the drop-down with a click on its arrow button and clicks the entry at index in its list.
void PickWithMouse(QComboBox* combo, int index);

// The arrow button of a drop-down, in its own coordinates.
QRect ArrowRect(const QComboBox* combo);

// The focus widget's objectName, with ":<Index>" for the fields of a control array ("N1:2").
QString FocusName();

// Empties CurrentChannel and the grid row for the test, and again when it ends.
class ChannelScope {
public:
    ChannelScope();
    ~ChannelScope();
    ChannelScope(const ChannelScope&) = delete;
    ChannelScope& operator=(const ChannelScope&) = delete;

    // Adds a member with the given host address (dotted text) and returns its slot.
    int addMember(const QString& name, const QString& hostIp);
    void setGridRow(int row);

private:
    GridRowProvider previous;
    int gridRow = 0;
};
