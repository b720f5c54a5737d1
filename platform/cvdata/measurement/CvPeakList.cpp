/*
 * Implements a peak list whose entries carry a prescan and a final result side by side. List and
 * entries share one state object; its mode decides which result the getters show and the setters
 * write, so switching the mode changes what the whole list shows without touching the entries.
 * Limits and reference offsets are not stored but asked for through functions in that state, which
 * may be unset. Edits report through its onChange.
 */
#include "CvPeakList.h"

#include "CvCollections.h"

namespace cvmeas {

double CvPeakEntry::Frequency() const
{
    // Until a final level exists the prescan frequency is shown, while Value is already undefined:
    // the entry has a place but no result yet.
    return finalMode() && hasFinal() ? finalFrequency : prescanFrequency;
}

void CvPeakEntry::setFrequency(double hz)
{
    if (finalMode())
        finalFrequency = hz;
    else
        prescanFrequency = hz;
    changed();
}

double CvPeakEntry::Value() const
{
    return finalMode() ? finalLevel : prescanLevel;
}

void CvPeakEntry::setValue(double value)
{
    if (finalMode())
        finalLevel = value;
    else
        prescanLevel = value;
    changed();
}

int32_t CvPeakEntry::LisnPhase() const
{
    return finalMode() && hasFinal() ? finalPhase : prescanPhase;
}

void CvPeakEntry::setLisnPhase(int32_t p)
{
    if (finalMode())
        finalPhase = p;
    else
        prescanPhase = p;
    changed();
}

double CvPeakEntry::Limit() const
{
    const double f = Frequency();
    // No frequency or no limit function means no limit, which in turn makes Delta undefined.
    if (f >= kUndefinedValue || !m_state->limitOf)
        return kUndefinedValue;
    return m_state->limitOf(m_trace, f);
}

double CvPeakEntry::Delta() const
{
    const double v = Value(), l = Limit();
    if (v >= kUndefinedValue || l >= kUndefinedValue)
        return kUndefinedValue;
    return v - l;
}

double CvPeakEntry::ReferenceOffset() const
{
    const double v = Value();
    if (v >= kUndefinedValue || !m_state->referenceOffsetOf)
        return kUndefinedValue;
    return m_state->referenceOffsetOf(m_trace, Frequency(), v);
}

CvPtr<cvdata::ICvPoint> CvPeakList::Item(int32_t index) const
{
    cvdata::CheckIndex(index, Count(), "PeakList.Item");
    return m_items[size_t(index - 1)];
}

CvPtr<CvPeakEntry> CvPeakList::make(double f, double v)
{
    auto e = std::make_shared<CvPeakEntry>(m_state);
    e->prescanFrequency = f;
    e->prescanLevel = v;
    // In final mode both results are filled, so the new peak is also complete in the prescan view.
    if (m_state->mode == 2) {
        e->finalFrequency = f;
        e->finalLevel = v;
    }
    return e;
}

// Sends no change notice and leaves both results undefined for the caller to fill in.
CvPtr<CvPeakEntry> CvPeakList::append()
{
    if (Count() >= kMaxEntries)
        cvdata::Raise(cvdata::err::ListFull, QString::number(kMaxEntries), QStringLiteral("PeakList.Add"));
    m_items.push_back(std::make_shared<CvPeakEntry>(m_state));
    return m_items.back();
}

CvPtr<cvdata::ICvPoint> CvPeakList::Add(double frequency, double value)
{
    if (Count() >= kMaxEntries)
        cvdata::Raise(cvdata::err::ListFull, QString::number(kMaxEntries), QStringLiteral("PeakList.Add"));
    m_items.push_back(make(frequency, value));
    if (m_state->onChange)
        m_state->onChange();
    return m_items.back();
}

CvPtr<cvdata::ICvPoint> CvPeakList::Insert(double frequency, double value, int32_t index)
{
    // One past the end is allowed and appends.
    cvdata::CheckIndex(index, Count() + 1, "PeakList.Insert");
    if (Count() >= kMaxEntries)
        cvdata::Raise(cvdata::err::ListFull, QString::number(kMaxEntries), QStringLiteral("PeakList.Insert"));
    auto e = make(frequency, value);
    m_items.insert(m_items.begin() + (index - 1), e);
    if (m_state->onChange)
        m_state->onChange();
    return e;
}

void CvPeakList::Remove(int32_t index)
{
    cvdata::CheckIndex(index, Count(), "PeakList.Remove");
    m_items.erase(m_items.begin() + (index - 1));
    if (m_state->onChange)
        m_state->onChange();
}

void CvPeakList::Clear()
{
    m_items.clear();
    if (m_state->onChange)
        m_state->onChange();
}

} // namespace cvmeas
