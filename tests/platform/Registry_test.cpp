/*
 * Exercises the file-backed registry through the kfreg functions, checking both the Status each
 * call returns and the exact text left in HKLM.reg or HKCU.reg. Each fixture test points the hive
 * folder and the data folder at a fresh temporary directory through environment variables, so
 * tests never share a hive. The tests cover seeding of the machine hive, names compared without
 * case while file order is kept, hand-written hives with other value types, line endings and
 * escapes, and refusal to touch malformed hives. They also cover writer processes run at once or
 * killed mid-write through the registry_writer helper, serial-port numbering, and how the
 * environment chooses the hive folder.
 */
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <set>
#include <unistd.h>

using kfreg::Hive;
using kfreg::Status;

namespace {

// Every test gets its own registry and data folder.
class Registry : public ::testing::Test {
protected:
    // Runs before each test body, so every registry call in the test resolves the hive folder to
    // dir_/registry and the default data folder to dir_/data. Setting KESTRA_FIN_SERIAL_SCAN to 0
    // keeps the serial scan off, so SERIALCOMM holds only what a test registers.
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an
        // unset path.
        ASSERT_TRUE(dir_.isValid());
        registry_ = dir_.filePath("registry");
        data_ = dir_.filePath("data");
        // Overwrite is 1, so a value left by the previous test or by the shell is replaced; each
        // QTemporaryDir is unique, so no two tests share a folder.
        setenv("KESTRA_FIN_REGISTRY", registry_.toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", data_.toLocal8Bit().constData(), 1);
        setenv("KESTRA_FIN_SERIAL_SCAN", "0", 1);
    }
    // Only the scan switch is removed; the two folder variables still name this test's directory,
    // which goes with dir_, and the next SetUp overwrites them.
    void TearDown() override { unsetenv("KESTRA_FIN_SERIAL_SCAN"); }

