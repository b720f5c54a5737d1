/*
 * Finds the peaks of each trace, either by a walk with hysteresis or as the highest point per
 * subrange, and then reduces them in one shared pass. That pass looks up the limits first, because
 * both the margin test and the ranking need them, and sorts last, because the selection of the
 * strongest leaves no useful order. Levels of 9E+99 and above count as no value throughout.
 * SplitRange produces subranges in the ascending order that the search expects.
 */
#include "PeakSearch.h"

#include <algorithm>
#include <cmath>

namespace cvmeas {

namespace {
constexpr double kNone = 9E+99;
inline bool valid(double v) { return v < kNone; }
} // namespace

std::vector<std::pair<double, double>> SplitRange(double start, double stop, int count, bool logarithmic)
{
    std::vector<std::pair<double, double>> out;
    if (count < 1 || !(stop > start))
        return out;
    logarithmic = logarithmic && start > 0.0;
    const double a = logarithmic ? std::log10(start) : start;
    const double b = logarithmic ? std::log10(stop) : stop;
    auto at = [&](int k) {
        // The outer ends are returned as given, so rounding in log10 and pow can't shift them and
        // lose the first or last point. For 30 to 3000 in two logarithmic pieces the inner
        // boundary is 300.
        if (k == 0) return start;
        if (k == count) return stop;
        const double x = a + (b - a) * k / count;
        return logarithmic ? std::pow(10.0, x) : x;
    };
    for (int k = 0; k < count; ++k)
        out.emplace_back(at(k), at(k + 1));
    return out;
}

std::vector<PeakCandidate> FindPeaks(const PeakSearchInput& in, const PeakSearchSettings& s)
{
    std::vector<PeakCandidate> found;
    const int traces = int(in.traces.size());
    for (int t = 0; t < traces; ++t) {
        const double* lv = in.traces[size_t(t)];
        if (!lv)
            continue;
        if (s.mode == 1) {
            // This index only moves forward, so the subranges must come with ascending starts. The
            // inner loop has its own index, which lets subranges overlap.
            size_t i = 0;
            for (const auto& sr : in.subranges) {
                while (i < in.count && in.freqs[i] < sr.first)
                    ++i;
                size_t best = in.count;
                // in.count stands for "nothing found yet". The strict comparison keeps the first
                // of several equal levels, and a subrange without valid points adds no candidate.
                for (size_t j = i; j < in.count && in.freqs[j] <= sr.second; ++j)
                    if (valid(lv[j]) && (best == in.count || lv[j] > lv[best]))
                        best = j;
                if (best < in.count)
                    found.push_back({t + 1, best, in.freqs[best], lv[best], kNone});
            }
            continue;
        }
        // Hysteresis walk: a maximum counts once the trace has fallen the
        // excursion below it, and the next one only after it has risen the
        // excursion above the valley in between.
        const double exc = std::max(0.0, s.excursion);
        bool seekPeak = true;
        bool rose = false;      // the current maximum rose the excursion above the last valley
        size_t maxAt = in.count;
        // Stays at kNone until the trace has fallen once and risen again. The check after the loop
        // uses this to leave out a trace that only ever rises.
        double valley = kNone;
        double minV = kNone;
        for (size_t j = 0; j < in.count; ++j) {
            const double v = lv[j];
            if (!valid(v))
                continue;
            if (seekPeak) {
                if (maxAt == in.count || v > lv[maxAt]) {
                    maxAt = j;
                    // Before the first valley there is nothing to rise from, so a trace that falls
                    // from its first point onwards has a peak there.
                    if (!valid(valley) || v >= valley + exc)
                        rose = true;
                }
                // With an excursion of 6, the levels 20, 30, 23, 31, 24 give two peaks: 23
                // confirms 30, 31 rises more than 6 above 23, and 24 confirms 31. With 28 in place
                // of 31 only the first would count.
                if (v <= lv[maxAt] - exc && exc > 0.0) {
                    if (rose)
                        found.push_back({t + 1, maxAt, in.freqs[maxAt], lv[maxAt], kNone});
                    seekPeak = false;
                    minV = v;
                } else if (exc == 0.0 && v < lv[maxAt]) {
                    found.push_back({t + 1, maxAt, in.freqs[maxAt], lv[maxAt], kNone});
                    seekPeak = false;
                    minV = v;
                }
            } else {
                if (v < minV)
                    minV = v;
                if (v > minV + exc || (exc == 0.0 && v > minV)) {
                    seekPeak = true;
                    valley = minV;
                    maxAt = j;
                    rose = true;
                }
            }
        }
        // A maximum at the end of the trace that never fell back.
        if (seekPeak && maxAt < in.count && rose && valid(valley))
            found.push_back({t + 1, maxAt, in.freqs[maxAt], lv[maxAt], kNone});
    }

    for (PeakCandidate& c : found)
        c.limit = in.limit ? in.limit(c.trace, c.frequency) : kNone;
    // Acceptance margin.
    std::erase_if(found, [&](const PeakCandidate& c) { return valid(c.limit) && c.level < c.limit - s.margin; });
    // The strongest: over-limit distance first, then level.
    const size_t keep = size_t(std::max(0, s.maxPeaks));
    if (found.size() > keep) {
        // The offset ranks candidates with a limit ahead of those without one: 2 dB over the limit
        // scores 1000002, a level of 80 without a limit scores 80.
        auto score = [](const PeakCandidate& c) { return valid(c.limit) ? c.level - c.limit + 1e6 : c.level; };
        std::nth_element(found.begin(), found.begin() + long(keep), found.end(),
                         [&](const PeakCandidate& a, const PeakCandidate& b) { return score(a) > score(b); });
        found.resize(keep);
    }
    std::sort(found.begin(), found.end(), [](const PeakCandidate& a, const PeakCandidate& b) {
        return a.frequency != b.frequency ? a.frequency < b.frequency : a.trace < b.trace;
    });
    return found;
}

} // namespace cvmeas
