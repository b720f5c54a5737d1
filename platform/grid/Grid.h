#pragma once
// The grid every window of the program uses: one unbound table widget.
//
// How a window uses it
// --------------------
// * The grid holds no data of its own.  The window tells it how many rows
//   there are (`setItemCount`) and answers `Events().UnboundReadData`, which
//   the grid raises for one row at a time, only for the rows it shows (or
//   that `GetRowData` asks for).  Rows are counted from 1; the handler fills
//   `GridRowData::setValue(column, value)` and, where the shown text differs
//   from the value, `setCellText` / `setCellStyle`.  `Refetch()` drops what
//   the grid read and reads the shown rows again at once (a hidden grid when
//   it is shown); a row's pending edit stays until `Update()`.
//   `RefreshRow(r)` does the same for one row.  Long lists also answer
//   `SortValue(row, column)`, so that sorting reads no rows; with
//   `SortKeys()` the grid shows rows in key order (stable, so keys removed
//   after a sort keep the order they gave) and `GetRowData(r).RowIndex()`
//   names the row index behind shown row r.
// * Editing goes through a per-row edit buffer.  Starting a cell edit raises
//   `BeforeColEdit` (set `Cancel.Value` to refuse); ending it raises
//   `BeforeColUpdate` (row, column, old text; Cancel keeps the editor open
//   and `Value(column)` reads the text being typed) and then `AfterColEdit`.
//   The buffer is handed back through `UnboundUpdate` (an existing row) or
//   `UnboundAddNew` (the new-row line, `AllowAddNew`) when the window calls
//   `Update()`, when the current row changes and when the grid loses the
//   focus.  After an add-new the grid counts the row itself and keeps the
//   new-row line in view, so no key replay is ever needed at the bottom
//   edge.  An Enter whose edit added a row that way (the window committed
//   it in `AfterColEdit`, or Enter committed the row) moves the current
//   cell to the same column of the next new-row line (raising
//   `RowColChange`), so the next entry can be typed at once; Enter on any
//   other row leaves the current cell where it is.  `Delete()` raises
//   `UnboundDelete` for every selected row.
// * Check-box cells (`ColumnType` 3 or `EditType` 2) toggle on a click or
//   Space and raise `CellValueChanged` at once; a ticked box holds `true`.
//   Cells of a column with `ButtonStyle` 1 show a button that raises
//   `ColButtonClick(column index)`.  Value lists (`HasValueList`,
//   `ValueList()`) make the cell show the text of its value; entries with
//   `Visible` false are not offered.  `EditType` 5 offers the rows of the
//   column's `DropDown` grid; the chosen row's text goes into the cell.
// * Columns have an index (order of `Add`, from 1, how handlers address
//   them) and a position (left to right, what `Col` counts).  Widths are in
//   twips (15 per pixel) and stay what the window set until the user drags
//   them; `ColumnResized` then reports the column.  `FrozenColumns` keeps
//   the leading positions in view when the grid scrolls sideways.
// * Input: key events carry the classic key codes of `GridKeyCode`
//   (vbKeyDelete 46, vbKeyLeft 37, vbKeyUp 38, vbKeyRight 39, vbKeyDown 40,
//   vbKeyReturn 13), never the toolkit's key constants; set the code to 0 to
//   swallow the key.
//   Mouse coordinates, `HitTest`, `RowFromPoint` and `ColFromPoint` are in
//   twips from the grid's top left corner.  Every handler runs on the GUI
//   thread; an exception escaping a handler is caught and reported through
//   `Error` (clear ShowMsgBox to keep the grid from showing a box).
// * `RefusedCellBeep`: when on, a mouse press on the cell whose edit start
//   was refused last beeps (the grid remembers the cell, the window needn't).
//   `LoadGridSettings` should restore widths of columns that are `Visible`
//   and `Sizable` only.  `HitTest` answers 5 over a cell of a row (the
//   new-row line too), 7 below the last row, 2 over a column header, 3 over
//   a row header and 0 elsewhere.
// * Looks: `AllowEdit`, `RowHeaders`, `ColumnHeaders`, `EmptyRows`,
//   `RowHeight` and `ColumnHeaderHeight` (twips), `Redraw`, and named
//   `FormatStyles()` ("Default", "Disabled Row", "Disabled Header",
//   "RowGroup" and the window's own) for a column (`setFormatStyle`), its
//   header (`setHeaderStyle`) or one cell (`GridRowData::setCellStyle`).
//   The first sort key's direction shows on its header.
// * `setItemCount` starts the rows afresh: a pending row edit is dropped, so
//   commit with `Update()` first.
// * A window's own tests can use `RecordingGrid` (target
//   corvana_grid_testing): it keeps rows like the grid, logs the window's
//   calls and acts like the user (`userEdit`, `userToggle`, `userKeyDown` …).
#include "CorvanaError.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace corvana {

