#pragma once
// The platform's indication that the process was started to serve the plug-in class: the session
// bus started it (D-Bus activation sets DBUS_STARTER_BUS_TYPE), or its command line is the
// server-start switch "-Embedding" or "/Embedding" alone.

#include <QString>
#include <QStringList>

// `arguments` are the command-line arguments without the program name.
bool StartedByComServer(const QStringList& arguments);

// Without a display to show windows on (no DISPLAY, no WAYLAND_DISPLAY, no platform chosen),
// selects Qt's offscreen platform, so that command-line uses such as registration still run;
// message boxes then go to standard error. Call before the application object is created.
void UseOffscreenWithoutDisplay();

// One argument of an activation file's Exec line as the desktop-entry rules write it: in double
// quotes with '"', '`', '$' and '\' escaped by a backslash, and then, by the key file's string
// rule, every backslash doubled. A program path with blanks stays one argument.
QString QuoteExecArgument(const QString& argument);

// The activation file of `busName`: "<busName>.service" under $XDG_DATA_HOME/dbus-1/services
// (XDG_DATA_HOME defaulting to ~/.local/share).
QString BusActivationFilePath(const QString& busName);

// Registers the program with the session bus as the server of `busName`: writes its activation
// file naming `program`, whole or not at all. Returns false with `error` set when it cannot be
// written.
bool WriteBusActivationFile(const QString& busName, const QString& program, QString& error);
// Whether the activation file of `busName` holds what WriteBusActivationFile writes for
// `program`: not when it is missing, cannot be read, is empty or names another program.
bool BusActivationFileHolds(const QString& busName, const QString& program);
