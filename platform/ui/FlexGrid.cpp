/*
 * Wraps QTableWidget as a grid whose row 0 is the horizontal header and whose rows 1 onward are
 * table rows, so row numbers shift by one on the way in and out; column numbers are not shifted.
 * itemAt maps a grid cell to its header or table item, creating it on demand for setters. Picture,
 * picture alignment and grid alignment live in item data roles that the delegate reads while
 * painting. Editing runs from a click or key through EditCell, which emits BeforeEdit and
 * StartEdit; openCellEditor then lays a combo box or line edit over the cell, and eventFilter and
 * endCellEdit close it and emit AfterEdit.
 */
#include "platform/ui/FlexGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

// Per-cell data roles placed above Qt::UserRole, so they do not collide with Qt's own roles.
constexpr int PictureRole = Qt::UserRole + 1;
constexpr int PictureAlignRole = Qt::UserRole + 2;
constexpr int GridAlignRole = Qt::UserRole + 3;
constexpr int CellPadding = 8;  // pixels added to a heading's text width

// Codes run in threes: 0–2 are left, 3–5 centre and 6–8 right, and code % 3 picks top, centre or
// bottom. Example: code 4 gives AlignHCenter | AlignVCenter.
Qt::Alignment toQt(GridAlign align)
{
    const int code = static_cast<int>(align);
    Qt::Alignment h = code < 3 ? Qt::AlignLeft : (code < 6 ? Qt::AlignHCenter : Qt::AlignRight);
    Qt::Alignment v = code % 3 == 0 ? Qt::AlignTop : (code % 3 == 1 ? Qt::AlignVCenter : Qt::AlignBottom);
    return h | v;
}

// Paints a cell the usual way, then its picture at the cell's picture alignment.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QPixmap picture = index.data(PictureRole).value<QPixmap>();
        if (picture.isNull())
            return;
        const auto align = static_cast<GridAlign>(index.data(PictureAlignRole).toInt());
        const QRect cell = option.rect.adjusted(1, 1, -1, -1);
        // Each dimension is capped at the cell minus a one-pixel inset, so a large picture is
        // drawn shrunk into the cell while a small one keeps its size.
        const QSize size = picture.deviceIndependentSize().toSize().boundedTo(cell.size());
        const QRect target = QStyle::alignedRect(Qt::LeftToRight, toQt(align), size, cell);
        painter->drawPixmap(target, picture);
    }
};

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new FlexGridDelegate(this));
    // Cells are edited only through the grid's own editor in openCellEditor, not through Qt's item
    // editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);  // Tab moves to the next control, not to the next cell
    // The grid starts with two columns and, counting the header, one row with no table rows.
    setColumnCount(2);
    // The emitted row is Qt's row plus one, so listeners receive grid rows, where 1 is the first
    // data row.
    connect(this, &QTableWidget::cellClicked, this, [this](int r, int c) { emit CellClicked(r + 1, c); });
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { emit CellDoubleClicked(r + 1, c); });
}

int FlexGrid::Rows() const { return rowCount() + 1; }

void FlexGrid::setRows(int rows)
{
    const int old = rowCount();
    // Rows() counts the header, so setRows(1) leaves no table rows, and values below 1 are treated
    // as 1. Only newly added rows receive the default height.
    setRowCount(std::max(rows, 1) - 1);
    if (defaultRowHeight_ > 0)
        for (int r = old; r < rowCount(); ++r)
            QTableWidget::setRowHeight(r, defaultRowHeight_);
}

int FlexGrid::Cols() const { return columnCount(); }

