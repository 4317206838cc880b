// The channel report: the 120-position line buffer, the text file laid out column by column, and
// the printed report read back from a PDF.

#include "devicelink/ChannelReport.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "devicelink/ReportOutput.h"
#include "devicelink/fCommSelect.h"
#include "editor/fMainAlone.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"
#include "tests/devicelink/PdfText.h"
#include "tests/support/TestPaths.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

// Failures show texts as texts.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// ---- PutAtColumn ----

// 120 blanks with the given texts laid over them.
QString lineWith(std::initializer_list<std::pair<int, QString>> parts)
{
    QString line(LineBufLength, QChar(' '));
    for (const auto& [pos, text] : parts)
        line.replace(pos, text.size(), text);
    return line;
}

struct PutCase {
    const char* what;
    QString text;
    float column;
    std::int16_t flags;
    QString expected;  // the whole buffer after the call; it started as "Kept" at 0 and blanks
};

TEST(PutAtColumn, PlacesTextInTheLineBuffer)
{
    const std::vector<PutCase> cases = {
        {"clear flag blanks the line first", "Name", 0.0F, PutFlag::Clear, lineWith({{0, "Name"}})},
        {"without the clear flag the line keeps its content", "Ip", 16.0F, 0, lineWith({{0, "Kept"}, {16, "Ip"}})},
        {"overwrites what lies under it", "XY", 1.0F, 0, lineWith({{0, "KXYt"}})},
        {"right-aligned before column 21", "Hello", 21.0F, PutFlag::Clear | PutFlag::RightAlign, lineWith({{16, "Hello"}})},
        {"right-aligned keeps the line without clear", "ab", 10.0F, PutFlag::RightAlign, lineWith({{0, "Kept"}, {8, "ab"}})},
        {"a half rounds to the even column below", "a", 2.5F, PutFlag::Clear, lineWith({{2, "a"}})},
        {"a half rounds to the even column above", "a", 3.5F, PutFlag::Clear, lineWith({{4, "a"}})},
        {"fractions round to the nearest column", "a", 6.6F, PutFlag::Clear, lineWith({{7, "a"}})},
        {"a negative column drops the leading characters", "abcd", -2.0F, PutFlag::Clear, lineWith({{0, "cd"}})},
        {"right-aligned past the start is cut", "abcdef", 3.0F, PutFlag::Clear | PutFlag::RightAlign, lineWith({{0, "def"}})},
        {"text beyond position 119 is cut", "abcd", 118.0F, PutFlag::Clear, lineWith({{118, "ab"}})},
        {"right-aligned at 120 ends at the last position", "end", 120.0F, PutFlag::RightAlign, lineWith({{0, "Kept"}, {117, "end"}})},
        {"a column far beyond the line writes nothing", "abc", 500.0F, 0, lineWith({{0, "Kept"}})},
        {"a column far before the line writes nothing", "abc", -1.0e9F, 0, lineWith({{0, "Kept"}})},
        {"an empty text with clear gives a blank line", "", 5.0F, PutFlag::Clear, lineWith({})},
        {"Windows-1252 characters survive", QString::fromUtf8("Caf\u00e9 \u20ac5"), 0.0F, PutFlag::Clear,
         lineWith({{0, QString::fromUtf8("Caf\u00e9 \u20ac5")}})},
        {"characters outside the code page become ?", QString::fromUtf8("a\u2713b"), 0.0F, PutFlag::Clear, lineWith({{0, "a?b"}})},
    };
    for (const PutCase& c : cases) {
        SCOPED_TRACE(c.what);
        PutAtColumn("Kept", 0.0F, PutFlag::Clear);
        const QString line = PutAtColumn(c.text, c.column, c.flags);
        EXPECT_EQ(line.size(), LineBufLength);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(PutAtColumn, StoresOneAnsiCodePerPosition)
{
    PutAtColumn(QString::fromUtf8("\u20ac\u00e9\u2713"), 0.0F, PutFlag::Clear);
    EXPECT_EQ(LineBuf[0], 0x80);  // the euro sign's code in Windows-1252
    EXPECT_EQ(LineBuf[1], 0xE9);
    EXPECT_EQ(LineBuf[2], '?');
    EXPECT_EQ(LineBuf[3], ' ');
}

// ---- channels for the reports ----

MemberRecord member(const QString& name, IpAddress host, IpAddress mask, IpAddress gateway, std::uint8_t targets,
                    std::uint8_t refresh, std::uint8_t sync, std::int16_t stored)
{
    MemberRecord m;
    m.Name = name;
    m.HostIp = host;
    m.SubnetMask = mask;
    m.Gateway = gateway;
    m.Targets = targets;
    m.MacRefresh = refresh;
    m.SyncStatus = sync;
    m.DownLoaded = stored;
    return m;
}

void setMembers(const std::vector<MemberRecord>& members)
{
    for (auto& slot : CurrentChannel.Members)
        slot = MemberRecord{};
    CurrentChannel.MemberCount = static_cast<std::int16_t>(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        CurrentChannel.Members[i + 1] = members[i];
}

// Unicast, stand-alone: a member on the global mask, a name longer than its column, an empty member.
void loadUnicastChannel()
{
    CurrentChannel.Name = "Plant North";
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 255, 0);
    CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
    CurrentChannel.MulticastIp = MakeIp(224, 0, 1, 16);
    CurrentChannel.CentralMember = "Boiler House";
    CurrentChannel.Changed = 0;
    // Stored states 3, 5 and 1 leave the channel in sync in stand-alone use; the computed states
    // (3, 4, 0) only show in the member column.
    setMembers({
        member("Boiler House", MakeIp(10, 1, 2, 10), MakeIp(255, 255, 255, 0), MakeIp(10, 1, 2, 1), 0, 0, 3, 3),
        member("Pump Station Seventeen", MakeIp(10, 1, 2, 11), MakeIp(255, 255, 0, 0), IpAddress{}, 1, 30, 4, 5),
        member("Spare", IpAddress{}, IpAddress{}, IpAddress{}, 1, 255, 0, 1),
    });
}

// Multicast, plug-in mode: the computed states decide.
void loadMulticastChannel(std::uint8_t syncB, std::uint8_t syncC)
{
    CurrentChannel.Name = "East Loop";
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 0, 0);
    CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
    CurrentChannel.MulticastIp = MakeIp(239, 1, 2, 3);
    CurrentChannel.CentralMember = NoCentralMember;
    CurrentChannel.Changed = 1;  // unsaved edits do not count in plug-in mode
    setMembers({
        member("Kiln-A", MakeIp(172, 16, 5, 20), MakeIp(255, 255, 0, 0), MakeIp(172, 16, 0, 1), 0, 10, 3, 2),
        member("Kiln-B", MakeIp(172, 16, 5, 21), MakeIp(255, 255, 255, 0), MakeIp(172, 16, 0, 1), 0, 0, syncB, 2),
        member("Dryer", MakeIp(172, 16, 5, 22), MakeIp(255, 255, 0, 0), IpAddress{}, 1, 0, syncC, 4),
    });
}

// The window holds no channel: no name, no member, a new channel's values.
void loadNoChannel()
{
    CurrentChannel = ChannelRecord{};
    SetNewChannelDefaults(CurrentChannel);
}

QStringList fixtureLines(const QString& name)
{
    QFile file(SourceDir() + "/tests/devicelink/fixtures/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    text.chop(1);  // the final line break
    return text.split('\n');
}

// Each test gets its own folder for the text file, a fixed clock and locale, a recording shell
// and a box responder; the program-wide state it touches is put back afterwards.
class ChannelReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        SetReportTextFolder(folder.path());
        previousClock = SetReportClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); });
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        previousOpener = SetShellOpener([this](const QString& target) {
            opened << target;
            return true;
        });
        savedChannel = CurrentChannel;
        savedStartMode = AppStartMode;
    }
    void TearDown() override
    {
        SetReportTextFolder({});
        SetReportClock(previousClock);
        QLocale::setDefault(previousLocale);
        SetShellOpener(previousOpener);
        SetPrintDialogRunner({});
        CurrentChannel = savedChannel;
        AppStartMode = savedStartMode;
    }

    // Print to File, then the written file split at its CR LF line ends.
    QStringList writeReport()
    {
        PrintChannelReportToFile();
        QFile file(ReportTextFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends with CR LF";
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    static void expectSameLines(const QStringList& actual, const QStringList& expected)
    {
        for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i)
            EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
        EXPECT_EQ(actual.size(), expected.size());
    }

    QTemporaryDir folder;
    QStringList opened;
    MsgBoxResponder boxes;

private:
    ReportClock previousClock;
    QLocale previousLocale;
    ShellOpener previousOpener;
    ChannelRecord savedChannel;
    int savedStartMode = 0;
};

