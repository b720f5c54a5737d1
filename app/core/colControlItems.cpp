/*
 * Owns a container's rows in a vector and hands out plain pointers, which stay good while the
 * vector grows or shifts and die when their row is removed. Positions count from 1. The vertical
 * order lives in the rows' own links: Remove repairs them, and Clear empties the collection
 * through it.
 */
#include "colControlItems.h"

#include "CorvanaError.h"

namespace {

[[noreturn]] void outOfRange(const char* member)
{
    throw corvana::CorvanaError(9, QStringLiteral("Subscript out of range"),
                                QStringLiteral("colControlItems.") + QLatin1String(member));
}

} // namespace

void colControlItems::Clear()
{
    while (count() > 0) {
        Item(1)->Clear();
        Remove(1);
    }
}

clsControlItem* colControlItems::Add(clsControlItem* nextRow, clsControlItem* previousRow,
                                     const LayoutControlPtr& firstControl, int32_t position)
{
    if (position != -1 && (position < 1 || position > count() + 1))
        outOfRange("Add");
    auto row = std::make_unique<clsControlItem>();
    row->setNextControl(nextRow);
    row->setPreviousControl(previousRow);
    row->Add(firstControl);
    clsControlItem* added = row.get();
    // With 3 rows, position 1 inserts before index 0 and position 4 appends, just as -1 does.
    if (position == -1)
        m_rows.push_back(std::move(row));
    else
        m_rows.insert(m_rows.begin() + (position - 1), std::move(row));
    return added;
}

clsControlItem* colControlItems::Item(int32_t index) const
{
    if (index < 1 || index > count())
        outOfRange("Item");
    return m_rows[static_cast<size_t>(index - 1)].get();
}

void colControlItems::Remove(int32_t index)
{
    clsControlItem* row = Item(index);
    // Joins the neighbours across the gap while the row still exists; erasing first would leave
    // them pointing at a destroyed row.
    if (row->NextControl())
        row->NextControl()->setPreviousControl(row->PreviousControl());
    if (row->PreviousControl())
        row->PreviousControl()->setNextControl(row->NextControl());
    m_rows.erase(m_rows.begin() + (index - 1));
}

std::vector<clsControlItem*> colControlItems::NewEnum() const
{
    std::vector<clsControlItem*> rows;
    rows.reserve(m_rows.size());
    for (const auto& r : m_rows)
        rows.push_back(r.get());
    return rows;
}
