// Painting, hit tests and mouse dispatch of the chart.
#include "Chart.h"
#include "ChartFrame_p.h"

#include <CorvanaError.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvana::chart {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kMajorTick = 5;
constexpr int kMinorTick = 3;
constexpr double kHitTolerance = 4.0;

Qt::PenStyle ToQtPenStyle(int style)
{
    switch (style) {
    case 1: return Qt::DotLine;
    case 2: return Qt::DashLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QPen ToQPen(const ChartPen& pen)
{
    QPen p(ToQColor(pen.Color()));
    p.setWidth(std::max(1, pen.Width()));
    p.setStyle(ToQtPenStyle(pen.Style()));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

// Liang-Barsky: the part of a->b inside r, as parameters t0 <= t1.
bool ClipSegment(QPointF a, QPointF b, const QRectF& r, double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

inline bool Finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// The value a fraction t of the way from a to b: finite ends give a finite
// value or, at the very ends of the doubles, an infinity, never NaN.
inline double Between(double a, double b, double t) { return a * (1 - t) + b * t; }

// Lines are drawn without antialiasing: whole pixel positions put every
// point on the pixel that the hit test and the grid use.
inline QPointF Snap(QPointF p) { return QPointF(std::round(p.x()), std::round(p.y())); }

// Collects the clipped, unbroken runs of one curve.
class RunBuilder {
public:
    RunBuilder(std::vector<QPolygonF>& runs, const QRectF& clip) : m_runs(runs), m_clip(clip) {}
    ~RunBuilder() { Close(); }
    void Close()
    {
        if (!m_cur.isEmpty())
            m_runs.push_back(std::move(m_cur));
        m_cur = QPolygonF();
    }
    void Start(QPointF p)
    {
        Close();
        if (m_clip.contains(p))
            m_cur << Snap(p);
    }
    void LineTo(QPointF a, QPointF b)
    {
        double t0, t1;
        if (!ClipSegment(a, b, m_clip, t0, t1)) {
            Close();
            return;
        }
        const QPointF d = b - a;
        if (t0 > 0 || m_cur.isEmpty()) {
            Close();
            m_cur << Snap(a + d * t0);
        }
        m_cur << Snap(t1 < 1 ? a + d * t1 : b);
        if (t1 < 1)
            Close();
    }

private:
    std::vector<QPolygonF>& m_runs;
    QRectF m_clip;
    QPolygonF m_cur;
};

const SeriesUnits& UnitsOf(ChartFrameCache& cache, const ChartSeries& s, bool xlog, bool ylog)
{
    SeriesUnits& u = cache.units[&s];
    u.seen = true;
    if (u.version == s.DataVersion() && u.xlog == xlog && u.ylog == ylog && !u.units.empty() == !s.Points().empty())
        return u;
    u.version = s.DataVersion();
    u.xlog = xlog;
    u.ylog = ylog;
    const auto& pts = s.Points();
    u.units.resize(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        double x = pts[i].x(), y = pts[i].y();
        if (!std::isfinite(x) || IsNoValue(y) || !std::isfinite(y) || (xlog && x <= 0) || (ylog && y <= 0)) {
            u.units[i] = QPointF(kNaN, kNaN);
            continue;
        }
        u.units[i] = QPointF(xlog ? std::log10(x) : x, ylog ? std::log10(y) : y);
    }
    return u;
}

void MapSeries(ChartFrameCache& cache, const ChartSeries& s, const QRectF& clip, MappedSeries& out)
{
    out.series = &s;
    out.runs.clear();
    const axis::AxisMap& xm = cache.xmap;
    const axis::AxisMap& ym = cache.ymap;
    const SeriesUnits& u = UnitsOf(cache, s, xm.log, ym.log);
    const bool subdivide = s.Interpolation() == 1 && (xm.log || ym.log);
    const auto& raw = s.Points();
    RunBuilder runs(out.runs, clip);
    bool havePrev = false;
    QPointF prev;
    size_t prevIndex = 0;
    for (size_t i = 0; i < u.units.size(); ++i) {
        const QPointF& pu = u.units[i];
        if (std::isnan(pu.x())) {
            runs.Close();
            havePrev = false;
            continue;
        }
        const QPointF px(xm.UnitsToPixel(pu.x()), ym.UnitsToPixel(pu.y()));
        if (!Finite(px)) { // only off a one-pixel axis: nothing to draw there
            runs.Close();
            havePrev = false;
            continue;
        }
        if (!havePrev) {
            runs.Start(px);
        } else if (!subdivide) {
            runs.LineTo(prev, px);
        } else {
            // Linear in the values themselves: a straight limit segment in
            // frequency bends on a logarithmic frequency axis.
            const QPointF a = raw[prevIndex], b = raw[i];
            const double len = std::abs(px.x() - prev.x()) + std::abs(px.y() - prev.y());
            const int n = std::clamp(int(len / 3), 1, 512);
            QPointF from = prev;
            for (int k = 1; k <= n; ++k) {
                const double t = double(k) / n;
                const QPointF to = k == n ? px : QPointF(xm.ToPixel(Between(a.x(), b.x(), t)),
                                                         ym.ToPixel(Between(a.y(), b.y(), t)));
                if (!Finite(to))
                    continue;
                runs.LineTo(from, to);
                from = to;
            }
        }
        prev = px;
        prevIndex = i;
        havePrev = true;
    }
}

QRectF SymbolBounds(const ChartMarker& m, QPointF p)
{
    const double hx = m.SizeX() * 2.0, hy = m.SizeY() * 2.0;
    if (m.Style() == 1) // a marker hangs above its point, tip down
        return QRectF(p.x() - hx, p.y() - 2 * hy, 2 * hx, 2 * hy);
    return QRectF(p.x() - hx, p.y() - hy, 2 * hx, 2 * hy);
}

bool IsMarkerStyle(int style) { return style == 0 || style == 1; }

// Symbols may reach a little over the plot's edge.
QRect SymbolClip(const QRect& plot) { return plot.adjusted(-20, -40, 20, 20); }

double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF c = a + d * t;
    return std::hypot(p.x() - c.x(), p.y() - c.y());
}

} // namespace

void ChartControl::PrepareFrame() const
{
    ChartFrameCache& cache = *m_cache;
    if (cache.valid)
        return;
    const QRect plot = PlotRectPixels();
    cache.plot = plot;
    const ChartAxis& xa = m_plot.XAxis();
    const ChartAxis& ya = m_plot.YAxis();
    // Pixel column `left` shows the minimum, `left + W - 1` the maximum; the
    // scan graph's one-segment-per-column arithmetic relies on it.
    cache.xmap = axis::AxisMap::Make(xa.Minimum(), xa.Maximum(), xa.Logarithmic(), plot.left(),
                                     plot.left() + std::max(0, plot.width() - 1));
    cache.ymap = axis::AxisMap::Make(ya.Minimum(), ya.Maximum(), ya.Logarithmic(),
                                     plot.top() + std::max(0, plot.height() - 1), plot.top());
    for (auto it = cache.units.begin(); it != cache.units.end(); ++it)
        it->seen = false;

    const QRectF plotClip = QRectF(plot).adjusted(-1, -1, 0, 0);
    // A curve drawn beyond the plot still ends at the control's edge: a
    // run clipped there walks no pixel that could never show.
    const QSize control = ControlSize();
    const QRectF wideClip = control.isEmpty() ? QRectF(-axis::kFarPixel, -axis::kFarPixel, 2 * axis::kFarPixel,
                                                       2 * axis::kFarPixel)
                                              : QRectF(QPointF(-2, -2), QSizeF(control) + QSizeF(4, 4));
    auto mapList = [&](const ChartSeriesList& list, std::vector<MappedSeries>& out) {
        out.resize(size_t(list.Count()));
        size_t i = 0;
        for (const auto& s : list)
            MapSeries(cache, *s, s->Clip() ? plotClip : wideClip, out[i++]);
    };
    mapList(m_plot.LimitSeries(), cache.limits);
    mapList(m_plot.Series(), cache.traces);
    for (auto it = cache.units.begin(); it != cache.units.end();)
        it = it->seen ? std::next(it) : cache.units.erase(it);

    cache.symbols.clear();
    cache.symbols.reserve(size_t(m_plot.Markers().Count()));
    for (int pass = 0; pass < 2; ++pass) { // peak symbols first, the markers on top
        for (const auto& m : m_plot.Markers()) {
            if (!m->Visible() || IsMarkerStyle(m->Style()) != (pass == 1) || IsNoValue(m->Y()))
                continue;
            const QPointF p(cache.xmap.ToPixel(m->X()), cache.ymap.ToPixel(m->Y()));
            if (!Finite(p))
                continue;
            if (m->Clip() && !plotClip.contains(p))
                continue;
            if (!wideClip.adjusted(-40, -40, 40, 40).contains(p))
                continue; // not a pixel of it could show
            cache.symbols.push_back({m.get(), Snap(p)});
        }
    }
    cache.valid = true;
}

namespace {

struct PaintContext {
    const ChartControl& chart;
    const ChartFrameCache& cache;
    QPainter& p;
    QSize size;
    QFont font;
};

// The ticks of an axis that have a pixel on its map.
std::vector<axis::Tick> TicksOf(const ChartAxis& a, const axis::AxisMap& map, double pixels, bool isX)
{
    const double lo = std::min(a.Minimum(), a.Maximum());
    const double hi = std::max(a.Minimum(), a.Maximum());
    std::vector<axis::Tick> ticks = a.Logarithmic() ? axis::LogTicks(lo, hi, pixels, true)
                                                    : axis::LinearTicks(lo, hi, a.GridStep(), pixels, isX ? 100 : 40, true);
    std::erase_if(ticks, [&](const axis::Tick& t) { return !std::isfinite(map.ToPixel(t.value)); });
    return ticks;
}

QString LabelOf(const ChartAxis& a, const axis::Tick& t)
{
    return a.LabelFormat().FormatValue(t.value, t.step, a.LabelDecimals());
}

// Places labels by priority.  The first level (decades, or every step of a
// linear axis) is placed label by label, leaving out one that would touch a
// placed label.  Each finer level (5s, then 2s, then the rest) is placed
// whole or not at all, and after a level that does not fit none finer is
// tried: a "4 MHz" without its "5 MHz", or a "300 kHz" beside a gap, would
// puzzle the reader.
template <class RectOf>
void PlaceLabels(QPainter& p, const std::vector<axis::Tick>& ticks, const ChartAxis& a, RectOf rectOf,
                 const QRect& allowed, int gap, const QColor& background = {})
{
    // A label inside the plot stands on the background, above the curves.
    auto draw = [&](const QRect& r, const QString& text) {
        if (background.isValid())
            p.fillRect(r, background);
        p.drawText(r, Qt::AlignCenter, text);
    };
    struct Label {
        QRect rect;
        QString text;
    };
    std::vector<QRect> placed;
    auto collides = [&](const QRect& r) {
        const QRect grown = r.adjusted(-gap, -1, gap, 1);
        return std::any_of(placed.begin(), placed.end(), [&](const QRect& o) { return o.intersects(grown); });
    };
    int maxLevel = -1;
    for (const auto& t : ticks)
        maxLevel = std::max(maxLevel, t.labelPriority);
    for (int level = 0; level <= maxLevel; ++level) {
        std::vector<Label> labels;
        for (const auto& t : ticks) {
            if (t.labelPriority != level)
                continue;
            QString text = LabelOf(a, t);
            if (text.isEmpty())
                continue;
            const QRect r = rectOf(t, text);
            if (allowed.contains(r))
                labels.push_back({r, std::move(text)});
        }
        if (level == 0) {
            for (auto& l : labels)
                if (!collides(l.rect)) {
                    placed.push_back(l.rect);
                    draw(l.rect, l.text);
                }
            continue;
        }
        const size_t before = placed.size();
        bool fits = true;
        for (const auto& l : labels) {
            if (collides(l.rect)) {
                fits = false;
                break;
            }
            placed.push_back(l.rect); // also checks the level's labels against each other
        }
        if (!fits) {
            placed.resize(before);
            break;
        }
        for (const auto& l : labels)
            draw(l.rect, l.text);
    }
}

void PaintGrid(PaintContext& c)
{
    const QRect plot = c.cache.plot;
    const ChartAxis& xa = c.chart.Plot().XAxis();
    const ChartAxis& ya = c.chart.Plot().YAxis();
    const auto xt = TicksOf(xa, c.cache.xmap, plot.width(), true);
    const auto yt = TicksOf(ya, c.cache.ymap, plot.height(), false);
    QVector<QLineF> minor, majorX, majorY, minorY;
    for (const auto& t : xt) {
        const double x = std::round(c.cache.xmap.ToPixel(t.value));
        (t.major ? majorX : minor) << QLineF(x, plot.top(), x, plot.bottom() + 1); // a flat cap leaves the end out
    }
    for (const auto& t : yt) {
        const double y = std::round(c.cache.ymap.ToPixel(t.value));
        (t.major ? majorY : minorY) << QLineF(plot.left(), y, plot.right() + 1, y);
    }
    c.p.save();
    c.p.setClipRect(plot);
    if (xa.MinorGrid()) {
        c.p.setPen(ToQPen(xa.MinorGridPen()));
        c.p.drawLines(minor);
    }
    if (ya.MinorGrid()) {
        c.p.setPen(ToQPen(ya.MinorGridPen()));
        c.p.drawLines(minorY);
    }
    if (xa.ShowGrid()) {
        c.p.setPen(ToQPen(xa.GridPen()));
        c.p.drawLines(majorX);
    }
    if (ya.ShowGrid()) {
        c.p.setPen(ToQPen(ya.GridPen()));
        c.p.drawLines(majorY);
    }
    c.p.restore();
}

void PaintAxes(PaintContext& c)
{
    const QRect plot = c.cache.plot;
    const ChartAxis& xa = c.chart.Plot().XAxis();
    const ChartAxis& ya = c.chart.Plot().YAxis();
    const QFontMetrics fm(c.font);
    c.p.setFont(c.font);

    // The ticks start at the frame, which lies one pixel outside the plot.
    const int frameLeft = plot.left() - 1, frameBottom = plot.bottom() + 1;
    // Frequency axis: ticks below the plot (or inside), labels below it.
    const auto xt = TicksOf(xa, c.cache.xmap, plot.width(), true);
    QVector<QLineF> ticks;
    const int xdir = xa.Ticks().Inside() ? -1 : 1;
    for (const auto& t : xt) {
        if (xa.Ticks().Style() == 0 || (!t.major && xa.Ticks().Style() < 4))
            continue;
        const double x = std::round(c.cache.xmap.ToPixel(t.value));
        const int len = t.major ? kMajorTick : kMinorTick;
        ticks << QLineF(x, frameBottom + xdir, x, frameBottom + xdir * len);
    }
    // Level axis: ticks inside from the left edge (or outside).
    const auto yt = TicksOf(ya, c.cache.ymap, plot.height(), false);
    const int ydir = ya.Ticks().Inside() ? 1 : -1;
    for (const auto& t : yt) {
        if (ya.Ticks().Style() == 0 || (!t.major && ya.Ticks().Style() < 4))
            continue;
        const double y = std::round(c.cache.ymap.ToPixel(t.value));
        const int len = t.major ? kMajorTick : kMinorTick;
        ticks << QLineF(frameLeft + ydir, y, frameLeft + ydir * len, y);
    }
    c.p.setPen(QPen(Qt::black, 1));
    c.p.drawLines(ticks);

    c.p.setPen(Qt::black);
    const QRect control(QPoint(0, 0), c.size);
    if (xa.Ticks().ShowLabels()) {
        const int top = frameBottom + 1 + (xa.Ticks().Inside() ? 2 : kMajorTick + 2);
        PlaceLabels(
            c.p, xt, xa,
            [&](const axis::Tick& t, const QString& text) {
                const int w = fm.horizontalAdvance(text) + 2;
                const int x = int(std::round(c.cache.xmap.ToPixel(t.value)));
                return QRect(x - w / 2, top, w, fm.height());
            },
            control, 6);
    }
    if (ya.Ticks().ShowLabels()) {
        const bool inside = ya.Ticks().Inside();
        // Inside the plot each label sits just above its grid line (below it
        // when the line is the top edge), so the line never strikes it.
        PlaceLabels(
            c.p, yt, ya,
            [&](const axis::Tick& t, const QString& text) {
                const int w = fm.horizontalAdvance(text) + 2;
                const int y = int(std::round(c.cache.ymap.ToPixel(t.value)));
                if (!inside)
                    return QRect(plot.left() - kMajorTick - 3 - w, y - fm.height() / 2, w, fm.height());
                QRect r(plot.left() + kMajorTick + 2, y - fm.height(), w, fm.height());
                if (r.top() < plot.top() + 1)
                    r.moveTop(y + 1);
                return r;
            },
            inside ? plot.adjusted(1, 1, -1, -1) : control, 0,
            inside ? ToQColor(c.chart.BackColor()) : QColor());
    }
}

// The image a painter draws on, when its pixels can be written directly: a
// 32-bit image, no scaling, no clip of the caller's.  Dense traces at 4K are
// mostly steep one-pixel lines, and Qt's general line path spends several
// times longer per pixel than a plain Bresenham walk does.
struct DirectTarget {
    quint32* bits = nullptr;
    qsizetype stride = 0; // in pixels
    QPoint offset;        // painter coordinates -> image pixels
    QRect bounds;         // the image, in painter coordinates
};

bool DirectTargetOf(QPainter& p, DirectTarget& t)
{
    QPaintDevice* dev = p.device();
    if (!dev || dev->devType() != QInternal::Image || p.hasClipping() || p.testRenderHint(QPainter::Antialiasing))
        return false;
    auto* img = static_cast<QImage*>(dev);
    const auto f = img->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() < 1.0)
        return false;
    const QTransform tr = p.deviceTransform();
    if (tr.type() > QTransform::TxTranslate || tr.dx() != std::round(tr.dx()) || tr.dy() != std::round(tr.dy()))
        return false;
    // The buffer the painter draws into (bits() could detach a shared image
    // away from it).
    t.bits = reinterpret_cast<quint32*>(const_cast<uchar*>(img->constBits()));
    t.stride = img->bytesPerLine() / 4;
    t.offset = QPoint(int(tr.dx()), int(tr.dy()));
    t.bounds = QRect(-t.offset, img->size());
    return true;
}

// Bresenham from (x0, y0) to (x1, y1); the end point only when asked, so
// the corners a polyline shares are drawn once.
void DirectLine(const DirectTarget& t, const QRect& clip, quint32 color, int x0, int y0, int x1, int y1,
                bool withEnd)
{
    const int l = clip.left(), r = clip.right(), top = clip.top(), b = clip.bottom();
    if (std::abs(x1 - x0) <= 1 && y0 != y1) {
        // Steep step to the neighbouring column (what a dense trace is made
        // of): the upper half of the rows in one column, the rest in the other,
        // as the general walk below would set them, without its per-pixel work.
        const int sy = y0 < y1 ? 1 : -1;
        const int n = std::abs(y1 - y0) + (withEnd ? 1 : 0); // rows to set
        const int firstHalf = x0 == x1 ? n : (std::abs(y1 - y0) + 1) / 2;
        auto span = [&](int x, int from, int count) {
            if (x < l || x > r || count <= 0)
                return;
            int a = from, z = from + sy * (count - 1);
            if (a > z)
                std::swap(a, z);
            a = std::max(a, top);
            z = std::min(z, b);
            if (a > z)
                return;
            quint32* px = t.bits + qsizetype(a + t.offset.y()) * t.stride + x + t.offset.x();
            for (int y = a; y <= z; ++y, px += t.stride)
                *px = color;
        };
        span(x0, y0, std::min(firstHalf, n));
        span(x1, y0 + sy * firstHalf, n - firstHalf);
        return;
    }
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        const bool end = x0 == x1 && y0 == y1;
        if ((!end || withEnd) && x0 >= l && x0 <= r && y0 >= top && y0 <= b)
            t.bits[qsizetype(y0 + t.offset.y()) * t.stride + x0 + t.offset.x()] = color;
        if (end)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void DirectPolyline(const DirectTarget& t, const QPolygonF& run, const QRect& clip, quint32 color)
{
    if (run.size() == 1) {
        DirectLine(t, clip, color, int(run[0].x()), int(run[0].y()), int(run[0].x()), int(run[0].y()), true);
        return;
    }
    const double l = clip.left(), r = clip.right();
    for (qsizetype i = 1; i < run.size(); ++i) {
        const QPointF& a = run[i - 1];
        const QPointF& b = run[i];
        if (std::max(a.x(), b.x()) < l || std::min(a.x(), b.x()) > r)
            continue; // wholly in another slice of columns
        DirectLine(t, clip, color, int(a.x()), int(a.y()), int(b.x()), int(b.y()), i + 1 == run.size());
    }
}

// Curves that go the direct way, in drawing order.
struct DirectJob {
    const MappedSeries* series;
    QRect clip;
    quint32 color;
};

void DrawDirectJobs(const DirectTarget& t, const std::vector<DirectJob>& jobs)
{
    for (const DirectJob& j : jobs) {
        const QRect clip = j.clip & t.bounds;
        if (clip.isEmpty())
            continue;
        for (const auto& run : j.series->runs)
            DirectPolyline(t, run, clip, j.color);
    }
}

// Everything under the symbols, written straight into the image band by
// band: background, grid, vertical lines and curves.  A band of rows stays in
// the processor's cache from its clearing to its last curve, where drawing the
// whole picture layer after layer would fetch the image from memory again for
// every layer.
struct DirectRule {
    bool vertical;
    int at;         // x of a vertical rule, y of a horizontal one
    int from, to;   // its extent along the other axis
    quint32 color;
    int style;      // pen style code (patterns for vertical rules)
    QRect clip;
};

struct DirectScene {
    bool built = false;
    QRect area; // what the background covers, in painter coordinates
    quint32 background = 0xFFFFFFFF;
    std::vector<DirectRule> grid;  // under the lines
    std::vector<DirectRule> lines; // under the curves
    std::vector<DirectJob> curves;
    struct Cross {
        QLine line;
        quint32 color;
    };
    std::vector<Cross> crosses; // the strokes of the peak symbols, over the curves
    QRect crossClip;
};

quint32 Opaque(OleColor c) { return 0xFF000000u | (ToQColor(c).rgb() & 0xFFFFFFu); }

bool OnInPattern(int style, int i)
{
    // Qt's patterns for a one-pixel pen: dash 4/2, dot 1/2, dash-dot, dash-dot-dot.
    static const int dash[] = {4, 2}, dot[] = {1, 2}, dashDot[] = {4, 2, 1, 2}, dashDotDot[] = {4, 2, 1, 2, 1, 2};
    const int* pat = nullptr;
    int n = 0;
    switch (style) {
    case 1: pat = dot; n = 2; break;
    case 2: pat = dash; n = 2; break;
    case 3: pat = dashDot; n = 4; break;
    case 4: pat = dashDotDot; n = 6; break;
    default: return true;
    }
    int period = 0;
    for (int k = 0; k < n; ++k)
        period += pat[k];
    int pos = i % period;
    for (int k = 0; k < n; ++k) {
        if (pos < pat[k])
            return k % 2 == 0;
        pos -= pat[k];
    }
    return true;
}

void DrawRule(const DirectTarget& t, const DirectRule& r, const QRect& band)
{
    const QRect clip = r.clip & t.bounds & band;
    if (clip.isEmpty())
        return;
    if (r.vertical) {
        if (r.at < clip.left() || r.at > clip.right())
            return;
        const int y0 = std::max(r.from, clip.top()), y1 = std::min(r.to, clip.bottom());
        quint32* px = t.bits + qsizetype(y0 + t.offset.y()) * t.stride + r.at + t.offset.x();
        for (int y = y0; y <= y1; ++y, px += t.stride)
            if (r.style == 0 || OnInPattern(r.style, y - r.from))
                *px = r.color;
        return;
    }
    if (r.at < clip.top() || r.at > clip.bottom())
        return;
    const int x0 = std::max(r.from, clip.left()), x1 = std::min(r.to, clip.right());
    quint32* px = t.bits + qsizetype(r.at + t.offset.y()) * t.stride + t.offset.x();
    for (int x = x0; x <= x1; ++x)
        if (r.style == 0 || OnInPattern(r.style, x - r.from))
            px[x] = r.color;
}

void DrawBand(const DirectTarget& t, const DirectScene& scene, const QRect& band)
{
    const QRect fill = scene.area & t.bounds & band;
    for (int y = fill.top(); y <= fill.bottom(); ++y) {
        quint32* row = t.bits + qsizetype(y + t.offset.y()) * t.stride + t.offset.x();
        std::fill(row + fill.left(), row + fill.right() + 1, scene.background);
    }
    for (const DirectRule& r : scene.grid)
        DrawRule(t, r, band);
    for (const DirectRule& r : scene.lines)
        DrawRule(t, r, band);
    for (const DirectJob& j : scene.curves) {
        const QRect clip = j.clip & t.bounds & band;
        if (clip.isEmpty())
            continue;
        for (const auto& run : j.series->runs) {
            if (run.size() == 1) {
                DirectPolyline(t, run, clip, j.color);
                continue;
            }
            const double top = clip.top(), bottom = clip.bottom();
            for (qsizetype i = 1; i < run.size(); ++i) {
                const QPointF& a = run[i - 1];
                const QPointF& b = run[i];
                if (std::max(a.y(), b.y()) < top || std::min(a.y(), b.y()) > bottom)
                    continue; // wholly in another band
                DirectLine(t, clip, j.color, int(a.x()), int(a.y()), int(b.x()), int(b.y()), i + 1 == run.size());
            }
        }
    }
    const QRect crossClip = scene.crossClip & t.bounds & band;
    for (const auto& c : scene.crosses) {
        const QLine& l = c.line;
        if (std::max(l.y1(), l.y2()) < crossClip.top() || std::min(l.y1(), l.y2()) > crossClip.bottom())
            continue;
        DirectLine(t, crossClip, c.color, l.x1(), l.y1(), l.x2(), l.y2(), true);
    }
}

void DrawScene(const DirectTarget& t, const DirectScene& scene)
{
    const QRect area = scene.area & t.bounds;
    constexpr int kBand = 64; // rows: 1 MB at 4K, well inside the cache
    for (int y = area.top(); y <= area.bottom(); y += kBand)
        DrawBand(t, scene, QRect(area.left(), y, area.width(), kBand));
}

bool DirectEligible(const ChartSeries& s)
{
    return !s.Filled() && s.LineMode() != 0 && s.Pen().Style() == 0 && s.Pen().Width() <= 1;
}

// The layers under the symbols as direct drawing, when every one of them can
// be drawn that way (one-pixel pens; solid grid and curves); else false, and
// the caller paints them with Qt.
bool BuildDirectScene(const ChartControl& chart, const ChartFrameCache& cache, const QRect& control,
                      DirectScene& scene)
{
    const QRect plot = cache.plot;
    const ChartAxis& xa = chart.Plot().XAxis();
    const ChartAxis& ya = chart.Plot().YAxis();
    auto solidThin = [](const ChartPen& p) { return p.Style() == 0 && p.Width() <= 1; };
    if ((xa.MinorGrid() && !solidThin(xa.MinorGridPen())) || (ya.MinorGrid() && !solidThin(ya.MinorGridPen())) ||
        (xa.ShowGrid() && !solidThin(xa.GridPen())) || (ya.ShowGrid() && !solidThin(ya.GridPen())))
        return false;
    for (const auto& l : chart.Plot().Lines())
        if (l->Pen().Width() > 1)
            return false;
    for (const auto* list : {&cache.limits, &cache.traces})
        for (const auto& m : *list)
            if (!DirectEligible(*m.series))
                return false;

    scene.area = control;
    scene.background = Opaque(chart.BackColor());
    // Grid in Qt's order: minor X, minor Y, major X, major Y.
    const auto xt = TicksOf(xa, cache.xmap, plot.width(), true);
    const auto yt = TicksOf(ya, cache.ymap, plot.height(), false);
    auto addX = [&](bool major, const ChartPen& pen) {
        for (const auto& t : xt)
            if (t.major == major)
                scene.grid.push_back({true, int(std::lround(cache.xmap.ToPixel(t.value))), plot.top(), plot.bottom(),
                                      Opaque(pen.Color()), 0, plot});
    };
    auto addY = [&](bool major, const ChartPen& pen) {
        for (const auto& t : yt)
            if (t.major == major)
                scene.grid.push_back({false, int(std::lround(cache.ymap.ToPixel(t.value))), plot.left(), plot.right(),
                                      Opaque(pen.Color()), 0, plot});
    };
    if (xa.MinorGrid())
        addX(false, xa.MinorGridPen());
    if (ya.MinorGrid())
        addY(false, ya.MinorGridPen());
    if (xa.ShowGrid())
        addX(true, xa.GridPen());
    if (ya.ShowGrid())
        addY(true, ya.GridPen());
    for (const auto& l : chart.Plot().Lines()) {
        const double x = std::round(cache.xmap.ToPixel(l->X()));
        if (!std::isfinite(x) || std::abs(x) > 1e6)
            continue;
        scene.lines.push_back({true, int(x), plot.top(), plot.bottom(), Opaque(l->Pen().Color()), l->Pen().Style(),
                               l->Clip() ? plot : control});
    }
    for (const auto* list : {&cache.limits, &cache.traces})
        for (const auto& m : *list)
            scene.curves.push_back({&m, m.series->Clip() ? plot : control, Opaque(m.series->Pen().Color())});
    scene.crossClip = SymbolClip(plot);
    for (const auto& sym : cache.symbols) {
        if (sym.marker->Style() != 6)
            continue;
        const QRectF b = SymbolBounds(*sym.marker, sym.pos);
        const int l = int(std::lround(b.left())), r = int(std::lround(b.right()));
        const int t = int(std::lround(b.top())), bo = int(std::lround(b.bottom()));
        const quint32 color = Opaque(sym.marker->Color());
        scene.crosses.push_back({QLine(l, t, r, bo), color});
        scene.crosses.push_back({QLine(l, bo, r, t), color});
    }
    scene.built = true;
    return true;
}

void PaintSeries(QPainter& p, const MappedSeries& m, const QRect& plot)
{
    const ChartSeries& s = *m.series;
    if (m.runs.empty())
        return;
    const QPen pen = ToQPen(s.Pen());
    p.save();
    if (s.Clip())
        p.setClipRect(plot);
    if (s.Filled()) {
        QColor fill = pen.color();
        fill.setAlpha(60);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        for (const auto& run : m.runs) {
            if (run.size() < 2)
                continue;
            QPolygonF poly = run;
            poly << QPointF(run.last().x(), plot.bottom()) << QPointF(run.first().x(), plot.bottom());
            p.drawPolygon(poly);
        }
        p.setBrush(Qt::NoBrush);
    }
    p.setPen(pen);
    const bool pointsOnly = s.LineMode() == 0;
    for (const auto& run : m.runs) {
        if (run.size() == 1 || pointsOnly)
            p.drawPoints(run.constData(), int(run.size())); // a lone value between gaps still shows
        else
            p.drawPolyline(run.constData(), int(run.size()));
    }
    p.restore();
}

void PaintSymbols(PaintContext& c, bool crossesDrawn)
{
    QHash<OleColor, QVector<QLineF>> crosses; // peak symbols, batched per colour
    QVector<OleColor> crossOrder;
    for (const auto& sym : c.cache.symbols) {
        const ChartMarker& m = *sym.marker;
        if (m.Style() != 6 || crossesDrawn)
            continue;
        const QRectF b = SymbolBounds(m, sym.pos);
        auto it = crosses.find(m.Color());
        if (it == crosses.end()) {
            it = crosses.insert(m.Color(), {});
            crossOrder << m.Color();
        }
        *it << QLineF(b.topLeft(), b.bottomRight()) << QLineF(b.bottomLeft(), b.topRight());
    }
    const QRect symbolClip = SymbolClip(c.cache.plot);
    DirectTarget direct;
    if (DirectTargetOf(c.p, direct)) {
        const QRect clip = symbolClip & direct.bounds;
        for (OleColor col : crossOrder) {
            const quint32 color = Opaque(col);
            for (const QLineF& l : crosses.value(col))
                DirectLine(direct, clip, color, int(l.x1()), int(l.y1()), int(l.x2()), int(l.y2()), true);
        }
        crossOrder.clear();
    }
    c.p.save();
    c.p.setClipRect(symbolClip);
    for (OleColor col : crossOrder) {
        c.p.setPen(QPen(ToQColor(col), 1));
        c.p.drawLines(crosses.value(col));
    }
    c.p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& sym : c.cache.symbols) {
        const ChartMarker& m = *sym.marker;
        const QRectF b = SymbolBounds(m, sym.pos);
        const QColor col = ToQColor(m.Color());
        if (m.Style() != 6) {
            QPolygonF shape;
            if (m.Style() == 1) // marker: a triangle whose tip sits on the point
                shape << b.topLeft() << b.topRight() << QPointF(b.center().x(), b.bottom());
            else if (m.Style() == 0) // delta marker: a diamond around the point
                shape << QPointF(b.center().x(), b.top()) << QPointF(b.right(), b.center().y())
                      << QPointF(b.center().x(), b.bottom()) << QPointF(b.left(), b.center().y());
            else
                shape << b.topLeft() << b.topRight() << b.bottomRight() << b.bottomLeft();
            c.p.setPen(QPen(col, IsMarkerStyle(m.Style()) ? 2 : 1));
            c.p.setBrush(m.Filled() ? QBrush(col) : QBrush(Qt::NoBrush));
            c.p.drawPolygon(shape);
            c.p.setBrush(Qt::NoBrush);
        }
        if (m.LabelMode()) {
            c.p.setPen(col);
            c.p.setFont(c.font);
            c.p.drawText(QPointF(b.right() + 2, b.top() + QFontMetrics(c.font).ascent() / 2.0), m.Name());
        }
    }
    c.p.restore();
}

void PaintLines(PaintContext& c, bool lines, bool labels)
{
    const QRect plot = c.cache.plot;
    for (const auto& l : c.chart.Plot().Lines()) {
        const double x = std::round(c.cache.xmap.ToPixel(l->X()));
        if (!std::isfinite(x))
            continue;
        c.p.save();
        if (l->Clip())
            c.p.setClipRect(plot);
        c.p.setPen(ToQPen(l->Pen()));
        if (lines)
            c.p.drawLine(QLineF(x, plot.top(), x, plot.bottom() + 1));
        if (labels && l->ShowLabel()) {
            c.p.setFont(c.font);
            c.p.drawText(QPointF(x + 3, plot.top() + QFontMetrics(c.font).ascent() + 2), l->Name());
        }
        c.p.restore();
    }
}

void PaintObject(PaintContext& c, const ChartObject& o)
{
    const QRect r = c.chart.ObjectRectPixels(o);
    if (r.isEmpty() || o.ColumnCount() == 0 || o.RowCount() == 0)
        return;
    const int rowH = o.RowHeight();
    // A table given a fixed size lower than its rows shows the rows that
    // fit it whole.
    int rows = rowH > 0 ? std::min(o.RowCount(), (r.height() - 1) / rowH) : o.RowCount();
    const QRect plot = c.cache.plot;
    // The band above the plot stays above it and its frame (one row higher).
    const int frameTop = plot.top() - 1;
    if (o.Placement() == 6 && r.top() < frameTop && r.bottom() >= frameTop && r.left() <= plot.right() + 1 &&
        r.right() >= plot.left() - 1)
        rows = std::min(rows, (frameTop - 1 - r.top()) / rowH);
    if (rows <= 0)
        return;
    const QRect shown(r.left(), r.top(), r.width(), std::min(r.height(), rows * rowH + 1));
    if (!o.Transparent())
        c.p.fillRect(shown, ToQColor(o.Fill().Color()));
    const auto widths = o.ColumnWidths();
    const QPen border(QColor(128, 128, 128), 1);
    for (int row = 0; row < rows; ++row) {
        int x = r.left();
        const int y = r.top() + row * rowH;
        for (int col = 0; col < o.ColumnCount(); ++col) {
            const int w = widths[size_t(col)];
            const ChartObject::Cell* cell = o.CellAt(col, row);
            const QRect cr(x, y, w, rowH);
            x += w;
            if (!cell)
                continue;
            if (cell->hasBack)
                c.p.fillRect(cr, ToQColor(cell->back));
            if (!cell->text.isEmpty()) {
                const QFont font = CellFontFor(c.font, cell->format, cell->font);
                c.p.setFont(font);
                c.p.setPen(ToQColor(cell->color));
                const int align = (cell->format & 3) == 1 ? Qt::AlignRight : (cell->format & 3) == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
                const QRect inner = cr.adjusted(kCellPadX, 0, -kCellPadX, 0);
                // A text too long for its cell ends in an ellipsis rather
                // than being cut off in the middle of a letter.
                c.p.drawText(inner, align | Qt::AlignVCenter,
                             o.SizeMode() == 4 ? cell->text
                                               : QFontMetrics(font).elidedText(cell->text, Qt::ElideRight,
                                                                               std::max(0, inner.width())));
            }
            c.p.setPen(border);
            if (cell->borderA) {
                c.p.drawLine(cr.topLeft(), QPoint(cr.right() + 1, cr.top()));
                c.p.drawLine(QPoint(cr.left(), cr.bottom() + 1), QPoint(cr.right() + 1, cr.bottom() + 1));
            }
            if (cell->borderB) {
                c.p.drawLine(cr.topLeft(), QPoint(cr.left(), cr.bottom() + 1));
                c.p.drawLine(QPoint(cr.right() + 1, cr.top()), QPoint(cr.right() + 1, cr.bottom() + 1));
            }
        }
    }
    if (o.Frame().Style() != 0) {
        c.p.setPen(QPen(Qt::black, 1));
        c.p.drawRect(shown.adjusted(0, 0, -1, -1));
    }
}

} // namespace

void ChartControl::DrawTo(QPainter& painter, const QSize& size) const
{
    if (size.isEmpty())
        return;
    PrepareFrame();
    painter.save();
    const QSize own = ControlSize();
    QSize logical = size;
    if (!own.isEmpty() && own != size) {
        painter.scale(double(size.width()) / own.width(), double(size.height()) / own.height());
        logical = own;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    DirectScene scene;
    PaintContext c{*this, *m_cache, painter, logical, Font()};
    const QRect plot = m_cache->plot;
    const QRect control(QPoint(0, 0), logical);
    DirectTarget direct;
    const bool canDirect = DirectTargetOf(painter, direct);
    if (canDirect && !plot.isEmpty() && BuildDirectScene(*this, *m_cache, control, scene)) {
        DrawScene(direct, scene);
        PaintLines(c, false, true);
    } else {
        painter.fillRect(control, ToQColor(m_backColor));
    }
    if (!plot.isEmpty() && !scene.built) {
        PaintGrid(c);
        PaintLines(c, true, true);
        // Curves in order: limit lines, then traces.  Runs of curves that can
        // be written straight into the image go together.
        std::vector<DirectJob> jobs;
        for (const auto* list : {&m_cache->limits, &m_cache->traces}) {
            for (const auto& s : *list) {
                if (canDirect && DirectEligible(*s.series)) {
                    jobs.push_back({&s, s.series->Clip() ? plot : control, Opaque(s.series->Pen().Color())});
                    continue;
                }
                DrawDirectJobs(direct, jobs);
                jobs.clear();
                PaintSeries(painter, s, plot);
            }
        }
        DrawDirectJobs(direct, jobs);
    }
    if (!plot.isEmpty()) {
        PaintSymbols(c, scene.built);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // Round the plot, so that its first and last columns and rows (a
        // level at the first scan point, or at the top of the axis) show.
        painter.drawRect(plot.adjusted(-1, -1, 0, 0));
        PaintAxes(c);
    }
    for (const auto& o : m_objects)
        PaintObject(c, *o);
    painter.restore();
}

void ChartControl::ExportPicture(const QString& fileName, int format, int /*flags*/, QSize size) const
{
    if (format != 1)
        throw CorvanaError(380, QStringLiteral("The chart writes PNG pictures only (format 1)."), QStringLiteral("Chart"));
    if (size.isEmpty())
        size = ControlSize();
    if (size.isEmpty())
        throw CorvanaError(380, QStringLiteral("The chart has no size to export."), QStringLiteral("Chart"));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        DrawTo(p, size);
    }
    if (!image.save(fileName, "PNG"))
        throw CorvanaError(75, QStringLiteral("The chart picture could not be written to %1.").arg(fileName),
                           QStringLiteral("Chart"));
}

namespace {

const ChartSeries* NearestCurve(const ChartFrameCache& cache, QPointF pt)
{
    if (!QRectF(cache.plot).adjusted(-1, -1, 1, 1).contains(pt))
        return nullptr;
    const ChartSeries* best = nullptr;
    double bestDist = kHitTolerance;
    for (const auto& m : cache.traces) { // limit curves never take part
        if (!m.series->Selectable())
            continue;
        for (const auto& run : m.runs) {
            if (run.size() == 1) {
                const double d = std::hypot(pt.x() - run[0].x(), pt.y() - run[0].y());
                if (d <= bestDist) {
                    bestDist = d;
                    best = m.series;
                }
                continue;
            }
            for (qsizetype i = 1; i < run.size(); ++i) {
                const QPointF a = run[i - 1];
                const QPointF b = run[i];
                if (std::max(a.x(), b.x()) < pt.x() - bestDist || std::min(a.x(), b.x()) > pt.x() + bestDist)
                    continue;
                const double d = DistanceToSegment(pt, a, b);
                if (d <= bestDist) {
                    bestDist = d;
                    best = m.series;
                }
            }
        }
    }
    return best;
}

} // namespace

ChartHit ChartControl::HitTest(QPoint pixel) const
{
    PrepareFrame();
    const ChartFrameCache& cache = *m_cache;
    const QPointF pt(pixel);
    for (auto it = cache.symbols.rbegin(); it != cache.symbols.rend(); ++it) {
        if (!it->marker->Selectable())
            continue;
        if (SymbolBounds(*it->marker, it->pos).adjusted(-2, -2, 2, 2).contains(pt))
            return {ChartHitKind::Symbol, it->marker->Name()};
    }
    if (const ChartSeries* s = NearestCurve(cache, pt))
        return {ChartHitKind::Curve, s->Name()};
    if (cache.plot.contains(pixel))
        return {ChartHitKind::Plot, {}};
    return {};
}

void ChartControl::HandleMousePress(QPoint pos, Qt::MouseButton button)
{
    if (!m_sink)
        return;
    PrepareFrame();
    if (!m_cache->plot.contains(pos))
        return;
    // Sink calls may change or delete elements: copy what is needed first.
    const ChartSeries* s = button == Qt::LeftButton ? NearestCurve(*m_cache, QPointF(pos)) : nullptr;
    const QString name = s ? s->Name() : QString();
    m_sink->PlotMouseDown({QString(), QStringLiteral("Plot"), pos.x(), pos.y(), int(button)});
    // A left press on a curve is a click on it; it ends the drag pan that the
    // press on the plot may just have begun.
    if (s && m_sink)
        m_sink->CurveClick({name, QStringLiteral("Series"), pos.x(), pos.y(), int(button)});
}

void ChartControl::HandleDoubleClick(QPoint pos, Qt::MouseButton button)
{
    if (!m_sink || button != Qt::LeftButton)
        return;
    PrepareFrame();
    if (const ChartSeries* s = NearestCurve(*m_cache, QPointF(pos)))
        m_sink->CurveDoubleClick({s->Name(), QStringLiteral("Series"), pos.x(), pos.y(), int(button)});
}

void ChartControl::HandleContextMenu(QPoint pos)
{
    if (!m_sink)
        return;
    const ChartHit hit = HitTest(pos);
    ChartMouseArgs a{hit.name, QString(), pos.x(), pos.y(), int(Qt::RightButton)};
    switch (hit.kind) {
    case ChartHitKind::Symbol:
        a.text = QStringLiteral("Marker");
        m_sink->ElementContextMenu(a);
        break;
    case ChartHitKind::Curve:
        a.text = QStringLiteral("Series");
        m_sink->CurveContextMenu(a);
        break;
    case ChartHitKind::Plot:
        a.text = QStringLiteral("Plot");
        m_sink->PlotContextMenu(a);
        break;
    case ChartHitKind::Nothing:
        break;
    }
}

void ChartControl::HandleFocusIn()
{
    if (m_sink)
        m_sink->ChartFocus();
}

} // namespace corvana::chart
