// lnsctl create NETWORK.json [--folder DIR]: makes a network database from its description.

#include "tools/lnsctl/Commands.h"

#include "platform/lns/Lns.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <functional>

int CreateCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    QString folder;
    if (!TakeFolder(args, folder))
        return 2;
    if (args.size() != 1) {
        PrintError(QStringLiteral("create needs one description file"));
        return 2;
    }
    QFile file(args.front());
    if (!file.open(QIODevice::ReadOnly)) {
        PrintError(QStringLiteral("cannot read %1: %2").arg(args.front(), file.errorString()));
        return 1;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull() || !doc.isObject()) {
        PrintError(doc.isNull() ? QStringLiteral("%1 is not valid JSON: %2 (at byte %3)")
                                      .arg(args.front(), parseError.errorString())
                                      .arg(parseError.offset)
                                : QStringLiteral("%1 must hold one JSON object").arg(args.front()));
        return 1;
    }
    QJsonObject description = doc.object();
    // Interface files named by the description are looked for beside it first.
    QJsonArray xifFolders = description.value(QStringLiteral("xifFolders")).toArray();
    const QString here = QFileInfo(args.front()).absolutePath();
    for (auto&& v : xifFolders)
        if (QFileInfo(v.toString()).isRelative())
            v = here + QLatin1Char('/') + v.toString();
    xifFolders.append(here);
    description.insert(QStringLiteral("xifFolders"), xifFolders);
    // For tests of a create cut short: with LNSCTL_PAUSE_IN_BUILD set, the create says
    // "build begun" on standard output once its build has begun and waits there until its
    // standard input ends (or it is killed).
    std::function<void()> buildBegun;
    if (!qEnvironmentVariableIsEmpty("LNSCTL_PAUSE_IN_BUILD"))
        buildBegun = [] {
            PrintOut("build begun\n");
            while (std::getchar() != EOF) {
            }
        };
    try {
        lns::CreateNetwork(folder, description, buildBegun);
    } catch (const lns::LnsError& e) {
        PrintError(e.Description());
        return 1;
    }
    return 0;
}
