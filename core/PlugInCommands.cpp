/*
 * Holds the command table and the state of the last object path, and turns an LNS command into a
 * call on the main window. ParseObjectPath fills PathParts and PathPartCount, PathPart reads them,
 * and FindLnsObject looks up the object from the last three parts, so a path must be parsed before
 * its object is looked up. DispatchCommand takes a table row and the found object, refuses a
 * missing object or a busy window, and calls the window's device, LonMark object or channel entry
 * point chosen by the row's object type. Lookups swallow LNS failures; dispatch lets entry-point
 * errors through.
 */
#include "core/PlugInCommands.h"

#include "core/LnsGlobals.h"
#include "core/PlugInErrors.h"
#include "core/PlugInWindow.h"
#include "core/WindowWork.h"

#include <QLoggingCategory>

#include <exception>
#include <functional>

// The category's default level is warning, so LogDispatch's info lines are off unless the category
// is switched on.
Q_LOGGING_CATEGORY(lcDispatch, "kestrafin.plugin.dispatch", QtWarningMsg)

std::array<PlugInCommand, 4> PlugInCommands;
// Shared between ParseObjectPath, which rewrites both, and PathPart and FindLnsObject, which read
// the last parse. After a parse, PathPartCount equals PathParts.size(), which is at most
// MaxObjectPathParts.
QStringList PathParts;
std::int16_t PathPartCount = 0;

// Fills rows 0 to 2 in place and must run before anything reads the table. Every row is command
// 13, which CommandName gives as "Configure". Its object types 7, 28 and 12 are the application
// device, LonMark object and channel of ObjectTypeName, the three types DispatchCommand handles.
void InitCommandTable()
{
    const QString app = QStringLiteral("Kestra_Fin");
    const QString description = QStringLiteral("Oru Brivanta Plugin");
    const QString unit = QStringLiteral("9FF00A0342070B15");
    const QString unitTemplate = QStringLiteral("Hovux20");
    PlugInCommands[0] = {13, 7, app, description, false, 3, unit, unitTemplate, {}};
    PlugInCommands[1] = {13, 28, app, description, false, 4, unit, unitTemplate, QStringLiteral("Configuration Object")};
    // The channel row has scope 1 and leaves the program ID, template and LonMark object name
    // empty.
    PlugInCommands[2] = {13, 12, app, description, false, 1, {}, {}, {}};
}

