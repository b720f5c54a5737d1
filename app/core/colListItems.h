#pragma once
// A keyed collection of list items (key = HiddenValue), in insertion order.
#include "clsListItem.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class colListItems {
public:
    // Adds an item; throws CorvanaError 457 when the key is already present
    // (nothing is added then).
    clsListItem* Add(const QString& displayValue, const QString& hiddenValue);
    // By position (from 1) or by key; null when there is no such item.
    clsListItem* Item(int32_t position) const;
    clsListItem* Item(const QString& key) const;
    int32_t count() const { return static_cast<int32_t>(m_items.size()); }
    // Throws CorvanaError 9 (position) or 5 (key) for an unknown index.
    void Remove(int32_t position);
    void Remove(const QString& key);

    // The items in insertion order.
    std::vector<clsListItem*> NewEnum() const;

private:
    struct Entry {
        QString key;  // the key it was added under
        std::unique_ptr<clsListItem> item;
    };
    std::vector<Entry> m_items;
    QHash<QString, clsListItem*> m_byKey;
};
