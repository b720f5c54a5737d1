// Prescan control end to end on the simulated receiver: a completed run, a
// user stop with its rescue file, a lost connection, a receiver not ready,
// pause and continue from the toolbar, saving mid-run, the events.
#include "WindowFixture.h"

#include "MeasurementTexts.h"

#include <CvForwarding.h>
#include <ToolbarButtons.h>
#include <WindowFactory.h>
#include <modUtilityHelpers.h>

#include <QDir>
#include <QFileInfo>
#include <QToolBar>

using namespace measurement;

namespace {

// A second listener on the measurement that acts at a point of the run.
struct RunHook : cvdata::ICvMeasurementEvents {
    std::function<void(double)> onProgress;
    std::vector<int32_t> actions;
    // Must be set before Advise: AvailableActionsChanged calls through it without a check.
    cvdata::ICvMeasurement* m = nullptr;
    void Progress(int32_t kind, double value) override
    {
        // Other progress kinds are ignored, so the tests' thresholds such as 30 are compared with
        // values of kind 1 alone.
        if (kind == 1 && onProgress)
            onProgress(value);
    }
    void AvailableActionsChanged() override { actions.push_back(m->AvailableActions()); }
};

// ScanStart returns when the run is over, so whatever a test does in the middle of a run has to
// happen inside a RunHook callback. The hook is a local object: it is advised before ScanStart and
// unadvised right after it, before it goes out of scope. What the callbacks saw is kept in local
// flags and mostly checked after the run, together with the log and the recorded message boxes.
class Scan : public WindowFixture {
protected:
    // Runs that a test interrupts go in small steps of wall time.
    void slowRun()
    {
        qputenv("CORVANA_SIM_SPEED", "20");
    }
    QAction* button(const char* key)
    {
        for (QAction* a : main->tlbMenu()->actions())
            if (modUtility::GetButtonKey(a) == QLatin1String(key))
                return a;
        // Null tells a caller that the toolbar has no such key; the tests pass the result on
        // directly, so a renamed key shows up as a null button.
        return nullptr;
    }
    // The source must match the logged text character for character. An entry of type 2 with the
    // description "Prescan started" becomes "2 Prescan started", so type and text are compared in
    // one step and the order of the log is kept.
    QStringList scanLog(const QString& source = QStringLiteral("XCvGui.frmMeasuement.mnuScanStart_Click")) const
    {
        QStringList out;
        for (const auto& e : log->entries)
            if (e.source == source)
                out << QString::number(e.type) + QLatin1Char(' ') + e.description;
        return out;
    }
    // Calling back() on an empty log would be undefined, hence the empty string.
    QString lastSource() const { return log->entries.empty() ? QString() : log->entries.back().source; }
};

// A menu item of a window found by the texts a user reads ("Scan", "Start").
QAction* menuItem(const frmMeasurement& w, const QString& menu, const QString& item)
{
    // Takes off the mnemonic mark and the shortcut part: "&Start\tF5" becomes "Start". The text
    // comes in by value because remove() changes it in place.
    auto plain = [](QString t) { return t.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0); };
    for (QMenu* m : w.Menus()) {
        if (plain(m->title()) != menu)
            continue;
        QList<QAction*> actions = m->actions();
        // The list grows while it is walked, as a submenu's actions are appended at its end. An
        // index and a fresh size() stay valid then, where iterators would not.
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->menu())
                actions += actions[i]->menu()->actions();
            else if (plain(actions[i]->text()) == item)
                return actions[i];
        }
    }
    return nullptr;
}

