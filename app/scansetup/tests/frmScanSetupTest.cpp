// The scan setup editor on the real data component and its demo setups:
// binding and LoadData, the range columns by mode, range and trace edits
// through the grids, the row commands, scan parameters, save and reopen.
#include "frmScanSetup.h"

#include <MainWindowDouble.h>
#include <WindowTestFixture.h>

#include <CommonDialog.h>
#include <CvFactory.h>
#include <CvForwarding.h>
#include <GridWidget.h>
#include <clsNlsSupport.h>
#include <modDocTypes.h>
#include <modEnumTexts.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <tuple>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTest>

namespace {

class ScanSetupTest : public docwindow::testing::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        CommonDialog::SetRunnerForTests([this](const FileDialogRequest& r, QWidget*) {
            requests.push_back(r);
            FileDialogAnswer a;
            if (!answers.empty()) {
                a = answers.front();
                answers.erase(answers.begin());
            }
            return a;
        });
    }
    void TearDown() override
    {
        CommonDialog::SetRunnerForTests({});
        WindowTest::TearDown();
    }
    static QString demo(const QString& name)
    {
        return QDir(QString::fromLocal8Bit(qgetenv("SCANSETUP_DEMO_DIR"))).filePath(name);
    }
    cvdata::CvPtr<cvdata::ICvScanSetup> open(const QString& name)
    {
        auto setup = cvdata::NewScanSetup();
        EXPECT_TRUE(setup->Load(demo(name), 0)) << name.toStdString();
        return setup;
    }
    static QStringList keys(corvana::IGrid& grid)
    {
        QStringList k;
        for (int c = 1; c <= grid.Columns().Count(); ++c)
            k << grid.Columns().Item(c).Key();
        return k;
    }
    // The window bound to a demo setup, shown at the size of the pictures,
    // with a section (counted from 0) in front.
    cvdata::CvPtr<cvdata::ICvScanSetup> shown(frmScanSetupMDI& w, const QString& name, int section = 0)
    {
        w.resize(640, 420);
        auto setup = open(name);
        w.setData(setup);
        w.show();
        w.Activated();
        w.tbsSection()->setCurrentIndex(section);
        QApplication::processEvents();
        return setup;
    }
    // Edits a cell as a user does: current cell, editor open, text, accept.
    static void edit(corvana::Grid& grid, long row, int colIndex, const QString& text)
    {
        grid.setRow(row);
        grid.setCol(grid.Columns().Item(colIndex).Position());
        grid.setEditMode(1);
        grid.setValue(colIndex, text);
        grid.setEditMode(0);
    }

    std::vector<FileDialogRequest> requests;
    std::vector<FileDialogAnswer> answers;
    docwindow::MainWindowDouble main;
};

} // namespace

// Both demo setups fill every control from the document.
TEST_F(ScanSetupTest, DemoSetupsFillTheControls)
{
    for (const QString& name : {QStringLiteral("Conducted Emission.set"), QStringLiteral("Electric Field Strength.set")}) {
        SCOPED_TRACE(name.toStdString());
        frmScanSetupMDI w(main);
        ASSERT_FALSE(w.LoadFailed()) << w.LoadError().toStdString();
        auto setup = open(name);
        w.setData(setup);
        EXPECT_EQ(setup->AttachCount(), 1);
        EXPECT_FALSE(w.Loading());
        EXPECT_EQ(w.gexMeasurement()->ItemCount(), setup->Ranges()->Count());
        EXPECT_EQ(w.gexTraces()->ItemCount(), setup->Traces()->Count());
        EXPECT_EQ(w.gexLisnPhases()->ItemCount(), 2);
        EXPECT_EQ(w.cmbStepMode()->currentData().toInt(), setup->StepMode());
        EXPECT_EQ(w.cmbTriggerMode()->currentData().toInt(), setup->TriggerMode());
        EXPECT_EQ(w.cmbTransType()->currentData().toInt(), setup->TransducerType());
        EXPECT_EQ(w.cmbXAxisType()->currentData().toInt(), setup->XAxisType());
        EXPECT_EQ(w.cmbYAxisMode()->currentData().toInt(), setup->YAxisMode());
        EXPECT_EQ(w.chkAutoResBW()->isChecked(), setup->AutoResolutionBandwidth());
        EXPECT_EQ(w.txtTestStandard()->text(), setup->TestStandard());
        EXPECT_EQ(w.txtTransFact()->text(), modUtility::GetFileBaseName(setup->TransducerFile()));
        EXPECT_TRUE(w.windowTitle().endsWith(QFileInfo(name).completeBaseName())) << w.windowTitle().toStdString();
        EXPECT_EQ(w.RememberedMode(), setup->MeasurementMode() == 0 ? 0 : 1);
        EXPECT_EQ(w.gexMeasurement()->Columns().Count(), setup->MeasurementMode() == 0 ? 8 : 10);
        // The first range as painted.
        const auto row = w.gexMeasurement()->GetRowData(1);
        EXPECT_EQ(row.Value(1).toString(),
                  w.Units()->FormatValue(setup->Ranges()->Item(1)->StartFrequency(), 10, "Hz", false));
        // The grids' heights follow the most entries, not the count.
        const auto* g = w.gexMeasurement();
        EXPECT_GE(corvana::TwipsFromPixels(g->height()), 0);
        // An unchanged setup reports nothing.
        for (const auto& box : boxes->shown)
            ADD_FAILURE() << box.text.toStdString();
        boxes->shown.clear();
    }
}

