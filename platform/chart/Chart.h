#pragma once
// The chart surface the scan graph draws on.
//
// For the scan-graph author:
// - Hold the chart as a `ChartControl&` (the one interface); place its
//   `Widget()` on the window like any control.  In tests use
//   `RecordingChart` (RecordingChart.h): the same surface, plus a log of every
//   call and helpers that raise the mouse events without a mouse.
// - The vocabulary is that of the scan graph: `Plot()`, `Objects()`,
//   `AxisPair()`, `Layout()`; getters are `Name()`, setters `SetName(...)`.
//   `Item(name)` throws `CorvanaError` for a missing name; `Find(name)` gives
//   nullptr instead (use it where the design "looks up with errors ignored").
// - Colours are &HBBGGRR values (`OleColor`), as the design's tables give them.
// - Everything is in pixels of the control.  You place the plot rectangle
//   (`Layout().PlotRect()`) and the pixel-placed text tables yourself; the
//   chart never lays them out.  Pixel column `left` of the plot shows the
//   X minimum and column `left + width - 1` the maximum (likewise bottom to
//   top for Y).  A table placed in pixels hangs from its position: (X, Y) is
//   its bottom-left corner, so the unit label and the marker readout form a
//   band above the plot; rows that would reach into the plot are not drawn.
// - `DrawTo(painter, size)` paints into any device (a size other than the
//   control's scales the picture); `ExportPicture` writes a PNG.
// - A level (Y) of 9E+99 or more is "no value": the curve breaks there.  On
//   a logarithmic axis a value of 0 or less breaks it the same way.
// - Peak symbols: remove them with `Plot().RemoveMarkers("M")` (one call, one
//   pass) rather than one `RemoveMarker` per name while enumerating.
// - Codes (implementer's choice, kept stable):
//     pen style      0 solid, 1 dot, 2 dash, 3 dash-dot, 4 dash-dot-dot
//     line mode      0 points only, 2 polyline (anything else: polyline)
//     interpolation  0 straight in screen space, 1 linear in axis values
//                    (subdivided where an axis is logarithmic)
//     marker style   0 delta marker, 1 marker, 6 peak symbol
//     marker size    SizeX/SizeY in steps of 2 pixels (half extent)
//     placement      0 anchored in percent of the plot, 6 placed in pixels
//     size mode      0 the size you set, 4 fitted to the contents
//     rect units     1 pixels (the only unit)
//     cell format    bits 0-1 alignment (0 left, 1 right, 2 centre),
//                    bit 4 (16) bold; bits 2 and 3 carry no meaning here
//     cell font      0 the chart font, 1 its bold face
//     tick style     0 no ticks, 1-3 major ticks, 4 major and minor ticks
//     AxisFormat     see AxisFormat::Init
// - Events (`SetEventSink`): a press of any button on the plot raises
//   PlotMouseDown; a left press on a selectable trace curve then raises
//   CurveClick (x in chart pixels); a left double-click on one raises
//   CurveDoubleClick; the context-menu gesture raises ElementContextMenu on a
//   symbol (it wins over a curve beneath), CurveContextMenu on a selectable
//   trace curve and PlotContextMenu elsewhere on the plot; gaining the focus
//   raises ChartFocus.  Limit curves raise nothing.
// - Every change schedules one repaint; any number of calls before the event
//   loop runs again give a single paint.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

class QPainter;
class QWidget;

