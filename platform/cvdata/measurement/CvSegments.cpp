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
        m_frequencyDue = false;
    }
}

namespace {

// A representative being worked out: offer() with the state in locals.
// taken tells that a point was taken, which may be the point already held
// with a higher level than before (its level rose since it was fed).
struct Hold {
    int32_t point;
    double level;
    bool levels;
    bool taken = false;

    void take(int32_t i, double l)
    {
        point = i;
        level = l;
        taken = true;
    }
    void walk(const double* v, int32_t from, int32_t to)
    {
        for (int32_t i = from; i < to; ++i) {
            const double level = v[i];
            if (level >= kUndefinedValue)
                continue;
            levels = true;
            if (point < 0 || level > this->level)
                take(i, level);
        }
    }
};

} // namespace

void CvSubrangeTrace::offerRange(const cvdata::CvScanColumn& levels, int32_t from, int32_t to)
{
    // offer() in turn; a full replot runs this over every point of every
    // curve.  Rows beyond the column's count hold no value: nothing to offer
    // there.  Where the column keeps its block maxima, a whole block counts
    // as one offer of its maximum (the first point reaching it, so ties go
    // to the earliest point as offer() gives them) and only the points of
    // the blocks at either end are read.
    using cvdata::CvBlockMax;
    constexpr int32_t B = cvdata::kScanBlockPoints;
    to = std::min(to, levels.count);
    const double* v = levels.values;
    Hold h{m_point, m_level, m_levels};
    if (levels.blocks && from >= 0 && to - from >= B) {
        const int32_t b0 = (from + B - 1) / B, b1 = to / B;
        h.walk(v, from, b0 * B);
        for (int32_t b = b0; b < b1; ++b) {
            const CvBlockMax& m = levels.blocks[b];
            if (m.point >= 0) {
                h.levels = true;
                if (h.point < 0 || m.level > h.level)
                    h.take(m.point, m.level);
            } else if (m.point == CvBlockMax::kUnordered) {
                h.walk(v, b * B, (b + 1) * B);
            }
        }
        from = std::max(from, b1 * B);
    }
    h.walk(v, from, to);
    m_levels = h.levels;
    if (h.taken) {
        m_point = h.point;
        m_level = h.level;
        m_frequencyDue = true;
    }
}

CvSubrangeTraces::CvSubrangeTraces(int curves) : m_items(size_t(std::max(0, curves)))
{
}

CvPtr<cvdata::ICvSubrangeTrace> CvSubrangeTraces::Item(int32_t curve) const
{
    cvdata::CheckIndex(curve, Count(), "SubrangeTraces.Item");
    // Shares the ownership of the whole set; the caller reads the curve
    // through its const members only.
    return CvPtr<cvdata::ICvSubrangeTrace>(shared_from_this(), const_cast<CvSubrangeTrace*>(&m_items[size_t(curve - 1)]));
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
    for (int c = 0; c < curves; ++c)
        m_traces->at(c).offerRange(data.columns[size_t(c + 1)], from, to);
}

void CvSubrange::takeFrequencies(const double* frequencies)
{
    for (int c = 0; c < m_traces->Count(); ++c)
        m_traces->at(c).takeFrequency(frequencies);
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

namespace {

// A hint the optimiser keeps (it may drop a loop of plain prefetches, which
// change nothing it can see).
inline void prefetch(const double* p)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*p));
#else
    __builtin_prefetch(p);
#endif
}

// Asks for the points a segment's feed reads one by one from a column that
// keeps block maxima: those before its first whole block and after its last
// (see offerRange).  Between them lie only whole blocks, so the points are
// not fetched in sequence and each end would otherwise wait for memory.
void prefetchEnds(const cvdata::CvScanColumn& column, int32_t from, int32_t to)
{
    constexpr int32_t B = cvdata::kScanBlockPoints;
    constexpr int32_t line = 64 / int32_t(sizeof(double));
    to = std::min(to, column.count);
    if (!column.blocks || from >= to)
        return;
    const int32_t head = std::min(to, (from + B - 1) / B * B);
    const int32_t tail = std::max(head, to / B * B);
    for (int32_t i = from; i < head; i += line)
        prefetch(column.values + i);
    for (int32_t i = tail; i < to; i += line)
        prefetch(column.values + i);
}

