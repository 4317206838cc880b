#include "tools/lnsctl/Commands.h"

#include "platform/lns/Lns.h"

#include <cstdio>

bool TakeFolder(QStringList& args, QString& folder)
{
    folder = lns::ObjectServer::DefaultDatabaseFolder();
    const int at = args.indexOf(QStringLiteral("--folder"));
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        PrintError(QStringLiteral("--folder needs a folder"));
        return false;
    }
    folder = args[at + 1];
    args.remove(at, 2);
    return true;
}

void PrintError(const QString& text) { std::fprintf(stderr, "lnsctl: %s\n", qPrintable(text)); }