// ---- the text file ----

TEST_F(ChannelReportTest, TextReportMatchesTheExpectedFileLineForLine)
{
    struct Case {
        const char* fixture;
        int startMode;
        void (*load)();
    };
    const Case cases[] = {
        {"report-unicast-standalone-in-sync.txt", 0, [] { loadUnicastChannel(); }},
        {"report-unicast-standalone-edited.txt", 0, [] {
             loadUnicastChannel();
             CurrentChannel.Changed = 1;
         }},
        {"report-multicast-plugin-in-sync.txt", 1, [] { loadMulticastChannel(3, 3); }},
        {"report-multicast-plugin-out-of-sync.txt", 1, [] { loadMulticastChannel(4, 1); }},
        // A window holding no channel: its boxes show a new channel's values, which are none of a
        // channel's, in either mode.
        {"report-no-channel.txt", 0, [] { loadNoChannel(); }},
        {"report-no-channel.txt", 1, [] { loadNoChannel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        AppStartMode = c.startMode;
        c.load();
        opened.clear();
        expectSameLines(writeReport(), fixtureLines(c.fixture));
        // The written file is handed to the desktop's text program; nothing else is shown.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], QDir(folder.path()).filePath("OruTemp.Txt"));
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

// A member whose LNS records were read only in part: the values its load could not read and
// nobody set print empty, not as the empty slot's "All in Channel" and "Disabled".
TEST_F(ChannelReportTest, ValuesNotReadFromLnsPrintEmpty)
{
    AppStartMode = 1;
    loadMulticastChannel(3, 3);
    CurrentChannel.Members[2].LnsValuesRead = {MemberValue::HostIp, MemberValue::SubnetMask, MemberValue::Gateway};
    QStringList expected = fixtureLines("report-multicast-plugin-in-sync.txt");
    const auto row = std::find_if(expected.begin(), expected.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Kiln-B "));
    });
    ASSERT_NE(row, expected.end());
    row->replace(QStringLiteral("All in Channel  Disabled"), QString(24, QLatin1Char(' ')));
    expectSameLines(writeReport(), expected);
}

TEST_F(ChannelReportTest, SyncLineFollowsTheRulesOfEachMode)
{
    struct Case {
        const char* what;
        int startMode;
        std::uint8_t changed;
        std::vector<std::int16_t> stored;
        std::vector<std::uint8_t> computed;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"stand-alone, saved, stored states 3 5 1", 0, 0, {3, 5, 1}, {0, 1, 2}, "Yes"},
        {"stand-alone, unsaved edits", 0, 1, {3, 3}, {3, 3}, "No"},
        {"stand-alone, a stored state 2", 0, 0, {3, 2}, {3, 3}, "No"},
        {"stand-alone, a stored state 4", 0, 0, {4, 3}, {3, 3}, "No"},
        {"stand-alone, no members, saved", 0, 0, {}, {}, "Yes"},
        {"stand-alone, no members, unsaved", 0, 1, {}, {}, "No"},
        {"plug-in, all computed 3 despite edits and stored 2", 1, 1, {2, 4}, {3, 3}, "Yes"},
        {"plug-in, a computed 5 is not 3", 1, 0, {3, 3}, {3, 5}, "No"},
        {"plug-in, no members", 1, 1, {}, {}, "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppStartMode = c.startMode;
        loadUnicastChannel();
        CurrentChannel.Changed = c.changed;
        std::vector<MemberRecord> members;
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            members.push_back(member(QString("M%1").arg(i), MakeIp(10, 0, 0, 1), MakeIp(255, 0, 0, 0), IpAddress{}, 0, 0,
                                     c.computed[i], c.stored[i]));
        setMembers(members);
        const QStringList lines = writeReport();
        ASSERT_GE(lines.size(), 13);
        EXPECT_EQ(lines[8], QString("IP Channel Sync: ") + c.expected);
        // Two empty lines, the headings, the rule and one row per member.
        EXPECT_EQ(lines.size(), 13 + static_cast<qsizetype>(members.size()));
        EXPECT_TRUE(lines[11].startsWith("Name            Ip Address "));
    }
}

TEST_F(ChannelReportTest, UnwritableFileIsReportedAndNotOpened)
{
    // A folder in the way of the file cannot be opened for writing, whoever runs the test.
    ASSERT_TRUE(QDir(folder.path()).mkdir("OruTemp.Txt"));
    loadUnicastChannel();
    PrintChannelReportToFile();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].title, "Print to File");
    EXPECT_EQ(boxes.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("OruTemp.Txt"));
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

// ---- the printed report ----

// A print dialog that the user answers at once: A4 portrait with a quarter inch the printer
// cannot reach on every side, into a PDF file, with the copies asked for.
PrintDialogRunner pdfDialog(const QString& pdf, int copies, int* shown)
{
    return [=](QPrinter& printer, QWidget*) {
        ++*shown;
        EXPECT_EQ(printer.copyCount(), 1) << "the dialog opens with one copy";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0.25, 0.25, 0.25, 0.25),
                                          QPageLayout::Inch));
        printer.setCopyCount(copies);
        return true;
    };
}