TEST_F(Scan, ACompletedRunLogsTimesFillsThePeakListAndRestoresTheWindow)
{
    auto m = newMeasurement();
    m->setPeakListSortColumn(0);   // no sort key yet: the run sorts by Frequency
    open(m);
    EXPECT_EQ(window->CurrentSortColumn(), 0);
    RunHook hook;
    hook.m = m.get();
    // Counts the progress steps. As the fake clock moves one second per step, the run's expected
    // duration in seconds is this same number.
    int blocks = 0;
    std::vector<int32_t> pointsAtBlock;
    hook.onProgress = [&](double) {
        ++blocks;
        monotonic += 1.0;   // one simulated second per progress step
    };
    m->Advise(&hook);
    monotonic = 1000;
    window->ScanStart();
    m->Unadvise(&hook);

    EXPECT_TRUE(m->PrescanCompleted());
    EXPECT_GT(m->TracePointCount(1), 100);
    const QStringList lines = scanLog();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.first(), "2 Prescan started");
    EXPECT_TRUE(lines.at(1).startsWith("1 "));       // panels 3 and 4 after the run
    EXPECT_TRUE(lines.at(2).startsWith("1 "));       // and after the release
    EXPECT_EQ(lines.at(3), "2 Time elapsed");
    EXPECT_EQ(lines.at(4), "2 Prescan completed");
    // The log ends with the elapsed time, "Prescan completed" and the closing ScanStart entry, so
    // the entry with the time is the third from the end. Of 10 entries that is index 7.
    const auto& elapsed = log->entries[log->entries.size() - 3];
    ASSERT_TRUE(elapsed.value.has_value());
    EXPECT_EQ(elapsed.value->toString(), ElapsedTimeText(blocks));
    EXPECT_EQ(lastSource(), "XCvGui.frmMeasurement.ScanStart");
    EXPECT_EQ(log->entries.back().description, "Prescan completed");

    EXPECT_FALSE(window->ScanRunning());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(main->StatusPanelText(4), ResText(12720));
    EXPECT_TRUE(main->StatusPanelText(3).startsWith(main->Receiver()->Family() + "-"));
    // Found peaks, sorted by Frequency, first row current.
    const long rows = grid().RowCount();
    ASSERT_GT(rows, 1);
    // The sort column was 0 before the run, so 2 shows that the run itself chose Frequency.
    EXPECT_EQ(window->CurrentSortColumn(), 2);
    EXPECT_EQ(grid().Row(), 1);
    double previous = 0;
    for (long r = 1; r <= rows; ++r) {
        const double f = grid().GetRowData(r).Value(2).toDouble();
        EXPECT_GE(f, previous) << r;
        previous = f;
    }
    // Start again, no End: the toolbar after a run.
    EXPECT_EQ(state("Start") & 1, 1);
    EXPECT_EQ(state("Pause") & 2, 0);
    // No rescue file of a completed run.
    EXPECT_TRUE(QDir(log->logFilePath).entryList({"FR_*"}).isEmpty());
}

TEST_F(Scan, PauseAndBothContinuesFromTheToolbarMidRun)
{
    auto m = newMeasurement();
    open(m);
    RunHook hook;
    hook.m = m.get();
    slowRun();
    bool paused = false, done = false;
    int pauseState = -1, continueState = -1;
    // Each stage sets its flag before it clicks, so later progress steps, or steps that arrive
    // during the click, do not repeat it. Pause and continue happen in the same callback; without
    // the continue the run could not reach its end.
    hook.onProgress = [&](double value) {
        if (value > 20 && !paused) {
            paused = true;
            EXPECT_EQ(state("Pause"), 3);
            window->ToolBarButtonClick(button("Pause"));
            // Both states exist only between the pause and the continue, so they are stored here
            // and compared after the run.
            pauseState = m->AvailableActions();
            continueState = state("Continue");
            // From the Continue button itself: from pause.
            window->ToolBarButtonClick(button("Continue"));
        } else if (value > 60 && !done) {
            done = true;
            window->ToolBarButtonClick(button("Pause"));
            QAction* fromFrequency = nullptr;
            for (QAction* a : button("Continue")->menu()->actions())
                if (modUtility::GetButtonKey(a) == QLatin1String("from Frequency"))
                    fromFrequency = a;
            // ASSERT_NE returns from the lambda, not from the test. The run would then stay paused
            // at this point.
            ASSERT_NE(fromFrequency, nullptr);
            window->ToolBarButtonMenuClick(fromFrequency);
        }
    };
    m->Advise(&hook);
    window->ScanStart();
    m->Unadvise(&hook);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(done);
    EXPECT_TRUE(pauseState & cvdata::action::Continue);
    EXPECT_EQ(continueState, 3);
    EXPECT_TRUE(m->PrescanCompleted());
}

