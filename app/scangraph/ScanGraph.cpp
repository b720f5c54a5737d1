/*
 * Builds and runs the scan graph and peak list panes inside a measurement window's form: chart,
 * splitter, menus, timers, focus and keys. Layout, segment rebuilding and trace updates pass
 * through one guard, because drawing may let the event loop run and events may ask for more
 * drawing; requests made meanwhile are merged in m_pending and run afterwards by RunPending. Split
 * position, markers and zoom levels are shared in m_s. Resetting markers or zoom needs a bound
 * measurement, and Unload releases the units, segments and markers that the constructor set up.
 */
#include "ScanGraph.h"

#include "SplitterBar.h"

#include <ChartWidget.h>
#include <Grid.h>
#include <IMainWindow.h>
#include <modLanguage.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace scangraph {

namespace {

// One runner serves all scan graphs. While it is empty, ExecDialog shows the real dialog; passing
// an empty function to the setter returns to that.
std::function<int(QDialog&)>& dialogRunner()
{
    static std::function<int(QDialog&)> runner;
    return runner;
}

std::function<QAction*(QMenu&)>& popupRunner()
{
    static std::function<QAction*(QMenu&)> runner;
    return runner;
}

// The id is both the language text's number and the help context; separators carry 0 and use
// neither.
struct MenuItemDef {
    const char* name;
    const char* caption;   // design caption; "-" a separator
    int id;
    QKeySequence shortcut;
};

} // namespace

// Screen coordinates, not positions within the chart, so only differences between two readings are
// meaningful for a drag.
int clsMouse::CurrentX() const { return QCursor::pos().x(); }
// Qt updates this state as it handles events, so a loop waiting for the button's release must let
// events run.
bool clsMouse::LeftButtonPress() const { return (QApplication::mouseButtons() & Qt::LeftButton) != 0; }

void ScanGraph::SetDialogRunnerForTests(std::function<int(QDialog&)> runner) { dialogRunner() = std::move(runner); }
void ScanGraph::SetPopupRunnerForTests(std::function<QAction*(QMenu&)> runner) { popupRunner() = std::move(runner); }

int ScanGraph::ExecDialog(QDialog& dialog)
{
    if (dialogRunner())
        return dialogRunner()(dialog);
    return dialog.exec();
}

QAction* ScanGraph::ExecPopup(QMenu& menu)
{
    if (popupRunner()) {
        // The runner chooses as a user would; the chosen item runs as
        // exec() would run it.
        QAction* chosen = popupRunner()(menu);
        if (chosen)
            chosen->trigger();
        return chosen;
    }
    return menu.exec(QCursor::pos());
}

