/*
 * Keeps the controls of one layout row sorted by design Left and gives access to them by positions
 * counted from 1.
 */
#include "clsControlItem.h"

#include "CorvanaError.h"

namespace {

[[noreturn]] void outOfRange(const char* member)
{
    throw corvana::CorvanaError(9, QStringLiteral("Subscript out of range"),
                                QStringLiteral("clsControlItem.") + QLatin1String(member));
}

} // namespace

void clsControlItem::Clear()
{
    while (count() > 0)
        Remove(1);
}

void clsControlItem::Add(const LayoutControlPtr& control)
{
    const int left = control->DesignLeft();
    auto at = m_controls.begin();
    // With Lefts 120, 600, 600, a control at 300 stops at the first 600 and becomes position 2,
    // while another 600 passes all three and goes last.
    while (at != m_controls.end() && (*at)->DesignLeft() <= left)
        ++at;
    m_controls.insert(at, control);
}

const LayoutControlPtr& clsControlItem::Control(int32_t index) const
{
    if (index < 1 || index > count())
        outOfRange("Control");
    return m_controls[static_cast<size_t>(index - 1)];
}

void clsControlItem::Remove(int32_t index)
{
    if (index < 1 || index > count())
        outOfRange("Remove");
    m_controls.erase(m_controls.begin() + (index - 1));
}

int clsControlItem::Top() const
{
    return m_controls.empty() ? 0 : m_controls.front()->DesignTop();
}
