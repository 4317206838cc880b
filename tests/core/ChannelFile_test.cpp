/*
 * Tests the channel file reader and writer, which work through the global CurrentChannel.
 * SaveChannelFile writes that record to a .uxp file, and LoadChannelFile and LoadLegacyChannelFile
 * fill it from a file. When a FakeChannelView exists, it records each call the loader makes on the
 * view, in order. Each test therefore sets CurrentChannel up first and creates a MsgBoxResponder,
 * which collects the error boxes and beeps so they can be counted. The tests cover round trips,
 * line parsing, name and central-site matching, refusal of bad input and the Windows-1252 code
 * page. A refused load or save must leave both the channel and the file on disk as they were.
 */
#include "core/Addresses.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "core/Windows1252.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestPaths.h"

#include "FakeChannelView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Reads a whole file. EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in
// functions returning void. A failed open therefore records a failure and returns empty bytes,
// which then also fail the comparison that uses them.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Replaces a file's content. A QFile opened WriteOnly is truncated, so shorter content leaves no
// tail of the old bytes. The rules test relies on this when it rewrites its file without the last
// line.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds the path of a file kept beside this test in the source tree, such as SmallChannel.uxp or
// Legacy.ux.
QString Fixture(const QString& name) { return SourceDir() + "/tests/core/" + name; }

// The channel of the fixture SmallChannel.uxp.
void MakeSmallChannel()
{
    // Starts from a default record so that no field set by an earlier test reaches the
    // byte-for-byte comparison.
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = "Hall East";
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 255, 0);
    CurrentChannel.IpMode = 3;
    CurrentChannel.MulticastIp = MakeIp(224, 0, 1, 16);
    CurrentChannel.CentralMember = "Boiler";
    CurrentChannel.MemberCount = 2;
    // Members are numbered from 1. Slot 0 is never filled, and several tests check that it is
    // still empty after loading.
    MemberRecord& a = CurrentChannel.Members[1];
    a.Name = "Boiler";
    a.HostIp = MakeIp(10, 0, 0, 1);
    a.SubnetMask = MakeIp(255, 255, 255, 0);
    a.Targets = 0;
    a.Mac = MakeMac(0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34);
    a.DownLoaded = 3;
    a.MacRefresh = 30;
    MemberRecord& b = CurrentChannel.Members[2];
    // A non-ASCII name that still fits Windows-1252, so the fixture comparison also covers the
    // code page.
    b.Name = QString::fromUtf8("Pumpe Süd €");
    b.HostIp = MakeIp(10, 0, 1, 2);
    b.SubnetMask = MakeIp(255, 255, 0, 0);
    b.Gateway = MakeIp(10, 0, 1, 254);
    b.Targets = 1;
    b.Mac = MakeMac(0x00, 0x0A, 0x9E, 0x00, 0xFF, 0x01);
    b.DownLoaded = 2;
    b.MacRefresh = 0;
}

// A full channel whose every field differs from member to member.
void MakeFullChannel()
{
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = "Plant 96";
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 240, 0);
    CurrentChannel.IpMode = 2;
    CurrentChannel.MulticastIp = MakeIp(239, 1, 2, 3);
    CurrentChannel.CentralMember = "Unit 17";
    CurrentChannel.MemberCount = MaxMembers;
    for (int n = 1; n <= MaxMembers; ++n) {
        MemberRecord& m = CurrentChannel.Members[n];
        const auto b = static_cast<std::uint8_t>(n);
        m.Name = QString("Unit %1").arg(n);
        m.HostIp = MakeIp(172, 16, b, static_cast<std::uint8_t>(255 - n));
        m.SubnetMask = MakeIp(255, 255, static_cast<std::uint8_t>(n % 2 ? 255 : 0), 0);
        // Every third member (n = 3, 6, ..., 96) keeps a default gateway, so unset gateways are
        // round-tripped alongside set ones.
        m.Gateway = n % 3 ? MakeIp(172, 16, b, 1) : IpAddress{};
        m.Targets = static_cast<std::uint8_t>(n % 2);
        m.Mac = MakeMac(0x00, 0x0A, 0x9E, b, static_cast<std::uint8_t>(n * 7), static_cast<std::uint8_t>(n * 13));
        m.DownLoaded = static_cast<std::int16_t>(n % 6);
        m.MacRefresh = static_cast<std::uint8_t>(n * 2);
    }
}

