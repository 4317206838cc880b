// Load scripts: files and their lines, nesting, the command words and the end of a script.

#include <gtest/gtest.h>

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

}  // namespace
