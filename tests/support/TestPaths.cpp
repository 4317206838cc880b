/*
 * Finds the test trees from KF_SOURCE_DIR and KF_BINARY_DIR, or from the paths built in at compile
 * time, and derives the program and artefact folders from the build tree.
 */
#include "tests/support/TestPaths.h"

#include <QDir>

namespace {

QString fromEnvironment(const char* name, const QString& fallback)
{
    const QByteArray value = qgetenv(name);
    // An empty variable counts as unset.
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
}

}  // namespace

QString SourceDir()
{
    return fromEnvironment("KF_SOURCE_DIR", QStringLiteral(KF_SOURCE_DIR_DEFAULT));
}

QString BinaryDir()
{
    return fromEnvironment("KF_BINARY_DIR", QStringLiteral(KF_BINARY_DIR_DEFAULT));
}

QString ProgramDir()
{
    return BinaryDir() + QStringLiteral("/bin");
}

QString ArtefactDir(const QString& name)
{
    const QString dir = BinaryDir() + QStringLiteral("/test-artefacts/") + name;
    QDir().mkpath(dir);
    return dir;
}
