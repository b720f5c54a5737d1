/*
 * Fills a chart with a synthetic emission measurement: legends, a marker readout, axes, three
 * traces, limit lines, peak symbols and three markers. The tables come first, because the plot
 * rectangle is what their measured sizes leave of the given pixel area. The plot's width then sets
 * the number of trace points, and the peak search, the peak symbols and the markers all work on
 * indices into those points. The returned facts hold the peak trace, the number of peak symbols
 * and the marker positions, so a caller can compare them with the chart.
 */
#include "DemoScene.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <random>

namespace corvana::chart::demo {

namespace {

// OLE colours keep red in the lowest byte, 0xBBGGRR: 0xFF is red and 0xC00000 a dark blue.
constexpr OleColor kLimitColors[] = {0xFF, 0xFF00FF};
constexpr OleColor kTraceColors[] = {0xC00000, 0xC000, 0xC0C000};
constexpr OleColor kMarkerColors[] = {0xFF, 0xFF00FF, 0x7FFF};

// The emission of a small switched-mode supply behind a line impedance
// network, with a clock on the board: what a prescan typically shows.
struct Emission {
    // Returns the level at f, in hertz and above zero. The sources are combined by taking the
    // strongest, not by adding power. Noise shifts the floor and the hump but not the harmonics,
    // so their tips stay at the same height whatever the noise.
    double level(double f, double noise) const
    {
        const double lf = std::log10(f);
        // Noise floor falling with frequency.
        double floor = 38 - 7 * (lf - std::log10(150e3)) + noise;
        double v = floor;
        // Switching harmonics every 150 kHz, decaying, up to ~30 MHz.
        if (f < 30e6) {
            // n is the position in harmonics and d the distance in hertz to the nearest one. The
            // tenth, at 1.5 MHz, peaks at 62 - 14 = 48, and each 1.5 kHz away from it costs 6 dB.
            // The lower bound of 1 keeps the logarithm from seeing zero when f is below 75 kHz.
            const double n = f / 150e3;
            const double d = std::abs(n - std::round(n)) * 150e3;
            const double amp = 62 - 14 * std::log10(std::max(1.0, std::round(n)));
            v = std::max(v, amp - d / 1.5e3 * 6);
        }
        // Broadband hump of the switching edges, 40-90 MHz.
        v = std::max(v, 33 + noise - std::pow((lf - std::log10(60e6)) * 7, 2));
        // Clock harmonics (25 MHz) above 30 MHz.
        if (f >= 30e6) {
            // From 30 MHz up n is at least 1.2, so the rounded number is never zero and needs no
            // lower bound. At 50 MHz the tip is 42 - 9 * log10(2), about 39.3, and it falls by 8
            // dB per 0.4 MHz.
            const double n = f / 25e6;
            const double d = std::abs(n - std::round(n)) * 25e6;
            const double amp = 42 - 9 * std::log10(std::round(n));
            v = std::max(v, amp - d / 0.4e6 * 8);
        }
        return v;
    }
};

// Builds one legend table: row 0 is the title, and row i takes text and colour i - 1. rows may
// exceed the texts, which leaves the remaining rows blank, as with the nine rows and two texts of
// the limit legend.
void Legend(ChartControl& chart, const QString& id, int rows, double anchorY, const QString& title,
            const QStringList& texts, const OleColor* colors, int colorCount)
{
    ChartObject& o = chart.AddObject(id);
    o.Fill().SetColor(0xFFFFFF);
    o.SetTransparent(0);
    o.SetPlacement(0);
    o.Frame().SetStyle(0);
    o.SetAnchorOutside(true);
    o.SetWidth(20);
    o.SetColumnCount(1);
    o.SetRowCount(rows);
    o.Anchor().SetPosition(101, anchorY);
    o.SetCellText(0, 0, title);
    o.SetCellFont(0, 0, 0);
    o.SetCellFormat(0, 0, 20);
    for (int i = 1; i < rows; ++i) {
        // Checking the count first lets a caller pass a null colors pointer with a count of 0.
        if (i - 1 < colorCount)
            o.SetCellColor(0, i, colors[i - 1]);
        if (i - 1 < texts.size()) {
            o.SetCellFormat(0, i, 20);
            o.SetCellBorderA(0, i, true);
            o.SetCellBorderB(0, i, true);
            o.SetCellBackColor(0, i, 0xFFFFFE);
            o.SetCellText(0, i, texts[i - 1]);
        }
    }
    o.SetSizeMode(4);
    o.Refresh();
}

// The trailing space belongs to the cell text; 6250000 gives "6.2500 MHz ".
QString Mhz(double hz, int decimals = 4) { return QString::number(hz / 1e6, 'f', decimals) + QStringLiteral(" MHz "); }

} // namespace

DemoFacts BuildDemoScene(ChartControl& chart, int pxW, int pxH)
{
    DemoFacts facts;
    const double fMin = 150e3, fMax = 1e9;
    const QString unit = QStringLiteral("dB\u00B5V");
    chart.SetBackColor(0xFFFFFF);
    chart.Layout().PlotRect().SetUnits(1);

    // Level unit label and legends, as the scan graph builds them.
    ChartObject& yUnit = chart.AddObject(QStringLiteral("Y_AXIS_UNIT"));
    yUnit.SetPlacement(6);
    yUnit.SetColumnCount(1);
    yUnit.SetRowCount(1);
    yUnit.SetCellText(0, 0, unit);
    yUnit.SetCellFormat(0, 0, 20);
    yUnit.SetSizeMode(4);

    Legend(chart, QStringLiteral("LIMIT_ID"), 9, 10, QStringLiteral("Limit Lines"),
           {QStringLiteral("Class B QP"), QStringLiteral("Class B AV")}, kLimitColors, 2);
    Legend(chart, QStringLiteral("TDR_ID"), 2, 50, QStringLiteral("Transducer"), {}, nullptr, 0);
    chart.Objects().Item(QStringLiteral("TDR_ID")).SetCellText(0, 1, QStringLiteral("LISN 50 \u00B5H + cable"));
    Legend(chart, QStringLiteral("TRACE_ID"), 4, 60, QStringLiteral("Traces"),
           {QStringLiteral("MaxPeak"), QStringLiteral("QuasiPeak"), QStringLiteral("Average")}, kTraceColors, 3);
    // Two passes, since the widest legend is known only after all three have been read; the
    // narrower ones are then widened to match it.
    int w = 0;
    for (const char* id : {"LIMIT_ID", "TRACE_ID", "TDR_ID"})
        w = std::max(w, chart.Objects().Item(QString::fromLatin1(id)).Width());
    for (const char* id : {"LIMIT_ID", "TRACE_ID", "TDR_ID"})
        if (chart.Objects().Item(QString::fromLatin1(id)).Width() < w)
            chart.Objects().Item(QString::fromLatin1(id)).SetWidth(w);

    ChartObject& markers = chart.AddObject(QStringLiteral("MARKERS"));
    markers.SetPlacement(6);
    markers.SetWidth(72);
    markers.SetColumnCount(8);
    markers.SetRowCount(5);
    // The columns work in pairs, caption on the even one and value on the odd one. Four pairs are
    // formatted, but the three markers fill only columns 0 to 5.
    for (int c = 0; c < 8; c += 2) {
        markers.SetCellBorderA(c, 0, true);
        markers.SetCellBorderB(c, 0, true);
        markers.SetCellBackColor(c, 0, 0xFFFFFE);
        markers.SetCellFormat(c, 1, 18);
        for (int r = 2; r < 5; ++r) {
            markers.SetCellFormat(c, r, 5);
            markers.SetCellFormat(c + 1, r, 13);
        }
    }
    for (int k = 0; k < 3; ++k)
        markers.SetCellColor(2 * k, 0, kMarkerColors[k]);
    markers.SetSizeMode(4);

    // Axes.
    AxisFormat xf;
    xf.Init(0, -1, 1, 0, 0, 1, QStringLiteral("Hz"), QStringLiteral("/div"), 0, 0);
    xf.SetMode(0);
    xf.SetEnabled(true);
    ChartAxis& xa = chart.AxisPair().XAxis();
    xa.SetLabelFormat(xf);
    xa.Ticks().SetShowLabels(1);
    xa.Ticks().SetInside(0);
    xa.Ticks().SetStyle(4);
    xa.SetShowGrid(true);
    xa.GridPen().SetColor(0x7F7F7F);
    xa.SetMinorGrid(1);
    xa.MinorGridPen().SetColor(0xC0C0C0);
    AxisFormat yf;
    yf.Init(3, 1, 0, 0, 0, 0, QString(), QStringLiteral("/div"), 0, 0);
    yf.SetEnabled(true);
    ChartAxis& ya = chart.AxisPair().YAxis();
    ya.SetLabelFormat(yf);
    ya.Ticks().SetShowLabels(1);
    ya.Ticks().SetInside(1);
    ya.Ticks().SetStyle(4);
    ya.SetShowGrid(true);
    ya.GridPen().SetColor(0x7F7F7F);
    ya.SetGridStep(10);
    ya.SetLabelDecimals(3);
    // The logarithmic x axis needs a minimum above zero.
    chart.Plot().Axes().Item(1).SetRange(fMin, fMax, true);
    chart.Plot().Axes().Item(2).SetRange(0, 100, false);

    // Pixel layout, as the measurement window does it.
    const int legendW = chart.Objects().Item(QStringLiteral("LIMIT_ID")).Rect().CurrentSize().Width() + 30;
    const int rows = markers.RowCount();
    const int h = markers.Rect().CurrentSize().Height();
    // Reserves the table's height plus one average row: 5 rows in 100 pixels give 120. The
    // division is done in double so that the row height is not truncated first.
    const int markerH = int(std::lround(double(rows + 1) * h / rows));
    yUnit.Rect().Position().Set(5, markerH);
    yUnit.SetWidth(2 * int(unit.size()));
    // NeededSize is read after the new width is set, and unitW below is taken from the size
    // applied here.
    yUnit.Rect().Size().Set(yUnit.Rect().NeededSize().Width(), yUnit.Rect().NeededSize().Height());
    const int unitW = yUnit.Rect().CurrentSize().Width() + 10;
    markers.Rect().Size().Set(markers.Rect().NeededSize().Width(), markers.Rect().NeededSize().Height());
    markers.Rect().Position().Set(unitW, markers.Rect().CurrentSize().Height());
    ChartRect& plot = chart.Layout().PlotRect();
    plot.Position().Set(unitW, markerH);
    // The plot gets what is left over: in 1280 x 720 with legendW 200, unitW 50 and markerH 120 it
    // is 1030 x 570.
    plot.Size().Set(pxW - legendW - unitW, pxH - markerH - 30);
    // At least two points, otherwise the frequency step below would divide by zero.
    const int plotW = std::max(2, plot.Size().Width());

    // One point per pixel column, as the scan graph hands them over.
    std::mt19937 rng(12);
    // The fixed seed repeats the same noise on every run, but the standard leaves the algorithm of
    // normal_distribution to the library, so another toolchain may draw a different trace.
    std::normal_distribution<double> noise(0, 1.3);
    const Emission emission;
    std::vector<QPointF> pk, qp, av;
    const double u0 = std::log10(fMin), u1 = std::log10(fMax);
    for (int i = 0; i < plotW; ++i) {
        // Equal steps in log10(f), from fMin at i = 0 to fMax at the last column, give each pixel
        // column of the log axis one point.
        const double f = std::pow(10.0, u0 + (u1 - u0) * i / (plotW - 1));
        const double n = noise(rng);
        const double p = emission.level(f, n);
        // The same floor formula as in Emission::level, with the same noise value n; the two must
        // change together, or excess no longer measures the height above the floor.
        const double floor = 38 - 7 * (std::log10(f) - u0) + n;
        const double excess = std::max(0.0, p - floor);
        // The two lower traces drop further the more the peak stands out, but q stops at the floor
        // and a at 8 dB below it. With p = 62 and floor = 38, excess is 24, q is 62 - 5.6 = 56.4
        // and a is 56.4 - 11.4 = 45. On the bare floor q equals p and a lies 3 dB lower.
        const double q = p - std::min(excess, 2.0 + 0.15 * excess);
        const double a = q - std::min(q - (floor - 8), 3.0 + 0.35 * excess);
        pk.emplace_back(f, p);
        qp.emplace_back(f, q);
        av.emplace_back(f, a);
    }
    // The order matches kTraceColors and the series names "1" to "3"; the peak symbols below index
    // this array too.
    const std::vector<QPointF>* traces[] = {&pk, &qp, &av};
    for (int t = 0; t < 3; ++t) {
        ChartSeries& s = chart.Plot().AddSeries(QString::number(t + 1));
        s.SetLineMode(2);
        s.SetFilled(false);
        s.Pen().SetColor(kTraceColors[t]);
        s.SetSelectable(true);
        s.SetData(*traces[t]);
    }
    facts.trace1 = pk;

    // Limit lines (straight on the log axis).
    const std::vector<QPointF> qpLimit = {{150e3, 66}, {500e3, 56}, {5e6, 56}, {5e6, 60}, {30e6, 60},
                                          {30e6, 40},  {230e6, 40}, {230e6, 47}, {1e9, 47}};
    const std::vector<QPointF> avLimit = {{150e3, 56}, {500e3, 46}, {5e6, 46}, {5e6, 50}, {30e6, 50}};
    const std::vector<QPointF>* limits[] = {&qpLimit, &avLimit};
    const char* titles[] = {"Class B QP", "Class B AV"};
    for (int i = 0; i < 2; ++i) {
        ChartSeries& s = chart.Plot().AddLimitSeries(QString::number(i + 1));
        s.SetData(*limits[i]);
        s.SetTitle(QString::fromLatin1(titles[i]));
        s.SetInterpolation(0);
        s.Pen().SetColor(kLimitColors[i]);
    }

    // Subrange boundary between the conducted and the radiated band.
    ChartLine& boundary = chart.Plot().AddLine(QStringLiteral("1"), 1);
    boundary.SetX(30e6);
    boundary.Pen().SetColor(0xFF);
    boundary.Pen().SetWidth(1);
    boundary.Pen().SetStyle(2);
    boundary.SetShowLabel(false);

    // The 50 strongest local maxima of the peak trace as peak symbols.
    std::vector<int> peaks;
    // Both ends are left out because they lack a neighbour, and the strict comparison skips flat
    // tops.
    for (int i = 1; i + 1 < plotW; ++i)
        if (pk[i].y() > pk[i - 1].y() && pk[i].y() > pk[i + 1].y())
            peaks.push_back(i);
    // Sorted by level so that the cut keeps the strongest, then by index again so that the symbols
    // are numbered by rising frequency.
    std::sort(peaks.begin(), peaks.end(), [&](int a, int b) { return pk[a].y() > pk[b].y(); });
    peaks.resize(std::min<size_t>(peaks.size(), 50));
    std::sort(peaks.begin(), peaks.end());
    int n = 0;
    for (int i : peaks) {
        ChartMarker& m = chart.Plot().AddMarker(QStringLiteral("M%1").arg(n++));
        // A peak found on the quasi-peak or average trace keeps its colour.
        const int trace = n % 7 == 0 ? 2 : n % 11 == 0 ? 3 : 1;
        const QPointF pt = (*traces[trace - 1])[size_t(i)];
        m.MoveTo(pt.x(), pt.y());
        m.SetColor(kMarkerColors[trace - 1]);
        m.SetFilled(false);
        m.SetStyle(6);
        m.SetLabelMode(0);
        m.SetShowInLegend(false);
        m.SetClip(true);
        m.SetSizeX(2);
        m.SetSizeY(2);
    }
    facts.peakCount = n;

    // Markers: 1 on the strongest peak, 2 and 3 as delta markers.
    std::vector<int> byLevel = peaks;
    std::sort(byLevel.begin(), byLevel.end(), [&](int a, int b) { return pk[a].y() > pk[b].y(); });
    // Ranks 1, 5 and 13 by level. With fewer peaks the index is held at the last entry, so three
    // peaks give indices 0, 2 and 2.
    const int at[3] = {byLevel[0], byLevel[std::min<size_t>(4, byLevel.size() - 1)],
                       byLevel[std::min<size_t>(12, byLevel.size() - 1)]};
    const QString delta = QStringLiteral("\u0394");
    for (int k = 0; k < 3; ++k) {
        ChartMarker& m = chart.Plot().AddMarker(QStringLiteral("P%1").arg(k + 1));
        m.SetColor(kMarkerColors[k]);
        m.SetFilled(false);
        m.SetStyle(k == 0 ? 1 : 0);
        m.SetSelectable(true);
        const QPointF pt = pk[size_t(at[k])];
        m.MoveTo(pt.x(), pt.y());
        m.SetVisible(true);
        facts.markers[k] = pt;

        const int c = 2 * k;
        markers.SetCellText(c, 0, QStringLiteral("Marker %1").arg(k + 1));
        // Replaces the back colour set when the table was built, so that the first marker's
        // heading stands out.
        markers.SetCellBackColor(c, 0, k == 0 ? 0xF0F0F0 : 0xFFFFFE);
        // Markers 2 and 3 show their offset from marker 1, which is negative for a lower
        // frequency. The level further down works the same way and then reads in dB instead of the
        // absolute unit.
        const double fRel = k == 0 ? pt.x() : pt.x() - pk[size_t(at[0])].x();
        markers.SetCellText(c, 1, (k ? delta : QString()) + Mhz(fRel));
        markers.SetCellText(c, 2, QStringLiteral("MaxPeak"));
        const double lRel = k == 0 ? pt.y() : pt.y() - pk[size_t(at[0])].y();
        markers.SetCellText(c + 1, 2, QString::number(lRel, 'f', 2) + (k == 0 ? QStringLiteral(" ") + unit : QStringLiteral(" dB")) + QLatin1Char(' '));
        markers.SetCellText(c, 3, delta + QStringLiteral("Limit"));
        // Distance to the QP limit (straight on the log axis).
        double lim = 47;
        for (size_t j = 1; j < qpLimit.size(); ++j) {
            const QPointF a = qpLimit[j - 1], b = qpLimit[j];
            // Vertical steps are skipped, as their equal logarithms would make the divisor zero.
            // On a step's frequency the segment to the left wins: exactly 5 MHz gives 56, not 60.
            if (pt.x() >= a.x() && pt.x() <= b.x() && b.x() > a.x()) {
                // At 300 kHz, between 66 at 150 kHz and 56 at 500 kHz, t is 0.301 / 0.523 = 0.576
                // and the limit about 60.2.
                const double t = (std::log10(pt.x()) - std::log10(a.x())) / (std::log10(b.x()) - std::log10(a.x()));
                lim = a.y() + (b.y() - a.y()) * t;
                break;
            }
        }
        // Level minus limit, so a negative number means the marker lies below the limit.
        markers.SetCellText(c + 1, 3, QString::number(pt.y() - lim, 'f', 2) + QStringLiteral(" dB "));
        markers.SetCellText(c, 4, delta + QStringLiteral("Ref"));
        markers.SetCellText(c + 1, 4, QStringLiteral(" "));
    }
    // The layout follows the readout's new width.
    markers.Rect().Size().Set(markers.Rect().NeededSize().Width(), markers.Rect().NeededSize().Height());
    return facts;
}

} // namespace corvana::chart::demo
