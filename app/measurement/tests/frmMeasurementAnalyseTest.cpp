// The Analyse commands and the report values on a measurement after a demo
// prescan on the simulated receiver.
#include "WindowFixture.h"
#include "MeasurementTexts.h"
#include "frmAnalyseSettings.h"

#include <CommonDialog.h>
#include <CvForwarding.h>
#include <WindowFactory.h>
#include <modDataErrors.h>
#include <modEnumTexts.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>

#include <set>

using namespace measurement;

namespace {

// A measurement double that keeps the last forwarded report record.
class SpyMeasurement : public cvdata::testing::ForwardingMeasurement {
public:
    using ForwardingMeasurement::ForwardingMeasurement;
    // The record arrives by non-const reference, so it is copied before the call is passed on.
    // lastField then shows what the window handed over, even if the forwarded call changes the
    // record.
    QVariant Value(cvdata::ReportField& field) override
    {
        lastField = field;
        ++forwarded;
        return ForwardingMeasurement::Value(field);
    }
    void setValue(cvdata::ReportField& field, const QVariant& value) override
    {
        lastField = field;
        lastValue = value;
        ForwardingMeasurement::setValue(field, value);
    }
    cvdata::ReportField lastField;
    QVariant lastValue;
    // Counts reads through Value; setValue leaves it alone. A count of 0 after a series of report
    // queries proves that the window answered them all itself.
    int forwarded = 0;
};

// Fixture that replaces the modal parts of the Analyse commands. The settings dialog is answered
// in code by its OK or Cancel handler, and the final measurement wizard becomes a stub that counts
// its calls. Tests steer the first with confirmSettings and read the counters afterwards.
class Analyse : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The runner is static and captures this, so it must not outlive the fixture; TearDown
        // clears it.
        frmAnalyseSettings::SetRunnerForTests([this](frmAnalyseSettings& d) {
            ++dialogs;
            if (confirmSettings)
                d.cmdOK_Click();
            else
                d.cmdCancel_Click();
        });
        // Besides counting, the stub notes how many rows the grid had when it was passed in and
        // checks that the window hands over its own measurement. A test that needs other behaviour
        // assigns its own function over this one.
        docwindow::neighbourServices().finalMeasurementWizard =
            [this](cvdata::CvPtr<cvdata::ICvMeasurement> m, corvana::IGrid& grid, docwindow::IMainWindow&, QWidget*) {
                ++wizards;
                wizardGridRows = grid.RowCount();
                EXPECT_EQ(m, window->Measurement());
            };
    }
    // The hooks are global and hold lambdas that refer to the fixture or to a test's locals.
    // Resetting them here also covers tests that an ASSERT ended early, and keeps one test's stubs
    // from reaching the next.
    void TearDown() override
    {
        frmAnalyseSettings::SetRunnerForTests({});
        CommonDialog::SetRunnerForTests({});
        docwindow::neighbourServices() = {};
        WindowFixture::TearDown();
    }
    // A window on a measurement that went through a demo prescan.
    std::shared_ptr<SpyMeasurement> scanned()
    {
        auto m = std::make_shared<SpyMeasurement>(newMeasurement());
        // Must be set before ScanStart: the peak list is filled as part of the run, and the tests
        // using this helper need peaks.
        m->AnalysisSettings()->setAutoPeakSearch(true);
        open(m);
        window->ScanStart();
        // Drops any boxes from opening and scanning, so a test can expect exactly one box from its
        // own command.
        boxes->shown.clear();
        return m;
    }
    // Reads column 2 of the grid from top to bottom. The result follows the displayed order, which
    // need not be the order of the peak list. Grid rows count from 1, the vector from 0.
    std::vector<double> frequencies()
    {
        std::vector<double> out;
        for (long r = 1; r <= grid().RowCount(); ++r)
            out.push_back(grid().GetRowData(r).Value(2).toDouble());
        return out;
    }
    // Read each time the settings dialog would open, so a test can change it between two commands.
    bool confirmSettings = true;
    int dialogs = 0;
    int wizards = 0;
    long wizardGridRows = 0;
};

