#include "app/StartUp.h"

#include "core/DeviceResources.h"
#include "core/Globals.h"
#include "core/LNSPlugInAPI.h"
#include "core/Registration.h"
#include "app/PlugInHosts.h"
#include "app/PlugInServer.h"
#include "app/fRegisterPlugIn.h"
#include "editor/fMainAlone.h"
#include "platform/startmode/StartMode.h"
#include "platform/ui/Environment.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdio>
#include <memory>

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
    RegisterPlugInHosts();
    // 1. Started to serve the plug-in class: wait for the LNS application's calls.
    if (StartedByComServer(arguments)) {
        AppStartMode = 1;
        return {};
    }

    // 2. Started by a user.
    const QString line = CommandLine(arguments);
    if (line == QLatin1String("/regplugin")) {
        // The registration is written even when a resource file could not be installed, as the
        // register window does; the exit status tells an installer that the whole was not done.
        const bool installed = InstallDeviceResources();
        const bool registered = RegisterPlugIn(false);
        return {false, installed && registered ? 0 : 1};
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

    // Plug-in mode: the LNS application waits for the bus name, so it is taken before anything
    // else happens; the plug-in objects then arrive as calls.
    std::unique_ptr<PlugInServer> server;
    if (IsPlugInMode()) {
        server = std::make_unique<PlugInServer>(PlugInServer::Bus());
        QString error;
        if (!server->Start(error)) {
            std::fprintf(stderr, "Kestra_Fin: %s\n", qPrintable(error));
            return 1;
        }
    }
    const int status = QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DropLnsReferences();
    if (server) {
        // The answer to the call that ended the program (the last Release) is on its way: a
        // round trip to the bus behind it makes sure it has left before the process does.
        QDBusConnection bus = PlugInServer::Bus();
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
                 QDBus::Block, 2000);
        server.reset();
    }
    return status;
}