TEST_F(Scan, AUserStopSavesARescueFileAndTellsTheFolder)
{
    // Both rounds share the log folder and the fixture's clock. The second round therefore finds
    // the first file name taken and has to use the one with "_2".
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto m = newMeasurement();
        closeWindow();
        open(m);
        if (run == 1) {
            ASSERT_TRUE(QDir(log->logFilePath).removeRecursively());   // the folder is made when missing
        }
        // Opening and closing windows may log or show boxes as well; the checks below are meant
        // for this run alone.
        log->entries.clear();
        boxes->shown.clear();
        RunHook hook;
        hook.m = m.get();
        slowRun();
        bool stopped = false;
        hook.onProgress = [&](double value) {
            // The flag limits the click to the first progress value above 30. The run is then far
            // enough to have points worth saving and still well short of its end.
            if (value > 30 && !stopped) {
                stopped = true;
                window->ToolBarButtonClick(button("End"));
            }
        };
        m->Advise(&hook);
        window->ScanStart();
        m->Unadvise(&hook);
        ASSERT_TRUE(stopped);
        EXPECT_FALSE(m->PrescanCompleted());
        const QStringList lines = scanLog();
        EXPECT_TRUE(lines.contains("2 Prescan terminated"));
        EXPECT_FALSE(lines.contains("2 Time elapsed"));
        bool aborted = false;
        // This entry has another source than the one scanLog() filters by, so the whole log is
        // searched.
        for (const auto& e : log->entries)
            aborted = aborted || (e.source == "XCvGui.frmMeasuement.mnuScanStop_Click" && e.description == "Prescan aborted by user");
        EXPECT_TRUE(aborted);
        EXPECT_EQ(lastSource(), "XCvGui.frmMeasurement.ScanStart");
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, ResText(12471, {log->logFilePath}));
        const QString expected = run == 1 ? "FR_20240115-0930.dat" : "FR_20240115-0930_2.dat";
        // The name is joined without a separator, so logFilePath has to end with one.
        const QString rescue = log->logFilePath + expected;
        ASSERT_TRUE(QFileInfo::exists(rescue)) << rescue.toStdString();
        // The rescue file loads back with the same points.
        auto back = cvdata::NewMeasurement();
        back->setDevice(main->Receiver()->Device());
        ASSERT_TRUE(back->Load(rescue));
        // Equal point counts show that nothing was cut off, and one value from the fourth row
        // shows that the contents came along. The other values are not compared.
        EXPECT_EQ(back->TracePointCount(1), m->TracePointCount(1));
        EXPECT_EQ(back->ScanValue(3, 1), m->ScanValue(3, 1));
    }
}

TEST_F(Scan, AFailedRescueSaveShowsTheErrorsInsteadOfTheNotice)
{
    auto m = newMeasurement();
    open(m);
    // A log folder below a plain file: the save fails, even as root.
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    log->logFilePath = blocker.fileName() + "/Log/";
    RunHook hook;
    hook.m = m.get();
    slowRun();
    hook.onProgress = [&](double value) {
        // The & binds tighter than &&, so this reads as "above 30 and Stop is allowed". The Stop
        // bit does the work of a flag here: no stop is asked for when the measurement does not
        // offer one.
        if (value > 30 && m->AvailableActions() & cvdata::action::Stop)
            window->ScanStop();
    };
    m->Advise(&hook);
    window->ScanStart();
    m->Unadvise(&hook);
    ASSERT_EQ(boxes->shown.size(), 1u);
    // The log path was changed above, so this is the very notice a successful save would have
    // shown.
    EXPECT_NE(boxes->shown[0].text, ResText(12471, {log->logFilePath}));
    EXPECT_FALSE(boxes->shown[0].text.isEmpty());
    EXPECT_EQ(boxes->shown[0].title, window->windowTitle());
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
}

