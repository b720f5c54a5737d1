// The measurement window's frame: loading, binding, closing, saving, menus
// and toolbar dispatch, on the simulated receiver.
#include "WindowFixture.h"
#include "MeasurementTexts.h"

#include <CvForwarding.h>
#include <ToolbarButtons.h>
#include <modDocTypes.h>
#include <modStartup.h>

#include <QCloseEvent>
#include <QFile>
#include <QToolBar>

using namespace measurement;

namespace {

// Takes the window through its life apart from the scan itself: it opens with or without a
// measurement, binds one, saves, closes and keeps its menus current. The fixture stands in for the
// main window, the log and the message boxes, and the tests read what was recorded there. Answers
// to boxes and the save dialog's result are set before the call that needs them, because that call
// does not return until they are used. Where a result must be forced or calls counted, a
// forwarding wrapper sits around the real measurement.
class Window : public WindowFixture {};

TEST_F(Window, LoadsWithTheToolbarStatesAndBindsTheMeasurement)
{
    open(nullptr);
    EXPECT_EQ(window->AssistantIndex(), 0);
    ASSERT_EQ(window->ToolBarButtons()->Count(), 29);
    EXPECT_EQ(state("New Report"), 0);
    EXPECT_EQ(state("Continue"), 0);
    EXPECT_EQ(state("End"), 2);
    EXPECT_EQ(state("Final Measurement"), 2);
    EXPECT_FALSE(item("mnuScan")->isEnabled());
    EXPECT_EQ(item("mnuAnalysePeakSearch")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(item("mnuFileSave")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F12));
    EXPECT_FALSE(item("mnuWindow")->isVisible());
    // Each of the four captions names its keys once, and the separators carry
    // no text a style would draw.
    const std::pair<const char*, const char*> keyTexts[] = {{"mnuMarkerZoomIn", "Num +"},
                                                            {"mnuMarkerZoomOut", "Num -"},
                                                            {"mnuMarkerPanLeft", "Shift + Left"},
                                                            {"mnuMarkerPanRight", "Shift + Right"}};
    for (const auto& [name, keys] : keyTexts) {
        // A caption such as "Zoom In\tNum +" splits into exactly two parts; keys named a second
        // time after another tab would make three.
        const QStringList parts = item(name)->text().split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2) << name;
        EXPECT_EQ(parts[1], QString::fromLatin1(keys)) << name;
    }
    for (const char* separator : {"mnuMarkerSep1", "mnuMarkerSep3", "mnuMarkerSep5"}) {
        ASSERT_NE(item(separator), nullptr) << separator;
        EXPECT_TRUE(item(separator)->isSeparator() && item(separator)->text().isEmpty()) << separator;
    }
    EXPECT_TRUE(item("mnuHelpAbout")->text().contains(modUtility::AppTitle()));
    EXPECT_EQ(item("mnuScanStart")->text(), ResText(2405));

    // The window was opened without a measurement, so the changes from here on come from setData
    // alone: the callback, the attachment, the Scan menu and the assistant.
    auto m = newMeasurement();
    window->setData(m);
    EXPECT_EQ(window->Data(), m);
    EXPECT_EQ(m->CallBack(), static_cast<cvdata::ICvCallBack*>(window));
    EXPECT_EQ(m->AttachCount(), 1);
    EXPECT_TRUE(item("mnuScan")->isEnabled());
    EXPECT_GT(window->AssistantIndex(), 0);
    const auto& s = window->Graph().State();
    // Binding leaves one zoom level that covers the measurement's whole frequency range.
    ASSERT_EQ(s.mdblZoom.size(), 1u);
    EXPECT_EQ(s.mdblZoom[0].start, m->StartFrequency());
    EXPECT_EQ(s.mdblZoom[0].stop, m->StopFrequency());
    for (int i = 1; i <= 3; ++i) {
        const auto& marker = s.mobjMarkers.Item(i);
        EXPECT_FALSE(marker.Enabled());
        EXPECT_TRUE(marker.Locked());
        // Marker 1 is the absolute one; markers 2 and 3 start as delta markers.
        EXPECT_EQ(marker.Delta(), i != 1);
        EXPECT_EQ(marker.Frequency(), m->StartFrequency());
    }
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(window->windowTitle().isEmpty() || !window->windowTitle().contains(".set"));
    // Start shown and usable, the rest of the scan keys as the measurement allows.
    EXPECT_EQ(state("Start"), 3);
    EXPECT_EQ(state("End"), 2);
    EXPECT_EQ(state("Pause"), 0);
}