// Compares the writer's output with a stored file byte for byte, so any change in key order,
// spacing, line ends or code page shows up here.
TEST(ChannelFile, SmallChannelIsWrittenByteForByte)
{
    QTemporaryDir dir;
    MsgBoxResponder boxes;
    MakeSmallChannel();
    const QString path = dir.filePath("Hall East.uxp");
    ASSERT_TRUE(SaveChannelFile(path));
    EXPECT_EQ(ReadBytes(path), ReadBytes(Fixture("SmallChannel.uxp")));
    // A successful save raises no box.
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // Only the file itself is left in the folder: no temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Hall East.uxp"});

    // With the member count at zero, only the header lines are written: six CRLF ends in all,
    // ending with the central-site line and an empty line. The central site is still written as
    // stored, though no member carries that name any more.
    CurrentChannel.MemberCount = 0;
    ASSERT_TRUE(SaveChannelFile(path));
    const QByteArray empty = ReadBytes(path);
    EXPECT_EQ(empty.count("\r\n"), 6);
    EXPECT_TRUE(empty.endsWith("CentralMember:Boiler\r\n\r\n"));
}

// Loads over a channel that already held three members, with a view registered, and checks both
// the record and the exact sequence of view calls.
TEST(ChannelFile, FixtureLoadsIntoTheChannelAndTheView)
{
    MsgBoxResponder boxes;
    FakeChannelView view;
    CurrentChannel = ChannelRecord{};
    CurrentChannel.MemberCount = 3;  // a channel that was open before
    CurrentChannel.Members[3].Name = "old";
    ASSERT_TRUE(LoadChannelFile(Fixture("SmallChannel.uxp"), ChannelNameFrom::ChannelLine));
    const ChannelRecord loaded = CurrentChannel;
    MakeSmallChannel();
    EXPECT_EQ(loaded.Name, CurrentChannel.Name);
    EXPECT_EQ(loaded.MemberCount, 2);
    EXPECT_EQ(loaded.Members[2].Name, QString::fromUtf8("Pumpe Süd €"));
    EXPECT_EQ(loaded.Members[3].Name, "");  // the old member table was emptied
    // The loader sets the channel's change bits and each loaded member's row bits; the test pins
    // the values it gives for this fixture.
    EXPECT_EQ(loaded.ChangeBits, 30);
    EXPECT_EQ(loaded.Members[1].RowBits, 127);
    // ViewBusy is checked both after the load and at the moment of the refresh. The flag must
    // therefore be cleared before RefreshChannelView is called, not after it.
    EXPECT_FALSE(ViewBusy);
    EXPECT_FALSE(view.viewBusyAtRefresh);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    const QStringList expected = {
        "HideMemberGrid",
        "ClearGrid",
        "FocusChannelCombo",
        "ClearCentralCombo",
        "AddCentralComboItem <none>",
        "AddCentralComboItem Boiler",
        QString::fromUtf8("AddCentralComboItem Pumpe Süd €"),
        "ScrollGridToTop",
        "SetCentralComboEnabled true",  // Unicast/Replicated: the central site applies
        "ShowMemberGrid",
        "FitGridRowsToHostBox",
        "RefreshChannelView keep",
    };
    // The plain load ends with "RefreshChannelView keep"; the legacy import below ends with "mark"
    // instead.
    EXPECT_EQ(view.calls, expected);
}

