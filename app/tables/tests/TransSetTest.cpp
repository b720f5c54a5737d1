// The transducer set editor and its ranges grid on the real data component:
// binding, Notify, the unit list, InsertRow, a name through save and load,
// the UpdateRange calls, the factor buttons with a scripted file dialog, the
// Delete key and the parking column.
#include "frmTransSet.h"
#include "TablesFixture.h"
#include "TransSetGrid.h"

#include <CommonDialog.h>
#include <GridWidget.h>
#include <RecordingGrid.h>
#include <modDataErrors.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tables;
using namespace tables::testing;

namespace {

// A set that logs what the window asks of UpdateRange and can be told to
// report errors; everything else goes to a real set.
class LoggingSet : public cvdata::ICvTransducerSet {
public:
    cvdata::CvPtr<cvdata::ICvTransducerSet> set = cvdata::NewTransducerSet();
    QStringList updates;
    bool changed = false;
    std::vector<cvdata::ICvTransducerSetEvents*> sinks;

    cvdata::CvDocumentKind DocumentKind() const override { return set->DocumentKind(); }
    void Attach() override { set->Attach(); }
    void Detach() override { set->Detach(); }
    int32_t AttachCount() const override { return set->AttachCount(); }
    cvdata::CvPtr<cvdata::ICvDevice> Device() const override { return set->Device(); }
    void setDevice(cvdata::CvPtr<cvdata::ICvDevice> d) override { set->setDevice(d); }
    QString FileName() const override { return set->FileName(); }
    bool Modified() const override { return set->Modified(); }
    void DiscardChanges() override { set->DiscardChanges(); }
    cvdata::CvPtr<cvdata::ICvErrors> Errors() const override { return set->Errors(); }
    bool Load(const QString& f) override { return set->Load(f); }
    bool Save(const QString& f) override { return set->Save(f); }
    bool Validate(bool flag) override { return set->Validate(flag); }
    QString Name() const override { return set->Name(); }
    void setName(const QString& n) override { set->setName(n); }
    int32_t Unit() const override { return set->Unit(); }
    void setUnit(int32_t u) override
    {
        if (refuseUnits)
            set->Errors()->Add(cvdata::err::ValueRefused, "Unit", QStringLiteral("unit,%1").arg(u));
        else
            set->setUnit(u);
    }
    bool refuseUnits = false;
    int32_t BreakMode() const override { return set->BreakMode(); }
    void setBreakMode(int32_t m) override { set->setBreakMode(m); }
    cvdata::CvPtr<cvdata::ICvList> AllowedUnits() const override { return set->AllowedUnits(); }
    cvdata::CvPtr<cvdata::ICvSetRangeList> Ranges() const override { return set->Ranges(); }
    bool UpdateRange(int32_t index, int32_t column) override
    {
        updates << QStringLiteral("%1,%2").arg(index).arg(column);
        set->UpdateRange(index, column);
        return changed;
    }
    void Reset() override { ++resets; }
    double FactorAt(double f) override { return set->FactorAt(f); }
    void Advise(cvdata::ICvTransducerSetEvents* s) override { sinks.push_back(s); }
    void Unadvise(cvdata::ICvTransducerSetEvents* s) override { std::erase(sinks, s); }
    int resets = 0;
};

class TransSetTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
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
        TablesTest::TearDown();
    }
    // A factor file of the demo data copied under a name of its own.
    QString factor(const QString& name)
    {
        const QString target = path(name + ".tdf");
        QFile::copy(demo("LISN.tdf"), target);
        return target;
    }
    void choose(const QString& file) { answers.push_back({true, file, 0}); }
    // Ranges 150 kHz-30 MHz and 30-1000 MHz.
    std::shared_ptr<LoggingSet> twoRanges()
    {
        auto s = std::make_shared<LoggingSet>();
        s->set->Ranges()->Add(150e3, 30e6);
        s->set->Ranges()->Add(30e6, 1e9);
        return s;
    }
    int entries() const { return static_cast<int>(log->entries.size()); }
    docwindow::MainWindowDouble main;
    std::vector<FileDialogRequest> requests;
    std::vector<FileDialogAnswer> answers;
};

} // namespace

