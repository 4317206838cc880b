/*
 * Holds lnsctl's shared argument and output helpers. A standard-output failure is recorded in
 * outputFailure, where the first reason stays, and OutputFailure reports it after a last flush.
 */
#include "tools/lnsctl/Commands.h"

#include "platform/lns/Lns.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString outputFailure;

void CheckOutput(bool written)
{
    // Only the first failure is kept, since errno after later writes may name another cause.
    if (!written && outputFailure.isEmpty())
        outputFailure = QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

bool TakeFolder(QStringList& args, QString& folder)
{
    folder = lns::ObjectServer::DefaultDatabaseFolder();
    const int at = args.indexOf(QStringLiteral("--folder"));
    if (at < 0)
        return true;
    // A --folder given as the last argument has no value and is refused.
    if (at + 1 >= args.size()) {
        PrintError(QStringLiteral("--folder needs a folder"));
        return false;
    }
    folder = args[at + 1];
    args.remove(at, 2);
    return true;
}

void PrintError(const QString& text) { std::fprintf(stderr, "lnsctl: %s\n", qPrintable(text)); }

void PrintOut(QByteArrayView bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    CheckOutput(std::fwrite(bytes.data(), 1, size, stdout) == size && std::fflush(stdout) == 0);
}

QString OutputFailure()
{
    CheckOutput(std::fflush(stdout) == 0 && !std::ferror(stdout));
    return outputFailure;
}