void FlexGrid::setCols(int cols)
{
    const int old = columnCount();
    setColumnCount(std::max(cols, 0));
    // New columns get an empty header item, so later heading lookups find one.
    for (int c = old; c < columnCount(); ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

bool FlexGrid::validCell(int row, int col) const
{
    return row >= 0 && row < Rows() && col >= 0 && col < Cols();
}

// With create set, a missing item is made so that setters work on blank cells. The const overload
// never creates one. Out-of-range cells give null, which turns the setters into no-ops.
QTableWidgetItem* FlexGrid::itemAt(int row, int col, bool create)
{
    if (!validCell(row, col))
        return nullptr;
    if (row == 0) {
        auto* header = horizontalHeaderItem(col);
        if (!header && create) {
            header = new QTableWidgetItem;
            setHorizontalHeaderItem(col, header);
        }
        return header;
    }
    auto* cell = item(row - 1, col);
    if (!cell && create) {
        cell = new QTableWidgetItem;
        setItem(row - 1, col, cell);
    }
    return cell;
}

const QTableWidgetItem* FlexGrid::itemAt(int row, int col) const
{
    if (!validCell(row, col))
        return nullptr;
    return row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    const auto* cell = itemAt(row, col);
    return cell ? cell->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (auto* cell = itemAt(row, col, true))
        cell->setText(text);
}

// When there is no current row, Qt's -1 reads here as 0, the header row.
int FlexGrid::Row() const { return currentRow() + 1; }

void FlexGrid::setRow(int row)
{
    // The header row cannot become the current row.
    if (row < 1 || row >= Rows())
        return;
    // Keeps the current column, or column 0 when there is none.
    setCurrentCell(row - 1, std::max(currentColumn(), 0));
}

int FlexGrid::Col() const { return currentColumn(); }

void FlexGrid::setCol(int col)
{
    if (col < 0 || col >= Cols())
        return;
    // When the table has no rows, the request is dropped.
    if (currentRow() < 0) {
        // No current row yet: keep the column for the next row change.
        if (rowCount() > 0)
            setCurrentCell(0, col);
        return;
    }
    setCurrentCell(currentRow(), col);
}

int FlexGrid::RowHeight(int row) const
{
    if (row == 0)
        return horizontalHeader()->height();
    if (row < 0 || row >= Rows())
        return defaultRowHeight_ > 0 ? defaultRowHeight_ : verticalHeader()->defaultSectionSize();
    return rowHeight(row - 1);
}

void FlexGrid::setRowHeight(int row, int height)
{
    // A negative row sets the default height: it is applied to every existing row, to rows added
    // later by setRows and AddItem, and as the header's default section size. The minimum section
    // size is lowered when needed so that small heights take effect.
    if (row < 0) {
        defaultRowHeight_ = height;
        verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
        verticalHeader()->setDefaultSectionSize(height);
        for (int r = 0; r < rowCount(); ++r)
            QTableWidget::setRowHeight(r, height);
        return;
    }
    if (row == 0) {
        // The header height is fixed, so it no longer follows the header font.
        horizontalHeader()->setFixedHeight(height);
        return;
    }
    if (row < Rows())
        QTableWidget::setRowHeight(row - 1, height);
}

int FlexGrid::ColWidth(int col) const { return columnWidth(col); }

void FlexGrid::setColWidth(int col, int width)
{
    if (col >= 0 && col < Cols())
        setColumnWidth(col, width);
}

void FlexGrid::WidenColsToText()
{
    const QFontMetrics cells(font());
    const QFontMetrics headings(horizontalHeader()->font());
    for (int c = 0; c < Cols(); ++c) {
        // Starts from the heading's width, then takes the widest data cell. Columns are only ever
        // widened. Example: text 60 px wide needs 76 px, with 8 px of padding on each side.
        int widest = headings.horizontalAdvance(TextMatrix(0, c));
        for (int r = 1; r < Rows(); ++r)
            widest = std::max(widest, cells.horizontalAdvance(TextMatrix(r, c)));
        const int needed = widest + 2 * CellPadding;
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

QColor FlexGrid::CellBackColor(int row, int col) const
{
    const auto* cell = itemAt(row, col);
    const QBrush brush = cell ? cell->background() : QBrush();
    // A cell without its own brush reports the grid's colour: BackColorFixed for a heading,
    // BackColor for a data cell.
    return brush.style() == Qt::NoBrush ? (row == 0 ? BackColorFixed() : BackColor()) : brush.color();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& color)
{
    if (auto* cell = itemAt(row, col, true))
        cell->setBackground(color.isValid() ? QBrush(color) : QBrush());
}

QPixmap FlexGrid::CellPicture(int row, int col) const
{
    const auto* cell = itemAt(row, col);
    return cell ? cell->data(PictureRole).value<QPixmap>() : QPixmap();
}

void FlexGrid::setCellPicture(int row, int col, const QPixmap& picture)
{
    if (auto* cell = itemAt(row, col, true))
        cell->setData(PictureRole, picture.isNull() ? QVariant() : QVariant::fromValue(picture));
}

GridAlign FlexGrid::CellPictureAlignment(int row, int col) const
{
    const auto* cell = itemAt(row, col);
    // A cell without a stored alignment reads as code 0, the same result as when no item exists.
    return cell ? static_cast<GridAlign>(cell->data(PictureAlignRole).toInt()) : GridAlign::LeftTop;
}

void FlexGrid::setCellPictureAlignment(int row, int col, GridAlign align)
{
    if (auto* cell = itemAt(row, col, true))
        cell->setData(PictureAlignRole, static_cast<int>(align));
}

GridAlign FlexGrid::CellAlignment(int row, int col) const
{
    const auto* cell = itemAt(row, col);
    // An unset alignment reports LeftCenter, which differs from the picture alignment's default.
    if (!cell || !cell->data(GridAlignRole).isValid())
        return GridAlign::LeftCenter;
    return static_cast<GridAlign>(cell->data(GridAlignRole).toInt());
}

void FlexGrid::setCellAlignment(int row, int col, GridAlign align)
{
    if (auto* cell = itemAt(row, col, true)) {
        cell->setData(GridAlignRole, static_cast<int>(align));
        // The code is kept in its own role beside the Qt text alignment, so it reads back exactly.
        cell->setTextAlignment(toQt(align));
    }
}

QColor FlexGrid::BackColor() const { return palette().color(QPalette::Base); }

QColor FlexGrid::BackColorFixed() const { return palette().color(QPalette::Button); }

int FlexGrid::TopRow() const
{
    // rowAt(0) is the table row at the top of the viewport. When there is none, the result is 1 if
    // rows exist and 0 if the table is empty.
    const int first = rowAt(0);
    return first < 0 ? (rowCount() > 0 ? 1 : 0) : first + 1;
}

void FlexGrid::setTopRow(int row)
{
    if (row < 1 || row >= Rows())
        return;
    // Scrolling per item: the scroll value is the first visible table row. A row near the end
    // can only come to the top as far as the scroll range reaches.
    updateGeometries();
    verticalScrollBar()->setValue(row - 1);
    // Along with the scroll value, scrollTo asks the view to bring the row to the top, as far as
    // the scroll range allows.
    scrollTo(model()->index(row - 1, 0), QAbstractItemView::PositionAtTop);
}

// Example: "<Name|^Qty|>Price" gives three columns aligned left, centre and right. The mark is
// stripped and the heading trimmed, but the width is measured before trimming, so surrounding
// blanks widen the column. Every listed column's width is overwritten.
void FlexGrid::setFormatString(const QString& format)
{
    formatString_ = format;
    const QStringList headings = format.split(QLatin1Char('|'));
    setCols(headings.size());
    const QFontMetrics metrics(horizontalHeader()->font());
    for (int c = 0; c < headings.size(); ++c) {
        QString text = headings[c];
        Qt::Alignment align = Qt::AlignLeft;
        // Only the first character can be an alignment mark, and a heading without one is
        // left-aligned.
        if (!text.isEmpty() && QStringLiteral("<^>").contains(text.front())) {
            align = text.front() == QLatin1Char('<') ? Qt::AlignLeft
                    : text.front() == QLatin1Char('^') ? Qt::AlignHCenter : Qt::AlignRight;
            text.remove(0, 1);
        }
        auto* header = itemAt(0, c, true);
        header->setText(text.trimmed());
        header->setTextAlignment(align | Qt::AlignVCenter);
        setColumnWidth(c, metrics.horizontalAdvance(text) + 2 * CellPadding);
    }
}

QString FlexGrid::ColComboList(int col) const { return comboLists_.value(col); }

void FlexGrid::setColComboList(int col, const QString& list)
{
    // An empty list removes the column's choices, so its cells edit in a line edit again.
    if (list.isEmpty())
        comboLists_.remove(col);
    else
        comboLists_.insert(col, list);
}

void FlexGrid::AddItem(const QString& itemText, int row)
{
    // A row outside 1..Rows()-1 appends at the end; otherwise the new row goes in before grid row
    // `row`. Example: AddItem("a\tb", 1) makes a new first data row holding "a" and "b".
    // Tab-separated parts beyond Cols() are dropped.
    const int at = (row < 1 || row >= Rows()) ? rowCount() : row - 1;
    insertRow(at);
    if (defaultRowHeight_ > 0)
        QTableWidget::setRowHeight(at, defaultRowHeight_);
    const QStringList texts = itemText.split(QLatin1Char('\t'));
    for (int c = 0; c < texts.size() && c < Cols(); ++c)
        setTextMatrix(at + 1, c, texts[c]);
}

void FlexGrid::RemoveItem(int row)
{
    if (row >= 1 && row < Rows())
        removeRow(row - 1);
}

// Rows, columns and sizes stay. clearContents deletes the table items along with their colours,
// pictures and alignments, while the header items keep everything except their text.
void FlexGrid::Clear()
{
    for (int c = 0; c < Cols(); ++c)
        if (auto* header = horizontalHeaderItem(c))
            header->setText(QString());
    clearContents();
}

QRect FlexGrid::CellRect(int row, int col) const
{
    if (!validCell(row, col))
        return {};
    // Viewport coordinates are shifted into the grid's own, so data cells sit below the header and
    // heading cells start at y 0.
    const QPoint origin = viewport()->mapTo(this, QPoint(0, 0));
    if (row == 0)
        return {origin.x() + columnViewportPosition(col), 0, columnWidth(col), HeaderHeight()};
    return {origin.x() + columnViewportPosition(col), origin.y() + rowViewportPosition(row - 1),
            columnWidth(col), rowHeight(row - 1)};
}

int FlexGrid::HeaderHeight() const { return horizontalHeader()->height(); }

// Returns the far end of the selection range containing the current row. Example: with rows 3–7
// selected, current row 3 gives 7 and current row 7 gives 3. Without such a range, the result is
// the current row.
int FlexGrid::RowSel() const
{
    const int row = Row();
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    for (const QTableWidgetSelectionRange& range : ranges) {
        const int top = range.topRow() + 1;
        const int bottom = range.bottomRow() + 1;
        if (row >= top && row <= bottom)
            return row == top ? bottom : top;
    }
    return row;
}

void FlexGrid::changeEvent(QEvent* event)
{
    QTableWidget::changeEvent(event);
    // The header row is part of the grid: it shows the grid's font.
    if (event->type() == QEvent::FontChange)
        horizontalHeader()->setFont(font());
}

void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The right button leaves the current cell and the selection to the handler.
        setFocus(Qt::MouseFocusReason);
        const QModelIndex index = indexAt(event->position().toPoint());
        // A press outside every cell reports row and column -1.
        const int row = index.isValid() ? index.row() + 1 : -1;
        const int col = index.isValid() ? index.column() : -1;
        emit RightClicked(row, col, event->globalPosition().toPoint());
        return;
    }
    const QModelIndex pressed = indexAt(event->position().toPoint());
    // Checked before the base class moves the current cell, so only a press on the cell that was
    // already current opens the editor; a first click just selects it.
    const bool onCurrentCell = pressed.isValid() && pressed == currentIndex();
    QTableWidget::mousePressEvent(event);
    // A click with a modifier extends or toggles the selection and never opens the editor.
    if (event->button() == Qt::LeftButton && onCurrentCell && event->modifiers() == Qt::NoModifier)
        EditCell();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    // A double click edits any cell, even one that was not current before.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        EditCell();
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    // Only Shift, Control and Alt are passed on to KeyDown; other modifier bits are masked out.
    const Qt::KeyboardModifiers shift = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    emit KeyDown(event->key(), shift);
    if (editable_ && !cellEditor_) {
        const QString text = event->text();
        const bool printable = !text.isEmpty() && text.front().isPrint()
                               && !(shift & (Qt::ControlModifier | Qt::AltModifier));
        // A printable key without Control or Alt opens the editor with that character as its text,
        // while F2 opens it on the cell's current text.
        if (printable || event->key() == Qt::Key_F2) {
            EditCell(printable ? text : QString());
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void FlexGrid::EditCell(const QString& typed)
{
    const int row = Row();
    const int col = Col();
    // A heading, a missing current cell or an editor that is already open leaves editing off.
    if (!editable_ || cellEditor_ || !validCell(row, col) || row < 1)
        return;
    bool cancel = false;
    // Either handler can veto by setting cancel, and StartEdit is not emitted once BeforeEdit has
    // cancelled.
    emit BeforeEdit(row, col, cancel);
    if (cancel)
        return;
    emit StartEdit(row, col, cancel);
    if (cancel)
        return;
    openCellEditor(row, col, typed);
}

void FlexGrid::openCellEditor(int row, int col, const QString& typed)
{
    const QString text = TextMatrix(row, col);
    const QStringList choices = ColComboList(col).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QWidget* editor = nullptr;
    // What the cell shows is no entry of the user's: only a pick or typing is.
    entered_ = false;
    if (!choices.isEmpty()) {
        auto* combo = new QComboBox(viewport());
        combo->addItems(choices);
        // A cell showing none of the choices opens on no choice.
        int pick = static_cast<int>(choices.indexOf(text));
        // A typed character picks the first choice that starts with it, ignoring case, and counts
        // as an entry. With no match, the cell's own choice stays.
        if (!typed.isEmpty())
            for (int i = 0; i < choices.size(); ++i)
                if (choices[i].startsWith(typed, Qt::CaseInsensitive)) {
                    pick = i;
                    entered_ = true;
                    break;
                }
        combo->setCurrentIndex(pick);
        // Any change of choice, for example by arrow keys, counts as an entry, and activating a
        // choice commits it at once.
        connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) { entered_ = index >= 0; });
        connect(combo, &QComboBox::activated, this, [this] {
            entered_ = true;
            endCellEdit(true);
        });
        editor = combo;
    } else {
        auto* line = new QLineEdit(viewport());
        line->setFrame(false);
        // Typed text replaces the cell's text. Otherwise the old text is shown fully selected, so
        // that typing overwrites it.
        line->setText(typed.isEmpty() ? text : typed);
        entered_ = !typed.isEmpty();
        if (typed.isEmpty())
            line->selectAll();
        connect(line, &QLineEdit::textEdited, this, [this] { entered_ = true; });
        editor = line;
    }
    editor->setObjectName(QStringLiteral("CellEditor"));
    editor->setGeometry(visualRect(model()->index(row - 1, col)));
    // Key presses and focus loss in the editor are handled in eventFilter.
    editor->installEventFilter(this);
    cellEditor_ = editor;
    editRow_ = row;
    editCol_ = col;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

void FlexGrid::endCellEdit(bool commit)
{
    // cellEditor_ is cleared first, so a nested call, such as one from the focus loss that
    // follows, returns at once.
    QWidget* editor = std::exchange(cellEditor_, nullptr);
    if (!editor)
        return;
    editor->removeEventFilter(this);
    const bool hadFocus = editor->hasFocus();
    // An editor left with nothing picked or typed sets nothing.
    commit = commit && entered_;
    if (commit) {
        auto* combo = qobject_cast<QComboBox*>(editor);
        auto* line = qobject_cast<QLineEdit*>(editor);
        setTextMatrix(editRow_, editCol_, combo ? combo->currentText() : line ? line->text() : QString());
    }
    // The focus comes back before the editor goes: hiding a focused editor would pass the focus
    // on, and the grid would take that as a move to the next cell.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    editor->hide();
    // Deletion is deferred because this can run inside the editor's own signal or event handler.
    editor->deleteLater();
    // AfterEdit is emitted only when text was actually written.
    if (commit)
        emit AfterEdit(editRow_, editCol_);
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Objects other than the live editor take the usual path.
    if (watched != cellEditor_ || !cellEditor_)
        return QTableWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        // Escape discards while Return, Enter and Tab commit. Each of these keys is consumed, so
        // Tab does not move the focus on.
        case Qt::Key_Escape:
            endCellEdit(false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            endCellEdit(true);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut
               && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason
               && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        // Losing focus to a popup, such as the combo box's list, or to another window keeps the
        // editor open; any other focus loss commits.
        endCellEdit(true);
    }
    // Other keys and events still reach the editor as usual.
    return QTableWidget::eventFilter(watched, event);
}
