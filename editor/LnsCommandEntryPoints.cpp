// TEMPORARY: the command entry points of a "Configure" request only note the call until the
// loading of a channel from LNS lands in the main window; that work replaces this file.

#include "editor/fMainAlone.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEntryPoints, "kestrafin.plugin.entry", QtInfoMsg)

void fMainAlone::ProcessChannelCommand(const lns::Channel& TheChannel, int Commandid)
{
    qCInfo(lcEntryPoints).noquote() << "ProcessChannelCommand" << TheChannel.Name() << Commandid;
}

void fMainAlone::ProcessDeviceCommand(const lns::AppDevice& TheDevice, int Commandid)
{
    qCInfo(lcEntryPoints).noquote() << "ProcessDeviceCommand" << TheDevice.Name() << Commandid;
}

void fMainAlone::ProcessLonMarkObjectCommand(const lns::LonMarkObject& TheLMObject, int Commandid)
{
    qCInfo(lcEntryPoints).noquote() << "ProcessLonMarkObjectCommand" << TheLMObject.Name() << Commandid;
}