namespace corvana::chart {

using OleColor = quint32; // &HBBGGRR
QColor ToQColor(OleColor color);

// A level of this or more is no value: nothing is drawn there.
inline constexpr double kNoValue = 9E+99;
inline bool IsNoValue(double y) { return !(y < kNoValue); } // NaN too

class ChartControl;
class ChartFrameCache;

// Every model object tells the control that owns it when it changes.
class ChartNode {
public:
    ChartNode(const ChartNode&) = delete;
    ChartNode& operator=(const ChartNode&) = delete;

protected:
    explicit ChartNode(ChartControl* owner) : m_owner(owner) {}
    ~ChartNode() = default;
    void Changed(const char* op, const QString& name = {}) const;
    ChartControl* m_owner;
};

class ChartPen : public ChartNode {
public:
    explicit ChartPen(ChartControl* owner, OleColor color = 0) : ChartNode(owner), m_color(color) {}
    OleColor Color() const { return m_color; }
    void SetColor(OleColor c);
    int Style() const { return m_style; }
    void SetStyle(int style);
    int Width() const { return m_width; }
    void SetWidth(int width);

private:
    OleColor m_color;
    int m_style = 0;
    int m_width = 1;
};

// Position in pixels.  A value obtained from a getter that computes it is
// detached: setting it changes nothing in the chart.
class ChartPoint : public ChartNode {
public:
    explicit ChartPoint(ChartControl* owner = nullptr, int x = 0, int y = 0)
        : ChartNode(owner), m_x(x), m_y(y) {}
    int X() const { return m_x; }
    int Y() const { return m_y; }
    void Set(int x, int y);

private:
    int m_x, m_y;
};

class ChartSize : public ChartNode {
public:
    explicit ChartSize(ChartControl* owner = nullptr, int w = 0, int h = 0)
        : ChartNode(owner), m_w(w), m_h(h) {}
    ChartSize(const ChartSize& o) : ChartNode(nullptr), m_w(o.m_w), m_h(o.m_h) {}
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    void Set(int width, int height);

private:
    int m_w, m_h;
};

// A rectangle in pixels: what the caller set (Position, Size) and what the
// chart uses (CurrentSize) or would need (NeededSize).
class ChartRect {
public:
    explicit ChartRect(ChartControl* owner) : m_position(owner), m_size(owner) {}
    virtual ~ChartRect() = default;
    int Units() const { return 1; }
    void SetUnits(int units); // only 1 (pixels) exists
    ChartPoint& Position() { return m_position; }
    const ChartPoint& Position() const { return m_position; }
    ChartSize& Size() { return m_size; }
    const ChartSize& Size() const { return m_size; }
    virtual ChartSize CurrentSize() const;
    virtual ChartSize NeededSize() const;

private:
    ChartPoint m_position;
    ChartSize m_size;
};

class ChartLayout {
public:
    explicit ChartLayout(ChartControl* owner) : m_plotRect(owner) {}
    ChartRect& PlotRect() { return m_plotRect; }
    const ChartRect& PlotRect() const { return m_plotRect; }

private:
    ChartRect m_plotRect;
};

// Label formatter of an axis.
class AxisFormat {
public:
    // decimalsMode: 0 decimals follow the tick step (as many as neighbouring
    //   labels need, at most 6), 3 at most the axis' LabelDecimals.
    // trimZeros: non-zero drops trailing zeros (and a trailing point).
    // siPrefix: non-zero scales by an SI prefix (150000 -> "150 k").
    // showUnit: non-zero appends " " prefix unit ("150 kHz").
    // unit: the unit text.
    // The remaining positions (sign, grouping, "/div" readout and its two
    // switches) are accepted in the callers' argument order; this chart shows
    // no per-division readout, so they have no effect.
    void Init(int decimalsMode, int trimZeros, int siPrefix, int showSign, int grouping,
              int showUnit, const QString& unit, const QString& perDivision, int readout,
              int readoutPlace);
    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }

    // The label of a tick value; step = distance to the neighbouring tick.
    QString FormatValue(double value, double step, int labelDecimals) const;

private:
    int m_decimalsMode = 0;
    bool m_trimZeros = true;
    bool m_siPrefix = false;
    bool m_showUnit = false;
    QString m_unit;
    int m_mode = 0;
    bool m_enabled = false;
};

class ChartAxisTicks : public ChartNode {
public:
    explicit ChartAxisTicks(ChartControl* owner) : ChartNode(owner) {}
    int ShowLabels() const { return m_showLabels; }
    void SetShowLabels(int v);
    int Inside() const { return m_inside; }
    void SetInside(int v);
    int Style() const { return m_style; }
    void SetStyle(int v);

private:
    int m_showLabels = 1;
    int m_inside = 0;
    int m_style = 4;
};