constexpr int kTwipsPerPixel = 15;
// Twips to pixels, rounded to nearest with ties to even.
int PixelsFromTwips(double twips);
inline int TwipsFromPixels(int pixels) { return pixels * kTwipsPerPixel; }

// Edit types of a column.
enum GridEditType : int { jgexEditNone = 0, jgexEditTextBox = 1, jgexEditCheckBox = 2, jgexEditCombo = 3, jgexEditDropDown = 5 };
// Column types: text, or a check box.
enum GridColumnType : int { jgexText = 0, jgexCheckBox = 3 };
// Areas reported by HitTest.
enum GridHitArea : int {
    jgexHTNowhere = 0,
    jgexHTColumnHeader = 2,
    jgexHTRowHeader = 3,
    jgexHTCell = 5,       // a cell of a row (data row or the new-row line)
    jgexHTEmptyRows = 7,  // the empty area below the last row
};
// Sort directions.
enum GridSortOrder : int { jgexSortNone = 0, jgexSortAscending = 1, jgexSortDescending = -1 };
// Key codes as KeyDown and KeyUp pass them: the classic codes, not the
// toolkit's key constants (Qt::Key_Delete is not 46).  Windows compare with
// these names.
enum GridKeyCode : int {
    vbKeyBack = 8,
    vbKeyTab = 9,
    vbKeyReturn = 13,
    vbKeyShift = 16,
    vbKeyControl = 17,
    vbKeyMenu = 18,
    vbKeyEscape = 27,
    vbKeySpace = 32,
    vbKeyPageUp = 33,
    vbKeyPageDown = 34,
    vbKeyEnd = 35,
    vbKeyHome = 36,
    vbKeyLeft = 37,
    vbKeyUp = 38,
    vbKeyRight = 39,
    vbKeyDown = 40,
    vbKeyInsert = 45,
    vbKeyDelete = 46,
    vbKeyF1 = 112,
};
// The code KeyDown and KeyUp pass for a toolkit key (Qt::Key), -1 for a key
// they do not report.
int GridKeyCodeOf(int qtKey);
// Mouse buttons and shift states as the events pass them.
enum GridMouseButton : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum GridShift : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// True for an empty value: no value at all, or an empty text.
bool IsEmptyValue(const QVariant& value);
// Value comparison used by value lists and sorting: numbers as numbers,
// everything else as text.
bool SameValue(const QVariant& a, const QVariant& b);

class GridColumns;

// The values of one row, as the read handler fills them and as the update
// and add-new handlers receive them.  Columns are addressed by index from 1;
// an index outside the columns throws CorvanaError 9.
class GridRowData {
public:
    GridRowData() = default;
    GridRowData(int columnCount, long rowIndex, const GridColumns* columns = nullptr);