    // Gives the raw bytes, line endings included, so tests can compare the exact text the registry
    // wrote; a file that cannot be opened gives an empty array.
    QByteArray hiveText(const char* file) const
    {
        QFile f(registry_ + "/" + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The folder is created first because no registry call may have made it yet; WriteOnly
    // truncates any earlier hive. A failed ASSERT here returns from this helper only, not from the
    // calling test.
    void writeHive(const char* file, const QByteArray& text) const
    {
        QDir().mkpath(registry_);
        QFile f(registry_ + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Names come in the order ReadValues gives them; a non-Ok status is a non-fatal failure, and
    // whatever names were gathered, possibly none, are returned.
    static std::vector<std::string> valueNames(Hive hive, std::string_view key)
    {
        std::vector<kfreg::Value> values;
        EXPECT_EQ(kfreg::ReadValues(hive, key, values), Status::Ok);
        std::vector<std::string> names;
        for (const auto& v : values)
            names.push_back(v.name);
        return names;
    }

    // Removed with its contents when the fixture is destroyed, taking both hives and the data
    // folder with it.
    QTemporaryDir dir_;
    QString registry_;
    QString data_;
};

// Any non-Ok status, or a value that is not text such as a dword, gives "<missing>", so a test can
// tell an absent value from an empty string.
std::string Text(Hive hive, std::string_view key, std::string_view name)
{
    kfreg::Value v;
    return kfreg::GetValue(hive, key, name, v) == Status::Ok && v.isText ? v.data : "<missing>";
}

}  // namespace

TEST_F(Registry, NewMachineHiveIsSeededWithTheLonWorksFolder)
{
    // No write comes before this read, yet the hive file checked next exists: reading the machine
    // hive is enough to create it with its seed, the default folder under XDG_DATA_HOME.
    EXPECT_EQ(Text(Hive::LocalMachine, "SOFTWARE\\LonWorks", "LonWorks Path"), (data_ + "/LonWorks").toStdString());
    // The file is REGEDIT4 text with LF endings.
    EXPECT_TRUE(hiveText("HKLM.reg").startsWith("REGEDIT4\n"));
    // The per-user hive is not seeded and reads as empty.
    EXPECT_EQ(kfreg::KeyExists(Hive::CurrentUser, "SOFTWARE\\LonWorks"), Status::NotFound);
}

TEST_F(Registry, ValuesAndSubkeysKeepFileOrderAndCompareWithoutCase)
{
    const char* key = "SOFTWARE\\Test\\Order";
    ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, key, "Zeta", "z"), Status::Ok);
    ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, key, "alpha", "a"), Status::Ok);
    // An empty name is the key's default value, written as @ in the file and listed with an empty
    // name.
    ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, key, "", "default"), Status::Ok);
    ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, key, "Empty", ""), Status::Ok);
    // Same names in another case: replaced in place, first spelling kept.
    ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, "software\\TEST\\order", "ZETA", "z2"), Status::Ok);
    // The ZETA write replaced Zeta in its first place and kept its first spelling, so four names
    // remain, not five.
    EXPECT_EQ(valueNames(Hive::CurrentUser, key), (std::vector<std::string>{"Zeta", "alpha", "", "Empty"}));
    EXPECT_EQ(Text(Hive::CurrentUser, key, "zeta"), "z2");
    EXPECT_EQ(Text(Hive::CurrentUser, key, "EMPTY"), "");

    kfreg::Value v;
    // Indices are zero-based in file order: index 2 is the default value, and with four values
    // index 4 is one past the end, which gives NoMoreItems; a key that does not exist gives
    // NotFound instead.
    EXPECT_EQ(kfreg::EnumValue(Hive::CurrentUser, key, 2, v), Status::Ok);
    EXPECT_EQ(v.data, "default");
    EXPECT_EQ(kfreg::EnumValue(Hive::CurrentUser, key, 4, v), Status::NoMoreItems);
    EXPECT_EQ(kfreg::EnumValue(Hive::CurrentUser, "SOFTWARE\\Nowhere", 0, v), Status::NotFound);

    // Created out of alphabetical order to show that subkeys are listed in creation order, not
    // sorted; the Subs key is created along the way.
    for (const char* sub : {"b", "C", "a"})
        ASSERT_EQ(kfreg::CreateKey(Hive::CurrentUser, std::string("SOFTWARE\\Test\\Subs\\") + sub), Status::Ok);
    std::vector<std::string> subkeys;
    ASSERT_EQ(kfreg::ReadSubkeys(Hive::CurrentUser, "SOFTWARE\\Test\\Subs", subkeys), Status::Ok);
    EXPECT_EQ(subkeys, (std::vector<std::string>{"b", "C", "a"}));
    std::string name;
    // Three subkeys take indices 0 to 2, so index 3 is one past the end.
    EXPECT_EQ(kfreg::EnumSubkey(Hive::CurrentUser, "SOFTWARE\\Test\\Subs", 3, name), Status::NoMoreItems);

    // Every ancestor key gets a bracketed section of its own even without values, sections follow
    // creation order with a blank line between them, and the replaced value keeps its first place.
    EXPECT_EQ(hiveText("HKCU.reg"),
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Test]\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Test\\Order]\n\"Zeta\"=\"z2\"\n\"alpha\"=\"a\"\n@=\"default\"\n"
        "\"Empty\"=\"\"\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Test\\Subs]\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Test\\Subs\\b]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Test\\Subs\\C]\n\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Test\\Subs\\a]\n");
}

