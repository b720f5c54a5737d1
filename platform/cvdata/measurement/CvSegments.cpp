#include "CvSegments.h"

#include <algorithm>

#include "CvCollections.h"

namespace cvmeas {

using cvdata::kUndefinedValue;

void CvSubrangeTrace::offer(int32_t point, double frequency, double level)
{
    if (level >= kUndefinedValue)
        return;
    m_levels = true;
    if (m_point < 0 || level > m_level) {
        m_point = point;
        m_frequency = frequency;
        m_level = level;
    }
}

void CvSubrangeTrace::offerRange(const double* frequencies, const cvdata::CvScanColumn& levels, int32_t from, int32_t to)
{
    // offer() in turn, with the state in locals: a full replot runs this
    // over every point of every curve.  Rows beyond the column's count hold
    // no value: nothing to offer there.
    to = std::min(to, levels.count);
    const double* v = levels.values;
    int32_t point = m_point;
    double best = m_level;
    bool any = m_levels;
    for (int32_t i = from; i < to; ++i) {
        const double level = v[i];
        if (level >= kUndefinedValue)
            continue;
        any = true;
        if (point < 0 || level > best) {
            point = i;
            best = level;
        }
    }
    m_levels = any;
    if (point != m_point) {
        m_point = point;
        m_level = best;
        m_frequency = frequencies[point];
    }
}

CvSubrangeTraces::CvSubrangeTraces(int curves)
{
    m_items.reserve(size_t(std::max(0, curves)));
    for (int i = 0; i < curves; ++i)
        m_items.push_back(std::make_shared<CvSubrangeTrace>());
}

CvPtr<cvdata::ICvSubrangeTrace> CvSubrangeTraces::Item(int32_t curve) const
{
    cvdata::CheckIndex(curve, Count(), "SubrangeTraces.Item");
    return m_items[size_t(curve - 1)];
}

CvSubrange::CvSubrange(double start, double stop, bool includesStop, int curves)
    : m_start(start), m_stop(stop), m_includesStop(includesStop),
      m_traces(std::make_shared<CvSubrangeTraces>(curves))
{
}

void CvSubrange::Reset()
{
    m_hasData = false;
    m_lastIndex = -1;
    for (int c = 0; c < m_traces->Count(); ++c)
        m_traces->at(c).reset();
}

int32_t CvSubrange::ReadTraceData(int32_t index, const std::vector<double>& row, bool restart)
{
    if (row.empty())
        return 0;
    const double f = row[0];
    if (f < m_start)
        return 0;
    if (f > m_stop || (f == m_stop && !m_includesStop))
        return 2;
    if (restart && index <= m_lastIndex)
        Reset();
    m_hasData = true;
    m_lastIndex = std::max(m_lastIndex, index);
    const int curves = std::min<int>(m_traces->Count(), int(row.size()) - 1);
    for (int c = 0; c < curves; ++c)
        m_traces->at(c).offer(index, f, row[size_t(c + 1)]);
    return 1;
}

void CvSubrange::feed(const cvdata::CvScanColumns& data, int32_t from, int32_t to, bool restart)
{
    if (from >= to)
        return;
    if (restart && from <= m_lastIndex)
        Reset();
    m_hasData = true;
    m_lastIndex = std::max(m_lastIndex, to - 1);
    const int curves = std::min<int>(m_traces->Count(), data.columnCount() - 1);
    const double* freq = data.columns.front().values;
    for (int c = 0; c < curves; ++c)
        m_traces->at(c).offerRange(freq, data.columns[size_t(c + 1)], from, to);
}

CvPtr<cvdata::ICvSubrange> CvSubrangeList::Item(int32_t index) const
{
    cvdata::CheckIndex(index, Count(), "SubrangeList.Item");
    return m_items[size_t(index - 1)];
}

CvPtr<cvdata::ICvSubrange> CvSubrangeList::Add(int32_t index, double start, double stop, bool includesStop,
                                                int16_t curves, const QString& /*name*/)
{
    auto s = std::make_shared<CvSubrange>(start, stop, includesStop, curves);
    // The index names the position; the callers add in order.
    if (index >= 1 && index <= Count())
        m_items.insert(m_items.begin() + (index - 1), s);
    else
        m_items.push_back(s);
    return s;
}

int32_t CvSubrangeList::FeedTraceData(const cvdata::CvScanColumns& data, int32_t first, int32_t last, bool restart)
{
    if (last < 0 || last >= data.rows)
        last = data.rows - 1;
    first = std::max(first, 0);
    if (first <= last && !data.columns.empty()) {
        // Each segment's points by binary search from where the one before
        // ended; the points between segments are passed over.
        const double* freq = data.columns.front().values;
        const double* const end = freq + last + 1;
        const double* p = freq + first;
        for (const auto& s : m_items) {
            if (p == end)
                break;
            p = std::lower_bound(p, end, s->StartFrequency());
            const double* q = s->IncludesStop() ? std::upper_bound(p, end, s->StopFrequency())
                                                : std::lower_bound(p, end, s->StopFrequency());
            s->feed(data, int32_t(p - freq), int32_t(q - freq), restart);
            p = q;
        }
    }
    return Refresh();
}

int32_t CvSubrangeList::Refresh()
{
    int32_t n = 0;
    for (const auto& s : m_items)
        if (s->HasData())
            ++n;
    return n;
}

} // namespace cvmeas