TEST_F(Analyse, MenuFollowsThePeakListAndTheRun)
{
    auto m = newMeasurement();
    open(m);
    // No scan data, no peaks.
    EXPECT_FALSE(item("mnuAnalysePeakSearch")->isEnabled());
    EXPECT_FALSE(item("mnuAnalyseDelete")->isEnabled());
    EXPECT_FALSE(item("mnuAnalyseExport")->isEnabled());
    EXPECT_FALSE(item("mnuAnalyseFinalMeasurement")->isEnabled());
    // state() is expected to agree with the menu: 2 here while the item is disabled, 3 further
    // down once it is enabled.
    EXPECT_EQ(state("Final Measurement"), 2);
    EXPECT_EQ(state("Peak Search"), 2);
    EXPECT_TRUE(item("mnuAnalyseImport")->isEnabled());
    m->AnalysisSettings()->setAutoPeakSearch(true);
    // During a second run Final Measurement stays off though peaks exist.
    window->ScanStart();
    ASSERT_GT(grid().RowCount(), 0);
    EXPECT_TRUE(item("mnuAnalyseFinalMeasurement")->isEnabled());
    EXPECT_EQ(state("Final Measurement"), 3);
    EXPECT_EQ(state("Peak Search"), 3);
    // Looks at the menu from inside the run, because ScanStart returns after the run has ended and
    // the state in between can't be checked from the test body.
    struct Hook : cvdata::ICvMeasurementEvents {
        std::function<void()> f;
        void AvailableActionsChanged() override { if (f) f(); }
    } hook;
    // Without this flag the test would also pass if no event ever arrived while the scan was
    // running with peaks in the list.
    bool seen = false;
    hook.f = [&] {
        if (window->ScanRunning() && m->PeakList()->Count() > 0) {
            seen = true;
            EXPECT_FALSE(item("mnuAnalyseFinalMeasurement")->isEnabled());
        }
    };
    m->Advise(&hook);
    // Queued before ScanStart, since the call does not return to the test until the second run is
    // over.
    boxes->queueAnswer(corvana::vbYes);
    window->ScanStart();
    // The hook lives on the stack, so it has to be taken off the measurement before it goes out of
    // scope.
    m->Unadvise(&hook);
    EXPECT_TRUE(seen);
}

TEST_F(Analyse, PeakSearchThroughItsSettings)
{
    auto m = newMeasurement();
    m->AnalysisSettings()->setAutoPeakSearch(true);
    open(m);
    window->ScanStart();
    // Cancelled: the grid keeps the peaks it shows.
    const auto before = frequencies();
    ASSERT_FALSE(before.empty());
    confirmSettings = false;
    window->AnalysePeakSearch();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(frequencies(), before);
    EXPECT_EQ(m->PeakList()->Count(), int32_t(before.size()));
    // Grid and list are both emptied, so the rows counted below can come from the new search alone
    // and not from the earlier scan.
    grid().setItemCount(0);
    m->PeakList()->Clear();
    confirmSettings = true;
    // Forgets the markers drawn during the scan; the AddMarker count below then belongs to this
    // search.
    chartDouble->ClearCalls();
    item("mnuAnalysePeakSearch")->trigger();
    EXPECT_EQ(dialogs, 2);
    EXPECT_GT(grid().RowCount(), 0);
    EXPECT_EQ(grid().RowCount(), m->PeakList()->Count());
    EXPECT_GT(chartDouble->CallCount("AddMarker"), 0) << chartDouble->CallLines().join("\n").toStdString();
    // A wait cursor must not stay on the window after the search.
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Analyse, DeleteKeepsTheRowPosition)
{
    auto m = scanned();
    // Four rows are the least that reach each stage below: deleting row 2 leaves three, deleting
    // the last leaves two, the loop takes one more, and one remains for the final deletion.
    ASSERT_GE(grid().RowCount(), 4);
    const auto before = frequencies();
    // No current row (the grid emptied and filled again): nothing.
    grid().setItemCount(0);
    grid().setItemCount(m->PeakList()->Count());
    grid().Refetch();
    // Guards the precondition: with a current row, AnalyseDelete would remove an entry and the
    // check for "nothing" would be pointless.
    ASSERT_EQ(grid().Row(), 0);
    window->AnalyseDelete();
    EXPECT_EQ(frequencies(), before);
    EXPECT_EQ(m->PeakList()->Count(), int32_t(before.size()));
    // In the middle: the next entry takes the row.
    grid().setRow(2);
    window->AnalyseDelete();
    auto after = frequencies();
    ASSERT_EQ(after.size(), before.size() - 1);
    // Rows f1, f2, f3, f4 become f1, f3, f4 when row 2 is deleted. Index 1 now holds f3, which was
    // index 2 before.
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(grid().Row(), 2);
    // The last of several: the new last row is current.
    const long last = grid().RowCount();
    grid().setRow(last);
    window->AnalyseDelete();
    // With three rows left, deleting row 3 has to make row 2 current, not leave the position past
    // the end or at 0.
    EXPECT_EQ(grid().Row(), last - 1);
    // Down to the only row, then none.
    while (grid().RowCount() > 1) {
        grid().setRow(1);
        window->AnalyseDelete();
    }
    grid().setRow(1);
    window->AnalyseDelete();
    EXPECT_EQ(grid().RowCount(), 0);
    EXPECT_EQ(m->PeakList()->Count(), 0);
}