// The first of the ascending values [p, end) at which `reached` turns true
// (false before, true from there on; end if it never does), looked for
// first at p + guess and
// then in steps that double away from it: a segment ends near where the one
// before would have ended had it been as wide, so the search reads a few
// neighbouring values instead of halving the whole remaining column.
template <class Reached>
const double* searchNear(const double* p, const double* end, ptrdiff_t guess, Reached reached)
{
    const ptrdiff_t n = end - p;
    const ptrdiff_t g = std::clamp<ptrdiff_t>(guess, 0, n);
    auto notYet = [&](double v) { return !reached(v); };
    if (g == n || reached(p[g])) {
        ptrdiff_t found = g, step = 1;
        for (;;) {
            const ptrdiff_t t = found - step;
            if (t < 0)
                return std::partition_point(p, p + found, notYet);
            if (!reached(p[t]))
                return std::partition_point(p + t + 1, p + found, notYet);
            found = t;
            step *= 2;
        }
    }
    ptrdiff_t before = g, step = 1;
    for (;;) {
        const ptrdiff_t t = before + step;
        if (t >= n)
            return std::partition_point(p + before + 1, end, notYet);
        if (reached(p[t]))
            return std::partition_point(p + before + 1, p + t, notYet);
        before = t;
        step *= 2;
    }
}

} // namespace

int32_t CvSubrangeList::FeedTraceData(const cvdata::CvScanColumns& data, int32_t first, int32_t last, bool restart)
{
    if (last < 0 || last >= data.rows)
        last = data.rows - 1;
    first = std::max(first, 0);
    if (first <= last && !data.columns.empty()) {
        // Each segment's points searched for from where the one before
        // ended; the points between segments are passed over.  A segment is
        // fed a few segments after it was found, so that the points it
        // reads one by one have been asked for meanwhile.
        const double* freq = data.columns.front().values;
        const double* const end = freq + last + 1;
        const double* p = freq + first;
        struct Piece {
            CvSubrange* segment;
            int32_t from, to;
        };
        std::vector<Piece> pieces;
        pieces.reserve(m_items.size());
        constexpr ptrdiff_t ahead = 4;
        auto feed = [&](const Piece& piece) { piece.segment->feed(data, piece.from, piece.to, restart); };
        ptrdiff_t width = 0;
        for (const auto& s : m_items) {
            if (p == end)
                break;
            const double start = s->StartFrequency(), stop = s->StopFrequency();
            p = searchNear(p, end, 0, [start](double f) { return !(f < start); });
            const double* q = s->IncludesStop() ? searchNear(p, end, width, [stop](double f) { return stop < f; })
                                                : searchNear(p, end, width, [stop](double f) { return !(f < stop); });
            width = q - p;
            if (end - q > ahead * width)
                prefetch(q + ahead * width);
            for (size_t c = 1; c < data.columns.size(); ++c)
                prefetchEnds(data.columns[c], int32_t(p - freq), int32_t(q - freq));
            pieces.push_back({s.get(), int32_t(p - freq), int32_t(q - freq)});
            if (ptrdiff_t(pieces.size()) > ahead)
                feed(pieces[pieces.size() - 1 - ahead]);
            p = q;
        }
        for (size_t k = size_t(std::max<ptrdiff_t>(0, ptrdiff_t(pieces.size()) - ahead)); k < pieces.size(); ++k)
            feed(pieces[k]);
        // The frequencies of the new representatives, read together: each
        // lies inside a segment's whole blocks, where nothing else reads.
        for (const Piece& piece : pieces)
            piece.segment->takeFrequencies(freq);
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
