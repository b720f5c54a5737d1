// Members whose bodies follow in their own files.
#include "ScanGraph.h"

namespace scangraph {

corvana::chart::ChartControl& ScanGraph::daxChart() { return *static_cast<corvana::chart::ChartControl*>(nullptr); }
QWidget* ScanGraph::chartWidget() const { return nullptr; }
QAction* ScanGraph::MenuItem(const QString&) const { return nullptr; }
QList<QAction*> ScanGraph::ViewMenuItems() const { return {}; }
QList<QAction*> ScanGraph::PopupMenuItems() const { return {}; }
void ScanGraph::AfterInitialSize() {}
void ScanGraph::ResetMarkersAndZoom() {}
void ScanGraph::ResetZoom() {}
void ScanGraph::Unload() {}
void ScanGraph::PlotScanGraph() {}
void ScanGraph::BuildTraceSegments() {}
void ScanGraph::UpdateTraces(int32_t, int32_t, const cvdata::CvScanData*) {}
int32_t ScanGraph::FindTraceSegment(double) const { return 0; }
void ScanGraph::Replot() {}
void ScanGraph::YAxisChanged(double, double) {}
void ScanGraph::PrescanStarting() {}
void ScanGraph::MoveMarkerSymbolsToAxisBottom() {}
void ScanGraph::PlotLimitLines() {}
void ScanGraph::DrawPeakMarkers() {}
void ScanGraph::RemovePeakMarkers() {}
void ScanGraph::DrawSubrangeBoundaries() {}
void ScanGraph::RemoveSubrangeBoundaries() {}
void ScanGraph::ShowSubrangeBoundaries(bool) {}
void ScanGraph::ArrangePanes(bool) {}
void ScanGraph::mnuViewScanGraph_Click() {}
void ScanGraph::mnuViewPeakList_Click() {}
void ScanGraph::mnuViewSplitHorizontal_Click() {}
void ScanGraph::mnuViewSplitVertical_Click() {}
void ScanGraph::PeakListFocus(bool) {}
void ScanGraph::MoveMarker(double, int16_t) {}
void ScanGraph::SetMarkerPosition(double, int16_t) {}
void ScanGraph::HideMarker(int16_t) {}
int32_t ScanGraph::FindPeakListRow(int16_t, double) { return 0; }
void ScanGraph::UpdateMarkerMenu() {}
void ScanGraph::mnuMarkerMarker_Click(int) {}
void ScanGraph::mnuMarkerToPeak_Click() {}
void ScanGraph::mnuMarkerNextPeak_Click() {}
void ScanGraph::mnuMarkerAddToPeakList_Click() {}
void ScanGraph::FollowMarker() {}
void ScanGraph::MarkerSettings() {}
int32_t ScanGraph::FindNearestValidSegment(int32_t) const { return -1; }
void ScanGraph::mnuMarkerZoomIn_Click() {}
void ScanGraph::mnuMarkerZoomOut_Click() {}
void ScanGraph::ZoomOff() {}
void ScanGraph::Pan(int) {}
void ScanGraph::tmrPan_Timer() {}
void ScanGraph::Form_KeyDown(int, int) {}
void ScanGraph::Form_KeyUp() {}
void ScanGraph::TuneToMarker() {}
void ScanGraph::ViewYAxisScale() {}
void ScanGraph::setMouse(std::shared_ptr<IMouseState>) {}
bool ScanGraph::eventFilter(QObject*, QEvent*) { return false; }
void ScanGraph::ChartFocus() {}
void ScanGraph::PlotMouseDown(const corvana::chart::ChartMouseArgs&) {}
void ScanGraph::PlotContextMenu(const corvana::chart::ChartMouseArgs&) {}
void ScanGraph::CurveClick(const corvana::chart::ChartMouseArgs&) {}
void ScanGraph::CurveDoubleClick(const corvana::chart::ChartMouseArgs&) {}
void ScanGraph::ElementContextMenu(const corvana::chart::ChartMouseArgs&) {}
void ScanGraph::CurveContextMenu(const corvana::chart::ChartMouseArgs&) {}

PaneLayout ArrangePaneGeometry(const PaneInput&) { return {}; }
PlotLayout ArrangePlotGeometry(const PlotInput&) { return {}; }
int RoundHalfEven(double v) { return int(v); }
std::optional<QRect> MoveSplitter(const QRect&, int, int, double, SplitterWay) { return std::nullopt; }

} // namespace scangraph
