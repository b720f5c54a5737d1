#pragma once
// The state of an unbound grid that does not depend on a view: row count,
// the order rows are shown in, the rows read so far, the edit buffer of one
// row, commits, deletes and sorting.  The widget and the recording double
// both keep their rows through it, so they answer the windows alike.
#include "Grid.h"

#include <set>
#include <unordered_map>

namespace corvana {

class GridCore : public GridObserver {
public:
    GridCore();
    ~GridCore() override = default;

    GridEvents events;
    GridColumns columns{this};
    GridSortKeys sortKeys{this};
    GridFormatStyles styles;

    // Owner hooks.
    std::function<void()> onRowsReset;            // count or order changed
    std::function<void()> onRowAppended;          // the new-row line became a row
    std::function<void(long row)> onRowChanged;   // one shown row changed (0: all)
    std::function<void(bool structure)> onColumnsChanged;
    std::function<void(long number, const QString& description)> onShowError;

    // Rows.
    long itemCount() const { return m_itemCount; }
    void setItemCount(long count);
    bool allowAddNew = false;
    long shownRows() const { return m_itemCount + (allowAddNew ? 1 : 0); }
    bool isNewRow(long row) const { return allowAddNew && row == m_itemCount + 1; }
    long itemIndex(long row) const;   // shown row -> unbound row index
    // The row as shown: the edit buffer for the row being edited, else what
    // the read handler gave (read now when not read yet).
    const GridRowData& rowData(long row);
    GridRowData readFresh(long row);
    bool isRead(long row) const;
    void dropRows();                  // forget every row read
    void dropRow(long row);
    mutable long readCalls = 0;       // how often the read handler ran

    // Edit buffer.
    long bufferRow() const { return m_bufferRow; }
    bool dirty() const { return m_dirty; }
    GridRowData& buffer(long row);    // starts buffering the row when needed
    void markDirty() { m_dirty = true; }
    bool commit();                    // hands the buffer back; false on failure
    void discard();

    bool deleteRows(std::vector<long> rows);

    // Sorting: the order is brought up to date when rows are next asked for
    // (resort() does it now).
    void resort();
    void invalidateOrder() { m_orderDirty = true; }

    // Runs a window handler; an exception is reported through Error.
    template <class F>
    bool guarded(F&& f)
    {
        try {
            f();
            return true;
        } catch (const CorvanaError& e) {
            report(e.number(), e.description());
        } catch (const std::exception& e) {
            report(5, QString::fromUtf8(e.what()));
        } catch (...) {
            report(5, QStringLiteral("Unknown error"));
        }
        return false;
    }
    void report(long number, const QString& description);

    // GridObserver
    void columnsChanged(bool structure) override;
    void sortKeysChanged() override;
    void sortKeyRemoving() override;

private:
    struct SortValue {
        int kind = 0;   // 0 empty, 1 number, 2 text
        double number = 0;
        QString text;
    };
    static SortValue toSortValue(const QVariant& v);
    const std::vector<SortValue>& sortColumn(int column) const;
    void fillSortColumns(const std::vector<int>& columns) const;
    void sortNow() const;

    void ensureOrder() const;
    long m_itemCount = 0;
    mutable std::vector<long> m_order;   // shown row - 1 -> row index; empty: natural order
    mutable bool m_orderDirty = false;
    mutable std::vector<GridSortKeys::Key> m_sortedBy;   // the keys m_order follows
    std::unordered_map<long, GridRowData> m_rows;   // by row index
    mutable std::unordered_map<int, std::vector<SortValue>> m_sortCache;
    mutable long m_bufferRow = 0;   // shown row of the buffer; follows its row when the order changes
    long m_bufferItem = 0;          // row index of the buffered row
    bool m_dirty = false;
    GridRowData m_buffer;
};

} // namespace corvana
