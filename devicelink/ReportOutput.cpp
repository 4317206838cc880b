/*
 * Implements the report outputs. ReportPrinter keeps one QPainter on the printer and turns inch
 * positions into device units with the printer's resolution, and ReportTextFile writes UTF-8 lines
 * ending in CR LF. Free functions give the text file's path, the date line and the print dialog.
 * The folder, clock and dialog runner are file-wide settings that tests replace; empty means the
 * real behaviour. beginDocument must run before print or drawLine, since both draw through the
 * painter it starts.
 */
#include "devicelink/ReportOutput.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLocale>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <utility>

namespace {

// Thin rules: a hundredth of an inch reads as a hairline on paper and stays visible at any
// printer resolution.
constexpr double RuleWidthInches = 0.01;

QString reportTextFolder;
ReportClock reportClock;
PrintDialogRunner printDialogRunner;

bool showPrintDialog(QPrinter& printer, QWidget* owner)
{
    QPrintDialog dialog(&printer, owner);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

// ---- ReportPrinter ----

ReportPrinter::ReportPrinter(QPrinter& printer) : printer_(printer) {}

ReportPrinter::~ReportPrinter()
{
    endDocument();
}

double ReportPrinter::paperWidth() const
{
    return printer_.paperRect(QPrinter::Inch).width();
}

double ReportPrinter::paperHeight() const
{
    return printer_.paperRect(QPrinter::Inch).height();
}

double ReportPrinter::printableWidth() const
{
    return printer_.pageRect(QPrinter::Inch).width();
}

double ReportPrinter::printableHeight() const
{
    return printer_.pageRect(QPrinter::Inch).height();
}

void ReportPrinter::beginDocument()
{
    // A second call leaves the open document as it is.
    if (painter_.isActive())
        return;
    if (!painter_.begin(&printer_))
        throw ReportFailure("the printer did not start the document");
    painter_.setFont(font_);
    QPen pen(Qt::black);
    // Font and pen are applied here, after begin, so the painter draws with them. A 0.01-inch rule
    // is a 6-unit pen at 600 dpi.
    pen.setWidthF(toDevice(RuleWidthInches));
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
}

void ReportPrinter::endDocument()
{
    if (painter_.isActive())
        painter_.end();
}

void ReportPrinter::newPage()
{
    if (!printer_.newPage())
        throw ReportFailure("the printer did not start a new page");
}

void ReportPrinter::setFont(const QString& family, double pointSize)
{
    font_ = QFont(family);
    font_.setPointSizeF(pointSize);
    if (painter_.isActive())
        painter_.setFont(font_);
}

double ReportPrinter::textWidth(const QString& text) const
{
    // Metrics taken on the printer are in device units, and dividing by the resolution gives
    // inches: 1200 units at 600 dpi is 2 inches.
    return QFontMetricsF(font_, &printer_).horizontalAdvance(text) / printer_.resolution();
}

double ReportPrinter::lineHeight() const
{
    return QFontMetricsF(font_, &printer_).lineSpacing() / printer_.resolution();
}

void ReportPrinter::print(const QString& text)
{
    if (!text.isEmpty()) {
        const double ascent = QFontMetricsF(font_, &printer_).ascent();
        // drawText takes the baseline, so adding the ascent puts the text's top at currentY.
        painter_.drawText(QPointF(toDevice(currentX), toDevice(currentY) + ascent), text);
    }
    // An empty text draws nothing but still moves down a line.
    printEmptyLine();
}

void ReportPrinter::printEmptyLine()
{
    currentX = 0.0;
    currentY += lineHeight();
}

void ReportPrinter::drawLine(double x1, double y1, double x2, double y2)
{
    painter_.drawLine(QPointF(toDevice(x1), toDevice(y1)), QPointF(toDevice(x2), toDevice(y2)));
}

double ReportPrinter::toDevice(double inches) const
{
    return inches * printer_.resolution();
}

// ---- ReportTextFile ----

bool ReportTextFile::open(const QString& path)
{
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void ReportTextFile::writeLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + "\r\n";
    // A write shorter than the line counts as a failure too.
    if (file_.write(bytes) != bytes.size())
        throw ReportFailure(file_.errorString().toStdString());
}

bool ReportTextFile::close()
{
    if (!file_.isOpen())
        return true;
    // The flush's result is kept because close itself reports nothing.
    const bool flushed = file_.flush();
    file_.close();
    return flushed;
}

// ---- the text file's place ----

QString ReportTextFilePath()
{
    const QString folder = reportTextFolder.isEmpty() ? QCoreApplication::applicationDirPath() : reportTextFolder;
    return QDir(folder).filePath(QStringLiteral("OruTemp.Txt"));
}

void SetReportTextFolder(const QString& folder)
{
    reportTextFolder = folder;
}

// ---- date and time ----

QString ReportDateTimeLine()
{
    const QDateTime now = reportClock ? reportClock() : QDateTime::currentDateTime();
    const QLocale locale;
    // The long time form carries the seconds; its time-zone part is left out.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removes the time-zone field 't' at either end of the format, so "h:mm:ss AP t" becomes
    // "h:mm:ss AP".
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*$")));
    timeFormat.remove(QRegularExpression(QStringLiteral("^\\s*t+\\s*")));
    return locale.toString(now.date(), QLocale::ShortFormat).toUpper() + QStringLiteral("   ") +
           locale.toString(now.time(), timeFormat).toUpper();
}

ReportClock SetReportClock(ReportClock clock)
{
    // The previous clock is returned so a test can put it back.
    return std::exchange(reportClock, std::move(clock));
}

// ---- print dialog ----

bool RunPrintDialog(QPrinter& printer, QWidget* owner)
{
    return printDialogRunner ? printDialogRunner(printer, owner) : showPrintDialog(printer, owner);
}

PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner)
{
    return std::exchange(printDialogRunner, std::move(runner));
}

int AskPrintCopies(QPrinter& printer, QWidget* owner)
{
    printer.setCopyCount(1);
    if (!RunPrintDialog(printer, owner))
        return 0;
    // A dialog reporting 0 copies still gives one. The printer goes back to one copy because each
    // copy is printed as its own document.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    return copies;
}

PageGeometry PageGeometryOf(const ReportPrinter& out)
{
    const auto paperWidth = static_cast<float>(out.paperWidth());
    const auto paperHeight = static_cast<float>(out.paperHeight());
    PageGeometry page;
    // On paper 8.5 inches wide with 8 printable, offsetX is 0.25, left 0.5 and right 7.75.
    page.offsetX = (paperWidth - static_cast<float>(out.printableWidth())) / 2.0F;
    page.offsetY = (paperHeight - static_cast<float>(out.printableHeight())) / 2.0F;
    page.left = 0.75F - page.offsetX;
    page.top = 0.75F - page.offsetY;
    page.right = paperWidth - 0.75F;
    page.bottom = paperHeight - 0.75F;
    return page;
}
