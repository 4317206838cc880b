// The tools' outputs on a disk that fills up: a tool whose output was not written whole says so
// and exits with a failure, and the files it replaces stay as they were.

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a tool to its end; a tool that is still running after `serve` (a simulated unit serving
// its line) is told to stop as its user stops it.
struct ToolRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString errors;
};

ToolRun Finish(QProcess& tool, int serveMs = 20000)
{
    if (!tool.waitForFinished(serveMs)) {
        tool.terminate();
        EXPECT_TRUE(tool.waitForFinished(20000));
    }
    return {tool.exitStatus(), tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError())};
}

}  // namespace

TEST(SyncPictures, AFolderThatFillsUpFailsTheRunAndKeepsThePicturesThere)
{
    QTemporaryDir dir;
    const QString old = dir.filePath("Insync.bmp");
    Write(old, "the picture drawn last time");
    QProcess tool;
    {
        const FileSizeLimit fullDisk(200);
        tool.start(ProgramDir() + "/syncpictures", {dir.path()});
        ASSERT_TRUE(tool.waitForStarted(20000));
    }
    const ToolRun run = Finish(tool);
    ASSERT_EQ(run.status, QProcess::NormalExit);
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.errors.contains(old) && run.errors.contains("File too large")) << run.errors.toStdString();
    // No cut picture: the old one is whole, and none was added.
    EXPECT_EQ(ReadAll(old), "the picture drawn last time");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "Insync.bmp");

    QProcess again;
    again.start(ProgramDir() + "/syncpictures", {dir.path()});
    const ToolRun whole = Finish(again);
    ASSERT_EQ(whole.code, 0) << whole.errors.toStdString();
    for (const char* name : {"Insync.bmp", "InSync.bmp", "FacSync.bmp", "OutSync.bmp", "LgInSnc.bmp", "LgOutSnc.bmp"})
        EXPECT_FALSE(QImage(dir.filePath(name), "BMP").isNull()) << name;
}

// The simulated unit keeps its EEPROM, its flash and RAM dumps and its boot log in files: one it
// cannot write whole is reported, the start refused or the run ended with a failure, and what
// was there stays as it was.
TEST(UnitSimFiles, AFileItCannotWriteWholeIsReportedAndLeftAsItWas)
{
    struct Case {
        const char* what;
        QStringList options;  // %1 is the test's folder
        rlim_t room;
        bool startRefused;  // else the unit serves until it is stopped, then fails
        const char* reported;
        const char* keptFile;  // a file that holds "as it was" before and after
    } cases[] = {
        {"an EEPROM that cannot be created", {"--eeprom", "%1/unit.eeprom"}, 100, true, "File too large", nullptr},
        {"a boot log that cannot be opened", {"--boot-log", "%1/missing/boot.log"}, RLIM_INFINITY, true,
         "No such file or directory", nullptr},
        {"a flash dump that does not fit",
         {"--start-in-bootloader", "--flash-size", "0x20000", "--ram-size", "4096", "--flash-dump", "%1/flash.bin",
          "--ram-dump", "%1/ram.bin"},
         65536, false, "File too large", "flash.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QStringList options;
        for (const QString& option : c.options)
            options << QString(option).replace("%1", dir.path());
        if (c.keptFile != nullptr)
            Write(dir.filePath(c.keptFile), "as it was");
        QProcess unit;
        {
            const FileSizeLimit fullDisk(c.room);
            unit.start(ProgramDir() + "/unitsim", options);
            ASSERT_TRUE(unit.waitForStarted(20000));
        }
        if (!c.startRefused) {
            ASSERT_TRUE(unit.waitForReadyRead(20000)) << "the unit names its terminal once it serves";
            unit.terminate();
        }
        const ToolRun run = Finish(unit);
        EXPECT_EQ(run.status, QProcess::NormalExit) << "killed";
        EXPECT_NE(run.code, 0);
        EXPECT_TRUE(run.errors.contains(c.reported)) << run.errors.toStdString();
        if (c.keptFile != nullptr) {
            EXPECT_EQ(ReadAll(dir.filePath(c.keptFile)).left(16), "as it was");
        }
        if (c.startRefused) {
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
        }
    }
}

// Under `ulimit -f` a write past the limit fails like a write to a full disk: each tool reports it
// and ends with its failure status, it is not killed by the signal.
TEST(FileSizeLimitTools, EachToolFailsTheWriteInsteadOfBeingKilled)
{
    const QString xif = SourceDir() + "/resources/Hovux20.xif";
    const QString network = SourceDir() + "/tools/lnsctl/examples/demo.json";
    struct Case {
        const char* program;
        QStringList arguments;  // %1 is the test's folder
        rlim_t room;
        const char* reported;  // for lnsctl, the network database's words for a failed write
    } cases[] = {
        {"lnsctl", {"create", network, "--folder", "%1"}, 4096, "disk I/O error"},
        {"syncpictures", {"%1"}, 200, "File too large"},
        {"unitsim", {"--eeprom", "%1/unit.eeprom"}, 100, "File too large"},
        {"XIF32BIN", {xif, "%1/Hovux20.xfb"}, 100, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        QTemporaryDir dir;
        QStringList arguments;
        for (const QString& argument : c.arguments)
            arguments << QString(argument).replace("%1", dir.path());
        QProcess tool;
        FileSizeLimit::ForProgram(tool, c.room);
        tool.start(ProgramDir() + "/" + c.program, arguments);
        const ToolRun run = Finish(tool);
        EXPECT_EQ(run.status, QProcess::NormalExit) << "killed";
        EXPECT_NE(run.code, 0);
        EXPECT_TRUE(run.errors.contains(c.reported)) << run.errors.toStdString();
    }
}