TEST_F(Window, WindowMenuFollowsTheMdiFlag)
{
    modRegistry::WriteSetting("Options", "MDI", "True");
    open(nullptr, true);
    EXPECT_TRUE(item("mnuWindow")->isVisible());
    closeWindow();
    // A text that is neither true nor false must count as "no" and must not break off the loading.
    modRegistry::WriteSetting("Options", "MDI", "maybe");
    open(nullptr);
    EXPECT_FALSE(item("mnuWindow")->isVisible());
    // The load went through to the end: the grid has its seven columns and widths.
    EXPECT_EQ(grid().Columns().Count(), 7);
    // Widths are in twips at 15 to the pixel: 92 pixels are 1380 twips.
    EXPECT_EQ(grid().Columns().Item(2).Width(), 92 * 15);
}

TEST_F(Window, InitialSizeFollowsTheMainWindow)
{
    // The sizes divide as integers: the main area is 800 by 533 pixels. The window takes the full
    // height of 533, but its width is 9420 / 15 = 628.
    main->scaleSize = QSize(12000 / 15, 8000 / 15);
    open(nullptr, false, false);
    EXPECT_EQ(window->width(), 9420 / 15);
    EXPECT_EQ(window->height(), 8000 / 15);
}

TEST_F(Window, ViewSubrangeBoundariesSetting)
{
    // Of these texts "True" alone switches the setting on; "yes" and an empty text count as off.
    const std::pair<const char*, bool> cases[] = {{"True", true}, {"yes", false}, {"", false}, {"false", false}};
    for (const auto& [text, expected] : cases) {
        modRegistry::WriteSetting("Measurement Settings", "View Subrange Boundaries", text);
        EXPECT_EQ(frmMeasurement::GetViewSubrangeBoundaries(), expected) << text;
    }
}

