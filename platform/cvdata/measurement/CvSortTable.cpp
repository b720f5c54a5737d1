/*
 * Keeps rows of variants and reorders them by a chain of key columns. The column count has to be
 * set first: it sizes the per-column modes and directions and is the upper bound of the column
 * checks. Modes, directions and keys set after that take effect only when Sort() runs, which
 * reorders the stored rows in place, so a row added later stays at the end until the next Sort().
 */
#include "CvSortTable.h"

#include <algorithm>

#include "CvCollections.h"

namespace cvmeas {

void CvSortTable::checkColumn(int32_t column, const char* source) const
{
    cvdata::CheckIndex(column, m_columns, source);
}

void CvSortTable::setColumnCount(int32_t count)
{
    if (count < 0)
        cvdata::Raise(cvdata::err::InvalidArgument, QString::number(count), QStringLiteral("SortTable.ColumnCount"));
    m_columns = count;
    m_modes.resize(size_t(count), 0);
    m_descending.resize(size_t(count), false);
    // Erasing closes the gap, so later keys move up: with keys {3, 1} and a new count of 2, column
    // 1 becomes the first key.
    std::erase_if(m_keys, [&](int32_t c) { return c > count; });
}

int32_t CvSortTable::ColumnMode(int32_t column) const
{
    checkColumn(column, "SortTable.ColumnMode");
    return m_modes[size_t(column - 1)];
}

void CvSortTable::setColumnMode(int32_t column, int32_t mode)
{
    checkColumn(column, "SortTable.ColumnMode");
    m_modes[size_t(column - 1)] = mode;
}

bool CvSortTable::Descending(int32_t column) const
{
    checkColumn(column, "SortTable.Descending");
    return m_descending[size_t(column - 1)];
}

void CvSortTable::setDescending(int32_t column, bool on)
{
    checkColumn(column, "SortTable.Descending");
    m_descending[size_t(column - 1)] = on;
}

void CvSortTable::SetSortKey(int32_t key, int32_t column)
{
    checkColumn(column, "SortTable.SetSortKey");
    if (key < 1 || key > m_columns)
        cvdata::Raise(cvdata::err::IndexOutOfRange, QString::number(key), QStringLiteral("SortTable.SetSortKey"));
    // Keys may be set in any order: setting key 2 to column 5 first gives {0, 5}, and Sort()
    // passes over the 0.
    if (size_t(key) > m_keys.size())
        m_keys.resize(size_t(key), 0);
    m_keys[size_t(key - 1)] = column;
}

void CvSortTable::AddRow(const QVariantList& values)
{
    QVariantList row = values;
    // Short rows are filled with empty variants, so Sort() and Value() can index by column without
    // a length check.
    while (row.size() < m_columns)
        row.append(QVariant());
    m_rows.push_back(std::move(row));
}

void CvSortTable::Sort()
{
    std::vector<int32_t> keys;
    for (int32_t k : m_keys)
        if (k >= 1)
            keys.push_back(k);
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QVariantList& a, const QVariantList& b) {
        for (int32_t c : keys) {
            const QVariant& x = a[c - 1];
            const QVariant& y = b[c - 1];
            int cmp;
            // Numeric comparison: a value that doesn't convert counts as 0.
            if (m_modes[size_t(c - 1)] == 1) {
                const double dx = x.toDouble(), dy = y.toDouble();
                cmp = dx < dy ? -1 : (dx > dy ? 1 : 0);
            } else {
                // Compared as text, "10" comes before "9".
                cmp = QString::compare(x.toString(), y.toString());
            }
            if (cmp != 0)
                return m_descending[size_t(c - 1)] ? cmp > 0 : cmp < 0;
        }
        return false;
    });
}

QVariant CvSortTable::Value(int32_t column, int32_t row) const
{
    checkColumn(column, "SortTable.Value");
    cvdata::CheckIndex(row, RowCount(), "SortTable.Value");
    return m_rows[size_t(row - 1)][column - 1];
}

} // namespace cvmeas
