/*
 * Shows one member's settings as the unit holds them beside those in the database, and prints that
 * comparison to a printer or a text file. instance() builds the window on first use;
 * WA_DeleteOnClose and the QPointer mean a closed window is deleted and the next call builds a new
 * one. Each value row is a pair of labels, index 0 for the unit and 1 for the database. Both
 * outputs go through PrintComparison. The click handlers set fileOut_ or printerOut_ for the
 * length of that call, and ColPos sets the columns (file columns, or page positions on paper). A
 * ReportFailure becomes a message.
 */
#include "devicelink/fDetailedCompare.h"

#include "core/Addresses.h"
#include "core/ChannelView.h"
#include "devicelink/ChannelReport.h"
#include "devicelink/ReportOutput.h"
#include "devicelink/fAbout.h"
#include "devicelink/fLegend.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include "ui_fDetailedCompare.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>

#include <algorithm>

namespace {

const QString ComparisonTitle = QStringLiteral("Oru Kestra/Fin Database Comparison");
const QString ReportFont = QStringLiteral("Arial");
constexpr double ReportFontSize = 10.0;

// The target grid: member name, the address the unit holds, the address in the database. The
// blanks after "Name" widen the first column.
const QString CompareGridFormat =
    QStringLiteral("<Name") + QString(52, QChar(' ')) + QStringLiteral("|<IP Address in Hov Unit |<IP Address in Database");

// File columns: the unit column starts at 22, the database column at 53; the row label ends
// just before the unit column, and a longer target name is cut to the room it has there.
constexpr float FileUnitColumn = 22.0F;
// Example: ColPos[1] is 22, so a label right-aligned at 21 ends just before the unit column.
constexpr float FileDatabaseColumn = 53.0F;
constexpr int FileLabelRoom = 21;

// The label pair of a control array, renamed to the array's name with its index.
fDetailedCompare::LabelPair Pair(QLabel* unit, QLabel* database, const QString& name)
{
    // Both labels of a pair share one object name, and the "Index" property tells the unit label
    // (0) from the database label (1).
    unit->setObjectName(name);
    unit->setProperty("Index", 0);
    database->setObjectName(name);
    database->setProperty("Index", 1);
    return {unit, database};
}

}  // namespace

// Turns null on its own when the window is deleted, which is how isLoaded and instance() see a
// closed window.
QPointer<fDetailedCompare> fDetailedCompare::instance_;

// ---- the window ------------------------------------------------------------------------------

fDetailedCompare& fDetailedCompare::instance()
{
    if (!instance_) {
        instance_ = new fDetailedCompare;
        // Form_Load runs once for each new window, so the grid headings are built afresh after
        // every close.
        instance_->Form_Load();
        // A window still open when the program ends goes with it.
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, instance_.data(), [] { unload(); });
    }
    return *instance_;
}

bool fDetailedCompare::isLoaded() { return !instance_.isNull(); }

void fDetailedCompare::unload()
{
    // Does nothing when no window is loaded, since the pointer is then null.
    delete instance_.data();
}

fDetailedCompare::fDetailedCompare() : ui(std::make_unique<Ui::fDetailedCompare>())
{
    ui->setupUi(this);
    // close() then deletes the window, so bExit discards it together with any grid rows.
    setAttribute(Qt::WA_DeleteOnClose);
    hostIp_ = Pair(ui->LabelHostIP_0, ui->LabelHostIP_1, QStringLiteral("LabelHostIP"));
    ipMask_ = Pair(ui->LabelIpMask_0, ui->LabelIpMask_1, QStringLiteral("LabelIpMask"));
    gateway_ = Pair(ui->LabelGateway_0, ui->LabelGateway_1, QStringLiteral("LabelGateway"));
    ipMode_ = Pair(ui->LabelIPMode_0, ui->LabelIPMode_1, QStringLiteral("LabelIPMode"));
    multicast_ = Pair(ui->LabelMulticast_0, ui->LabelMulticast_1, QStringLiteral("LabelMulticast"));
    mac_ = Pair(ui->LabelMac_0, ui->LabelMac_1, QStringLiteral("LabelMac"));
    heartBeat_ = Pair(ui->HeartBeat_0, ui->HeartBeat_1, QStringLiteral("HeartBeat"));
    facDefault_ = Pair(ui->FacDefault_0, ui->FacDefault_1, QStringLiteral("FacDefault"));
    for (QLabel* verdict : facDefault_)
        verdict->setAutoFillBackground(true);  // the verdict colours its background

    connect(ui->bExit, &QPushButton::clicked, this, &fDetailedCompare::bExit_Click);
    connect(ui->PPrint, &QAction::triggered, this, &fDetailedCompare::PPrint_Click);
    connect(ui->FPrint, &QAction::triggered, this, &fDetailedCompare::FPrint_Click);
    connect(ui->fdcAbout, &QAction::triggered, this, &fDetailedCompare::fdcAbout_Click);
    connect(ui->fdcLedgend, &QAction::triggered, this, &fDetailedCompare::fdcLedgend_Click);
}

