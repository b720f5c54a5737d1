#pragma once
// Pure axis arithmetic of the chart: value <-> pixel mapping, grid and tick
// positions, label texts.  No Qt widgets, so it is tested on its own.
#include <QString>
#include <vector>

namespace corvana::chart::axis {

// Pixel positions are held within this distance of the origin: far beyond
// any drawing, yet small enough for every int and every line walk.  A value
// a file or a receiver hands over (+-1.8e308, an infinity) lands there and
// is clipped away like any value off the plot.
inline constexpr double kFarPixel = 1e6;

// Maps axis values to pixels: `first` pixel shows the minimum, `last` the
// maximum (for Y, first is the bottom row and last the top row).  Pixels
// are never beyond +-kFarPixel; NaN only for NaN, or for a value off a
// one-pixel axis.
struct AxisMap {
    double u0 = 0, u1 = 1; // range in axis units (log10 on a log axis)
    double p0 = 0, p1 = 1; // pixels of the minimum and the maximum
    bool log = false;
    double scale = 1;      // pixels per axis unit; NaN for an empty span or a one-pixel axis

    static AxisMap Make(double min, double max, bool log, double pixelOfMin, double pixelOfMax);
    double Units(double value) const; // log10 on a log axis (<= 0 gives -inf)
    double UnitsToPixel(double u) const
    {
        const double px = p0 + (u - u0) * scale;
        if (px >= -kFarPixel && px <= kFarPixel)
            return px;
        return FarPixel(u);
    }
    double ToPixel(double value) const { return UnitsToPixel(Units(value)); }
    double FromPixel(double pixel) const;

private:
    double FarPixel(double u) const; // the overflowing cases of UnitsToPixel
};

struct Tick {
    double value = 0;
    bool major = false;
    int labelPriority = -1; // -1 no label; 0 first, higher numbers yield first
    double step = 0;        // distance to the neighbouring labelled tick
};

// "Nice" step (1, 2, 5 times a power of ten) that cuts span into about
// `targetCount` parts.
double NiceStep(double span, double targetCount);

// Ticks of a linear axis.  step <= 0 picks one for about one major line per
// `pixelsPerMajor` pixels; a step that would give more than 500 lines is
// replaced the same way.  minorPerMajor == 0 gives no minor ticks.
std::vector<Tick> LinearTicks(double min, double max, double step, double pixels,
                              double pixelsPerMajor, bool minor);

// Ticks of a logarithmic axis: decades major, 2..9 minor; labels on decades
// first, then 5, then 2, then the rest (the painter drops labels that would
// collide).  A range narrower than a few grid lines falls back to linear
// ticks placed on the log scale.
std::vector<Tick> LogTicks(double min, double max, double pixels, bool minor);

// 150000, "Hz" -> "150 kHz"; decimals < 0: as many as needed (at most 6),
// trailing zeros dropped.
QString FormatSi(double value, const QString& unit, int decimals, bool trimZeros = true);
// A plain number with at most `decimals` decimals.
QString FormatPlain(double value, int decimals, bool trimZeros = true);
// Decimals that tell labels `step` apart (0 for whole steps), at most 6.
int DecimalsForStep(double step);
// The power of ten, a multiple of 3 from -12 to 12, whose prefix FormatSi
// gives `value` (0 for zero or no number).
int SiExponent(double value);

} // namespace corvana::chart::axis
