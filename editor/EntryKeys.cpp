/*
 * Sorts a key press by its key code first, for the keys the entry rules name, then by the single
 * character it types; Alt with Up or Down is read apart as a drop-down request.
 */
#include "editor/EntryKeys.h"

#include <QKeyEvent>

EntryKey ClassifyEntryKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace: return EntryKey::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift+Tab types the same character 9
    case Qt::Key_Return:
    case Qt::Key_Enter: return EntryKey::TabOrEnter;
    case Qt::Key_Delete: return EntryKey::NoCharacter;
    default: break;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return EntryKey::NoCharacter;
    // A key typing more than one character is Other, even when it starts with a digit.
    if (text.size() != 1)
        return EntryKey::Other;
    const QChar c = text.front();
    if (c == QLatin1Char('.'))
        return EntryKey::Dot;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return EntryKey::Digit;
    if (c.unicode() == 16)
        return EntryKey::Code16;
    return EntryKey::Other;
}

bool IsDropDownKey(const QKeyEvent& event)
{
    return event.modifiers().testFlag(Qt::AltModifier)
           && (event.key() == Qt::Key_Up || event.key() == Qt::Key_Down);
}
