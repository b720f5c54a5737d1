/*
 * Keeps list items in a vector, which owns them and gives their order, and in a hash that finds
 * the same items by key. Add and both forms of Remove change the two together; otherwise a lookup
 * by key could return a pointer to a deleted item.
 */
#include "colListItems.h"

#include "CorvanaError.h"

#include <algorithm>

clsListItem* colListItems::Add(const QString& displayValue, const QString& hiddenValue)
{
    if (m_byKey.contains(hiddenValue))
        throw corvana::CorvanaError(457, QStringLiteral("This key is already associated with an element of this collection"),
                                    QStringLiteral("colListItems.Add"));
    auto item = std::make_unique<clsListItem>();
    item->setDisplayValue(displayValue);
    item->setHiddenValue(hiddenValue);
    // Taken before the move empties the unique_ptr; the item keeps this address when the vector
    // reallocates.
    clsListItem* raw = item.get();
    m_items.push_back({hiddenValue, std::move(item)});
    m_byKey.insert(hiddenValue, raw);
    return raw;
}

clsListItem* colListItems::Item(int32_t position) const
{
    if (position < 1 || position > count())
        return nullptr;
    return m_items[static_cast<size_t>(position - 1)].item.get();
}

clsListItem* colListItems::Item(const QString& key) const
{
    return m_byKey.value(key, nullptr);
}

void colListItems::Remove(int32_t position)
{
    if (position < 1 || position > count())
        throw corvana::CorvanaError(9, QStringLiteral("Subscript out of range"), QStringLiteral("colListItems.Remove"));
    const auto it = m_items.begin() + (position - 1);
    // Goes first, since erasing destroys the stored key. The item's HiddenValue may have been
    // changed since Add, so it is not used here.
    m_byKey.remove(it->key);
    m_items.erase(it);
}

void colListItems::Remove(const QString& key)
{
    // The hash gives the item but not its place in the vector, hence the search.
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.key == key; });
    if (it == m_items.end())
        throw corvana::CorvanaError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("colListItems.Remove"));
    m_byKey.remove(key);
    m_items.erase(it);
}

std::vector<clsListItem*> colListItems::NewEnum() const
{
    std::vector<clsListItem*> out;
    out.reserve(m_items.size());
    for (const Entry& e : m_items)
        out.push_back(e.item.get());
    return out;
}