// Saves 96 members whose fields all differ and reads them back, so every field of every member
// must survive the file.
TEST(ChannelFile, NinetySixMembersComeBackFieldForField)
{
    QTemporaryDir dir;
    MsgBoxResponder boxes;
    const QString path = dir.filePath("Plant 96.uxp");
    MakeFullChannel();
    const ChannelRecord written = CurrentChannel;
    ASSERT_TRUE(SaveChannelFile(path));

    // Resets the record to defaults before loading, so that only the file can supply the values
    // compared below.
    CurrentChannel = ChannelRecord{};
    SetNewChannelDefaults();
    ASSERT_TRUE(LoadChannelFile(path));  // no view registered: the record alone
    const ChannelRecord& read = CurrentChannel;
    EXPECT_EQ(read.Name, written.Name);
    EXPECT_EQ(read.GlobalIpMask, written.GlobalIpMask);
    EXPECT_EQ(read.IpMode, written.IpMode);
    EXPECT_EQ(read.MulticastIp, written.MulticastIp);
    EXPECT_EQ(read.CentralMember, written.CentralMember);
    ASSERT_EQ(read.MemberCount, MaxMembers);
    for (int n = 1; n <= MaxMembers; ++n) {
        SCOPED_TRACE(n);
        const MemberRecord& w = written.Members[n];
        const MemberRecord& r = read.Members[n];
        EXPECT_EQ(r.Name, w.Name);
        EXPECT_EQ(r.HostIp, w.HostIp);
        EXPECT_EQ(r.SubnetMask, w.SubnetMask);
        EXPECT_EQ(r.Gateway, w.Gateway);
        EXPECT_EQ(r.Targets, w.Targets);
        EXPECT_EQ(r.Mac, w.Mac);
        EXPECT_EQ(r.DownLoaded, w.DownLoaded);
        EXPECT_EQ(r.MacRefresh, w.MacRefresh);
    }
    // Slot 0 stays unused even when the table is full.
    EXPECT_EQ(read.Members[0].Name, "");
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// Covers remarks, trailing blanks, bare LF line ends, unknown keys and commas inside names in a
// single file.
TEST(ChannelFile, ReadingRulesOfValues)
{
    QTemporaryDir dir;
    MsgBoxResponder boxes;
    const QString path = dir.filePath("rules.uxp");
    WriteBytes(path,
               "; a remark line\r\n"
               "Channel:Hall;the east wing   \r\n"
               "IPMode: 3\r\n"
               "Member:North, 1\n"  // a bare LF also ends a line
               "MemberIP :10.0.0.9,1\r\n"  // blank before the colon: an unknown key
               "MemberIP:10.0.0.1   ,1\r\n"
               "Member:a,b,2\r\n"   // a comma in the name
               "HeartBeat:45,2\r\n"
               "Member:Third;x,3\r\n");
    CurrentChannel = ChannelRecord{};
    ASSERT_FALSE(LoadChannelFile(path));  // "Third;x,3": the ";" leaves no member number
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("Line 9: the member number (\",n\") is missing."))
        << boxes.boxes()[0].text.toStdString();

    QByteArray good = ReadBytes(path);
    good.chop(QByteArray("Member:Third;x,3\r\n").size());
    WriteBytes(path, good);
    ASSERT_TRUE(LoadChannelFile(path, ChannelNameFrom::ChannelLine));
    EXPECT_EQ(CurrentChannel.Name, "Hall");
    EXPECT_EQ(CurrentChannel.IpMode, 3);
    EXPECT_EQ(CurrentChannel.MemberCount, 2);
    EXPECT_EQ(CurrentChannel.Members[1].Name, "North");
    EXPECT_EQ(CurrentChannel.Members[1].HostIp, MakeIp(10, 0, 0, 1));
    EXPECT_EQ(CurrentChannel.Members[2].Name, "a");
    EXPECT_EQ(CurrentChannel.Members[2].MacRefresh, 45);
}

// One line of a channel file, with the kind ChannelLineKind must give it and the value
// ChannelLineValue must cut out for that kind.
struct LineCase {
    const char* line;
    LineKind kind;
    const char* value;
};

