/*
 * Declares a table that orders its rows by column modes, directions and key columns, all sized or
 * bounded by the column count.
 */
#pragma once
#include <QVariantList>
#include <vector>

#include "ICvSortTable.h"

namespace cvmeas {

// A small table sorted by key columns (stable), columns and rows from 1.
class CvSortTable final : public cvdata::ICvSortTable {
public:
    int32_t ColumnCount() const override { return m_columns; }
    void setColumnCount(int32_t count) override;
    int32_t ColumnMode(int32_t column) const override;
    void setColumnMode(int32_t column, int32_t mode) override;
    bool Descending(int32_t column) const override;
    void setDescending(int32_t column, bool on) override;
    void SetSortKey(int32_t key, int32_t column) override;
    void AddRow(const QVariantList& values) override;
    int32_t RowCount() const override { return int32_t(m_rows.size()); }
    void Sort() override;
    QVariant Value(int32_t column, int32_t row) const override;
    // Only the rows go; columns, modes, directions and keys stay for the next filling.
    void Clear() override { m_rows.clear(); }

private:
    void checkColumn(int32_t column, const char* source) const;
    int32_t m_columns = 0;
    // Indexed by column - 1 like m_descending; setColumnCount keeps both at m_columns entries.
    std::vector<int32_t> m_modes;
    std::vector<bool> m_descending;
    // 0 marks a position that has no column yet.
    std::vector<int32_t> m_keys; // key position -> column
    std::vector<QVariantList> m_rows;
};

} // namespace cvmeas