TEST_F(TransSetTest, BindingAndNotify)
{
    frmTransSetMDI w(main);
    ASSERT_FALSE(w.LoadFailed()) << w.LoadError().toStdString();
    EXPECT_EQ(w.cmbUnit()->count(), 0);
    EXPECT_EQ(w.Grid()->ItemCount(), 0);
    const QString caption = w.windowTitle();
    auto s = twoRanges();
    s->set->setName("LISN set");
    s->set->setBreakMode(1);
    w.setData(s);
    EXPECT_EQ(s->AttachCount(), 1);
    ASSERT_EQ(s->sinks.size(), 1u);
    EXPECT_EQ(w.txtTransSet()->text(), "LISN set");
    EXPECT_TRUE(w.chkBreakMode()->isChecked());
    EXPECT_EQ(w.cmbUnit()->count(), s->AllowedUnits()->Count() + 1);   // and "no unit", first
    EXPECT_EQ(w.cmbUnit()->itemData(0).toInt(), cvdata::unit::None);
    EXPECT_EQ(w.Grid()->ItemCount(), 2);
    EXPECT_EQ(w.windowTitle(), caption);   // no file yet

    // A second binding resets the set held and lets its events go.
    auto t = twoRanges();
    w.setData(t);
    EXPECT_EQ(s->resets, 1);
    EXPECT_TRUE(s->sinks.empty());

    t->sinks.front()->Notify();
    EXPECT_TRUE(boxes->shown.empty());
    t->Errors()->Add(cvdata::err::TransducerFile, "set", "a.tdf");
    t->sinks.front()->Notify();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].title, w.windowTitle());
    EXPECT_EQ(boxes->shown[0].text, modUtility::GetDataErrorText(*t->Errors()->Item(1)) + "\r\n\r\n");
    t->sinks.front()->Notify();
    EXPECT_EQ(boxes->shown.size(), 2u);   // not cleared by showing
}

TEST_F(TransSetTest, InsertRowCases)
{
    frmTransSetMDI w(main);
    auto s = twoRanges();
    s->set->Ranges()->Item(1)->setStopFrequency(20e6);
    w.setData(s);
    const double u = w.Units()->UndefinedValue();
    auto range = [&](int i) { return std::make_pair(s->Ranges()->Item(i)->StartFrequency(), s->Ranges()->Item(i)->StopFrequency()); };

    w.Grid()->setRow(1);
    w.InsertRow();
    ASSERT_EQ(s->Ranges()->Count(), 3);
    EXPECT_EQ(range(1), std::make_pair(u, 150e3));
    EXPECT_EQ(w.Grid()->Row(), 1);

    w.Grid()->setRow(3);   // between 20 MHz and 30 MHz
    w.InsertRow();
    EXPECT_EQ(range(3), std::make_pair(20e6, 30e6));

    // On the new-row line: a zero-width range at the end of the last one.
    ASSERT_EQ(s->Ranges()->Count(), 4);
    w.Grid()->setRow(5);
    ASSERT_EQ(w.Grid()->Row(), 5) << "the new-row line";
    w.InsertRow();
    ASSERT_EQ(s->Ranges()->Count(), 5);
    EXPECT_EQ(range(5), std::make_pair(1e9, 1e9));

    // An empty set: nothing to take the frequencies from.
    frmTransSetMDI e(main);
    auto empty = std::make_shared<LoggingSet>();
    e.setData(empty);
    e.InsertRow();
    EXPECT_EQ(empty->Ranges()->Count(), 0);
    EXPECT_EQ(beeps->count, 0);
}

// The name goes to the set unchanged, whatever characters it holds, and
// comes back from the file.
TEST_F(TransSetTest, NameThroughSaveAndLoad)
{
    frmTransSetMDI w(main);
    auto s = std::make_shared<LoggingSet>();
    ASSERT_TRUE(s->set->Load(demo("LISN and antenna.tds")));
    w.setData(s);
    const QString name = "Set | \\ / > < ? * ] [ = ; , + end";
    w.show();
    w.activateWindow();
    w.txtTransSet()->setFocus();
    w.txtTransSet()->setText(name);
    ASSERT_EQ(w.ActiveControl(), w.txtTransSet());
    main.fileSaveAsName = path("Odd.tds");
    ASSERT_TRUE(w.FileSave(true)) << (boxes->shown.empty() ? "" : boxes->shown[0].text.toStdString());
    EXPECT_EQ(s->Name(), name);
    auto loaded = cvdata::NewTransducerSet();
    ASSERT_TRUE(loaded->Load(path("Odd.tds")));
    EXPECT_EQ(loaded->Name(), name);
    EXPECT_EQ(entries(), 1);
}

