#pragma once
// The scan graph of the measurement window: the chart pane (axes, traces,
// references, legends, limit lines, subrange boundaries, peak symbols,
// three markers with readouts, zoom and pan, tune to marker), the layout of
// the chart and peak-list panes with their splitter, and the marker settings
// and Y-axis scale dialogs.
//
// Ownership.  The measurement window owns one ScanGraph and implements
// IScanGraphHost for it.  The ScanGraph creates, as children of the window
// widget `form`, the chart daxChart (a ChartWidget; a test may hand in a
// RecordingChart instead), the caption lblScanGraph, the peak-list pane
// picPeakList with its caption lblPeakList and the splitter bar picDrag;
// it moves the host's grid widget into picPeakList (and back to the parent
// it had when the ScanGraph is destroyed).  It also owns the
// Marker menu (mnuMarker with every item of the design, text ids and
// shortcuts), the four View items of the panes (ViewMenuItems: Scan Graph,
// Peak List, Split Horizontal, Split Vertical, which the window puts at the
// top of its View menu), the peak list pop-up's two items (Tune to Marker,
// Delete; the window puts them into its mnuPopup), and the timers tmrResize
// and tmrPan.  It watches the form's resize and key-release events and the
// keys of the scan-graph pane itself: the window forwards none of these.
//
// What the window calls, and when:
//   load            construct the ScanGraph (load steps 5-8 of the window:
//                   units, segments, markers "1"-"3", segment index 1, split
//                   sizes from the design size, stacked); after the window
//                   got its initial size, AfterInitialSize() (mdblSplitY).
//   bind (Data)     ResetMarkersAndZoom() (steps 7 and 8), then the window's
//                   YAxisChanged handler calls YAxisChanged(min, max), then
//                   PlotScanGraph(), ShowSubrangeBoundaries(on) (step 11),
//                   BuildTraceSegments() and UpdateTraces(0, -1) (step 12),
//                   later DrawPeakMarkers() from the peak-list handler,
//                   UpdateMarkerMenu() from UpdateMenus, ArrangePanes(true)
//                   (step 16).
//   YAxisChanged    YAxisChanged(min, max) (widening, fields, axis, grid step).
//   FileChanged(4)  UpdateTraces(first, last, &block); then FollowMarker()
//                   (repeats a failed To Peak / Next Peak once).
//   PeakListChanged DrawPeakMarkers(), UpdateMarkerMenu().
//   UpdateMenus     UpdateMarkerMenu() (after the Scan menu's refresh).
//   ScanStart       ZoomOff() (step 5); after a successful InitialisePrescan
//                   and before StartPrescan: PrescanStarting() (the peak
//                   symbols removed, the segments rebuilt); after the run,
//                   ResetZoom() and ArrangePanes(true) (step 8), then
//                   MoveMarkerSymbolsToAxisBottom() (step 10).
//   reference cmds  ArrangePanes(true).
//   analyse cmds    DrawPeakMarkers(); ShowSubrangeBoundaries(on).
//   UpdateToolbar   ArrangePanes(false).
//   toolbar keys    "Marker 1"-"Marker 3": mnuMarkerMarker_Click(0..2);
//                   "To Peak": mnuMarkerToPeak_Click(); "Next Peak":
//                   mnuMarkerNextPeak_Click(); "Zoom In":
//                   mnuMarkerZoomIn_Click(); "Zoom Out": mnuMarkerZoomOut_Click().
//   commands        MarkerSettings(), ViewYAxisScale() (assistant page too).
//   peak list       MoveMarker(f, mintActiveMarker()) and TuneToMarker() as
//                   Part of the peak list requires; the grid's got/lost
//                   focus: PeakListFocus(true/false).
//   report picture  DrawReportPicture(file, size): the graph drawn as a PNG
//                   file laid out for the picture's size, the pane's own
//                   layout back afterwards.
//   unload          Unload() (P1 removed, segments cleared).
//
// Re-entry.  BuildTraceSegments, UpdateTraces and ArrangePanes run under one
// guard: a request made while one of them runs (from a yield, a box's event
// loop or a resize event they cause) is recorded and run once after the
// outer call; a pending replot absorbs pending data.
#include "IScanGraphHost.h"
#include "ScanGraphLayout.h"
#include "clsMarker.h"