ScanGraph::ScanGraph(IScanGraphHost& host, QWidget* form, bool mdi, std::unique_ptr<corvana::chart::ChartWidget> chart)
    : m_host(host), m_form(form), m_mouse(std::make_shared<clsMouse>())
{
    m_s.mblnMDI = mdi;

    // Controls of the two panes, children of the window.
    m_lblScanGraph = new QLabel(QStringLiteral("Scan Graph"), form);
    m_lblScanGraph->setObjectName(QStringLiteral("lblScanGraph"));
    // The tag is the number of the language text, read back in the caption loop further down.
    m_lblScanGraph->setProperty("tag", 12486);
    // A chart passed in is taken over; either way the form becomes its parent and deletes it.
    m_chart = chart ? chart.release() : new corvana::chart::ChartWidget();
    m_chart->setParent(form);
    m_chart->setObjectName(QStringLiteral("daxChart"));
    m_chart->SetEventSink(this);
    m_chart->SetBackColor(0xFFFFFF);
    m_picPeakList = new QWidget(form);
    m_picPeakList->setObjectName(QStringLiteral("picPeakList"));
    m_picPeakList->setFocusPolicy(Qt::StrongFocus);
    m_lblPeakList = new QLabel(QStringLiteral("Prescan Peak List"), m_picPeakList);
    m_lblPeakList->setObjectName(QStringLiteral("lblPeakList"));
    m_lblPeakList->setProperty("tag", 12487);
    auto* bar = new SplitterBar(m_picPeakList);
    bar->setObjectName(QStringLiteral("picDrag"));
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setCursor(Qt::SplitVCursor);   // "ResizeNS"
    m_picDrag = bar;
    // The grid goes into the pane and back to its own parent at the end.
    m_grid = m_host.gexPeakList().widget();
    // The grid is only borrowed from the host, so its parent is remembered for the destructor.
    m_gridParent = m_grid->parentWidget();
    m_grid->setParent(m_picPeakList);
    for (QLabel* caption : {m_lblScanGraph, m_lblPeakList}) {
        caption->setAutoFillBackground(true);
        QFont f = caption->font();
        f.setBold(true);
        caption->setFont(f);
        const QString text = modUtility::LoadResText(caption->property("tag").toInt());
        // When the language has no text for the number, the English design caption stays.
        if (!text.isEmpty())
            caption->setText(text);
    }
    SetCaptionActive(m_lblScanGraph, false);
    SetCaptionActive(m_lblPeakList, false);
    SetDragFocusLook(false);

    // Resizing lays the panes out at once without replotting. This timer adds the costly replot
    // once no further resize has come for 300 ms, as each one restarts the count.
    m_tmrResize = new QTimer(this);
    m_tmrResize->setObjectName(QStringLiteral("tmrResize"));
    m_tmrResize->setSingleShot(true);
    m_tmrResize->setInterval(300);
    connect(m_tmrResize, &QTimer::timeout, this, [this] {
        m_tmrResize->stop();
        ArrangePanes(true);
    });
    m_tmrPan = new QTimer(this);
    m_tmrPan->setObjectName(QStringLiteral("tmrPan"));
    m_tmrPan->setInterval(200);
    connect(m_tmrPan, &QTimer::timeout, this, [this] { tmrPan_Timer(); });

    BuildMenus();

    // The filters go on only after all the panes exist, since eventFilter tells widgets apart by
    // comparing with these members.
    form->installEventFilter(this);
    m_picPeakList->installEventFilter(this);
    m_picDrag->installEventFilter(this);
    m_chart->installEventFilter(this);

    // Load steps of the window that belong to the scan graph.
    m_s.mobjUnits = cvdata::NewUnits();
    m_s.mobjTraceSegments = cvdata::NewSubrangeList();
    // The rest of the class reaches the markers as Item(1) to Item(3), so there must be three of
    // them.
    for (const char* key : {"1", "2", "3"})
        m_s.mobjMarkers.Add(QString::fromLatin1(key));
    m_s.mlngSegmentIndex = 1;
    // Split positions are kept in twips while the form's size is in pixels. Both start at half the
    // form; AfterInitialSize later replaces the vertical one.
    m_s.mdblSplitX = form->width() * kTwipsPerPixel / 2.0;
    m_s.mdblSplitY = form->height() * kTwipsPerPixel / 2.0;
    m_s.mlngSplitMode = 1;
}

ScanGraph::~ScanGraph()
{
    // The form owns the chart, which can therefore outlive this object and must not keep a pointer
    // to it as its event sink.
    if (m_chart)
        m_chart->SetEventSink(nullptr);
    // The grid leaves the peak list pane before that pane is destroyed, or Qt would delete it as
    // the pane's child.
    if (m_grid)
        m_grid->setParent(m_gridParent);
    // The menu was created without a parent, so nobody else deletes it. Its actions are children
    // of this object and not of the menu.
    delete m_mnuMarker;
}