    QVariant Value(int column) const;
    void setValue(int column, const QVariant& value);
    // The shown text; a cell without its own text shows its value (or the
    // text of its value in the column's value list).
    QString CellText(int column) const;
    void setCellText(int column, const QString& text);
    bool HasCellText(int column) const;
    QString CellStyle(int column) const;
    void setCellStyle(int column, const QString& styleName);
    // What the cell shows.
    QString Text(int column) const { return CellText(column); }
    long RowIndex() const { return m_rowIndex; }
    void setRowIndex(long index) { m_rowIndex = index; }
    int ColumnCount() const { return static_cast<int>(m_cells.size()); }
    void resize(int columnCount);

private:
    struct Cell {
        QVariant value;
        QString text;
        QString style;
        bool hasText = false;
    };
    const Cell& cell(int column) const;
    Cell& cell(int column);

    std::vector<Cell> m_cells;
    long m_rowIndex = 0;
    const GridColumns* m_columns = nullptr;
};

struct GridRetBoolean {
    bool Value = false;
};

// Something that wants to hear when columns, value lists or keys change.
class GridObserver {
public:
    virtual ~GridObserver() = default;
    virtual void columnsChanged(bool structure) = 0;   // structure: columns added/removed/moved/hidden/resized
    virtual void sortKeysChanged() = 0;
    // A key is about to go: the order the keys give must stand first.
    virtual void sortKeyRemoving() {}
};

class GridValueListItem {
public:
    GridValueListItem(QVariant value, QString text) : m_value(std::move(value)), m_text(std::move(text)) {}
    const QVariant& Value() const { return m_value; }
    const QString& Text() const { return m_text; }
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    QVariant m_value;
    QString m_text;
    bool m_visible = true;
};

class GridValueList {
public:
    void Clear();
    GridValueListItem& Add(const QVariant& value, const QString& text, int imageIndex = 0);
    int Count() const { return static_cast<int>(m_items.size()); }
    // Item by position from 1; throws CorvanaError 9 outside.
    GridValueListItem& Item(int index);
    const GridValueListItem& Item(int index) const;
    // The first item with this value, or nullptr.
    GridValueListItem* ItemByValue(const QVariant& value);
    const GridValueListItem* ItemByValue(const QVariant& value) const;

private:
    std::vector<std::unique_ptr<GridValueListItem>> m_items;
};

class IGrid;

class GridColumn {
public:
    GridColumn(GridColumns* owner, int index) : m_owner(owner), m_index(index) {}

    int Index() const { return m_index; }
    int Position() const;
    void setPosition(int position);
    const QString& Key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    const QString& Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // The text id the language layer puts in (the design's tag).
    const QString& Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    int Width() const { return m_widthTwips; }   // twips
    void setWidth(int twips);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    bool Sizable() const { return m_sizable; }
    void setSizable(bool sizable);
    bool Selectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    int EditType() const { return m_editType; }
    void setEditType(int editType);
    int ColumnType() const { return m_columnType; }
    void setColumnType(int columnType);
    bool IsCheckBox() const { return m_columnType == jgexCheckBox || m_editType == jgexEditCheckBox; }
    bool HasValueList() const { return m_hasValueList; }
    void setHasValueList(bool has);
    GridValueList& ValueList() { return m_valueList; }
    const GridValueList& ValueList() const { return m_valueList; }
    // Tells the grid that the value list's entries changed (texts shown).
    void ValueListChanged();
    int ButtonStyle() const { return m_buttonStyle; }
    void setButtonStyle(int style);
    // The grid whose rows the drop-down of edit type 5 offers (not owned).
    IGrid* DropDown() const { return m_dropDown; }
    void setDropDown(IGrid* grid) { m_dropDown = grid; }
    const QString& FormatStyle() const { return m_formatStyle; }
    void setFormatStyle(const QString& name);
    const QString& HeaderStyle() const { return m_headerStyle; }
    void setHeaderStyle(const QString& name);
    // The direction this column sorts in when it is a sort key, else 0.
    int SortOrder() const;

    // Text shown for a value: the value list's text when there is an entry.
    QString TextFor(const QVariant& value) const;

private:
    void changed(bool structure);

    GridColumns* m_owner;
    int m_index;
    QString m_key, m_caption, m_tag, m_formatStyle, m_headerStyle;
    int m_widthTwips = 1440;
    bool m_visible = true, m_sizable = true, m_selectable = true, m_hasValueList = false;
    int m_editType = jgexEditTextBox, m_columnType = jgexText, m_buttonStyle = 0;
    GridValueList m_valueList;
    IGrid* m_dropDown = nullptr;