TEST_F(Registry, HandWrittenHiveKeepsOtherTypesAndEscapes)
{
    // CR LF endings, a comment line, a dword, a hex value continued with a trailing backslash onto
    // an indented line, and a quoted text with escaped backslash and quotes.
    writeHive("HKCU.reg",
        "REGEDIT4\r\n; a comment\r\n\r\n[HKEY_CURRENT_USER\\A\\B]\r\n\"Flags\"=dword:00000010\r\n"
        "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n\"Path\"=\"C:\\\\LonWorks \\\"x\\\"\"\r\n");
    kfreg::Value v;
    // "flags" finds "Flags"; a value that is not text comes back with isText false and the raw
    // text after the equals sign as its data.
    ASSERT_EQ(kfreg::GetValue(Hive::CurrentUser, "A\\B", "flags", v), Status::Ok);
    EXPECT_FALSE(v.isText);
    EXPECT_EQ(v.data, "dword:00000010");
    // Escapes are undone on read: a doubled backslash becomes one and a backslash-quote becomes a
    // quote.
    EXPECT_EQ(Text(Hive::CurrentUser, "A\\B", "Path"), "C:\\LonWorks \"x\"");
    // The parent key written only as part of a path exists too.
    EXPECT_EQ(kfreg::KeyExists(Hive::CurrentUser, "A"), Status::Ok);

    // A change elsewhere rewrites the file with every other value as it was.
    ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, "A\\B", "Line", "one\ntwo"), Status::Ok);
    // The rewritten file has LF endings, while raw values keep their text, continuation included.
    const QByteArray text = hiveText("HKCU.reg");
    EXPECT_TRUE(text.contains("\"Flags\"=dword:00000010\n")) << text.constData();
    EXPECT_TRUE(text.contains("\"Blob\"=hex:01,02,\\\n  03,04\n")) << text.constData();
    EXPECT_TRUE(text.contains("\"Path\"=\"C:\\\\LonWorks \\\"x\\\"\"\n")) << text.constData();
    // A newline inside a text reads back unchanged after the file has been written.
    EXPECT_EQ(Text(Hive::CurrentUser, "A\\B", "Line"), "one\ntwo");
    ASSERT_EQ(kfreg::GetValue(Hive::CurrentUser, "A\\B", "Blob", v), Status::Ok);
    // Continued raw data is kept with its backslash, its LF and the indentation of the next line.
    EXPECT_EQ(v.data, "hex:01,02,\\\n  03,04");
}

TEST_F(Registry, EveryLineEndingReadsTheSameAndSurvivesAWrite)
{
    // Hand-written hives come with LF, CR LF, or CR CR LF (a CR LF file converted once more).
    for (const QByteArray& ending : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r\r\n")}) {
        // Labels failures with the ending in hex, for example "0d0a" for CR LF.
        SCOPED_TRACE(ending.toHex().toStdString());
        // Puts the current ending after every line, the last one included.
        const auto hive = [&ending](const QList<QByteArray>& lines) {
            QByteArray text;
            for (const QByteArray& line : lines)
                text += line + ending;
            return text;
        };

        // A hex value continued with ",\" keeps its continuation, and the value after it stays its own.
        writeHive("HKCU.reg", hive({"REGEDIT4", "", "[HKEY_CURRENT_USER\\A]", "\"Blob\"=hex:01,02,\\",
                                    "  03,04", "\"After\"=\"x\"", "\"Flags\"=dword:00000010"}));
        // Pass 0 reads the hand-written file; the write at the end of pass 0 rewrites the hive, so
        // pass 1 checks the same values read from the registry's own output.
        for (int pass = 0; pass < 2; ++pass) {  // as read, then after a change elsewhere
            SCOPED_TRACE(pass);
            kfreg::Value v;
            ASSERT_EQ(kfreg::GetValue(Hive::CurrentUser, "A", "Blob", v), Status::Ok);
            EXPECT_EQ(v.data, "hex:01,02,\\\n  03,04");
            EXPECT_EQ(Text(Hive::CurrentUser, "A", "After"), "x");
            ASSERT_EQ(kfreg::GetValue(Hive::CurrentUser, "A", "Flags", v), Status::Ok);
            EXPECT_EQ(v.data, "dword:00000010");
            // Only three names: the indented continuation line was not read as a value of its own.
            EXPECT_EQ(valueNames(Hive::CurrentUser, "A"), (std::vector<std::string>{"Blob", "After", "Flags"}));
            ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, "B", "v", "1"), Status::Ok);
        }

        // A value without data is refused whatever ends its line, and the file is left as it is.
        const QByteArray empty = hive({"REGEDIT4", "[HKEY_CURRENT_USER\\A]", "\"v\"="});
        writeHive("HKCU.reg", empty);
        kfreg::Value v;
        EXPECT_EQ(kfreg::GetValue(Hive::CurrentUser, "A", "v", v), Status::HiveCorrupt);
        EXPECT_NE(kfreg::LastErrorMessage().find("line 3: value data missing"), std::string::npos)
            << kfreg::LastErrorMessage();
        // A write to an unrelated key is refused too, since it would rewrite the whole file; the
        // bytes stay exactly as written.
        EXPECT_EQ(kfreg::SetText(Hive::CurrentUser, "B", "v", "1"), Status::HiveCorrupt);
        EXPECT_EQ(hiveText("HKCU.reg"), empty);
    }
}