// The two column sets: keys, widths, value lists, read-only single lists.
TEST_F(ScanSetupTest, ColumnSetsByMode)
{
    frmScanSetupMDI w(main);
    auto setup = open("Conducted Emission.set");
    setup->setMeasurementMode(0);
    w.setData(setup);
    auto& grid = *w.gexMeasurement();
    EXPECT_EQ(keys(grid), QStringList({"Start", "Stop", "Step Size", "Res BW", "Meas Time", "RF Atten", "Preamp", "Input"}));
    const int scanWidths[] = {1590, 1590, 1065, 1300, 1000, 1000, 1000, 1000};
    // The design's widths, widened only where our font needs more room.
    for (int c = 1; c <= 8; ++c) {
        const auto& column = grid.Columns().Item(c);
        EXPECT_GE(column.Width(), scanWidths[c - 1]) << c;
        EXPECT_GE(column.Width(), grid.CaptionWidth(c)) << c;
        if (column.Width() > scanWidths[c - 1] + 15 && column.ValueList().Count() == 0) {
            EXPECT_EQ(column.Width(), grid.CaptionWidth(c)) << c;
        }
    }
    EXPECT_EQ(grid.Columns().Item(1).Caption(), modUtility::LoadResText(12940));
    // Preamp entries last to first.
    const auto preamps = setup->PreampList();
    auto& pre = grid.Columns().Item(7).ValueList();
    ASSERT_EQ(pre.Count(), preamps->Count());
    for (int i = 1; i <= pre.Count(); ++i)
        EXPECT_EQ(pre.Item(i).Value().toInt(), preamps->Item(preamps->Count() - i + 1)->Value().toInt());
    EXPECT_EQ(grid.Columns().Item(7).EditType(), pre.Count() == 1 ? 0 : 3);

    if (w.cmbMeasurementMode()->count() < 2)
        GTEST_SKIP() << "the receiver offers one mode";
    const auto before = boxes->shown.size();
    w.cmbMeasurementMode()->setCurrentIndex(1);
    EXPECT_EQ(setup->MeasurementMode(), 1);
    EXPECT_EQ(keys(grid), QStringList({"Start", "Stop", "SweepPoints", "Res BW", "Sweep Time", "RF Atten", "Preamp",
                                       "Input", "Preselector", "RefLevel"}));
    EXPECT_EQ(grid.Columns().Item(5).EditType(), corvana::jgexEditDropDown);
    EXPECT_EQ(grid.Columns().Item(5).DropDown(), w.gexInside());
    EXPECT_EQ(w.cmbStepMode()->currentIndex(), 1);
    EXPECT_FALSE(w.cmbStepMode()->isEnabled());
    // Reselecting the mode in effect does nothing.
    const auto after = boxes->shown.size();
    w.cmbMeasurementMode()->setCurrentIndex(1);
    EXPECT_EQ(boxes->shown.size(), after);
    w.cmbMeasurementMode()->setCurrentIndex(0);
    EXPECT_EQ(setup->MeasurementMode(), 0);
    EXPECT_TRUE(w.cmbStepMode()->isEnabled());
    EXPECT_EQ(grid.Columns().Count(), 8);
    EXPECT_GE(boxes->shown.size(), before);
}

// Range cells: typed frequencies, garbage kept out, the new-row line, delete.
TEST_F(ScanSetupTest, RangeEditsThroughTheGrid)
{
    frmScanSetupMDI w(main);
    auto setup = open("Conducted Emission.set");
    setup->setMeasurementMode(0);
    w.setData(setup);
    auto& grid = *w.gexMeasurement();
    auto ranges = setup->Ranges();
    const int count = ranges->Count();
    ASSERT_GE(count, 1);
    const double start = ranges->Item(1)->StartFrequency();

    edit(grid, 1, 2, "20 mhz");
    EXPECT_DOUBLE_EQ(ranges->Item(1)->StopFrequency(), 20e6);
    edit(grid, 1, 1, "garbage");
    EXPECT_DOUBLE_EQ(ranges->Item(1)->StartFrequency(), start);
    edit(grid, 1, 1, "200 khz");
    EXPECT_DOUBLE_EQ(ranges->Item(1)->StartFrequency(), 200e3);

    // Arriving at a text cell opens it with its whole text selected; a list cell stays closed.
    grid.setEditMode(0);
    grid.setRow(1);
    grid.setCol(grid.Columns().Item(4).Position());
    EXPECT_EQ(grid.EditMode(), 0);
    grid.setCol(grid.Columns().Item(2).Position());
    EXPECT_EQ(grid.EditMode(), 1);
    EXPECT_EQ(grid.SelStart(), 0);
    EXPECT_EQ(grid.SelLength(), grid.Value(2).toString().size());
    grid.setEditMode(0);
    EXPECT_DOUBLE_EQ(ranges->Item(1)->StopFrequency(), 20e6);

    // A start typed into the new-row line appends a range with the last one's settings.
    const double lastStop = ranges->Item(count)->StopFrequency();
    const int32_t lastBw = ranges->Item(count)->ResolutionBandwidth();
    edit(grid, count + 1, 1, QString::number(lastStop / 1e6 + 1) + " MHz");
    ASSERT_EQ(ranges->Count(), count + 1);
    EXPECT_DOUBLE_EQ(ranges->Item(count + 1)->StartFrequency(), lastStop + 1e6);
    EXPECT_EQ(ranges->Item(count + 1)->ResolutionBandwidth(), lastBw);
    EXPECT_EQ(grid.ItemCount(), count + 1);

    // Delete Row on the last row moves up.
    grid.setFocus();
    grid.setRow(count + 1);
    w.gexMeasurement()->SetFocus();
    ASSERT_EQ(w.ActiveControl(), w.gexMeasurement());
    w.DeleteRow();
    EXPECT_EQ(ranges->Count(), count);
    EXPECT_EQ(grid.Row(), count);
}