fDetailedCompare::~fDetailedCompare()
{
    if (instance_ == this)
        instance_ = nullptr;
}

void fDetailedCompare::Form_Load()
{
    FlexGrid& grid = *ui->CmpFg;
    // The format string sets the columns. The headings are then taken from the same text with its
    // first character, the '<' alignment sign, removed. Example: "<IP Address in Hov Unit " gives
    // "IP Address in Hov Unit ".
    grid.setFormatString(CompareGridFormat);
    // The headings keep their blanks: the outputs print them as they stand.
    const QStringList headings = CompareGridFormat.split(QLatin1Char('|'));
    for (int c = 0; c < headings.size(); ++c)
        grid.setTextMatrix(0, c, headings[c].mid(1));
    // Only the heading row stays, so a new window shows no target rows.
    grid.setRows(1);
}

QLabel* fDetailedCompare::LabelChannel() const { return ui->LabelChannel; }
QLabel* fDetailedCompare::LabelName() const { return ui->LabelName; }
QLabel* fDetailedCompare::LabelProductId() const { return ui->LabelProductId; }
QLabel* fDetailedCompare::LabelCommissioned() const { return ui->LabelCommissioned; }
QGroupBox* fDetailedCompare::Frame2() const { return ui->Frame2; }
FlexGrid* fDetailedCompare::CmpFg() const { return ui->CmpFg; }
QLabel* fDetailedCompare::LgSync() const { return ui->LgSync; }

void fDetailedCompare::SetComparedMacs(const MacAddress& unit, const std::optional<MacAddress>& database)
{
    // Kept as addresses so the file can format the MAC with MacToStr. A database without a MAC
    // (nullopt) leaves the database column empty.
    unitMac_ = unit;
    databaseMac_ = database;
}

void fDetailedCompare::StartNewComparison()
{
    // Drops the target rows of the last comparison but keeps the heading row.
    ui->CmpFg->setRows(1);
    ui->Frame2->show();
}

void fDetailedCompare::bExit_Click()
{
    close();  // the window is discarded; the next View Details creates it afresh
}

void fDetailedCompare::fdcAbout_Click()
{
    fAbout about(this);
    ExecModal(about);
}

void fDetailedCompare::fdcLedgend_Click()
{
    fLegend::instance().show();
    fLegend::instance().raise();
}

// ---- Print to File ---------------------------------------------------------------------------

void fDetailedCompare::FPrint_Click()
{
    const QString path = ReportTextFilePath();
    ReportTextFile file;
    if (!file.open(path)) {
        Beep();
        MsgBox(QStringLiteral("The comparison file could not be created:\n%1\n%2")
                   .arg(QDir::toNativeSeparators(path), file.errorString()),
               MsgButtons::OK, QStringLiteral("Print to File"), MsgIcon::Critical, 1, this);
        return;
    }
    // Set on every file print, because PPrint_Click overwrites ColPos[1] and ColPos[2] with page
    // positions.
    ColPos = {0.0F, FileUnitColumn, FileDatabaseColumn};
    // Points at the local file only while PrintComparison runs, and is cleared before the file
    // goes out of scope.
    fileOut_ = &file;
    const bool written = PrintComparison(true);
    fileOut_ = nullptr;
    // outputFailure_ holds the text that PrintComparison caught.
    if (!written) {
        // A cut file is not the comparison: it is not opened as if it were.
        Beep();
        MsgBox(QStringLiteral("The comparison file could not be written:\n%1\n%2")
                   .arg(QDir::toNativeSeparators(path), outputFailure_),
               MsgButtons::OK, QStringLiteral("Print to File"), MsgIcon::Critical, 1, this);
        return;
    }
    ShellOpen(path);
}

// ---- Print -----------------------------------------------------------------------------------

void fDetailedCompare::PPrint_Click()
{
    // Each print starts again at copy 1. PrintHeader counts one page per copy, so "Pg. n" appears
    // from the second copy on.
    PageNo = 0;
    QPrinter printer(QPrinter::HighResolution);  // the system's default printer
    QWidget* owner = CurrentView() ? CurrentView()->OwnerWindow() : nullptr;
    const int copies = AskPrintCopies(printer, owner);
    if (copies == 0)
        return;  // cancelled: nothing printed

    ReportPrinter out(printer);
    const PageGeometry page = PageGeometryOf(out);
    PrintOffsetX = page.offsetX;
    PrintOffsetY = page.offsetY;
    LeftMargin = page.left;
    TopMargin = page.top;
    RightMargin = page.right;
    // The columns sit 3 and 5 page units in, shifted back by the printer's offset.
    ColPos[2] = 5.0F - PrintOffsetX;
    ColPos[1] = 3.0F - PrintOffsetX;

    printerOut_ = &out;
    // The first copy that fails ends the run, and the remaining copies are not attempted.
    for (int copy = 0; copy < copies; ++copy)
        if (!PrintComparison(false))
            break;
    printerOut_ = nullptr;
}

