#pragma once
// The subcommands of lnsctl. Each takes the arguments after its name and returns the exit code;
// errors go to standard error.

#include <QStringList>

int CreateCommand(const QStringList& args);
int DumpCommand(const QStringList& args);
// `lnsctl plugin ...`: drives the plug-in over D-Bus (tools/lnsctl/PluginCommand.cpp).
int PluginCommand(const QStringList& args);

// Takes "--folder DIR" out of args; the object server's default folder when it is absent.
// Returns false (after a message) when --folder has no value.
bool TakeFolder(QStringList& args, QString& folder);
void PrintError(const QString& text);