TEST_F(Analyse, ExportAndImportErrorBoxes)
{
    auto m = scanned();
    const std::vector<cvdata::testing::ErrorItem> three = {
        {cvdata::err::FileWrite, "a.pkl"}, {cvdata::err::FileAccess, "b.pkl"}, {cvdata::err::InvalidArgument, "c"}};
    main->fileSaveAsName = dir.path() + "/out.pkl";
    // The canned answer replaces the real export: it returns False and leaves these three errors
    // in the measurement's error list, so the box text can be checked without a real file failure.
    m->setAnswer("ExportPeakList", false, three);
    item("mnuAnalyseExport")->trigger();
    ASSERT_EQ(boxes->shown.size(), 1u);
    QString expected;
    // Each error text is followed by an empty line, the last one included, so the expected box
    // text ends in two line breaks. Items count from 1.
    for (int i = 1; i <= m->Errors()->Count(); ++i)
        expected += modUtility::GetDataErrorText(*m->Errors()->Item(i)) + "\n\n";
    // Makes sure the expected text was built from all three errors and that two empty strings are
    // not being compared.
    EXPECT_EQ(m->Errors()->Count(), 3);
    EXPECT_EQ(boxes->shown[0].text, expected);
    EXPECT_EQ(boxes->shown[0].title, StrippedCaption(item("mnuAnalyseExport")->text()));
    // Checked on the title itself, so that a StrippedCaption that failed to strip could not hide
    // behind the comparison above.
    EXPECT_FALSE(boxes->shown[0].title.contains('&'));
    EXPECT_FALSE(boxes->shown[0].title.contains('.'));
    EXPECT_EQ(boxes->shown[0].style, corvana::vbOKOnly | corvana::vbExclamation);

    // Import with errors: the box, and the grid is not refreshed.
    QFile file(dir.path() + "/in.pkl");
    // An empty file is enough, because the canned answer for ImportPeakList decides the outcome
    // and the content plays no part.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CommonDialog::SetRunnerForTests([&](const FileDialogRequest& r, QWidget*) {
        EXPECT_EQ(r.title, ResText(10023));
        EXPECT_FALSE(r.save);
        return FileDialogAnswer{true, file.fileName(), 0};
    });
    m->setAnswer("ImportPeakList", false, three);
    boxes->shown.clear();
    // The list has changed behind the grid: a refresh would show it.
    const int shown = grid().RowCount();
    // If the grid shows 10 rows, the list now has 9. An unwanted refresh after the failed import
    // would turn the 10 into 9.
    m->PeakList()->Remove(1);
    ASSERT_NE(m->PeakList()->Count(), shown);
    item("mnuAnalyseImport")->trigger();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].title, StrippedCaption(item("mnuAnalyseImport")->text()));
    EXPECT_EQ(grid().RowCount(), shown);
    // Without errors the grid is refilled even when the import said False.
    m->setAnswer("ImportPeakList", false);
    boxes->shown.clear();
    item("mnuAnalyseImport")->trigger();
    EXPECT_TRUE(boxes->shown.empty());
    // The list is still one entry shorter than the old grid, so equal counts prove that the refill
    // took place.
    EXPECT_EQ(grid().RowCount(), m->PeakList()->Count());
    // The refresh depends on the errors, the log entry on the returned result. Both imports here
    // returned False, so neither may be logged as imported.
    bool imported = false;
    for (const auto& e : log->entries)
        imported = imported || e.description == "Frequency list imported";
    EXPECT_FALSE(imported);
}

