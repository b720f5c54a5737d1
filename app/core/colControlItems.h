#pragma once
// The rows of one container, owned here, linked from top to bottom through
// the rows' PreviousControl and NextControl.  Position 1 always holds the
// topmost row (the head); the other positions carry no order.
#include "clsControlItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class colControlItems {
public:
    colControlItems() = default;
    colControlItems(const colControlItems&) = delete;
    colControlItems& operator=(const colControlItems&) = delete;

    // Clears and removes the row at position 1 until none is left.
    void Clear();
    // A new row with the given links and first control, stored before
    // `position` (from 1), or at the end for -1.  The neighbours' links are
    // the caller's to set.  CorvanaError 9 for any other position outside
    // 1..count + 1.
    clsControlItem* Add(clsControlItem* nextRow, clsControlItem* previousRow, const LayoutControlPtr& firstControl,
                        int32_t position = -1);
    // The row at a position from 1; CorvanaError 9 outside.
    clsControlItem* Item(int32_t index) const;
    int32_t count() const { return static_cast<int32_t>(m_rows.size()); }
    // Unlinks the row from its neighbours, then drops it.  CorvanaError 9
    // outside 1..count.
    void Remove(int32_t index);
    // The rows in collection order.
    std::vector<clsControlItem*> NewEnum() const;

private:
    std::vector<std::unique_ptr<clsControlItem>> m_rows;
};