class ChartAxis : public ChartNode {
public:
    ChartAxis(ChartControl* owner, bool isX);
    bool IsX() const { return m_isX; }
    // Throws CorvanaError for a value that is not finite, and for a
    // logarithmic range that does not lie above 0.
    void SetRange(double minimum, double maximum, bool logarithmic);
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    bool Logarithmic() const { return m_log; }
    double GridStep() const { return m_gridStep; }
    void SetGridStep(double step); // 0 = automatic
    bool ShowGrid() const { return m_showGrid; }
    void SetShowGrid(bool on);
    int MinorGrid() const { return m_minorGrid; }
    void SetMinorGrid(int on);
    ChartPen& GridPen() { return m_gridPen; }
    const ChartPen& GridPen() const { return m_gridPen; }
    ChartPen& MinorGridPen() { return m_minorGridPen; }
    const ChartPen& MinorGridPen() const { return m_minorGridPen; }
    ChartAxisTicks& Ticks() { return m_ticks; }
    const ChartAxisTicks& Ticks() const { return m_ticks; }
    int LabelDecimals() const { return m_labelDecimals; }
    void SetLabelDecimals(int d);
    const AxisFormat& LabelFormat() const { return m_format; }
    void SetLabelFormat(const AxisFormat& format);
    // Axis units: log10 of the value on a logarithmic axis, else the value.
    double ToAxisUnits(double value) const;

private:
    bool m_isX;
    double m_min = 0, m_max = 1;
    bool m_log = false;
    double m_gridStep = 0;
    bool m_showGrid = false;
    int m_minorGrid = 0;
    ChartPen m_gridPen;
    ChartPen m_minorGridPen;
    ChartAxisTicks m_ticks;
    int m_labelDecimals = 0;
    AxisFormat m_format;
};

class ChartAxes {
public:
    ChartAxes(ChartAxis& x, ChartAxis& y) : m_x(x), m_y(y) {}
    // 0 and 1 give the frequency (X) axis, 2 the level (Y) axis.
    ChartAxis& Item(int index);

private:
    ChartAxis& m_x;
    ChartAxis& m_y;
};

class ChartAxisPair {
public:
    ChartAxisPair(ChartAxis& x, ChartAxis& y) : m_x(x), m_y(y) {}
    ChartAxis& XAxis() { return m_x; }
    ChartAxis& YAxis() { return m_y; }

private:
    ChartAxis& m_x;
    ChartAxis& m_y;
};

class ChartElement : public ChartNode {
public:
    const QString& Name() const { return m_name; }
    bool ShowInLegend() const { return m_showInLegend; }
    void SetShowInLegend(bool on);
    bool Clip() const { return m_clip; }
    void SetClip(bool on);
    bool Selectable() const { return m_selectable; }
    void SetSelectable(bool on);
    ChartElement& Element() { return *this; }

protected:
    ChartElement(ChartControl* owner, QString name, bool selectable)
        : ChartNode(owner), m_name(std::move(name)), m_selectable(selectable) {}

private:
    QString m_name;
    bool m_showInLegend = false;
    bool m_clip = true;
    bool m_selectable;
};

class ChartSeries : public ChartElement {
public:
    ChartSeries(ChartControl* owner, QString name, bool limit);
    bool IsLimit() const { return m_limit; }
    void Clear();
    // Replaces all points (X, Y) in axis values.
    void SetData(std::span<const QPointF> points);
    void SetData(std::span<const double> x, std::span<const double> y);
    const std::vector<QPointF>& Points() const { return m_points; }
    int PointCount() const { return int(m_points.size()); }
    ChartPen& Pen() { return m_pen; }
    const ChartPen& Pen() const { return m_pen; }
    int LineMode() const { return m_lineMode; }
    void SetLineMode(int mode);
    bool Filled() const { return m_filled; }
    void SetFilled(bool on);
    const QString& Title() const { return m_title; }
    void SetTitle(const QString& title);
    int Interpolation() const { return m_interpolation; }
    void SetInterpolation(int mode);
    quint64 DataVersion() const { return m_version; }

private:
    bool m_limit;
    std::vector<QPointF> m_points;
    ChartPen m_pen;
    int m_lineMode = 2;
    bool m_filled = false;
    QString m_title;
    int m_interpolation = 0;
    quint64 m_version = 0;
};

