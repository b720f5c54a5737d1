/*
 * Turns a plan's ranges into the list of frequencies to measure, and reads limit lines at any
 * frequency between their points. BuildGrid appends range after range to one ascending list and
 * notes where each begins; a plan that is too large leaves both outputs empty. levelAt returns
 * 9E+99 outside the line, and needs its points sorted by frequency because it searches them by
 * bisection.
 */
#include "MeasurementPlan.h"

#include <algorithm>
#include <cmath>

namespace cvmeas {

double PlanLimitLine::levelAt(double frequency) const
{
    if (points.empty() || frequency < points.front().first || frequency > points.back().first)
        return 9E+99;
    auto it = std::lower_bound(points.begin(), points.end(), frequency,
                               [](const std::pair<double, double>& p, double f) { return p.first < f; });
    if (it == points.begin())
        return it->second;
    const auto& b = *it;
    const auto& a = *(it - 1);
    if (b.first == frequency)
        return b.second;
    if (b.first == a.first)
        return std::min(a.second, b.second);
    double x;
    // Between (1 MHz, 40) and (100 MHz, 60), 10 MHz lies halfway on the log axis and gives 50;
    // linearly x is 1/11 and gives about 41.8.
    if (interpolation == 0 && a.first > 0.0)
        x = (std::log10(frequency) - std::log10(a.first)) / (std::log10(b.first) - std::log10(a.first));
    else
        x = (frequency - a.first) / (b.first - a.first);
    return a.second + (b.second - a.second) * x;
}

bool BuildGrid(const Plan& plan, std::vector<double>& freqs, std::vector<size_t>& rangeStarts)
{
    freqs.clear();
    rangeStarts.clear();
    for (const PlanRange& r : plan.ranges) {
        rangeStarts.push_back(freqs.size());
        // The start was pushed before this test, so a skipped range still has its entry and
        // rangeStarts stays parallel to plan.ranges. The negated comparison also skips NaN limits.
        if (!(r.stop >= r.start) || r.start <= 0.0)
            continue;
        double f = r.start;
        if (!freqs.empty() && f <= freqs.back())
            f = freqs.back(); // joint: the previous range measured it already
        const bool first = freqs.empty() || f > freqs.back();
        if (first)
            freqs.push_back(f);
        const bool logSteps = r.stepMode == 1 && r.stepPercent > 0.0;
        double step = r.stepMode == 2 ? 0.4 * r.bandwidth : r.step;
        if (!logSteps && !(step > 0.0))
            step = std::max(1.0, (r.stop - r.start) / 1000.0);
        const double estimate = logSteps ? std::log(r.stop / r.start) / std::log1p(r.stepPercent / 100.0)
                                         : (r.stop - r.start) / step;
        // Refuses an oversized range before any memory is spent on it. The check inside the loop
        // is still needed, as it counts the points of all ranges together.
        if (!(estimate <= double(kMaxGridPoints))) {
            freqs.clear();
            rangeStarts.clear();
            return false;
        }
        // Stepping by index keeps rounding errors from piling up.
        for (long k = 1;; ++k) {
            const double next = logSteps ? r.start * std::pow(1.0 + r.stepPercent / 100.0, double(k))
                                         : r.start + step * double(k);
            // The tiny tolerance keeps a last step that rounding pushed just past the stop. Where
            // the steps miss the stop, it is appended afterwards: 150 kHz to 30 MHz in 4.5 kHz
            // steps reaches 29.9985 MHz, then 30 MHz follows.
            if (next > r.stop * (1.0 + 1e-12))
                break;
            if (next > freqs.back())
                freqs.push_back(next);
            if (freqs.size() > kMaxGridPoints) {
                freqs.clear();
                rangeStarts.clear();
                return false;
            }
        }
        if (freqs.back() < r.stop)
            freqs.push_back(r.stop);
    }
    return freqs.size() <= kMaxGridPoints;
}

} // namespace cvmeas
