#include "core/LnsValues.h"

#include "core/Globals.h"
#include "core/LnsRecords.h"
#include "core/LnsGlobals.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

QString ReadNvValue(const lns::AppDevice& device, const QString& name)
{
    try {
        return device.MainInterface().NetworkVariables().Item(name).Value();
    } catch (const lns::LnsError&) {
        return QStringLiteral("Error");
    }
}

lns::LonMarkObject FindConfigLonMarkObject(const lns::AppDevice& device)
{
    try {
        const auto objects = device.MainInterface().LonMarkObjects();
        for (int i = 1; i <= objects.Count(); ++i) {
            const lns::LonMarkObject object = objects.Item(i);
            if (object.Type() == ConfigLonMarkType)
                return object;
        }
    } catch (const lns::LnsError&) {
    }
    return {};
}

QString FindCpFormatName(const lns::LonMarkObject& object, int typeIndex)
{
    const auto properties = object.ConfigProperties();
    for (int i = 1; i <= properties.Count(); ++i) {
        const lns::ConfigProperty p = properties.Item(i);
        if (p.TypeIndex() == typeIndex)
            return p.FormatName();
    }
    return {};
}

void LoadCpFormatNames()
{
    const lns::DeviceTemplate deviceTemplate = LnsSystem.Templates().Devices().FindByProgramId(HovUnitProgramId);
    const auto objects = deviceTemplate.MainInterface().LonMarkObjects();
    for (int i = 1; i <= objects.Count(); ++i) {
        const lns::LonMarkObject object = objects.Item(i);
        if (object.Type() != ConfigLonMarkType)
            continue;
        const std::pair<QString*, int> names[] = {
            {&CpNameIpMode, 3},   {&CpNameHostIp, 4},      {&CpNameHostMask, 5},   {&CpNameMulticastIp, 6},
            {&CpNameGateway, 11}, {&CpNameType12, 12},     {&CpNameType13, 13},    {&CpNameCommand, 14},
            {&CpNameMacRefresh, 16}, {&CpNameTargetList, 9}, {&CpNameTargetCount, 18},
        };
        for (const auto& [global, index] : names)
            *global = FindCpFormatName(object, index);
        return;
    }
}

bool WriteCpValue(const lns::LonMarkObject& object, const QString& formatName, const QString& value,
                  bool propertyError)
{
    if (formatName.isEmpty())
        return false;
    try {
        object.ConfigProperties().Item(formatName).SetValue(value);
        return true;
    } catch (const lns::LnsError& e) {
        Beep();
        SetMousePointer(MousePointer::Default);
        if (propertyError) {
            MsgBox(QStringLiteral("Configuration Property: ") + formatName + QStringLiteral("\r\r") + e.Description()
                       + QStringLiteral("\r\r") + QStringLiteral("The Oru Resource files, may not be current."),
                   MsgButtons::OK, QStringLiteral("Property error"));
        } else {
            QString owner;
            try {
                owner = object.OwnerDevice().Name();
            } catch (const lns::LnsError&) {
            }
            MsgBox(QStringLiteral("Unable to communicate with ") + owner, MsgButtons::OK,
                   QStringLiteral("Communications error"));
        }
        return false;
    }
}

QString ReadCpValue(const lns::LonMarkObject& object, const QString& formatName)
{
    try {
        return object.ConfigProperties().Item(formatName).Value();
    } catch (const lns::LnsError&) {
        return QStringLiteral("Error");
    }
}

bool IsCommissioned(const lns::AppDevice& device)
{
    if (device.IsNothing())
        return false;
    try {
        return device.Commissioned();
    } catch (const lns::LnsError&) {
        return false;
    }
}
