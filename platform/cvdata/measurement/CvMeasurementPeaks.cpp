// The measurement's peak list: peak search, adding, deleting, import and
// export of the list.
#include "CvMeasurement.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "CvMeasurementInternal.h"
#include "CvMeasurementParts.h"
#include "DatCodec.h"
#include "PeakSearch.h"

namespace cvmeas {

using namespace cvdata;
using namespace cvmeas::detail;
namespace sim = corvana::sim;

// ---------------------------------------------------------------- peaks

void CvMeasurement::setPeakListSortColumn(int16_t column)
{
    // 0 stands for "no sort key" until the saving window replaces it by 2;
    // anything else is held within the seven columns.
    column = std::clamp<int16_t>(column, 0, 7);
    // Compared after the clamp, so asking for column 9 while 7 is set does not mark the
    // measurement as modified.
    if (column != m_sortColumn) {
        m_sortColumn = column;
        setModified();
    }
}

void CvMeasurement::setPeakListSortOrder(int16_t order)
{
    // Only the sign counts: -5 becomes -1, and 0 becomes 1.
    order = order < 0 ? -1 : 1;
    if (order != m_sortOrder) {
        m_sortOrder = order;
        setModified();
    }
}

CvPtr<ICvAnalysisSettings> CvMeasurement::AnalysisSettings() const
{
    return m_analysis;
}

void CvMeasurement::PeakSearch()
{
    // The input points into m_freq and m_levels instead of copying them, so neither may be resized
    // until FindPeaks has returned.
    PeakSearchInput in;
    in.freqs = m_freq.data();
    in.count = m_pointCount;
    for (const auto& lv : m_levels)
        in.traces.push_back(lv.data());
    in.limit = [this](int t, double f) { return limitOf(t, f); };
    PeakSearchSettings s;
    s.mode = m_analysis->PeakSearchMode();
    s.maxPeaks = m_analysis->MaxPeaks();
    s.excursion = m_analysis->PeakExcursion();
    s.margin = m_analysis->AcceptanceMargin();
    // Only mode 1 passes subranges, cut from the whole scan with maxPeaks as the count and the
    // plan's axis type deciding the spacing.
    if (s.mode == 1)
        in.subranges = SplitRange(StartFrequency(), StopFrequency(), s.maxPeaks, m_plan.logFrequencyAxis);
    const auto found = FindPeaks(in, s);
    // The old list goes only after the search has finished. Listeners get one change notice at the
    // end, when all entries are filled in.
    m_peaks->clearQuiet();
    m_peakState->mode = 1;
    for (const PeakCandidate& c : found) {
        // Candidates beyond the capacity are dropped without an error, unlike in ImportPeakList,
        // which records one.
        if (m_peaks->Count() >= CvPeakList::kMaxEntries)
            break;
        auto e = m_peaks->append();
        e->setTraceQuiet(c.trace);
        e->prescanFrequency = c.frequency;
        e->prescanLevel = c.level;
        // Candidate traces count from 1, m_phases from 0. A trace without phase data gets 0,
        // otherwise the phase index becomes a bit: index 2 gives 4.
        const auto& ph = m_phases[size_t(c.trace - 1)];
        e->prescanPhase = ph.empty() ? 0 : int32_t(1) << ph[c.point];
    }
    setModified();
    firePeakListChanged();
}

// Takes a peak straight from the scan data without any search. pointIndex counts from 0 but trace
// from 1: with 100 points, 0 to 99 are valid, and trace 1 reads m_levels[0].
void CvMeasurement::AddPeak(int32_t pointIndex, int32_t trace)
{
    if (pointIndex < 0 || size_t(pointIndex) >= m_pointCount || trace < 1 || trace > m_plan.traceCount())
        Raise(err::InvalidArgument, QString::number(pointIndex) + QLatin1Char(',') + QString::number(trace),
              QStringLiteral("Measurement.AddPeak"));
    auto e = m_peaks->append();
    e->setTraceQuiet(trace);
    e->prescanFrequency = m_freq[size_t(pointIndex)];
    e->prescanLevel = m_levels[size_t(trace - 1)][size_t(pointIndex)];
    const auto& ph = m_phases[size_t(trace - 1)];
    e->prescanPhase = ph.empty() ? 0 : int32_t(1) << ph[size_t(pointIndex)];
    setModified();
    firePeakListChanged();
}

void CvMeasurement::DeletePeak(int32_t index)
{
    CheckIndex(index, m_peaks->Count(), "Measurement.DeletePeak");
    m_peaks->Remove(index);
    setModified();
    firePeakListChanged();
}

bool CvMeasurement::ExportPeakList(const QString& fileName)
{
    const bool ok = DatCodec::writePeakList(*this, fileName, *m_errors);
    return ok;
}

bool CvMeasurement::ImportPeakList(const QString& fileName)
{
    // Read into a separate vector first, so a file that cannot be read leaves the present peak
    // list as it was.
    std::vector<DatCodec::ListPoint> pts;
    if (!DatCodec::readPeakList(fileName, pts, *m_errors))
        return false;
    m_peaks->clearQuiet();
    m_peakState->mode = 1;
    for (const auto& p : pts) {
        if (m_peaks->Count() >= CvPeakList::kMaxEntries) {
            recordError(err::ListFull, QStringLiteral("ImportPeakList"), QString::number(CvPeakList::kMaxEntries));
            break;
        }
        auto e = m_peaks->append();
        // A trace number unknown to this plan is moved to the nearest valid one. The inner max
        // keeps the upper bound at 1 or more, since std::clamp needs ordered bounds.
        e->setTraceQuiet(std::clamp(p.trace, 1, std::max(1, m_plan.traceCount())));
        e->prescanFrequency = p.frequency;
        // The level at the imported frequency, when the scan covers it.
        const int32_t i = PointIndexAt(p.frequency);
        // The scan level is used only within half the range's bandwidth: at a bandwidth of 9000, a
        // point 3000 away counts and one 5000 away does not. Without ranges the frequency must
        // match exactly. Otherwise the file's value is taken, and one that is NaN or not below
        // kUndefinedValue becomes kUndefinedValue.
        e->prescanLevel = i >= 0 && size_t(i) < m_pointCount && std::abs(m_freq[size_t(i)] - p.frequency) <= 0.5 * (m_plan.ranges.empty() ? 0 : rangeAt(p.frequency)->bandwidth)
                              ? m_levels[size_t(e->Trace() - 1)][size_t(i)]
                              : (p.value < kUndefinedValue ? p.value : kUndefinedValue);
        e->setCommentQuiet(p.comment);
    }
    setModified();
    firePeakListChanged();
    return true;
}


} // namespace cvmeas
