/*
 * Rebuilds the path part by part, looking each part up in the folder built so far. An exact name
 * is kept; otherwise the first directory entry that matches without regard to case, hidden and
 * system entries included, gives the spelling.
 */
#include "platform/winpath/WinPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString NativePath(const QString& windowsPath)
{
    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const bool trailing = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    // Empty parts are dropped, so a doubled separator collapses; a leading or trailing separator
    // survives only through the two flags above.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    QString resolved = absolute ? QStringLiteral("/") : QString();
    bool onDisk = true;  // every part so far exists, so the next one can be looked up
    for (const QString& part : parts) {
        QString name = part;
        if (onDisk) {
            const QDir dir(resolved.isEmpty() ? QStringLiteral(".") : resolved);
            if (!QFileInfo::exists(dir.filePath(part))) {
                // Once a part exists in no spelling, every later part is kept as written without
                // being looked up.
                onDisk = false;
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString& entry : entries) {
                    if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                        name = entry;
                        onDisk = true;
                        break;
                    }
                }
            }
        }
        if (!resolved.isEmpty() && !resolved.endsWith(QLatin1Char('/')))
            resolved += QLatin1Char('/');
        resolved += name;
    }
    if (trailing && !resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return resolved;
}
