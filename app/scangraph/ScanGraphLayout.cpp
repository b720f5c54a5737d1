#include "ScanGraphLayout.h"

#include <algorithm>
#include <cmath>

namespace scangraph {

int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

namespace {

// A rectangle whose sizes below 0 are held at 0.
QRect Box(double left, double top, double width, double height)
{
    return QRect(int(left), int(top), std::max(0, int(width)), std::max(0, int(height)));
}

} // namespace

PaneLayout ArrangePaneGeometry(const PaneInput& in)
{
    PaneLayout out;
    // 1. Minimum window size (normal state only).
    if (in.state == FormState::Normal && (in.outerWidth < 5745 || in.outerHeight < 5235))
        out.minimumOuter = QSize(int(std::max(in.outerWidth, 5745.0)), int(std::max(in.outerHeight, 5235.0)));

    // 2. Layout size.
    double W = RoundHalfEven(in.innerWidth);
    double H = RoundHalfEven(in.innerHeight);
    W = std::max(W, 4915.0);
    H = std::max(H, in.state == FormState::Normal ? 4140.0 : 4395.0);
    out.W = W;
    out.H = H;

    // 3. Nothing while minimised.
    if (in.mainMinimized || in.state == FormState::Minimized)
        return out;
    out.laidOut = true;

    // 4. Visibility.
    out.chartVisible = in.viewScanGraph;
    out.gridVisible = in.viewPeakList;
    out.tabStops = true;

    if (in.viewScanGraph && in.viewPeakList) {
        // 5. Both panes.
        out.dragVisible = true;
        if (in.splitMode == 0) {
            double P = in.splitX;
            if (W - P < 2500)
                P = W - 2500;
            if (in.mdi && P < 1000)
                P = 1000;
            out.picPeakList = Box(W - P, 0, P, H);
            out.chart = Box(0, 225, W - P, H - 225);
            out.lblScanGraph = Box(0, 0, W - P, 225);
            const double SW = P, SH = H;
            out.lblPeakList = Box(90, 0, SW - 90, 225);
            out.gexPeakList = Box(90, 225, SW - 90, SH - 225);
            out.picDrag = Box(0, 0, 90, SH);
            out.shaDrag0 = QLine(15, 0, 15, int(SH));
            out.shaDrag1 = QLine(75, 0, 75, int(SH));
            out.recordSplitX = P;
            out.recordSplitY = H;
        } else {
            double Q = in.splitY;
            if (H - Q < 2000)
                Q = H - 2000;
            out.picPeakList = Box(0, H - Q, W, Q);
            out.chart = Box(0, 225, W, H - Q - 225);
            out.lblScanGraph = Box(0, 0, W, 225);
            const double SW = W, SH = Q;
            out.lblPeakList = Box(0, 120, SW, 225);
            out.gexPeakList = Box(0, 345, SW, SH - 345);
            out.picDrag = Box(0, 0, SW, 120);
            out.shaDrag0 = QLine(0, 15, int(SW), 15);
            out.shaDrag1 = QLine(0, 105, int(SW), 105);
            out.recordSplitX = W;
            out.recordSplitY = Q;
        }
    } else if (in.viewScanGraph) {
        // 6. The scan graph alone; the pane stays behind it as focus holder.
        out.dragVisible = false;
        out.chart = Box(0, 225, W, H - 225);
        out.lblScanGraph = Box(0, 0, W, 225);
        out.picPeakListTop = 225;
        out.peakListToBack = true;
        out.focusChart = true;
    } else if (in.viewPeakList) {
        // 7. The peak list alone.
        out.dragVisible = false;
        out.picPeakList = Box(0, 0, W, H);
        out.lblPeakList = Box(0, 0, W, 225);
        out.gexPeakList = Box(0, 225, W, H - 225);
        out.dragOutOfSight = in.splitMode == 0 ? QPoint(-1000, 0) : QPoint(0, -1000);
        out.tabStops = false;
        out.focusGrid = true;
    }
    // 8. Neither: nothing is placed.
    return out;
}

PlotLayout ArrangePlotGeometry(const PlotInput& in)
{
    PlotLayout out;
    out.pxW = RoundHalfEven(double(in.chartWidthTwips) / kTwipsPerPixel);
    out.pxH = RoundHalfEven(double(in.chartHeightTwips) / kTwipsPerPixel);
    if (in.hasObjects) {
        out.legendW = in.legendsShown ? in.limitLegendWidth + 30 : 0;
        const int rows = std::max(1, in.markerRows);
        double markerH;
        if (in.marker1Enabled) {
            markerH = double(rows + 1) * in.markerHeight / rows;
        } else {
            markerH = 2.0 * in.markerHeight / rows;
            out.clearTuneCells = true;
        }
        // Rounded up: each row's share h / rows carries a fraction of the
        // table's one-pixel bottom border, and rounding that fraction away
        // (two rows of a four- or five-row table) put the band's border on
        // the plot's top edge, where its white fill wiped the frame line.
        out.markerH = int(std::ceil(markerH - 1e-9));
        out.unitPosition = QPoint(5, out.markerH);
        out.unitSize = in.unitNeeded;
        out.unitW = in.unitNeeded.width() + 10;
        out.markersSize = in.markersNeeded;
        out.markersPosition = QPoint(out.unitW, in.markersNeeded.height());
        // A readout wider than the chart beside the unit label moves left
        // to show whole; with marker 1 on, the band's rows stand above the
        // unit label, so the two never meet.
        if (in.marker1Enabled && out.unitW + in.markersNeeded.width() > out.pxW)
            out.markersPosition.setX(std::max(0, out.pxW - in.markersNeeded.width()));
    }
    // The chart draws the frame round the plot, one pixel outside it: the
    // plot starts one row below the band, where the frame's top line runs.
    const int top = in.hasObjects ? out.markerH + 1 : 0;
    out.plotPosition = QPoint(out.unitW, top);
    out.plotSize = QSize(std::max(0, out.pxW - out.legendW - out.unitW), std::max(0, out.pxH - top - 30));
    return out;
}

std::optional<QRect> MoveSplitter(const QRect& pane, int splitMode, int delta, double inner, SplitterWay way)
{
    const bool keys = way == SplitterWay::Keys;
    if (splitMode == 0) {
        const int N = pane.width() - delta;
        if (N >= 2000 && inner - 2500 > N)
            return QRect(pane.left() + delta, pane.top(), N, pane.height());
    } else {
        const int N = pane.height() - delta;
        const int least = keys ? 2000 : 1000;
        const double chart = keys ? 2500 : 2000;
        if (N >= least && inner - chart > N)
            return QRect(pane.left(), pane.top() + delta, pane.width(), N);
    }
    return std::nullopt;
}

} // namespace scangraph
