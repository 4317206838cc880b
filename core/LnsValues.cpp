/*
 * Wraps LNS reads and writes of a unit's values so that failures become results rather than
 * exceptions, except in ReadCommissioned and LoadCpFormatNames: reads give "Error" or an empty
 * object or text, and a property write gives false after a beep and a message box.
 * FindConfigObjectOf serves both the device lookup and the template lookup in LoadCpFormatNames,
 * whose format names WriteCpValue and ReadCpValue then use as keys.
 */
#include "core/LnsValues.h"

#include "core/Globals.h"
#include "core/PlugInCommands.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include <exception>

namespace {

// The description of a failure as the user should read it.
QString Describe(const std::exception& e)
{
    // An LnsError gives its own description; any other exception gives its what() text, read in
    // the local 8-bit encoding.
    if (const auto* lnsError = dynamic_cast<const lns::LnsError*>(&e))
        return lnsError->Description();
    return QString::fromLocal8Bit(e.what());
}

// The first LonMark object of an interface whose type is the configuration type; nothing when
// none is.
lns::LonMarkObject FindConfigObjectOf(const lns::Interface& face)
{
    const lns::Collection<lns::LonMarkObject> objects = face.LonMarkObjects();
    const int count = objects.Count();
    // LNS collections are indexed from 1 to Count, so the loop runs through count inclusive.
    for (int i = 1; i <= count; ++i) {
        lns::LonMarkObject object = objects.Item(i);
        if (object.Type() == ConfigLonMarkType)
            return object;
    }
    return {};
}

}  // namespace

bool ReadCommissioned(const lns::AppDevice& device)
{
    // IsNothing is checked first so Commissioned is never asked of an empty device; an LNS failure
    // reading the flag propagates.
    return !device.IsNothing() && device.Commissioned();
}

bool IsCommissioned(const lns::AppDevice& device)
{
    try {
        return ReadCommissioned(device);
    } catch (const std::exception&) {
        return false;
    }
}

QString ReadNvValue(const lns::AppDevice& device, const QString& name)
{
    try {
        // Any failure along the chain, whether interface, variable collection, missing name or the
        // value read, yields the text "Error".
        return device.MainInterface().NetworkVariables().Item(name).Value();
    } catch (const std::exception&) {
        return QStringLiteral("Error");
    }
}

lns::LonMarkObject FindConfigLonMarkObject(const lns::AppDevice& device)
{
    try {
        return FindConfigObjectOf(device.MainInterface());
    } catch (const std::exception&) {
        return {};
    }
}

void LoadCpFormatNames(const lns::System& system)
{
    // The template is the one of the first PlugInCommands entry's program ID; a failed lookup
    // throws out of this function.
    const lns::DeviceTemplate unitTemplate =
        system.Templates().Devices().FindByProgramId(PlugInCommands[0].ProgramId);
    const lns::LonMarkObject config = FindConfigObjectOf(unitTemplate.MainInterface());
    if (config.IsNothing())
        return;
    // Each global is paired with the type index of its configuration property; an index the
    // template lacks leaves that global empty.
    const std::pair<QString*, int> names[] = {
        {&CpNameIpMode, 3},   {&CpNameHostIp, 4},      {&CpNameHostMask, 5},    {&CpNameMulticastIp, 6},
        {&CpNameGateway, 11}, {&CpNameType12, 12},     {&CpNameType13, 13},     {&CpNameCommand, 14},
        {&CpNameMacRefresh, 16}, {&CpNameTargetList, 9}, {&CpNameTargetCount, 18},
    };
    for (const auto& [global, typeIndex] : names)
        *global = FindCpFormatName(config, typeIndex);
}

QString FindCpFormatName(const lns::LonMarkObject& object, int typeIndex)
{
    try {
        const lns::Collection<lns::ConfigProperty> properties = object.ConfigProperties();
        const int count = properties.Count();
        for (int i = 1; i <= count; ++i) {
            const lns::ConfigProperty property = properties.Item(i);
            if (property.TypeIndex() == typeIndex)
                return property.FormatName();
        }
    } catch (const std::exception&) {
    }
    return {};
}

bool WriteCpValue(const lns::LonMarkObject& object, const QString& formatName, const QString& value,
                  bool propertyError)
{
    // An empty format name, as FindCpFormatName gives for a missing type index, skips the write
    // with no message.
    if (formatName.isEmpty())
        return false;
    try {
        object.ConfigProperties().Item(formatName).SetValue(value);
        return true;
    } catch (const std::exception& e) {
        QString device;
        if (!propertyError) {
            try {
                // The owner device's name is only used in the communications message; if it cannot
                // be read, that message names no device.
                device = object.OwnerDevice().Name();
            } catch (const std::exception&) {
            }
        }
        // The box may wait long: a save's snapshot of the network ends before it.
        lns::EndReadTransaction(object);
        Beep();
        SetMousePointer(MousePointer::Default);
        if (propertyError) {
            MsgBox(QStringLiteral("Configuration Property: ") + formatName + QStringLiteral("\r\r") + Describe(e)
                       + QStringLiteral("\r\r") + QStringLiteral("The Oru Resource files, may not be current."),
                   MsgButtons::OK, QStringLiteral("Property error"));
        } else {
            MsgBox(QStringLiteral("Unable to communicate with ") + device, MsgButtons::OK,
                   QStringLiteral("Communications error"));
        }
        return false;
    }
}

QString ReadCpValue(const lns::LonMarkObject& object, const QString& formatName)
{
    try {
        return object.ConfigProperties().Item(formatName).Value();
    } catch (const std::exception&) {
        return QStringLiteral("Error");
    }
}
