/*
 * Builds the lns::LnsError values the plug-in throws, each carrying the code's number, the shared
 * source text and a description. The one-argument form picks the standard text for the code, and
 * WindowBusyError supplies the busy text for 20006.
 */
#include "core/PlugInErrors.h"

lns::LnsError PlugInError(PlugInErrorCode code)
{
    QString text;
    switch (code) {
    case PlugInErrorCode::ReadOnlyProperty: text = QStringLiteral("Attempt to write to read-only property"); break;
    case PlugInErrorCode::CommandNotSupported: text = QStringLiteral("Command not supported"); break;
    case PlugInErrorCode::ObjectTypeNotSupported: text = QStringLiteral("Object type not supported for this Command"); break;
    case PlugInErrorCode::ObjectNotFound: text = QStringLiteral("Object not found"); break;
    // 20006 has no standard text, so this call gives an empty description.
    case PlugInErrorCode::CannotModify: break;
    }
    return PlugInError(code, text);
}

lns::LnsError PlugInError(PlugInErrorCode code, const QString& description)
{
    // The error number is the enum's value, for example 20005 for ObjectNotFound.
    return lns::LnsError(static_cast<int>(code), description, PlugInErrorSource);
}

lns::LnsError WindowBusyError()
{
    return PlugInError(PlugInErrorCode::CannotModify,
                       QStringLiteral("The plug-in window is busy (loading, saving, downloading, importing, working with a "
                                      "unit, or waiting for the user's answer). Try again when it has finished."));
}