TEST(ChannelFile, LineKindsAndValues)
{
    // Keys are case-sensitive, and the lower-case forms are the legacy keys. Any "member..." key
    // is a legacy member, and a line without a colon gives an empty value. Trailing blanks of the
    // line are dropped, but a blank before a ";" remark is kept.
    const LineCase cases[] = {
        {"Channel:Hall", LineKind::Channel, "Hall"},
        {"GlobalIPMask:255 . 255 . 255 . 0", LineKind::GlobalIpMask, "255 . 255 . 255 . 0"},
        {"IPMode:2", LineKind::IpMode, "2"},
        {"Multicast:224 . 0 . 1 . 16;group", LineKind::Multicast, "224 . 0 . 1 . 16"},
        {"CentralMember:<none>", LineKind::CentralMember, "<none>"},
        {"CentralMember:M1 ;x", LineKind::CentralMember, "M1 "},  // the site keeps its final blank
        {"Member:  Pump ,4  ", LineKind::Member, "  Pump ,4"},  // leading blanks stay
        {"MemberIP:1 . 2 . 3 . 4,4", LineKind::MemberIp, "1 . 2 . 3 . 4,4"},
        {"MemberIPMask:255 . 0 . 0 . 0,4", LineKind::MemberIpMask, "255 . 0 . 0 . 0,4"},
        {"Gateway:0 . 0 . 0 . 0,4", LineKind::Gateway, "0 . 0 . 0 . 0,4"},
        {"Targets:1,4", LineKind::Targets, "1,4"},
        {"MacAddress:00:0A:9E:85:12:34,4", LineKind::MacAddress, "00:0A:9E:85:12:34,4"},
        {"DownLoaded:3,4", LineKind::DownLoaded, "3,4"},
        {"HeartBeat:10,4", LineKind::MacRefresh, "10,4"},
        {"MAC Refresh:10,4", LineKind::MacRefresh, "10,4"},
        {"mask:255.255.0.0", LineKind::LegacyMask, "255.255.0.0"},
        {"ipmode:multicast", LineKind::LegacyIpMode, "multicast"},
        {"gateway:10.0.0.1,2", LineKind::LegacyGateway, "10.0.0.1,2"},
        {"multicast:224.0.1.16", LineKind::LegacyMulticast, "224.0.1.16"},
        {"member7:10.0.0.7,3", LineKind::LegacyMember, "10.0.0.7,3"},
        {"member:10.0.0.8", LineKind::LegacyMember, "10.0.0.8"},
        {"member 10.0.0.9", LineKind::LegacyMember, ""},
        {"", LineKind::Skip, ""},
        {"; Channel:Hall", LineKind::Skip, ""},
        {"Chan;nel:Hall", LineKind::Skip, ""},
        {"channel:Hall", LineKind::Skip, ""},  // keys are case-sensitive
        {"MemberIP :1.2.3.4,1", LineKind::Skip, ""},
        {"Colour:blue", LineKind::Skip, ""},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(ChannelLineKind(line), c.kind) << c.line;
        EXPECT_EQ(ChannelLineValue(line, c.kind), QString::fromLatin1(c.value)) << c.line;
    }

    // ValueBeforeComma cuts at the first comma. The member number is what follows the last comma,
    // as "a,b,2" loading as member 2 in the rules test shows.
    EXPECT_EQ(ValueBeforeComma("Pump,4"), "Pump");
    EXPECT_EQ(ValueBeforeComma("a,b,4"), "a");
    EXPECT_EQ(ValueBeforeComma("no comma"), "no comma");
    // Blanks around the number are accepted. No comma, nothing after the comma, non-digits, or a
    // value beyond std::int16_t such as 99999 all give nullopt.
    EXPECT_EQ(IndexAfterComma("Pump,4"), std::optional<std::int16_t>(4));
    EXPECT_EQ(IndexAfterComma("Pump, 96 "), std::optional<std::int16_t>(96));
    EXPECT_EQ(IndexAfterComma("Pump"), std::nullopt);
    EXPECT_EQ(IndexAfterComma("Pump,"), std::nullopt);
    EXPECT_EQ(IndexAfterComma("Pump,x4"), std::nullopt);
    EXPECT_EQ(IndexAfterComma("Pump,99999"), std::nullopt);
}