    friend class GridColumns;
};

class GridSortKeys;

class GridColumns {
public:
    explicit GridColumns(GridObserver* observer = nullptr) : m_observer(observer) {}
    GridColumns(const GridColumns&) = delete;
    GridColumns& operator=(const GridColumns&) = delete;

    GridColumn& Add(const QString& caption = {}, int columnType = jgexText, int editType = jgexEditTextBox,
                    const QString& key = {});
    void Clear();
    int Count() const { return static_cast<int>(m_columns.size()); }
    // By index from 1; throws CorvanaError 9 outside.
    GridColumn& Item(int index);
    const GridColumn& Item(int index) const;
    // By key; throws CorvanaError 9 when no column has it.
    GridColumn& Item(const QString& key);
    // By position from 1; throws CorvanaError 9 outside.
    GridColumn& ItemByPosition(int position);
    const GridColumn& ItemByPosition(int position) const;
    // Column indexes from left to right.
    const std::vector<int>& order() const { return m_order; }

    void setSortKeys(const GridSortKeys* keys) { m_sortKeys = keys; }
    const GridSortKeys* sortKeys() const { return m_sortKeys; }
    void notify(bool structure);

private:
    friend class GridColumn;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    std::vector<int> m_order;   // position - 1 -> index
    GridObserver* m_observer;
    const GridSortKeys* m_sortKeys = nullptr;
};

class GridSortKeys {
public:
    struct Key {
        int column;      // column index
        int direction;   // 1 ascending, -1 descending
    };
    explicit GridSortKeys(GridObserver* observer = nullptr) : m_observer(observer) {}
    void Clear();
    void Add(int columnIndex, int direction);
    int Count() const { return static_cast<int>(m_keys.size()); }
    // Removes the key at a position from 1.
    void Remove(int position);
    const Key& Item(int position) const;
    const std::vector<Key>& keys() const { return m_keys; }

private:
    std::vector<Key> m_keys;
    GridObserver* m_observer;
};

// A named look for cells and headers.
struct GridFormatStyle {
    QString name;
    QColor foreColor;   // invalid: the grid's own
    QColor backColor;
    bool bold = false;
};

class GridFormatStyles {
public:
    GridFormatStyles();
    // Adds (or replaces) a style and returns it to be set up.
    GridFormatStyle& Add(const QString& name);
    const GridFormatStyle* Find(const QString& name) const;

private:
    std::deque<GridFormatStyle> m_styles;
};

// What the grid raises.  Assign the handlers a window needs.
struct GridEvents {
    std::function<void(long RowIndex, GridRowData& Values)> UnboundReadData;
    std::function<void(long RowIndex, GridRowData& Values)> UnboundUpdate;
    std::function<void(GridRowData& Values)> UnboundAddNew;
    std::function<void(long RowIndex)> UnboundDelete;
    // Optional: the value of one cell for sorting.  Without it the grid reads
    // every row through UnboundReadData to sort.
    std::function<QVariant(long RowIndex, int ColIndex)> SortValue;

    std::function<void(int ColIndex, GridRetBoolean& Cancel)> BeforeColEdit;
    std::function<void(long Row, int ColIndex, const QString& OldValue, GridRetBoolean& Cancel)> BeforeColUpdate;
    std::function<void(int ColIndex)> AfterColEdit;
    std::function<void()> CellValueChanged;
    std::function<void(int ColIndex)> ColButtonClick;
    std::function<void(GridColumn& Column)> ColumnHeaderClick;
    std::function<void(GridColumn& Column)> ColumnResized;
    std::function<void(long LastRow, int LastCol)> RowColChange;

