/*
 * Turns the traces and limit lines of a plan into objects that callers reach by 1-based index. The
 * constructors copy what they need, so later edits to these objects do not reach the plan. Each
 * position goes through CheckIndex before it becomes a vector offset. A full trace list raises an
 * error, while loading or saving a limit line records one in the line's own error list and returns
 * false.
 */
#include "CvMeasurementParts.h"

namespace cvmeas {

PlanTraceSetup::PlanTraceSetup(int32_t detector, int32_t finalDetector, const QStringList& files)
    : m_detector(detector), m_final(finalDetector), m_files(std::make_shared<cvdata::CvFileList>(3))
{
    // Empty names are skipped, so a trace without limit files adds nothing.
    for (const QString& f : files)
        if (!f.isEmpty())
            m_files->Add(f);
}

PlanTraceSetupList::PlanTraceSetupList(const Plan& plan)
{
    for (const PlanTrace& t : plan.traces) {
        // Limit line indices are 0-based into plan.limitLines. An index out of range, a line
        // without a file name and a name already collected are passed over: lines named a, none
        // and b with indices 0, 1, 2, 0 give a, b.
        QStringList files;
        for (int i : t.limitLines)
            if (i >= 0 && size_t(i) < plan.limitLines.size() && !plan.limitLines[size_t(i)].fileName.isEmpty()
                && !files.contains(plan.limitLines[size_t(i)].fileName))
                files << plan.limitLines[size_t(i)].fileName;
        m_items.push_back(std::make_shared<PlanTraceSetup>(t.detector, t.finalDetector, files));
    }
}

CvPtr<cvdata::ICvTraceSetup> PlanTraceSetupList::Item(int32_t index) const
{
    cvdata::CheckIndex(index, Count(), "TraceSetupList.Item");
    // Index 1 is m_items[0] and Count() is the last item.
    return m_items[size_t(index - 1)];
}

CvPtr<cvdata::ICvTraceSetup> PlanTraceSetupList::Add(int32_t detector, int32_t finalDetector)
{
    if (Count() >= EntryCount())
        cvdata::Raise(cvdata::err::ListFull, QString::number(EntryCount()), QStringLiteral("TraceSetupList.Add"));
    m_items.push_back(std::make_shared<PlanTraceSetup>(detector, finalDetector, QStringList()));
    return m_items.back();
}

CvPtr<cvdata::ICvTraceSetup> PlanTraceSetupList::Insert(int32_t detector, int32_t finalDetector, int32_t position)
{
    // One past the end is a legal position and appends: with two items, position 3 inserts at
    // end().
    cvdata::CheckIndex(position, Count() + 1, "TraceSetupList.Insert");
    if (Count() >= EntryCount())
        cvdata::Raise(cvdata::err::ListFull, QString::number(EntryCount()), QStringLiteral("TraceSetupList.Insert"));
    auto t = std::make_shared<PlanTraceSetup>(detector, finalDetector, QStringList());
    m_items.insert(m_items.begin() + (position - 1), t);
    return t;
}

void PlanTraceSetupList::Remove(int32_t index)
{
    cvdata::CheckIndex(index, Count(), "TraceSetupList.Remove");
    m_items.erase(m_items.begin() + (index - 1));
}

PlanLimitLineDoc::PlanLimitLineDoc(const PlanLimitLine& line)
    : m_line(line), m_points(std::make_shared<cvdata::CvPointList>(10000))
{
    for (const auto& p : m_line.points)
        m_points->Add(p.first, p.second);
}

bool PlanLimitLineDoc::Load(const QString& fileName)
{
    // The failure is reported without raising, and the line keeps its present content.
    m_errors->Add(cvdata::err::FileAccess, QStringLiteral("XCvData.LimitLine.Load"), fileName);
    return false;
}

bool PlanLimitLineDoc::Save(const QString& fileName)
{
    m_errors->Add(cvdata::err::FileWrite, QStringLiteral("XCvData.LimitLine.Save"), fileName);
    return false;
}

CvPtr<cvdata::ICvList> PlanLimitLineDoc::AllowedUnits() const
{
    return std::make_shared<cvdata::CvList>();
}

PlanLimitLineList::PlanLimitLineList(const Plan& plan)
{
    for (const PlanLimitLine& l : plan.limitLines)
        m_items.push_back(std::make_shared<PlanLimitLineDoc>(l));
}

CvPtr<cvdata::ICvLimitLine> PlanLimitLineList::Item(int32_t index) const
{
    cvdata::CheckIndex(index, Count(), "LimitLineList.Item");
    return m_items[size_t(index - 1)];
}

} // namespace cvmeas
