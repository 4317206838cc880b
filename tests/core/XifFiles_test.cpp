// Finding the unit's interface file in the LonWorks folder and running the converter on it.

#include "core/XifFiles.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString UnitId = QStringLiteral("9FF00A0342070B15");

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE inside a void helper leaves only this helper on failure, so the calling test
    // goes on and then fails at its own checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An interface file whose program-ID line is `idLine`.
void WriteXif(const QString& path, const QByteArray& idLine)
{
    // The fourth line carries the program id, which is where ReadXifProgramId looks. Lines end in
    // CR LF, and an object line follows the id.
    Write(path, "Interface\r\nline 2\r\nline 3\r\n" + idLine + "\r\n\r\nOBJECT 0 24206 \"Configuration Object\"\r\n");
}

}  // namespace

TEST(XifFiles, ReadsTheProgramIdLine)
{
    QTemporaryDir dir;
    // The id comes from the fourth line, or from the fifth when the fourth holds only blanks.
    // Anything after the id, such as " 1", is dropped, and the letters keep the case they were
    // written in. A name without the .xif extension, a file with fewer than four lines, a blank id
    // line or a missing file each give an empty id.
    const struct {
        const char* name;
        QByteArray content;  // empty: no file
        const char* programId;
    } cases[] = {
        {"unit.xif", "a\nb\nc\n9F:F0:0A:03:42:07:0B:15 1\n", "9FF00A0342070B15"},
        {"UPPER.XIF", "a\nb\nc\n9F:F0:0A:03:42:07:0B:15\n", "9FF00A0342070B15"},
        {"lower.xif", "a\nb\nc\n9f:f0:0a:03:42:07:0b:15\n", "9ff00a0342070b15"},
        {"fifth.xif", "a\nb\nc\n   \n9F:F0:0A:03:42:07:0B:15\n", "9FF00A0342070B15"},
        {"text.xif", "a\nb\nc\n41:42:43:00:00:00:00:00\n", "ABC             "},
        {"unit.txt", "a\nb\nc\n9F:F0:0A:03:42:07:0B:15\n", ""},
        {"short.xif", "a\nb\n", ""},
        {"blank.xif", "a\nb\nc\n\n", ""},
        {"missing.xif", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        // An empty content writes nothing, so missing.xif reads a path that does not exist.
        if (!c.content.isEmpty())
            Write(path, c.content);
        EXPECT_EQ(ReadXifProgramId(path), QLatin1String(c.programId));
    }
    // The interface file kept in the source tree must give the same id that the search tests look
    // for.
    EXPECT_EQ(ReadXifProgramId(SourceDir() + QStringLiteral("/resources/Hovux20.xif")), UnitId);
}

TEST(XifFiles, FindsTheFileInADeeperFolderThroughCaseBlindFolderNames)
{
    QTemporaryDir dir;
    const QString import = dir.filePath("Import");
    QDir().mkpath(import + "/a");                     // searched before, holds nothing
    // This file lies in the same folder but has another id, so the search must pass over it.
    WriteXif(import + "/b/deep/Other.xif", "01:02:03:04:05:06:07:08");
    WriteXif(import + "/b/deep/er/Hovux20.xif", "9F:F0:0A:03:42:07:0B:15 1");
    QDir().mkpath(import + "/c/d");                   // searched after, holds nothing
    // Backslashes, a lower-case "import" and a trailing separator must still lead to the real
    // "Import" folder.
    const QString windowsStyle = dir.path() + QStringLiteral("\\import\\");
    // The id asked for is lower case while the file's is upper case, and it still matches. The
    // path returned is spelled as it is on disk.
    EXPECT_EQ(FindXifFile(windowsStyle, UnitId.toLower()), import + "/b/deep/er/Hovux20.xif");
    EXPECT_EQ(FindXifFile(import, UnitId), import + "/b/deep/er/Hovux20.xif");
    EXPECT_EQ(FindXifFile(dir.filePath("no such folder"), UnitId), "");

    // The folder's own files come before its sub-folders.
    WriteXif(import + "/Top.XIF", "9F:F0:0A:03:42:07:0B:15");
    EXPECT_EQ(FindXifFile(import, UnitId), import + "/Top.XIF");
}

TEST(XifFiles, SkipsLowerCaseIdsHiddenFoldersAndFolderLoops)
{
    QTemporaryDir dir;
    const QString import = dir.filePath("Import");
    WriteXif(import + "/lower.xif", "9f:f0:0a:03:42:07:0b:15");
    WriteXif(import + "/.hidden/Hovux20.xif", "9F:F0:0A:03:42:07:0B:15");
    // A file too short to have an id line is passed over, and the search goes on.
    Write(import + "/unreadable.xif", "too\nshort\n");
    // The link makes the folder reachable from inside itself, so this call ends only if the search
    // does not follow the link round and round.
    ASSERT_TRUE(QFile::link(import, import + "/loop"));  // a folder that contains itself
    EXPECT_EQ(FindXifFile(import, UnitId), "");
    // The search goes on past the loop.
    WriteXif(import + "/z/Hovux20.xif", "9F:F0:0A:03:42:07:0B:15");
    EXPECT_EQ(FindXifFile(import, UnitId), import + "/z/Hovux20.xif");
}

TEST(XifFiles, IsDirectory)
{
    QTemporaryDir dir;
    Write(dir.filePath("Import/file.xif"), "x");
    EXPECT_TRUE(IsDirectory(dir.filePath("Import")));
    // The same spelling rules as FindXifFile hold here: other case, backslashes and a trailing
    // separator.
    EXPECT_TRUE(IsDirectory(dir.path() + QStringLiteral("\\IMPORT\\")));
    EXPECT_FALSE(IsDirectory(dir.filePath("Import/file.xif")));
    EXPECT_FALSE(IsDirectory(dir.filePath("missing")));
}

TEST(XifFiles, ExecAndWaitPassesEachArgumentAsItStands)
{
    QTemporaryDir dir;
    // Names a shell would split, unquote or run.
    const QString folder = dir.filePath(QStringLiteral("a \"b\"; c"));
    const QString xif = folder + QStringLiteral("/unit's \"x\"; touch pwned $(touch pwned2).xif");
    // Drops the "xif" and keeps the dot, so "x.xif" becomes "x.XFB".
    const QString xfb = xif.left(xif.size() - 3) + QStringLiteral("XFB");
    WriteXif(xif, "9F:F0:0A:03:42:07:0B:15");
    const QString converter = ProgramDir() + QStringLiteral("/XIF32BIN");
    EXPECT_EQ(ExecAndWait(converter, {xif, xfb}), 0);
    EXPECT_TRUE(QFile::exists(xfb));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned2")));
    // The files are looked for both in the working folder and in the unit's folder.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned2")));

    // The process's own exit code comes back; a program that is not there is not 0.
    Write(dir.filePath("bad.xif"), "a\nb\nc\nnot an id\n");
    // A fourth line that is no id makes the converter exit with 3, and that code comes back
    // unchanged.
    EXPECT_EQ(ExecAndWait(converter, {dir.filePath("bad.xif"), dir.filePath("bad.XFB")}), 3);
    EXPECT_EQ(ExecAndWait(dir.filePath("bin/XIF32BIN"), {xif, xfb}), ExecNotStarted);
}

TEST(XifFiles, ExecAndWaitStopsAProgramAtTheTimeLimit)
{
    // The limit is changed for the whole program, so the old one returned here is put back
    // afterwards. The 300 ms limit is far shorter than the 60-second sleep.
    const auto previous = SetExecTimeLimit(std::chrono::milliseconds(300));
    EXPECT_EQ(ExecAndWait(QStringLiteral("sleep"), {QStringLiteral("60")}), ExecTimedOut);
    SetExecTimeLimit(previous);
}