// ---- the comparison, on paper or in the file -------------------------------------------------

std::array<fDetailedCompare::ValueRow, 8> fDetailedCompare::ValueRows() const
{
    // The order here is the order of the rows in both outputs.
    return {{
        {ui->Label5, hostIp_},
        {ui->Label11, ipMask_},
        {ui->Label12, gateway_},
        {ui->Label13, ipMode_},
        {ui->Label14, multicast_},
        {ui->Label6, mac_},
        {ui->Label9, heartBeat_},
        {ui->Label7, facDefault_},
    }};
}

// Both sides in multicast mode have no target lists to compare.
bool fDetailedCompare::TargetListPrinted() const
{
    const QString multicast = QStringLiteral("Multicast");
    // A list is printed unless both labels read exactly "Multicast". One side in multicast mode
    // still prints the list.
    return !(ipMode_[0]->text() == multicast && ipMode_[1]->text() == multicast);
}

bool fDetailedCompare::PrintComparison(bool toFile)
{
    try {
        // Each copy is its own document, begun here and ended at endDocument.
        if (!toFile)
            printerOut_->beginDocument();
        PrintHeader(ComparisonTitle, toFile, true, TopMargin);
        PrintTextLine(ReportDateTimeLine(), toFile);
        const std::pair<QLabel*, QLabel*> identity[] = {
            {ui->Label8, ui->LabelChannel},
            {ui->Label3, ui->LabelName},
            {ui->Label4, ui->LabelProductId},
            {ui->Label10, ui->LabelCommissioned},
        };
        for (const auto& [caption, value] : identity)
            PrintTextLine(caption->text() + QLatin1Char(' ') + value->text(), toFile);
        PrintTextLine(QStringLiteral("Database matches Member: ") + (DetailedCompare ? QStringLiteral("YES") : QStringLiteral("NO")),
                      toFile);

        FlexGrid& grid = *ui->CmpFg;
        if (toFile) {
            PrintTextLine(QString(), true);
            PrintTextLine(QString(), true);
            // Each file line is built in two calls: the one with Clear starts it, and the text the
            // second returns is written as the whole line.
            PutAtColumn(ui->Label1->text(), ColPos[1], PutFlag::Clear);
            fileOut_->writeLine(PutAtColumn(ui->Label2->text(), ColPos[2], 0));
            PutAtColumn(QString(17, QChar('-')), ColPos[1], PutFlag::Clear);
            fileOut_->writeLine(PutAtColumn(QString(19, QChar('-')), ColPos[2], 0));
            for (const ValueRow& row : ValueRows()) {
                // In the file the MAC row uses the stored addresses instead of the label text. The
                // printed page uses the labels.
                if (row.pair == mac_)
                    FileCompareRow(row.label->text(), MacToStr(unitMac_, 2),
                                   databaseMac_ ? MacToStr(*databaseMac_, 2) : QString());
                else
                    FileCompareRow(row.label->text(), row.pair[0]->text(), row.pair[1]->text());
            }
            if (TargetListPrinted()) {
                PrintTextLine(QString(), true);
                PrintTextLine(QString(), true);
                PrintHeader(ui->Frame2->title(), true, false, 0.0F);
                PutAtColumn(grid.TextMatrix(0, 1), ColPos[1], PutFlag::Clear);
                fileOut_->writeLine(PutAtColumn(grid.TextMatrix(0, 2), ColPos[2], 0));
                PutAtColumn(QString(17, QChar('-')), ColPos[1], PutFlag::Clear);
                fileOut_->writeLine(PutAtColumn(QString(20, QChar('-')), ColPos[2], 0));
                for (int r = 1; r < grid.Rows(); ++r)
                    FileCompareRow(grid.TextMatrix(r, 0), grid.TextMatrix(r, 1), grid.TextMatrix(r, 2));
            }
            // A write error that shows only at close still counts as a failure, so a cut file is
            // not taken as complete.
            if (!fileOut_->close())
                throw ReportFailure(fileOut_->errorString().toStdString());
            return true;
        }

        ReportPrinter& out = *printerOut_;
        out.printEmptyLine();
        out.printEmptyLine();
        // y is saved so that the database caption prints on the same line as the unit caption.
        const double y = out.currentY;
        out.currentX = ColPos[1];
        out.print(ui->Label1->text());
        out.currentX = ColPos[2];
        out.currentY = y;
        out.print(ui->Label2->text());
        // The rule runs from the unit column to 0.15 past the end of the database caption.
        out.drawLine(ColPos[1], out.currentY, ColPos[2] + out.textWidth(ui->Label2->text()) + 0.15, out.currentY);
        out.currentY += 0.02;
        for (const ValueRow& row : ValueRows())
            PrintCompareRow(row.label->text(), row.pair[0]->text(), row.pair[1]->text());
        if (TargetListPrinted()) {
            out.printEmptyLine();
            out.printEmptyLine();
            PrintHeader(ui->Frame2->title(), false, false, static_cast<float>(out.currentY));
            PrintCompareRow(grid.TextMatrix(0, 0), grid.TextMatrix(0, 1), grid.TextMatrix(0, 2));
            // top is kept so that, after the rows, a vertical rule can run left of the unit column
            // from the heading line down to the last row.
            const double top = out.currentY;
            out.drawLine(ColPos[1] - 0.05, top, ColPos[2] + out.textWidth(grid.TextMatrix(0, 2)) + 0.15, top);
            out.currentY += 0.05;
            for (int r = 1; r < grid.Rows(); ++r)
                PrintCompareRow(grid.TextMatrix(r, 0), grid.TextMatrix(r, 1), grid.TextMatrix(r, 2));
            out.drawLine(ColPos[1] - 0.05, top, ColPos[1] - 0.05, out.currentY);
        }
        out.endDocument();  // the page is printed
        return true;
    } catch (const ReportFailure& failure) {
        outputFailure_ = QString::fromStdString(failure.what());
        // A failed file is closed, and a failed printout still prints what was drawn.
        // outputFailure_ keeps the reason for FPrint_Click's message.
        if (toFile)
            fileOut_->close();
        else
            printerOut_->endDocument();  // with what was drawn
        return false;
    }
}

