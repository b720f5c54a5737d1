#pragma once
// The peak list of a measurement.  An entry keeps both its prescan result
// and its final result; what it shows depends on the list's mode: in the
// prescan peak list (mode 1) the prescan level, in the final results (mode
// 2) the final level, undefined until the entry has been measured.
#include <functional>
#include <memory>
#include <vector>

#include "ICvPoint.h"
#include "ICvPointList.h"

namespace cvmeas {

using cvdata::CvPtr;
using cvdata::kUndefinedValue;

struct PeakListState {
    int mode = 1;
    std::function<void()> onChange;
    // Limit of a trace at a frequency (9E+99 none) and the reference offset.
    std::function<double(int, double)> limitOf;
    std::function<double(int, double, double)> referenceOffsetOf;
};

class CvPeakEntry final : public cvdata::ICvPoint {
public:
    explicit CvPeakEntry(std::shared_ptr<PeakListState> state) : m_state(std::move(state)) {}

    double Frequency() const override;
    void setFrequency(double hz) override;
    double Value() const override;
    void setValue(double value) override;
    int32_t Trace() const override { return m_trace; }
    void setTrace(int32_t t) override { m_trace = t; changed(); }
    double Limit() const override;
    void setLimit(double) override {} // derived from the limit lines
    double Delta() const override;
    void setDelta(double) override {}
    double ReferenceOffset() const override;
    void setReferenceOffset(double) override {}
    QString Comment() const override { return m_comment; }
    void setComment(const QString& c) override { m_comment = c; changed(); }
    int32_t LisnPhase() const override;
    void setLisnPhase(int32_t p) override;

    // Both results, whatever the mode.
    double prescanFrequency = kUndefinedValue;
    double prescanLevel = kUndefinedValue;
    int32_t prescanPhase = 0;
    double finalFrequency = kUndefinedValue;
    double finalLevel = kUndefinedValue;
    int32_t finalPhase = 0;
    bool hasFinal() const { return finalLevel < kUndefinedValue; }
    void setTraceQuiet(int32_t t) { m_trace = t; }
    void setCommentQuiet(const QString& c) { m_comment = c; }

private:
    bool finalMode() const { return m_state->mode == 2; }
    void changed() const { if (m_state->onChange) m_state->onChange(); }
    std::shared_ptr<PeakListState> m_state;
    int32_t m_trace = 1;
    QString m_comment;
};

class CvPeakList final : public cvdata::ICvPointList {
public:
    static constexpr int32_t kMaxEntries = 2000;
    explicit CvPeakList(std::shared_ptr<PeakListState> state) : m_state(std::move(state)) {}

    int32_t Count() const override { return int32_t(m_items.size()); }
    int32_t MaxCount() const override { return kMaxEntries; }
    CvPtr<cvdata::ICvPoint> Item(int32_t index) const override;
    CvPtr<cvdata::ICvPoint> Add(double frequency, double value) override;
    CvPtr<cvdata::ICvPoint> Insert(double frequency, double value, int32_t index) override;
    void Remove(int32_t index) override;
    void Clear() override;

    CvPtr<CvPeakEntry> entry(int32_t index) const { return m_items[size_t(index - 1)]; }
    CvPtr<CvPeakEntry> append(); // no change notice
    void clearQuiet() { m_items.clear(); }
    const std::vector<CvPtr<CvPeakEntry>>& items() const { return m_items; }
    PeakListState& state() { return *m_state; }

private:
    CvPtr<CvPeakEntry> make(double f, double v);
    std::shared_ptr<PeakListState> m_state;
    std::vector<CvPtr<CvPeakEntry>> m_items;
};

} // namespace cvmeas