TEST_F(ChannelReportTest, PrintedReportOfAFullChannelRunsOverPagesWithNumbers)
{
    AppStartMode = 0;
    loadUnicastChannel();
    std::vector<MemberRecord> members;
    for (int i = 1; i <= MaxMembers; ++i)
        members.push_back(member(QString("Unit %1").arg(i, 2, 10, QChar('0')), MakeIp(10, 1, 2, static_cast<std::uint8_t>(i)),
                                 i % 3 ? MakeIp(255, 255, 255, 0) : MakeIp(255, 255, 0, 0), MakeIp(10, 1, 2, 254),
                                 static_cast<std::uint8_t>(i % 2), static_cast<std::uint8_t>(i % 4 ? 0 : 60), 3, 3));
    setMembers(members);

    const QString pdf = folder.filePath("report.pdf");
    int shown = 0;
    SetPrintDialogRunner(pdfDialog(pdf, 1, &shown));
    PrintChannelReportToPrinter();
    EXPECT_EQ(shown, 1);

    const QStringList pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages.size(), PageNo);
    EXPECT_TRUE(pages[0].contains("Oru Ethernet report for channel - Plant North"));
    EXPECT_TRUE(QRegularExpression(R"(3/14/26 +9:26:53 AM)").match(pages[0]).hasMatch());
    EXPECT_TRUE(pages[0].contains("IP Address Mode: Unicast / Unicast-Replicated"));
    EXPECT_TRUE(pages[0].contains("IP Central Site Member Name: Boiler House"));
    EXPECT_TRUE(pages[0].contains("IP Channel Sync: Yes"));
    EXPECT_FALSE(pages[0].contains("Pg."));
    for (qsizetype p = 1; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        // Every following page repeats the title with its number on the same line, and the headings.
        const QRegularExpression titleLine(QString(R"(Oru Ethernet report for channel - Plant North\s+Pg\. %1\n)").arg(p + 1));
        EXPECT_TRUE(titleLine.match(pages[p]).hasMatch()) << pages[p].left(300).toStdString();
        EXPECT_TRUE(QRegularExpression(R"(Name\s+Ip Address\s+Subnet Mask\s+Gateway Ip\s+Targets\s+MAC Refresh\s+Sync\.)")
                        .match(pages[p])
                        .hasMatch());
        EXPECT_FALSE(pages[p].contains("Channel Name:"));
    }

    // Every member's row, its fields in column order on one line, exactly once in the document.
    const QString all = pages.join('\f');
    for (int i = 1; i <= MaxMembers; ++i) {
        SCOPED_TRACE(i);
        const QString row = QString(R"(Unit %1\s+10\.1\.2\.%2\s+%3\s+10\.1\.2\.254\s+%4\s+%5\s+Yes\n)")
                                .arg(i, 2, 10, QChar('0'))
                                .arg(i)
                                .arg(i % 3 ? "Global" : R"(255\.255\.0\.0)")
                                .arg(i % 2 ? "Central Site" : "All in Channel")
                                .arg(i % 4 ? "Disabled" : "60 Seconds");
        EXPECT_EQ(all.count(QRegularExpression(row)), 1);
    }

    // The first two pages as pictures, for a person to look at.
    for (const QString page : {"1", "2"}) {
        const QString picture = ArtefactDir("devicelink") + "/channel-report-page" + page;
        RunTool("pdftoppm", {"-png", "-r", "100", "-f", page, "-l", page, "-singlefile", pdf, picture});
        EXPECT_TRUE(QFile::exists(picture + ".png"));
    }
}

