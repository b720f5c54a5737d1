// Zoom, pan (menu, keys, drag) and the arrow-key marker steps, and Tune to
// Marker with its zoom lock.
#include "ScanGraph.h"

#include <ChartWidget.h>
#include <CorvanaError.h>
#include <IMainWindow.h>
#include <MessageBoxService.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTimer>

#include <cmath>

namespace scangraph {

namespace {

// Keeps a window of width w within [lo, hi]: moved, never shrunk.
void Clamp(double& start, double& stop, double w, double lo, double hi)
{
    // With limits of 10 and 50, a window from 8 to 12 becomes 10 to 14. Only one end is checked
    // against its limit, so w must not be larger than the whole range.
    if (start < lo) {
        start = lo;
        stop = start + w;
    } else if (stop > hi) {
        stop = hi;
        start = stop - w;
    }
}

} // namespace

namespace {

// Axis units of a frequency: log10 on a logarithmic axis, else hertz.
double ToAxis(bool log, const cvdata::ICvUnits& units, double f) { return log ? units.AxisValue(f) : f; }

// A window in axis units back in hertz; an end held at the full range
// takes that range's own frequency, not one rounded through the logarithm.
ZoomLevel FromAxis(bool log, double start, double stop, double lo, double hi, const ZoomLevel& full)
{
    auto hz = [log](double x) { return log ? std::pow(10.0, x) : x; };
    // The exact comparison works because Clamp assigns the limit itself to the end it holds, with
    // no arithmetic on it.
    return {start == lo ? full.start : hz(start), stop == hi ? full.stop : hz(stop)};
}

} // namespace

// Adds a level a tenth as wide around the active marker, on top of the current one so that zooming
// out can return to it. Near the edge of the full range the marker is no longer in the middle,
// since Clamp moves the window.
void ScanGraph::mnuMarkerZoomIn_Click()
{
    const auto mp = m_host.Measurement();
    if (!mp || m_s.mdblZoom.empty())
        return;
    const bool log = mp->LogFrequencyAxis();
    const cvdata::ICvUnits& units = *m_s.mobjUnits;
    const ZoomLevel top = m_s.mdblZoom.back();
    const double a = ToAxis(log, units, top.start), b = ToAxis(log, units, top.stop);
    const double m = ToAxis(log, units, m_s.mobjMarkers.Item(m_s.mintActiveMarker).Frequency());
    const double lo = ToAxis(log, units, m_s.mdblZoom.front().start);
    const double hi = ToAxis(log, units, m_s.mdblZoom.front().stop);
    // The tenth is taken in axis units. On a logarithmic axis from 1 to 100 MHz, which is 6 to 8,
    // w is 0.2, and a marker at 10 MHz gives 6.9 to 7.1 or about 7.9 to 12.6 MHz.
    const double w = (b - a) / 10;
    double start = m - w / 2, stop = start + w;
    Clamp(start, stop, w, lo, hi);
    m_s.mdblZoom.push_back(FromAxis(log, start, stop, lo, hi, m_s.mdblZoom.front()));
    ArrangePanes(true);
    UpdateMarkerMenu();
}

void ScanGraph::mnuMarkerZoomOut_Click()
{
    // The first level is the full range and has to stay, as zooming and panning take their limits
    // from it.
    if (m_s.mdblZoom.size() >= 2)
        m_s.mdblZoom.pop_back();
    else
        ProcessEvents();
    ArrangePanes(true);
    UpdateMarkerMenu();
}

void ScanGraph::ZoomOff()
{
    if (m_s.mdblZoom.size() > 1)
        m_s.mdblZoom.resize(1);
    ArrangePanes(true);
    UpdateMarkerMenu();
}

// Direction 0 moves the window down, any other value up, by a tenth of its width. It overwrites
// the current level instead of adding one, so zooming out afterwards still goes back to the level
// before the zoom.
void ScanGraph::Pan(int direction)
{
    const auto mp = m_host.Measurement();
    if (!mp || m_s.mdblZoom.empty())
        return;
    const bool log = mp->LogFrequencyAxis();
    const cvdata::ICvUnits& units = *m_s.mobjUnits;
    ZoomLevel& top = m_s.mdblZoom.back();
    const double a = ToAxis(log, units, top.start), b = ToAxis(log, units, top.stop);
    const double span = b - a;
    // A linear window from 100 to 200 moved up gets the centre 160 and runs from 110 to 210. If
    // the full range ends at 205, Clamp makes that 105 to 205.
    const double centre = (a + b) / 2 + (direction == 0 ? -span / 10 : span / 10);
    double start = centre - span / 2, stop = start + span;
    const double lo = ToAxis(log, units, m_s.mdblZoom.front().start);
    const double hi = ToAxis(log, units, m_s.mdblZoom.front().stop);
    Clamp(start, stop, span, lo, hi);
    top = FromAxis(log, start, stop, lo, hi, m_s.mdblZoom.front());
    ArrangePanes(true);
}

// Carries a drag, one step per timer tick, until the button is released or the measurement or its
// zoom levels are gone. That last tick stops the timer and arranges the panes.
void ScanGraph::tmrPan_Timer()
{
    const auto mp = m_host.Measurement();
    if (!m_mouse->LeftButtonPress() || !mp || m_s.mdblZoom.empty()) {
        m_tmrPan->stop();
        SetFormPointer();
        ArrangePanes(true);
        return;
    }
    m_form->setCursor(Qt::SizeHorCursor);
    const int x = m_mouse->CurrentX();
    // A pointer moving right gives a negative shift, so the window goes down in frequency and the
    // curve follows the hand: from 300 to 320 at a scale of 0.01 shifts by -0.2 axis units.
    const double d = (m_s.mlngPanStartX - x) * m_s.mdblPanScale;
    const bool log = mp->LogFrequencyAxis();
    const cvdata::ICvUnits& units = *m_s.mobjUnits;
    ZoomLevel& top = m_s.mdblZoom.back();
    const double a = ToAxis(log, units, top.start), b = ToAxis(log, units, top.stop);
    double start = a + d, stop = b + d;
    const double lo = ToAxis(log, units, m_s.mdblZoom.front().start);
    const double hi = ToAxis(log, units, m_s.mdblZoom.front().stop);
    Clamp(start, stop, b - a, lo, hi);
    top = FromAxis(log, start, stop, lo, hi, m_s.mdblZoom.front());
    // The window already includes this movement, so the next tick must count from here or it would
    // apply the same distance twice. It also moves on when the window is held at a limit, which
    // lets a drag back take effect at once.
    m_s.mlngPanStartX = x;
    // Only the axis moves now; curves, markers and readouts follow on release.
    m_chart->Plot().Axes().Item(1).SetRange(top.start, top.stop, log);
}

void ScanGraph::Form_KeyUp() { m_s.mlngKeyRepeat = 0; }

// Only notes the release and leaves the repeat count alone, because a held key may also arrive as
// releases and presses. KeyPressSeen decides which it was when the next press comes.
void ScanGraph::KeyReleaseSeen(const QKeyEvent& key)
{
    if (key.isAutoRepeat())
        return;   // the press of the same repeat follows
    m_release.pending = true;
    m_release.key = key.key();
    m_release.timestamp = key.timestamp();
    m_release.clock.start();
}

// Has to see a press before Form_KeyDown counts it, or the reset would come after the larger step
// was already taken.
void ScanGraph::KeyPressSeen(const QKeyEvent& key)
{
    if (!m_release.pending)
        return;
    m_release.pending = false;
    // The gap between the release and this press: by the events' own times
    // where the platform gives them, else as this program saw them.
    const qint64 gap = key.timestamp() && m_release.timestamp ? qint64(key.timestamp() - m_release.timestamp)
                                                              : m_release.clock.elapsed();
    // Kept at 1 or more because it is used as a divisor. At 30 repeats a second the limit is 33
    // ms: the same key pressed again after 20 ms goes on counting, after 50 ms it starts afresh,
    // as does another key.
    const int rate = std::max(1, QGuiApplication::styleHints()->keyboardAutoRepeatRate());
    if (key.key() != m_release.key || gap < 0 || gap > 1000 / rate)
        Form_KeyUp();
}

void ScanGraph::Form_KeyDown(int keyCode, int shift)
{
    // StepMarker handles events while it searches, so another key press can arrive before this one
    // is finished. Such a press is dropped and not counted. The small struct below clears the flag
    // on every way out, exceptions included.
    if (m_keyBusy)
        return;
    m_keyBusy = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{m_keyBusy};
    ++m_s.mlngKeyRepeat;
    // The first 19 presses of a held key move by one segment. Then the step grows with the count:
    // 4 at the 20th, 5 at the 23rd and 10 at the 50th.
    const int step = m_s.mlngKeyRepeat < 20 ? 1 : int(std::lround(m_s.mlngKeyRepeat / 5.0));
    switch (keyCode) {
    case 107:
        // Follows the menu item's state, so the key does nothing while ApplyZoomLock has zooming
        // disabled.
        if (Item("mnuMarkerZoomIn")->isEnabled())
            mnuMarkerZoomIn_Click();
        break;
    case 109:
        if (m_s.mdblZoom.size() > 1)
            mnuMarkerZoomOut_Click();
        break;
    case 37:
    case 39:
        if (shift == 1)
            Pan(keyCode == 37 ? 0 : 1);
        else
            StepMarker(keyCode == 37, step);
        break;
    default:
        break;   // Up, Down and every other key: counted, nothing done
    }
}

// Moves the active marker by step segments, then on to one with points, and last back the other
// way until its own trace has a usable point. Both searches work on segment numbers; only the
// final move turns the result into a measured frequency.
void ScanGraph::StepMarker(bool left, int step)
{
    const auto mp = m_host.Measurement();
    if (!mp || !m_s.mobjTraceSegments || m_s.mintActiveMarker < 1 || m_s.mintActiveMarker > 3)
        return;
    const int32_t c = m_s.mobjTraceSegments->Count();
    const clsMarker& m = m_s.mobjMarkers.Item(m_s.mintActiveMarker);
    const int t = m.Trace();
    int32_t i;
    if (left) {
        int32_t s = FindTraceSegment(m.Frequency());
        // A marker outside all segments counts as just past the right end, so a single step to the
        // left tries the last segment first.
        if (s == 0)
            s = c + 1;
        // One too high on purpose, since the loop lowers i before testing it. From segment 50 with
        // a step of 4 this is 47, and 46 is the first one tried.
        i = s - step + 1;
        for (;;) {
            ProcessEvents();
            --i;
            if (i <= 1) {
                i = 1;
                break;
            }
            if (i <= c && SegmentHasPoints(i))
                break;
        }
        // Tested only after the loop, because the events handled there may have switched the
        // marker off.
        if (!m.Enabled())
            return;
        while (i <= c && !UsablePoint(i, t))
            ++i;
        if (i > c)
            return;
    } else {
        const int32_t s = FindTraceSegment(m.Frequency());
        // If no segment holds the marker, s is 0 and a single step tries segment 1 first. The end
        // differs from the left side: running past the last segment leaves the marker where it is,
        // whereas the left search settles on segment 1.
        i = s + step - 1;
        for (;;) {
            ProcessEvents();
            ++i;
            if (i >= c + 1) {
                i = c + 1;
                break;
            }
            if (i >= 1 && SegmentHasPoints(i))
                break;
        }
        if (i == c + 1 || !m.Enabled())
            return;
        while (i >= 1 && !UsablePoint(i, t))
            --i;
        if (i < 1)
            return;
    }
    const int32_t p = SegmentPoint(i, t);
    MoveMarker(ScanValue(p, 0), m_s.mintActiveMarker);
}

// ---- Tune to marker ------------------------------------------------------

void ScanGraph::UpdateZoomToolbarStates(bool zoomIn, bool zoomOut)
{
    Item("mnuMarkerZoomIn")->setEnabled(zoomIn);
    Item("mnuMarkerZoomOut")->setEnabled(zoomOut);
    // The toolbar data may be absent or lack either button, and the menu items have been set
    // regardless. Menu and buttons get the same flags so that they agree.
    if (const auto states = m_host.ToolBarButtons()) {
        if (states->Exists(QStringLiteral("Zoom In")))
            states->Item(QStringLiteral("Zoom In"))->setValue(modUtility::GetButtonState(zoomIn, true));
        if (states->Exists(QStringLiteral("Zoom Out")))
            states->Item(QStringLiteral("Zoom Out"))->setValue(modUtility::GetButtonState(zoomOut, true));
    }
    docwindow::IMainWindow& main = m_host.MainWindow();
    QAction* toolbar = main.mnuViewToolbar();
    main.UpdateToolbarButtons(toolbar ? toolbar->isChecked() : true);
    ProcessEvents();
}

// TuneToMarker repeats this after its steps, so that zooming is locked again if one of them
// changed the states.
void ScanGraph::ApplyZoomLock() { UpdateZoomToolbarStates(false, false); }

void ScanGraph::TuneToMarker()
{
    // Both states have to be read before the lock, which clears them. A call made while another is
    // tuning reads the locked states and puts the same ones back, so it does not lift the lock
    // early.
    const bool zoomIn = Item("mnuMarkerZoomIn")->isEnabled();
    const bool zoomOut = Item("mnuMarkerZoomOut")->isEnabled();
    const auto mp = m_host.Measurement();
    try {
        ApplyZoomLock();
        if (!mp || (mp->AvailableActions() & (cvdata::action::Start | cvdata::action::Continue)) == 0 || m_tuning) {
            UpdateZoomToolbarStates(zoomIn, zoomOut);
            return;
        }
        m_tuning = true;
        struct Release {
            bool& flag;
            ~Release() { flag = false; }
        } release{m_tuning};

        bool ready;
        bool prepared = false;
        if (mp->ScanState() == 3) {
            ready = true;
        } else {
            ready = m_host.InitialisePrescan();
            // Remembers that this call did the preparing. After a failed tune only then is the
            // receiver released, so a scan in state 3, for which nothing was prepared, is left
            // alone.
            prepared = ready;
        }
        ApplyZoomLock();
        bool ok = false;
        if (ready) {
            mp->TuneTo(m_s.mobjMarkers.Item(m_s.mintActiveMarker).Frequency(), 0, ok);
            ApplyZoomLock();
            if (ok) {
                // Asks for the state again instead of using the earlier answer, as it may have
                // changed during the tune.
                if (mp->ScanState() != 3)
                    m_host.TerminatePrescan();
                ApplyZoomLock();
                WriteTuneReadout(mp->MeasurementStatus());
            } else if (prepared) {
                // A failed tune still releases the receiver it prepared.
                m_host.TerminatePrescan();
                ApplyZoomLock();
            }
        }
        if (ready && ok)
            ProcessEvents();
    } catch (const corvana::CorvanaError& e) {
        corvana::MsgBox(e.description(), corvana::vbExclamation, modUtility::ProgramErrorTitle());
    } catch (...) {
        corvana::MsgBox(QStringLiteral("TuneToMarker failed "), corvana::vbExclamation, modUtility::ProgramErrorTitle());
    }
    // Reached after success, a failed tune and a reported error alike, so the saved zoom states
    // come back in each case. By then m_tuning has been cleared on leaving the try block.
    UpdateZoomToolbarStates(zoomIn, zoomOut);
}

// Expects the frequency first and then one level per trace. The MARKERS table must exist already,
// which PlotScanGraph sees to.
void ScanGraph::WriteTuneReadout(const QVariant& status)
{
    if (status.typeId() != QMetaType::QVariantList && status.typeId() != QMetaType::QStringList)
        return;   // no reading: the previous readout stays
    const QVariantList reading = status.toList();
    if (reading.isEmpty())
        return;
    const auto mp = m_host.Measurement();
    const cvdata::ICvUnits& units = *m_s.mobjUnits;
    corvana::chart::ChartObject& table = m_chart->Objects().Item(QStringLiteral("MARKERS"));
    table.SetCellText(6, 0, modUtility::LoadResText(12470));
    table.SetCellText(6, 1, units.FormatValue(reading.at(0).toDouble(), 10, QStringLiteral("Hz"), false));
    const int traces = std::min(mp->TraceCount(), 3);
    for (int k = 1; k <= traces; ++k) {
        // A reading may be shorter than the number of traces. With three entries, a frequency and
        // two levels, traces 1 and 2 are written and the cells of trace 3 are blanked, so no level
        // of an earlier tune remains beside the new frequency.
        if (reading.size() > k) {
            table.SetCellText(6, k + 1, modUtility::GetDetectorsText(mp->Traces()->Item(k)->Detector()));
            table.SetCellText(7, k + 1, units.FormatValue(reading.at(k).toDouble(), 2, mp->LevelUnit(), true));
        } else {
            table.SetCellText(6, k + 1, QString());
            table.SetCellText(7, k + 1, QString());
        }
    }
}

} // namespace scangraph