TEST_F(Analyse, ExportThenImportGivesTheSameEntries)
{
    auto m = scanned();
    const auto before = frequencies();
    ASSERT_FALSE(before.empty());
    const QString file = dir.path() + "/peaks.pkl";
    main->fileSaveAsName = file;
    item("mnuAnalyseExport")->trigger();
    ASSERT_TRUE(QFile::exists(file));
    // Each entry carries its trace's final detector in the list's codes
    // (0 Default, 1 Peak, 2 Quasi-Peak, 3 Average, 4 RMS, 5 CISPR-Average):
    // this setup's traces end in quasi-peak and CISPR-average.
    {
        // The file is loaded into a fresh list, independent of the window, so a mistake made alike
        // by export and import would still show.
        auto list = cvdata::NewFrequencyList();
        ASSERT_TRUE(list->Load(file));
        const auto points = list->Points();
        ASSERT_EQ(points->Count(), m->PeakList()->Count());
        // The order of the pairs matters. FinalDetector is tested bit by bit and the first match
        // wins, so a value with both the QuasiPeak and the Average bit gives 2, not 3. With no
        // matching bit the code stays 0.
        const std::pair<int32_t, int> codes[] = {{cvdata::detector::Peak, 1}, {cvdata::detector::QuasiPeak, 2},
                                                 {cvdata::detector::Average, 3}, {cvdata::detector::RMS, 4},
                                                 {cvdata::detector::CISPRAverage, 5}};
        std::set<int> seen;
        for (int32_t i = 1; i <= points->Count(); ++i) {
            const auto entry = m->PeakList()->Item(i);
            const int32_t finalDetector = m->Traces()->Item(entry->Trace())->FinalDetector();
            int expected = 0;
            for (const auto& [bit, code] : codes)
                if (expected == 0 && (finalDetector & bit))
                    expected = code;
            EXPECT_DOUBLE_EQ(points->Item(i)->Frequency(), entry->Frequency()) << i;
            EXPECT_EQ(int(points->Item(i)->Value()), expected) << "entry " << i << " of trace " << entry->Trace();
            seen.insert(int(points->Item(i)->Value()));
        }
        // Both codes must occur; otherwise the loop could pass on entries from a single trace and
        // never tell the detectors apart.
        EXPECT_EQ(seen, (std::set<int>{2, 5}));
    }
    EXPECT_EQ(log->entries.back().source, "XCvGui.frmMeasurement.mnuAnalyseExport");
    EXPECT_EQ(log->entries.back().description, "Frequency list exported");
    EXPECT_EQ(log->entries.back().value->toString(), file);
    // Emptied first, so that the entries found after the import must have come from the file.
    m->PeakList()->Clear();
    CommonDialog::SetRunnerForTests([&](const FileDialogRequest&, QWidget*) { return FileDialogAnswer{true, file, 0}; });
    item("mnuAnalyseImport")->trigger();
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(log->entries.back().description, "Frequency list imported");
    auto after = frequencies();
    // Both sides are sorted because the test asks for the same entries, not for the same row
    // order. The comparison allows a difference of 1.0 per frequency.
    std::sort(after.begin(), after.end());
    auto sorted = before;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(after.size(), sorted.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i], sorted[i], 1.0);
}

TEST_F(Analyse, FinalMeasurementOpensTheWizardOnlyWhenTheReceiverIsReady)
{
    auto m = scanned();
    window->AnalyseFinalMeasurement();
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(wizardGridRows, grid().RowCount());
    EXPECT_EQ(main->StatusPanelText(4), ResText(12720));
    // An answer of 0 means the receiver is not ready: the wizard count has to stay at 1 and panel
    // 4 gets a different text.
    m->setAnswer("InitialiseFinalMeasurement", int32_t(0));
    window->AnalyseFinalMeasurement();
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(main->StatusPanelText(4), ResText(12721));
}

// The wizard measures through the real measurement: its progress shows while
// it runs and is gone once the receiver is released.
TEST_F(Analyse, FinalMeasurementProgressEndsWithTheWizard)
{
    auto m = scanned();
    QString during;
    // Replaces the fixture's stub, so the wizards counter does not move in this test.
    docwindow::neighbourServices().finalMeasurementWizard =
        [&](cvdata::CvPtr<cvdata::ICvMeasurement> data, corvana::IGrid&, docwindow::IMainWindow&, QWidget*) {
            data->FinalStepState(1, data->PeakList()->Item(1)->Frequency());
            // A failed ASSERT leaves just this lambda. The text in during then stays empty, and
            // the check after the command fails as well.
            for (int32_t row = 1; row <= data->FinalList()->Count(); ++row)
                ASSERT_TRUE(data->MeasureFinalEntry(row, 0));
            data->CommitFinalEntry(1);
            // Has to be read inside the wizard, because the panel is empty again by the time
            // AnalyseFinalMeasurement returns.
            during = main->StatusPanelText(1);
        };
    window->AnalyseFinalMeasurement();
    EXPECT_EQ(during, ResText(12490, {"100"}));
    EXPECT_EQ(main->StatusPanelText(1), QString());
}