TEST_F(Scan, ALostConnectionIsReportedOnceAndTheRunEndsInOrder)
{
    auto m = newMeasurement();
    // The report names the address as well as the receiver, so the receiver needs a network
    // connection with a known address.
    main->Receiver()->setMethod(cvdata::method::Network);
    main->Receiver()->setIPAddress("10.1.2.3");
    open(m);
    // Set up before ScanStart, because that call does not return until the run has ended.
    simulator().injectLostConnection(200);
    window->ScanStart();
    EXPECT_FALSE(m->PrescanCompleted());
    // One box: the second report comes within two seconds of the first.
    int lostBoxes = 0;
    // Other boxes may appear during the run; the title picks out the connection reports.
    for (const auto& b : boxes->shown)
        if (b.title == modUtility::ProgramErrorTitle())
            ++lostBoxes;
    EXPECT_EQ(lostBoxes, 1);
    const QString name = main->Receiver()->Family() + "-" + main->Receiver()->Model();
    const QStringList lines = scanLog();
    const QStringList expected = {
        "3 Communication problem with receiver " + name + " at address 10.1.2.3",
        "2 Prescan terminated",
        "3 " + ResText(12472, {name}) + ResText(12474, {"10.1.2.3"}),
        "2 Prescan terminated",
        "2 Prescan terminated",
    };
    // Lines before the first report may vary, so the comparison begins there. The five lines must
    // follow one another without a gap, the repeated "Prescan terminated" lines included.
    const int at = int(lines.indexOf(expected.first()));
    ASSERT_GE(at, 0) << lines.join("\n").toStdString();
    EXPECT_EQ(lines.mid(at, 5), expected);
    EXPECT_EQ(lastSource(), "XCvGui.frmMeasurement.ScanStart");
    EXPECT_EQ(main->StatusPanelText(4), ResText(12721));
    EXPECT_EQ(main->StatusPanelText(3), name);
    // Takes the injected loss back before the fixture is torn down.
    simulator().reconnect();
}

TEST_F(Scan, AReceiverNotReadyStartsNothing)
{
    auto m = std::make_shared<cvdata::testing::ForwardingMeasurement>(newMeasurement());
    // The wrapper answers 0 for this one call and passes the others on to the real measurement. It
    // also counts calls, which is how the test proves that neither a start nor a termination was
    // asked for.
    m->setAnswer("InitialisePrescan", int32_t(0));
    open(m);
    window->ScanStart();
    EXPECT_EQ(m->callCount("StartPrescan"), 0);
    EXPECT_EQ(m->callCount("TerminatePrescan"), 0);
    const QStringList lines = scanLog();
    EXPECT_EQ(lines.first(), "2 Prescan started");
    EXPECT_EQ(lastSource(), "XCvGui.frmMeasurement.ScanStart");
    // The closing entry is written even though no run took place, so it must not be read as proof
    // of measured data.
    EXPECT_EQ(log->entries.back().description, "Prescan completed");
    EXPECT_FALSE(window->ScanRunning());
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(item("mnuScanStart")->isEnabled());
}

TEST_F(Scan, TheOverwriteQuestionGuardsExistingData)
{
    auto m = newMeasurement();
    open(m);
    window->ScanStart();
    // The first run fills the measurement. Boxes and log are emptied after it so that the checks
    // see the second start only.
    boxes->shown.clear();
    log->entries.clear();
    // The box is answered inside ScanStart, so the answer has to be waiting beforehand.
    boxes->queueAnswer(corvana::vbNo);
    const int points = m->TracePointCount(1);
    window->ScanStart();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, ResText(m->AnalysisSettings()->AutoPeakSearch() ? 12485 : 12484));
    EXPECT_EQ(boxes->shown[0].buttons(), corvana::vbYesNo);
    // An empty log shows that the question comes before "Prescan started" is written: a refused
    // start leaves no trace.
    EXPECT_TRUE(log->entries.empty());
    EXPECT_EQ(m->TracePointCount(1), points);
    EXPECT_TRUE(item("mnuScanStart")->isEnabled());
}