TEST(ChannelFile, LegacyFileIsImported)
{
    MsgBoxResponder boxes;
    // Runs the legacy import once replacing the table and once appending after one existing
    // member. When appending, the file's first member lands at index 2 instead of 1.
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        FakeChannelView view;
        view.ipModeIndex = 1;
        CurrentChannel = ChannelRecord{};
        SetNewChannelDefaults();
        CurrentChannel.MemberCount = 1;
        CurrentChannel.Members[1].Name = "existing";
        view.calls.clear();
        ASSERT_TRUE(LoadLegacyChannelFile(Fixture("Legacy.ux"), append));
        const int first = append ? 2 : 1;
        // The file holds three members: member7, member12 and memberlong.
        ASSERT_EQ(CurrentChannel.MemberCount, first + 2);
        EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 0, 0));
        EXPECT_EQ(CurrentChannel.MulticastIp, MakeIp(224, 0, 1, 20));
        EXPECT_EQ(CurrentChannel.IpMode, 3);  // "unicast", as the repainted combo shows it
        const MemberRecord& m7 = CurrentChannel.Members[first];
        EXPECT_EQ(m7.Name, "member7");
        EXPECT_EQ(m7.HostIp, MakeIp(10, 0, 0, 7));
        EXPECT_EQ(m7.Gateway, MakeIp(10, 0, 0, 254));
        EXPECT_EQ(m7.RowBits, 127);
        EXPECT_EQ(CurrentChannel.Members[first + 1].Name, "member12");  // upper case is read the same
        EXPECT_EQ(CurrentChannel.Members[first + 2].Name, "memberlong");  // first ten characters
        EXPECT_EQ(CurrentChannel.Members[first + 2].HostIp, MakeIp(10, 0, 0, 13));
        EXPECT_EQ(CurrentChannel.Members[first + 2].Gateway, IpAddress{});
        if (append) {
            EXPECT_EQ(CurrentChannel.Members[1].Name, "existing");
            // The gateway line before the file's first member does not touch an existing one.
            EXPECT_EQ(CurrentChannel.Members[1].Gateway, IpAddress{});
        }
        EXPECT_EQ(CurrentChannel.Changed, 1);  // the import counts as an edit
        // The import ends by adding the last member to the central combo, scrolling to the top and
        // enabling the combo. It then marks the view for refresh instead of keeping it.
        EXPECT_EQ(view.calls.mid(view.calls.size() - 3),
                  (QStringList{QString("AddCentralComboItem %1").arg(CurrentChannel.Members[first + 2].Name),
                               "ScrollGridToTop", "SetCentralComboEnabled true"}));
        EXPECT_TRUE(view.calls.contains("RefreshChannelView mark"));
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A file the reader must refuse, with the part of the text its single error box must contain.
struct BadFile {
    const char* name;
    QByteArray content;
    const char* reason;
};

// `count` member lines; every number valid (a 97th line repeats number 96).
QByteArray Members(int count)
{
    QByteArray text = "Channel:Big\r\n\r\n";
    for (int n = 1; n <= count; ++n)
        text += "Member:u" + QByteArray::number(n) + "," + QByteArray::number(std::min(n, MaxMembers)) + "\r\n";
    return text;
}

// Member n sits on line n, because no header precedes the members. Every line is a valid member
// with the same address, so only the count can fail.
QByteArray LegacyMembers(int count)
{
    QByteArray text;
    for (int n = 1; n <= count; ++n)
        text += "member" + QByteArray::number(n) + ":10.0.0.1\r\n";
    return text;
}

TEST(ChannelFile, InvalidFilesAreRefusedAndTheChannelStays)
{
    const BadFile files[] = {
        {"97 members", Members(97), "Line 99: more than 96 members."},
        {"member number 97", "Member:x,97\r\n", "Line 1: member number 97 is outside 1 to 96."},
        {"member number 0", "Member:x,0\r\n", "member number 0 is outside 1 to 96."},
        {"negative number", "Member:x,-3\r\n", "member number -3 is outside 1 to 96."},
        {"address of member 200", "Member:x,1\r\nMemberIP:1.2.3.4,200\r\n", "Line 2: member number 200"},
        {"no member number", "Channel:c\r\nMember:x\r\n", "Line 2: the member number (\",n\") is missing."},
        {"number not numeric", "Member:x,one\r\n", "the member number (\",n\") is missing."},
        {"IP mode", "IPMode:Multicast\r\n", "\"Multicast\" is not a number from 0 to 255."},
        {"targets", "Member:x,1\r\nTargets:all,1\r\n", "\"all\" is not a number from 0 to 255."},
        {"state", "Member:x,1\r\nDownLoaded:,1\r\n", "\"\" is not a number."},
        {"refresh 256", "Member:x,1\r\nMAC Refresh:256,1\r\n", "\"256\" is not a number from 0 to 255."},
        {"host address", "Member:x,1\r\nMemberIP:10 . 0 . 0 . 300,1\r\n", "is not a valid IP address."},
        {"mask", "GlobalIPMask:255.255.255.0.0\r\n", "is not a valid IP address."},
        {"MAC", "Member:x,1\r\nMacAddress:00:0a:9e:85:12:34,1\r\n", "is not a valid MAC address."},
        // What the writer refuses to store, the reader refuses to read.
        {"member named <none>", "Member:x,1\r\nMember: <NONE>,2\r\n", "Line 2: A Member Name can not be \"<none>\""},
        {"member name with a tab", "Member:a\tb,1\r\n", "Line 1: A Member Name can not contain a line break, a tab"},
        {"member name with DEL", "Member:ab\x7f,1\r\n", "Line 1: A Member Name can not contain a line break, a tab"},
        {"central site with a control character", "Channel:c\r\nCentralMember:x\x01y\r\n",
         "Line 2: The central site contains a line break, a tab or another control character."},
    };
    // Each case starts again from the small channel with a fresh responder and view. The checks
    // then show that the failed load changed nothing.
    QTemporaryDir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        MsgBoxResponder boxes;
        FakeChannelView view;
        MakeSmallChannel();
        const QString path = dir.filePath("bad.uxp");
        WriteBytes(path, f.content);
        // A refusal gives exactly one OK-only "File Error" box and one beep.
        EXPECT_FALSE(LoadChannelFile(path));
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "File Error");
        EXPECT_EQ(boxes.boxes()[0].buttons, MsgButtons::OK);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QString::fromLatin1(f.reason)))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(boxes.beeps(), 1);
        // The channel being edited is untouched and the view usable again.
        EXPECT_EQ(CurrentChannel.Name, "Hall East");
        EXPECT_EQ(CurrentChannel.MemberCount, 2);
        EXPECT_EQ(CurrentChannel.Members[1].Name, "Boiler");
        EXPECT_EQ(CurrentChannel.Members[0].Name, "");
        EXPECT_FALSE(ViewBusy);
        EXPECT_TRUE(view.gridVisible);
        // The grid is never cleared, so validation ends before the view is touched and the table
        // is rebuilt.
        EXPECT_FALSE(view.calls.contains("ClearGrid"));
    }
}

