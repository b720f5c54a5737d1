/*
 * Implements the plain data behind the grid: rows of cells, value lists, columns, sort keys and
 * named styles. Indexes and positions count from 1, and one that fails its range check throws
 * CorvanaError, while a search by value or style name answers null when nothing matches. A cell's
 * text is the one set on it, or else comes from its column, which tries its value list before
 * formatting the value. Columns have a fixed index and a separate display order, kept by their
 * collection. Changes to columns and sort keys are reported to an observer if there is one;
 * changes to row data and styles are not.
 */
#include "Grid.h"

#include <QApplication>
#include <algorithm>
#include <cfenv>
#include <cmath>

namespace corvana {

namespace {
// Being noreturn, this lets a function such as the lookup by column key end in a throw with no
// return value.
[[noreturn]] void outOfRange(const char* what)
{
    throw CorvanaError(9, QStringLiteral("Subscript out of range (%1)").arg(QLatin1String(what)), QStringLiteral("Grid"));
}

// Tests the stored type, not the content: a string "12" is not a number here. Bool counts as one,
// so true compares equal to 1.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}
} // namespace

// A quotient of 2.5 gives 2 and one of 3.5 gives 4. The result follows the thread's current
// floating-point rounding mode.
int PixelsFromTwips(double twips)
{
    // nearbyint rounds to nearest with ties to even in the default mode.
    return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel));
}

// Zero, false and a string of blanks are not empty.
bool IsEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    // Empty values equal each other and nothing else, so an empty cell does not match 0.
    if (IsEmptyValue(a) || IsEmptyValue(b))
        return IsEmptyValue(a) && IsEmptyValue(b);
    bool okA = isNumber(a), okB = isNumber(b);
    double da = 0, db = 0;
    // Text that reads as a number is compared as a number, so "1.0" matches 1 and " 2 " matches 2.
    // If either side does not parse, both are compared as untrimmed, case-sensitive text.
    if (!okA) da = a.toString().trimmed().toDouble(&okA);
    else da = a.toDouble();
    if (!okB) db = b.toString().trimmed().toDouble(&okB);
    else db = b.toDouble();
    if (okA && okB)
        return da == db;
    return a.toString() == b.toString();
}

// The reference is to one shared function object made on first use, so a caller can assign another
// sound to it for the whole process.
std::function<void()>& gridBeeper()
{
    static std::function<void()> beeper = [] { QApplication::beep(); };
    return beeper;
}

// ---------------------------------------------------------------- row data
GridRowData::GridRowData(int columnCount, long rowIndex, const GridColumns* columns)
    : m_cells(static_cast<size_t>(std::max(columnCount, 0))), m_rowIndex(rowIndex), m_columns(columns)
{
}

// Growing adds blank cells at the end and shrinking drops cells there. A negative count is taken
// as 0.
void GridRowData::resize(int columnCount) { m_cells.resize(static_cast<size_t>(std::max(columnCount, 0))); }

const GridRowData::Cell& GridRowData::cell(int column) const
{
    if (column < 1 || column > ColumnCount())
        outOfRange("row value column");
    return m_cells[static_cast<size_t>(column - 1)];
}

GridRowData::Cell& GridRowData::cell(int column)
{
    if (column < 1 || column > ColumnCount())
        outOfRange("row value column");
    return m_cells[static_cast<size_t>(column - 1)];
}

QVariant GridRowData::Value(int column) const { return cell(column).value; }
void GridRowData::setValue(int column, const QVariant& value) { cell(column).value = value; }

QString GridRowData::CellText(int column) const
{
    const Cell& c = cell(column);
    // A separate flag marks a set text, so even an empty one hides the value. Since setValue does
    // not clear the flag, a set text also hides values stored later.
    if (c.hasText)
        return c.text;
    // Without columns, or for a cell past the last column, the value is formatted here without any
    // value list.
    if (m_columns && column <= m_columns->Count())
        return m_columns->Item(column).TextFor(c.value);
    if (c.value.typeId() == QMetaType::Bool)
        return c.value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return c.value.toString();
}

void GridRowData::setCellText(int column, const QString& text)
{
    Cell& c = cell(column);
    c.text = text;
    c.hasText = true;
}

