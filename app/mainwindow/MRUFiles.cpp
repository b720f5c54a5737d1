/*
 * Add is the one way entries get in, also for Load, so the list stays free of exact duplicates and
 * within kCapacity whatever the settings hold.
 */
#include "MRUFiles.h"

#include <modRegistry.h>
#include <modValueText.h>

#include <cmath>

namespace modUtility {

namespace {
const QString kSection = QStringLiteral("MRUFiles");
}

int MRUFiles::Find(const QString& fileName) const
{
    return int(m_entries.indexOf(fileName));
}

void MRUFiles::Add(const QString& fileName)
{
    const int index = Find(fileName);
    if (index >= 0)
        m_entries.removeAt(index);
    m_entries.prepend(fileName);
    while (m_entries.size() > kCapacity)
        m_entries.removeLast();
}

void MRUFiles::Remove(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}

void MRUFiles::Load()
{
    const double count = std::nearbyint(Val(modRegistry::ReadSetting(kSection, QStringLiteral("Count"), "0")));
    // A count outside 1 to 32767 reads as 0, and no keys are read.
    const int n = count > 0 && count <= 32767 ? int(count) : 0;
    // Counting down makes key 0 the last one added and so the newest. Entries already in the list
    // are not cleared; they sink below the loaded ones.
    for (int i = n - 1; i >= 0; --i) {
        const QString entry = modRegistry::ReadSetting(kSection, QString::number(i), QString());
        if (!entry.isEmpty())
            Add(entry);
    }
}

void MRUFiles::Save() const
{
    modRegistry::WriteSetting(kSection, QStringLiteral("Count"), QString::number(m_entries.size()));
    // Higher keys from an earlier, longer list are not deleted; "Count" keeps Load from reading
    // them.
    for (int i = 0; i < m_entries.size(); ++i)
        modRegistry::WriteSetting(kSection, QString::number(i), m_entries[i]);
}

} // namespace modUtility
