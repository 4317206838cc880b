/*
 * Builds the channel report from CurrentChannel and sends it either to a ReportPrinter, page by
 * page, or to a ReportTextFile, line by line; every print function takes `toFile` and follows one
 * of the two paths. Each menu command first sets its page geometry or file columns, then points
 * printerOut or fileOut at its output through OutputScope, so the print functions work only inside
 * such a command. PrintChannelReport runs the header, the date line, the channel settings, the
 * table header and the member rows in that order. A ReportFailure thrown during the run stops the
 * report, leaves its text in lastFailure, and the output is still closed.
 */
#include "devicelink/ChannelReport.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelRecord.h"
#include "core/Globals.h"
#include "core/Windows1252.h"
#include "devicelink/ReportOutput.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include <QDir>
#include <QPrinter>

#include <algorithm>
#include <cmath>

// Content persists between PutAtColumn calls; only PutFlag::Clear blanks it.
std::array<std::uint8_t, LineBufLength> LineBuf{};
std::array<float, 7> FileColumns{};
std::array<float, 7> PrinterColumns{};
float PrintOffsetX = 0.0F;
float PrintOffsetY = 0.0F;
float LeftMargin = 0.0F;
float TopMargin = 0.0F;
float RightMargin = 0.0F;
float BottomMargin = 0.0F;
// Reset only by the Print command, so page numbers run on across copies.
std::int16_t PageNo = 0;

namespace {

const QString ReportFont = QStringLiteral("Arial");
constexpr double ReportFontSize = 10.0;

// Where the report being produced goes: the printer document of the Print command or the text
// file of Print to File. Set for the length of one command.
ReportPrinter* printerOut = nullptr;
// Both pointers are null outside a command and are dereferenced without a check; only the one
// matching `toFile` is ever used.
ReportTextFile* fileOut = nullptr;
// The text of the last ReportFailure, which Print to File shows in its box.
QString lastFailure;

void PrintReportLine(const QString& text, bool toFile);
void PrintMemberTableHeader(bool toFile);
void PrintMemberRows(bool toFile);

}  // namespace

// ---- the line buffer ----

QString PutAtColumn(const QString& text, float column, std::int16_t flags)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode. Columns far
    // outside the line are clamped first so that the conversion to an integer stays defined.
    double c = std::isnan(column) ? -1.0e6 : std::nearbyint(std::clamp<double>(column, -1.0e6, 1.0e6));
    // Clearing comes before writing, so a new line does not keep the text of the previous one.
    if (flags & PutFlag::Clear)
        LineBuf.fill(' ');
    const QByteArray codes = EncodeWindows1252(text);
    // Example: "Yes" (3 bytes) right-aligned at column 92 starts at 89 and fills positions 89 to
    // 91.
    if (flags & PutFlag::RightAlign)
        c -= static_cast<double>(codes.size());
    const auto start = static_cast<long long>(c);
    for (qsizetype k = 0; k < codes.size(); ++k) {
        const long long pos = start + k;
        // Positions outside the buffer are dropped: "Name" starting at -2 writes only "me" into
        // positions 0 and 1.
        if (pos >= 0 && pos < LineBufLength)
            LineBuf[static_cast<std::size_t>(pos)] = static_cast<std::uint8_t>(codes[k]);
    }
    return DecodeWindows1252(QByteArray(reinterpret_cast<const char*>(LineBuf.data()), LineBufLength));
}

