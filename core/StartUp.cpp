#include "core/StartUp.h"

#include "core/DeviceResources.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "core/fRegisterPlugIn.h"
#include "editor/fMainAlone.h"
#include "platform/startmode/StartMode.h"
#include "platform/ui/Environment.h"

#include <QApplication>

namespace {

// The command line as one text without the blanks around it, in lower case.
QString CommandLine(const QStringList& arguments)
{
    QString line = arguments.join(QLatin1Char(' '));
    qsizetype first = 0;
    while (first < line.size() && line.at(first) == QLatin1Char(' '))
        ++first;
    qsizetype last = line.size();
    while (last > first && line.at(last - 1) == QLatin1Char(' '))
        --last;
    return line.mid(first, last - first).toLower();
}

}  // namespace

StartOutcome Main(const QStringList& arguments)
{
    // 1. Started to serve the plug-in class: wait for the LNS application's calls.
    if (StartedByComServer(arguments)) {
        AppStartMode = 1;
        return {};
    }

    // 2. Started by a user.
    const QString line = CommandLine(arguments);
    if (line == QLatin1String("/regplugin")) {
        InstallDeviceResources();
        return {false, RegisterPlugIn(false) ? 0 : 1};
    }
    if (line == QLatin1String("/deregplugin"))
        return {false, DeregisterPlugIn(false) ? 0 : 1};

    ManufactureMode = line == QLatin1String("/manufacture");
    CheckOnly = true;
    RegisterPlugIn(true);
    if (PlugInRegistered)
        fMainAlone::instance().show();
    else
        fRegisterPlugIn::instance().show();
    return {};
}

int RunKestraFin(int argc, char* argv[])
{
    UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestra_Fin"));
    UseProgramFont();
    // The program ends through EndPlugIn only, never because a window was closed.
    QApplication::setQuitOnLastWindowClosed(false);

    const StartOutcome outcome = Main(QApplication::arguments().mid(1));
    if (!outcome.runEvents)
        return outcome.exitCode;
    const int status = QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
