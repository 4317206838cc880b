#include "tests/support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString fromEnvironment(const char* name, const QString& fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
}

}  // namespace

QString SourceDir()
{
    return fromEnvironment("KF_SOURCE_DIR", QDir::currentPath());
}

QString BinaryDir()
{
    // Test programs are built into <build>/bin: their folder's parent is the build tree.
    return fromEnvironment("KF_BINARY_DIR", QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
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