TEST_F(Registry, ACarriageReturnInsideALineIsNeverWrittenBackAsData)
{
    // Each case puts one value line into a hive whose other lines end in LF only, so every CR
    // comes from the case itself.
    const struct {
        const char* what;
        QByteArray line;
        const char* data;  // nullptr: the hive is refused
    } cases[] = {
        {"a value of nothing but a CR", "\"\"=\r\t", nullptr},
        {"a CR amid raw data", "\"v\"=hex:01,\r02", nullptr},
        {"a CR and a tab after raw data", "\"v\"=dword:00000001\r\t", "dword:00000001"},
        {"a CR and a tab after a continued line", "\"v\"=hex:01,\\\r\t\n  02\r\t", "hex:01,\\\n  02"},
        {"a CR inside a quoted text", "\"v\"=\"a\rb\"\r\t", "a\rb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n" + c.line + "\n";
        writeHive("HKCU.reg", text);
        kfreg::Value v;
        // A refused hive fails reads and writes alike, and its bytes stay as written.
        if (c.data == nullptr) {
            EXPECT_EQ(kfreg::GetValue(Hive::CurrentUser, "A", "v", v), Status::HiveCorrupt);
            EXPECT_EQ(kfreg::SetText(Hive::CurrentUser, "B", "w", "1"), Status::HiveCorrupt);
            EXPECT_EQ(hiveText("HKCU.reg"), text);
            continue;
        }
        ASSERT_EQ(kfreg::GetValue(Hive::CurrentUser, "A", "v", v), Status::Ok);
        EXPECT_EQ(v.data, c.data);
        ASSERT_EQ(kfreg::SetText(Hive::CurrentUser, "B", "w", "1"), Status::Ok);
        // The rewritten file holds no CR byte at all, yet the CR inside the quoted text still
        // reads back, while a CR and tab trailing raw data are dropped.
        EXPECT_FALSE(hiveText("HKCU.reg").contains('\r')) << hiveText("HKCU.reg").constData();
        ASSERT_EQ(kfreg::GetValue(Hive::CurrentUser, "A", "v", v), Status::Ok);
        EXPECT_EQ(v.data, c.data);
    }
}

TEST_F(Registry, DeleteKeyRefusesKeysWithSubkeysAndValuesGoOneByOne)
{
    // Creates X, X\Y and X\Y\Z as needed.
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "X\\Y\\Z", "v", "1"), Status::Ok);
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "X\\Y", "w", "2"), Status::Ok);
    // X\Y still has the subkey Z, so it is refused with AccessDenied rather than deleted together
    // with it.
    EXPECT_EQ(kfreg::DeleteKey(Hive::LocalMachine, "X\\Y"), Status::AccessDenied);
    // The key path is matched without case.
    EXPECT_EQ(kfreg::DeleteKey(Hive::LocalMachine, "x\\y\\z"), Status::Ok);
    EXPECT_EQ(kfreg::KeyExists(Hive::LocalMachine, "X\\Y\\Z"), Status::NotFound);
    EXPECT_EQ(kfreg::DeleteKey(Hive::LocalMachine, "X\\Y\\Z"), Status::NotFound);
    // Value names are matched without case too; once deleted, the same value gives NotFound.
    EXPECT_EQ(kfreg::DeleteValue(Hive::LocalMachine, "X\\Y", "W"), Status::Ok);
    EXPECT_EQ(kfreg::DeleteValue(Hive::LocalMachine, "X\\Y", "w"), Status::NotFound);
    EXPECT_EQ(kfreg::DeleteKey(Hive::LocalMachine, "X\\Y"), Status::Ok);
    // An empty path names the hive root, which cannot be deleted.
    EXPECT_EQ(kfreg::DeleteKey(Hive::LocalMachine, ""), Status::AccessDenied);
}

