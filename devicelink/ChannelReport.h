#pragma once
// The channel report: a title, the date and time, the channel-wide settings, whether the channel
// is in sync, and one table row per member; printed on paper through the print dialog, or written
// to the text file "OruTemp.Txt" beside the program and opened with the desktop's text program.
//
// The module also owns the 120-position line buffer with which the text-file reports lay out
// their columns, and the page geometry of the printed report.

#include <QString>

#include <array>
#include <cstdint>

class QWidget;

inline constexpr int LineBufLength = 120;

// One text line, one 8-bit character code (Windows-1252) per position. It keeps its content
// between calls, so a line is built by several calls of PutAtColumn.
extern std::array<std::uint8_t, LineBufLength> LineBuf;

// Column positions of the member table: character positions in the text file, inches on paper.
extern std::array<float, 7> FileColumns;
extern std::array<float, 7> PrinterColumns;

// Page geometry of the printed report, in inches, measured from the printable area's top left
// corner: the offsets are half of the paper outside the printable area.
extern float PrintOffsetX;
extern float PrintOffsetY;
extern float LeftMargin;
extern float TopMargin;
extern float RightMargin;
extern float BottomMargin;

// Page headers printed since the Print command started (copies included).
extern std::int16_t PageNo;

// Flags of PutAtColumn.
namespace PutFlag {
inline constexpr std::int16_t Clear = 1;       // blank the whole buffer first
inline constexpr std::int16_t RightAlign = 2;  // the text ends just before the column
}  // namespace PutFlag

// Writes text into LineBuf from the column (rounded half to even); characters that fall outside
// positions 0 to 119 are dropped. Returns all 120 positions as text, trailing blanks included.
QString PutAtColumn(const QString& text, float column, std::int16_t flags);

// The main window's Print command: the print dialog, then one report per copy asked for.
// Cancelling the dialog prints nothing.
void PrintChannelReportToPrinter(QWidget* owner = nullptr);

// The main window's Print to File command: writes "OruTemp.Txt" beside the program and opens it
// with the desktop's program for text files. A file that cannot be written is reported in a box.
void PrintChannelReportToFile(QWidget* owner = nullptr);
