#pragma once
// The geometry of the measurement window's two panes and of the chart's plot
// area, as pure functions: sizes, states and choices in, rectangles out.
// ScanGraph::ArrangePanes applies the results to the widgets.  Window
// geometry is in twips (15 per pixel), chart geometry in pixels.
#include <QLine>
#include <QRect>
#include <QSize>

#include <optional>

namespace scangraph {

inline constexpr int kTwipsPerPixel = 15;

enum class FormState { Normal, Minimized, Maximized };

struct PaneInput {
    double innerWidth = 0;   // twips
    double innerHeight = 0;  // twips
    double outerWidth = 0;   // twips (inner plus frame)
    double outerHeight = 0;
    FormState state = FormState::Normal;
    bool mainMinimized = false;
    bool mdi = false;          // the MDI child variant (one more minimum)
    int splitMode = 1;         // 1 stacked, 0 side by side
    double splitX = 0;         // twips
    double splitY = 0;
    bool viewScanGraph = true;
    bool viewPeakList = true;
    bool bound = false;        // a measurement is bound
};

struct PaneLayout {
    // The outer size the window is given first (its minimum size) when it
    // is smaller; the layout then goes on from the layout size W x H.
    std::optional<QSize> minimumOuter; // twips
    bool laidOut = false;              // false: minimised, nothing placed
    double W = 0, H = 0;               // layout size, twips
    bool chartVisible = true;          // only meaningful when bound
    bool gridVisible = true;
    bool dragVisible = true;
    bool tabStops = true;
    // Rectangles in twips; empty optionals are left alone.
    std::optional<QRect> chart, lblScanGraph, picPeakList, lblPeakList, gexPeakList, picDrag;
    std::optional<int> picPeakListTop; // only the top changes (scan graph alone)
    std::optional<QPoint> dragOutOfSight; // peak list alone: picDrag moved away
    std::optional<QLine> shaDrag0, shaDrag1;
    bool peakListToBack = false;       // scan graph alone: pane behind the chart
    bool focusChart = false;           // when the window is the active child
    bool focusGrid = false;
    // The pane size to record (mdblSplitX / mdblSplitY) when both panes show.
    std::optional<double> recordSplitX, recordSplitY;
};

// Steps 1 to 8 of ArrangePanes.  A peak-list pane smaller than its margins
// gets sizes of 0, never negative.
PaneLayout ArrangePaneGeometry(const PaneInput& in);

// Step 9: the chart's text objects and plot rectangle, in pixels.  The plot
// keeps at least this width where the chart has it: the legends beside it
// give way first (narrower, down to kMinLegendChars characters, then hidden).
inline constexpr int kMinPlotWidth = 200;
inline constexpr int kMinLegendChars = 10;
struct PlotInput {
    int chartWidthTwips = 0;
    int chartHeightTwips = 0;
    bool hasObjects = false;     // ChartObjects.Count > 0
    int limitLegendWidth = 0;    // CurrentSize width of "LIMIT_ID"
    bool legendsShown = true;    // false: the legends gave way to the plot
    int markerRows = 1;          // RowCount of "MARKERS"
    int markerHeight = 0;        // CurrentSize height of "MARKERS"
    bool marker1Enabled = false;
    QSize unitNeeded;            // NeededSize of "Y_AXIS_UNIT" after its width is set
    QSize markersNeeded;         // NeededSize of "MARKERS"
};

struct PlotLayout {
    int pxW = 0, pxH = 0;
    int legendW = 0, markerH = 0, unitW = 0;
    QPoint unitPosition;
    QSize unitSize;
    QPoint markersPosition;
    QSize markersSize;
    bool clearTuneCells = false; // marker 1 disabled: the tune cells are emptied
    QPoint plotPosition;
    QSize plotSize;              // never negative
};

PlotLayout ArrangePlotGeometry(const PlotInput& in);

// Half-to-even rounding of the forms runtime.
int RoundHalfEven(double value);

// Splitter moves (Algorithms 3 and 4 of the pane layout): the new pane
// rectangle (twips) for a move by `delta` along the splitter's axis, or
// nothing when the move is refused.  `inner` is the window's current inner
// width (side by side) or height (stacked).
enum class SplitterWay { Mouse, Keys };
std::optional<QRect> MoveSplitter(const QRect& pane, int splitMode, int delta, double inner, SplitterWay way);

} // namespace scangraph