// Creates the actions first, then registers shortcuts and connects handlers by looking the actions
// up in m_items. A name that was never created gives a null action there, so the strings must
// match exactly.
void ScanGraph::BuildMenus()
{
    m_mnuMarker = new QMenu(QStringLiteral("&Marker"));
    m_mnuMarker->setObjectName(QStringLiteral("mnuMarker"));
    m_mnuMarker->setProperty("helpContextId", 2500);
    const QString title = modUtility::LoadResText(2500);
    if (!title.isEmpty())
        m_mnuMarker->setTitle(title);

    const MenuItemDef marker[] = {
        {"mnuMarkerMarker(0)", "Marker &1", 2505, {}},
        {"mnuMarkerMarker(1)", "Marker &2", 2506, {}},
        {"mnuMarkerMarker(2)", "Marker &3", 2507, {}},
        {"mnuMarkerSep1", "-", 0, {}},
        {"mnuMarkerSettings", "&Settings...", 2510, {}},
        {"mnuMarkerSep2", "-", 0, {}},
        {"mnuMarkerToPeak", "To &Peak", 2515, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"mnuMarkerNextPeak", "&Next Peak", 2520, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"mnuMarkerSep3", "-", 0, {}},
        {"mnuMarkerTuneToMarker", "Tune to &Marker", 2525, QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"mnuMarkerAddToPeakList", "&Add to Peak List", 2530, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {"mnuMarkerSep4", "-", 0, {}},
        {"mnuMarkerZoomIn", "Zoom &In", 2535, {}},
        {"mnuMarkerZoomOut", "Zoom &Out", 2540, {}},
        {"mnuMarkerZoomOff", "&Zoom Off", 2545, {}},
        {"mnuMarkerSep5", "-", 0, {}},
        {"mnuMarkerPanLeft", "Pan &Left", 2550, {}},
        {"mnuMarkerPanRight", "Pan &Right", 2555, {}},
    };
    // The table's order is the menu's order.
    for (const MenuItemDef& item : marker)
        m_mnuMarker->addAction(MakeItem(item.name, item.caption, item.id, item.shortcut));
    // The key texts of Zoom In/Out and Pan Left/Right ("Num +" ...) are put
    // after the captions by the measurement window's load, once.
    for (int i = 0; i < 3; ++i)
        m_items[QStringLiteral("mnuMarkerMarker(%1)").arg(i)]->setCheckable(true);

    const MenuItemDef view[] = {
        {"mnuViewScanGraph", "&Scan Graph", 2305, {}},
        {"mnuViewPeakList", "&Peak List", 2310, {}},
        {"mnuViewSplitHorizontal", "Split &Horizontal", 2312, {}},
        {"mnuViewSplitVertical", "Split &Vertical", 2313, {}},
    };
    // The view items are created but put in no menu here; ViewMenuItems hands them out.
    for (const MenuItemDef& item : view)
        MakeItem(item.name, item.caption, item.id, item.shortcut);
    for (const char* name : {"mnuViewScanGraph", "mnuViewPeakList"}) {
        QAction* a = m_items[QString::fromLatin1(name)];
        a->setCheckable(true);
        // setChecked emits toggled but not triggered, so setting the state from code does not run
        // the click handlers.
        a->setChecked(true);
    }
    m_items[QStringLiteral("mnuViewSplitHorizontal")]->setVisible(false);

    // The pop-up's item shares its text with the marker menu but has no shortcut, since a second
    // action on Ctrl+T could make the key ambiguous to Qt.
    MakeItem("mnuPopupTuneToMarker", "Tune to &Marker", 2525, {});
    MakeItem("mnuPopupDelete", "&Delete from Peak List", 2610, {});

    // Shortcuts work while the window has the focus; the menu bar that
    // shows the menu adds nothing of its own.
    for (QAction* a : m_mnuMarker->actions())
        if (!a->shortcut().isEmpty()) {
            // With this context the key works only while the form, or a child of it, has the
            // focus, and that requires adding the action to the form. Several open windows can
            // then use the same keys without clashing.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            m_form->addAction(a);
        }

    auto on = [this](const char* name, auto handler) {
        connect(m_items[QString::fromLatin1(name)], &QAction::triggered, this, handler);
    };
    // The index is captured by value, so each action keeps its own number after the loop has
    // ended.
    for (int i = 0; i < 3; ++i)
        connect(m_items[QStringLiteral("mnuMarkerMarker(%1)").arg(i)], &QAction::triggered, this,
                [this, i] { mnuMarkerMarker_Click(i); });
    on("mnuMarkerSettings", [this] { MarkerSettings(); });
    on("mnuMarkerToPeak", [this] { mnuMarkerToPeak_Click(); });
    on("mnuMarkerNextPeak", [this] { mnuMarkerNextPeak_Click(); });
    on("mnuMarkerTuneToMarker", [this] { TuneToMarker(); });
    on("mnuMarkerAddToPeakList", [this] { mnuMarkerAddToPeakList_Click(); });
    on("mnuMarkerZoomIn", [this] { mnuMarkerZoomIn_Click(); });
    on("mnuMarkerZoomOut", [this] { mnuMarkerZoomOut_Click(); });
    on("mnuMarkerZoomOff", [this] { ZoomOff(); });
    // Pan takes the direction as a number: 0 is left, 1 is right.
    on("mnuMarkerPanLeft", [this] { Pan(0); });
    on("mnuMarkerPanRight", [this] { Pan(1); });
    on("mnuViewScanGraph", [this] { mnuViewScanGraph_Click(); });
    on("mnuViewPeakList", [this] { mnuViewPeakList_Click(); });
    on("mnuViewSplitHorizontal", [this] { mnuViewSplitHorizontal_Click(); });
    on("mnuViewSplitVertical", [this] { mnuViewSplitVertical_Click(); });
    on("mnuPopupTuneToMarker", [this] { TuneToMarker(); });
    on("mnuPopupDelete", [this] { m_host.AnalyseDelete(); });
}

QAction* ScanGraph::MakeItem(const char* name, const char* caption, int id, const QKeySequence& shortcut)
{
    auto* a = new QAction(QString::fromUtf8(caption), this);
    const QString n = QString::fromLatin1(name);
    a->setObjectName(n);
    // Wrapping the caption compares its characters; two plain char pointers would compare
    // addresses.
    if (QByteArray(caption) == "-") {
        // A separator keeps no text: some styles draw a separator's text.
        a->setText(QString());
        a->setSeparator(true);
    } else {
        a->setProperty("helpContextId", id);
        const QString text = modUtility::LoadResText(id);
        if (!text.isEmpty())
            a->setText(text);
        a->setShortcut(shortcut);
    }
    // The name is the key for every later lookup, so a second item with the same name would
    // replace the first in the map.
    m_items.insert(n, a);
    return a;
}

corvana::chart::ChartControl& ScanGraph::daxChart() { return *m_chart; }
QWidget* ScanGraph::chartWidget() const { return m_chart; }

// An unknown name gives nullptr here, whereas Checked and ItemEnabled below dereference the result
// and must be given an existing name.
QAction* ScanGraph::MenuItem(const QString& name) const { return m_items.value(name, nullptr); }

QList<QAction*> ScanGraph::ViewMenuItems() const
{
    return {m_items[QStringLiteral("mnuViewScanGraph")], m_items[QStringLiteral("mnuViewPeakList")],
            m_items[QStringLiteral("mnuViewSplitHorizontal")], m_items[QStringLiteral("mnuViewSplitVertical")]};
}

QList<QAction*> ScanGraph::PopupMenuItems() const
{
    return {m_items[QStringLiteral("mnuPopupTuneToMarker")], m_items[QStringLiteral("mnuPopupDelete")]};
}

bool ScanGraph::Checked(const char* name) const { return m_items[QString::fromLatin1(name)]->isChecked(); }
bool ScanGraph::ItemEnabled(const char* name) const { return m_items[QString::fromLatin1(name)]->isEnabled(); }
QAction* ScanGraph::Item(const char* name) const { return m_items[QString::fromLatin1(name)]; }

void ScanGraph::setMouse(std::shared_ptr<IMouseState> mouse) { m_mouse = std::move(mouse); }

void ScanGraph::ProcessEvents() { QCoreApplication::processEvents(); }

void ScanGraph::Yield()
{
    // Long drawing loops can call this freely, as events run at most about every 16 ms: calls at
    // 0, 5 and 17 ms process them at 0 and 17. The first call finds no valid clock and processes
    // at once. Handlers run from here may re-enter this class, which is what the guard is for.
    if (!m_yieldClock.isValid() || m_yieldClock.elapsed() >= 16) {
        QCoreApplication::processEvents();
        m_yieldClock.restart();
    }
}

// ---- Window life ---------------------------------------------------------

void ScanGraph::AfterInitialSize()
{
    // 30 percent of the form's height, but at least 1000 twips: a form 10000 twips high gives
    // 3000, one of 3000 gives 900 and is raised to 1000.
    m_s.mdblSplitY = 0.3 * m_form->height() * kTwipsPerPixel;
    if (m_s.mdblSplitY < 1000)
        m_s.mdblSplitY = 1000;
}

void ScanGraph::ResetMarkersAndZoom()
{
    // The measurement is used without a check, so it must be bound before this is called.
    const auto m = m_host.Measurement();
    m_s.mintActiveMarker = 1;
    for (int i = 1; i <= 3; ++i) {
        clsMarker& k = m_s.mobjMarkers.Item(i);
        k.setFrequency(m->StartFrequency());
        k.setLevel(0);
        k.setCoupled(false);
        // Marker 1 is the absolute one; markers 2 and 3 start as delta markers.
        k.setDelta(i != 1);
        k.setEnabled(false);
        k.setLocked(true);
        k.setTrace(1);
    }
    ResetZoom();
}

void ScanGraph::ResetZoom()
{
    const auto m = m_host.Measurement();
    // The list is cut down to a single level, the measurement's full frequency range, which
    // discards all earlier zoom steps.
    m_s.mdblZoom.assign(1, ZoomLevel{m->StartFrequency(), m->StopFrequency()});
}

void ScanGraph::Unload()
{
    // The timers stop first, so that no timeout lays out or pans with data that is released below.
    m_tmrResize->stop();
    m_tmrPan->stop();
    // A chart that throws here must not keep the remaining data from being released.
    try {
        m_chart->Plot().RemoveMarker(QStringLiteral("P1"));
        m_s.mobjMarkerObjects[0] = nullptr;
    } catch (...) {
    }
    if (m_s.mobjTraceSegments)
        m_s.mobjTraceSegments->Clear();
    m_s.mobjTraceSegments.reset();
    m_s.mudtTracePeaks.clear();
    m_s.mlngTracePeakCount.clear();
    // Queued work would need the segments and units released here, so it is dropped and not run.
    m_pending = {};
    m_s.mobjUnits.reset();
    m_s.mobjMarkers.Clear();
}

// ---- The update guard ----------------------------------------------------

void ScanGraph::RunPending()
{
    // Loops because the work may itself cause new requests. Nested calls find m_busy above zero
    // and return at once, leaving the draining to the outermost one.
    while (m_busy == 0 && (m_pending.arrange || m_pending.rebuild || m_pending.data)) {
        const Pending p = m_pending;
        // Cleared before the work starts, so requests arriving meanwhile collect in a fresh record
        // and are not lost.
        m_pending = {};
        ++m_busy;
        try {
            if (p.arrange)
                ArrangeNow(p.replot);
            if (!(p.arrange && p.replot)) {   // a replot has fed every point
                if (p.rebuild)
                    BuildTraceSegmentsNow();
                if (p.data)
                    UpdateTracesNow(p.first, p.last, nullptr);
            }
        } catch (...) {
            // The failed request is not repeated, but the counter must come down, or every later
            // request would be queued for ever.
            --m_busy;
            throw;
        }
        --m_busy;
    }
}

template <class F>
void ScanGraph::Guarded(F&& f)
{
    // A counter and not a flag, because guarded calls can nest: only the outermost one brings it
    // back to zero and runs what was queued.
    ++m_busy;
    try {
        f();
    } catch (...) {
        --m_busy;
        // Queued work runs even after a failure, before the error goes on to the caller.
        RunPending();
        throw;
    }
    --m_busy;
    RunPending();
}

void ScanGraph::ArrangePanes(bool replot)
{
    if (m_busy > 0) {
        m_pending.arrange = true;
        // Once any queued request wants a replot it stays wanted, even if a later one asks for
        // layout alone.
        m_pending.replot = m_pending.replot || replot;
        return;
    }
    Guarded([&] { ArrangeNow(replot); });
}

void ScanGraph::BuildTraceSegments()
{
    if (m_busy > 0) {
        m_pending.rebuild = true;
        return;
    }
    Guarded([&] { BuildTraceSegmentsNow(); });
}

void ScanGraph::UpdateTraces(int32_t first, int32_t last, const cvdata::CvScanData* values)
{
    if (m_busy > 0) {
        // The block may be gone by the time it runs: the points are read
        // from the measurement then.
        if (!m_pending.data) {
            m_pending.first = first;
            m_pending.last = last;
        } else {
            // Two ranges merge into one that covers both: 10 to 20 and then 5 to 8 gives 5 to 20.
            // A last of -1 means up to the end and wins over any number.
            m_pending.first = std::min(m_pending.first, first);
            m_pending.last = (m_pending.last == -1 || last == -1) ? -1 : std::max(m_pending.last, last);
        }
        m_pending.data = true;
        return;
    }
    Guarded([&] { UpdateTracesNow(first, last, values); });
}

void ScanGraph::Replot()
{
    if (m_busy > 0) {
        m_pending.arrange = true;   // a replot without layout is not asked for
        m_pending.replot = true;   // while one runs; lay out and replot then
        return;
    }
    Guarded([&] {
        // The order matters: the plot is drawn first, then the segments are built, and then they
        // are filled with all the points from the measurement.
        PlotScanGraph();
        BuildTraceSegmentsNow();
        UpdateTracesNow(0, -1, nullptr);
    });
}

// The chart takes the picture's size for the drawing and is laid out for it
// as for a pane of that size: plot, band and legends fitted by the same
// rules, so the picture is the same whatever size the window has.  The
// drawing lets the window's events run (the traces yield); a layout they ask
// for (a resize of the window, the report window coming to the front) waits
// under the guard until the picture is written, and the layout for the
// pane's own size is queued from the start, so it comes back even when the
// drawing fails.  (A layout run in the middle puts the chart back to the
// window's size before it is written: the picture would be the window's
// graph squeezed into the text's width.)
void ScanGraph::DrawReportPicture(const QString& fileName, const QSize& size)
{
    // Unlike Replot, this draws immediately even when called during other guarded work, since the
    // picture must be written by the time it returns.
    Guarded([&] {
        m_pending.arrange = true;
        m_pending.replot = true;
        m_chart->resize(size);
        // A graph that was never plotted is plotted once before the layout; the plot after the
        // layout then fits the picture's size.
        if (!m_s.mblnGraphPlotted)
            PlotScanGraph();
        LayOutPlot();
        PlotScanGraph();
        BuildTraceSegmentsNow();
        UpdateTracesNow(0, -1, nullptr);
        m_chart->ExportPicture(fileName, 1, 0, size);
    });
}

void ScanGraph::PrescanStarting()
{
    // The markers go at once, while the rebuild may be queued if a drawing is under way.
    RemovePeakMarkers();
    BuildTraceSegments();
}

// ---- Events --------------------------------------------------------------

bool ScanGraph::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The form's events are only observed: returning false lets the form handle them as usual.
    if (watched == m_form) {
        if (type == QEvent::Resize) {
            Form_Resize();
        } else if (type == QEvent::KeyRelease) {
            KeyReleaseSeen(*static_cast<QKeyEvent*>(event));
        } else if (type == QEvent::WindowStateChange && !m_form->isMinimized()) {
            // Minimising is skipped, so the panes are not laid out for a minimised window;
            // restoring lays them out again.
            Form_Resize();
        }
        return false;
    }
    if (watched == m_picDrag)
        return SplitterEvent(event);
    if (watched == m_picPeakList || watched == m_chart) {
        // The peak list pane stands in for the chart here: ChartFocus gives it the focus, so its
        // focus events decide whether the scan graph looks active and takes keys.
        if (type == QEvent::FocusIn && watched == m_picPeakList) {
            ScanGraphPaneFocus(true);
        } else if (type == QEvent::FocusOut && watched == m_picPeakList) {
            ScanGraphPaneFocus(false);
        } else if (m_keyPreview && type == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            KeyPressSeen(*k);
            const int code = KeyCodeOf(*k);
            // Keys without a code go on to the widget; those with one are consumed here, so the
            // widget does not act on them as well.
            if (code != 0) {
                Form_KeyDown(code, ShiftOf(*k));
                return true;
            }
        } else if (type == QEvent::KeyRelease) {
            KeyReleaseSeen(*static_cast<QKeyEvent*>(event));
        } else if (type == QEvent::Resize && watched == m_picPeakList) {
            // Algorithms 5 of the layout records the pane's size; the layout
            // records the sizes it sets itself (ArrangeNow).
        }
    }
    return false;
}