TEST_F(Registry, MalformedHiveIsNeverOverwritten)
{
    // In turn: no REGEDIT4 header, an unterminated quoted text, a value before any key, a section
    // of the other hive, and an empty file, which counts as corrupt rather than as a new hive to
    // seed.
    const QByteArray cases[] = {
        "not a registry file\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"unterminated\n",
        "REGEDIT4\n\"v\"=\"value before any key\"\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n",  // a key of the other hive
        "",
    };
    for (const auto& text : cases) {
        writeHive("HKLM.reg", text);
        EXPECT_EQ(kfreg::SetText(Hive::LocalMachine, "A", "v", "x"), Status::HiveCorrupt) << text.constData();
        // The message names the hive file at fault.
        EXPECT_NE(kfreg::LastErrorMessage().find("HKLM.reg"), std::string::npos);
        kfreg::Value v;
        // Reading is refused too, and the seeded value is not written back, as the file check
        // below shows.
        EXPECT_EQ(kfreg::GetValue(Hive::LocalMachine, "SOFTWARE\\LonWorks", "LonWorks Path", v), Status::HiveCorrupt);
        // RegisterPort writes to the machine hive, so it is refused in the same way.
        EXPECT_EQ(kfreg::RegisterPort("/dev/pts/9", 1), Status::HiveCorrupt);
        EXPECT_EQ(hiveText("HKLM.reg"), text);
    }
    EXPECT_NE(kfreg::LastErrorMessage().find("line 1"), std::string::npos) << kfreg::LastErrorMessage();
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing)
{
    // Four processes each make 60 separate writes to the same machine hive at once; with 240
    // distinct names, any update lost to another writer shows up as a missing name.
    constexpr int writers = 4;
    constexpr int count = 60;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < writers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        // The helper sits next to the test binary; QProcess passes on this process's environment,
        // so every child writes to the fixture's temporary hive.
        p->start(QCoreApplication::applicationDirPath() + "/registry_writer", {"SOFTWARE\\Race", QString("w%1").arg(w), QString::number(count)});
        processes.push_back(std::move(p));
    }
    for (auto& p : processes) {
        // Each writer gets at most 60 seconds.
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    const auto names = valueNames(Hive::LocalMachine, "SOFTWARE\\Race");
    // The count catches duplicates, and the set check below catches absent names: each of w0_0 to
    // w3_59 must appear exactly once.
    EXPECT_EQ(names.size(), std::size_t(writers * count));
    std::set<std::string> unique(names.begin(), names.end());
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(unique.count("w" + std::to_string(w) + "_" + std::to_string(i)), 1u) << w << "_" << i;
    // The seeded value survived the race as well, and no temporary file is left behind.
    EXPECT_EQ(Text(Hive::LocalMachine, "SOFTWARE\\LonWorks", "LonWorks Path"), (data_ + "/LonWorks").toStdString());
    // Temporary files carry a .tmp suffix; none may outlive a successful write.
    EXPECT_EQ(QDir(registry_).entryList({"*.tmp*"}, QDir::Files), QStringList());
}