class ChartMarker : public ChartElement {
public:
    ChartMarker(ChartControl* owner, QString name);
    void MoveTo(double x, double y);
    double X() const { return m_x; }
    double Y() const { return m_y; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    OleColor Color() const { return m_color; }
    void SetColor(OleColor c);
    int Style() const { return m_style; }
    void SetStyle(int style);
    bool Filled() const { return m_filled; }
    void SetFilled(bool on);
    int SizeX() const { return m_sizeX; }
    void SetSizeX(int s);
    int SizeY() const { return m_sizeY; }
    void SetSizeY(int s);
    int LabelMode() const { return m_labelMode; } // non-zero: the name beside it
    void SetLabelMode(int mode);

private:
    double m_x = 0, m_y = 0;
    bool m_visible = true;
    OleColor m_color = 0x000000;
    int m_style = 1;
    bool m_filled = false;
    int m_sizeX = 3, m_sizeY = 3;
    int m_labelMode = 0;
};

class ChartLine : public ChartElement {
public:
    ChartLine(ChartControl* owner, QString name, int kind);
    int Kind() const { return m_kind; } // 1 vertical (at X)
    double X() const { return m_x; }
    void SetX(double x);
    ChartPen& Pen() { return m_pen; }
    const ChartPen& Pen() const { return m_pen; }
    bool ShowLabel() const { return m_showLabel; } // the name at the top
    void SetShowLabel(bool on);

private:
    int m_kind;
    double m_x = 0;
    ChartPen m_pen;
    bool m_showLabel = true;
};

// Elements by name, in the order they were added (the drawing order), with a
// constant-time look-up.
template <class T>
class ChartNamedList {
public:
    T& Item(const QString& name) const;
    T* Find(const QString& name) const { return m_index.value(name, nullptr); }
    int Count() const { return int(m_items.size()); }
    QStringList Names() const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    friend class ChartPlot;
    friend class ChartControl;
    T& Add(std::unique_ptr<T> item);
    bool Remove(const QString& name);
    int RemoveByPrefix(const QString& prefix);
    std::vector<std::unique_ptr<T>> m_items;
    QHash<QString, T*> m_index;
};
using ChartSeriesList = ChartNamedList<ChartSeries>;
using ChartLimitSeriesList = ChartNamedList<ChartSeries>;
using ChartMarkerList = ChartNamedList<ChartMarker>;
using ChartLineList = ChartNamedList<ChartLine>;

class ChartPlot : public ChartNode {
public:
    explicit ChartPlot(ChartControl* owner);
    ChartAxes& Axes() { return m_axes; }
    ChartAxis& XAxis() { return m_x; }
    ChartAxis& YAxis() { return m_y; }
    const ChartAxis& XAxis() const { return m_x; }
    const ChartAxis& YAxis() const { return m_y; }

    // Traces and references; limit lines live apart (their names collide).
    const ChartSeriesList& Series() const { return m_series; }
    const ChartLimitSeriesList& LimitSeries() const { return m_limits; }
    const ChartMarkerList& Markers() const { return m_markers; }
    const ChartLineList& Lines() const { return m_lines; }

    // Adding a name that exists throws CorvanaError; removing one that does
    // not exist is a no-op that returns false.
    ChartSeries& AddSeries(const QString& name);
    bool RemoveSeries(const QString& name);
    ChartSeries& AddLimitSeries(const QString& name);
    bool RemoveLimitSeries(const QString& name);
    ChartMarker& AddMarker(const QString& name);
    bool RemoveMarker(const QString& name);
    int RemoveMarkers(const QString& namePrefix);
    ChartLine& AddLine(const QString& name, int kind = 1);
    bool RemoveLine(const QString& name);
    int RemoveLines(const QString& namePrefix = {});

private:
    ChartAxis m_x;
    ChartAxis m_y;
    ChartAxes m_axes;
    ChartSeriesList m_series;
    ChartLimitSeriesList m_limits;
    ChartMarkerList m_markers;
    ChartLineList m_lines;
};

class ChartFill : public ChartNode {
public:
    explicit ChartFill(ChartControl* owner) : ChartNode(owner) {}
    OleColor Color() const { return m_color; }
    void SetColor(OleColor c);

private:
    OleColor m_color = 0xFFFFFF;
};

class ChartFrame : public ChartNode {
public:
    explicit ChartFrame(ChartControl* owner) : ChartNode(owner) {}
    int Style() const { return m_style; } // 0 none, else a 1-pixel frame
    void SetStyle(int s);

private:
    int m_style = 0;
};

class ChartAnchor : public ChartNode {
public:
    explicit ChartAnchor(ChartControl* owner) : ChartNode(owner) {}
    // In percent of the plot rectangle: (0, 0) its top-left, (100, 100) its
    // bottom-right corner.
    void SetPosition(double xPercent, double yPercent);
    double X() const { return m_x; }
    double Y() const { return m_y; }

private:
    double m_x = 0, m_y = 0;
};

class ChartObject;
class ChartObjectRect : public ChartRect {
public:
    ChartObjectRect(ChartControl* owner, const ChartObject& object) : ChartRect(owner), m_object(object) {}
    ChartSize CurrentSize() const override;
    ChartSize NeededSize() const override;

private:
    const ChartObject& m_object;
};

// A framed text table beside or over the plot.  Cells are (column, row) from
// 0; reads and writes outside the table are ignored (reads give defaults).
class ChartObject : public ChartNode {
public:
    ChartObject(ChartControl* owner, QString id);
    const QString& Id() const { return m_id; }