    std::function<void(int& KeyCode, int Shift)> KeyDown;
    std::function<void(int& KeyAscii)> KeyPress;
    std::function<void(int& KeyCode, int Shift)> KeyUp;
    std::function<void(int Button, int Shift, int X, int Y)> MouseDown;
    std::function<void(int Button, int Shift, int X, int Y)> MouseUp;
    std::function<void(int Button, int Shift, int X, int Y)> MouseMove;
    std::function<void()> DblClick;
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    std::function<void(long Number, const QString& Description, bool& ShowMsgBox)> Error;
};

// The interface the windows code against.  Rows count from 1; `Col` and
// column positions count from 1; 0 means none.
class IGrid {
public:
    virtual ~IGrid() = default;

    virtual QWidget* widget() = 0;
    virtual GridEvents& Events() = 0;
    virtual GridColumns& Columns() = 0;
    virtual GridSortKeys& SortKeys() = 0;
    virtual GridFormatStyles& FormatStyles() = 0;

    // Rows.
    virtual long ItemCount() const = 0;
    virtual void setItemCount(long count) = 0;
    virtual long RowCount() const = 0;   // rows without the new-row line
    virtual void Refetch() = 0;
    virtual void RefreshRow(long row) = 0;
    virtual GridRowData GetRowData(long row) = 0;
    virtual void Update() = 0;
    void CommitRow() { Update(); }
    virtual void Delete() = 0;

    // Current cell and selection.
    virtual long Row() const = 0;
    virtual void setRow(long row) = 0;
    virtual int Col() const = 0;
    virtual void setCol(int position) = 0;
    virtual bool RowSelected(long row) const = 0;
    virtual void setRowSelected(long row, bool selected) = 0;
    virtual void EnsureRowVisible(long row) = 0;

    // Cell editing.
    virtual int EditMode() const = 0;
    virtual void setEditMode(int mode) = 0;
    virtual int SelStart() const = 0;
    virtual void setSelStart(int start) = 0;
    virtual int SelLength() const = 0;
    virtual void setSelLength(int length) = 0;
    virtual QVariant Value(int colIndex) const = 0;
    virtual void setValue(int colIndex, const QVariant& value) = 0;

    // Behaviour and looks.
    virtual bool AllowEdit() const = 0;
    virtual void setAllowEdit(bool allow) = 0;
    virtual bool AllowAddNew() const = 0;
    virtual void setAllowAddNew(bool allow) = 0;
    virtual bool AllowDelete() const = 0;
    virtual void setAllowDelete(bool allow) = 0;
    virtual bool RowHeaders() const = 0;
    virtual void setRowHeaders(bool on) = 0;
    virtual bool ColumnHeaders() const = 0;
    virtual void setColumnHeaders(bool on) = 0;
    virtual bool EmptyRows() const = 0;
    virtual void setEmptyRows(bool on) = 0;
    virtual int FrozenColumns() const = 0;
    virtual void setFrozenColumns(int count) = 0;
    virtual int RowHeight() const = 0;            // twips
    virtual void setRowHeight(int twips) = 0;
    virtual int ColumnHeaderHeight() const = 0;   // twips
    virtual void setColumnHeaderHeight(int twips) = 0;
    virtual bool Redraw() const = 0;
    virtual void setRedraw(bool on) = 0;
    virtual bool RefusedCellBeep() const = 0;
    virtual void setRefusedCellBeep(bool on) = 0;
    // Enter and Tab in a row's last column go on to the first column of the
    // next row (the new-row line after the last row), so a table is typed
    // row after row; Tab leaves the grid only from an empty new-row line.
    virtual bool RowWrapKeys() const = 0;
    virtual void setRowWrapKeys(bool on) = 0;
    virtual QString Name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual int Height() const = 0;               // twips
    virtual void SetFocus() = 0;

    // Hit tests, in twips from the grid's top left corner.
    virtual int HitTest(int x, int y) const = 0;
    virtual long RowFromPoint(int x, int y) const = 0;
    virtual GridColumn* ColFromPoint(int x, int y) = 0;
};

// The beep the grid gives for a press on a refused cell; tests replace it.
std::function<void()>& gridBeeper();

} // namespace corvana