TEST_F(ChannelReportTest, EachCopyIsADocumentAndCountsItsPages)
{
    AppStartMode = 1;
    loadMulticastChannel(3, 3);
    const QString pdf = folder.filePath("copies.pdf");
    int shown = 0;
    SetPrintDialogRunner(pdfDialog(pdf, 2, &shown));
    PrintChannelReportToPrinter();
    EXPECT_EQ(PageNo, 2);

    // The file holds the last document: the second copy, whose only page carries "Pg. 2".
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(QRegularExpression(R"(Oru Ethernet report for channel - East Loop\s+Pg\. 2\n)").match(pages[0]).hasMatch());
    EXPECT_TRUE(pages[0].contains("Multicast IP Address: 239.1.2.3"));
    EXPECT_TRUE(QRegularExpression(R"(Kiln-B\s+172\.16\.5\.21\s+255\.255\.255\.0\s+172\.16\.0\.1\s+All in Channel\s+Disabled\s+Yes)")
                    .match(pages[0])
                    .hasMatch());
}

TEST_F(ChannelReportTest, CancellingThePrintDialogPrintsNothing)
{
    loadUnicastChannel();
    const QString pdf = folder.filePath("cancelled.pdf");
    SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    });
    PageNo = 7;
    PrintChannelReportToPrinter();
    EXPECT_EQ(PageNo, 0);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// ---- the main window's commands ----