// Closing: each answer of the unsaved-changes question, and the silent
// refusal while a run or a binding is under way.
TEST_F(Window, CloseMatrix)
{
    struct Case {
        const char* name;
        bool modified;
        int answer;        // 0: no question expected
        bool saveWorks;
        bool closes;
        // Boxes expected in all. A failed save makes two: the question, then the error.
        int boxes;
    };
    const Case cases[] = {
        {"unmodified", false, 0, true, true, 0},
        {"cancel", true, corvana::vbCancel, true, false, 1},
        {"no", true, corvana::vbNo, true, true, 1},
        {"yes saved", true, corvana::vbYes, true, true, 1},
        {"yes failed", true, corvana::vbYes, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto real = newMeasurement();
        // The wrapper forces the answers to Modified and Save, while callback and attachment are
        // read from the real measurement. That shows the window's calls went through to it.
        auto m = std::make_shared<cvdata::testing::ForwardingMeasurement>(real);
        m->setAnswer("Modified", c.modified);
        if (!c.saveWorks)
            m->setAnswer("Save", false);
        open(m);
        boxes->shown.clear();
        if (c.answer)
            boxes->queueAnswer(corvana::MsgBoxResult(c.answer));
        main->fileSaveAsName = dir.path() + "/closing.dat";
        // Kept from before the close, because saving gives the window a new title.
        const QString caption = window->windowTitle();
        const bool closed = window->close();
        EXPECT_EQ(closed, c.closes);
        ASSERT_EQ(int(boxes->shown.size()), c.boxes);
        if (c.answer) {
            EXPECT_EQ(boxes->shown[0].text, ResText(12468, {caption}));
            EXPECT_EQ(boxes->shown[0].style, corvana::vbYesNoCancel | corvana::vbQuestion);
            EXPECT_EQ(boxes->shown[0].title, caption);
        }
        // No is the one answer that discards the changes; after Cancel or a failed save they must
        // still be there.
        EXPECT_EQ(m->callCount("DiscardChanges"), c.answer == corvana::vbNo ? 1 : 0);
        if (closed) {
            EXPECT_EQ(real->CallBack(), nullptr);
            EXPECT_EQ(real->AttachCount(), 0);
        } else {
            // A refused close must leave the window bound, or it would stay open without receiving
            // the measurement's events.
            EXPECT_EQ(real->CallBack(), static_cast<cvdata::ICvCallBack*>(window));
        }
        closeWindow();
    }
}

TEST_F(Window, ClosingIsRefusedSilentlyDuringARun)
{
    auto m = newMeasurement();
    open(m);
    struct Hook : cvdata::ICvMeasurementEvents {
        std::function<void()> f;
        void PrescanChanged() override { if (f) f(); }
    } hook;
    int refused = 0;
    hook.f = [&] {
        // The order matters: outside a run close() could succeed and really close the window, so
        // it is tried only while ScanRunning() is true.
        if (window->ScanRunning() && !window->close())
            ++refused;
    };
    m->Advise(&hook);
    boxes->shown.clear();
    window->ScanStart();
    m->Unadvise(&hook);
    // Without this the test would also pass if no event had come during the run.
    EXPECT_GT(refused, 0);
    // Other boxes are allowed; the unsaved-changes question is the one that must not appear.
    for (const auto& b : boxes->shown)
        EXPECT_NE(b.text, ResText(12468, {window->windowTitle()}));
}

// Saving: the question, the dialog, the result and what a success leaves.
TEST_F(Window, SavingNamedAndUnnamed)
{
    auto m = newMeasurement();
    open(m);
    const QString file = dir.path() + "/run 7.dat";
    main->fileSaveAsName = file;
    // Unnamed: the dialog, no question; the sort state without a key is 2 / 1.
    grid().SortKeys().Clear();
    EXPECT_TRUE(window->FileSave(false));
    // The empty second argument shows that the dialog was offered no file name.
    EXPECT_TRUE(main->calls.contains(QString("FileSaveAs(2,)")));
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(m->PeakListSortColumn(), 2);
    EXPECT_EQ(m->PeakListSortOrder(), 1);
    EXPECT_EQ(window->windowTitle(), modUtility::GetDocTypeName(2) + " - run 7");
    EXPECT_EQ(modRegistry::ReadSetting("MRUFiles", "Measurement", ""), file);
    ASSERT_FALSE(log->entries.empty());
    EXPECT_EQ(log->entries.back().source, "XCvGui.frmMeasurement.FileSave");
    EXPECT_EQ(log->entries.back().description, "File saved");
    EXPECT_EQ(log->entries.back().value->toString(), file);

    // Named and on disk: the overwrite question; No saves nothing.
    main->calls.clear();
    log->entries.clear();
    boxes->queueAnswer(corvana::vbNo);
    EXPECT_FALSE(window->FileSave(false));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, ResText(12467, {file}));
    EXPECT_EQ(boxes->shown[0].title, ResText(12469));
    EXPECT_EQ(boxes->shown[0].style, corvana::vbYesNo | corvana::vbExclamation);
    EXPECT_TRUE(log->entries.empty());
    // The tab is refreshed even when the user answers No.
    EXPECT_TRUE(main->calls.contains("RefreshMdiTab()"));
    // Yes saves.
    boxes->queueAnswer(corvana::vbYes);
    EXPECT_TRUE(window->FileSave(false));
    // Save As always shows the dialog and never asks itself.
    boxes->shown.clear();
    // Makes the dialog behave as if cancelled, and it stays so to the end of the test. The last
    // save can succeed only because a measurement that has a name does not need the dialog.
    main->fileSaveAsResult = false;
    EXPECT_FALSE(window->FileSave(true));
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_TRUE(main->calls.contains("FileSaveAs(2," + file + ")"));
    // A file deleted meanwhile saves without a question.
    QFile::remove(file);
    EXPECT_TRUE(window->FileSave(false));
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(Window, AFailedSaveShowsTheMeasurementsErrors)
{
    auto m = newMeasurement();
    open(m);
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a plain file cannot be created, so the save has to fail whatever the user's
    // rights.
    main->fileSaveAsName = blocker.fileName() + "/x.dat";
    const QString caption = window->windowTitle();
    EXPECT_FALSE(window->FileSave(false));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_FALSE(boxes->shown[0].text.isEmpty());
    EXPECT_TRUE(boxes->shown[0].text.endsWith("\n\n"));
    EXPECT_EQ(boxes->shown[0].title, "Save");
    // A failed save must not give the window the name of a file that does not exist.
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_TRUE(log->entries.empty() || log->entries.back().description != "File saved");
}

// The main toolbar's keys run the menu commands; unknown keys do nothing.
TEST_F(Window, ToolbarDispatch)
{
    open(newMeasurement());
    auto click = [this](const QString& key) {
        QAction button(key);
        // ToolBarButtonClick finds its command by this property, so an action made on the spot
        // does as well as a real toolbar button.
        button.setProperty("key", key);
        window->ToolBarButtonClick(&button);
    };
    main->calls.clear();
    click("New Measurement");
    click("New");
    click("Open");
    click("Print");
    click("Print Preview");
    click("New Report");
    click("start");
    // Seven keys lead to exactly five calls of the main window. The lists are compared whole, so
    // an extra call or another order fails too.
    EXPECT_EQ(main->calls, QStringList({"FileNewMeasurement()", "FileNew(1,1,0)", "FileOpen(-,0,0)", "FileNewReport(1)",
                                        "FileNewReport(0)"}))
        << main->calls.join(" ").toStdString();
}

// The View menu: Check Transducer only for the two families, Subrange
// Boundaries only in peak search mode 1, Options not while the receiver is busy.
TEST_F(Window, ViewMenuRules)
{
    auto m = newMeasurement();
    open(m);
    const std::pair<const char*, bool> families[] = {{"TAMO", true}, {"Analyzer", false}};
    for (const auto& [family, enabled] : families) {
        main->Receiver()->setFamily(family);
        // No menu is really opened here, so the signal that refreshes Check Transducer is sent by
        // hand.
        emit window->MenuItem("mnuView")->menu()->aboutToShow();
        EXPECT_EQ(item("mnuViewCheckTransducer")->isEnabled(), enabled) << family;
    }
    for (int mode : {0, 1}) {
        m->AnalysisSettings()->setPeakSearchMode(mode);
        // Changing the mode on the settings object does not go through the window, so the menus
        // are refreshed explicitly before the check.
        window->UpdateToolbar(true);
        EXPECT_EQ(item("mnuViewSubrangeBoundaries")->isEnabled(), mode == 1);
    }
    for (bool setting : {true, false}) {
        // Starts from the opposite value, so the trigger has to toggle: for true, the setting is
        // first false and the command turns it on.
        frmMeasurement::SetViewSubrangeBoundaries(!setting);
        item("mnuViewSubrangeBoundaries")->trigger();
        EXPECT_EQ(frmMeasurement::GetViewSubrangeBoundaries(), setting);
        EXPECT_EQ(item("mnuViewSubrangeBoundaries")->isChecked(), setting);
    }
    main->Receiver()->setBusy(true);
    window->UpdateToolbar(true);
    EXPECT_FALSE(item("mnuViewOptions")->isEnabled());
    main->Receiver()->setBusy(false);
    window->UpdateToolbar(false);
    EXPECT_TRUE(item("mnuViewOptions")->isEnabled());
    EXPECT_FALSE(item("mnuViewToolbar")->isChecked());
    // The family is recognised in lower case as well; otherwise the action would be disabled and
    // the trigger below would do nothing.
    main->Receiver()->setFamily("tamo");
    emit window->MenuItem("mnuView")->menu()->aboutToShow();
    // The starting value is read, not assumed, so the toggle is checked from either state.
    const bool transducer = m->AnalysisSettings()->CheckTransducer();
    item("mnuViewCheckTransducer")->trigger();
    EXPECT_EQ(m->AnalysisSettings()->CheckTransducer(), !transducer);
    EXPECT_EQ(item("mnuViewCheckTransducer")->isChecked(), !transducer);
}

// A change of the measurement's actions refreshes View, then Scan, then
// Analyse, as the measurement's call record shows.
TEST_F(Window, MenusRefreshInOrder)
{
    auto m = std::make_shared<cvdata::testing::ForwardingMeasurement>(newMeasurement());
    open(m);
    // Opening the window has already recorded calls, which would hide the order of this refresh.
    m->calls.clear();
    window->AvailableActionsChanged();
    auto first = [&](const QString& member) {
        for (int i = 0; i < m->calls.size(); ++i)
            if (m->calls[i].startsWith(member))
                return i;
        // The three ASSERT_GE checks catch this value; -1 would otherwise count as "earlier" and
        // satisfy the order checks.
        return -1;
    };
    const int view = first("AnalysisSettings");
    const int scan = first("AvailableActions");
    const int analyse = first("PeakList");
    ASSERT_GE(view, 0);
    ASSERT_GE(scan, 0);
    ASSERT_GE(analyse, 0);
    EXPECT_LT(view, scan);
    EXPECT_LT(scan, analyse);
}

} // namespace