namespace {

// ---- the report ----

void PrintReportHeader(bool toFile)
{
    const QString title = QStringLiteral("Oru Ethernet report for channel - ") + CurrentChannel.Name;
    if (toFile) {
        fileOut->writeLine(title);
        // The text file underlines the title with 80 dashes; the printer draws a rule instead.
        fileOut->writeLine(QString(80, QChar('-')));
        fileOut->writeLine(QString());
        return;
    }
    ReportPrinter& out = *printerOut;
    // Incremented for every printed header, including those printed at a page break.
    ++PageNo;
    out.currentY = TopMargin;
    out.setFont(ReportFont, ReportFontSize);
    // The title is centred: with a printable width of 8 and a title width of 3, currentX is 2.5.
    out.currentX = (out.printableWidth() - out.textWidth(title)) / 2.0;
    out.print(title);
    if (PageNo > 1) {
        // The page number goes at the right end of the title's line.
        const QString pageText = QStringLiteral("Pg. ") + QString::number(PageNo);
        // currentY goes back to TopMargin so that the page number shares the title's line.
        out.currentX = RightMargin - out.textWidth(pageText);
        out.currentY = TopMargin;
        out.print(pageText);
    }
    out.drawLine(LeftMargin, out.currentY, RightMargin, out.currentY);
    out.printEmptyLine();
}

int memberCount()
{
    // Members live in slots 1 to 96; a count outside that range never reaches past the array.
    return std::clamp<int>(CurrentChannel.MemberCount, 0, MaxMembers);
}

bool channelInSync()
{
    const int count = memberCount();
    // In plug-in mode each member's SyncStatus decides. A channel without members counts as in
    // sync.
    if (IsPlugInMode()) {
        for (int i = 1; i <= count; ++i)
            if (CurrentChannel.Members[i].SyncStatus != static_cast<std::uint8_t>(SyncStatusCode::InSync))
                return false;
        return true;
    }
    // Stand-alone: unsaved edits, or a member whose stored state says the unit may differ.
    if (CurrentChannel.Changed != 0)
        return false;
    for (int i = 1; i <= count; ++i) {
        const auto stored = CurrentChannel.Members[i].DownLoaded;
        if (stored == static_cast<std::int16_t>(SyncStatusCode::Unknown) ||
            stored == static_cast<std::int16_t>(SyncStatusCode::FactorySettings))
            return false;
    }
    return true;
}

bool closeOutput(bool toFile)
{
    // Only a file close can fail; endDocument is always reported as success, so fileOut is never
    // touched when printing.
    if (toFile)
        return fileOut->close();
    printerOut->endDocument();
    return true;
}

bool PrintChannelReport(bool toFile)
{
    try {
        // The document is begun here and ended in closeOutput, so every copy is a document of its
        // own.
        if (!toFile)
            printerOut->beginDocument();
        PrintReportHeader(toFile);
        PrintReportLine(ReportDateTimeLine(), toFile);

        const ChannelRecord& channel = CurrentChannel;
        // A window that holds no channel (none chosen or loaded, or its load refused) shows a new
        // channel's boxes: the report claims none of their values, nor that a channel is in sync.
        if (!channel.Name.isEmpty()) {
            const bool multicast = channel.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast);
            PrintReportLine(QStringLiteral("Channel Name: ") + channel.Name, toFile);
            PrintReportLine(QStringLiteral("Global IP Subnet Mask: ") + IpToStr(channel.GlobalIpMask, 2), toFile);
            PrintReportLine(QStringLiteral("IP Address Mode: ") +
                                (multicast ? QStringLiteral("Multicast") : QStringLiteral("Unicast / Unicast-Replicated")),
                            toFile);
            if (multicast)
                PrintReportLine(QStringLiteral("Multicast IP Address: ") + IpToStr(channel.MulticastIp, 2), toFile);
            else
                PrintReportLine(QStringLiteral("IP Central Site Member Name: ") + channel.CentralMember, toFile);
            PrintReportLine(QStringLiteral("IP Channel Sync: ") +
                                (channelInSync() ? QStringLiteral("Yes") : QStringLiteral("No")),
                            toFile);
        }
        PrintReportLine(QString(), toFile);
        PrintReportLine(QString(), toFile);

        PrintMemberTableHeader(toFile);
        PrintMemberRows(toFile);
        // A failed close becomes a ReportFailure carrying the file's error text, so it is reported
        // like any other write failure.
        if (!closeOutput(toFile))
            throw ReportFailure(fileOut->errorString().toStdString());
        return true;
    } catch (const ReportFailure& failure) {
        lastFailure = QString::fromStdString(failure.what());
        closeOutput(toFile);  // the printer prints what was drawn
        return false;
    }
}