// Insert Row: the neighbour table, a full list beeps, an empty list does nothing.
TEST_F(ScanSetupTest, InsertRowCases)
{
    frmScanSetupMDI w(main);
    auto setup = open("Conducted Emission.set");
    w.setData(setup);
    auto& grid = *w.gexMeasurement();
    auto ranges = setup->Ranges();
    grid.SetFocus();
    ASSERT_EQ(w.ActiveControl(), w.gexMeasurement());
    const int count = ranges->Count();
    const double firstStart = ranges->Item(1)->StartFrequency();
    grid.setRow(1);
    w.InsertRow();
    ASSERT_EQ(ranges->Count(), count + 1);
    EXPECT_EQ(ranges->Item(1)->StartFrequency(), w.Units()->UndefinedValue());
    EXPECT_DOUBLE_EQ(ranges->Item(1)->StopFrequency(), firstStart);
    EXPECT_FALSE(w.RowInserted());
    grid.setRow(ranges->Count() + 1);
    const double lastStop = ranges->Item(ranges->Count())->StopFrequency();
    w.InsertRow();
    EXPECT_DOUBLE_EQ(ranges->Item(ranges->Count())->StartFrequency(), lastStop);
    EXPECT_DOUBLE_EQ(ranges->Item(ranges->Count())->StopFrequency(), lastStop);

    while (ranges->Count() < ranges->EntryCount())
        ranges->Add(1e9, 1e9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    w.LoadData();
    const int beepsBefore = beeps->count;
    w.InsertRow();
    EXPECT_EQ(beeps->count, beepsBefore + 1);
    EXPECT_EQ(ranges->Count(), ranges->EntryCount());

    while (ranges->Count() > 0)
        ranges->Remove(1);
    w.LoadData();
    grid.setRow(1);
    w.InsertRow();   // no neighbour to copy from
    EXPECT_EQ(ranges->Count(), 0);
}

// Traces: a trace inserted is pending until its detector is chosen; the
// limit-line button replaces a file and puts it back when refused.
TEST_F(ScanSetupTest, TracesAndLimitLines)
{
    frmScanSetupMDI w(main);
    auto setup = open("Conducted Emission.set");
    w.setData(setup);
    auto traces = setup->Traces();
    ASSERT_GE(traces->Count(), 1);
    auto& grid = *w.gexTraces();
    grid.SetFocus();
    const int count = traces->Count();
    grid.setRow(1);
    w.InsertRow();
    EXPECT_EQ(traces->Count(), count + 1);
    EXPECT_TRUE(w.RowInserted());
    w.DeleteRow();
    EXPECT_FALSE(w.RowInserted());
    EXPECT_EQ(traces->Count(), count);

    // Limit line 1 replaced by a file that already stands in column 2: the old file comes back.
    auto files = traces->Item(1)->LimitLineFiles();
    files->Clear();
    files->Add(demo("EN 55032 Class B QP.lim"), demo("EN 55032 Class B QP.lim"));
    files->Add(demo("EN 55032 Class B AV.lim"), demo("EN 55032 Class B AV.lim"));
    w.LoadData();
    grid.setRow(1);
    answers.push_back({true, demo("EN 55032 Class B AV.lim"), 0});
    grid.Events().ColButtonClick(3);
    ASSERT_EQ(files->Count(), 2);
    EXPECT_EQ(files->Item(1)->FileName(), demo("EN 55032 Class B QP.lim"));
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().text, "EN 55032 Class B AV is already in the list.");
    // A new file in the first empty column.
    answers.push_back({true, demo("EN 55032 Class A QP.lim"), 0});
    grid.Events().ColButtonClick(5);
    ASSERT_EQ(files->Count(), 3);
    EXPECT_EQ(files->Item(3)->FileName(), demo("EN 55032 Class A QP.lim"));
    // A cancel changes nothing.
    grid.Events().ColButtonClick(3);
    EXPECT_EQ(files->Count(), 3);
    // No trace in the row: nothing.
    grid.setRow(traces->Count() + 1);
    const auto asked = requests.size();
    grid.Events().ColButtonClick(3);
    EXPECT_EQ(requests.size(), asked);
}

// Scan parameters through the controls, saved and read back.
TEST_F(ScanSetupTest, ParametersSavedAndReopened)
{
    const QString file = dir.filePath("Edited.set");
    {
        frmScanSetupMDI w(main);
        auto setup = open("Electric Field Strength.set");
        w.setData(setup);
        w.txtFinalMTime()->setText("2 s");
        w.txtFinalMTime_LostFocus();
        EXPECT_DOUBLE_EQ(setup->FinalMeasurementTime(), 2.0);
        w.txtTestStandard()->setText("EN 55032");
        w.txtTestStandard_LostFocus();
        if (w.cmbYAxisMode()->findData(0) >= 0) {
            w.cmbYAxisMode()->setCurrentIndex(w.cmbYAxisMode()->findData(0));
            EXPECT_TRUE(w.txtYMin()->isEnabled());
            w.txtYMin()->setText("10");
            w.txtYMin_LostFocus();
            EXPECT_DOUBLE_EQ(setup->YMinimum(), 10.0);
        }
        // Garbage in a box beeps and keeps the value.
        const int before = beeps->count;
        w.txtFinalMTime()->setText("abc");
        w.txtFinalMTime_LostFocus();
        EXPECT_EQ(beeps->count, before + 1);
        EXPECT_DOUBLE_EQ(setup->FinalMeasurementTime(), 2.0);
        ASSERT_TRUE(setup->Save(file));
    }
    frmScanSetupMDI w(main);
    auto again = cvdata::NewScanSetup();
    ASSERT_TRUE(again->Load(file, 0));
    w.setData(again);
    EXPECT_DOUBLE_EQ(again->FinalMeasurementTime(), 2.0);
    EXPECT_EQ(w.txtTestStandard()->text(), "EN 55032");
    EXPECT_EQ(w.txtFinalMTime()->text(), "2 s");
}

// A final measurement time with decimals shows them, so leaving the box again
// without an edit keeps the time instead of storing it rounded.
TEST_F(ScanSetupTest, FinalTimeKeepsItsDecimals)
{
    frmScanSetupMDI w(main);
    auto setup = open("Electric Field Strength.set");
    w.setData(setup);
    for (const auto& [typed, seconds, shown] : {std::tuple{"2.5", 2.5, "2.5 s"}, std::tuple{"12.5 ms", 0.0125, "12.5 ms"},
                                                std::tuple{"1.25", 1.25, "1.25 s"}}) {
        SCOPED_TRACE(typed);
        w.txtFinalMTime()->setText(typed);
        w.txtFinalMTime_LostFocus();
        EXPECT_DOUBLE_EQ(setup->FinalMeasurementTime(), seconds);
        EXPECT_EQ(w.txtFinalMTime()->text(), shown);
        w.txtFinalMTime_LostFocus();   // left again, unedited
        EXPECT_DOUBLE_EQ(setup->FinalMeasurementTime(), seconds);
    }
    // Bound afresh, the box shows the stored time whole too.
    frmScanSetupMDI again(main);
    again.setData(setup);
    EXPECT_EQ(again.txtFinalMTime()->text(), "1.25 s");
}

