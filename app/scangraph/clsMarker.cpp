/*
 * Holds markers in a vector in insertion order and finds them by a position from 1 or by an
 * optional key. positionOf turns a key into such a position, with 0 for none, and the keyed forms
 * of Item and Remove build on it.
 */
#include "clsMarker.h"

#include <CorvanaError.h>

namespace scangraph {

clsMarker& colMarkers::Add(const QString& key)
{
    if (!key.isEmpty() && positionOf(key) > 0)
        throw corvana::CorvanaError(457, key, QStringLiteral("colMarkers.Add"));
    // Each marker has its own heap allocation, so the reference returned here outlives later
    // growth of the vector.
    m_items.push_back({key, std::make_unique<clsMarker>()});
    return *m_items.back().marker;
}

int colMarkers::positionOf(const QString& key) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].key == key)
            return int(i) + 1;
    return 0;
}

clsMarker& colMarkers::Item(int index)
{
    return const_cast<clsMarker&>(static_cast<const colMarkers*>(this)->Item(index));
}

const clsMarker& colMarkers::Item(int index) const
{
    if (index < 1 || index > count())
        throw corvana::CorvanaError(9, QString::number(index), QStringLiteral("colMarkers.Item"));
    return *m_items[size_t(index - 1)].marker;
}

clsMarker& colMarkers::Item(const QString& key)
{
    // An empty key counts as not found; positionOf would match the first marker added without one.
    const int p = key.isEmpty() ? 0 : positionOf(key);
    if (p == 0)
        throw corvana::CorvanaError(458, key, QStringLiteral("colMarkers.Item"));
    return *m_items[size_t(p - 1)].marker;
}

void colMarkers::Remove(int index)
{
    // Called for its range check, which throws before erase could get a bad iterator.
    Item(index);
    m_items.erase(m_items.begin() + (index - 1));
}

void colMarkers::Remove(const QString& key)
{
    Item(key);
    m_items.erase(m_items.begin() + (positionOf(key) - 1));
}

void colMarkers::Clear()
{
    while (count() >= 1)
        Remove(1);
}

} // namespace scangraph
