#pragma once
// Frequency segments with the max-hold representative of each curve: the
// trace segments of the scan graph (one per pixel column) and the
// subranges of a measurement's peak search.
#include <memory>
#include <vector>

#include "ICvSubrange.h"
#include "ICvSubrangeList.h"
#include "ICvSubrangeTrace.h"
#include "ICvSubrangeTraces.h"

namespace cvmeas {

using cvdata::CvPtr;

class CvSubrangeTrace final : public cvdata::ICvSubrangeTrace {
public:
    double Frequency() const override { return m_frequency; }
    double Level() const override { return m_level; }
    int32_t PointIndex() const override { return m_point; }
    bool Levels() const override { return m_levels; }

    void reset()
    {
        m_frequency = cvdata::kUndefinedValue;
        m_level = cvdata::kUndefinedValue;
        m_point = -1;
        m_levels = false;
        m_frequencyDue = false;
    }
    // Keeps the highest level offered (max hold).
    void offer(int32_t point, double frequency, double level);
    // offer() for points from..to-1 of a level column, in turn, but the
    // frequency of a new representative is left to takeFrequency (a full
    // replot reads the frequencies of every segment's points together).
    void offerRange(const cvdata::CvScanColumn& levels, int32_t from, int32_t to);
    // The frequency of a representative offerRange chose.
    void takeFrequency(const double* frequencies)
    {
        if (m_frequencyDue) {
            m_frequency = frequencies[m_point];
            m_frequencyDue = false;
        }
    }
    void set(int32_t point, double frequency, double level, bool levels)
    { m_point = point; m_frequency = frequency; m_level = level; m_levels = levels; }

private:
    double m_frequency = cvdata::kUndefinedValue;
    double m_level = cvdata::kUndefinedValue;
    int32_t m_point = -1;
    bool m_levels = false;
    bool m_frequencyDue = false;
};

// The curves of a segment, side by side in one block of memory (a scan
// graph holds one segment per pixel column and reads them all per replot).
// A curve handed out keeps the whole set alive.
class CvSubrangeTraces final : public cvdata::ICvSubrangeTraces,
                               public std::enable_shared_from_this<CvSubrangeTraces> {
public:
    explicit CvSubrangeTraces(int curves);
    int32_t Count() const override { return int32_t(m_items.size()); }
    CvPtr<cvdata::ICvSubrangeTrace> Item(int32_t curve) const override;
    CvSubrangeTrace& at(int curve) { return m_items[size_t(curve)]; }

private:
    std::vector<CvSubrangeTrace> m_items;
};

class CvSubrange final : public cvdata::ICvSubrange {
public:
    CvSubrange(double start, double stop, bool includesStop, int curves);
    double StartFrequency() const override { return m_start; }
    double StopFrequency() const override { return m_stop; }
    bool IncludesStop() const override { return m_includesStop; }
    void setIncludesStop(bool on) override { m_includesStop = on; }
    bool HasData() const override { return m_hasData; }
    CvPtr<cvdata::ICvSubrangeTraces> Traces() const override { return m_traces; }
    void Reset() override;
    // Row: frequency, then one level per curve.  A restart that offers a
    // point at or before the last one taken (a new pass, a replot) clears
    // the segment first, so its representatives follow the data now held.
    using cvdata::ICvSubrange::ReadTraceData;
    int32_t ReadTraceData(int32_t index, const std::vector<double>& row, bool restart) override;

    bool contains(double f) const { return f >= m_start && (f < m_stop || (m_includesStop && f == m_stop)); }
    // ReadTraceData for points from..to-1 of the scan data, all inside the
    // segment, offered in turn (restart with the first); the frequencies of
    // new representatives follow with takeFrequencies.
    void feed(const cvdata::CvScanColumns& data, int32_t from, int32_t to, bool restart);
    void takeFrequencies(const double* frequencies);
    CvSubrangeTraces& traces() { return *m_traces; }

private:
    double m_start, m_stop;
    bool m_includesStop;
    bool m_hasData = false;
    int32_t m_lastIndex = -1;
    CvPtr<CvSubrangeTraces> m_traces;
};

class CvSubrangeList final : public cvdata::ICvSubrangeList {
public:
    int32_t Count() const override { return int32_t(m_items.size()); }
    CvPtr<cvdata::ICvSubrange> Item(int32_t index) const override;
    CvPtr<cvdata::ICvSubrange> Add(int32_t index, double start, double stop, bool includesStop,
                                   int16_t curves, const QString& name) override;
    void Clear() override { m_items.clear(); }
    int32_t Refresh() override;
    int32_t FeedTraceData(const cvdata::CvScanColumns& data, int32_t first, int32_t last, bool restart = false) override;
    CvSubrange& at(size_t i) { return *m_items[i]; }

private:
    std::vector<CvPtr<CvSubrange>> m_items;
};

} // namespace cvmeas