void fDetailedCompare::PrintHeader(const QString& title, bool toFile, bool newPage, float y)
{
    // The file header is the title, a rule of 80 dashes and a blank line. newPage and y count only
    // on paper.
    if (toFile) {
        fileOut_->writeLine(title);
        fileOut_->writeLine(QString(80, QChar('-')));
        fileOut_->writeLine(QString());
        return;
    }
    ReportPrinter& out = *printerOut_;
    if (newPage)
        ++PageNo;
    out.currentY = y;
    out.setFont(ReportFont, ReportFontSize);
    // Centres the title on the printable width.
    out.currentX = (out.printableWidth() - out.textWidth(title)) / 2.0;
    out.print(title);
    // Example: the third copy prints "Pg. 3" at the top margin, ending at the right margin.
    if (newPage && PageNo > 1) {
        // The copy's number at the right end of the title's line.
        const QString pageText = QStringLiteral("Pg. ") + QString::number(PageNo);
        out.currentX = RightMargin - out.textWidth(pageText);
        out.currentY = TopMargin;
        out.print(pageText);
    }
    // The rule is drawn at the y that the last print left, across the full margins.
    out.drawLine(LeftMargin, out.currentY, RightMargin, out.currentY);
    out.printEmptyLine();
}

void fDetailedCompare::PrintTextLine(const QString& text, bool toFile)
{
    if (toFile) {
        fileOut_->writeLine(text);
        return;
    }
    // Each text line starts at the left margin.
    printerOut_->currentX = LeftMargin;
    printerOut_->print(text);
}

void fDetailedCompare::FileCompareRow(const QString& label, const QString& unitText, const QString& databaseText)
{
    // The label ends just before the unit column; a longer one keeps its start.
    PutAtColumn(label.left(FileLabelRoom), ColPos[1] - 1.0F, PutFlag::Clear | PutFlag::RightAlign);
    PutAtColumn(unitText, ColPos[1], 0);
    fileOut_->writeLine(PutAtColumn(databaseText, ColPos[2], 0));
}

void fDetailedCompare::PrintCompareRow(const QString& label, const QString& unitText, const QString& databaseText)
{
    ReportPrinter& out = *printerOut_;
    const double y = out.currentY;
    // The label ends 0.2 left of the unit column, whatever its width.
    out.currentX = ColPos[1] - out.textWidth(label) - 0.2;
    out.print(label);
    out.currentX = ColPos[1];
    // All three texts share the row's y, so the unit and database values stand beside their label.
    out.currentY = y;
    out.print(unitText);
    out.currentX = ColPos[2];
    out.currentY = y;
    out.print(databaseText);
}
