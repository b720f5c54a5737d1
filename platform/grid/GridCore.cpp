/*
 * Keeps the grid's rows in step: their order, the values read so far and the one row being edited.
 * Shown rows and the row indexes that the window's handlers know are counted separately; itemIndex
 * maps the first to the second through m_order, which is empty for natural order. Sorting is lazy:
 * a change marks the order dirty, and the next lookup runs sortNow. Read rows are cached by index,
 * so a new sort leaves them valid. Edits collect in a single buffer until commit hands them to the
 * window.
 */
#include "GridCore.h"

#include <algorithm>
#include <numeric>

namespace corvana {

GridCore::GridCore() { columns.setSortKeys(&sortKeys); }

void GridCore::setItemCount(long count)
{
    count = std::max(0L, count);
    m_itemCount = count;
    m_order.clear();
    m_rows.clear();
    m_sortCache.clear();
    m_sortedBy.clear();
    // Without keys the empty m_order already means natural order, so nothing needs sorting.
    m_orderDirty = !sortKeys.keys().empty();
    // New rows: a pending edit no longer names its row.
    discard();
    if (onRowsReset)
        onRowsReset();
}

// With m_order {3, 1, 2}, shown row 1 gives index 3. Though const, this may sort first and so call
// the window's handlers.
long GridCore::itemIndex(long row) const
{
    ensureOrder();
    if (row < 1)
        return 0;
    if (row > m_itemCount)
        return row;   // the new-row line
    if (m_order.empty())
        return row;
    return m_order[static_cast<size_t>(row - 1)];
}

GridRowData GridCore::readFresh(long row)
{
    const long index = itemIndex(row);
    GridRowData data(columns.Count(), index, &columns);
    if (row >= 1 && row <= m_itemCount && events.UnboundReadData) {
        ++readCalls;
        // A read that fails keeps what was set before the failure.
        try {
            events.UnboundReadData(index, data);
        } catch (...) {
        }
    }
    return data;
}

// The reference points into the buffer or the cache, so it must not be kept across a call that
// drops rows or ends the edit.
const GridRowData& GridCore::rowData(long row)
{
    const long index = itemIndex(row);   // brings the order up to date first
    // The pending edit wins over the cache, so typed values show before they are committed. The
    // test has to follow itemIndex, because a sort there can move m_bufferRow.
    if (m_bufferRow == row && m_bufferRow != 0)
        return m_buffer;
    auto it = m_rows.find(index);
    if (it == m_rows.end() || it->second.ColumnCount() != columns.Count())
        it = m_rows.insert_or_assign(index, readFresh(row)).first;
    return it->second;
}

bool GridCore::isRead(long row) const { return m_rows.count(itemIndex(row)) != 0; }

// The buffer is left alone, so a pending edit survives. m_order stays too, as the starting order
// for the next stable sort.
void GridCore::dropRows()
{
    m_rows.clear();
    m_sortCache.clear();
    // The values may have changed: the keys sort the rows again.
    m_sortedBy.clear();
    m_orderDirty = !sortKeys.keys().empty();
}

// The order is not marked dirty: the row keeps its place even if its sort value changed.
void GridCore::dropRow(long row)
{
    m_rows.erase(itemIndex(row));
    m_sortCache.clear();
}

// Opens the row for editing, or returns the buffer already open for it. Another row's pending edit
// is committed first, since there is room for one.
GridRowData& GridCore::buffer(long row)
{
    if (m_bufferRow != row) {
        if (m_bufferRow != 0)
            commit();
        GridRowData copy = (row >= 1 && row <= m_itemCount) ? rowData(row) : GridRowData(columns.Count(), itemIndex(row), &columns);
        m_buffer = copy;
        m_bufferRow = row;
        // The index is kept beside the shown row because a sort can move the row while the edit is
        // pending.
        m_bufferItem = itemIndex(row);
        // Opening alone changes nothing, so a commit without an edit raises no event.
        m_dirty = false;
    }
    if (m_buffer.ColumnCount() != columns.Count())
        m_buffer.resize(columns.Count());
    return m_buffer;
}

void GridCore::discard()
{
    m_bufferRow = 0;
    m_bufferItem = 0;
    m_dirty = false;
    m_buffer = GridRowData();
}

bool GridCore::commit()
{
    if (m_bufferRow == 0)
        return true;
    const long row = m_bufferRow;
    if (!m_dirty) {
        discard();
        return true;
    }
    // The buffer is copied and emptied before the handler runs. A handler that calls back into
    // commit then finds nothing pending, instead of handing the same row over twice.
    GridRowData values = m_buffer;
    const long index = m_bufferItem;
    discard();
    bool ok = true;
    if (row <= m_itemCount) {
        ok = guarded([&] {
            if (events.UnboundUpdate)
                events.UnboundUpdate(index, values);
        });
        // Dropped after a failure as well, so the next read shows what the window holds and not
        // the refused edit.
        m_rows.erase(index);
        m_sortCache.clear();
        if (onRowChanged)
            onRowChanged(row);
    } else {
        values.setRowIndex(m_itemCount + 1);
        ok = guarded([&] {
            if (events.UnboundAddNew)
                events.UnboundAddNew(values);
        });
        if (ok) {
            // The new row becomes a row of the grid; a handler that set the
            // count itself has already counted it.
            if (m_itemCount < row) {
                ++m_itemCount;
                // The new row stays at the bottom, whatever the sort keys say, until the next
                // sort.
                if (!m_order.empty())
                    m_order.push_back(m_itemCount);
            }
            // rowData may have cached an empty row for the new-row line under this same index.
            m_rows.erase(m_itemCount);
            m_sortCache.clear();
            if (onRowAppended)
                onRowAppended();
            else if (onRowsReset)
                onRowsReset();
        } else if (onRowChanged) {
            onRowChanged(row);
        }
    }
    return ok;
}

bool GridCore::deleteRows(std::vector<long> rows)
{
    // From the bottom up, a deletion leaves the shown numbers of the remaining rows valid.
    // Duplicates must go, or the second one would delete the row that moved up.
    std::sort(rows.begin(), rows.end(), std::greater<long>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (m_bufferRow != 0)
        discard();
    bool ok = true;
    for (long row : rows) {
        if (row < 1 || row > m_itemCount)
            continue;
        const long index = itemIndex(row);
        if (!guarded([&] {
                if (events.UnboundDelete)
                    events.UnboundDelete(index);
            })) {
            ok = false;
            break;
        }
        --m_itemCount;
        // Indexes above the deleted one move down. With m_order {3, 1, 2}, deleting shown row 2
        // (index 1) leaves {3, 2}, which becomes {2, 1}.
        if (!m_order.empty()) {
            m_order.erase(m_order.begin() + (row - 1));
            for (long& i : m_order)
                if (i > index)
                    --i;
        }
    }
    // The cached rows are keyed by the old indexes.
    m_rows.clear();
    m_sortCache.clear();
    if (onRowsReset)
        onRowsReset();
    return ok;
}

void GridCore::report(long number, const QString& description)
{
    bool show = true;
    if (events.Error) {
        try {
            events.Error(number, description, show);
        } catch (...) {
        }
    }
    if (show && onShowError)
        onShowError(number, description);
}

void GridCore::columnsChanged(bool structure)
{
    if (structure)
        m_sortCache.clear();
    if (onColumnsChanged)
        onColumnsChanged(structure);
}

void GridCore::sortKeysChanged()
{
    // With keys left, m_order is kept so that the next sort starts from the order shown.
    if (sortKeys.keys().empty()) {
        // No keys: the rows go back to their natural order.
        m_order.clear();
        m_sortedBy.clear();
    }
    m_orderDirty = true;
    if (onRowsReset)
        onRowsReset();
}

// Keys may have been added without any lookup since; sorting now applies the leaving key's order
// before it is gone.
void GridCore::sortKeyRemoving() { ensureOrder(); }

void GridCore::ensureOrder() const
{
    if (m_orderDirty)
        sortNow();
}

void GridCore::resort()
{
    // Otherwise sortNow would take the rows as sorted already and return.
    m_sortedBy.clear();
    sortNow();
}

GridCore::SortValue GridCore::toSortValue(const QVariant& v)
{
    SortValue s;
    if (IsEmptyValue(v))
        return s;
    bool ok = false;
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::Double: d = v.toDouble(); ok = true; break;
    case QMetaType::Int: d = v.toInt(); ok = true; break;
    case QMetaType::LongLong: d = double(v.toLongLong()); ok = true; break;
    case QMetaType::QString: d = v.toString().trimmed().toDouble(&ok); break;
    default: d = v.toDouble(&ok); break;
    }
    if (ok) {
        s.kind = 1;
        s.number = d;
    } else {
        s.kind = 2;
        s.text = v.toString();
    }
    return s;
}

// Fills the columns not cached yet in one pass, so several keys cost one read per row. Rows read
// here are not added to m_rows, which keeps a long sort from filling the cache.
void GridCore::fillSortColumns(const std::vector<int>& wanted) const
{
    std::vector<int> missing;
    for (int c : wanted)
        if (c >= 1 && c <= columns.Count() && !m_sortCache.count(c) &&
            std::find(missing.begin(), missing.end(), c) == missing.end())
            missing.push_back(c);
    if (missing.empty())
        return;
    std::vector<std::vector<SortValue>*> targets;
    for (int c : missing) {
        m_sortCache[c].resize(static_cast<size_t>(m_itemCount));
        targets.push_back(&m_sortCache[c]);
    }
    for (long index = 1; index <= m_itemCount; ++index) {
        if (events.SortValue) {
            for (size_t k = 0; k < missing.size(); ++k) {
                // Stays empty when the handler throws, so the row sorts like one without a value.
                QVariant v;
                try {
                    v = events.SortValue(index, missing[k]);
                } catch (...) {
                }
                (*targets[k])[static_cast<size_t>(index - 1)] = toSortValue(v);
            }
        } else {
            // Without a sort value handler the whole row is read once.
            // A row read already is used where it is, not copied.
            auto it = m_rows.find(index);
            GridRowData fresh;
            const GridRowData* data = &fresh;
            if (it != m_rows.end()) {
                data = &it->second;
            } else {
                fresh = GridRowData(columns.Count(), index, &columns);
                if (events.UnboundReadData) {
                    ++readCalls;
                    try {
                        events.UnboundReadData(index, fresh);
                    } catch (...) {
                    }
                }
            }
            for (size_t k = 0; k < missing.size(); ++k)
                (*targets[k])[static_cast<size_t>(index - 1)] = toSortValue(data->Value(missing[k]));
        }
    }
}

// Needs fillSortColumns first: a column not filled would come back empty, and sortNow indexes it
// by row.
const std::vector<GridCore::SortValue>& GridCore::sortColumn(int column) const { return m_sortCache[column]; }

void GridCore::sortNow() const
{
    // Cleared first, because the handlers called below may ask for a row and would start the sort
    // again through ensureOrder.
    m_orderDirty = false;
    const auto& keys = sortKeys.keys();
    if (keys.empty()) {
        m_order.clear();
        m_sortedBy.clear();
        return;
    }
    // Rows sorted by more keys are sorted by their leading ones already.
    if (keys.size() <= m_sortedBy.size() &&
        std::equal(keys.begin(), keys.end(), m_sortedBy.begin(), [](const auto& a, const auto& b) {
            return a.column == b.column && a.direction == b.direction;
        }))
        return;
    std::vector<int> wanted;
    for (const auto& k : keys)
        wanted.push_back(k.column);
    fillSortColumns(wanted);
    if (m_order.empty()) {
        m_order.resize(static_cast<size_t>(m_itemCount));
        std::iota(m_order.begin(), m_order.end(), 1L);
    }
    std::vector<std::pair<const std::vector<SortValue>*, int>> cols;
    for (const auto& k : keys)
        if (k.column >= 1 && k.column <= columns.Count())
            cols.emplace_back(&sortColumn(k.column), k.direction);
    if (cols.empty())
        return;
    auto compareValues = [](const SortValue& x, const SortValue& y) {
        // Numbers come before text when ascending, and after it when descending.
        if (x.kind != y.kind)
            return x.kind < y.kind ? -1 : 1;
        if (x.kind == 1)
            return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
        if (x.kind == 2)
            return x.text.compare(y.text, Qt::CaseInsensitive);
        return 0;
    };
    // The first key travels with the row, so that most comparisons read
    // memory in order; the others are looked up on a tie.
    struct Entry {
        double number;
        int kind;
        long index;
    };
    const auto& firstValues = *cols.front().first;
    std::vector<Entry> entries;
    entries.reserve(m_order.size());
    for (long index : m_order) {
        const SortValue& v = firstValues[static_cast<size_t>(index - 1)];
        entries.push_back({v.number, v.kind, index});
    }
    const int firstDirection = cols.front().second;
    auto compare = [&](const Entry& a, const Entry& b) {
        int c = 0;
        if (a.kind != b.kind)
            c = a.kind < b.kind ? -1 : 1;
        else if (a.kind == 1)
            c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        else if (a.kind == 2)
            c = compareValues(firstValues[static_cast<size_t>(a.index - 1)], firstValues[static_cast<size_t>(b.index - 1)]);
        // Descending tests c > 0 instead of negating the ascending answer, so that equal rows give
        // false both ways, as stable_sort requires.
        if (c != 0)
            return firstDirection < 0 ? c > 0 : c < 0;
        for (size_t k = 1; k < cols.size(); ++k) {
            const auto& values = *cols[k].first;
            c = compareValues(values[static_cast<size_t>(a.index - 1)], values[static_cast<size_t>(b.index - 1)]);
            if (c != 0)
                return cols[k].second < 0 ? c > 0 : c < 0;
        }
        return false;
    };
    // Stable from the order shown, so that dropping a tie-break key keeps
    // the order it gave.
    std::stable_sort(entries.begin(), entries.end(), compare);
    for (size_t i = 0; i < entries.size(); ++i)
        m_order[i] = entries[i].index;
    m_sortedBy = keys;
    // A pending edit stays with its row wherever the row went.
    if (m_bufferRow >= 1 && m_bufferRow <= m_itemCount) {
        // With m_order {3, 1, 2} and m_bufferItem 1, the edit moves to shown row 2. An edit on the
        // new-row line lies past the count and stays put.
        const auto it = std::find(m_order.begin(), m_order.end(), m_bufferItem);
        if (it != m_order.end())
            m_bufferRow = static_cast<long>(it - m_order.begin()) + 1;
    }
}

} // namespace corvana