TEST_F(Scan, EventsReachTheStatusBarAndTheBoxes)
{
    auto m = newMeasurement();
    open(m);
    // Kind 1 shows the value without its fraction, 42.5 as 42. Kind 3 leaves the panel as it is,
    // and kind 0 empties it.
    window->Progress(1, 42.5);
    EXPECT_EQ(main->StatusPanelText(1), ResText(12489, {"42"}));
    window->Progress(3, 10);
    EXPECT_EQ(main->StatusPanelText(1), ResText(12489, {"42"}));
    window->Progress(0, 10);
    EXPECT_EQ(main->StatusPanelText(1), QString());

    boxes->queueAnswer(corvana::vbOK);
    // Begins as true so that OK has to write false. The second call then begins with false and
    // Cancel has to write true, so neither check passes by leaving the variable alone.
    bool cancel = true;
    window->TransducerBreak(1, cancel);
    EXPECT_FALSE(cancel);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].buttons(), corvana::vbOKCancel);
    EXPECT_EQ(boxes->shown[0].icon(), 0);
    boxes->queueAnswer(corvana::vbCancel);
    window->TransducerBreak(1, cancel);
    EXPECT_TRUE(cancel);

    boxes->shown.clear();
    window->FileChanged(3, QVariant());
    window->FileChanged(3, QVariant());
    ASSERT_EQ(window->Errors()->Count(), 2);
    // The unsigned literal is larger than an int32_t can hold; the cast gives the negative number
    // with the same bits, -2147221479. Errors are counted from 1, the recorded boxes from 0.
    EXPECT_EQ(window->Errors()->Item(1)->Number(), int32_t(0x80040019u));
    EXPECT_EQ(window->Errors()->Item(1)->Source(), "frmMeasurement.ICvCallBack_FileChanged");
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, ResText(18024));
    EXPECT_EQ(boxes->shown[0].title, window->windowTitle() + " - " + modUtility::ProgramErrorTitle());

    window->IndicateOverload(QVariant(true));
    EXPECT_TRUE(main->calls.contains("UpdateReceiverStatus(OVL_ON)")) << main->calls.join(",").toStdString();
    // An empty variant counts as no overload and switches the indicator off.
    window->IndicateOverload(QVariant());
    EXPECT_TRUE(main->calls.contains("UpdateReceiverStatus(OVL_OFF)"));
}

TEST_F(Scan, TheMdiVariantNamesItselfInTheCallbackError)
{
    // The second argument opens the MDI variant, whose own name appears in the error source. The
    // log source of ScanStart, by contrast, is the same for both variants.
    open(newMeasurement(), true);
    window->FileChanged(7, QVariant());
    EXPECT_EQ(window->Errors()->Item(1)->Source(), "frmMeasurementMDI.ICvCallBack_FileChanged");
}

TEST_F(Scan, SavingMidRunAndThePointersAtTheFirstBlock)
{
    auto m = newMeasurement();
    open(m);
    slowRun();
    RunHook hook;
    hook.m = m.get();
    bool saved = false;
    bool busyPointerSeen = false, arrowAfterData = false;
    // The measurement has no file yet, so FileSave(false) goes through the save dialog, and this
    // is the name the dialog returns.
    main->fileSaveAsName = dir.path() + "/midrun.dat";
    int growth = 0, lastPoints = 0;
    hook.onProgress = [&](double value) {
        // Both pointer flags are written anew at each matching step, so they hold what the last
        // such step saw. One late step with the wrong pointer is enough to fail the test.
        if (value == 0)
            busyPointerSeen = window->cursor().shape() == Qt::WaitCursor;
        if (value > 0)
            arrowAfterData = window->cursor().shape() == Qt::ArrowCursor;
        const int points = m->TracePointCount(1);
        // Counts the steps at which points were added. Had all the data arrived at the end, growth
        // would be 1 and the check for more than 2 would fail.
        if (points > lastPoints)
            ++growth;
        lastPoints = points;
        if (value > 40 && !saved) {
            saved = true;
            EXPECT_TRUE(window->FileSave(false));
        }
    };
    m->Advise(&hook);
    window->ScanStart();
    m->Unadvise(&hook);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(busyPointerSeen);
    EXPECT_TRUE(arrowAfterData);
    EXPECT_GT(growth, 2);   // the curves grow block by block
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/midrun.dat"));
    EXPECT_TRUE(m->PrescanCompleted());
}