void PrintMemberTableHeader(bool toFile)
{
    static const std::array<QString, 7> headings = {
        QStringLiteral("Name"),        QStringLiteral("Ip Address "), QStringLiteral("Subnet Mask"),
        QStringLiteral("Gateway Ip"),  QStringLiteral("Targets"),     QStringLiteral("MAC Refresh"),
        QStringLiteral("Sync."),
    };
    if (toFile) {
        QString line;
        for (std::size_t k = 0; k < headings.size(); ++k)
            line = PutAtColumn(headings[k], FileColumns[k], k == 0 ? PutFlag::Clear : 0);
        fileOut->writeLine(line);
        fileOut->writeLine(QString(97, QChar('-')));
        return;
    }
    ReportPrinter& out = *printerOut;
    // Six equal columns across the page, the last (sync) one half an inch before the right margin.
    const float step = (RightMargin - LeftMargin - 0.5F) / 6.0F;
    PrinterColumns[0] = LeftMargin;
    for (std::size_t k = 1; k <= 5; ++k)
        PrinterColumns[k] = PrinterColumns[k - 1] + step;
    PrinterColumns[6] = RightMargin - 0.5F;

    // currentY goes back to y0 before each heading so that all seven share one line; y1 is
    // wherever the last print left currentY.
    const double y0 = out.currentY;
    for (std::size_t k = 0; k < headings.size(); ++k) {
        out.currentX = PrinterColumns[k];
        out.currentY = y0;
        out.print(headings[k]);
    }
    const double y1 = out.currentY;
    for (std::size_t k = 0; k < 6; ++k)
        out.drawLine(PrinterColumns[k], y1, PrinterColumns[k + 1] - 0.15, y1);
    out.drawLine(PrinterColumns[6], y1, RightMargin - 0.15, y1);
    out.currentY = y1 + 0.02;
}

std::array<QString, 7> memberFields(const MemberRecord& member)
{
    QString sync = QStringLiteral("No");
    // Any status other than InSync or FactorySettings shows "No".
    if (member.SyncStatus == static_cast<std::uint8_t>(SyncStatusCode::InSync))
        sync = QStringLiteral("Yes");
    else if (member.SyncStatus == static_cast<std::uint8_t>(SyncStatusCode::FactorySettings))
        sync = QStringLiteral("Factory");
    // A value the member's LNS load could not read and nobody set is no setting of the member's:
    // its field stays empty.
    const MemberValues known = member.KnownValues();
    // Name and sync are always filled in; every other field is empty unless KnownValues holds its
    // value.
    const auto field = [&known](MemberValue v, const QString& text) { return known.Has(v) ? text : QString(); };
    return {
        member.Name,
        field(MemberValue::HostIp, IpToStr(member.HostIp, 3)),
        field(MemberValue::SubnetMask, IpToStr(member.SubnetMask, 4)),
        field(MemberValue::Gateway, IpToStr(member.Gateway, 3)),
        field(MemberValue::Targets, SendsToAllInChannel(CurrentChannel, member) ? QStringLiteral("All in Channel")
                                                                                : QStringLiteral("Central Site")),
        field(MemberValue::MacRefresh, member.MacRefresh == 0
                                           ? QStringLiteral("Disabled")
                                           : QString::number(member.MacRefresh) + QStringLiteral(" Seconds")),
        sync,
    };
}