int ScanGraph::KeyCodeOf(const QKeyEvent& k)
{
    const bool keypad = (k.modifiers() & Qt::KeypadModifier) != 0;
    switch (k.key()) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    // Plus and minus count only on the numeric keypad; the main keyboard's keys give 0 and are
    // passed on. The arrows count from either place.
    case Qt::Key_Plus: return keypad ? 107 : 0;
    case Qt::Key_Minus: return keypad ? 109 : 0;
    default: return 0;
    }
}

int ScanGraph::ShiftOf(const QKeyEvent& k)
{
    // The modifiers combine as bits, so Ctrl with Shift gives 3.
    int shift = 0;
    if (k.modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (k.modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (k.modifiers() & Qt::AltModifier)
        shift |= 4;
    return shift;
}

void ScanGraph::Form_Resize()
{
    ArrangePanes(false);
    m_tmrResize->setInterval(300);
    // Without a measurement there is nothing to replot, so the layout alone is enough.
    if (m_host.Measurement())
        m_tmrResize->start();   // restarts the count
}

void ScanGraph::ChartFocus()
{
    try {
        m_picPeakList->setFocus(Qt::OtherFocusReason);
    } catch (...) {
    }
}

void ScanGraph::SetCaptionActive(QLabel* caption, bool active)
{
    // The colours are taken from the application's palette on each call, so a changed theme shows
    // the next time the focus moves. They are painted only because the captions fill their
    // background.
    QPalette p = caption->palette();
    const QPalette app = QApplication::palette();
    if (active) {
        p.setColor(QPalette::Window, app.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::WindowText, app.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        p.setColor(QPalette::Window, app.color(QPalette::Inactive, QPalette::Mid));
        p.setColor(QPalette::WindowText, app.color(QPalette::Inactive, QPalette::WindowText));
    }
    caption->setPalette(p);
}

void ScanGraph::SetDragFocusLook(bool focused)
{
    QPalette p = m_picDrag->palette();
    p.setColor(QPalette::Window, QApplication::palette().color(focused ? QPalette::Dark : QPalette::Button));
    m_picDrag->setPalette(p);
    m_picDrag->setAutoFillBackground(true);
}

void ScanGraph::ScanGraphPaneFocus(bool got)
{
    if (got) {
        m_keyPreview = true;
        SetCaptionActive(m_lblScanGraph, true);
    } else {
        m_keyPreview = false;
        // The pane is recorded when it loses the focus, so the member names the pane last left and
        // not the one being entered.
        m_s.mobjActivePane = m_picPeakList;
        SetCaptionActive(m_lblScanGraph, false);
    }
}

// The same for the grid's own focus, except that key preview is not touched: the keys stay with
// the grid.
void ScanGraph::PeakListFocus(bool got)
{
    SetCaptionActive(m_lblPeakList, got);
    if (!got)
        m_s.mobjActivePane = m_host.gexPeakList().widget();
}

} // namespace scangraph