// Names are read as they are stored, and what is read is saved and read back unchanged: a final
// blank parts neither a channel from the file named with it nor a central site from its member.
// A file read as itself is the channel of its own name, whatever its "Channel:" line says.
TEST(ChannelFile, NamesWithFinalBlanksComeBackFromTheirFile)
{
    // Shorthands for the two ways a load can choose the channel's name.
    constexpr auto FileName = ChannelNameFrom::FileName;
    constexpr auto ChannelLine = ChannelNameFrom::ChannelLine;
    const struct {
        const char* what;
        QString file;     // the file's name without ".uxp"
        QByteArray text;  // its content
        ChannelNameFrom from;
        QString name;     // the channel's name after loading
        QString central;  // the central site after loading
    } cases[] = {
        {"blank after the channel name", "Foo ", "Channel:Foo \r\nMember:M1,1\r\n", ChannelLine, "Foo ", "<none>"},
        {"another name stored, read as the file", "Foo ", "Channel:Bar\r\nMember:M1,1\r\n", FileName, "Foo ",
         "<none>"},
        {"another name stored, read for its line", "Foo ", "Channel:Bar\r\nMember:M1,1\r\n", ChannelLine, "Bar",
         "<none>"},
        {"central site with a blank", "Chan", "Channel:Chan\r\nCentralMember:M1 \r\nMember:M2,1\r\nMember:M1 ,2\r\n",
         FileName, "Chan", "M1 "},
        {"central site in another case", "Chan", "Channel:Chan\r\nCentralMember:m1\r\nMember:M1 ,1\r\n", FileName,
         "Chan", "M1 "},
        {"no central site in another case", "Chan", "Channel:Chan\r\nCentralMember:<NONE>\r\nMember:M1,1\r\n",
         FileName, "Chan", "<none>"},
    };
    QTemporaryDir dir;
    // Each file is loaded, saved over itself and loaded again. The second load must give the same
    // names, so nothing the reader keeps is altered by the writer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MsgBoxResponder boxes;
        const QString path = dir.filePath(c.file + ".uxp");
        WriteBytes(path, c.text);
        ASSERT_TRUE(LoadChannelFile(path, c.from));
        EXPECT_EQ(CurrentChannel.Name.toStdString(), c.name.toStdString());
        EXPECT_EQ(CurrentChannel.CentralMember.toStdString(), c.central.toStdString());
        const ChannelRecord loaded = CurrentChannel;
        ASSERT_TRUE(SaveChannelFile(path));
        ASSERT_TRUE(LoadChannelFile(path, c.from));
        EXPECT_EQ(CurrentChannel.Name, loaded.Name);
        EXPECT_EQ(CurrentChannel.CentralMember, loaded.CentralMember);
        EXPECT_EQ(CurrentChannel.Members[1].Name, loaded.Members[1].Name);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

// Files written before names were told apart by case and blanks can hold two members whose names
// differ only so: the central site is the member of its exact spelling, else the one whose name
// differs only by blanks around it, else the one in another case, wherever it stands in the table.
TEST(ChannelFile, CentralSiteGoesToTheMemberOfTheClosestSpelling)
{
    // Each case stores a central site and two members whose names differ from it only by case or
    // blanks.
    const struct {
        const char* what;
        QByteArray central;  // as stored
        QByteArray first;    // member 1
        QByteArray second;   // member 2
        QString expected;    // the central site after opening and saving
    } cases[] = {
        {"exact before another case", "m1", "M1", "m1", "m1"},
        {"exact before a blank", "M1", "M1 ", "M1", "M1"},
        {"exact with a final blank before none", "M1 ", "M1", "M1 ", "M1 "},
        {"exact with a final blank before one without", "M1 ", "M1 ", "M1", "M1 "},
        {"exact before a leading blank", "M1", " M1", "M1", "M1"},
        {"a blank before another case", "M1", "m1", "M1 ", "M1 "},
        {"a leading blank before another case", "M1", "m1", " M1", " M1"},
        {"another case alone", "m1", "Boiler", "M1", "M1"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MsgBoxResponder boxes;
        const QString path = dir.filePath("Chan.uxp");
        // IP mode 3 is used here, as in the small fixture, whose view check shows the central
        // combo enabled for it.
        WriteBytes(path, "Channel:Chan\r\nIPMode:3\r\nCentralMember:" + c.central + "\r\nMember:" + c.first +
                             ",1\r\nMember:" + c.second + ",2\r\n");
        ASSERT_TRUE(LoadChannelFile(path));
        EXPECT_EQ(CurrentChannel.CentralMember.toStdString(), c.expected.toStdString());
        ASSERT_TRUE(SaveChannelFile(path));
        // Saving writes the chosen member's spelling, so the next load finds an exact match and
        // keeps the same site.
        EXPECT_TRUE(ReadBytes(path).contains("\r\nCentralMember:" + c.expected.toLatin1() + "\r\n"))
            << ReadBytes(path).toStdString();
        ASSERT_TRUE(LoadChannelFile(path));
        EXPECT_EQ(CurrentChannel.CentralMember.toStdString(), c.expected.toStdString());
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

TEST(ChannelFile, InvalidLegacyFilesAreRefused)
{
    struct LegacyBad {
        const char* name;
        QByteArray content;
        int existing;
        bool append;
        const char* reason;
    };
    const LegacyBad files[] = {
        {"97 members", LegacyMembers(97), 0, false, "Line 97: more than 96 members."},
        {"appending beyond 96", LegacyMembers(3), 94, true, "Line 3: more than 96 members."},
        {"member address", "member1:10.0.0.256\r\n", 0, false, "is not a valid IP address."},
        {"mask", "mask:255.255.x.0\r\n", 0, false, "is not a valid IP address."},
    };
    QTemporaryDir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        MsgBoxResponder boxes;
        // Each case starts from a default record holding only the given member count.
        CurrentChannel = ChannelRecord{};
        CurrentChannel.MemberCount = static_cast<std::int16_t>(f.existing);
        const QString path = dir.filePath("bad.ux");
        WriteBytes(path, f.content);
        EXPECT_FALSE(LoadLegacyChannelFile(path, f.append));
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "File Error");
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QString::fromLatin1(f.reason)))
            << boxes.boxes()[0].text.toStdString();
        // The member count and the global mask must still be as set before the import, showing
        // that no part of a refused file is applied.
        EXPECT_EQ(CurrentChannel.MemberCount, f.existing);
        EXPECT_EQ(CurrentChannel.GlobalIpMask, IpAddress{});
    }
}