    int Placement() const { return m_placement; }
    void SetPlacement(int placement); // 0 anchored, 6 pixels; others throw
    bool AnchorOutside() const { return m_anchorOutside; }
    void SetAnchorOutside(bool on);
    ChartAnchor& Anchor() { return m_anchor; }
    const ChartAnchor& Anchor() const { return m_anchor; }
    ChartFill& Fill() { return m_fill; }
    const ChartFill& Fill() const { return m_fill; }
    ChartFrame& Frame() { return m_frame; }
    const ChartFrame& Frame() const { return m_frame; }
    int Transparent() const { return m_transparent; }
    void SetTransparent(int on);
    // A hidden table is not drawn and takes no place (ObjectRectPixels is
    // empty); its contents stay.
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    int SizeMode() const { return m_sizeMode; }
    void SetSizeMode(int mode); // 0 fixed, 4 fit; others throw

    // Width in characters; fitted to the contents it reports the fitted width.
    // At a fixed width a text longer than its cell ends in "...".
    int Width() const;
    void SetWidth(int characters);
    int ColumnCount() const { return m_cols; }
    void SetColumnCount(int n);
    int RowCount() const { return m_rows; }
    void SetRowCount(int n);

    QString CellText(int col, int row) const;
    void SetCellText(int col, int row, const QString& text);
    OleColor CellColor(int col, int row) const;
    void SetCellColor(int col, int row, OleColor c);
    OleColor CellBackColor(int col, int row) const;
    void SetCellBackColor(int col, int row, OleColor c);
    int CellFormat(int col, int row) const;
    void SetCellFormat(int col, int row, int format);
    int CellFont(int col, int row) const;
    void SetCellFont(int col, int row, int font);
    bool CellBorderA(int col, int row) const; // top and bottom edges
    void SetCellBorderA(int col, int row, bool on);
    bool CellBorderB(int col, int row) const; // left and right edges
    void SetCellBorderB(int col, int row, bool on);
    void Refresh();

    ChartRect& Rect() { return m_rect; }
    const ChartRect& Rect() const { return m_rect; }

    // Pixel widths of the columns and the row height, from the chart font.
    std::vector<int> ColumnWidths() const;
    int RowHeight() const;

    struct Cell {
        QString text;
        OleColor color = 0;
        OleColor back = 0xFFFFFF;
        bool hasBack = false;
        int format = 0;
        int font = 0;
        bool borderA = false;
        bool borderB = false;
    };
    const Cell* CellAt(int col, int row) const;

private:
    Cell* MutableCell(int col, int row);
    void Resize(int cols, int rows);