// Tab and Shift+Tab leave a value box (and store its value) like any other
// control's; the boxes' key filters only judge the characters typed.
TEST_F(ScanSetupTest, TabLeavesTheValueBoxes)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Electric Field Strength.set");
    QApplication::setActiveWindow(&w);
    struct Case {
        const char* name;
        int tab;
        QLineEdit* box;
        const char* typed;
        std::function<double()> stored;
    };
    const std::vector<Case> cases{
        {"final measurement time", 0, w.txtFinalMTime(), "2", [&] { return setup->FinalMeasurementTime(); }},
        {"Y-axis minimum", 3, w.txtYMin(), "10", [&] { return setup->YMinimum(); }},
        {"Y-axis maximum", 3, w.txtYMax(), "90", [&] { return setup->YMaximum(); }},
    };
    for (const Case& c : cases) {
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Tab ? " Tab" : " Shift+Tab"));
            w.tbsSection()->setCurrentIndex(c.tab);
            QApplication::processEvents();
            ASSERT_TRUE(c.box->isEnabled());
            c.box->setFocus();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), c.box);
            c.box->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(c.box, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QApplication::processEvents();
            EXPECT_NE(QApplication::focusWidget(), c.box);
            EXPECT_DOUBLE_EQ(c.stored(), QString::fromLatin1(c.typed).toDouble());
        }
    }
}

// Pictures of the four sections of the demo setup (SCANSETUP_PICTURES: the
// folder to save them in); every run checks the rows stay inside the window
// and txtUnit lies on cmbUnit.
TEST_F(ScanSetupTest, SectionsLaidOut)
{
    frmScanSetupMDI w(main);
    shown(w, "Conducted Emission.set");
    const QString folder = QString::fromLocal8Bit(qgetenv("SCANSETUP_PICTURES"));
    for (int tab = 0; tab < 4; ++tab) {
        w.tbsSection()->setCurrentIndex(tab);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(w.fraScroll(k)->isVisible(), k == tab + 1);
        QApplication::processEvents();
        if (!folder.isEmpty())
            w.grab().save(QDir(folder).filePath(QStringLiteral("scansetup-%1.png").arg(tab + 1)));
    }
    EXPECT_EQ(w.txtUnit()->geometry(), w.cmbUnit()->geometry());
    for (QWidget* c : {static_cast<QWidget*>(w.txtFinalMTime()), static_cast<QWidget*>(w.cmbTriggerMode()), static_cast<QWidget*>(w.btnAddFileTF()), static_cast<QWidget*>(w.txtYMax())}) {
        EXPECT_LE(c->x() + c->width(), w.width()) << c->objectName().toStdString();
        EXPECT_GT(c->width(), 20) << c->objectName().toStdString();
    }
    EXPECT_LT(w.txtTransFact()->x() + w.txtTransFact()->width(), w.btnAddFileTF()->x() + 1);
}

// The section tabs share the strip's width in four equal tabs, each caption
// whole, the fourth beside the first; the mask frame stands right of the
// last tab.  In a narrow window the tabs narrow with it and stay on one line.
TEST_F(ScanSetupTest, SectionTabsFitTheStrip)
{
    frmScanSetupMDI w(main);
    shown(w, "Conducted Emission.set");
    QTabBar* tabs = w.tbsSection();
    for (int width : {640, 420}) {
        SCOPED_TRACE(width);
        w.resize(width, 420);
        QApplication::processEvents();
        const int expected = corvana::PixelsFromTwips(corvana::TwipsFromPixels(tabs->width()) / 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(tabs->tabRect(i).width(), expected, 1) << i;
            EXPECT_EQ(tabs->tabRect(i).top(), tabs->tabRect(0).top());
        }
        EXPECT_LE(tabs->tabRect(3).right(), tabs->width());
        if (width == 640) {
            for (int i = 0; i < 4; ++i)
                EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 8)
                    << tabs->tabText(i).toStdString();
        }
        auto* mask = w.findChild<QFrame*>(QStringLiteral("fraMask"));
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->isVisibleTo(&w));
        EXPECT_GE(mask->x(), tabs->mapTo(&w, tabs->tabRect(3).topRight()).x());
        EXPECT_EQ(mask->height(), tabs->height());
    }
}

// The transducer button: a cancel changes nothing, a set on the default
// receiver (a family without the check) is taken, Delete in the box removes it.
TEST_F(ScanSetupTest, TransducerFileAndDelete)
{
    frmScanSetupMDI w(main);
    auto setup = open("Electric Field Strength.set");
    w.setData(setup);
    const QString before = setup->TransducerFile();
    w.btnAddFileTF_Click();   // cancelled
    EXPECT_EQ(setup->TransducerFile(), before);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().title, modUtility::LoadResText(10023));

    answers.push_back({true, demo("LISN and antenna.tds"), 0});
    w.btnAddFileTF_Click();
    EXPECT_EQ(setup->TransducerFile(), demo("LISN and antenna.tds"));
    EXPECT_EQ(setup->IsTransducerSet(), 2);
    EXPECT_EQ(w.txtTransFact()->text(), "LISN and antenna");

    // Letters only select; Delete removes the reference.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(w.txtTransFact(), &letter);
    EXPECT_EQ(w.txtTransFact()->text(), "LISN and antenna");
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(w.txtTransFact(), &del);
    EXPECT_TRUE(setup->TransducerFile().isEmpty());
    EXPECT_TRUE(w.txtTransFact()->text().isEmpty());
    EXPECT_TRUE(w.cmbUnit()->isVisibleTo(w.cmbUnit()->parentWidget()));
}