TEST_F(Analyse, AutoFinalMeasAfterARunWithPeaks)
{
    // Written before the window opens, so the setting is in place whenever the window reads it.
    modRegistry::WriteSetting("Measurement Settings", "Auto Final Meas", "True");
    auto m = newMeasurement();
    open(m);
    m->AnalysisSettings()->setAutoPeakSearch(false);
    window->ScanStart();   // no peak search: an empty list opens nothing
    EXPECT_EQ(m->PeakList()->Count(), 0);
    EXPECT_EQ(wizards, 0);
    m->AnalysisSettings()->setAutoPeakSearch(true);
    boxes->queueAnswer(corvana::vbYes);
    window->ScanStart();
    EXPECT_GT(m->PeakList()->Count(), 0);
    // Exactly one call: the first run with its empty list added none, and the second opens the
    // wizard once.
    EXPECT_EQ(wizards, 1);
}

TEST_F(Analyse, ReportValuesFromTheGridAndTheMeasurement)
{
    auto m = scanned();
    // Sorted by Level descending: row 1 is the highest level.
    grid().Events().ColumnHeaderClick(grid().Columns().Item(3));
    // The second click on the same header reverses the order, which brings the highest level to
    // row 1.
    grid().Events().ColumnHeaderClick(grid().Columns().Item(3));
    // Starts far below any level, since levels can be negative and a start at 0 could then miss
    // the maximum.
    double highest = -1e300, highestF = 0;
    for (int i = 1; i <= m->PeakList()->Count(); ++i)
        if (m->PeakList()->Item(i)->Value() > highest) {
            highest = m->PeakList()->Item(i)->Value();
            highestF = m->PeakList()->Item(i)->Frequency();
        }
    // Keys for a single value, such as pl_count, are asked with index -1; row and point keys get
    // an index that counts from 1.
    auto ask = [this](const char* key, int index = -1) {
        cvdata::ReportField f;
        f.Name = key;
        f.Index = index;
        return window->Value(f);
    };
    EXPECT_DOUBLE_EQ(ask("pl_frequency", 1).toDouble(), highestF);
    const QVariant level = ask("pl_level", 1);
    // The level must arrive as a number, not as the formatted cell text, so that a report can
    // apply its own format.
    EXPECT_EQ(level.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(level.toDouble(), highest);
    EXPECT_EQ(ask("pl_trace", 1).toString(), grid().GetRowData(1).CellText(1));
    EXPECT_EQ(ask("pl_comment", 1).toString(), grid().GetRowData(1).CellText(7));
    EXPECT_EQ(ask("pl_count").toInt(), grid().RowCount());
    // One past the last row yields an invalid QVariant, not an error and not the last row's value.
    EXPECT_FALSE(ask("pl_level", int(grid().RowCount()) + 1).isValid());
    EXPECT_EQ(ask("filename").toString(), window->windowTitle());
    EXPECT_EQ(ask("y_unit").toString(), m->LevelUnit());
    EXPECT_EQ(ask("ps_type").toString(), modUtility::GetSearchModeText(m->AnalysisSettings()->PeakSearchMode()));
    EXPECT_EQ(ask("ps_count").toInt(), m->AnalysisSettings()->MaxPeaks());
    EXPECT_EQ(ask("da_count").toInt(), m->TracePointCount(1));
    // Report points count from 1, ScanValue from 0: point 1 is ScanValue(0, 0), and point 2 of
    // da_trac1 is ScanValue(1, 1).
    EXPECT_DOUBLE_EQ(ask("da_freq", 1).toDouble(), m->ScanValue(0, 0));
    EXPECT_DOUBLE_EQ(ask("da_trac1", 2).toDouble(), m->ScanValue(1, 1));
    EXPECT_FALSE(ask("da_freq", m->TracePointCount(1) + 1).isValid());
    // Has to stand before the loop below, whose keys are forwarded and raise the count.
    EXPECT_EQ(m->forwarded, 0);

    // Unknown keys and sg_height go on with the record unchanged.
    for (const char* key : {"sg_height", "mm_title"}) {
        // Each member gets a distinctive value, so one that is dropped or reset on the way shows
        // up in the comparison.
        cvdata::ReportField f;
        f.Name = key;
        f.Index = 4;
        f.Unit = 7;
        f.Width = 17;
        f.Height = 3;
        f.Format = "0.0";
        f.Multiplier = 2;
        f.SiUnit = "cm";
        f.Decimals = 1;
        window->Value(f);
        EXPECT_EQ(m->lastField.Name, key);
        EXPECT_EQ(m->lastField.Index, 4);
        EXPECT_EQ(m->lastField.Unit, 7);
        EXPECT_EQ(m->lastField.Width, 17);
        EXPECT_EQ(m->lastField.Height, 3);
        EXPECT_EQ(m->lastField.Format, "0.0");
        EXPECT_EQ(m->lastField.Multiplier, 2);
        EXPECT_EQ(m->lastField.SiUnit, "cm");
        EXPECT_EQ(m->lastField.Decimals, 1);
    }
    cvdata::ReportField set;
    set.Name = "sg_height_auto";
    window->setValue(set, QVariant(true));
    EXPECT_EQ(m->lastField.Name, "sg_height_auto");
    EXPECT_EQ(m->lastValue, QVariant(true));
}

// The scan graph as a picture: a PNG of the requested width and the
// measurement's height, no file left behind, the screen's geometry back.
TEST_F(Analyse, ScanGraphPictureForEachUnit)
{
    auto m = scanned();
    QByteArray png;
    QSize pictureSize;
    bool failRender = false;
    // Stands in for the RTF converter. It reads the PNG during the call, because the window
    // removes the file afterwards, and keeps the size it was given in pixels. The goal sizes are
    // in twips, 15 to a pixel.
    docwindow::neighbourServices().rtfPictureFromFile = [&](const QString& file, int32_t w, int32_t h, int32_t, int32_t) {
        if (failRender)
            throw corvana::CorvanaError(75, file);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        png = f.readAll();
        pictureSize = QSize(w, h);
        return QStringLiteral("{\\*\\shppict{\\pict\\pngblip\\picwgoal%1\\pichgoal%2 %3}}")
            .arg(w * 15)
            .arg(h * 15)
            .arg(QString::fromLatin1(png.toHex()));
    };
    const QRect plotBefore = chartDouble->PlotRectPixels();
    struct Unit {
        int code;
        double width;
        double twipsPerUnit;
    };
    // An inch has 1440 twips, so each row's factor turns its width into twips. The first row gives
    // 17 * 1440 / 2.54 = 9638 twips, or 643 pixels after dividing by 15; the fourth gives 480 * 20
    // / 15 = 640.
    const Unit units[] = {{7, 17, 1440 / 2.54}, {6, 170, 1440 / 25.4}, {5, 6.5, 1440}, {2, 480, 20}, {3, 640, 15}, {1, 9600, 1}};
    for (const Unit& u : units) {
        SCOPED_TRACE(u.code);
        cvdata::ReportField heightField;
        heightField.Name = "sg_height";
        heightField.Unit = u.code;
        // Asked from the measurement directly and in the same unit, to have an expected height
        // that does not pass through the window.
        const double height = m->Value(heightField).toDouble();
        cvdata::ReportField f;
        f.Name = "sg_image";
        f.Unit = u.code;
        f.Width = u.width;
        // Deliberately unlike the measurement's height. If the window used it, the first row's
        // picture would be about 38 pixels high and the height check would fail.
        f.Height = 1;
        const QString rtf = window->Value(f).toString();
        EXPECT_TRUE(rtf.startsWith("{\\*\\shppict{\\pict\\pngblip"));
        const int w = int(std::lround(u.width * u.twipsPerUnit / 15));
        // The height is narrowed to float before scaling; the width is not. One pixel of tolerance
        // below absorbs rounding differences.
        const int h = int(std::lround(float(height) * u.twipsPerUnit / 15));
        EXPECT_NEAR(pictureSize.width(), w, 1);
        EXPECT_NEAR(pictureSize.height(), h, 1);
        const QImage image = QImage::fromData(png, "PNG");
        EXPECT_EQ(image.size(), pictureSize);
        // The graph is laid out for the picture: the plot starts near the
        // left edge (no empty strip there) and spans most of the width; the
        // limit legend stands at the right as on the screen.
        int left = image.width(), right = -1;
        // Searches the middle pixel row for dark pixels. If there are none, left stays at the
        // image width and right at -1, so both checks below fail instead of passing on a blank
        // picture.
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, image.height() / 2)) < 64) {
                left = std::min(left, x);
                right = x;
            }
        EXPECT_LT(left, image.width() / 8);
        EXPECT_GT(right, image.width() / 2);
        EXPECT_TRUE(QDir(modRegistry::GetDataFolder()).entryList({"~pic*"}).isEmpty());
    }
    EXPECT_EQ(chartDouble->PlotRectPixels(), plotBefore);
    // From here the converter throws. The error must reach the caller, yet the temporary file has
    // to be gone and the plot geometry restored, just as after a success.
    failRender = true;
    cvdata::ReportField f;
    f.Name = "sg_image";
    f.Unit = 7;
    f.Width = 17;
    EXPECT_THROW(window->Value(f), corvana::CorvanaError);
    EXPECT_TRUE(QDir(modRegistry::GetDataFolder()).entryList({"~pic*"}).isEmpty());
    EXPECT_EQ(chartDouble->PlotRectPixels(), plotBefore);
    // The window keeps its own copy of the plot width, which must return to the screen value
    // together with the chart's.
    EXPECT_EQ(window->Graph().State().mlngPlotWidth, plotBefore.width());
}