// The grid's rules on the double grid: UpdateRange after a stored, added or
// deleted row (a True result re-reads the rows), the new-row line, the
// factor buttons, Delete in a factor cell and the parking column.
class TransSetGridTest : public TransSetTest {
protected:
    void SetUp() override
    {
        TransSetTest::SetUp();
        TransSetGrid::Window win;
        win.dialog = [this]() -> CommonDialog& { return main.dlgCommon(); };
        win.showErrors = [this](const QString& t) { corvana::MsgBox(t, corvana::vbExclamation, "caption"); };
        win.errors = [this] { return windowErrors; };
        logic = std::make_unique<TransSetGrid>(grid, win);
        set = twoRanges();
        logic->Bind(set, cvdata::NewUnits());
        logic->LoadRows();
    }
    corvana::RecordingGrid grid;
    cvdata::CvPtr<cvdata::ICvErrors> windowErrors = cvdata::NewErrors();
    std::unique_ptr<TransSetGrid> logic;
    std::shared_ptr<LoggingSet> set;
};

TEST_F(TransSetGridTest, UpdateRangeCalls)
{
    ASSERT_TRUE(grid.userEdit(1, 2, "20 mhz"));
    grid.Update();
    EXPECT_DOUBLE_EQ(set->Ranges()->Item(1)->StopFrequency(), 20e6);
    EXPECT_EQ(set->updates, QStringList{"1,2"});

    set->changed = true;
    grid.calls.clear();
    ASSERT_TRUE(grid.userEdit(2, 1, "25 MHz"));
    grid.Update();
    EXPECT_TRUE(grid.calls.contains("Refetch"));
    set->changed = false;

    // The new-row line: a start typed appends the range at once.
    set->updates.clear();
    ASSERT_TRUE(grid.userEdit(3, 1, "1 GHz"));
    grid.Update();
    ASSERT_EQ(set->Ranges()->Count(), 3);
    EXPECT_DOUBLE_EQ(set->Ranges()->Item(3)->StartFrequency(), 1e9);
    EXPECT_EQ(set->updates, QStringList{"3,1"});

    // A middle delete adjusts the range that moved up.
    set->updates.clear();
    grid.userSelectRow(2);
    grid.Delete();
    EXPECT_EQ(set->Ranges()->Count(), 2);
    EXPECT_EQ(set->updates.size(), 1);
    EXPECT_TRUE(set->updates[0].startsWith("2,"));
}

// A text without value on the new-row line starts at the previous range's
// stop; in an empty set the first range has neither start nor stop.
TEST_F(TransSetGridTest, NewRowWithoutValue)
{
    ASSERT_TRUE(grid.userEdit(3, 2, "abc"));
    grid.Update();
    ASSERT_EQ(set->Ranges()->Count(), 3);
    EXPECT_DOUBLE_EQ(set->Ranges()->Item(3)->StartFrequency(), 1e9);

    auto empty = std::make_shared<LoggingSet>();
    logic->Bind(empty, cvdata::NewUnits());
    logic->LoadRows(true);
    ASSERT_TRUE(grid.userEdit(1, 1, "xyz"));
    grid.Update();
    ASSERT_EQ(empty->Ranges()->Count(), 1);
    EXPECT_EQ(empty->Ranges()->Item(1)->StartFrequency(), cvdata::kUndefinedValue);
    EXPECT_EQ(empty->Ranges()->Item(1)->StopFrequency(), cvdata::kUndefinedValue);
}