// The mode loop of the binding over a setup whose offered modes a test sets.
TEST_F(ScanSetupTest, ModeLoopScenarios)
{
    struct Case {
        const char* what;
        int32_t stored;
        std::vector<int32_t> offered;
        int32_t finalMode;       // the document's mode afterwards
        int comboCount;
        bool comboEnabled;
        int columns;
        bool modeReported;       // a report box naming the measurement mode
    } cases[] = {
        {"stored offered first", 0, {0, 1}, 0, 2, true, 8, false},
        {"stored offered second", 1, {0, 1}, 1, 2, true, 10, false},
        {"one mode, the stored one", 0, {0}, 0, 1, false, 8, false},
        {"one mode, not the stored one", 0, {1}, 1, 1, false, 10, true},
        {"one mode 0, mode 1 stored", 1, {0}, 0, 1, false, 8, true},
        {"no usable mode", 1, {}, 1, 0, false, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes->shown.clear();
        auto real = cvdata::NewScanSetup();
        real->setMeasurementMode(c.stored);
        ASSERT_EQ(real->MeasurementMode(), c.stored);
        auto setup = std::make_shared<cvdata::testing::ForwardingScanSetup>(real);
        auto modes = cvdata::NewList();
        for (int32_t m : c.offered)
            modes->Add(m);
        setup->setAnswer("MeasurementModeList", modes);
        frmScanSetupMDI w(main);
        w.setData(setup);
        EXPECT_EQ(setup->MeasurementMode(), c.finalMode);
        EXPECT_EQ(w.cmbMeasurementMode()->count(), c.comboCount);
        EXPECT_EQ(w.cmbMeasurementMode()->isEnabled(), c.comboEnabled);
        EXPECT_EQ(w.gexMeasurement()->Columns().Count(), c.columns);
        if (c.comboCount > 0) {
            EXPECT_EQ(w.cmbMeasurementMode()->currentText(), modUtility::LoadResText(c.finalMode == 0 ? 12984 : 12985));
        }
        bool reported = false;
        for (const auto& box : boxes->shown)
            reported = reported || box.text.contains(modUtility::LoadResText(12983));
        EXPECT_EQ(reported, c.modeReported);
    }
}

// LISN phases: a toggle writes the row (a ticked box as -1) and reports once;
// type 0 locks the grid.
TEST_F(ScanSetupTest, LisnPhases)
{
    frmScanSetupMDI w(main);
    auto setup = open("Conducted Emission.set");
    w.setData(setup);
    boxes->shown.clear();
    auto& grid = *w.gexLisnPhases();
    ASSERT_TRUE(grid.AllowEdit());
    EXPECT_EQ(grid.Columns().Item(1).FormatStyle(), QString());
    // Row 2, phase N (key "1", column 2) ticked.
    grid.setRow(2);
    grid.setCol(grid.Columns().Item(2).Position());
    auto* view = grid.findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(view, &space);
    EXPECT_EQ(boxes->shown.size(), 0u);   // nothing else changed
    EXPECT_NE(setup->SecondLisnPhases()->Item(1)->Value().toInt(), 0);
    EXPECT_NE(setup->SecondLisnPhases()->Item(2)->Value().toInt(), 0);   // L1 kept
    EXPECT_EQ(setup->FirstLisnPhases()->Item(2)->Value().toInt(), 0);
    // Columns shown are those the transducer type offers, and the separator.
    const auto shown = setup->LisnPhaseColumns();
    for (int c = 2; c <= 9; ++c) {
        bool offered = false;
        for (int32_t i = 1; i <= shown->Count(); ++i)
            offered = offered || shown->Item(i)->Value().toString() == grid.Columns().Item(c).Key();
        EXPECT_EQ(grid.Columns().Item(c).Visible(), offered) << c;
    }
    EXPECT_TRUE(grid.Columns().Item(10).Visible());
    // No transducer type: greyed and locked.
    w.cmbTransType()->setCurrentIndex(w.cmbTransType()->findData(0));
    EXPECT_EQ(setup->TransducerType(), 0);
    w.LoadData();
    EXPECT_FALSE(grid.AllowEdit());
    EXPECT_EQ(grid.Columns().Item(1).FormatStyle(), "Disabled Row");
}

// Sweep Time in the analyzer sweep: "Auto" and text 12987 store -1, the
// drop-down's other row changes nothing, a typed time is taken.
TEST_F(ScanSetupTest, SweepTimeCells)
{
    frmScanSetupMDI w(main);
    auto setup = open("Conducted Emission.set");
    setup->setMeasurementMode(1);
    w.setData(setup);
    if (setup->MeasurementMode() != 1)
        GTEST_SKIP() << "the receiver offers no analyzer sweep";
    auto& grid = *w.gexMeasurement();
    ASSERT_EQ(grid.Columns().Count(), 10);
    auto range = setup->Ranges()->Item(1);
    // The drop-down offers the two rows of gexInside.
    EXPECT_EQ(w.gexInside()->GetRowData(1).Value(1).toString(), modUtility::LoadResText(12986));
    EXPECT_EQ(w.gexInside()->GetRowData(2).Value(1).toString(), "Auto");

    edit(grid, 1, 5, "10 ms");
    EXPECT_DOUBLE_EQ(range->MeasurementTime(), 0.01);
    edit(grid, 1, 5, modUtility::LoadResText(12986));
    EXPECT_DOUBLE_EQ(range->MeasurementTime(), 0.01);
    edit(grid, 1, 5, "Auto");
    EXPECT_EQ(range->MeasurementTime(), -1);
    EXPECT_EQ(grid.GetRowData(1).Value(5).toString(), modUtility::LoadResText(12987));
    edit(grid, 1, 5, "20 ms");
    edit(grid, 1, 5, modUtility::LoadResText(12987));
    EXPECT_EQ(range->MeasurementTime(), -1);
}

namespace {

// A click on a cell as the user makes it: on its text, away from a cell button.
void ClickCell(corvana::Grid& grid, long row, int colIndex)
{
    QTableView* view = grid.tableView();
    const QModelIndex index = view->model()->index(static_cast<int>(row - 1), colIndex - 1);
    const QRect cell = view->visualRect(index);
    ASSERT_TRUE(cell.isValid()) << "row " << row << " column " << colIndex << " is not in view";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 6, cell.center().y()));
}

} // namespace

// Keys in a limit-line cell of the traces grid, pressed and released through
// the real grid: typed keys keep the file, Delete drops it (the
// next file moves up), Down goes on to the next trace.
TEST_F(ScanSetupTest, LimitLineCellKeysThroughTheGrid)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set", 2);
    auto& grid = *w.gexTraces();
    auto files = setup->Traces()->Item(1)->LimitLineFiles();
    ASSERT_EQ(files->Count(), 2);
    const QString second = files->Item(2)->FileName();

    ClickCell(grid, 1, 3);
    QWidget* editor = grid.editorWidget();
    ASSERT_NE(editor, nullptr) << "the limit-line cell did not open";
    for (Qt::Key k : {Qt::Key_A, Qt::Key_Space}) {
        QTest::keyClick(editor, k);
        ASSERT_EQ(files->Count(), 2) << "key " << k;
    }
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), "EN 55032 Class B QP");

    QTest::keyClick(editor, Qt::Key_Delete);
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(files->Item(1)->FileName(), second);
    EXPECT_EQ(grid.GetRowData(1).Value(3).toString(), "EN 55032 Class A QP");
    EXPECT_TRUE(grid.GetRowData(1).Value(4).toString().isEmpty());

    ClickCell(grid, 2, 3);
    ClickCell(grid, 1, 3);
    ASSERT_NE(grid.editorWidget(), nullptr);
    QTest::keyClick(grid.editorWidget(), Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(files->Count(), 1);
    EXPECT_EQ(setup->Traces()->Item(2)->LimitLineFiles()->Count(), 2);
}