#include <ChartWidget.h>

#include <QElapsedTimer>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QTimer;
class QWidget;

namespace scangraph {

// Polls the mouse as the drag pan needs it: the cursor's screen x and
// whether the left button is down.  The default reads Qt's cursor and
// button state; tests put a fake in its place (the offscreen platform has
// no cursor).
class IMouseState {
public:
    virtual ~IMouseState() = default;
    virtual int CurrentX() const = 0;
    virtual bool LeftButtonPress() const = 0;
};

class clsMouse : public IMouseState {
public:
    int CurrentX() const override;
    bool LeftButtonPress() const override;
};

struct ZoomLevel {
    double start = 0;  // Hz
    double stop = 0;
};

struct TracePeak {
    int32_t segment = 0;
    double level = 0;
};

// The scan-graph part of the measurement window's state.
struct ScanGraphState {
    cvdata::CvPtr<cvdata::ICvUnits> mobjUnits;
    cvdata::CvPtr<cvdata::ICvSubrangeList> mobjTraceSegments;
    int32_t mlngPlotLeft = 0;
    int32_t mlngPlotWidth = 0;
    int32_t mlngSegmentIndex = 1;
    std::array<corvana::chart::ChartMarker*, 3> mobjMarkerObjects{};   // P1..P3
    colMarkers mobjMarkers;
    int16_t mintActiveMarker = 1;
    std::vector<corvana::chart::ChartSeries*> mobjTraceObjects;        // curve t at t - 1
    bool mblnGraphPlotted = false;
    bool mblnSplitterDrag = false;
    double mdblSplitX = 0;   // twips
    double mdblSplitY = 0;
    // Per curve t (at t - 1): its peaks, highest first.
    std::vector<std::vector<TracePeak>> mudtTracePeaks;
    std::vector<int32_t> mlngTracePeakCount;
    QPointer<QWidget> mobjActivePane;
    int32_t mlngKeyRepeat = 0;
    std::vector<ZoomLevel> mdblZoom;   // level k at k - 1; never empty once bound
    int32_t mlngPanStartX = 0;
    double mdblPanScale = 0;
    bool mblnMDI = false;
    int32_t mlngSplitMode = 1;
    double mdblYAxisMin = 0;
    double mdblYAxisMax = 0;
    int32_t mlngMarkerFollow = 0;
};

class ScanGraph : public QObject, private corvana::chart::ChartEvents {
public:
    ScanGraph(IScanGraphHost& host, QWidget* form, bool mdi,
              std::unique_ptr<corvana::chart::ChartWidget> chart = nullptr);
    ~ScanGraph() override;

    ScanGraphState& State() { return m_s; }
    const ScanGraphState& State() const { return m_s; }

    // Controls.
    corvana::chart::ChartControl& daxChart();
    QWidget* chartWidget() const;
    QLabel* lblScanGraph() const { return m_lblScanGraph; }
    QWidget* picPeakList() const { return m_picPeakList; }
    QLabel* lblPeakList() const { return m_lblPeakList; }
    QWidget* picDrag() const { return m_picDrag; }
    QTimer* tmrResize() const { return m_tmrResize; }
    QTimer* tmrPan() const { return m_tmrPan; }
    QMenu* mnuMarker() const { return m_mnuMarker; }
    // A Marker, View or pop-up item by its design name: "mnuMarkerMarker(0)"
    // to "(2)", "mnuMarkerSep1".."5", "mnuMarkerSettings", "mnuMarkerToPeak",
    // "mnuMarkerNextPeak", "mnuMarkerTuneToMarker", "mnuMarkerAddToPeakList",
    // "mnuMarkerZoomIn", "mnuMarkerZoomOut", "mnuMarkerZoomOff",
    // "mnuMarkerPanLeft", "mnuMarkerPanRight", "mnuViewScanGraph",
    // "mnuViewPeakList", "mnuViewSplitHorizontal", "mnuViewSplitVertical",
    // "mnuPopupTuneToMarker", "mnuPopupDelete"; nullptr for other names.
    QAction* MenuItem(const QString& name) const;
    QList<QAction*> ViewMenuItems() const;
    QList<QAction*> PopupMenuItems() const;

