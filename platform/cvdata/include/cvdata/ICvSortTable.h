#pragma once
#include "CvTypes.h"

namespace cvdata {

// A small table sorted by key columns.  Columns and rows from 1.
// ColumnMode 1 = numeric, 0 = text.
class ICvSortTable {
public:
    virtual ~ICvSortTable() = default;
    virtual int32_t ColumnCount() const = 0;
    virtual void setColumnCount(int32_t count) = 0;
    virtual int32_t ColumnMode(int32_t column) const = 0;
    virtual void setColumnMode(int32_t column, int32_t mode) = 0;
    virtual bool Descending(int32_t column) const = 0;
    virtual void setDescending(int32_t column, bool on) = 0;
    virtual void SetSortKey(int32_t key, int32_t column) = 0;
    virtual void AddRow(const QVariantList& values) = 0;
    virtual int32_t RowCount() const = 0;
    virtual void Sort() = 0;
    virtual QVariant Value(int32_t column, int32_t row) const = 0;
    virtual void Clear() = 0;
};

} // namespace cvdata