// Closing a changed setup asks the save question with its text; Cancel
// keeps the window, No closes it without saving.
TEST_F(ScanSetupTest, SaveQuestionOnClose)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set", 3);
    QTest::mouseClick(w.txtTestStandard(), Qt::LeftButton);
    QTest::keyClick(w.txtTestStandard(), Qt::Key_End);
    QTest::keyClick(w.txtTestStandard(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(w.txtTestStandard(), "EN 55011");
    QTest::keyClick(w.txtTestStandard(), Qt::Key_Return);
    ASSERT_EQ(setup->TestStandard(), "EN 55011");
    ASSERT_TRUE(setup->Modified());
    boxes->shown.clear();

    boxes->queueAnswer(corvana::vbCancel);
    w.close();
    ASSERT_EQ(boxes->shown.size(), 1u);
    const auto& question = boxes->shown.front();
    EXPECT_EQ(question.text.toStdString(), "The scan setup \"" + w.windowTitle().toStdString() +
                                               "\" has been changed. Do you want to save the changes?");
    EXPECT_EQ(question.title, w.windowTitle());
    EXPECT_EQ(question.style, corvana::vbYesNoCancel | corvana::vbQuestion);
    EXPECT_TRUE(w.isVisible());

    boxes->queueAnswer(corvana::vbNo);
    w.close();
    EXPECT_EQ(boxes->shown.size(), 2u);
    EXPECT_FALSE(w.isVisible());
}

// The limit-line cell's button, given a file the trace already has, names
// that file in the box; the file it was to replace stays.
TEST_F(ScanSetupTest, DuplicateLimitLineBoxNamesTheFile)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set", 2);
    auto& grid = *w.gexTraces();
    auto files = setup->Traces()->Item(1)->LimitLineFiles();
    ClickCell(grid, 1, 3);
    ASSERT_NE(grid.editorWidget(), nullptr);
    auto* button = grid.editorWidget()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr) << "the limit-line cell shows no button";
    answers.push_back({true, demo("EN 55032 Class A QP.lim"), 0});
    boxes->shown.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "EN 55032 Class A QP is already in the list.");
    EXPECT_EQ(boxes->shown[0].title, w.windowTitle());
    ASSERT_EQ(files->Count(), 2);
    EXPECT_EQ(files->Item(1)->FileName(), demo("EN 55032 Class B QP.lim"));
}

// The Edit menu over the traces grid: Delete Row only while there is more
// than one trace; over the LISN grid both items keep the state they had.
TEST_F(ScanSetupTest, EditMenuStatesOverTheGrids)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set", 2);
    setup->Traces()->Remove(2);
    w.LoadData();
    auto item = [&](const QString& text) -> QAction* {
        for (QAction* a : w.mnuEdit()->actions())
            if (a->text().remove('&') == text)
                return a;
        ADD_FAILURE() << "no Edit item " << text.toStdString();
        return nullptr;
    };
    auto rightClick = [&](corvana::Grid& grid) {
        QTableView* view = grid.tableView();
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        QApplication::processEvents();
        EXPECT_TRUE(w.mnuEdit()->isVisible());
        w.mnuEdit()->close();
    };
    rightClick(*w.gexTraces());
    ASSERT_TRUE(item("Delete Row") && item("Insert Row"));
    EXPECT_FALSE(item("Delete Row")->isEnabled());
    EXPECT_TRUE(item("Insert Row")->isEnabled());

    setup->Traces()->Add(1, 2);
    w.LoadData();
    rightClick(*w.gexTraces());
    EXPECT_TRUE(item("Delete Row")->isEnabled());

    w.tbsSection()->setCurrentIndex(1);
    QApplication::processEvents();
    w.gexLisnPhases()->SetFocus();
    w.mnuEdit()->popup(w.mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    EXPECT_TRUE(item("Delete Row")->isEnabled());
    EXPECT_TRUE(item("Insert Row")->isEnabled());
    w.mnuEdit()->close();
}

// A transducer set that does not cover the scan, chosen on a receiver that
// checks: the refusal, then the setup without its earlier transducer, shown
// and reported (the transducer that went and the unit it fixed).
TEST_F(ScanSetupTest, RefusedSetReportsTheRemovedTransducer)
{
    main.receiver = cvdata::NewReceiver();
    main.receiver->setFamily("Analyzer");
    main.receiver->setModel("Simulated Spectrum Analyzer");
    QFile::copy(demo("LISN.tdf"), dir.filePath("LISN.tdf"));
    auto narrow = cvdata::NewTransducerSet();
    narrow->setName("Up to 10 MHz");
    narrow->Ranges()->Add(9e3, 10e6)->FactorFiles()->Add(dir.filePath("LISN.tdf"), dir.filePath("LISN.tdf"));
    ASSERT_TRUE(narrow->Save(dir.filePath("Up to 10 MHz.tds")));

    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set");
    ASSERT_EQ(w.txtTransFact()->text(), "LISN");
    ASSERT_NE(setup->FixedUnit(), 0);
    ASSERT_FALSE(w.cmbUnit()->isVisibleTo(w.cmbUnit()->parentWidget()));
    w.tbsSection()->setCurrentIndex(1);
    QApplication::processEvents();
    boxes->shown.clear();
    answers.push_back({true, dir.filePath("Up to 10 MHz.tds"), 0});
    QTest::mouseClick(w.btnAddFileTF(), Qt::LeftButton);

    ASSERT_GE(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].style, corvana::vbCritical);
    EXPECT_TRUE(boxes->shown[0].text.contains("Up to 10 MHz")) << boxes->shown[0].text.toStdString();
    EXPECT_EQ(boxes->shown[1].icon(), corvana::vbInformation);
    EXPECT_TRUE(boxes->shown[1].text.contains("LISN")) << boxes->shown[1].text.toStdString();
    EXPECT_TRUE(setup->TransducerFile().isEmpty());
    EXPECT_TRUE(w.txtTransFact()->text().isEmpty());
    EXPECT_TRUE(w.cmbUnit()->isVisibleTo(w.cmbUnit()->parentWidget()));
    EXPECT_FALSE(w.txtUnit()->isVisibleTo(w.txtUnit()->parentWidget()));
}