TEST_F(TransSetGridTest, FactorButtons)
{
    const QString a = factor("Antenna A"), b = factor("Cable B"), c = factor("Probe C");
    grid.userMoveTo(1, 4);   // the Factor1 column stands at position 4
    auto files = set->Ranges()->Item(1)->FactorFiles();

    // Cancel and a missing path change nothing.
    logic->FactorButton(3);
    answers.push_back({true, path("missing.tdf"), 0});
    logic->FactorButton(3);
    EXPECT_EQ(files->Count(), 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, modUtility::LoadResText(10023));
    EXPECT_EQ(requests[0].flags & cdlOFNFileMustExist, cdlOFNFileMustExist);

    choose(a);
    logic->FactorButton(3);
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(grid.GetRowData(1).Value(3).toString(), "Antenna A");
    EXPECT_EQ(files->Item(1)->FileName(), a);

    // The same file again for its own cell: the row looks as before.
    choose(a);
    logic->FactorButton(3);
    EXPECT_EQ(files->Count(), 1);
    EXPECT_TRUE(boxes->shown.empty());

    choose(b);
    logic->FactorButton(4);
    ASSERT_EQ(files->Count(), 2);

    // A file the range already has, for an empty column: 457, nothing added.
    choose(a);
    logic->FactorButton(5);
    EXPECT_EQ(files->Count(), 2);
    ASSERT_EQ(boxes->shown.size(), 1u);
    ASSERT_EQ(windowErrors->Count(), 1);
    EXPECT_EQ(windowErrors->Item(1)->Number(), 457);
    EXPECT_EQ(boxes->shown[0].text, modUtility::GetDataErrorText(*windowErrors->Item(1)));
    EXPECT_EQ(boxes->shown[0].text, "Antenna A is already in the list.");

    // Replacing file 2 by file 1 fails with 457: file 2 is put back.
    choose(a);
    logic->FactorButton(4);
    ASSERT_EQ(files->Count(), 2);
    EXPECT_EQ(files->Item(2)->FileName(), b);
    EXPECT_EQ(boxes->shown.size(), 2u);

    // A file that is no transducer factor is refused by the set: its errors
    // show and the replaced file comes back at its number.
    const QString bad = path("Broken.tdf");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a factor file\n");
    f.close();
    choose(bad);
    logic->FactorButton(4);
    EXPECT_EQ(files->Item(2)->FileName(), b);
    EXPECT_EQ(boxes->shown.size(), 3u);
    (void)c;
}

// Delete in a factor cell removes that file at once; the others move left.
// Leaving the grid parks the current cell.
TEST_F(TransSetGridTest, DeleteKeyAndParkingColumn)
{
    auto files = set->Ranges()->Item(1)->FactorFiles();
    files->Add(factor("One"));
    files->Add(factor("Two"));
    logic->LoadRows(true);
    grid.userMoveTo(1, 4);
    ASSERT_EQ(grid.EditMode(), 1);
    EXPECT_TRUE(logic->FactorEdit());
    int key = 'x';
    grid.Events().KeyPress(key);
    EXPECT_EQ(key, 0);   // a factor cell takes no typed text
    grid.setValue(3, "");
    int del = 46;
    grid.Events().KeyUp(del, 0);
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(grid.GetRowData(1).Value(3).toString(), "Two");

    grid.userMoveTo(2, 3);   // Stop (position 3)
    grid.userLeave();
    EXPECT_EQ(grid.Col(), 2);
    grid.userMoveTo(2, 1);
    grid.userLeave();
    EXPECT_EQ(grid.Col(), 1);
    const auto& parking = grid.Columns().ItemByPosition(2);
    EXPECT_EQ(parking.Index(), 7);
    EXPECT_FALSE(parking.Selectable());
    EXPECT_FALSE(parking.Sizable());
    EXPECT_EQ(grid.FrozenColumns(), 2);
}

// The transducer set's rows span 300 to the content width + 300 with the
// controls as wide as their column; its grid is as wide as the window
// allows, at most 14580 twips.
TEST_F(TransSetTest, RowPassAndGridCap)
{
    main.scaleSize = QSize(1600, 1000);
    frmTransSetMDI w(main);
    // The default size: 9420 x 5235 twips inside a larger main window.
    EXPECT_EQ(w.size(), QSize(628, 349));
    w.show();
    w.Activated();
    w.resize(1200, 600);   // 18000 twips: content width 9120, three controls a row
    QApplication::processEvents();
    EXPECT_EQ(w.txtTransSet()->x(), 20);
    EXPECT_EQ(w.txtTransSet()->width(), corvana::PixelsFromTwips(2840));
    EXPECT_EQ(w.cmbUnit()->x(), corvana::PixelsFromTwips(300 + 2840 + 300));
    EXPECT_EQ(w.Grid()->width(), 14580 / 15);
    w.resize(600, 600);    // 9000 twips: the grid 8400 twips wide
    QApplication::processEvents();
    EXPECT_EQ(w.Grid()->width(), 8400 / 15);
}