TEST_F(Scan, TraceDataLetTheMarkerFollowOnce)
{
    auto m = newMeasurement();
    open(m);
    window->ScanStart();
    auto& g = window->Graph();
    auto& s = g.State();
    scangraph::clsMarker& marker = s.mobjMarkers.Item(1);
    marker.setEnabled(true);
    // The marker was enabled through its object, so the menu is brought up to date by hand before
    // its command is used.
    g.UpdateMarkerMenu();
    // Where To Peak puts marker 1, and a frequency away from it.
    g.MoveMarker(m->ScanValue(0, 0), 1);
    g.mnuMarkerToPeak_Click();
    const double peak = marker.Frequency();
    const double away = m->ScanValue(m->TracePointCount(1) / 3, 0);
    // If the point a third of the way along were the peak itself, a marker that did not move would
    // look like one that followed.
    ASSERT_NE(peak, away);
    g.MoveMarker(away, 1);
    cvdata::CvScanData block = m->ScanData();
    // The list holds the first row, the last row and the block. Rows count from 0, so a block of
    // 300 rows is announced as 0 to 299.
    const QVariantList data{0, block.rows - 1, QVariant::fromValue(block)};
    s.mlngMarkerFollow = 1;   // a To Peak that failed before the data came
    window->FileChanged(cvdata::filechanged::TraceData, data);
    EXPECT_EQ(marker.Frequency(), peak);
    EXPECT_EQ(s.mlngMarkerFollow, 0);
    // Once only: the next block leaves the marker where the user put it.
    g.MoveMarker(away, 1);
    window->FileChanged(cvdata::filechanged::TraceData, data);
    EXPECT_EQ(marker.Frequency(), away);
    EXPECT_TRUE(window->Errors()->Count() == 0);
}

// The lost-connection report is held back for two seconds of the monotonic
// clock only: a wall clock passing midnight silences nothing.
TEST_F(Scan, LostConnectionReportsAreHeldBackForTwoSeconds)
{
    auto m = std::make_shared<cvdata::testing::ForwardingMeasurement>(newMeasurement());
    m->setAnswer("InitialisePrescan", int32_t(0));
    open(m);
    auto reports = [this] {
        int n = 0;
        for (const auto& b : boxes->shown)
            n += b.title == modUtility::ProgramErrorTitle();
        return n;
    };
    wallClock = QDateTime(QDate(2024, 1, 15), QTime(23, 59, 59));
    EXPECT_FALSE(window->InitialisePrescan());
    EXPECT_EQ(reports(), 1);
    // 1.5 seconds after the first report is still inside the two seconds, although the date has
    // changed in the meantime.
    monotonic += 1.5;
    wallClock = QDateTime(QDate(2024, 1, 16), QTime(0, 0, 1));
    window->InitialisePrescan();
    EXPECT_EQ(reports(), 1);
    // Now 2.5 seconds after the first report but only 1.0 after the one held back. The new box
    // shows that a held-back report does not start the two seconds again.
    monotonic += 1.0;
    window->InitialisePrescan();
    EXPECT_EQ(reports(), 2);
    EXPECT_EQ(boxes->shown.back().style, corvana::vbOKOnly | corvana::vbExclamation);
}

TEST_F(Scan, ViewOptionsRefreshesTheMenusAfterTheDialog)
{
    open(newMeasurement());
    main->calls.clear();
    // The receiver became busy behind the menus' back: only a refresh after
    // the dialog shows it (View > Options greyed).
    ASSERT_TRUE(item("mnuViewOptions")->isEnabled());
    main->Receiver()->setBusy(true);
    item("mnuViewOptions")->trigger();
    EXPECT_EQ(main->calls.count("ViewOptions()"), 1);
    EXPECT_FALSE(item("mnuViewOptions")->isEnabled());
    main->Receiver()->setBusy(false);
}

TEST_F(Scan, TheMdiVariantRunsTheSamePrescan)
{
    auto m = newMeasurement();
    m->AnalysisSettings()->setAutoPeakSearch(true);
    open(m, true);
    window->ScanStart();
    EXPECT_TRUE(m->PrescanCompleted());
    EXPECT_EQ(scanLog().first(), "2 Prescan started");
    EXPECT_TRUE(scanLog().contains("2 Prescan completed"));
    EXPECT_EQ(lastSource(), "XCvGui.frmMeasurement.ScanStart");
    // The grid must match the measurement's own list; the next check rules out that both are
    // merely empty.
    EXPECT_EQ(grid().RowCount(), m->PeakList()->Count());
    EXPECT_GT(grid().RowCount(), 0);
}

