#pragma once
// How the address entry controls read a key press: by the character it types, as the controls'
// keyboard rules are written. Keys that type no character (arrows, Home, Delete, function keys)
// are left to the text box.

class QKeyEvent;

enum class EntryKey {
    Backspace,    // passes
    Dot,          // "."
    TabOrEnter,   // Tab, Return or the keypad's Enter
    Digit,        // "0" to "9": passes
    Code16,       // character code 16: passes
    NoCharacter,  // types nothing: passes
    Other,        // any other character: beep, swallowed
};

EntryKey ClassifyEntryKey(const QKeyEvent& event);

// Alt+Up or Alt+Down: the request to open the control's drop-down.
bool IsDropDownKey(const QKeyEvent& event);
