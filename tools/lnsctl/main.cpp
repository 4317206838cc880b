// lnsctl: creates and inspects LNS network databases, and drives the plug-in as an LNS
// application does.

#include "tools/lnsctl/Commands.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>

namespace {

const char* const Usage =
    "usage: lnsctl create NETWORK.json [--folder DIR]\n"
    "       lnsctl dump NETWORK [--folder DIR]\n"
    "       lnsctl plugin ...\n";

}  // namespace

int main(int argc, char** argv)
{
    // A file-size limit fails the write that passes it (EFBIG), which is reported as a full disk
    // is; the signal would kill lnsctl instead.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {QStringLiteral("create"), CreateCommand},
        {QStringLiteral("dump"), DumpCommand},
        {QStringLiteral("plugin"), PluginCommand},
    };
    const QString name = args.takeFirst();
    const auto it = commands.find(name);
    if (it == commands.end()) {
        PrintError(QStringLiteral("unknown command \"%1\"").arg(name));
        std::fputs(Usage, stderr);
        return 2;
    }
    const int status = it->second(args);
    if (const QString failure = OutputFailure(); !failure.isEmpty()) {
        PrintError(QStringLiteral("cannot write the output: ") + failure);
        return status != 0 ? status : 1;
    }
    return status;
}