TEST_F(Registry, SeveralTextsInOneWrite)
{
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "K", "b", "old"), Status::Ok);
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "K", "chosen", "by the user"), Status::Ok);
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "K", "other", "not named"), Status::Ok);
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "K", "blank", ""), Status::Ok);
    // Before the call the order is b, chosen, other, blank; afterwards it is a, b, mid, chosen,
    // other, blank, new, with chosen keeping "by the user", blank getting "default" because it was
    // empty, and new added at the end.
    ASSERT_EQ(kfreg::SetTexts(Hive::LocalMachine, "K",
                              {{"a", "A"}, {"b", "B"}, {"mid", "M"}, {"chosen", "default", true},
                               {"blank", "default", true}, {"new", "default", true}}),
              Status::Ok);
    // Values already there keep their places; a new one goes right after the one given before
    // it, the first right before the next one there, so the caller's order is kept. A value to
    // keep stays only when it holds a text that is not empty.
    const QByteArray key = "[HKEY_LOCAL_MACHINE\\K]\n\"a\"=\"A\"\n\"b\"=\"B\"\n\"mid\"=\"M\"\n"
                           "\"chosen\"=\"by the user\"\n\"other\"=\"not named\"\n\"blank\"=\"default\"\n"
                           "\"new\"=\"default\"\n";
    // endsWith, because the machine hive also holds the seeded key earlier in the file.
    EXPECT_TRUE(hiveText("HKLM.reg").endsWith(key)) << hiveText("HKLM.reg").constData();
}

TEST_F(Registry, WritersKilledBeforeTheirRenameLeaveTheHiveAndAtMostOneTemporaryFile)
{
    // The first write creates the hive, so the killed writers have a file to leave alone.
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "SOFTWARE\\Kept", "v", "before"), Status::Ok);
    const QByteArray before = hiveText("HKLM.reg");
    // Lists left-overs named after the machine hive with a .tmp suffix.
    const auto temporaryFiles = [this] { return QDir(registry_).entryList({"HKLM.reg.tmp*"}, QDir::Files); };
    for (int w = 0; w < 3; ++w) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationDirPath() + "/registry_writer",
                {"SOFTWARE\\Kept", QString("killed%1").arg(w), "1", "--killed-before-rename"});
        ASSERT_TRUE(p.waitForFinished(60000));
        // CrashExit confirms the helper was killed by its signal rather than returning.
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(hiveText("HKLM.reg"), before);
        // The count stays at one after the second and third kills as well, so left-overs do not
        // pile up.
        EXPECT_EQ(temporaryFiles().size(), 1) << temporaryFiles().join(' ').toStdString();
    }
    // The next write goes through and takes the left-over with it.
    ASSERT_EQ(kfreg::SetText(Hive::LocalMachine, "SOFTWARE\\Kept", "v", "after"), Status::Ok);
    // None of the killed writers' values reached the hive.
    EXPECT_EQ(valueNames(Hive::LocalMachine, "SOFTWARE\\Kept"), std::vector<std::string>{"v"});
    EXPECT_EQ(temporaryFiles(), QStringList());
}

