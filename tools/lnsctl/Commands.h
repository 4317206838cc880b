#pragma once
// The subcommands of lnsctl. Each takes the arguments after its name and returns the exit code;
// errors go to standard error.

#include <QByteArrayView>
#include <QStringList>

int CreateCommand(const QStringList& args);
int DumpCommand(const QStringList& args);
// `lnsctl plugin ...`: drives the plug-in over D-Bus (tools/lnsctl/PluginCommand.cpp).
int PluginCommand(const QStringList& args);

// Takes "--folder DIR" out of args; the object server's default folder when it is absent.
// Returns false (after a message) when --folder has no value.
bool TakeFolder(QStringList& args, QString& folder);
void PrintError(const QString& text);
// Writes to standard output at once. A write that fails is kept: the run then ends with a
// failure that names the reason (OutputFailure), as output cut short is no output.
void PrintOut(QByteArrayView bytes);
// Why standard output could not be written whole (empty when it was), after a last flush.
QString OutputFailure();