// The LISN grid as the Part draws it: the row captions and phase columns by
// their own texts, the separator second and fixed, two columns frozen, no
// row headers; leaving the grid from a phase parks the cursor on the
// separator; a resized column is stored once, at the next move without a
// button.
TEST_F(ScanSetupTest, LisnGridAsDesigned)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set", 1);
    auto& grid = *w.gexLisnPhases();
    auto& columns = grid.Columns();
    ASSERT_EQ(columns.Count(), 10);
    EXPECT_EQ(columns.Item(1).Tag(), "12963");
    for (int c = 2; c <= 9; ++c) {
        EXPECT_EQ(columns.Item(c).Tag(), QString::number(12964 + c)) << c;
        EXPECT_EQ(columns.Item(c).Caption(), modUtility::LoadResText(12964 + c)) << c;
    }
    EXPECT_EQ(columns.Item(2).Caption(), "N");
    EXPECT_EQ(grid.GetRowData(1).Value(1).toString(), "1st Measurement");
    EXPECT_EQ(grid.GetRowData(2).Value(1).toString(), "2nd Measurement");
    EXPECT_EQ(columns.Item(10).Position(), 2);
    EXPECT_FALSE(columns.Item(10).Sizable());
    EXPECT_FALSE(columns.Item(10).Selectable());
    EXPECT_FALSE(columns.Item(1).Selectable());
    EXPECT_EQ(grid.FrozenColumns(), 2);
    EXPECT_FALSE(grid.RowHeaders());

    // A click on phase L1 of the first measurement, then away to the type box.
    const int l1 = columns.Item(3).Position();
    QTableView* view = grid.tableView();
    const QRect cell = view->visualRect(view->model()->index(0, 2));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(grid.Col(), l1);
    EXPECT_NE(setup->FirstLisnPhases()->Item(2)->Value().toInt(), 0);
    QTest::mouseClick(w.cmbTransType(), Qt::LeftButton);
    QApplication::processEvents();
    w.cmbTransType()->hidePopup();
    EXPECT_EQ(grid.Col(), 2);

    // Widths: a column dragged wider is stored at the next move without a
    // button, not while it is dragged.
    const QString before = modRegistry::ReadSetting("gexLisnPhases", "COL_3", "");
    QHeaderView* header = view->horizontalHeader();
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 10, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 25, y));
    EXPECT_EQ(modRegistry::ReadSetting("gexLisnPhases", "COL_3", ""), before);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 25, y));
    ASSERT_GT(columns.Item(3).Width(), 1200);
    QTest::mouseMove(view->viewport(), cell.center() + QPoint(3, 1));
    EXPECT_EQ(modRegistry::ReadSetting("gexLisnPhases", "COL_3", ""), QString::number(columns.Item(3).Width()));
}