    // Window life.
    void AfterInitialSize();
    void ResetMarkersAndZoom();
    void ResetZoom();
    void Unload();

    // Plotting and trace segments.
    void PlotScanGraph();
    void BuildTraceSegments();
    void UpdateTraces(int32_t first, int32_t last, const cvdata::CvScanData* values = nullptr);
    int32_t FindTraceSegment(double frequency) const;
    // PlotScanGraph, BuildTraceSegments, UpdateTraces(0, -1).
    void Replot();
    void YAxisChanged(double minimum, double maximum);
    void PrescanStarting();
    void MoveMarkerSymbolsToAxisBottom();

    // Overlays.
    void PlotLimitLines();
    void DrawPeakMarkers();
    void RemovePeakMarkers();
    void DrawSubrangeBoundaries();
    void RemoveSubrangeBoundaries();
    // Draws the boundaries when `on` and the peak search mode is 1, else
    // removes them.
    void ShowSubrangeBoundaries(bool on);

    // The report's picture: the graph laid out and drawn for `size` (pixels)
    // as the pane lays itself out for its own size, whatever the window's
    // size, written as a PNG file; the pane is laid out for itself again
    // afterwards.
    void DrawReportPicture(const QString& fileName, const QSize& size);

    // Pane layout and splitter.
    void ArrangePanes(bool replot);
    void mnuViewScanGraph_Click();
    void mnuViewPeakList_Click();
    void mnuViewSplitHorizontal_Click();
    void mnuViewSplitVertical_Click();
    void PeakListFocus(bool got);   // the grid's got/lost focus (caption colours)
    bool KeyPreview() const { return m_keyPreview; }

    // Markers.
    int16_t mintActiveMarker() const { return m_s.mintActiveMarker; }
    void MoveMarker(double frequency, int16_t index);
    void SetMarkerPosition(double frequency, int16_t index);
    void HideMarker(int16_t index);
    int32_t FindPeakListRow(int16_t trace, double frequency);
    void UpdateMarkerMenu();
    void mnuMarkerMarker_Click(int index);
    void mnuMarkerToPeak_Click();
    void mnuMarkerNextPeak_Click();
    void mnuMarkerAddToPeakList_Click();
    void FollowMarker();   // the trace callback's step 3
    void MarkerSettings();

    // Chart mouse.
    int32_t FindNearestValidSegment(int32_t index) const;

    // Zoom, pan, keys.
    void mnuMarkerZoomIn_Click();
    void mnuMarkerZoomOut_Click();
    void ZoomOff();
    void Pan(int direction);
    void tmrPan_Timer();
    // Key codes of the design (37 Left, 39 Right, 107 Num +, 109 Num -);
    // shift bit 0 Shift, 1 Ctrl, 2 Alt.
    void Form_KeyDown(int keyCode, int shift);
    void Form_KeyUp();
    // The key events behind them.  A held key arrives (under X) as a press,
    // then a release and a press at every repeat, not always flagged as
    // auto-repeat: a release ends the hold (Form_KeyUp) only when no press
    // of the same key follows within the repeat interval.
    void KeyPressSeen(const QKeyEvent& key);
    void KeyReleaseSeen(const QKeyEvent& key);

    // Tune to marker.
    void TuneToMarker();

    // Y-axis scale dialog.
    void ViewYAxisScale();

