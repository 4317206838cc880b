#pragma once
// The member grid: a table with one fixed header row (row 0) and plain rows below it, addressed
// the way the program's grid code addresses cells: a text matrix by (row, column) with row 0 the
// header, a current row and column, per-cell background colours and pictures, a format string
// that names and sizes the columns, a top visible row and a drop-down list per column.
//
// Row 0 is the table's horizontal header; grid row r >= 1 is table row r - 1.

#include <QColor>
#include <QHash>
#include <QRect>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTableWidget>

// Alignment codes of cell pictures and texts: column-major from the left top corner
// (0 left top, 1 left centre, 2 left bottom, 3 centre top, 4 centre centre, 5 centre bottom,
// 6 right top, 7 right centre, 8 right bottom).
enum class GridAlign : int {
    LeftTop = 0, LeftCenter = 1, LeftBottom = 2,
    CenterTop = 3, CenterCenter = 4, CenterBottom = 5,
    RightTop = 6, RightCenter = 7, RightBottom = 8,
};

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    // Size of the grid, header row included.
    int Rows() const;
    void setRows(int rows);  // at least 1 (the header)
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const { return 1; }

    // Cell texts; row 0 is the header.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    // The current cell. Row 0 or below means no current row.
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);

    // Row height in pixels; row -1 sets every row (and the height of rows added later).
    int RowHeight(int row) const;
    void setRowHeight(int row, int height);
    int ColWidth(int col) const;
    void setColWidth(int col, int width);
    // Widens every column whose heading or cell text would be cut in the grid's font; a column
    // wide enough already keeps its width.
    void WidenColsToText();

    // Background of one cell; an invalid colour gives the cell back the grid's own background.
    QColor CellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& color);
    QPixmap CellPicture(int row, int col) const;
    void setCellPicture(int row, int col, const QPixmap& picture);
    GridAlign CellPictureAlignment(int row, int col) const;
    void setCellPictureAlignment(int row, int col, GridAlign align);
    GridAlign CellAlignment(int row, int col) const;
    void setCellAlignment(int row, int col, GridAlign align);

    // The grid's normal cell background and the colour of fixed (header) cells.
    QColor BackColor() const;
    QColor BackColorFixed() const;

    // First scrollable row shown at the top.
    int TopRow() const;
    void setTopRow(int row);

    // "<Heading  |^Other|>Third": one heading per column, "|" between them; a leading "<", "^" or
    // ">" aligns the column left, centred or right; trailing blanks widen the column. Setting it
    // sets the column count, the header texts, the alignments and the widths.
    QString FormatString() const { return formatString_; }
    void setFormatString(const QString& format);

    // The drop-down choices of a column, joined by "|" ("" = none).
    QString ColComboList(int col) const;
    void setColComboList(int col, const QString& list);

    // Appends a row (or inserts it before `row`); tab characters separate the cells' texts.
    void AddItem(const QString& item, int row = -1);
    void RemoveItem(int row);
    // Empties every cell's text, picture and colour; rows and columns stay.
    void Clear();

    // Cell geometry in the grid's own coordinates (for editors laid over a cell).
    QRect CellRect(int row, int col) const;

    // Rows and columns on the screen, in pixels: the whole header height included.
    int HeaderHeight() const;

    // The other end of the selected block of rows: Row() when the selection is one row. A
    // Shift+click or a drag selects a block.
    int RowSel() const;

    // Editing by the user, off until set. Typing a character, F2, a double click or a click on the
    // cell that is already current edits the current cell: BeforeEdit may refuse the edit;
    // StartEdit may take it over (cancel: the grid opens no editor of its own). Otherwise the
    // grid edits the cell itself, in a drop-down of the column's combo list when it has one
    // (the typed character picks the first entry it starts; a cell showing none of the entries
    // opens on no choice), else in a text box that starts with the typed character. Enter, a pick
    // or leaving the editor commits the text and raises AfterEdit when the user picked, chose or
    // typed something; an editor left without an entry sets nothing. Escape drops the edit. Row 0
    // is never edited.
    bool Editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    // Starts an edit of the current cell, as a user would; `typed` is the character that started it.
    void EditCell(const QString& typed = {});
    // The grid's own editor while an edit runs, or nullptr.
    QWidget* CellEditor() const { return cellEditor_; }

signals:
    // Row and column in grid numbering.
    void CellClicked(int row, int col);
    void CellDoubleClicked(int row, int col);
    // A right button press; the current cell stays (row and col are -1 outside the cells).
    void RightClicked(int row, int col, const QPoint& globalPos);

    // Every key pressed while the grid has the focus, before the grid acts on it: the key code
    // (Qt::Key) and the Shift, Control and Alt keys held.
    void KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    // The edit steps (see Editable); the handlers run before the grid goes on.
    void BeforeEdit(int row, int col, bool& cancel);
    void StartEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidgetItem* itemAt(int row, int col, bool create);
    const QTableWidgetItem* itemAt(int row, int col) const;
    bool validCell(int row, int col) const;
    void openCellEditor(int row, int col, const QString& typed);
    void endCellEdit(bool commit);

    QString formatString_;
    QHash<int, QString> comboLists_;
    int defaultRowHeight_ = -1;
    bool editable_ = false;
    QWidget* cellEditor_ = nullptr;  // the grid's own editor while an edit runs
    bool entered_ = false;           // the user picked, chose or typed in it
    int editRow_ = 0;
    int editCol_ = 0;
};
