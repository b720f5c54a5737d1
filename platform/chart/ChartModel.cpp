// The chart's model: the elements the scan graph creates and configures.
#include "Chart.h"
#include "ChartFrame_p.h"

#include <CorvanaError.h>

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace corvana::chart {

namespace {
// Collections answer a missing name the way the chart control always did:
// with an error the caller may choose to ignore.
constexpr long kErrNotFound = 35601;
constexpr long kErrDuplicate = 35602;
constexpr long kErrInvalidValue = 380;

// Never returns, so functions such as ChartAxes::Item can end with a call to it and need no return
// value after it. Callers check before they store, so the throw leaves the element as it was.
[[noreturn]] void Fail(long number, const QString& text)
{
    throw CorvanaError(number, text, QStringLiteral("Chart"));
}

// One counter serves all series, so no two data states share a number, even across series. The
// cache in ChartFrameCache is keyed by series address; a new series that lands on a freed address
// still carries a number no earlier one had. Counting starts at 1, which keeps 0, the default in
// SeriesUnits, out of use.
quint64 NextDataVersion()
{
    static quint64 counter = 0; // GUI thread only
    return ++counter;
}
} // namespace

// Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
// Bits above the lowest 24 are ignored.
QColor ToQColor(OleColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Setters call this after they store the new value. The cache is marked stale before OnChanged
// runs, so a handler that looks at the chart never finds the old mapping marked valid. A node
// without an owner, such as the sizes CurrentSize returns, changes silently.
void ChartNode::Changed(const char* op, const QString& name) const
{
    if (m_owner) {
        m_owner->Invalidate();
        m_owner->OnChanged(op, name);
    }
}

// ---- small nodes ---------------------------------------------------------

void ChartPen::SetColor(OleColor c) { m_color = c; Changed("Pen.Color"); }
void ChartPen::SetStyle(int style) { m_style = style; Changed("Pen.Style"); }
void ChartPen::SetWidth(int width) { m_width = std::max(0, width); Changed("Pen.Width"); }

void ChartPoint::Set(int x, int y) { m_x = x; m_y = y; Changed("Point.Set"); }
void ChartSize::Set(int w, int h) { m_w = w; m_h = h; Changed("Size.Set"); }

// Only checks: units 1 is the one accepted value, so there is nothing to store or report.
void ChartRect::SetUnits(int units)
{
    if (units != 1)
        Fail(kErrInvalidValue, QStringLiteral("The chart places its rectangles in pixels only (units 1)."));
}
// Returns a detached copy with no owner, so changing it neither touches m_size nor invalidates the
// chart. Negative stored sizes come back as 0.
ChartSize ChartRect::CurrentSize() const
{
    return ChartSize(nullptr, std::max(0, m_size.Width()), std::max(0, m_size.Height()));
}
ChartSize ChartRect::NeededSize() const { return CurrentSize(); }

void ChartAxisTicks::SetShowLabels(int v) { m_showLabels = v; Changed("Ticks.ShowLabels"); }
void ChartAxisTicks::SetInside(int v) { m_inside = v; Changed("Ticks.Inside"); }
void ChartAxisTicks::SetStyle(int v) { m_style = v; Changed("Ticks.Style"); }

// ---- axis -----------------------------------------------------------------

void AxisFormat::Init(int decimalsMode, int trimZeros, int siPrefix, int /*showSign*/, int /*grouping*/,
                      int showUnit, const QString& unit, const QString& /*perDivision*/, int /*readout*/,
                      int /*readoutPlace*/)
{
    // A format is a plain value and reports nothing from here; ChartAxis::SetLabelFormat stores it
    // in the axis and reports the change.
    m_decimalsMode = decimalsMode;
    m_trimZeros = trimZeros != 0;
    m_siPrefix = siPrefix != 0;
    m_showUnit = showUnit != 0;
    m_unit = unit;
}

// Builds one axis label. The step matters as much as the value: neighbouring labels must get
// enough decimals to differ. Mode 3 takes the fixed labelDecimals instead.
QString AxisFormat::FormatValue(double value, double step, int labelDecimals) const
{
    if (!m_enabled)
        return axis::FormatPlain(value, -1);
    // Example: value 1500000 with step 500000 has exponent 6, so the step is 0.5 in units of the
    // prefix and needs 1 decimal; with unit Hz the label reads "1.5 MHz". Each label picks its own
    // prefix, so 900000 on the same axis is scaled by 1000, its step becomes 500, and it shows as
    // "900 kHz".
    if (m_siPrefix) {
        // -1 lets FormatPlain use up to 6 decimals and drop trailing zeros. It stays for a missing
        // step and for zero: zero has exponent 0, so a step of 0.001 would otherwise print it as
        // "0.000" when zeros are not trimmed.
        int decimals = -1;
        if (m_decimalsMode == 3) {
            decimals = labelDecimals;
        } else if (step > 0 && value != 0) {
            // The step in the unit of the prefix the label will carry.
            decimals = axis::DecimalsForStep(step / std::pow(10.0, axis::SiExponent(value)));
        }
        return axis::FormatSi(value, m_showUnit ? m_unit : QString(), decimals, m_trimZeros);
    }
    // Without a prefix the step is used as it is: 0.25 needs 2 decimals. A step of 0 gives 0
    // decimals here, not the automatic count of the prefix branch, so 2.7 becomes "3".
    const int decimals = m_decimalsMode == 3 ? labelDecimals : axis::DecimalsForStep(step);
    QString s = axis::FormatPlain(value, decimals, m_trimZeros);
    if (m_showUnit && !m_unit.isEmpty())
        s += QLatin1Char(' ') + m_unit;
    return s;
}

ChartAxis::ChartAxis(ChartControl* owner, bool isX)
    : ChartNode(owner), m_isX(isX), m_gridPen(owner, 0x7F7F7F), m_minorGridPen(owner, 0xC0C0C0), m_ticks(owner)
{
}

void ChartAxis::SetRange(double minimum, double maximum, bool logarithmic)
{
    // Both checks come before the first assignment, so a refused range leaves the old one in
    // force. The finite test has to come first: a NaN compares false with 0 and would pass the
    // logarithmic test below.
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        Fail(kErrInvalidValue, QStringLiteral("An axis range must be finite."));
    if (logarithmic && (minimum <= 0 || maximum <= 0))
        Fail(kErrInvalidValue, QStringLiteral("A logarithmic axis needs a range above 0 (got %1 to %2).")
                                   .arg(minimum).arg(maximum));
    m_min = minimum;
    m_max = maximum;
    m_log = logarithmic;
    Changed("SetRange", m_isX ? QStringLiteral("X") : QStringLiteral("Y"));
}

// Anything unusable, including NaN and infinity, becomes 0, the value for which axis::LinearTicks
// picks a step itself.
void ChartAxis::SetGridStep(double step) { m_gridStep = std::isfinite(step) && step > 0 ? step : 0; Changed("GridStep"); }
void ChartAxis::SetShowGrid(bool on) { m_showGrid = on; Changed("ShowGrid"); }
void ChartAxis::SetMinorGrid(int on) { m_minorGrid = on; Changed("MinorGrid"); }
// The lower bound matters: a negative count means "automatic" to FormatPlain. The upper bound is
// the 12 decimals FormatPlain prints at most.
void ChartAxis::SetLabelDecimals(int d) { m_labelDecimals = std::clamp(d, 0, 12); Changed("LabelDecimals"); }
void ChartAxis::SetLabelFormat(const AxisFormat& format) { m_format = format; Changed("LabelFormat"); }

// Units reads only the log flag, so the ends and pixels of this temporary map are fillers. On a
// log axis 1000 gives 3, and 0 or a negative value gives minus infinity.
double ChartAxis::ToAxisUnits(double value) const
{
    return axis::AxisMap{0, 1, 0, 1, m_log}.Units(value);
}

// X answers to both 0 and 1, Y to 2 alone.
ChartAxis& ChartAxes::Item(int index)
{
    if (index == 0 || index == 1)
        return m_x;
    if (index == 2)
        return m_y;
    Fail(kErrNotFound, QStringLiteral("The chart has no axis %1.").arg(index));
}

// ---- elements -------------------------------------------------------------

void ChartElement::SetShowInLegend(bool on) { m_showInLegend = on; Changed("ShowInLegend", m_name); }
void ChartElement::SetClip(bool on) { m_clip = on; Changed("Clip", m_name); }
void ChartElement::SetSelectable(bool on) { m_selectable = on; Changed("Selectable", m_name); }

// The version is drawn at once, so even a series without points differs from a fresh SeriesUnits
// entry.
ChartSeries::ChartSeries(ChartControl* owner, QString name, bool limit)
    : ChartElement(owner, std::move(name), false), m_limit(limit), m_pen(owner), m_version(NextDataVersion())
{
}

// Every change to m_points must draw a new version, here and in both SetData calls. Without it,
// axis units cached for the old points would still look current.
void ChartSeries::Clear()
{
    m_points.clear();
    m_version = NextDataVersion();
    Changed("Clear", Name());
}

// Copies the points, so the caller's buffer need not outlive the call. An empty span empties the
// curve.
void ChartSeries::SetData(std::span<const QPointF> points)
{
    m_points.assign(points.begin(), points.end());
    m_version = NextDataVersion();
    Changed("SetData", Name());
}

// Pairs the two arrays index by index. The length test runs before m_points is touched, so a
// mismatch keeps the old curve.
void ChartSeries::SetData(std::span<const double> x, std::span<const double> y)
{
    if (x.size() != y.size())
        Fail(kErrInvalidValue, QStringLiteral("Curve %1: %2 X values but %3 Y values.").arg(Name()).arg(x.size()).arg(y.size()));
    m_points.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        m_points[i] = QPointF(x[i], y[i]);
    m_version = NextDataVersion();
    Changed("SetData", Name());
}

// These display settings invalidate the frame but keep the data version, since the points
// themselves, and so their axis units, do not depend on them.
void ChartSeries::SetLineMode(int mode) { m_lineMode = mode; Changed("LineMode", Name()); }
void ChartSeries::SetFilled(bool on) { m_filled = on; Changed("Filled", Name()); }
void ChartSeries::SetTitle(const QString& title) { m_title = title; Changed("Title", Name()); }
void ChartSeries::SetInterpolation(int mode) { m_interpolation = mode; Changed("Interpolation", Name()); }

ChartMarker::ChartMarker(ChartControl* owner, QString name) : ChartElement(owner, std::move(name), true) {}
void ChartMarker::MoveTo(double x, double y) { m_x = x; m_y = y; Changed("MoveTo", Name()); }
void ChartMarker::SetVisible(bool on) { m_visible = on; Changed("Visible", Name()); }
void ChartMarker::SetColor(OleColor c) { m_color = c; Changed("Color", Name()); }
void ChartMarker::SetStyle(int style) { m_style = style; Changed("Style", Name()); }
void ChartMarker::SetFilled(bool on) { m_filled = on; Changed("Filled", Name()); }
// Sizes outside 0 to 100 are pulled to the nearest bound, not refused.
void ChartMarker::SetSizeX(int s) { m_sizeX = std::clamp(s, 0, 100); Changed("SizeX", Name()); }
void ChartMarker::SetSizeY(int s) { m_sizeY = std::clamp(s, 0, 100); Changed("SizeY", Name()); }
void ChartMarker::SetLabelMode(int mode) { m_labelMode = mode; Changed("LabelMode", Name()); }

// The kind is stored unchecked; ChartPlot::AddLine refuses unsupported kinds before it gets here.
ChartLine::ChartLine(ChartControl* owner, QString name, int kind)
    : ChartElement(owner, std::move(name), false), m_kind(kind), m_pen(owner)
{
}
void ChartLine::SetX(double x) { m_x = x; Changed("X", Name()); }
void ChartLine::SetShowLabel(bool on) { m_showLabel = on; Changed("ShowLabel", Name()); }

// ---- named lists ----------------------------------------------------------

template <class T>
T& ChartNamedList<T>::Item(const QString& name) const
{
    // Use Find where a missing name is normal, since it gives null; Item turns that null into an
    // error.
    if (T* item = Find(name))
        return *item;
    Fail(kErrNotFound, QStringLiteral("The chart has no element named \"%1\".").arg(name));
}

// Names come in the order the elements were added, since m_items is only appended to and erasing
// keeps the order of the rest.
template <class T>
QStringList ChartNamedList<T>::Names() const
{
    QStringList names;
    names.reserve(int(m_items.size()));
    for (const auto& item : m_items)
        names << item->Name();
    return names;
}

// m_items owns the elements and m_index finds them by name; both must always hold the same set.
// The elements live on the heap, so the returned reference survives growth of the vector and ends
// only when the element is removed. A duplicate name throws before either container changes, and
// the new item is destroyed.
template <class T>
T& ChartNamedList<T>::Add(std::unique_ptr<T> item)
{
    if (m_index.contains(item->Name()))
        Fail(kErrDuplicate, QStringLiteral("The chart already has an element named \"%1\".").arg(item->Name()));
    // Taken before the move below, which leaves item null.
    T* raw = item.get();
    m_index.insert(raw->Name(), raw);
    m_items.push_back(std::move(item));
    return *raw;
}

// Destroys the element, so references to it that callers kept from Add or Item end here. An
// unknown name returns false and changes nothing.
template <class T>
bool ChartNamedList<T>::Remove(const QString& name)
{
    T* item = Find(name);
    if (!item)
        return false;
    m_index.remove(name);
    std::erase_if(m_items, [item](const std::unique_ptr<T>& p) { return p.get() == item; });
    return true;
}

// The index entry goes inside the predicate, while the element and its name still exist; after
// erase_if the names would be gone. The match is on the start of the name and case-sensitive, and
// an empty prefix matches every non-empty name.
template <class T>
int ChartNamedList<T>::RemoveByPrefix(const QString& prefix)
{
    const auto removed = std::erase_if(m_items, [&](const std::unique_ptr<T>& p) {
        if (!p->Name().startsWith(prefix))
            return false;
        m_index.remove(p->Name());
        return true;
    });
    return int(removed);
}

// The member templates are defined in this source file, so other sources can link to them only
// through these instantiations. A list of a new element type needs its own line here.
template class ChartNamedList<ChartSeries>;
template class ChartNamedList<ChartMarker>;
template class ChartNamedList<ChartLine>;

// ---- plot -----------------------------------------------------------------

ChartPlot::ChartPlot(ChartControl* owner)
    : ChartNode(owner), m_x(owner, true), m_y(owner, false), m_axes(m_x, m_y)
{
}

// Add throws on a duplicate before Changed is reached, so a failed call reports nothing. The other
// Add functions of the plot work the same way.
ChartSeries& ChartPlot::AddSeries(const QString& name)
{
    auto& s = m_series.Add(std::make_unique<ChartSeries>(m_owner, name, false));
    Changed("AddSeries", name);
    return s;
}
bool ChartPlot::RemoveSeries(const QString& name)
{
    const bool done = m_series.Remove(name);
    if (done)
        Changed("RemoveSeries", name);
    return done;
}
// Limits have their own list, so a limit and a trace may share a name, and RemoveSeries never
// touches a limit.
ChartSeries& ChartPlot::AddLimitSeries(const QString& name)
{
    auto& s = m_limits.Add(std::make_unique<ChartSeries>(m_owner, name, true));
    Changed("AddLimitSeries", name);
    return s;
}
bool ChartPlot::RemoveLimitSeries(const QString& name)
{
    const bool done = m_limits.Remove(name);
    if (done)
        Changed("RemoveLimitSeries", name);
    return done;
}
ChartMarker& ChartPlot::AddMarker(const QString& name)
{
    auto& m = m_markers.Add(std::make_unique<ChartMarker>(m_owner, name));
    Changed("AddMarker", name);
    return m;
}
bool ChartPlot::RemoveMarker(const QString& name)
{
    const bool done = m_markers.Remove(name);
    if (done)
        Changed("RemoveMarker", name);
    return done;
}
// However many markers go, one change is reported, with the prefix in place of a name, and none
// when nothing matched.
int ChartPlot::RemoveMarkers(const QString& prefix)
{
    const int n = m_markers.RemoveByPrefix(prefix);
    if (n)
        Changed("RemoveMarkers", prefix);
    return n;
}
ChartLine& ChartPlot::AddLine(const QString& name, int kind)
{
    if (kind != 1)
        Fail(kErrInvalidValue, QStringLiteral("The chart draws vertical lines only (kind 1)."));
    auto& l = m_lines.Add(std::make_unique<ChartLine>(m_owner, name, kind));
    Changed("AddLine", name);
    return l;
}
bool ChartPlot::RemoveLine(const QString& name)
{
    const bool done = m_lines.Remove(name);
    if (done)
        Changed("RemoveLine", name);
    return done;
}
int ChartPlot::RemoveLines(const QString& prefix)
{
    const int n = m_lines.RemoveByPrefix(prefix);
    if (n)
        Changed("RemoveLines", prefix);
    return n;
}

// ---- text tables ----------------------------------------------------------

void ChartFill::SetColor(OleColor c) { m_color = c; Changed("Fill.Color"); }
void ChartFrame::SetStyle(int s) { m_style = s; Changed("Frame.Style"); }
void ChartAnchor::SetPosition(double x, double y) { m_x = x; m_y = y; Changed("Anchor.SetPosition"); }

// m_rect receives the table itself because ChartObjectRect works out its size from the cells on
// request.
ChartObject::ChartObject(ChartControl* owner, QString id)
    : ChartNode(owner), m_id(std::move(id)), m_anchor(owner), m_fill(owner), m_frame(owner), m_cells(1),
      m_rect(owner, *this)
{
}

// ObjectRectPixels tests for 6 and treats anything else as anchored, so a new placement must be
// added in both places.
void ChartObject::SetPlacement(int placement)
{
    if (placement != 0 && placement != 6)
        Fail(kErrInvalidValue, QStringLiteral("Text table %1: placement %2 is not known (0 anchored, 6 pixels).").arg(m_id).arg(placement));
    m_placement = placement;
    Changed("Placement", m_id);
}
void ChartObject::SetAnchorOutside(bool on) { m_anchorOutside = on; Changed("AnchorOutside", m_id); }
void ChartObject::SetTransparent(int on) { m_transparent = on; Changed("Transparent", m_id); }
void ChartObject::SetVisible(bool on)
{
    // Setting the state it already has costs nothing: the cached frame stays valid and no change
    // is reported.
    if (on == m_visible)
        return;
    m_visible = on;
    Changed("Visible", m_id);
}
void ChartObject::SetSizeMode(int mode)
{
    if (mode != 0 && mode != 4)
        Fail(kErrInvalidValue, QStringLiteral("Text table %1: size mode %2 is not known (0 fixed, 4 fit).").arg(m_id).arg(mode));
    m_sizeMode = mode;
    Changed("SizeMode", m_id);
}
// Counted in average characters for the whole table; ColumnWidths turns it into pixels and shares
// it among the columns.
void ChartObject::SetWidth(int characters) { m_width = std::clamp(characters, 0, 10000); Changed("Width", m_id); }

// Keeps the cells that lie in both the old and the new size; added cells start with their
// defaults, and dropped ones are lost even if the table grows again. Reports nothing itself, so
// its callers do.
void ChartObject::Resize(int cols, int rows)
{
    cols = std::clamp(cols, 0, 1000);
    rows = std::clamp(rows, 0, 1000);
    std::vector<Cell> cells(size_t(cols) * size_t(rows));
    // Cells are stored row by row, so a new column count shifts each later row: from 2 to 3
    // columns, the cell at column 1, row 1 moves from index 3 to 4. That is why the target uses
    // cols, the source m_cols, and the members are updated only after the copy.
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c)
            cells[size_t(r) * cols + c] = std::move(m_cells[size_t(r) * m_cols + c]);
    m_cells = std::move(cells);
    m_cols = cols;
    m_rows = rows;
}
void ChartObject::SetColumnCount(int n) { Resize(n, m_rows); Changed("ColumnCount", m_id); }
void ChartObject::SetRowCount(int n) { Resize(m_cols, n); Changed("RowCount", m_id); }

// Single bounds check for all cell access: outside the table it gives null, which the getters turn
// into a default and the setters into no action. The pointer is good only until the next Resize.
const ChartObject::Cell* ChartObject::CellAt(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return nullptr;
    return &m_cells[size_t(row) * m_cols + col];
}
ChartObject::Cell* ChartObject::MutableCell(int col, int row)
{
    // The cast is sound because this function runs only on a non-const table.
    return const_cast<Cell*>(CellAt(col, row));
}

QString ChartObject::CellText(int c, int r) const { const Cell* x = CellAt(c, r); return x ? x->text : QString(); }
OleColor ChartObject::CellColor(int c, int r) const { const Cell* x = CellAt(c, r); return x ? x->color : 0; }
// hasBack tells a cell never coloured from one set to black, whose colour is also 0. The former,
// like a position outside the table, shows the table's fill.
OleColor ChartObject::CellBackColor(int c, int r) const { const Cell* x = CellAt(c, r); return x && x->hasBack ? x->back : m_fill.Color(); }
int ChartObject::CellFormat(int c, int r) const { const Cell* x = CellAt(c, r); return x ? x->format : 0; }
int ChartObject::CellFont(int c, int r) const { const Cell* x = CellAt(c, r); return x ? x->font : 0; }
bool ChartObject::CellBorderA(int c, int r) const { const Cell* x = CellAt(c, r); return x && x->borderA; }
bool ChartObject::CellBorderB(int c, int r) const { const Cell* x = CellAt(c, r); return x && x->borderB; }

// Writes outside the table are ignored: the readouts write rows that a table
// with fewer traces does not have.
#define CHART_CELL_SETTER(Name, field, Type)                  \
    void ChartObject::Set##Name(int c, int r, Type v)         \
    {                                                         \
        if (Cell* x = MutableCell(c, r)) {                    \
            x->field = v;                                     \
            Changed(#Name, m_id);                             \
        }                                                     \
    }
// Each use defines one setter and names the reported change after it: CellText gives SetCellText,
// which reports "CellText".
CHART_CELL_SETTER(CellText, text, const QString&)
CHART_CELL_SETTER(CellColor, color, OleColor)
CHART_CELL_SETTER(CellFormat, format, int)
CHART_CELL_SETTER(CellFont, font, int)
CHART_CELL_SETTER(CellBorderA, borderA, bool)
CHART_CELL_SETTER(CellBorderB, borderB, bool)
#undef CHART_CELL_SETTER

void ChartObject::SetCellBackColor(int c, int r, OleColor color)
{
    if (Cell* x = MutableCell(c, r)) {
        x->back = color;
        x->hasBack = true;
        Changed("CellBackColor", m_id);
    }
}

// Changes no state, but forces a new mapping and a notification.
void ChartObject::Refresh() { Changed("Refresh", m_id); }

namespace {
int CharWidth(const QFont& font)
{
    // At least 1, because ChartObject::Width divides by it.
    return std::max(1, QFontMetrics(font).averageCharWidth());
}
} // namespace

// Pixel width of each column. Size mode 4 widens a column to its longest text; otherwise all
// columns are equal.
std::vector<int> ChartObject::ColumnWidths() const
{
    const QFont font = m_owner ? m_owner->Font() : QFont();
    std::vector<int> widths(size_t(std::max(0, m_cols)), 0);
    if (m_cols == 0)
        return widths;
    // Integer division drops the remainder: 40 characters of 7 pixels over 3 columns give 93 each,
    // 279 in all, not 280. The return above keeps a table without columns from dividing by zero.
    const int base = std::max(1, m_width * CharWidth(font) / m_cols);
    for (int c = 0; c < m_cols; ++c) {
        int w = base;
        if (m_sizeMode == 4) {
            for (int r = 0; r < m_rows; ++r) {
                const Cell& cell = m_cells[size_t(r) * m_cols + c];
                if (cell.text.isEmpty())
                    continue;
                // Measured in the font CellFontFor also gives for drawing, since bold text is
                // usually wider. A text of 100 pixels needs 106 with the padding on both sides.
                const QFontMetrics fm(CellFontFor(font, cell.format, cell.font));
                w = std::max(w, fm.horizontalAdvance(cell.text) + 2 * kCellPadX);
            }
        }
        widths[size_t(c)] = w;
    }
    return widths;
}

// One height for all rows, taken from the taller of the normal and bold font, so making a cell
// bold never shifts the rows.
int ChartObject::RowHeight() const
{
    const QFont font = m_owner ? m_owner->Font() : QFont();
    QFont bold = font;
    bold.setBold(true);
    return std::max(QFontMetrics(font).height(), QFontMetrics(bold).height()) + 2 * kCellPadY;
}

// Width in characters. In size mode 4 it grows with the text but never falls below the width that
// was set.
int ChartObject::Width() const
{
    if (m_sizeMode != 4 || m_cols == 0)
        return m_width;
    const QFont font = m_owner ? m_owner->Font() : QFont();
    int total = 0;
    for (int w : ColumnWidths())
        total += w;
    const int cw = CharWidth(font);
    // Rounds up so the columns fit: 285 pixels at 7 per character give 41, where plain division
    // would give 40.
    return std::max(m_width, (total + cw - 1) / cw);
}

// One pixel more than the cells each way: three columns of 93 and two rows of 18 give 280 by 37.
ChartSize ChartObjectRect::NeededSize() const
{
    int w = 0;
    for (int cw : m_object.ColumnWidths())
        w += cw;
    return ChartSize(nullptr, w + 1, m_object.RowCount() * m_object.RowHeight() + 1);
}

// Size mode 4 ignores the stored size. A fixed table uses it only when both sides are positive;
// with either one missing, both come from NeededSize.
ChartSize ChartObjectRect::CurrentSize() const
{
    if (m_object.SizeMode() == 4)
        return NeededSize();
    const ChartSize& s = Size();
    if (s.Width() <= 0 || s.Height() <= 0)
        return NeededSize();
    return ChartSize(nullptr, s.Width(), s.Height());
}

// ---- control --------------------------------------------------------------

ChartObject& ChartObjects::Item(const QString& id) const
{
    if (ChartObject* o = Find(id))
        return *o;
    Fail(kErrNotFound, QStringLiteral("The chart has no text table \"%1\".").arg(id));
}

QStringList ChartObjects::Ids() const
{
    QStringList ids;
    for (const auto& o : m_items)
        ids << o->Id();
    return ids;
}

// The parts receive this control as owner while it is still being built, so their constructors
// must not call Changed: that would reach m_cache through Invalidate, possibly before it exists.
ChartControl::ChartControl()
    : m_plot(this), m_axisPair(m_plot.XAxis(), m_plot.YAxis()), m_layout(this),
      m_cache(std::make_unique<ChartFrameCache>())
{
}

// Defined here because the unique_ptr to ChartFrameCache needs the complete type to delete it.
ChartControl::~ChartControl() = default;

void ChartControl::SetBackColor(OleColor c)
{
    m_backColor = c;
    // The control is its own owner, so it does directly what ChartNode::Changed does, in the same
    // order.
    Invalidate();
    OnChanged("BackColor", {});
}

// Keeps the same pairing of index and owning list as ChartNamedList::Add. The returned reference
// holds until RemoveObject.
ChartObject& ChartControl::AddObject(const QString& id)
{
    if (m_objects.m_index.contains(id))
        Fail(kErrDuplicate, QStringLiteral("The chart already has a text table \"%1\".").arg(id));
    auto obj = std::make_unique<ChartObject>(this, id);
    ChartObject* raw = obj.get();
    m_objects.m_index.insert(id, raw);
    m_objects.m_items.push_back(std::move(obj));
    Invalidate();
    OnChanged("AddObject", id);
    return *raw;
}

bool ChartControl::RemoveObject(const QString& id)
{
    ChartObject* o = m_objects.Find(id);
    if (!o)
        return false;
    m_objects.m_index.remove(id);
    // The pointer is only compared here; once this line has run the table is destroyed.
    std::erase_if(m_objects.m_items, [o](const std::unique_ptr<ChartObject>& p) { return p.get() == o; });
    Invalidate();
    OnChanged("RemoveObject", id);
    return true;
}

// A negative width or height counts as 0, which gives an empty rectangle.
QRect ChartControl::PlotRectPixels() const
{
    const ChartRect& r = m_layout.PlotRect();
    return QRect(r.Position().X(), r.Position().Y(), std::max(0, r.Size().Width()), std::max(0, r.Size().Height()));
}

// Places a table from its own size and, when anchored, from the current plot rectangle, so it
// follows the plot when that moves. A hidden table gives an empty rectangle.
QRect ChartControl::ObjectRectPixels(const ChartObject& object) const
{
    if (!object.Visible())
        return {};
    const ChartSize size = object.Rect().CurrentSize();
    const int w = size.Width(), h = size.Height();
    if (object.Placement() == 6) {
        // A table placed in pixels hangs from its position: (X, Y) is its
        // bottom-left corner.  The scan graph puts the unit label and the
        // marker readout there as a band above the plot (the readout at the
        // height of its own size, the plot one or two rows lower), and with
        // the corner at the bottom that band never reaches into the plot.
        const ChartPoint& p = object.Rect().Position();
        // With position (50, 100) and a size of 80 by 18, the top is at 82.
        return QRect(p.X(), p.Y() - h, w, h);
    }
    const QRect plot = PlotRectPixels();
    // Anchor positions are percentages of the plot, measured from its top left: X 50 on a plot
    // starting at 60 and 500 wide gives 310. The table's own top left corner goes there.
    const double ax = plot.left() + object.Anchor().X() / 100.0 * plot.width();
    const double ay = plot.top() + object.Anchor().Y() / 100.0 * plot.height();
    int left = int(std::lround(ax));
    // With the anchor at pixel 90 and a table 80 wide, the left edge becomes 10. At X 100 no shift
    // is needed, since the table already starts at the plot's right edge.
    if (object.AnchorOutside() && object.Anchor().X() <= 0)
        left -= w; // outside on the left: the table ends at the anchor
    return QRect(left, int(std::lround(ay)), w, h);
}

// Only clears the flag; the axis units stay in the cache, so a pan need not compute them again.
void ChartControl::Invalidate() const { m_cache->valid = false; }

} // namespace corvana::chart
