// The peak list's grid events: row read, sorting, the active marker
// following the current row, tuning, the pop-up menu, keys and widths.
#include "frmMeasurement.h"

#include "ScanGraph.h"

#include <GridWidget.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QCursor>
#include <QMenu>

using namespace measurement;

namespace {
// Connects the peak list's grid to the scan graph, so that moving through the rows moves the
// active marker and a double click tunes to it. WirePeakList installs the handlers; they work on
// the graph's state and on m_peakList, which carries the click position and the resize flag from
// one event to a later one. The runner held here stands in for the real pop-up menu and is shared
// by all windows of the process.
std::function<QAction*(QMenu&)>& popupRunner()
{
    static std::function<QAction*(QMenu&)> runner;
    return runner;
}
} // namespace

void frmMeasurement::WirePeakList()
{
    corvana::GridEvents& ev = m_gexPeakList->Events();
    // Without a measurement or graph the row is left unfilled.
    ev.UnboundReadData = [this](long rowIndex, corvana::GridRowData& values) {
        if (!mobjData || !m_graph)
            return;
        try {
            ReadPeakListRow(*mobjData, *m_graph->State().mobjUnits, rowIndex, values);
        } catch (...) {
            // The cells read so far stay; the grid goes on with its next row.
        }
    };
    ev.ColumnHeaderClick = [this](corvana::GridColumn& column) {
        PeakListHeaderClick(*m_gexPeakList, m_peakList, column.Index());
    };
    ev.RowColChange = [this](long, int) {
        auto& s = m_graph->State();
        const int16_t active = s.mintActiveMarker;
        scangraph::clsMarker& m = s.mobjMarkers.Item(active);
        const long row = m_gexPeakList->Row();
        // Rows count from 1; the check keeps GetRowData from being asked for a row outside the
        // list.
        if (!m.Enabled() || row < 1 || row > m_gexPeakList->RowCount())
            return;
        const corvana::GridRowData r = m_gexPeakList->GetRowData(row);
        // A locked marker keeps its trace but still moves. For a row with trace 2 and frequency
        // 30, an unlocked marker goes to 30 on trace 2, a locked one to 30 on its own trace.
        if (!m.Locked())
            m.setTrace(static_cast<int16_t>(r.Value(1).toInt()));
        m_graph->MoveMarker(r.Value(2).toDouble(), active);
    };
    ev.DblClick = [this] {
        auto& s = m_graph->State();
        const long row = m_gexPeakList->Row();
        if (s.mobjMarkers.Item(s.mintActiveMarker).Enabled() && row >= 1 && row <= m_gexPeakList->RowCount())
            m_graph->TuneToMarker();
    };
    ev.MouseDown = [this](int button, int shift, int x, int y) {
        // Remembered for PeakListHeaderClick, which receives m_peakList.
        if (button == corvana::vbLeftButton && shift == 0) {
            m_peakList.msngPeakListX = float(x);
            m_peakList.msngPeakListY = float(y);
        }
    };
    ev.MouseUp = [this](int button, int, int x, int y) {
        if (button != corvana::vbRightButton || m_gexPeakList->HitTest(x, y) != corvana::jgexHTCell)
            return;
        auto& s = m_graph->State();
        if (QAction* tune = m_graph->MenuItem(QStringLiteral("mnuPopupTuneToMarker")))
            tune->setEnabled(s.mobjMarkers.Item(s.mintActiveMarker).Enabled());
        // A runner only returns its choice, so the action is triggered here; exec triggers the
        // chosen action itself.
        if (popupRunner()) {
            if (QAction* chosen = popupRunner()(*m_mnuPopup))
                chosen->trigger();
        } else {
            m_mnuPopup->exec(QCursor::pos());
        }
    };
    ev.ColumnResized = [this](corvana::GridColumn&) { m_peakList.mblnColumnsResized = true; };
    ev.MouseMove = [this](int button, int, int, int) {
        // Widths are saved at the first mouse move with no button held, so a drag that reports
        // many resizes leads to one save.
        if (button == 0 && m_peakList.mblnColumnsResized) {
            m_peakList.mblnColumnsResized = false;
            modUtility::SaveGridSettings(*m_gexPeakList);
        }
    };
    ev.KeyDown = [](int& keyCode, int) {
        // The key code is a reference, so the zero replaces the left or right arrow; other keys
        // pass unchanged.
        if (keyCode == corvana::vbKeyLeft || keyCode == corvana::vbKeyRight)
            keyCode = 0;
    };
    ev.GotFocus = [this] { m_graph->PeakListFocus(true); };
    ev.LostFocus = [this] {
        // Set before the call below, so the graph already finds the list as its active pane.
        m_graph->State().mobjActivePane = m_gexPeakList;
        m_graph->PeakListFocus(false);
    };
}

// The runner outlives the window, so a test has to pass an empty function to get the real menu
// back.
void frmMeasurement::SetPopupRunnerForTests(std::function<QAction*(QMenu&)> runner)
{
    popupRunner() = std::move(runner);
}