// A unit the set refuses: its errors are shown once, the rows read again,
// and the list keeps the user's choice.
TEST_F(TransSetTest, RefusedUnit)
{
    frmTransSetMDI w(main);
    auto s = twoRanges();
    w.setData(s);
    s->refuseUnits = true;
    ASSERT_GE(w.cmbUnit()->count(), 2);
    w.cmbUnit()->setCurrentIndex(1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, modUtility::GetDataErrorText(*s->Errors()->Item(1)) + "\r\n\r\n");
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
    EXPECT_EQ(w.cmbUnit()->currentIndex(), 1);
    EXPECT_EQ(w.Grid()->ItemCount(), 2);
    // Accepted: no box; the set has the unit.
    s->refuseUnits = false;
    w.cmbUnit()->setCurrentIndex(0);
    EXPECT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(s->Unit(), w.cmbUnit()->currentData().toInt());
}

namespace {

// A click on a cell as the user makes it: on its text, away from a cell button.
void ClickCell(corvana::Grid& grid, long row, int colIndex)
{
    QTableView* view = grid.tableView();
    const QRect cell = view->visualRect(view->model()->index(static_cast<int>(row - 1), colIndex - 1));
    ASSERT_TRUE(cell.isValid()) << "row " << row << " column " << colIndex << " is not in view";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 6, cell.center().y()));
}

} // namespace

// The factor cells through the real grid, keys pressed and released: typed
// keys keep the file, Delete removes it (the next moves left), Down goes on
// to the next range; the cell's button, given a file the range already has,
// names that file.
TEST_F(TransSetTest, FactorCellKeysAndButtonThroughTheGrid)
{
    frmTransSetMDI w(main);
    auto s = twoRanges();
    auto files = s->set->Ranges()->Item(1)->FactorFiles();
    files->Add(factor("One"), factor("One"));
    files->Add(factor("Two"), factor("Two"));
    w.setData(s);
    w.resize(900, 500);
    w.show();
    w.Activated();
    QApplication::processEvents();
    auto& grid = *w.Grid();

    ClickCell(grid, 1, 3);
    QWidget* editor = grid.editorWidget();
    ASSERT_NE(editor, nullptr) << "the factor cell did not open";
    for (Qt::Key k : {Qt::Key_A, Qt::Key_Backspace})
        QTest::keyClick(editor, k);
    ASSERT_EQ(files->Count(), 2);
    QTest::keyClick(editor, Qt::Key_Delete);
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(grid.GetRowData(1).Value(3).toString(), "Two");

    ClickCell(grid, 2, 3);
    ClickCell(grid, 1, 3);
    ASSERT_NE(grid.editorWidget(), nullptr);
    QTest::keyClick(grid.editorWidget(), Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);

    // "Two" chosen again for the empty second factor of range 1.
    ClickCell(grid, 1, 4);
    ASSERT_NE(grid.editorWidget(), nullptr);
    auto* button = grid.editorWidget()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr) << "the factor cell shows no button";
    choose(path("Two.tdf"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(files->Count(), 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "Two is already in the list.");
}

// The demo set fixes no unit.  After another unit was picked, "no unit" can
// be picked again, and the set saves as it did.
TEST_F(TransSetTest, NoUnitCanBeChosenAgain)
{
    for (const char* name : {"LISN and antenna.tds", "LISN.tdf", "Antenna with cable.tdf"})
        ASSERT_TRUE(QFile::copy(demo(name), path(name))) << name;
    auto set = cvdata::NewTransducerSet();
    ASSERT_TRUE(set->Load(path("LISN and antenna.tds")));
    ASSERT_EQ(set->Unit(), cvdata::unit::None);
    frmTransSetMDI w(main);
    w.setData(set);
    w.show();
    w.Activated();
    QComboBox* box = w.cmbUnit();
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(box->currentText(), "");

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_NE(set->Unit(), cvdata::unit::None);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(set->Unit(), cvdata::unit::None);

    boxes->shown.clear();
    w.MenuItem("mnuFileSave")->trigger();
    for (const auto& b : boxes->shown)
        ADD_FAILURE() << b.text.toStdString();
    ASSERT_FALSE(log->entries.empty());
    EXPECT_EQ(log->entries.back().description, "File saved");
}
