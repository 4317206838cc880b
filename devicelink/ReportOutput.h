#pragma once
// What the printed and written reports share: the printer in inches with a print position that
// moves down a line after each text, the text file "OruTemp.Txt" beside the program with its
// CR LF lines, the date-and-time line, and the print dialog. The channel report and the member
// comparison both write through these.

#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QString>

#include <functional>
#include <stdexcept>

class QPrinter;
class QWidget;

// Raised by a report output that failed (a line that could not be written, a page the printer
// refused). The report catches it, closes its output and reports false.
class ReportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One printer document driven in inches. Positions are measured from the printable area's top
// left corner. Printing a text draws it with its top at the current vertical position and then
// ends the line: the horizontal position goes back to 0 and the vertical one down by the line
// height of the current font.
class ReportPrinter {
public:
    explicit ReportPrinter(QPrinter& printer);
    ~ReportPrinter();  // ends a document that is still open
    ReportPrinter(const ReportPrinter&) = delete;
    ReportPrinter& operator=(const ReportPrinter&) = delete;

    // The sheet and the part of it the printer can print on, in inches, in the chosen orientation.
    double paperWidth() const;
    double paperHeight() const;
    double printableWidth() const;
    double printableHeight() const;

    void beginDocument();  // opens the document; throws ReportFailure when the printer refuses
    void endDocument();    // ends it: the pages drawn so far are printed. Harmless when not open
    bool isOpen() const { return painter_.isActive(); }
    void newPage();        // throws ReportFailure when the printer refuses

    void setFont(const QString& family, double pointSize);
    double textWidth(const QString& text) const;
    double lineHeight() const;

    double currentX = 0.0;
    double currentY = 0.0;
    void print(const QString& text);  // at the current position, then ends the line
    void printEmptyLine();
    void drawLine(double x1, double y1, double x2, double y2);

private:
    double toDevice(double inches) const;
    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
};

// A report's text file: every line written ends with CR LF; the text is stored as UTF-8.
class ReportTextFile {
public:
    // Creates or overwrites the file. False when it cannot be created (errorString() says why).
    bool open(const QString& path);
    void writeLine(const QString& line);  // throws ReportFailure when the write fails
    bool close();                         // false when the last lines could not be written
    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }

private:
    QFile file_;
};

// "OruTemp.Txt" in the program's folder, where both reports write their text file.
QString ReportTextFilePath();
// Tests move the file elsewhere; an empty folder means the program's folder again.
void SetReportTextFolder(const QString& folder);

// The date and time line that starts a report: the date in the short form of the locale, three
// blanks, the time with its seconds, both upper-cased ("3/14/26   9:26:53 AM").
QString ReportDateTimeLine();
using ReportClock = std::function<QDateTime()>;
ReportClock SetReportClock(ReportClock clock);  // tests fix the time; empty = the real clock

// Shows the print dialog for the printer (selection printing off, one copy preset by the caller).
// False when the user cancels. Tests install a runner that sets the printer up without a dialog.
bool RunPrintDialog(QPrinter& printer, QWidget* owner);
using PrintDialogRunner = std::function<bool(QPrinter&, QWidget* owner)>;
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);

// The print dialog of a report's Print command: the printer preset to one copy, the dialog shown,
// and the number of copies the user asked for returned (0 when cancelled). Each copy is then
// printed as its own document, so that every copy carries its page numbers; the printer is left
// set to one copy.
int AskPrintCopies(QPrinter& printer, QWidget* owner);

// The page geometry of a printed report, in inches, measured from the printable area's top left
// corner: the offsets are half of the paper outside the printable area, the margins 3/4 inch
// from the paper's edges.
struct PageGeometry {
    float offsetX = 0.0F;
    float offsetY = 0.0F;
    float left = 0.0F;
    float top = 0.0F;
    float right = 0.0F;
    float bottom = 0.0F;
};
PageGeometry PageGeometryOf(const ReportPrinter& out);
