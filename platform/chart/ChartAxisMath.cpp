#include "ChartAxisMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvana::chart::axis {

AxisMap AxisMap::Make(double min, double max, bool log, double pixelOfMin, double pixelOfMax)
{
    AxisMap m;
    m.log = log;
    m.u0 = m.Units(min);
    m.u1 = m.Units(max);
    m.p0 = pixelOfMin;
    m.p1 = pixelOfMax;
    // Halves: the span of two finite ends never overflows that way.
    // An empty span, or a one-pixel axis, has no scale: every value takes
    // the way of FarPixel then.
    const double half = m.u1 / 2 - m.u0 / 2;
    m.scale = half == 0 || !std::isfinite(half) || m.p1 == m.p0 ? std::numeric_limits<double>::quiet_NaN()
                                                                : (m.p1 - m.p0) / 2 / half;
    return m;
}

double AxisMap::FarPixel(double u) const
{
    if (std::isnan(u))
        return u;
    const double half = u1 / 2 - u0 / 2;
    if (half == 0 || !std::isfinite(half))
        return (p0 + p1) / 2;
    // Where u lies along the axis, 0 at the minimum and 1 at the maximum,
    // computed in halves so that no step overflows for finite ends.
    const double t = (u / 2 - u0 / 2) / half;
    if (p1 == p0) // a one-pixel axis: a value off it has no pixel
        return t >= 0 && t <= 1 ? p0 : std::numeric_limits<double>::quiet_NaN();
    const double px = p0 + t * (p1 - p0);
    if (std::isnan(px))
        return px;
    return std::clamp(px, -kFarPixel, kFarPixel);
}

double AxisMap::Units(double value) const
{
    if (!log)
        return value;
    return value > 0 ? std::log10(value) : -std::numeric_limits<double>::infinity();
}

double AxisMap::FromPixel(double pixel) const
{
    const double dp = p1 - p0;
    const double u = dp == 0 ? u0 : u0 + (pixel - p0) * ((u1 - u0) / dp);
    return log ? std::pow(10.0, u) : u;
}

double NiceStep(double span, double targetCount)
{
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    if (!(targetCount >= 1))
        targetCount = 1;
    const double raw = span / targetCount;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    double nice = 10;
    if (f <= 1.0 + 1e-9)
        nice = 1;
    else if (f <= 2.0 + 1e-9)
        nice = 2;
    else if (f <= 5.0 + 1e-9)
        nice = 5;
    return nice * mag;
}

namespace {

// Mantissa of a nice step (1, 2 or 5) and the minor subdivisions that fit it.
int MinorDivisions(double step)
{
    const double mag = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double f = step / mag;
    if (std::abs(f - 2) < 1e-6)
        return 4;
    return 5; // 1 -> 0.2 steps, 5 -> 1 steps
}

} // namespace

std::vector<Tick> LinearTicks(double min, double max, double step, double pixels,
                              double pixelsPerMajor, bool minor)
{
    std::vector<Tick> ticks;
    const double span = max - min;
    if (!(span > 0) || !std::isfinite(span))
        return ticks;
    const double target = std::max(2.0, pixels / std::max(1.0, pixelsPerMajor));
    if (!(step > 0) || span / step > 500)
        step = NiceStep(span, target);
    // Ends too far from 0 for the step to count its ticks in whole numbers
    // (only where the span is below the doubles' resolution there): none.
    if (!std::isfinite(step) || !(std::max(std::abs(min), std::abs(max)) / step < 1e15))
        return ticks;
    const double eps = step * 1e-9;
    // In steps: min - eps could overflow at the ends of the doubles.
    const long long k0 = static_cast<long long>(std::ceil(min / step - 1e-9));
    const long long k1 = static_cast<long long>(std::floor(max / step + 1e-9));
    const int div = minor ? MinorDivisions(step) : 0;
    for (long long k = k0 - (div ? 1 : 0); k <= k1; ++k) {
        const double v = double(k) * step;
        if (k >= k0)
            ticks.push_back({v == 0 ? 0.0 : v, true, 0, step});
        for (int i = 1; i < div; ++i) {
            const double m = v + step * i / div;
            if (m >= min - eps && m <= max + eps)
                ticks.push_back({m, false, -1, step / div});
        }
    }
    std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) { return a.value < b.value; });
    return ticks;
}

std::vector<Tick> LogTicks(double min, double max, double pixels, bool minor)
{
    std::vector<Tick> ticks;
    if (!(min > 0) || !(max > min) || !std::isfinite(max))
        return ticks;
    const int d0 = int(std::floor(std::log10(min)));
    const int d1 = int(std::ceil(std::log10(max)));
    const double lo = min * (1 - 1e-12), hi = max * (1 + 1e-12);
    for (int d = d0; d <= d1; ++d) {
        const double decade = std::pow(10.0, d);
        for (int k = 1; k <= 9; ++k) {
            const double v = k * decade;
            if (v < lo || v > hi)
                continue;
            const int priority = k == 1 ? 0 : k == 5 ? 1 : k == 2 ? 2 : 3;
            ticks.push_back({v, k == 1, priority, decade});
        }
    }
    // Too few of the 1..9 lines in view (a narrow zoom): fall back to nice
    // linear steps, still placed on the log scale.
    if (ticks.size() < 4) {
        ticks = LinearTicks(min, max, 0, pixels, 110, minor);
        for (Tick& t : ticks)
            if (!(t.value > 0))
                t.labelPriority = -1;
        std::erase_if(ticks, [](const Tick& t) { return !(t.value > 0); });
    }
    return ticks;
}

int DecimalsForStep(double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    for (int d = 0; d < 6; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return 6;
}

namespace {

QString Trim(QString s)
{
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

int SiExponent(double value)
{
    if (value == 0 || !std::isfinite(value))
        return 0;
    const double l = std::log10(std::abs(value) * (1 + 1e-12));
    const int e = int(std::floor(l / 3)) * 3;
    return std::clamp(e, -12, 12);
}

QString FormatPlain(double value, int decimals, bool trimZeros)
{
    if (!std::isfinite(value))
        return {};
    const bool autoDecimals = decimals < 0;
    QString s = QString::number(value, 'f', autoDecimals ? 6 : std::min(decimals, 12));
    if (trimZeros || autoDecimals)
        s = Trim(s);
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) + s.count(QLatin1Char('.')) == s.size() - 1)
        s.remove(0, 1); // "-0.00" is a zero
    return s;
}

QString FormatSi(double value, const QString& unit, int decimals, bool trimZeros)
{
    static const char* const prefixes[] = {"p", "n", "\xC2\xB5", "m", "", "k", "M", "G", "T"};
    const int e = SiExponent(value);
    const QString number = FormatPlain(value / std::pow(10.0, e), decimals, trimZeros);
    const QString prefix = QString::fromUtf8(prefixes[e / 3 + 4]);
    if (unit.isEmpty() && prefix.isEmpty())
        return number;
    return number + QLatin1Char(' ') + prefix + unit;
}

} // namespace corvana::chart::axis