void PrintMemberRows(bool toFile)
{
    const int count = memberCount();
    // Members occupy slots 1 to count; slot 0 is never printed.
    for (int i = 1; i <= count; ++i) {
        const std::array<QString, 7> fields = memberFields(CurrentChannel.Members[i]);
        if (toFile) {
            QString line;
            for (std::size_t k = 0; k < fields.size(); ++k)
                line = PutAtColumn(fields[k], FileColumns[k], k == 0 ? PutFlag::Clear : 0);
            fileOut->writeLine(line);
            continue;
        }
        ReportPrinter& out = *printerOut;
        // Once a row would start below BottomMargin, the new page repeats the header, two blank
        // lines and the table header, which also recomputes PrinterColumns.
        if (out.currentY > BottomMargin) {
            out.newPage();
            PrintReportHeader(false);
            PrintReportLine(QString(), false);
            PrintReportLine(QString(), false);
            PrintMemberTableHeader(false);
        }
        // Every field of the row is printed at the same y, with currentY reset before each one.
        const double y = out.currentY;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            out.currentX = PrinterColumns[k];
            out.currentY = y;
            out.print(fields[k]);
        }
    }
}

void PrintReportLine(const QString& text, bool toFile)
{
    if (toFile) {
        fileOut->writeLine(text);
        return;
    }
    printerOut->currentX = LeftMargin;
    printerOut->print(text);
}

// Points the report at one output for the length of a command.
class OutputScope {
public:
    // The destructor nulls both pointers on every way out of the command, so neither outlives the
    // output object it points to.
    OutputScope(ReportPrinter* printer, ReportTextFile* file)
    {
        printerOut = printer;
        fileOut = file;
    }
    ~OutputScope()
    {
        printerOut = nullptr;
        fileOut = nullptr;
    }
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;
};

}  // namespace

// ---- the menu commands ----

void PrintChannelReportToPrinter(QWidget* owner)
{
    // PageNo is reset once for all copies, not once per copy.
    PageNo = 0;
    QPrinter printer(QPrinter::HighResolution);  // the system's default printer
    // A result of 0 means the dialog was cancelled.
    const int copies = AskPrintCopies(printer, owner);
    if (copies == 0)
        return;  // cancelled: nothing printed

    ReportPrinter out(printer);
    // The geometry is copied into the globals that the header and the table read.
    const PageGeometry page = PageGeometryOf(out);
    PrintOffsetX = page.offsetX;
    PrintOffsetY = page.offsetY;
    LeftMargin = page.left;
    TopMargin = page.top;
    RightMargin = page.right;
    BottomMargin = page.bottom;

    const OutputScope scope(&out, nullptr);
    // Copies stop at the first failure; lastFailure is set, but this command shows no box.
    for (int copy = 0; copy < copies; ++copy)
        if (!PrintChannelReport(false))
            break;
}

void PrintChannelReportToFile(QWidget* owner)
{
    // Set before every file report: character positions in the line buffer, the last column being
    // sync.
    FileColumns = {0, 16, 32, 48, 64, 80, 92};
    const QString path = ReportTextFilePath();
    ReportTextFile file;
    if (!file.open(path)) {
        Beep();
        MsgBox(QStringLiteral("The report file could not be created:\n%1\n%2")
                   .arg(QDir::toNativeSeparators(path), file.errorString()),
               MsgButtons::OK, QStringLiteral("Print to File"), MsgIcon::Critical, 1, owner);
        return;
    }
    bool written = false;
    {
        // The scope sits in its own block, so the output pointers are cleared before any message
        // box is shown.
        const OutputScope scope(nullptr, &file);
        written = PrintChannelReport(true);
    }
    if (!written) {
        Beep();
        MsgBox(QStringLiteral("The report file could not be written:\n%1\n%2")
                   .arg(QDir::toNativeSeparators(path), lastFailure),
               MsgButtons::OK, QStringLiteral("Print to File"), MsgIcon::Critical, 1, owner);
        return;
    }
    // The file is opened only after the whole report has been written and closed.
    ShellOpen(path);
}
