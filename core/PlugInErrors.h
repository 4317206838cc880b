#pragma once
// The errors the plug-in raises to its LNS caller: a number, the source "Kestra_Fin" and a
// description. They travel as lns::LnsError, so the caller sees them the same way as an error
// of an LNS call that the plug-in passes on.

#include "platform/lns/Lns.h"

#include <QString>

enum class PlugInErrorCode : int {
    ReadOnlyProperty = 20002,        // "Attempt to write to read-only property"
    CommandNotSupported = 20003,     // "Command not supported"
    ObjectTypeNotSupported = 20004,  // "Object type not supported for this Command"
    ObjectNotFound = 20005,          // "Object not found"
    CannotModify = 20006,            // the window or the network cannot be changed now
};

inline const QString PlugInErrorSource = QStringLiteral("Kestra_Fin");

// The error with its standard description (20006 has none of its own: pass the text).
lns::LnsError PlugInError(PlugInErrorCode code);
lns::LnsError PlugInError(PlugInErrorCode code, const QString& description);

// 20006 for a command that would change the channel, a network name that would open another
// network, or hiding the window, while the window is in the middle of work that lets events run
// (a load, a save, a download, an import, a ping, a unit's restart) or one of its boxes waits.
lns::LnsError WindowBusyError();