// The MDI variant: its own log sources for export and import, and panel 3
// showing the identity's first part only.
TEST_F(Analyse, MdiVariantSourcesAndTheIdentityInPanelThree)
{
    // Wraps the real device to give it a known three-part identity. Errors, Receiver and TypeName
    // go to real, which must therefore be set before the device is used.
    struct Device : cvdata::ICvDevice {
        cvdata::CvPtr<cvdata::ICvDevice> real;
        bool Connected() const override { return true; }
        void setConnected(bool) override {}
        QString Identity() const override { return QStringLiteral("A#B#C"); }
        cvdata::CvPtr<cvdata::ICvErrors> Errors() const override { return real->Errors(); }
        cvdata::CvPtr<cvdata::ICvReceiver> Receiver() const override { return real->Receiver(); }
        QString TypeName() const override { return real->TypeName(); }
    };
    auto device = std::make_shared<Device>();
    device->real = main->Receiver()->Device();
    auto m = std::make_shared<SpyMeasurement>(newMeasurement());
    m->AnalysisSettings()->setAutoPeakSearch(true);
    open(m, true);
    window->ScanStart();
    ASSERT_GT(grid().RowCount(), 0);
    // Set after the scan, so the prescan runs with the real device and the wrapper serves the
    // final measurement alone.
    m->setAnswer("Device", cvdata::CvPtr<cvdata::ICvDevice>(device));
    m->setAnswer("InitialiseFinalMeasurement", int32_t(1));
    // Goes with the answer above: the real initialisation does not run, so the matching
    // termination is left out too.
    m->setSkip("TerminateFinalMeasurement");
    docwindow::neighbourServices().finalMeasurementWizard =
        [this](cvdata::CvPtr<cvdata::ICvMeasurement>, corvana::IGrid&, docwindow::IMainWindow&, QWidget*) {
            // Of "A#B#C" the part before the first # is shown. The panels are read while the
            // wizard is open, and the count after the command proves that these checks ran.
            EXPECT_EQ(main->StatusPanelText(3), "A");
            EXPECT_EQ(main->StatusPanelText(4), ResText(12722));
            ++wizards;
        };
    window->AnalyseFinalMeasurement();
    EXPECT_EQ(wizards, 1);

    const QString file = dir.path() + "/mdi.pkl";
    main->fileSaveAsName = file;
    // A real export, so that the import below finds a valid file and gets as far as its own log
    // entry.
    item("mnuAnalyseExport")->trigger();
    EXPECT_EQ(log->entries.back().source, "XCvGui.frmMeasurementMDI.mnuAnalyseExport");
    CommonDialog::SetRunnerForTests([&](const FileDialogRequest&, QWidget*) { return FileDialogAnswer{true, file, 0}; });
    item("mnuAnalyseImport")->trigger();
    EXPECT_EQ(log->entries.back().source, "XCvGui.frmMeasurementMDI.mnuAnalyseImport");
}

} // namespace