    // Test seams.
    void setMouse(std::shared_ptr<IMouseState> mouse);
    // Runs a modal dialog in place of exec(); returns what exec would.
    static void SetDialogRunnerForTests(std::function<int(QDialog&)> runner);
    // Shows a pop-up menu in place of exec(); returns the chosen action.
    static void SetPopupRunnerForTests(std::function<QAction*(QMenu&)> runner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ChartEvents
    void ChartFocus() override;
    void PlotMouseDown(const corvana::chart::ChartMouseArgs& args) override;
    void PlotContextMenu(const corvana::chart::ChartMouseArgs& args) override;
    void CurveClick(const corvana::chart::ChartMouseArgs& args) override;
    void CurveDoubleClick(const corvana::chart::ChartMouseArgs& args) override;
    void ElementContextMenu(const corvana::chart::ChartMouseArgs& args) override;
    void CurveContextMenu(const corvana::chart::ChartMouseArgs& args) override;

    struct Pending {
        bool arrange = false;
        bool replot = false;
        bool rebuild = false;
        bool data = false;
        int32_t first = 0;
        int32_t last = -1;
    };

    // Building blocks.
    void BuildMenus();
    QAction* MakeItem(const char* name, const char* caption, int id, const QKeySequence& shortcut);
    bool Checked(const char* name) const;
    bool ItemEnabled(const char* name) const;
    QAction* Item(const char* name) const;
    static int ExecDialog(QDialog& dialog);
    static QAction* ExecPopup(QMenu& menu);
    void ProcessEvents();
    void Yield();

    // The guard and the unguarded bodies.
    template <class F>
    void Guarded(F&& f);
    void RunPending();
    void ArrangeNow(bool replot);
    void BuildTraceSegmentsNow();
    void UpdateTracesNow(int32_t first, int32_t last, const cvdata::CvScanData* values);
    void DrawTraces();

    // Layout.
    QWidget* OuterWidget() const;
    PaneInput CurrentPaneInput() const;
    void LayOutPlot();
    void FitTextTables();
    bool FitLegendHeights();
    void Form_Resize();
    bool SplitterEvent(QEvent* event);
    void MovePane(const QRect& twips);
    QRect PaneTwips() const;
    void SetCaptionActive(QLabel* caption, bool active);
    void SetDragFocusLook(bool focused);
    void ScanGraphPaneFocus(bool got);
    static int KeyCodeOf(const QKeyEvent& k);
    static int ShiftOf(const QKeyEvent& k);

    // Markers and mouse.
    double ScanValue(int32_t point, int32_t column) const;
    bool SegmentHasPoints(int32_t s) const;
    bool UsablePoint(int32_t s, int t) const;
    int32_t SegmentPoint(int32_t s, int t) const;
    void ShowMarkerPopup(bool zoomOnly);
    void StepMarker(bool left, int step);
    void UpdateZoomToolbarStates(bool zoomIn, bool zoomOut);
    void ApplyZoomLock();
    void WriteTuneReadout(const QVariant& status);
    void SetFormPointer();

    IScanGraphHost& m_host;
    QWidget* m_form;
    ScanGraphState m_s;
    corvana::chart::ChartWidget* m_chart = nullptr;
    QHash<QString, QAction*> m_items;
    QPointer<QWidget> m_grid;
    QPointer<QWidget> m_gridParent;
    std::shared_ptr<IMouseState> m_mouse;
    cvdata::CvPtr<cvdata::ICvSortTable> m_sortTable;
    int m_busy = 0;
    Pending m_pending;
    QElapsedTimer m_yieldClock;
    bool m_inSplitterMove = false;
    bool m_inSplitterKey = false;
    bool m_keyBusy = false;
    int m_legendChars = 20;   // the legends' common width (PlotScanGraph step 7)
    bool m_tablesGaveWay = false;   // FitTextTables narrowed or hid a table
    bool m_readoutNarrowed = false; // ... the marker readout among them
    struct PendingRelease {
        bool pending = false;
        int key = 0;
        quint64 timestamp = 0;
        QElapsedTimer clock;   // for events without a timestamp
    } m_release;
    bool m_tuning = false;
    bool m_keyPreview = false;
    QLabel* m_lblScanGraph = nullptr;
    QWidget* m_picPeakList = nullptr;
    QLabel* m_lblPeakList = nullptr;
    QWidget* m_picDrag = nullptr;
    QTimer* m_tmrResize = nullptr;
    QTimer* m_tmrPan = nullptr;
    QMenu* m_mnuMarker = nullptr;
};

} // namespace scangraph
