// The three markers: moving and drawing them, their readouts, the Marker
// menu commands and their refresh, and the chart's mouse reactions.
#include "ScanGraph.h"

#include <ChartWidget.h>
#include <Grid.h>
#include <IMainWindow.h>
#include <MessageBoxService.h>
#include <ToolbarButtons.h>
#include <clsNlsSupport.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

namespace scangraph {

using namespace corvana::chart;

// Moves up to three measurement markers along the traces and keeps symbols, readout table, menu
// and toolbar in step with them. Menu commands and curve clicks turn a peak or pixel into a trace
// segment, read the frequency of its point and hand it to MoveMarker. MoveMarker decides which
// markers go along and calls SetMarkerPosition for each, which stores frequency and level and
// rewrites symbol and table cells. The active marker number and the zoom stack are shared state,
// from which UpdateMarkerMenu derives what is enabled. A peak command that throws leaves a request
// that FollowMarker carries out later.
double ScanGraph::ScanValue(int32_t point, int32_t column) const
{
    return m_host.Measurement()->ScanValue(point, column);
}

bool ScanGraph::SegmentHasPoints(int32_t s) const { return m_s.mobjTraceSegments->Item(s)->HasData(); }

// Returns -1 where trace t has no point in the segment, so callers test the result before using it
// as a row of the scan.
int32_t ScanGraph::SegmentPoint(int32_t s, int t) const
{
    return m_s.mobjTraceSegments->Item(s)->Traces()->Item(t)->PointIndex();
}

// A point counts only if it exists and its level lies below the undefined-value limit.
bool ScanGraph::UsablePoint(int32_t s, int t) const
{
    const auto entry = m_s.mobjTraceSegments->Item(s)->Traces()->Item(t);
    return entry->PointIndex() != -1 && entry->Level() < cvdata::kUndefinedValue;
}

void ScanGraph::SetFormPointer()
{
    // The count is tested first, so Item(1) is not asked for while the collection is empty.
    const bool cross = m_s.mobjMarkers.count() >= 1 && m_s.mobjMarkers.Item(1).Enabled();
    m_form->setCursor(cross ? Qt::CrossCursor : Qt::ArrowCursor);
}

// Moves one marker and carries the coupled ones along by the same distance. With marker 1 going
// from 100 to 130, the offset is 30 and a coupled marker 2 at 150 lands on 180.
void ScanGraph::MoveMarker(double frequency, int16_t index)
{
    colMarkers& ms = m_s.mobjMarkers;
    // Taken before any SetMarkerPosition call, because that call overwrites the stored frequency
    // the offset is measured from.
    const double offset = frequency - ms.Item(index).Frequency();
    if (index == 1) {
        // Marker 1 goes first in all three branches: the delta readouts of the others subtract its
        // frequency and level, so they need its new values.
        SetMarkerPosition(frequency, 1);
        for (int16_t i = 2; i <= 3; ++i) {
            clsMarker& m = ms.Item(i);
            if (!m.Enabled())
                continue;
            if (m.Coupled() && !m.Locked())
                m.setTrace(ms.Item(1).Trace());
            // An uncoupled marker is set again at its own frequency, which leaves it in place but
            // refreshes a delta readout against the moved marker 1.
            SetMarkerPosition(m.Coupled() ? m.Frequency() + offset : m.Frequency(), i);
        }
    } else if (!ms.Item(index).Coupled()) {
        // An uncoupled marker moves alone; the other enabled markers are only recalculated where
        // they stand.
        for (int16_t i = 1; i <= 3; ++i)
            if (ms.Item(i).Enabled())
                SetMarkerPosition(i == index ? frequency : ms.Item(i).Frequency(), i);
    } else {
        const int16_t trace = ms.Item(index).Trace();
        for (int16_t i = 1; i <= 3; ++i) {
            clsMarker& m = ms.Item(i);
            // Dragging a coupled marker 2 or 3 takes marker 1 along even if that one is not marked
            // as coupled, while other uncoupled markers stay.
            if (!m.Enabled() || (!m.Coupled() && i != 1))
                continue;
            // A lock holds the trace only: a locked marker still moves by the offset.
            if (!m.Locked())
                m.setTrace(trace);
            SetMarkerPosition(m.Frequency() + offset, i);
        }
    }
}

// Takes an index from 1 to 3. An exception ends in a message box, and whatever was already stored
// or drawn by then stays.
void ScanGraph::SetMarkerPosition(double frequency, int16_t index)
{
    try {
        const auto mp = m_host.Measurement();
        const cvdata::ICvMeasurement& meas = *mp;
        const cvdata::ICvUnits& units = *m_s.mobjUnits;
        clsMarker& m = m_s.mobjMarkers.Item(index);
        const clsMarker& m1 = m_s.mobjMarkers.Item(1);
        ChartMarker* symbol = m_s.mobjMarkerObjects[size_t(index - 1)];
        // Stored even when no scan point matches, so the marker keeps its frequency while its
        // symbol is hidden.
        m.setFrequency(frequency);
        int32_t p = meas.PointIndexAt(frequency);
        // Valid points run from 0 to n - 1. With n = 501, point 500 is accepted and 501 becomes
        // -1; with n = 0 everything becomes -1.
        const int32_t n = meas.TracePointCount(1);
        if (p > n - 1 || p < 0)
            p = -1;
        QString levelText, limitText, referenceText;
        if (p == -1) {
            if (symbol)
                symbol->SetVisible(false);
            // The marker's stored level is left as it was; only the texts show that there is no
            // value. The reference text stays empty.
            levelText = limitText = QStringLiteral("?");
        } else {
            // Column 0 of the scan holds the frequency, so a trace number serves directly as the
            // column of its level.
            m.setLevel(meas.ScanValue(p, m.Trace()));
            if (symbol) {
                symbol->MoveTo(m.Frequency(), m.level());
                symbol->SetVisible(true);
            }
        }
        QString frequencyText;
        // A delta marker shows its distance from marker 1. The difference of two levels is given
        // in dB, an absolute level in the measurement's own unit.
        if (m.Delta()) {
            frequencyText = units.FormatValue(m.Frequency() - m1.Frequency(), 10, QStringLiteral("Hz"), false);
            if (p != -1)
                levelText = units.FormatValue(m.level() - m1.level(), 2, QStringLiteral("dB"), true);
            if (symbol)
                symbol->SetStyle(0);
        } else {
            frequencyText = units.FormatValue(m.Frequency(), 10, QStringLiteral("Hz"), false);
            if (p != -1)
                levelText = units.FormatValue(m.level(), 2, meas.LevelUnit(), true);
            if (symbol)
                symbol->SetStyle(1);
        }
        if (p != -1) {
            const double v = meas.TraceLevel(m.Trace(), p);
            // An undefined value leaves the limit cell empty instead of printing a number.
            if (v != units.UndefinedValue())
                limitText = units.FormatValue(v, 2, QStringLiteral("dB"), true);
            if (meas.HasReference()) {
                // Reference columns follow the measured ones: with 3 traces, the reference of
                // trace 2 is in column 5. The readout is reference minus marker level.
                const double d = meas.ScanValue(p, meas.TraceCount() + m.Trace()) - m.level();
                // A difference above this bound leaves the reference cell empty.
                if (!(d > 1E+14))
                    referenceText = units.FormatValue(d, 2, QStringLiteral("dB"), true);
            }
        }
        ChartObject& table = m_chart->Objects().Item(QStringLiteral("MARKERS"));
        // Each marker owns two neighbouring table columns: marker 1 has 0 and 1, marker 2 has 2
        // and 3, marker 3 has 4 and 5.
        const int c = 2 * (index - 1);
        const QString delta = modUtility::NlsSupport().nlsGetSpecChar(2);
        const QString blank = QStringLiteral(" ");
        table.SetCellText(c, 0, modUtility::GetMarkerEnumText(index));
        // The shading reads the active marker number, so a caller that changes it must do so
        // before moving the marker.
        table.SetCellBackColor(c, 0, index == m_s.mintActiveMarker ? 0xF0F0F0 : 0xFFFFFE);
        table.SetCellText(c + 1, 0, QString());
        table.SetCellText(c, 1, frequencyText + blank);
        table.SetCellText(c + 1, 1, QString());
        table.SetCellText(c, 2, modUtility::GetDetectorsText(meas.Traces()->Item(m.Trace())->Detector()));
        table.SetCellText(c + 1, 2, levelText + blank);
        table.SetCellText(c, 3, modUtility::LoadResText(12460, delta));
        table.SetCellText(c + 1, 3, limitText + blank);
        table.SetCellText(c, 4, modUtility::LoadResText(12461, delta));
        table.SetCellText(c + 1, 4, referenceText + blank);
    } catch (...) {
        corvana::MsgBox(QStringLiteral("SetMarkerPosition failed "), corvana::vbExclamation | corvana::vbOKOnly,
                        modUtility::ProgramErrorTitle());
    }
}

// Clears what is on screen only; the marker's Enabled flag, frequency and trace are kept. A
// missing symbol or table is passed over.
void ScanGraph::HideMarker(int16_t index)
{
    if (ChartMarker* symbol = m_s.mobjMarkerObjects[size_t(index - 1)])
        symbol->SetVisible(false);
    if (ChartObject* table = m_chart->Objects().Find(QStringLiteral("MARKERS"))) {
        const int c = 2 * (index - 1);
        for (int r = 0; r < table->RowCount(); ++r) {
            table->SetCellText(c, r, QString());
            table->SetCellText(c + 1, r, QString());
        }
    }
}

// Returns the 1-based grid row, or 0 if none matches. Frequencies are compared exactly, so the
// value must be the very one in the list, not a rounded one.
int32_t ScanGraph::FindPeakListRow(int16_t trace, double frequency)
{
    corvana::IGrid& grid = m_host.gexPeakList();
    for (long r = 1; r <= grid.RowCount(); ++r) {
        const corvana::GridRowData data = grid.GetRowData(r);
        if (data.Value(1).toInt() == trace && data.Value(2).toDouble() == frequency)
            return int32_t(r);
    }
    return 0;
}

void ScanGraph::UpdateMarkerMenu()
{
    // Without a measurement every item keeps the state it had.
    const auto mp = m_host.Measurement();
    if (!mp)
        return;
    const int32_t n = mp->TracePointCount(1);
    const colMarkers& ms = m_s.mobjMarkers;
    for (int i = 1; i <= 3; ++i) {
        // The menu items count from 0, the markers from 1: marker 1 belongs to item (0).
        QAction* a = m_items[QStringLiteral("mnuMarkerMarker(%1)").arg(i - 1)];
        if (ms.Item(i).Enabled()) {
            a->setEnabled(n >= 1);
            a->setChecked(i == m_s.mintActiveMarker);
        } else {
            a->setEnabled(false);
            a->setChecked(false);
        }
    }
    // All are switched off first, so with no enabled active marker they simply stay off.
    for (const char* name : {"mnuMarkerToPeak", "mnuMarkerNextPeak", "mnuMarkerTuneToMarker", "mnuPopupTuneToMarker",
                             "mnuMarkerAddToPeakList"})
        Item(name)->setEnabled(false);
    const bool activeEnabled =
        m_s.mintActiveMarker >= 1 && m_s.mintActiveMarker <= 3 && ms.Item(m_s.mintActiveMarker).Enabled();
    if (activeEnabled) {
        for (const char* name : {"mnuMarkerToPeak", "mnuMarkerNextPeak", "mnuMarkerAddToPeakList"})
            Item(name)->setEnabled(n >= 1);
        const int32_t actions = mp->AvailableActions();
        // Tuning needs scan points and a measurement that can currently be started or continued.
        const bool tune = n >= 1 && (actions & (cvdata::action::Start | cvdata::action::Continue)) != 0;
        Item("mnuMarkerTuneToMarker")->setEnabled(tune);
        Item("mnuPopupTuneToMarker")->setEnabled(tune);
    }
    const size_t depth = m_s.mdblZoom.size();
    // An empty zoom stack gets a default level, since back() must not be called on an empty
    // vector.
    const ZoomLevel top = depth ? m_s.mdblZoom.back() : ZoomLevel{};
    // The visible span must exceed half the plot width: with a width of 600, zooming in stops
    // being offered at a span of 300.
    Item("mnuMarkerZoomIn")->setEnabled(n >= 1 && activeEnabled && (top.stop - top.start) > m_s.mlngPlotWidth / 2.0);
    // The first level of the stack is the full range, so only a second one means that the chart is
    // zoomed.
    Item("mnuMarkerZoomOut")->setEnabled(depth >= 2);
    Item("mnuMarkerZoomOff")->setEnabled(depth >= 2);
    // Panning is offered only towards a side where the visible range has not yet reached the edge
    // of the full range.
    Item("mnuMarkerPanLeft")->setEnabled(depth >= 2 && top.start > m_s.mdblZoom.front().start);
    Item("mnuMarkerPanRight")->setEnabled(depth >= 2 && top.stop < m_s.mdblZoom.front().stop);
    const auto peaks = mp->PeakList();
    Item("mnuPopupDelete")->setEnabled(peaks && peaks->Count() >= 1);

    // Main toolbar: the pressed marker buttons, then the window's states.
    docwindow::IMainWindow& main = m_host.MainWindow();
    // Runs after the menu items are set, because the buttons copy their check marks and the states
    // below copy their enabled flags.
    if (QToolBar* bar = main.tlbMenu()) {
        for (QAction* b : bar->actions()) {
            const QString key = modUtility::GetButtonKey(b);
            for (int i = 1; i <= 3; ++i)
                if (key == QStringLiteral("Marker %1").arg(i))
                    modUtility::SetButtonValue(b, m_items[QStringLiteral("mnuMarkerMarker(%1)").arg(i - 1)]->isChecked() ? 1 : 0);
        }
    }
    if (const auto states = m_host.ToolBarButtons()) {
        const std::pair<const char*, QString> keys[] = {
            {"Marker 1", QStringLiteral("mnuMarkerMarker(0)")}, {"Marker 2", QStringLiteral("mnuMarkerMarker(1)")},
            {"Marker 3", QStringLiteral("mnuMarkerMarker(2)")}, {"To Peak", QStringLiteral("mnuMarkerToPeak")},
            {"Next Peak", QStringLiteral("mnuMarkerNextPeak")}, {"Zoom In", QStringLiteral("mnuMarkerZoomIn")},
            {"Zoom Out", QStringLiteral("mnuMarkerZoomOut")}};
        for (const auto& [key, item] : keys) {
            const QString k = QString::fromLatin1(key);
            if (states->Exists(k))
                states->Item(k)->setValue(modUtility::GetButtonState(m_items[item]->isEnabled(), true));
        }
    }
    QAction* toolbar = main.mnuViewToolbar();
    main.UpdateToolbarButtons(toolbar ? toolbar->isChecked() : true);
}

void ScanGraph::mnuMarkerMarker_Click(int index)
{
    const int16_t k = int16_t(index + 1);
    if (k >= 1 && k <= 3 && m_s.mobjMarkers.Item(k).Enabled()) {
        m_s.mintActiveMarker = k;
        // Moving the marker to its own frequency gives an offset of 0, so nothing shifts but the
        // readouts and the active shading are written anew.
        MoveMarker(m_s.mobjMarkers.Item(k).Frequency(), k);
    }
    // Also runs when the click was refused, which puts the check marks back in line with the
    // marker that is really active.
    UpdateMarkerMenu();
}

void ScanGraph::mnuMarkerToPeak_Click()
{
    try {
        const clsMarker& m = m_s.mobjMarkers.Item(m_s.mintActiveMarker);
        const int t = m.Trace();
        // The trace number is checked against the peak lists before it is used as an index, and a
        // trace without peaks leaves the marker alone.
        if (t >= 1 && size_t(t) <= m_s.mlngTracePeakCount.size() && m_s.mlngTracePeakCount[size_t(t - 1)] > 0) {
            const int32_t p = SegmentPoint(m_s.mudtTracePeaks[size_t(t - 1)][0].segment, t);
            if (p >= 0)
                MoveMarker(ScanValue(p, 0), m_s.mintActiveMarker);
        }
    } catch (...) {
        // Remembers the command for FollowMarker: 1 stands for the peak, 2 for the next peak.
        m_s.mlngMarkerFollow = 1;
    }
}

void ScanGraph::mnuMarkerNextPeak_Click()
{
    try {
        const clsMarker& m = m_s.mobjMarkers.Item(m_s.mintActiveMarker);
        const int t = m.Trace();
        if (t < 1 || size_t(t) > m_s.mlngTracePeakCount.size())
            return;
        const auto& peaks = m_s.mudtTracePeaks[size_t(t - 1)];
        for (int32_t k = 0; k < m_s.mlngTracePeakCount[size_t(t - 1)]; ++k) {
            // Takes the first peak strictly below the marker's level, which relies on the list
            // running from high to low. With peaks at 50, 42 and 30 and the marker at 42, it goes
            // to 30; at 30 it stays.
            if (peaks[size_t(k)].level < m.level()) {
                const int32_t p = SegmentPoint(peaks[size_t(k)].segment, t);
                if (p >= 0)
                    MoveMarker(ScanValue(p, 0), m_s.mintActiveMarker);
                return;
            }
        }
    } catch (...) {
        m_s.mlngMarkerFollow = 2;
    }
}

void ScanGraph::FollowMarker()
{
    if (m_s.mlngMarkerFollow == 1)
        mnuMarkerToPeak_Click();
    else if (m_s.mlngMarkerFollow == 2)
        mnuMarkerNextPeak_Click();
    // Cleared after the attempt, so a command that fails again and sets the request anew is
    // dropped, not repeated forever.
    m_s.mlngMarkerFollow = 0;
}

void ScanGraph::mnuMarkerAddToPeakList_Click()
{
    const auto mp = m_host.Measurement();
    const clsMarker& m = m_s.mobjMarkers.Item(m_s.mintActiveMarker);
    const double f = m.Frequency();
    const int16_t t = m.Trace();
    // A marker outside every segment (panned out of view) adds nothing and
    // leaves the peak list as it was.
    const int32_t s = FindTraceSegment(f);
    if (s == 0)
        return;
    const int32_t p = SegmentPoint(s, t);
    if (p < 0)
        return;
    corvana::IGrid& grid = m_host.gexPeakList();
    // The grid is emptied before the peak list changes and gets the new count afterwards, so it
    // shows no rows from the old list meanwhile.
    grid.setItemCount(0);
    grid.Refetch();
    mp->AddPeak(p, t);
    grid.setItemCount(mp->PeakList()->Count());
    grid.Refetch();
    DrawPeakMarkers();
    // The row is selected only if its frequency equals the marker's exactly; otherwise the grid's
    // current row is left alone.
    const int32_t r = FindPeakListRow(t, f);
    if (r > 0)
        grid.setRow(r);
}

// ---- Chart mouse ---------------------------------------------------------

int32_t ScanGraph::FindNearestValidSegment(int32_t index) const
{
    const int32_t c = m_s.mobjTraceSegments ? m_s.mobjTraceSegments->Count() : 0;
    if (c < 1)
        return -1;
    const int32_t i = std::clamp(index, int32_t(1), c);
    int32_t j = i;
    while (j >= 1 && !SegmentHasPoints(j))
        --j;
    while (j >= 1 && !UsablePoint(j, 1))
        --j;
    int32_t u = i;
    while (u <= c && !SegmentHasPoints(u))
        ++u;
    while (u <= c && !UsablePoint(u, 1))
        ++u;
    const bool below = j >= 1, above = u <= c;
    if (!below && !above)
        return -1;
    if (!below)
        return u;
    if (!above)
        return j;
    // The nearer one wins and a tie goes upwards: from 10, with 8 and 12 usable, the result is 12.
    return (i - j >= u - i) ? u : j;
}

void ScanGraph::PlotMouseDown(const ChartMouseArgs&)
{
    const size_t d = m_s.mdblZoom.size();
    if (d <= 1 || m_s.mlngPlotWidth <= 0)
        return;   // no drag pan at full range, nor over a plot without width
    const auto mp = m_host.Measurement();
    double a = m_s.mdblZoom.back().start, b = m_s.mdblZoom.back().stop;
    // On a logarithmic axis the limits are converted first, so that one pixel stands for the same
    // step everywhere on the plot.
    if (mp->LogFrequencyAxis()) {
        a = m_s.mobjUnits->AxisValue(a);
        b = m_s.mobjUnits->AxisValue(b);
    }
    // Axis units per pixel: a range from 100 to 700 over 600 pixels gives 1.
    m_s.mdblPanScale = (b - a) / m_s.mlngPlotWidth;
    m_s.mlngPanStartX = m_mouse->CurrentX();
    m_tmrPan->start();
}

void ScanGraph::ShowMarkerPopup(bool zoomOnly)
{
    QStringList names;
    if (zoomOnly)
        names = {QStringLiteral("mnuMarkerZoomOut"), QStringLiteral("mnuMarkerZoomOff")};
    else
        names = {QStringLiteral("mnuMarkerTuneToMarker"), QStringLiteral("mnuMarkerAddToPeakList"),
                 QStringLiteral("mnuMarkerSep4"), QStringLiteral("mnuMarkerZoomIn"),
                 QStringLiteral("mnuMarkerZoomOut"), QStringLiteral("mnuMarkerZoomOff")};
    // A transient menu holding the Marker menu's own items: the menu bar
    // never changes.
    QMenu popup(m_form);
    popup.setObjectName(QStringLiteral("mnuMarkerPopup"));
    for (const QString& name : names)
        popup.addAction(m_items[name]);
    // The menu lives on the stack and ends with this method. The actions belong to the Marker menu
    // and outlast it, as adding an action to a QMenu does not hand over ownership.
    ExecPopup(popup);
}

void ScanGraph::PlotContextMenu(const ChartMouseArgs&)
{
    if (m_s.mdblZoom.size() > 1)
        ShowMarkerPopup(true);
}

void ScanGraph::CurveClick(const ChartMouseArgs& args)
{
    // Comes before the early returns, so a drag pan started by PlotMouseDown ends even when the
    // click moves no marker.
    m_tmrPan->stop();
    const auto mp = m_host.Measurement();
    if (!mp || m_s.mintActiveMarker < 1 || m_s.mintActiveMarker > 3)
        return;
    clsMarker& m = m_s.mobjMarkers.Item(m_s.mintActiveMarker);
    if (!m.Enabled())
        return;
    const int32_t c = m_s.mobjTraceSegments ? m_s.mobjTraceSegments->Count() : 0;
    // One pixel column corresponds to one segment: x = 150 with the plot's left edge at 50 gives
    // segment 100.
    int32_t s = args.x - m_s.mlngPlotLeft;
    if (s < 1)
        s = 1;
    // The upper limit is applied last, so with no segments s becomes 0 and the search below
    // returns -1.
    if (s > c)
        s = c;
    s = FindNearestValidSegment(s);
    if (s == -1)
        return;
    int digits = 0;
    // The curve's number is read from the leading digits of its name. Without digits, with a
    // number above the trace count or with a locked marker, the trace stays.
    while (digits < args.name.size() && args.name[digits].isDigit())
        ++digits;
    const long curve = args.name.left(digits).toLong();
    // Set before MoveMarker, which passes this trace on to the coupled markers that are not
    // locked.
    if (digits > 0 && curve <= mp->TraceCount() && !m.Locked())
        m.setTrace(int16_t(curve));
    const int t = m.Trace();
    const int32_t p = SegmentPoint(s, t);
    if (p == -1)
        return;   // the marker's trace has no point there: nothing moves
    const double f = ScanValue(p, 0);
    MoveMarker(f, m_s.mintActiveMarker);
    corvana::IGrid& grid = m_host.gexPeakList();
    for (long r = 1; r <= grid.RowCount(); ++r) {
        const corvana::GridRowData data = grid.GetRowData(r);
        if (data.Value(1).toInt() == t && data.Value(2).toDouble() == f) {
            grid.setRow(r);
            grid.EnsureRowVisible(r);
            break;
        }
    }
}

void ScanGraph::CurveDoubleClick(const ChartMouseArgs&)
{
    // The menu item's enabled state serves as the condition, so a double click tunes only when the
    // menu would allow it.
    if (Item("mnuMarkerTuneToMarker")->isEnabled())
        TuneToMarker();
}

void ScanGraph::ElementContextMenu(const ChartMouseArgs&) { ShowMarkerPopup(false); }

void ScanGraph::CurveContextMenu(const ChartMouseArgs& args)
{
    if (m_s.mintActiveMarker < 1 || m_s.mintActiveMarker > 3 || !m_s.mobjMarkers.Item(m_s.mintActiveMarker).Enabled())
        return;
    // The marker goes to the clicked place first, so the popup's commands act on that position.
    CurveClick(args);
    ElementContextMenu(args);
}

} // namespace scangraph
