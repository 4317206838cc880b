#include "core/ComponentApps.h"

#include "core/CRegistry.h"
#include "core/LnsGlobals.h"
#include "core/PlugInCommands.h"
#include "core/Registration.h"
#include "core/XifFiles.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"
#include "platform/winpath/WinPath.h"

#include <QFileInfo>

#include <functional>
#include <optional>

namespace {

constexpr int RegisterCommand = 50;
constexpr int MaxNameLookups = 1000;

// Runs an LNS step whose failure is ignored: what it would have set stays as it was.
void Ignoring(const std::function<void()>& step)
{
    try {
        step();
    } catch (const lns::LnsError&) {
    }
}

// `base`, else `base (1)`, `base (2)` ...: the first that `taken` does not report; after
// MaxNameLookups lookups the next number is used without asking.
QString FreeName(const QString& base, const std::function<bool(const QString&)>& taken)
{
    QString name = base;
    for (int n = 1; n <= MaxNameLookups; ++n) {
        if (!taken(name))
            return name;
        name = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    }
    return name;
}

// True when the collection holds an item of that name; a failed lookup counts as free.
template <class Items> bool HasItem(const Items& items, const QString& name)
{
    try {
        (void)items.Item(name);
        return true;
    } catch (const lns::LnsError&) {
        return false;
    }
}

QString ImportFolder()
{
    QString folder;
    Ignoring([&] { folder = LnsSystem.ImportFolder(); });
    return folder;
}

// The interface file of a program ID in the system's import folder. Without a folder there is
// nothing to search (never the file system's root).
QString XifInImportFolder(const QString& programId)
{
    const QString folder = ImportFolder();
    return folder.isEmpty() ? QString() : FindXifFile(folder + QLatin1Char('\\'), programId);
}

lns::DeviceTemplates SystemDeviceTemplates()
{
    lns::DeviceTemplates templates;
    Ignoring([&] { templates = LnsSystem.Templates().Devices(); });
    return templates;
}

lns::DeviceTemplate TemplateByProgramId(const lns::DeviceTemplates& templates, const QString& programId)
{
    lns::DeviceTemplate found;
    Ignoring([&] { found = templates.FindByProgramId(programId); });
    return found;
}

// Writes the binary form beside the interface file with the LonWorks folder's converter. False
// (after the box) when it fails.
bool ConvertXif(const QString& xifPath)
{
    const QString stem = xifPath.left(xifPath.size() - 3);
    const QString lonWorks = CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
    const QString converter = NativePath(lonWorks + QStringLiteral("\\bin\\XIF32BIN"));
    if (ExecAndWait(converter, {xifPath, stem + QStringLiteral("XFB")}) == 0)
        return true;
    MsgBox(QStringLiteral("The file ") + stem
               + QStringLiteral("XFB cannot be found.  Please copy it into the same directory as the XIF file."),
           MsgButtons::OK, QStringLiteral("Cannot Export Database"), MsgIcon::Critical);
    return false;
}

// Fills a new template from the unit's interface file in the system's import folder. False when
// the user gave up providing the file.
bool FillTemplateFromXif(int row, const lns::DeviceTemplate& deviceTemplate)
{
    const PlugInCommand& command = PlugInCommands[static_cast<std::size_t>(row)];
    QString xif = XifInImportFolder(command.ProgramId);
    if (!xif.isEmpty()) {
        const QString xfb = xif.left(xif.size() - 3) + QStringLiteral("XFB");
        if (!QFileInfo::exists(NativePath(xfb)) && !ConvertXif(xif))
            xif.clear();
    }
    if (xif.isEmpty())
        return PromptAndImportXif(row, deviceTemplate);
    try {
        lns::DeviceTemplate target = deviceTemplate;
        target.ImportXif(xif);
    } catch (const lns::LnsError& error) {
        MsgBox(QStringLiteral("Could not import the external interface file ") + xif + QStringLiteral(".  ")
                   + error.Description(),
               MsgButtons::OK, DefaultMsgTitle, MsgIcon::Information);
        return PromptAndImportXif(row, deviceTemplate);
    }
    return true;
}

// The unit's device template for a row: found by program ID (and given the row's template
// name), or created under a free name and filled from the interface file. Nothing when it can
// be neither found nor created, or when the user gave up providing the interface file.
lns::DeviceTemplate TemplateForRegistration(int row)
{
    const PlugInCommand& command = PlugInCommands[static_cast<std::size_t>(row)];
    lns::DeviceTemplates templates = SystemDeviceTemplates();
    lns::DeviceTemplate deviceTemplate = TemplateByProgramId(templates, command.ProgramId);
    if (!deviceTemplate.IsNothing()) {
        // Template names are unique: a name another template holds stays with that template.
        Ignoring([&] {
            if (!HasItem(templates, command.TemplateName))
                deviceTemplate.SetName(command.TemplateName);
        });
        return deviceTemplate;
    }
    const QString name = FreeName(command.TemplateName, [&](const QString& n) { return HasItem(templates, n); });
    Ignoring([&] { deviceTemplate = templates.Add(name, 1); });
    if (deviceTemplate.IsNothing())
        return {};
    if (!FillTemplateFromXif(row, deviceTemplate)) {
        // An empty template would keep the name from the template a later Register fills.
        Ignoring([&] { templates.Remove(name); });
        return {};
    }
    return deviceTemplate;
}

// The component-application collection of a row's scope; nothing when it cannot be reached.
lns::ComponentApps AppsOfScope(int scope, const QString& lonMarkObjectName, const lns::DeviceTemplate& deviceTemplate)
{
    lns::ComponentApps apps;
    Ignoring([&] {
        switch (scope) {
        case 1:
            if (ObjectServer)
                apps = ObjectServer->ComponentApplications();
            break;
        case 2: apps = LnsSystem.ComponentApplications(); break;
        case 3: apps = deviceTemplate.ComponentApplications(); break;
        case 4:
            apps = deviceTemplate.MainInterface().LonMarkObjects().Item(lonMarkObjectName).ComponentApplications();
            break;
        default: break;
        }
    });
    return apps;
}

int AppCount(const lns::ComponentApps& apps)
{
    int count = 0;
    Ignoring([&] { count = apps.Count(); });
    return count;
}

// The position (from 1) of this plug-in's first application for the command (and object type,
// when given) in the collection; 0 when there is none.
int FindOwnApp(const lns::ComponentApps& apps, int commandId, std::optional<int> objectType)
{
    const int count = AppCount(apps);
    for (int i = 1; i <= count; ++i) {
        bool match = false;
        Ignoring([&] {
            const lns::ComponentApp app = apps.Item(i);
            match = app.ProgramIdentifier() == PlugInProgramId && app.CommandNumber() == commandId
                && (!objectType || app.ObjectType() == *objectType);
        });
        if (match)
            return i;
    }
    return 0;
}

QString DefaultActionQuestion(const PlugInCommand& command)
{
    const QString start = QStringLiteral("Do you wish to make ") + CommandName(command.CommandId);
    switch (command.Scope) {
    case 3: return start + QStringLiteral(" the default action for ") + command.TemplateName + QStringLiteral(" devices?");
    case 4:
        return start + QStringLiteral(" the default action for the LonMark object ") + command.LonMarkObjectName
            + QStringLiteral(" on ") + command.TemplateName + QStringLiteral(" devices?");
    default: return start + QStringLiteral(" the default action for ") + ObjectTypeName(command.ObjectType) + QStringLiteral(" objects?");
    }
}

void SetDefaultAction(const PlugInCommand& command, const lns::ComponentApps& apps, const lns::ComponentApp& app)
{
    const bool makeDefault = command.OfferDefault
        && MsgBox(DefaultActionQuestion(command), MsgButtons::YesNo, DefaultMsgTitle, MsgIcon::Question) == MsgResult::Yes;
    Ignoring([&] { lns::ComponentApp(app).SetDefaultAction(makeDefault); });
    if (!makeDefault)
        return;
    // Only one plug-in's application can be the default: the others lose the flag.
    for (int i = AppCount(apps); i >= 1; --i) {
        Ignoring([&] {
            lns::ComponentApp other = apps.Item(i);
            if (other.ProgramIdentifier() != PlugInProgramId)
                other.SetDefaultAction(false);
        });
    }
}

void RegisterRow(int row)
{
    const PlugInCommand& command = PlugInCommands[static_cast<std::size_t>(row)];
    lns::DeviceTemplate deviceTemplate;
    if (command.Scope == 3 || command.Scope == 4) {
        deviceTemplate = TemplateForRegistration(row);
        if (deviceTemplate.IsNothing())
            return;
    }
    lns::ComponentApps apps = AppsOfScope(command.Scope, command.LonMarkObjectName, deviceTemplate);
    if (apps.IsNothing())
        return;

    lns::ComponentApp app;
    if (const int found = FindOwnApp(apps, command.CommandId, command.ObjectType))
        Ignoring([&] { app = apps.Item(found); });
    else {
        const QString name = FreeName(command.AppName, [&](const QString& n) { return HasItem(apps, n); });
        Ignoring([&] { app = apps.Add(name, PlugInProgramId, static_cast<std::uint16_t>(command.ObjectType)); });
    }
    Ignoring([&] { app.SetCommandNumber(command.CommandId); });
    Ignoring([&] { app.SetDescription(command.Description); });
    Ignoring([&] { app.SetVersionText(QStringLiteral("1.01")); });
    Ignoring([&] { app.SetManufacturerText(QStringLiteral("0")); });
    SetDefaultAction(command, apps, app);
    CustomHook(row);
}

void RemoveOwnApp(const lns::ComponentApps& apps, int commandId)
{
    if (apps.IsNothing())
        return;
    if (const int found = FindOwnApp(apps, commandId, std::nullopt))
        Ignoring([&] { lns::ComponentApps(apps).Remove(found); });
}

// Keeps the hourglass up while the procedure runs and puts back the pointer it found.
class Hourglass {
public:
    Hourglass() : saved_(CurrentMousePointer()) { SetMousePointer(MousePointer::Hourglass); }
    ~Hourglass() { SetMousePointer(saved_); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    MousePointer saved_;
};

}  // namespace

void RegisterComponentApps()
{
    const Hourglass hourglass;
    for (int row = 0; row < PlugInCommandRows; ++row)
        RegisterRow(row);
}

void RemoveComponentApps()
{
    const Hourglass hourglass;
    for (int row = 0; row < PlugInCommandRows; ++row) {
        const PlugInCommand& command = PlugInCommands[static_cast<std::size_t>(row)];
        lns::DeviceTemplate deviceTemplate;
        if (command.Scope == 3 || command.Scope == 4)
            deviceTemplate = TemplateByProgramId(SystemDeviceTemplates(), command.ProgramId);
        RemoveOwnApp(AppsOfScope(command.Scope, command.LonMarkObjectName, deviceTemplate), command.CommandId);
        CustomHook(row);
    }
    RemoveOwnApp(AppsOfScope(2, QString(), {}), RegisterCommand);
}

bool PromptAndImportXif(int row, const lns::DeviceTemplate& deviceTemplate)
{
    const PlugInCommand& command = PlugInCommands[static_cast<std::size_t>(row)];
    QString xif;
    while (xif.isEmpty()) {
        // Cancel is the default answer, so that a box nobody can answer ends the loop.
        const MsgResult answer = MsgBox(QStringLiteral("Copy the external interface file (XIF and XFB versions) for the ")
                                            + command.TemplateName + QStringLiteral(" device type into the directory ")
                                            + ImportFolder() + QStringLiteral(" and click OK"),
                                        MsgButtons::OKCancel, DefaultMsgTitle, MsgIcon::Information, 2);
        if (answer != MsgResult::OK) {
            MsgBox(QStringLiteral("No external interface file for the ") + command.TemplateName
                       + QStringLiteral(" device type was provided.  Kestra_Fin is not registered for ")
                       + command.TemplateName + QStringLiteral(" devices."),
                   MsgButtons::OK, DefaultMsgTitle, MsgIcon::Exclamation);
            return false;
        }
        xif = XifInImportFolder(command.ProgramId);
    }
    if (ReadXifProgramId(xif) == command.ProgramId)
        Ignoring([&] { lns::DeviceTemplate(deviceTemplate).ImportXif(xif); });
    return true;
}