TEST_F(Registry, SerialCommNumbersNewDevicesAfterTheEntriesPresent)
{
    ASSERT_EQ(kfreg::RegisterPort("/dev/pts/7", 1), Status::Ok);
    ASSERT_EQ(kfreg::RegisterPort("/dev/ttyUSB9", 3), Status::Ok);  // unplugged since
    // /dev/pts/7 keeps number 1 though it is not in the list, while the absent ttyUSB9 gives up 3,
    // so the three listed devices take 2, 3 and 4 in the order given.
    ASSERT_EQ(kfreg::UpdateSerialComm({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}), Status::Ok);
    EXPECT_EQ(kfreg::PortDevicePath(1), "/dev/pts/7");
    EXPECT_EQ(kfreg::PortDevicePath(2), "/dev/ttyS0");
    EXPECT_EQ(kfreg::PortDevicePath(3), "/dev/ttyS1");  // the vanished ttyUSB9 gave its number up
    EXPECT_EQ(kfreg::PortDevicePath(4), "/dev/ttyUSB0");

    // A known device keeps its number; a new one takes the first free number.
    ASSERT_EQ(kfreg::UpdateSerialComm({"/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyACM0"}), Status::Ok);
    EXPECT_EQ(valueNames(Hive::LocalMachine, kfreg::SerialCommKey),
        (std::vector<std::string>{"/dev/pts/7", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyACM0"}));
    // Port names are read without case, with spaces around them and an optional trailing colon, so
    // "  com2: " means COM2.
    EXPECT_EQ(kfreg::PortDevicePath("  com2: "), "/dev/ttyACM0");
    EXPECT_EQ(kfreg::PortDevicePath("COM3"), "/dev/ttyS1");

    // Registering a number another entry holds moves the number; names of no port give "".
    ASSERT_EQ(kfreg::RegisterPort("/dev/pts/8", 3), Status::Ok);
    // Number 3 moved from ttyS1 to the newly registered pts/8.
    EXPECT_EQ(kfreg::PortDevicePath(3), "/dev/pts/8");
    // In turn: no number, a number that is not digits, another prefix, an empty name, and a number
    // no entry holds.
    for (const char* bad : {"COM", "COMx:", "LPT1:", "", "COM99:"})
        EXPECT_EQ(kfreg::PortDevicePath(bad), "") << bad;
    // Port numbers start at 1.
    EXPECT_EQ(kfreg::RegisterPort("/dev/pts/8", 0), Status::InvalidParameter);
}

TEST_F(Registry, ScanFindsOnlyDevicesThatOpen)
{
    // Whatever this machine has: every device found answers when opened, in family order.
    const auto devices = kfreg::ScanSerialDevices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // O_NONBLOCK keeps open from waiting on the line, and O_NOCTTY keeps the device from
        // becoming this process's controlling terminal.
        int fd = ::open(devices[i].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0) << devices[i];
        if (fd >= 0)
            ::close(fd);
    }
    // With the scan on, opening SERIALCOMM reflects the scan.
    unsetenv("KESTRA_FIN_SERIAL_SCAN");
    std::vector<kfreg::Value> values;
    const Status s = kfreg::ReadValues(Hive::LocalMachine, kfreg::SerialCommKey, values);
    EXPECT_EQ(s, devices.empty() ? Status::NotFound : Status::Ok);
    EXPECT_EQ(values.size(), devices.size());
}

TEST(RegistryLocation, EnvironmentChoosesTheFolder)
{
    // Not a fixture test; it changes the process environment that later tests share, so these four
    // variables are saved first and put back at the end.
    const char* names[] = {"KESTRA_FIN_REGISTRY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved;
    for (const char* n : names)
        saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);

    setenv("HOME", "/home/u", 1);
    unsetenv("KESTRA_FIN_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // With only HOME set, hives go under HOME/.config/kestra_fin/registry and data under
    // HOME/.local/share.
    EXPECT_EQ(kfreg::HivePath(Hive::LocalMachine), "/home/u/.config/kestra_fin/registry/HKLM.reg");
    EXPECT_EQ(kfreg::DefaultLonWorksPath(), "/home/u/.local/share/LonWorks");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    // XDG_CONFIG_HOME and XDG_DATA_HOME replace the HOME-based folders.
    EXPECT_EQ(kfreg::HivePath(Hive::CurrentUser), "/cfg/kestra_fin/registry/HKCU.reg");
    EXPECT_EQ(kfreg::DefaultLonWorksPath(), "/data/LonWorks");
    setenv("KESTRA_FIN_REGISTRY", "/reg", 1);
    // KESTRA_FIN_REGISTRY wins over XDG_CONFIG_HOME and names the hive folder itself, with no
    // kestra_fin/registry below it.
    EXPECT_EQ(kfreg::HivePath(Hive::LocalMachine), "/reg/HKLM.reg");

    // Variables that were absent before are unset again rather than left empty.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
