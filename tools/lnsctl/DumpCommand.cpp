// lnsctl dump NETWORK [--folder DIR]: prints the whole network as its JSON description.

#include "tools/lnsctl/Commands.h"

#include "platform/lns/Lns.h"

#include <QJsonDocument>

#include <cstdio>

// Returns 0 once the JSON is printed, 1 when lns::DumpNetwork throws an LnsError, and 2 for a bad
// command line.
int DumpCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    QString folder;
    if (!TakeFolder(args, folder))
        return 2;
    // What TakeFolder leaves in args must be exactly one word, the network name.
    if (args.size() != 1) {
        PrintError(QStringLiteral("dump needs one network name"));
        return 2;
    }
    try {
        const QByteArray json = QJsonDocument(lns::DumpNetwork(folder, args.front())).toJson(QJsonDocument::Indented);
        PrintOut(json);
    } catch (const lns::LnsError& e) {
        PrintError(e.Description());
        return 1;
    }
    return 0;
}
