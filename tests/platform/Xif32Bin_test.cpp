// The interface-file converter as the program runs it: a separate process given the interface
// file and the binary file, judged by its exit code and the file it leaves.

#include "platform/xif32bin/XifFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ConverterRun {
    int exitCode = -1;
    // The converter's standard error, where the tests look for the message and the line it names.
    QString errorText;
};

// Arguments are the interface file, then the binary file; a run lasting over 20 seconds is a
// non-fatal failure, and the exit code is read all the same.
ConverterRun Convert(const QStringList& arguments)
{
    QProcess process;
    process.start(ProgramDir() + QStringLiteral("/XIF32BIN"), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

const QByteArray Header = "Test interface\r\nsecond line\r\nthird line\r\n";

}  // namespace

TEST(Xif32Bin, ConvertsTheShippedInterfaceFileToItsBinaryForm)
{
    QTemporaryDir dir;
    const QString xif = SourceDir() + QStringLiteral("/resources/Hovux20.xif");
    const QString xfb = dir.filePath(QStringLiteral("Hovux20.XFB"));
    const ConverterRun run = Convert({xif, xfb});
    // The converter's error text is shown if the exit code is not 0.
    ASSERT_EQ(run.exitCode, 0) << run.errorText.toStdString();

    const auto decoded = xif::DecodeXfb(ReadAll(xfb));
    ASSERT_TRUE(decoded.has_value());
    // The decoded binary equals the interface parsed from the text, so conversion loses nothing
    // the parser keeps.
    EXPECT_EQ(*decoded, *xif::ParseXif(ReadAll(xif)).interface);
    const std::array<std::uint8_t, 8> programId{0x9F, 0xF0, 0x0A, 0x03, 0x42, 0x07, 0x0B, 0x15};
    EXPECT_EQ(decoded->programId, programId);
    ASSERT_EQ(decoded->objects.size(), 1);
    EXPECT_EQ(decoded->objects[0], (xif::LonMarkObject{0, 24206, QStringLiteral("Configuration Object")}));
    QList<int> typeIndices;
    for (const auto& property : decoded->properties)
        typeIndices << property.typeIndex;
    // The property type indices appear in this order.
    EXPECT_EQ(typeIndices, (QList<int>{3, 4, 5, 6, 9, 11, 12, 13, 14, 16, 18}));
    EXPECT_EQ(decoded->properties[4].type, "ipaddr_t[96]");
    QStringList variables;
    for (const auto& variable : decoded->variables)
        variables << variable.name;
    for (const char* name : {"nvoCfgCrc", "nvoMacAddress", "nviPulseRtr", "nviPingReq", "nvoPingRes"})
        EXPECT_TRUE(variables.contains(QLatin1String(name))) << name;
}

TEST(Xif32Bin, ReadsTheProgramIdFromTheFifthLineWhenTheFourthIsBlank)
{
    QTemporaryDir dir;
    // The fourth line holds only spaces, so the ID is read from the fifth; its fields are
    // separated by '-', which is accepted like ':', while '/' is refused in the malformed cases.
    Write(dir.filePath("a.xif"), Header + "   \r\n01-02-03-04-05-06-07-08\r\nOBJECT 0 1 \"O\"\r\n"
                                          "NV input nviX count_t 1\r\nNV output nvoY text_t 31 \"a b\"\r\n");
    ASSERT_EQ(Convert({dir.filePath("a.xif"), dir.filePath("a.XFB")}).exitCode, 0);
    const auto decoded = xif::DecodeXfb(ReadAll(dir.filePath("a.XFB")));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->programId, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(decoded->variables.size(), 2);
    // The quoted text keeps its inner space.
    EXPECT_EQ(decoded->variables[1], (xif::NetworkVariable{xif::Direction::Output, "nvoY", "text_t", 31, "a b"}));
}

TEST(Xif32Bin, RefusesMalformedFilesAndLeavesNoBinaryFile)
{
    const struct {
        const char* what;
        QByteArray body;  // after the three header lines
        // An empty string matches any message, for cases where no particular line is at fault.
        const char* line; // the line the message names
    } cases[] = {
        {"no program-ID line", "", ""},
        {"a field that is not hexadecimal", "9F:F0:0A:03:4G:07:0B:15\n", "line 4"},
        {"seven fields", "9F:F0:0A:03:42:07:0B\n", "line 4"},
        {"fields not separated", "9FF00A0342070B15\n", "line 4"},
        {"another separator", "9F/F0/0A/03/42/07/0B/15\nOBJECT 0 1 \"O\"\n", "line 4"},
        {"no LonMark object", "9F:F0:0A:03:42:07:0B:15\nNV input nviX t 2\n", ""},
        {"words after the revision", "9F:F0:0A:03:42:07:0B:15 1 extra\n", "line 4"},
        {"an unknown keyword", "9F:F0:0A:03:42:07:0B:15\n\nFOO 1 2\n", "line 6"},
        {"a property of an undeclared object", "9F:F0:0A:03:42:07:0B:15\nCP 0 3 cpX t \"1\"\n", "line 5"},
        {"a property twice", "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 1 \"O\"\nCP 0 3 a t \"1\"\nCP 0 3 b t \"1\"\n", "line 7"},
        {"an object twice", "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 1 \"O\"\nOBJECT 0 2 \"P\"\n", "line 6"},
        {"an unclosed text", "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 1 \"Open\n", "line 5"},
        {"a variable too long", "9F:F0:0A:03:42:07:0B:15\nNV output nvoX t 32\n", "line 5"},
        {"a variable without direction", "9F:F0:0A:03:42:07:0B:15\nNV sideways nvoX t 2\n", "line 5"},
        {"a variable twice", "9F:F0:0A:03:42:07:0B:15\nNV input nviX t 2\nNV output nviX t 2\n", "line 6"},
        {"a field missing", "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 24206\n", "line 5"},
        {"a type number too large", "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 70000 \"O\"\n", "line 5"},
        {"an array of no element", "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 1 \"O\"\nCP 0 9 cpL ipaddr_t[0] \"0\"\n", "line 6"},
        {"an array beyond 1024", "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 1 \"O\"\nCP 0 9 cpL ipaddr_t[1025] \"0\"\n", "line 6"},
        {"an array size past 64 bits",
         "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 1 \"O\"\nCP 0 9 cpL ipaddr_t[99999999999999999999] \"0\"\n", "line 6"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString xif = dir.filePath("bad.xif");
        const QString xfb = dir.filePath("bad.XFB");
        Write(xif, Header + c.body);
        // Removed first, so the check that a refused run leaves no binary file is not fooled by an
        // earlier case's output.
        QFile::remove(xfb);
        const ConverterRun run = Convert({xif, xfb});
        // Exit code 3 means the interface file was refused.
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.errorText.contains("is not a valid external interface file")) << run.errorText.toStdString();
        EXPECT_TRUE(run.errorText.contains(QLatin1String(c.line))) << run.errorText.toStdString();
        EXPECT_FALSE(QFile::exists(xfb));
    }
}

TEST(Xif32Bin, FailuresKeepAnExistingBinaryFileAndExitNonZero)
{
    QTemporaryDir dir;
    const QString xfb = dir.filePath("kept.XFB");
    Write(xfb, "earlier");
    Write(dir.filePath("bad.xif"), Header + "not a program ID\n");
    // In turn: 3 for an invalid interface file, 2 for a missing one; neither touches the existing
    // binary file.
    EXPECT_EQ(Convert({dir.filePath("bad.xif"), xfb}).exitCode, 3);
    EXPECT_EQ(Convert({dir.filePath("missing.xif"), xfb}).exitCode, 2);
    EXPECT_EQ(ReadAll(xfb), "earlier");
    // With one argument instead of two the exit code is 1; an output folder that does not exist
    // gives 4.
    EXPECT_EQ(Convert({dir.filePath("bad.xif")}).exitCode, 1);
    Write(dir.filePath("good.xif"), Header + "9F:F0:0A:03:42:07:0B:15\nOBJECT 0 1 \"O\"\n");
    EXPECT_EQ(Convert({dir.filePath("good.xif"), dir.filePath("no such folder/x.XFB")}).exitCode, 4);
}

TEST(Xif32Bin, RefusesWhatTheBinaryFormCannotHold)
{
    const QByteArray id = "9F:F0:0A:03:42:07:0B:15\n";
    // Builds a body of count lines, each made by line(k) for k from 0.
    const auto repeated = [](int count, const std::function<QByteArray(int)>& line) {
        QByteArray text;
        for (int k = 0; k < count; ++k)
            text += line(k);
        return text;
    };
    const struct {
        const char* what;
        QByteArray body;  // after the three header lines
        int exitCode;
    } cases[] = {
        {"a name of 65535 bytes", id + "OBJECT 0 1 \"" + QByteArray(65535, 'n') + "\"\n", 0},
        {"a name of 65536 bytes in 32768 characters",
         id + "OBJECT 0 1 \"" + QString(32768, QChar(0xE9)).toUtf8() + "\"\n", 5},
        {"a default value of 65536 bytes", id + "OBJECT 0 1 \"O\"\nCP 0 3 cpX t \"" + QByteArray(65536, 'v') + "\"\n", 5},
        {"65535 objects", id + repeated(65535, [](int k) { return "OBJECT " + QByteArray::number(k) + " 1 \"O\"\n"; }), 0},
        {"65536 objects", id + repeated(65536, [](int k) { return "OBJECT " + QByteArray::number(k) + " 1 \"O\"\n"; }), 5},
        {"65536 properties", id + "OBJECT 0 1 \"O\"\nOBJECT 1 1 \"P\"\n" + repeated(65536, [](int k) {
             // Spread over objects 0 and 1, so no object and index pair repeats, which would be
             // refused as a property given twice; k = 32768 gives "CP 1 0".
             return "CP " + QByteArray::number(k / 32768) + " " + QByteArray::number(k % 32768) + " c t \"\"\n";
         }), 5},
        {"65536 variables", id + "OBJECT 0 1 \"O\"\n" + repeated(65536, [](int k) {
             // Names run from nv0 to nv65535, so none is refused as given twice.
             return "NV input nv" + QByteArray::number(k) + " t 1\n";
         }), 5},
    };
    QTemporaryDir dir;
    const QString xfb = dir.filePath("big.XFB");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(dir.filePath("big.xif"), Header + c.body);
        QFile::remove(xfb);
        const ConverterRun run = Convert({dir.filePath("big.xif"), xfb});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errorText.toStdString();
        // Cases just inside a limit must convert and decode to exactly the parsed interface; those
        // past it exit with 5 and leave no binary file.
        if (c.exitCode == 0) {
            const auto decoded = xif::DecodeXfb(ReadAll(xfb));
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(*decoded, *xif::ParseXif(Header + c.body).interface);
        } else {
            EXPECT_TRUE(run.errorText.contains("cannot be written in the binary form")) << run.errorText.toStdString();
            EXPECT_FALSE(QFile::exists(xfb));
        }
    }
}

TEST(Xif32Bin, BinaryFormRefusesTruncatedOrForeignBytes)
{
    // A revision number follows the program ID here.
    const auto parsed = xif::ParseXif(Header + "9F:F0:0A:03:42:07:0B:15 2\nOBJECT 0 5 \"O\"\nNV input nviX t 2 \"1\"\n");
    ASSERT_TRUE(parsed.interface.has_value());
    const auto encoded = xif::EncodeXfb(*parsed.interface);
    ASSERT_TRUE(encoded.bytes.has_value()) << encoded.error.toStdString();
    const QByteArray& bytes = *encoded.bytes;
    EXPECT_EQ(xif::DecodeXfb(bytes), parsed.interface);
    // One byte short and one byte extra are both refused, so decoding checks the exact length.
    EXPECT_FALSE(xif::DecodeXfb(bytes.left(bytes.size() - 1)).has_value());
    EXPECT_FALSE(xif::DecodeXfb(bytes + "x").has_value());
    // Changing the first three bytes is refused too.
    EXPECT_FALSE(xif::DecodeXfb(QByteArray("XIF") + bytes.mid(3)).has_value());
}