TEST_F(ChannelReportTest, MainWindowMenusProduceTheReport)
{
    const fMainAlone::ExitHook previousExit = fMainAlone::SetExitHook([] {});
    loadUnicastChannel();
    // Plug-in mode: the window loads hidden and leaves the channel as it is (a stand-alone load
    // would open the project directory).
    // The window loads the COM port choice unseen; a machine without a serial port must not end
    // the test program.
    const auto previousEnd = fCommSelect::SetEndHook([] {});
    AppStartMode = 1;
    fMainAlone& window = fMainAlone::instance();

    auto* toFile = window.findChild<QAction*>("MenuSPrintFile");
    ASSERT_NE(toFile, nullptr);
    toFile->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], ReportTextFilePath());

    auto* print = window.findChild<QAction*>("MenuPrint");
    ASSERT_NE(print, nullptr);
    QWidget* dialogOwner = nullptr;
    SetPrintDialogRunner([&](QPrinter&, QWidget* owner) {
        dialogOwner = owner;
        return false;
    });
    print->trigger();
    EXPECT_EQ(dialogOwner, &window);  // the print dialog belongs to the main window

    fMainAlone::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fMainAlone::SetExitHook(previousExit);
    fCommSelect::SetEndHook(previousEnd);
    AppStartMode = 0;
}

}  // namespace