    QString m_id;
    int m_placement = 0;
    bool m_anchorOutside = false;
    ChartAnchor m_anchor;
    ChartFill m_fill;
    ChartFrame m_frame;
    int m_transparent = 0;
    bool m_visible = true;
    int m_sizeMode = 0;
    int m_width = 10;
    int m_cols = 1;
    int m_rows = 1;
    std::vector<Cell> m_cells; // row-major
    ChartObjectRect m_rect;
};

class ChartObjects {
public:
    ChartObject& Item(const QString& id) const;
    ChartObject* Find(const QString& id) const { return m_index.value(id, nullptr); }
    int Count() const { return int(m_items.size()); }
    QStringList Ids() const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    friend class ChartControl;
    std::vector<std::unique_ptr<ChartObject>> m_items;
    QHash<QString, ChartObject*> m_index;
};

enum class ChartHitKind { Nothing, Plot, Curve, Symbol };
struct ChartHit {
    ChartHitKind kind = ChartHitKind::Nothing;
    QString name; // the curve's or the symbol's name
};

// Arguments of the mouse events: the element's name (empty on the plot), a
// second text naming the element's kind ("Series", "Marker", "Plot"), the
// position in chart pixels and the button (Qt::MouseButton).
struct ChartMouseArgs {
    QString name;
    QString text;
    int x = 0;
    int y = 0;
    int button = 0;
};

// Sink of the chart's events; the scan graph overrides what it handles.
class ChartEvents {
public:
    virtual ~ChartEvents() = default;
    virtual void ChartFocus() {}
    virtual void PlotMouseDown(const ChartMouseArgs&) {}
    virtual void PlotContextMenu(const ChartMouseArgs&) {}
    virtual void CurveClick(const ChartMouseArgs&) {}
    virtual void CurveDoubleClick(const ChartMouseArgs&) {}
    virtual void ElementContextMenu(const ChartMouseArgs&) {}
    virtual void CurveContextMenu(const ChartMouseArgs&) {}
};

// The chart control: the one interface the scan graph talks to.
class ChartControl {
public:
    ChartControl();
    virtual ~ChartControl();
    ChartControl(const ChartControl&) = delete;
    ChartControl& operator=(const ChartControl&) = delete;

    OleColor BackColor() const { return m_backColor; }
    void SetBackColor(OleColor c);
    ChartPlot& Plot() { return m_plot; }
    const ChartPlot& Plot() const { return m_plot; }
    ChartAxisPair& AxisPair() { return m_axisPair; }
    ChartLayout& Layout() { return m_layout; }
    const ChartLayout& Layout() const { return m_layout; }
    const ChartObjects& Objects() const { return m_objects; }
    ChartObject& AddObject(const QString& id); // an existing id throws
    bool RemoveObject(const QString& id);

    // The plot rectangle as drawn (never negative).
    QRect PlotRectPixels() const;
    // Where a text table is drawn, in chart pixels.
    QRect ObjectRectPixels(const ChartObject& object) const;

    // Paints the chart into a device; a size other than the control's scales
    // the whole picture to it.
    void DrawTo(QPainter& painter, const QSize& size) const;
    // Writes the chart as a PNG picture (format 1) at the control's size, or
    // at the given size.  Throws CorvanaError when the file cannot be written.
    void ExportPicture(const QString& fileName, int format = 1, int flags = 0,
                       QSize size = {}) const;

    // What lies under a chart pixel: a symbol wins over a curve, a curve
    // within a few pixels over the plot; limit curves are never hit.
    ChartHit HitTest(QPoint pixel) const;

    void SetEventSink(ChartEvents* sink) { m_sink = sink; }
    ChartEvents* EventSink() const { return m_sink; }

    virtual QWidget* Widget() = 0;
    virtual QSize ControlSize() const = 0;
    virtual QFont Font() const = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;

    // Re-maps curves and symbols to pixels when something changed since the
    // last frame (paint does this itself; public for measurement).
    void PrepareFrame() const;

protected:
    friend class ChartNode;
    // Every change lands here; the widget schedules one repaint.
    virtual void OnChanged(const char* op, const QString& name) = 0;

    // Mouse handling shared by the widget and the test double.
    void HandleMousePress(QPoint pos, Qt::MouseButton button);
    void HandleDoubleClick(QPoint pos, Qt::MouseButton button);
    void HandleContextMenu(QPoint pos);
    void HandleFocusIn();

private:
    void Invalidate() const;
    OleColor m_backColor = 0xFFFFFF;
    ChartPlot m_plot;
    ChartAxisPair m_axisPair;
    ChartLayout m_layout;
    ChartObjects m_objects;
    ChartEvents* m_sink = nullptr;
    std::unique_ptr<ChartFrameCache> m_cache;
};

} // namespace corvana::chart
