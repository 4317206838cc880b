/*
 * Reads the program ID from the program-ID line of a .xif file, searches a folder tree depth-first
 * for the file with a given ID, and runs an outside program under a time limit. The public
 * functions pass their paths through NativePath first. SearchTree calls ProgramIdOfFile for each
 * candidate file. The time limit is module state: SetExecTimeLimit changes it, and every later
 * ExecAndWait reads it.
 */
#include "core/XifFiles.h"

#include "platform/winpath/WinPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <utility>

namespace {

std::chrono::milliseconds execTimeLimit{60'000};

// Fields of the program-ID line start at every third character.
constexpr int ProgramIdFields = 8;

// `ok` is only ever set to false, at end of file, so a caller can read several lines and check
// once at the end. Every trailing CR and LF is removed, so "A\r\n" gives "A".
QString ReadLine(QFile& file, bool& ok)
{
    if (file.atEnd()) {
        ok = false;
        return {};
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
}

QString ProgramIdOfFile(const QString& nativePath);

QString SearchTree(const QString& directory, const QString& programId, QSet<QString>& visited)
{
    // A folder reached twice (through a link to a folder above it) is searched once.
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing folder yields no
    // match.
    if (canonical.isEmpty() || visited.contains(canonical))
        return {};
    visited.insert(canonical);

    const QDir dir(directory);
    // Name order makes the first match found the same on every run, and Hidden lets hidden .xif
    // files match.
    const QStringList files = dir.entryList({QStringLiteral("*.xif")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        const QString path = dir.filePath(file);
        if (ProgramIdOfFile(path) == programId)
            return path;
    }
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        if (folder.startsWith(QLatin1Char('.')))
            continue;
        const QString found = SearchTree(dir.filePath(folder), programId, visited);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString ProgramIdOfFile(const QString& nativePath)
{
    if (!nativePath.endsWith(QLatin1String(".xif"), Qt::CaseInsensitive))
        return {};
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool ok = true;
    // The program-ID line is the fourth line, or the fifth when the fourth is blank. If the file
    // is too short, `ok` ends false and the result is empty.
    for (int skip = 0; skip < 3; ++skip)
        ReadLine(file, ok);
    QString line = ReadLine(file, ok);
    if (ok && line.trimmed().isEmpty())
        line = ReadLine(file, ok);
    if (!ok || line.isEmpty())
        return {};

    QString programId;
    // Example of the text form: "41 42 00 …" gives "A", "B", a blank and so on, then eight blanks.
    // A field past the line's end is shorter than two digits and empties the result.
    if (line[0] < QLatin1Char('8')) {
        // Text form: each field is a character code.
        for (int field = 0; field < ProgramIdFields; ++field) {
            const QString digits = line.mid(field * 3, 2);
            if (digits == QLatin1String("00")) {
                programId += QLatin1Char(' ');
                continue;
            }
            bool isHex = false;
            const uint code = digits.toUInt(&isHex, 16);
            if (!isHex || digits.size() != 2)
                return {};
            programId += QChar(static_cast<char16_t>(code));
        }
        return programId + QString(8, QLatin1Char(' '));
    }
    // These fields are copied as they are written, without checking them: "80 00 0C …" gives
    // "80000C…".
    for (int field = 0; field < ProgramIdFields; ++field)
        programId += line.mid(field * 3, 2);
    return programId;
}

}  // namespace

QString ReadXifProgramId(const QString& path)
{
    return ProgramIdOfFile(NativePath(path));
}

QString FindXifFile(const QString& directory, const QString& programId)
{
    QSet<QString> visited;
    // The set of visited folders starts empty for each search, and only the requested ID is
    // converted to upper case.
    return SearchTree(NativePath(directory), programId.toUpper(), visited);
}

bool IsDirectory(const QString& path)
{
    return QFileInfo(NativePath(path)).isDir();
}

int ExecAndWait(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // The converter reports on the program's own standard output and error.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    // waitForStarted uses Qt's default wait before reporting ExecNotStarted.
    if (!process.waitForStarted())
        return ExecNotStarted;
    if (!process.waitForFinished(static_cast<int>(execTimeLimit.count()))) {
        process.kill();
        // After the kill, the wait without a limit lets the process end before the QProcess goes
        // out of scope.
        process.waitForFinished();
        return ExecTimedOut;
    }
    // After a crash the exit code carries no result, so ExecCrashed is returned in its place.
    if (process.exitStatus() != QProcess::NormalExit)
        return ExecCrashed;
    return process.exitCode();
}

std::chrono::milliseconds SetExecTimeLimit(std::chrono::milliseconds limit)
{
    // Because the previous limit is returned, a caller can restore it afterwards.
    return std::exchange(execTimeLimit, limit);
}