// One receiver, two measurement windows (MDI): while one window prescans,
// the other's Scan > Start, Tune to Marker and Final Measurement are refused
// with a box that names the measuring window, and start nothing; the run
// ends with the receiver free, and the other window measures as before.
TEST_F(Scan, TheReceiverMeasuresForOneWindowAtATime)
{
    auto mb = newMeasurement();
    mb->AnalysisSettings()->setAutoPeakSearch(true);
    // Built by hand because the fixture's helpers work on a single window. It is a local object
    // and stays open for the whole test.
    frmMeasurementMDI other(*main, nullptr, std::make_unique<corvana::chart::RecordingChart>());
    other.resize(900, 650);
    other.setData(mb);
    other.show();
    ASSERT_NE(menuItem(other, "Scan", "Start"), nullptr);
    menuItem(other, "Scan", "Start")->trigger();
    ASSERT_TRUE(mb->PrescanCompleted());
    ASSERT_GT(mb->PeakList()->Count(), 0);
    // Tune to Marker needs an enabled marker. A disabled action ignores trigger(), and then no
    // refusal box could appear.
    other.Graph().State().mobjMarkers.Item(1).setEnabled(true);
    other.Graph().UpdateMarkerMenu();
    const int32_t otherPoints = mb->TracePointCount(1);
    bool wizard = false;
    // Replaces the wizard with a stub that notes the call. The stub refers to a local variable, so
    // the services are reset at the end of the test.
    docwindow::neighbourServices().finalMeasurementWizard =
        [&](cvdata::CvPtr<cvdata::ICvMeasurement>, corvana::IGrid&, docwindow::IMainWindow&, QWidget*) { wizard = true; };

    auto m = newMeasurement();
    open(m, true);
    window->setWindowTitle(QStringLiteral("Measurement - Radiated A"));
    slowRun();
    RunHook hook;
    hook.m = m.get();
    struct Refusal {
        const char* menu;
        const char* item;
        QString box;
        bool enabled = false;
    };
    std::vector<Refusal> refusals = {{"Scan", "Start", {}}, {"Marker", "Tune to Marker", {}},
                                     {"Analyse", "Final Measurement...", {}}};
    bool busyWhileRunning = false;
    hook.onProgress = [&](double value) {
        // The first refusal's text serves as the "done" mark: it is null until a box has been
        // seen. The attempts are therefore made once, at the first progress value of 20 or more.
        if (value < 20 || !refusals[0].box.isNull())
            return;
        busyWhileRunning = main->Receiver()->Busy();
        for (Refusal& r : refusals) {
            QAction* a = menuItem(other, r.menu, r.item);
            ASSERT_NE(a, nullptr) << r.item;
            r.enabled = a->isEnabled();
            // Emptied before each command so that front() is the box this command caused. No box
            // leaves a null string, which fails the comparison after the run.
            boxes->shown.clear();
            a->trigger();
            r.box = boxes->shown.empty() ? QString() : boxes->shown.front().text;
        }
    };
    m->Advise(&hook);
    // The other window has already logged a run of its own, which would spoil the count of
    // "Prescan started" below.
    log->entries.clear();
    window->ScanStart();
    m->Unadvise(&hook);
    EXPECT_TRUE(busyWhileRunning);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.item);
        // The commands stay enabled in the other window; the refusal comes from the box, not from
        // a greyed item.
        EXPECT_TRUE(r.enabled);
        EXPECT_EQ(r.box, ResText(12492, {window->windowTitle()}));
    }
    EXPECT_FALSE(wizard);
    EXPECT_EQ(mb->TracePointCount(1), otherPoints);
    EXPECT_FALSE(other.ScanRunning());
    EXPECT_TRUE(m->PrescanCompleted());
    // Only this window's run reached the log.
    EXPECT_EQ(scanLog().count("2 Prescan started"), 1);
    EXPECT_EQ(main->StatusPanelText(4), ResText(12720));
    EXPECT_FALSE(main->Receiver()->Busy());

    // Free again: the other window measures.
    boxes->queueAnswer(corvana::vbYes);
    menuItem(other, "Scan", "Start")->trigger();
    EXPECT_TRUE(mb->PrescanCompleted());
    EXPECT_EQ(scanLog().count("2 Prescan started"), 2);
    menuItem(other, "Analyse", "Final Measurement...")->trigger();
    EXPECT_TRUE(wizard);
    // Removes the stub before the variable it refers to disappears.
    docwindow::neighbourServices() = {};
}

} // namespace