// Both loaders report a file that cannot be opened with one File Error box each, and leave the
// channel and the view as they were.
TEST(ChannelFile, MissingFileGivesTheFileErrorBox)
{
    QTemporaryDir dir;
    MsgBoxResponder boxes;
    FakeChannelView view;
    MakeSmallChannel();
    // Neither loader starts rebuilding the view before the file has been read, so the grid stays
    // visible.
    EXPECT_FALSE(LoadChannelFile(dir.filePath("absent.uxp")));
    EXPECT_FALSE(LoadLegacyChannelFile(dir.filePath("absent.ux"), false));
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].title, "File Error");
    EXPECT_FALSE(boxes.boxes()[0].text.isEmpty());
    EXPECT_EQ(CurrentChannel.MemberCount, 2);
    EXPECT_FALSE(ViewBusy);
    EXPECT_TRUE(view.gridVisible);
}

// A save that fails while writing must keep the previous file intact and leave no partly written
// file behind.
TEST(ChannelFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    MsgBoxResponder boxes;
    const QString path = dir.filePath("Hall East.uxp");
    MakeSmallChannel();
    ASSERT_TRUE(SaveChannelFile(path));
    const QByteArray before = ReadBytes(path);

    // The disk fills up half-way through the new content.
    MakeFullChannel();
    bool saved96 = true;
    {
        // The limit object ends with this block, before the files are read back and the second
        // save runs.
        const FileSizeLimit fullDisk(4096);
        saved96 = SaveChannelFile(path);
    }

    EXPECT_FALSE(saved96);
    // The old bytes are still in place, and only the one file remains in the folder.
    EXPECT_EQ(ReadBytes(path), before);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "File Error");
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Hall East.uxp"});

    // A folder that does not exist: nothing can be created.
    EXPECT_FALSE(SaveChannelFile(dir.filePath("no such folder/x.uxp")));
    // The failed create adds a second box, so each failed save gives exactly one.
    ASSERT_EQ(boxes.boxes().size(), 2);
    // Each box says what the system said.
    EXPECT_EQ(boxes.boxes()[0].text, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(boxes.boxes()[1].text, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// The writer never writes what its reader would refuse or read back changed: the channel is not
// saved at all, and the file there stays as it was.
TEST(ChannelFile, WriterRefusesWhatTheFileCannotHoldAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    MsgBoxResponder boxes;
    const QString path = dir.filePath("Hall East.uxp");
    MakeSmallChannel();
    ASSERT_TRUE(SaveChannelFile(path));
    const QByteArray before = ReadBytes(path);

    const struct {
        const char* what;
        std::function<void(ChannelRecord&)> change;
        const char* reason;
    } cases[] = {
        {"channel name outside the code page", [](ChannelRecord& c) { c.Name = QString::fromUtf8("Łódź"); },
         "\"Ł\": a channel file cannot hold this character"},
        {"no channel name", [](ChannelRecord& c) { c.Name.clear(); }, "Channel name must not be empty."},
        {"channel name with a path", [](ChannelRecord& c) { c.Name = "../Hall"; }, "Channel name must not contain"},
        {"member name outside the code page", [](ChannelRecord& c) { c.Members[2].Name = QString::fromUtf8("Ωmega"); },
         "Member 2: A Member Name can not contain \"Ω\""},
        {"member name beyond the BMP", [](ChannelRecord& c) { c.Members[1].Name = QString::fromUtf8("Pump 😀"); },
         "Member 1: A Member Name can not contain \"😀\""},
        {"member name with a line break", [](ChannelRecord& c) { c.Members[1].Name = "a\r\nb"; },
         "Member 1: A Member Name can not contain a line break"},
        {"central site outside the code page", [](ChannelRecord& c) { c.CentralMember = QString::fromUtf8("Σigma"); },
         "The central site contains \"Σ\", a character a channel file cannot hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The responder is shared by all cases, so it is emptied each time to count one box and
        // one beep per refusal.
        boxes.clear();
        // Restores a valid channel before each change, so only the changed field can cause the
        // refusal.
        MakeSmallChannel();
        c.change(CurrentChannel);
        EXPECT_FALSE(SaveChannelFile(path));
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "File Error");
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QString::fromUtf8(c.reason))) << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(boxes.beeps(), 1);
        // The refused save leaves the earlier file byte for byte, with no other file beside it.
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Hall East.uxp"});
    }
}

// Every byte from 0 to 255 must decode and encode back to itself, including positions such as 0x81
// that map to the code point of the same number.
TEST(ChannelFile, Windows1252CodePage)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = DecodeWindows1252(all);
    EXPECT_EQ(EncodeWindows1252(text), all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0xFC), QChar(0x00FC));
    EXPECT_EQ(text.at(0x81), QChar(0x0081));
    // A character outside the code page encodes as "?". A character beyond the BMP, held as a
    // surrogate pair, gives a single "?" rather than two.
    EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("€ü Ω 😀")), QByteArray("\x80\xFC ? ?"));
}

}  // namespace
