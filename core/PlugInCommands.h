#pragma once
// The plug-in's command table: which LNS command applies to which LNS object type, with what
// the registration publishes for it; the splitting of the object path that LNS sends with a
// command, the lookup of the LNS object it names, and the dispatch to the main window's three
// command entry points. Also the display names of LNS object types and command numbers.

#include "platform/lns/Lns.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

struct PlugInCommand {
    std::int32_t CommandId = 0;
    std::int32_t ObjectType = 0;
    QString AppName;
    QString Description;
    bool OfferDefault = false;
    std::int32_t Scope = 0;  // 1 object server, 2 system, 3 device template, 4 its LonMark object
    QString ProgramId;
    QString TemplateName;
    QString LonMarkObjectName;
};

// Rows 0 to 2 are filled; row 3 stays empty and no loop visits it.
inline constexpr int PlugInCommandRows = 3;
extern std::array<PlugInCommand, 4> PlugInCommands;

// The parts of the last object path, and their count.
extern QStringList PathParts;
extern std::int16_t PathPartCount;

void InitCommandTable();

// The text before the first `delimiter` (case-sensitive), unchanged; `rest` gets the text after
// it without blanks at either end. Without the delimiter: the whole text, and `rest` is empty.
QString SplitFirst(const QString& text, const QString& delimiter, QString& rest);

// An object path names one object per level of the object model below the object server:
// network, system, subsystem, device, interface, LonMark object, property or variable.
inline constexpr int MaxObjectPathParts = 7;

// Splits an object path at "/" into PathParts; stops at the first empty part. Returns the count.
// A path of more than MaxObjectPathParts parts names no object: it gives no parts.
int ParseObjectPath(const QString& path);

// Part n (from 1) of the last path; "" outside 1..PathPartCount. With `afterColon`, a part
// "label: name" gives "name" (a part without ":" or with nothing after it is returned whole).
QString PathPart(int n, bool afterColon);

// The LNS object of `objectType` named by the last path; nothing when it cannot be found. Every
// LNS failure is ignored.
lns::Object FindLnsObject(int objectType);

// Calls the entry point of command-table row `row` with `object`. Throws lns::LnsError 20005
// "Object not found" when the object is nothing; errors of the entry point pass through.
void DispatchCommand(int row, const lns::Object& object, int partCount);

QString ObjectTypeName(int objectType);
QString CommandName(int commandId);

// Customization hooks: called with the network name after a network was opened, and with the
// row number after each row was registered. They do nothing.
void CustomHook(const QString& networkName);
void CustomHook(int row);
