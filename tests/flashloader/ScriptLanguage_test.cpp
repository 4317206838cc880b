// Load scripts: files and their lines, nesting, the command words and the end of a script.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/flashloader/FakeUnitTest.h"

namespace {

class ScriptLanguage : public FakeUnitTest {
protected:
    std::vector<std::string> Requests() const
    {
        unit.waitForRequests(0);
        return unit.rawRequests();
    }
};

const std::string GoBlock1 = WireRequest("\x01", 0x0A);
const std::string GoBlock2 = WireRequest("\x02", 0x0A);

// The process works in another folder for the guard's lifetime.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder) : previous_(QDir::currentPath()) { EXPECT_TRUE(QDir::setCurrent(folder)); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString previous_;
};

TEST_F(ScriptLanguage, DoRunsAnotherScript)
{
    // The line is lower-cased: "Sub" names sub.ldr, found although the folder's name has capitals.
    WriteScript(path("sub.ldr"), {"gb 1"});
    WriteScript(path("sub.txt"), {"gb 2"});
    EXPECT_EQ(Run({"DO " + path("Sub"), "do " + path("sub.txt")}).boxText(), "Update Complete");
    EXPECT_EQ(Requests(), (std::vector<std::string>{GoBlock1, GoBlock2}));
}

TEST_F(ScriptLanguage, EndStopsEveryEnclosingScript)
{
    WriteScript(path("inner.ldr"), {"gb 1", "END", "gb 2"});
    const LoadOutcome outcome = Run({"do " + path("inner"), "gb 2"});
    EXPECT_EQ(outcome.boxTitle(), "Status");
    EXPECT_EQ(outcome.boxText(), "Update Complete");
    EXPECT_EQ(Requests(), std::vector<std::string>{GoBlock1});
}

