/*
 * Decides whether the process was started as a server, switches to the offscreen platform when
 * there is no display, and manages the session bus activation file for a bus name.
 * BusActivationFilePath fixes where that file lives, and BusActivationFileText builds its
 * contents, quoting the program with QuoteExecArgument. WriteBusActivationFile and
 * BusActivationFileHolds both use that one text, so the check compares against exactly what a
 * write produces. The write goes through WholeFile in the order open, write, commit.
 */
#include "platform/startmode/StartMode.h"

#include "platform/wholefile/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

bool StartedByComServer(const QStringList& arguments)
{
    if (!qEnvironmentVariableIsEmpty("DBUS_STARTER_BUS_TYPE"))
        return true;
    // Only a lone switch counts: "-Embedding" followed by any other argument is an ordinary start.
    // The comparison ignores case, so "/EMBEDDING" matches too.
    return arguments.size() == 1
        && (arguments.front().compare(QLatin1String("-Embedding"), Qt::CaseInsensitive) == 0
            || arguments.front().compare(QLatin1String("/Embedding"), Qt::CaseInsensitive) == 0);
}

void UseOffscreenWithoutDisplay()
{
    // A platform chosen explicitly in QT_QPA_PLATFORM is left alone, even when there is no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString QuoteExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Example: a$b becomes "a\$b" after this loop, and "a\\$b" once the backslashes are
        // doubled below.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The key file's string rule comes on top of the quoting: every backslash is doubled.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QString BusActivationFilePath(const QString& busName)
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share, because only an
    // absolute path is accepted.
    if (!dataHome.startsWith(QLatin1Char('/')))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/dbus-1/services/") + busName + QStringLiteral(".service");
}

namespace {

QByteArray BusActivationFileText(const QString& busName, const QString& program)
{
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(busName, QuoteExecArgument(program)).toUtf8();
}

}  // namespace

bool WriteBusActivationFile(const QString& busName, const QString& program, QString& error)
{
    WholeFile file(BusActivationFilePath(busName));
    // Stops at the first step that fails. The services directory is created first, since it may
    // not exist yet.
    if (!QDir().mkpath(QFileInfo(file.fileName()).absolutePath()) || !file.open()
        || !file.write(BusActivationFileText(busName, program)) || !file.commit()) {
        error = QStringLiteral("cannot write ") + file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool BusActivationFileHolds(const QString& busName, const QString& program)
{
    // Read no more than the expected text and one byte past it: enough to tell it from any other.
    const QByteArray expected = BusActivationFileText(busName, program);
    QFile file(BusActivationFilePath(busName));
    // A missing or unreadable file fails at open. A longer file yields expected.size()+1 bytes and
    // so differs, and a shorter one comes back short.
    return file.open(QIODevice::ReadOnly) && file.read(expected.size() + 1) == expected;
}
