#include "core/Registration.h"

#include "core/CRegistry.h"
#include "core/PlugInCommands.h"
#include "platform/startmode/StartMode.h"
#include "platform/ui/MsgBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <vector>

bool CheckOnly = false;
bool PlugInRegistered = false;

namespace {

// The leading decimal number of a text (blanks before it skipped), 0 when there is none; a
// number beyond the 16-bit range is held at its limit.
std::int16_t LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    long value = 0;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i)
        value = std::min<long>(value * 10 + (text.at(i).unicode() - '0'), 100000);
    if (negative)
        value = -value;
    return static_cast<std::int16_t>(std::clamp<long>(value, std::numeric_limits<std::int16_t>::min(),
                                                      std::numeric_limits<std::int16_t>::max()));
}

void Inform(const QString& text)
{
    MsgBox(text, MsgButtons::OK, PlugInName, MsgIcon::Information);
}

// A registration step that failed: a box in the window, a line on standard error without one.
void Complain(const QString& text, bool showMessages)
{
    if (showMessages) {
        Beep();
        MsgBox(text, MsgButtons::OK, PlugInName, MsgIcon::Critical);
    } else {
        qWarning().noquote() << text;
    }
}

// The nine values of the plug-in key, in the order a registration writes them. "DirPath" and
// "ComPort" are the user's settings (project directory, COM port) from then on; keeping them
// leaves a non-empty one as the user chose it.
std::vector<CRegistry::Setting> PlugInValues(bool keepUsersSettings)
{
    return {
        {QString(), PlugInProgramId},
        {QStringLiteral("Name"), PlugInName},
        {QStringLiteral("Description"), QStringLiteral("Oru Brivanta Plugin")},
        {QStringLiteral("Scope"), QStringLiteral("2")},
        {QStringLiteral("ManufacturerName"), QStringLiteral("Oru Products")},
        {QStringLiteral("Version"), PlugInVersion},
        {QStringLiteral("LcaVersion"), PlugInLcaVersion},
        {QStringLiteral("DirPath"), QCoreApplication::applicationDirPath(), keepUsersSettings},
        {QStringLiteral("ComPort"), QStringLiteral("COM1:"), keepUsersSettings},
    };
}

// Whether a registration of this version is whole: the activation file holds what a
// registration writes (an empty one, or one naming a program moved since, leaves the session bus
// unable to start this one), and every value of the key is there as a registration writes it
// (the version equal to this one, the user's settings present with whatever they hold).
bool RegistrationComplete(const CRegistry& registry)
{
    for (const CRegistry::Setting& value : PlugInValues(true)) {
        const QString text = registry.MachineSetting(PlugInKey, value.sKey);
        const bool inPlace = value.keepPresent                        ? !text.isEmpty()
                             : value.sKey == QLatin1String("Version") ? CompareVersions(text, PlugInVersion) == 0
                                                                      : text == value.sSetting;
        if (!inPlace)
            return false;
    }
    return BusActivationFileHolds(PlugInProgramId, QCoreApplication::applicationFilePath());
}

}  // namespace

void ParseVersion(const QString& text, std::int16_t& major, std::int16_t& minor)
{
    QString rest;
    const QString majorText = SplitFirst(text, QStringLiteral("."), rest);
    QString minorText = rest;
    if (const qsizetype blank = minorText.indexOf(QLatin1Char(' ')); blank >= 0)
        minorText.truncate(blank);
    if (const qsizetype dot = minorText.indexOf(QLatin1Char('.')); dot >= 0)
        minorText.truncate(dot);
    if (minorText.size() == 1)
        minorText += QLatin1Char('0');
    major = LeadingNumber(majorText);
    minor = LeadingNumber(minorText);
}

int CompareVersions(const QString& a, const QString& b)
{
    std::int16_t aMajor = 0, aMinor = 0, bMajor = 0, bMinor = 0;
    ParseVersion(a, aMajor, aMinor);
    ParseVersion(b, bMajor, bMinor);
    if (aMajor != bMajor)
        return aMajor < bMajor ? -1 : 1;
    if (aMinor != bMinor)
        return aMinor < bMinor ? -1 : 1;
    return 0;
}

bool RegisterPlugIn(bool showMessages)
{
    CRegistry registry;
    const bool registered = !registry.MachineSetting(PlugInKey, QString()).isEmpty();

    if (CheckOnly) {
        if (registered && CompareVersions(registry.MachineSetting(PlugInKey, QStringLiteral("Version")), PlugInVersion) == 0) {
            PlugInRegistered = true;
            return true;
        }
        CheckOnly = false;
        return true;
    }

    // A registration of this version that was cut short (or lost a value since) is completed.
    bool completing = false;
    if (registered) {
        const int comparison = CompareVersions(registry.MachineSetting(PlugInKey, QStringLiteral("Version")), PlugInVersion);
        if (comparison > 0) {
            if (showMessages)
                Inform(QStringLiteral("A newer version of this plug-in is already registered"));
            return true;
        }
        if (comparison == 0) {
            if (RegistrationComplete(registry)) {
                if (showMessages)
                    Inform(QStringLiteral("This plug-in is already registered"));
                return true;
            }
            completing = true;
        }
    }

    // The session bus starts the plug-in server from its activation file; it is written before
    // the key that LNS applications find the plug-in by. The values go in one write of the hive,
    // so that a registration cut short leaves all of them or none.
    QString busError;
    const bool busRegistered = WriteBusActivationFile(PlugInProgramId, QCoreApplication::applicationFilePath(), busError);
    const std::vector<CRegistry::Setting> values = PlugInValues(completing);
    registry.ClearErr();
    registry.SetMachineSettings(PlugInKey, values);
    const bool valuesWritten = registry.ErrNumber() == 0;
    if (!valuesWritten || !busRegistered) {
        QString text = QStringLiteral("The plug-in could not be registered.");
        if (!valuesWritten) {
            QStringList names;
            for (const CRegistry::Setting& value : values)
                names << (value.sKey.isEmpty() ? QStringLiteral("(Default)") : value.sKey);
            text += QStringLiteral(" The registry values %1 of HKEY_LOCAL_MACHINE\\%2 could not be written: %3")
                        .arg(names.join(QStringLiteral(", ")), PlugInKey, registry.ErrDescription());
        }
        if (!busRegistered)
            text += QStringLiteral(" The session bus activation file could not be written: ") + busError;
        Complain(text, showMessages);
        return false;
    }
    if (showMessages)
        Inform((registered && !completing ? QStringLiteral("Updated version of plug-in registered as ")
                                          : QStringLiteral("Plug-in registered as "))
               + PlugInProgramId);
    return true;
}

bool DeregisterPlugIn(bool showMessages)
{
    CRegistry registry;
    const bool deleted = registry.DeleteMachineKey(PlugInKey);
    if (!deleted && registry.ErrNumber() != 0) {
        // The key may still be there (a hive that cannot be written or read): not "missing".
        const QString text = QStringLiteral("Plug-in %1 could not be deregistered: the key HKEY_LOCAL_MACHINE\\%2 could not be "
                                            "deleted from the Windows registry: %3")
                                 .arg(PlugInName, PlugInKey, registry.ErrDescription());
        Complain(text, showMessages);
        return false;
    }
    if (showMessages)
        Inform(QStringLiteral("Plug-in ") + PlugInName
               + (deleted ? QStringLiteral(" deregistered") : QStringLiteral(" does not exisit in the Windows registery")));
    return true;
}