TEST_F(ScriptLanguage, FailuresStopTheScript)
{
    struct Case {
        QString line;
        std::string box;
    };
    const Case cases[] = {
        {"do", "Error File name expected"},
        {"do " + path("Missing"), "\n\rError unable to open file '" + path("missing.ldr").toLower().toStdString() + "'"},
        {"help", "ERROR unrecognized command"},
        {"id", "ERROR unrecognized command"},
        {"dump", "ERROR unrecognized command"},
        {"csr", "ERROR unrecognized command"},
        {"flash", "ERROR unrecognized command"},
        {"gb", "\n\rSyntax Error - Invalid block number"},
        {"ga", "\n\rSyntax Error - Invalid address"},
        {"sfb", "\n\rSyntax Error - Invalid base address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const LoadOutcome outcome = Run({c.line, "gb 1"});
        EXPECT_EQ(outcome.boxTitle(), "Error");
        EXPECT_EQ(outcome.boxText(), c.box);
    }
    EXPECT_EQ(Requests(), std::vector<std::string>{});  // the line after a failure never runs
}

TEST_F(ScriptLanguage, OnlyCarriageReturnEndsALine)
{
    // LF is dropped wherever it stands, so these two lines are one: "e 100 1e 200 2".
    WriteBytes(path("lf.ldr"), "e 100 1\ne 200 2\r");
    // Blank and separator-only lines do nothing; a last line without CR is not run.
    WriteBytes(path("tail.ldr"), "\r , \t\r\ngb 1\r\ngb 2");
    EXPECT_EQ(Run({"do " + path("lf.ldr"), "do " + path("tail.ldr")}).boxText(), "Update Complete");
    EXPECT_EQ(Requests(), (std::vector<std::string>{PacketRequest(0x100, "\x1E\x20\x02", 0x02), GoBlock1}));
}

TEST_F(ScriptLanguage, RelativeNamesAreFoundFromTheFolderOfTheScriptThatNamesThem)
{
    // A script names its files without folders; the load is started from another current folder,
    // which holds files of the same names that must not be taken.
    ASSERT_TRUE(QDir(dir.path()).mkpath("kit/parts"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere/parts"));
    WriteScript(path("kit/parts/inner.ldr"), {"sr image.s19 0 4 0", "do last"});
    WriteBytes(path("kit/parts/image.s19"), "S00600004844521B\r\nS107000001020304EE\r\nS9030000FC\r\n");
    WriteScript(path("kit/parts/last.ldr"), {"gb 1"});
    WriteScript(path("elsewhere/parts/inner.ldr"), {"gb 2"});
    WriteScript(path("elsewhere/last.ldr"), {"gb 2"});
    const std::string top = WriteScript(path("kit/Top.ldr"), {"do parts/inner"});

    const CurrentFolder elsewhere(path("elsewhere"));
    const LoadOutcome outcome = LoadThrough(unit.port(), top);
    EXPECT_EQ(outcome.boxTitle(), "Status");
    EXPECT_EQ(outcome.boxText(), "Update Complete");
    EXPECT_EQ(Requests(), (std::vector<std::string>{PacketRequest(0, "\x01\x02\x03\x04", 0x02), GoBlock1}));
}

TEST_F(ScriptLanguage, ScriptsThatRunThemselvesAreRefused)
{
    WriteScript(path("a.ldr"), {"gb 1", "do a"});
    WriteScript(path("b.ldr"), {"do c"});
    WriteScript(path("c.ldr"), {"do B"});
    for (int n = 1; n <= 20; ++n)
        WriteScript(path(QString("s%1.ldr").arg(n)), {QString("do s%1").arg(n + 1)});
    const struct {
        const char* line;
        std::string box;
    } cases[] = {
        {"do a", "\n\rError script 'a.ldr' is already running"},
        {"do b", "\n\rError script 'b.ldr' is already running"},
        // This script and s1 to s15 run; the sixteenth level is one too many.
        {"do s1", "\n\rError scripts nested too deep at 's16.ldr'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const LoadOutcome outcome = Run({c.line, "gb 2"});
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.boxTitle(), "Error");
        EXPECT_EQ(outcome.boxText(), c.box);
    }
    EXPECT_EQ(Requests(), std::vector<std::string>{GoBlock1});  // a's first line, nothing after a refusal

    // The same script run twice in a row is no nesting: once the refusals are over nothing is left over.
    WriteScript(path("sub.ldr"), {"gb 1"});
    EXPECT_EQ(Run({"do sub", "do sub"}).boxText(), "Update Complete");
    EXPECT_EQ(Requests(), (std::vector<std::string>{GoBlock1, GoBlock1, GoBlock1}));
}

TEST_F(ScriptLanguage, FilesThatCannotBeReadEndTheLoadWithAnError)
{
    // Folders open on this system but cannot be read; /proc/self/mem opens and fails to read at 0.
    ASSERT_TRUE(QDir(dir.path()).mkpath("x.ldr"));
    ASSERT_TRUE(QFile::link("/proc/self/mem", path("mem.ldr")));
    const struct {
        QString line;
        std::string box;
    } cases[] = {
        {"do .", "\n\rError unable to open file '.'"},
        {"do x.ldr", "\n\rError unable to open file 'x.ldr'"},
        {"do mem.ldr", "\n\rError reading file 'mem.ldr'"},
        {"sr x.ldr 0 4 0", "Error unable to open file 'x.ldr'"},
        {"sr /proc/self/mem 0 4 0", "Error reading file '/proc/self/mem'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const LoadOutcome outcome = Run({c.line, "gb 1"});
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.boxTitle(), "Error");
        EXPECT_EQ(outcome.boxText(), c.box);
    }
    // A load started on a folder.
    const std::string folder = path("x.ldr").toStdString();
    const LoadOutcome outcome = LoadThrough(unit.port(), folder);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.boxTitle(), "Error");
    EXPECT_EQ(outcome.boxText(), ("\n\rError unable to open file '" + QString::fromStdString(folder).toLower().toStdString() + "'").substr(0, 79));
    EXPECT_EQ(Requests(), std::vector<std::string>{});
}

}  // namespace