bool GridRowData::HasCellText(int column) const { return cell(column).hasText; }
QString GridRowData::CellStyle(int column) const { return cell(column).style; }
void GridRowData::setCellStyle(int column, const QString& styleName) { cell(column).style = styleName; }

// ---------------------------------------------------------------- value lists
void GridValueList::Clear() { m_items.clear(); }

GridValueListItem& GridValueList::Add(const QVariant& value, const QString& text, int /*imageIndex*/)
{
    // Items are held by pointer, so the returned reference stays good while the list grows, until
    // Clear. Duplicate values are accepted, and ItemByValue then finds the first.
    m_items.push_back(std::make_unique<GridValueListItem>(value, text));
    return *m_items.back();
}

GridValueListItem& GridValueList::Item(int index)
{
    if (index < 1 || index > Count())
        outOfRange("value list item");
    return *m_items[static_cast<size_t>(index - 1)];
}

const GridValueListItem& GridValueList::Item(int index) const
{
    // The cast shares the range check of the other overload, which changes nothing.
    return const_cast<GridValueList*>(this)->Item(index);
}

GridValueListItem* GridValueList::ItemByValue(const QVariant& value)
{
    // SameValue does the matching, so the text "1" finds an item whose value is the number 1.
    for (auto& item : m_items)
        if (SameValue(item->Value(), value))
            return item.get();
    return nullptr;
}

const GridValueListItem* GridValueList::ItemByValue(const QVariant& value) const
{
    return const_cast<GridValueList*>(this)->ItemByValue(value);
}

// ---------------------------------------------------------------- columns
int GridColumn::Position() const
{
    // The order list holds column indexes from left to right. With {3, 1, 2}, column 3 is at
    // position 1 and column 1 at position 2. A column not in the list gives 0.
    const auto& order = m_owner->m_order;
    auto it = std::find(order.begin(), order.end(), m_index);
    return it == order.end() ? 0 : static_cast<int>(it - order.begin()) + 1;
}

void GridColumn::setPosition(int position)
{
    auto& order = m_owner->m_order;
    if (position < 1 || position > static_cast<int>(order.size()))
        outOfRange("column position");
    // The index is taken out first, so the position counts in the final order. Moving column 1 to
    // position 3 in {1, 2, 3, 4} gives {2, 3, 4} and then {2, 3, 1, 4}.
    order.erase(std::find(order.begin(), order.end(), m_index));
    order.insert(order.begin() + (position - 1), m_index);
    changed(true);
}

// The flag given to changed() is true for position, width, visibility and sizability, and false
// for the other setters. The observer is told even if the new value equals the old one.
void GridColumn::setCaption(const QString& caption) { m_caption = caption; changed(false); }
void GridColumn::setWidth(int twips) { m_widthTwips = std::max(0, twips); changed(true); }
void GridColumn::setVisible(bool visible) { m_visible = visible; changed(true); }
void GridColumn::setSizable(bool sizable) { m_sizable = sizable; changed(true); }
void GridColumn::setEditType(int editType) { m_editType = editType; changed(false); }
void GridColumn::setColumnType(int columnType) { m_columnType = columnType; changed(false); }
void GridColumn::setHasValueList(bool has) { m_hasValueList = has; changed(false); }
// A value list does not report its own changes, so call this after editing one.
void GridColumn::ValueListChanged() { changed(false); }
void GridColumn::setButtonStyle(int style) { m_buttonStyle = style; changed(false); }
void GridColumn::setFormatStyle(const QString& name) { m_formatStyle = name; changed(false); }
void GridColumn::setHeaderStyle(const QString& name) { m_headerStyle = name; changed(false); }

int GridColumn::SortOrder() const
{
    // If a column was added to the keys twice, the first key decides.
    if (const GridSortKeys* keys = m_owner->sortKeys())
        for (const auto& key : keys->keys())
            if (key.column == m_index)
                return key.direction;
    return jgexSortNone;
}