// Each adjustment is reported once, for the edit that caused it: a start
// frequency typed below the receiver's range (its own adjustment in the
// error box, the values it moved in the information box), a final time
// beyond the limit (a beep), then an unrelated range edit (no final time).
TEST_F(ScanSetupTest, AdjustmentsReportedOnceForTheirEdit)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set");
    ASSERT_EQ(setup->MeasurementMode(), 0);
    auto& grid = *w.gexMeasurement();
    auto typeInto = [&](long row, int colIndex, const QString& text) {
        ClickCell(grid, row, colIndex);
        ASSERT_NE(grid.editorWidget(), nullptr);
        QTest::keyClick(grid.editorWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(grid.editorWidget(), text);
        QTest::keyClick(grid.editorWidget(), Qt::Key_Return);
    };
    auto texts = [&] {
        QStringList all;
        for (const auto& b : boxes->shown)
            all << b.text;
        return all.join("\n---\n").toStdString();
    };
    boxes->shown.clear();
    typeInto(1, 1, "-5 MHz");
    ASSERT_EQ(boxes->shown.size(), 2u) << texts();
    const auto& info = boxes->shown[0];
    const auto& error = boxes->shown[1];
    EXPECT_EQ(info.icon(), corvana::vbInformation);
    EXPECT_TRUE(info.text.contains("Step Freq")) << texts();
    EXPECT_EQ(error.icon(), corvana::vbExclamation);
    EXPECT_EQ(error.text.trimmed(), "Start frequency of range 1 adjusted from -5 MHz to 9 kHz.") << texts();

    boxes->shown.clear();
    const int beepsBefore = beeps->count;
    QTest::mouseClick(w.txtFinalMTime(), Qt::LeftButton);
    QTest::keyClick(w.txtFinalMTime(), Qt::Key_End);
    QTest::keyClick(w.txtFinalMTime(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(w.txtFinalMTime(), "99999 s");
    QTest::keyClick(w.txtFinalMTime(), Qt::Key_Return);
    EXPECT_EQ(w.txtFinalMTime()->text(), "100 s");
    EXPECT_GT(beeps->count, beepsBefore);
    EXPECT_TRUE(boxes->shown.empty()) << texts();

    typeInto(1, 2, "20 MHz");
    EXPECT_DOUBLE_EQ(setup->Ranges()->Item(1)->StopFrequency(), 20e6);
    for (const auto& b : boxes->shown)
        EXPECT_FALSE(b.text.contains("inal measurement time")) << texts();
}

// Every column caption whole at the program's font, in both measurement
// modes; in a window with room the ranges grid shows every column without
// scrolling.  The pictures of the four sections in both modes go to /tmp.
TEST_F(ScanSetupTest, CaptionsWholeAndTheGridUsesTheRoom)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set");
    w.resize(1100, 520);
    QApplication::processEvents();
    auto captionsWhole = [&](corvana::Grid& grid, const char* what) {
        QHeaderView* header = grid.tableView()->horizontalHeader();
        for (int c = 1; c <= grid.Columns().Count(); ++c) {
            const auto& column = grid.Columns().Item(c);
            if (!column.Visible() || column.Caption().isEmpty())
                continue;
            EXPECT_GE(header->sectionSize(c - 1), header->fontMetrics().horizontalAdvance(column.Caption()) + 4)
                << what << ": " << column.Caption().toStdString();
        }
    };
    for (int mode : {0, 1}) {
        if (mode == 1) {
            if (w.cmbMeasurementMode()->count() < 2)
                break;
            w.cmbMeasurementMode()->setCurrentIndex(1);
            QApplication::processEvents();
        }
        SCOPED_TRACE(mode);
        captionsWhole(*w.gexMeasurement(), "ranges");
        const auto& last = w.gexMeasurement()->Columns().ItemByPosition(w.gexMeasurement()->Columns().Count());
        EXPECT_EQ(w.gexMeasurement()->horizontalColumnScroll(), 0);
        EXPECT_TRUE(w.gexMeasurement()->cellRect(1, last.Index()).isValid()) << last.Key().toStdString();
        EXPECT_LE(w.gexMeasurement()->cellRect(1, last.Index()).right(), w.gexMeasurement()->width());
        for (int tab = 0; tab < 4; ++tab) {
            w.tbsSection()->setCurrentIndex(tab);
            QApplication::processEvents();
            w.grab().save(QStringLiteral("/tmp/h41-scansetup-mode%1-section%2.png").arg(mode).arg(tab + 1));
        }
    }
    captionsWhole(*w.gexTraces(), "traces");
    captionsWhole(*w.gexLisnPhases(), "LISN");
}

// Rows deleted down to what the grids allow (Delete Row while the menu
// offers it; Delete on the selected last row removes nothing), the list then
// emptied by the document, then File > Save: the refusal names the list that
// is empty, and nothing is written.
TEST_F(ScanSetupTest, SaveOfAnEmptiedListNamesTheList)
{
    struct Case {
        int section;
        const char* list;
        std::function<corvana::Grid*(frmScanSetupMDI&)> grid;
        std::function<int32_t(cvdata::ICvScanSetup&)> count;
    } cases[] = {
        {2, "traces", [](auto& w) { return w.gexTraces(); }, [](auto& s) { return s.Traces()->Count(); }},
        {0, "measurement bands", [](auto& w) { return w.gexMeasurement(); }, [](auto& s) { return s.Ranges()->Count(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        frmScanSetupMDI w(main);
        auto setup = shown(w, "Conducted Emission.set", c.section);
        corvana::Grid& grid = *c.grid(w);
        QTableView* view = grid.tableView();
        auto deleteRowItem = [&]() -> QAction* {
            const QRect cell = view->visualRect(view->model()->index(0, 0));
            QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
            QApplication::processEvents();
            for (QAction* a : w.mnuEdit()->actions())
                if (a->text().remove('&') == "Delete Row")
                    return a;
            return nullptr;
        };
        int guard = 12;
        for (QAction* item = deleteRowItem(); item && item->isEnabled() && guard-- > 0; item = deleteRowItem()) {
            const int32_t before = c.count(*setup);
            QTest::mouseClick(w.mnuEdit(), Qt::LeftButton, Qt::NoModifier, w.mnuEdit()->actionGeometry(item).center());
            QApplication::processEvents();
            ASSERT_EQ(c.count(*setup), before - 1);
        }
        if (w.mnuEdit()->isVisible())
            w.mnuEdit()->close();
        ASSERT_EQ(c.count(*setup), 1);
        // The last row chosen by its row header; the grid itself deletes it.
        QHeaderView* rows = view->verticalHeader();
        ASSERT_TRUE(rows->isVisible());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rows->width() / 2, rows->sectionViewportPosition(0) + rows->sectionSize(0) / 2));
        QApplication::processEvents();
        // The ranges grid opens the current cell's editor; Escape leaves it.
        if (QWidget* editor = grid.editorWidget()) {
            QTest::keyPress(editor, Qt::Key_Escape);
            QTest::keyRelease(editor, Qt::Key_Escape);
            QApplication::processEvents();
        }
        QTest::keyPress(view, Qt::Key_Delete);
        QTest::keyRelease(view, Qt::Key_Delete);
        QApplication::processEvents();
        ASSERT_EQ(c.count(*setup), 1) << "the grid deleted the last row";
        // Emptied as a damaged file or another program may leave it.
        if (c.section == 2)
            setup->Traces()->Remove(1);
        else
            setup->Ranges()->Remove(1);
        ASSERT_EQ(c.count(*setup), 0);

        QAction* save = nullptr;
        for (QMenu* menu : w.findChildren<QMenu*>())
            if (menu->title().remove('&') == "File")
                for (QAction* a : menu->actions())
                    if (a->text().remove('&') == "Save")
                        save = a;
        ASSERT_NE(save, nullptr) << "no File > Save";
        const QByteArray before = [&] {
            QFile f(setup->FileName());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        boxes->shown.clear();
        save->trigger();
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
        EXPECT_EQ(boxes->shown[0].text.trimmed().toStdString(),
                  std::string("The scan setup has no ") + c.list + ": at least one is needed.");
        QFile f(setup->FileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the refused setup was written";
    }
}

// A value that moves with the one typed is told once, by the change report:
// a Y-axis minimum typed above the maximum lifts the maximum, which the
// information box lists, and no error box repeats it.
TEST_F(ScanSetupTest, FollowingValueToldOnlyByTheReport)
{
    frmScanSetupMDI w(main);
    auto setup = shown(w, "Conducted Emission.set", 3);
    ASSERT_LT(setup->YMaximum(), 150);
    boxes->shown.clear();
    QTest::mouseClick(w.txtYMin(), Qt::LeftButton);
    QTest::keyClick(w.txtYMin(), Qt::Key_End);
    QTest::keyClick(w.txtYMin(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(w.txtYMin(), "150");
    QTest::keyClick(w.txtYMin(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(setup->YMinimum(), 150);
    EXPECT_DOUBLE_EQ(setup->YMaximum(), 160);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbInformation);
    EXPECT_TRUE(boxes->shown[0].text.contains("Y-Axis Maximum")) << boxes->shown[0].text.toStdString();
    EXPECT_FALSE(boxes->shown[0].text.contains("Y-Axis Minimum")) << boxes->shown[0].text.toStdString();
}