namespace {

// The text without the blanks (spaces) at either end.
QString TrimBlanks(const QString& text)
{
    // Only spaces count as blanks; tabs and other white space stay. A text of blanks only gives an
    // empty text.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

}  // namespace

// Only the text after the delimiter is trimmed: "Subsystem: Dev " split at ":" gives "Subsystem"
// and rest "Dev".
QString SplitFirst(const QString& text, const QString& delimiter, QString& rest)
{
    const qsizetype at = text.indexOf(delimiter);
    if (at < 0) {
        rest.clear();
        return text;
    }
    rest = TrimBlanks(text.mid(at + delimiter.size()));
    return text.left(at);
}

int ParseObjectPath(const QString& path)
{
    // One pass over the path, as SplitFirst applied again and again to the remainder would cut
    // it: the text after each "/" loses its leading blanks, and once a "/" has been seen the
    // path's trailing blanks go too.
    PathParts.clear();
    const QLatin1Char slash('/');
    const QLatin1Char blank(' ');
    // Example: "Net/Sys/ Sub " loses its trailing blank because it holds a "/". A path "Net "
    // without one keeps the blank and is the single part "Net ".
    qsizetype end = path.size();
    if (path.contains(slash))
        while (end > 0 && path.at(end - 1) == blank)
            --end;
    qsizetype at = 0;
    while (at < end) {
        const qsizetype next = path.indexOf(slash, at);
        const qsizetype partEnd = next < 0 || next >= end ? end : next;
        // An empty part ends the path: "A//B" gives one part and "/A" none. A trailing "/", as in
        // "A/B/", gives two parts, because the loop stops at end.
        if (partEnd == at)
            break;
        // Checked before appending, so exactly seven parts pass. An eighth part empties the list,
        // and the count becomes 0.
        if (PathParts.size() == MaxObjectPathParts) {
            PathParts.clear();  // more parts than the object model has levels
            break;
        }
        PathParts << path.mid(at, partEnd - at);
        if (partEnd == end)
            break;
        at = partEnd + 1;
        // Blanks after each slash are skipped, so "A/ B" gives "A" and "B"; the first part keeps
        // its leading blanks.
        while (at < end && path.at(at) == blank)
            ++at;
    }
    PathPartCount = static_cast<std::int16_t>(PathParts.size());
    return PathPartCount;
}

QString PathPart(int n, bool afterColon)
{
    // On a one-part path, PathPart(PathPartCount - 2, ...) asks for part -1 and gets an empty
    // text, which ItemNamed treats as no name.
    if (n < 1 || n > PathPartCount)
        return {};
    const QString& part = PathParts[n - 1];
    if (afterColon) {
        QString name;
        // A part "Subsystem: Dev" gives "Dev". Both "Dev:" and "Dev" leave name empty and are
        // returned whole.
        SplitFirst(part, QStringLiteral(":"), name);
        if (!name.isEmpty())
            return name;
    }
    return part;
}

namespace {

// Item `name` of a collection; nothing for an empty name.
template <class C> auto ItemNamed(const C& collection, const QString& name) -> decltype(collection.Item(name))
{
    // Keeps an empty path part from reaching Item and returns a default-constructed item instead.
    if (name.isEmpty())
        return {};
    return collection.Item(name);
}

lns::Subsystem SubsystemNamed(const QString& name)
{
    return ItemNamed(LnsSystem.Subsystems(), name);
}

lns::AppDevice DeviceNamed(const QString& subsystem, const QString& device)
{
    // A missing subsystem gives nothing without touching any device collection.
    const lns::Subsystem owner = SubsystemNamed(subsystem);
    if (owner.IsNothing())
        return {};
    return ItemNamed(owner.AppDevices(), device);
}

// Runs one lookup; any LNS failure leaves the result as it was.
void Try(lns::Object& result, const std::function<lns::Object()>& lookup)
{
    // Only std::exception is caught. On a failure, result keeps its earlier value, which cases 19
    // and 29 use to fall back to the device.
    try {
        result = lookup();
    } catch (const std::exception&) {
    }
}

}  // namespace

lns::Object FindLnsObject(int objectType)
{
    // L is the last part, P1 its parent and P2 the grandparent, each without a "label:" prefix.
    // For "Net/Sys/Sub/Dev", case 7 looks up device "Dev" in subsystem "Sub".
    const QString L = PathPart(PathPartCount, true);
    const QString P1 = PathPart(PathPartCount - 1, true);
    const QString P2 = PathPart(PathPartCount - 2, true);
    lns::Object result;
    switch (objectType) {
    case 1: Try(result, [] { return LnsNetwork; }); break;
    // Without an object server, the networks lookup gives nothing instead of failing.
    case 2: Try(result, [] { return ObjectServer ? lns::Object(ObjectServer->Networks()) : lns::Object(); }); break;
    case 3: Try(result, [] { return LnsSystem; }); break;
    case 4: Try(result, [] { return LnsNetwork.Systems(); }); break;
    case 5: Try(result, [&] { return SubsystemNamed(L); }); break;
    case 6: Try(result, [&] { const auto s = SubsystemNamed(L); return s.IsNothing() ? lns::Object() : s.Subsystems(); }); break;
    case 7: Try(result, [&] { return DeviceNamed(P1, L); }); break;
    case 8: Try(result, [&] { const auto s = SubsystemNamed(L); return s.IsNothing() ? lns::Object() : s.AppDevices(); }); break;
    case 9:
        Try(result, [&] {
            const auto s = SubsystemNamed(P1);
            // The router named L is looked up in subsystem P1, the same way case 7 looks up a
            // device.
            return s.IsNothing() ? lns::Object() : lns::Object(ItemNamed(s.RouterDevices(), L));
        });
        break;
    case 10: Try(result, [&] { const auto s = SubsystemNamed(L); return s.IsNothing() ? lns::Object() : s.RouterDevices(); }); break;
    case 12: Try(result, [&] { return ItemNamed(LnsNetwork.Channels(), L); }); break;
    case 13: Try(result, [] { return LnsNetwork.Channels(); }); break;
    case 16: Try(result, [&] { return ItemNamed(LnsSystem.Subnets(), L); }); break;
    case 17: Try(result, [] { return LnsSystem.Subnets(); }); break;
    case 18: Try(result, [] { return LnsSystem.Connections(); }); break;
    case 19:
        // The device's interface; the device itself when its interface cannot be read.
        Try(result, [&] { return DeviceNamed(P2, P1); });
        if (!result.IsNothing())
            Try(result, [&] { return result.As<lns::AppDevice>().MainInterface(); });
        break;
    case 21: Try(result, [] { return LnsSystem.Templates(); }); break;
    // The LonMark object named L on the main interface of device P1 in subsystem P2; a missing
    // device gives nothing.
    case 28:
        Try(result, [&] {
            const auto device = DeviceNamed(P2, P1);
            return device.IsNothing() ? lns::Object()
                                      : lns::Object(ItemNamed(device.MainInterface().LonMarkObjects(), L));
        });
        break;
    case 29:
        // The device's LonMark objects; the device itself when they cannot be read.
        Try(result, [&] { return DeviceNamed(P2, P1); });
        if (!result.IsNothing())
            Try(result, [&] { return result.As<lns::AppDevice>().MainInterface().LonMarkObjects(); });
        break;
    case 32: Try(result, [&] { return ItemNamed(LnsSystem.Templates().HardwareTemplates(), L); }); break;
    case 33: Try(result, [] { return LnsSystem.Templates().HardwareTemplates(); }); break;
    case 34: Try(result, [&] { return ItemNamed(LnsSystem.Templates().BuildTemplates(), L); }); break;
    case 35: Try(result, [] { return LnsSystem.Templates().BuildTemplates(); }); break;
    case 36: Try(result, [&] { return ItemNamed(LnsSystem.Templates().Devices(), L); }); break;
    case 37: Try(result, [] { return LnsSystem.Templates().Devices(); }); break;
    case 38: Try(result, [&] { return ItemNamed(LnsSystem.Templates().ProgramTemplates(), L); }); break;
    case 39: Try(result, [] { return LnsSystem.Templates().ProgramTemplates(); }); break;
    case 41: Try(result, [] { return LnsNetwork.NetworkServiceDevices(); }); break;
    case 42: Try(result, [&] { return ItemNamed(LnsSystem.Templates().ConnectDescTemplates(), L); }); break;
    case 43: Try(result, [] { return LnsSystem.Templates().ConnectDescTemplates(); }); break;
    case 44:
    // Both types are passed to SystemObject with their own number.
    case 52: Try(result, [&] { return LnsSystem.SystemObject(objectType); }); break;
    // A type without a case here, such as 0, 11 or 14, gives nothing.
    default: break;
    }
    return result;
}

namespace {

// Notes an entry point's call in the dispatch log (off unless the category is enabled).
void LogDispatch(const char* entryPoint, const std::function<QString()>& objectName, int commandId)
{
    // Returns before the name is built, so the callback's LNS calls run only when info output is
    // on. A std::exception from the callback is logged as "?" and does not stop the dispatch.
    if (!lcDispatch().isInfoEnabled())
        return;
    QString name;
    try {
        name = objectName();
    } catch (const std::exception&) {
        name = QStringLiteral("?");
    }
    qCInfo(lcDispatch).noquote() << entryPoint << name << commandId;
}

}  // namespace

void DispatchCommand(int row, const lns::Object& object, int /*partCount*/)
{
    // Tested before the busy check, so a missing object reports 20005 even while the window is
    // busy.
    if (object.IsNothing())
        throw PlugInError(PlugInErrorCode::ObjectNotFound);
    // A command arriving while the window waits inside its work, or while one of its boxes waits
    // for the user's answer, would load another channel under them: the caller is told to try
    // again.
    if (WindowWork::Busy())
        throw WindowBusyError();
    // EnsureCommandTarget goes through the window host, which may create and load the window; the
    // target is read again afterwards. If it is still null, the command is only logged.
    if (CurrentLnsCommandTarget() == nullptr)
        EnsureCommandTarget();
    LnsCommandTarget* target = CurrentLnsCommandTarget();
    // row indexes the table directly and must lie in 0 to 3; partCount is ignored.
    const PlugInCommand& command = PlugInCommands[static_cast<std::size_t>(row)];
    // The row's ObjectType chooses the entry point, not the object's own type. A row whose type
    // has no case, like the empty row 3 with type 0, does nothing.
    switch (command.ObjectType) {
    case 28: {
        const auto lonMark = object.As<lns::LonMarkObject>();
        LogDispatch("ProcessLonMarkObjectCommand",
                    [&] { return lonMark.OwnerDevice().Name() + QLatin1Char('/') + lonMark.Name(); }, command.CommandId);
        if (target)
            target->ProcessLonMarkObjectCommand(lonMark, command.CommandId);
        break;
    }
    case 7: {
        const auto device = object.As<lns::AppDevice>();
        LogDispatch("ProcessDeviceCommand", [&] { return device.Name(); }, command.CommandId);
        if (target)
            target->ProcessDeviceCommand(device, command.CommandId);
        break;
    }
    case 12: {
        const auto channel = object.As<lns::Channel>();
        LogDispatch("ProcessChannelCommand", [&] { return channel.Name(); }, command.CommandId);
        if (target)
            target->ProcessChannelCommand(channel, command.CommandId);
        break;
    }
    default: break;
    }
}

QString ObjectTypeName(int objectType)
{
    // Indexed by object type number, so the order must match the numbers FindLnsObject uses (7
    // Application Device, 12 Channel, 28 LonMark Object). Entry 49 is null and, like any number
    // outside 0 to 52, gives "Custom ID = 49".
    static const char* const names[] = {
        "Object Server", "Network", "Networks", "System", "Systems", "Subsystem", "Subsystems",
        "Application Device", "Application Devices", "Router", "Routers", "Router Side", "Channel", "Channels",
        "Network Interface", "Network Interfaces", "Subnet", "Subnets", "Connections", "Interface", "Interfaces",
        "Template Library", "Network Variable", "Network Variables", "Message Tag", "Message Tags",
        "Configuration Property", "Configuration Properties", "LonMark Object", "LonMark Objects",
        "Component Application", "Component Applications", "Hardware Template", "Hardware Templates",
        "Build Template", "Build Templates", "Device Template", "Device Templates", "Program Template",
        "Program Templates", "Network Service Device", "Network Service Devices", "Connection Description Template",
        "Connection Description Templates", "Error", "LonMark Alarm", "Object Status", "Network Variable Field",
        "Detail Info", nullptr, "Extension", "Extensions", "Recovery Status",
    };
    if (objectType >= 0 && objectType < static_cast<int>(std::size(names)) && names[objectType] != nullptr)
        return QString::fromLatin1(names[objectType]);
    return QStringLiteral("Custom ID = ") + QString::number(objectType);
}

QString CommandName(int commandId)
{
    // Searched in order; an unknown number such as 99 gives "Custom Command 99".
    static const std::pair<int, const char*> names[] = {
        {1, "New"},      {2, "Edit Source"}, {10, "Build Image"}, {11, "Commission"}, {12, "Load"},
        {13, "Configure"}, {14, "Calibrate"}, {15, "Connect"},     {20, "Browse"},     {21, "Monitor"},
        {22, "Control"}, {23, "Report"},     {30, "Online"},      {31, "Offline"},    {32, "Reset"},
        {33, "Test"},    {34, "Wink"},       {40, "Uninstall"},   {41, "Replace"},    {50, "Register"},
        {60, "Recover"}, {61, "Monitor Recovery"}, {70, "Security Level"},
    };
    for (const auto& [number, name] : names)
        if (number == commandId)
            return QString::fromLatin1(name);
    return QStringLiteral("Custom Command ") + QString::number(commandId);
}

void CustomHook(const QString& /*networkName*/) {}

void CustomHook(int /*row*/) {}