QString GridColumn::TextFor(const QVariant& value) const
{
    // The list is asked before the empty test, so an item can supply a text for the empty value. A
    // value not in the list is formatted as usual.
    if (m_hasValueList)
        if (const GridValueListItem* item = m_valueList.ItemByValue(value))
            return item->Text();
    if (IsEmptyValue(value))
        return {};
    if (value.typeId() == QMetaType::Double) {
        double d = value.toDouble();
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
        return QString::number(d, 'g', 15);
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

void GridColumn::changed(bool structure) { m_owner->notify(structure); }

GridColumn& GridColumns::Add(const QString& caption, int columnType, int editType, const QString& key)
{
    auto column = std::make_unique<GridColumn>(this, Count() + 1);
    // The fields are set directly, not through the setters, so the observer hears once, after the
    // column is in both lists.
    column->m_caption = caption;
    column->m_columnType = columnType;
    column->m_editType = editType;
    column->m_key = key;
    m_columns.push_back(std::move(column));
    // Count() already includes the new column here, so it equals the column's index. The column
    // starts out last in the display order.
    m_order.push_back(Count());
    notify(true);
    return *m_columns.back();
}

void GridColumns::Clear()
{
    // This destroys the column objects, so references from Add or Item must not be used
    // afterwards.
    m_columns.clear();
    m_order.clear();
    notify(true);
}

GridColumn& GridColumns::Item(int index)
{
    if (index < 1 || index > Count())
        outOfRange("column index");
    return *m_columns[static_cast<size_t>(index - 1)];
}

const GridColumn& GridColumns::Item(int index) const { return const_cast<GridColumns*>(this)->Item(index); }

GridColumn& GridColumns::Item(const QString& key)
{
    // Keys are compared case-sensitively and the first match wins.
    for (auto& c : m_columns)
        if (c->Key() == key)
            return *c;
    outOfRange("column key");
}

GridColumn& GridColumns::ItemByPosition(int position)
{
    if (position < 1 || position > Count())
        outOfRange("column position");
    return Item(m_order[static_cast<size_t>(position - 1)]);
}

const GridColumn& GridColumns::ItemByPosition(int position) const
{
    return const_cast<GridColumns*>(this)->ItemByPosition(position);
}

void GridColumns::notify(bool structure)
{
    if (m_observer)
        m_observer->columnsChanged(structure);
}

// ---------------------------------------------------------------- sort keys
void GridSortKeys::Clear()
{
    m_keys.clear();
    if (m_observer)
        m_observer->sortKeysChanged();
}

void GridSortKeys::Add(int columnIndex, int direction)
{
    // Just the sign counts: a negative direction is descending, zero or more is ascending.
    m_keys.push_back({columnIndex, direction < 0 ? jgexSortDescending : jgexSortAscending});
    if (m_observer)
        m_observer->sortKeysChanged();
}

void GridSortKeys::Remove(int position)
{
    if (position < 1 || position > Count())
        outOfRange("sort key");
    // The observer is called before the erase, while the key is still in the list, and again once
    // it is gone.
    if (m_observer)
        m_observer->sortKeyRemoving();
    m_keys.erase(m_keys.begin() + (position - 1));
    if (m_observer)
        m_observer->sortKeysChanged();
}

const GridSortKeys::Key& GridSortKeys::Item(int position) const
{
    if (position < 1 || position > Count())
        outOfRange("sort key");
    return m_keys[static_cast<size_t>(position - 1)];
}

// ---------------------------------------------------------------- styles
GridFormatStyles::GridFormatStyles()
{
    Add(QStringLiteral("Default"));
    Add(QStringLiteral("Disabled Row")).foreColor = QColor(0x80, 0x80, 0x80);
    Add(QStringLiteral("Disabled Header"));
    Add(QStringLiteral("RowGroup")).backColor = QColor(0xF0, 0xF0, 0xF0);
}

GridFormatStyle& GridFormatStyles::Add(const QString& name)
{
    // Adding a known name blanks the existing style instead of making a second one, so names stay
    // unique and its colours and bold are lost.
    for (auto& s : m_styles)
        if (s.name == name) {
            s = GridFormatStyle{name, {}, {}, false};
            return s;
        }
    m_styles.push_back(GridFormatStyle{name, {}, {}, false});
    return m_styles.back();
}

const GridFormatStyle* GridFormatStyles::Find(const QString& name) const
{
    for (const auto& s : m_styles)
        if (s.name == name)
            return &s;
    return nullptr;
}

} // namespace corvana
