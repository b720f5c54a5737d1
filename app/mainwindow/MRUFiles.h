#pragma once
// The list of at most four recently used files, newest first, and its
// place in the settings (section "MRUFiles").
#include <QString>
#include <QStringList>

namespace modUtility {

class MRUFiles {
public:
    static constexpr int kCapacity = 4;

    // The entries, newest first; LastIndex() = size - 1 (-1 when empty).
    const QStringList& Entries() const { return m_entries; }
    int LastIndex() const { return int(m_entries.size()) - 1; }

    // Index of the entry equal to the name (exact comparison), -1 when none.
    int Find(const QString& fileName) const;
    // Puts the file at the top: moved there (taking the given spelling) when
    // present, else inserted (the oldest falls out of a full list).
    void Add(const QString& fileName);
    // Removes the entry; an index outside the list changes nothing.
    void Remove(int index);

    // "Count" (a missing or non-numeric value reads 0) and the keys from
    // Count - 1 down to 0, each added at the top; empty keys are skipped.
    void Load();
    void Save() const;

private:
    QStringList m_entries;
};

} // namespace modUtility
