// The scan setup editor in the real program, in each GUI style: a new setup
// from File > New, its four sections in both measurement modes (pictures
// under /tmp), every tab and column caption whole, and the save question on
// File > Exit with its text.  Every text the program asked for on the way
// is in the English catalogue.  And the editor on a test engineer's road:
// ranges typed, edited and deleted, traces with their detectors and limit
// lines chosen and one limit line removed by Delete, saved, reopened and
// compared, then closed with changes unsaved.
#include "ProgramFixture.h"

#include <GridWidget.h>
#include <clsNlsSupport.h>
#include <frmScanSetup.h>
#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTableView>
#include <QTest>

using namespace programtest;

namespace {

class ScanSetupProgram : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {
protected:
    // File > New, Scan Setup: the new editor in front.
    frmScanSetup* newScanSetup() { return dynamic_cast<frmScanSetup*>(newDocument(QStringLiteral("Scan Setup"))); }
};

TEST_P(ScanSetupProgram, SectionsModesCaptionsAndTheSaveQuestion)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    clsNlsSupport::ClearMissingTextIds();
    frmScanSetup* editor = newScanSetup();
    ASSERT_NE(editor, nullptr);
    QTabBar* tabs = editor->tbsSection();
    editor->window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() != nullptr; }));
    const QString style = styleName(GetParam());
    for (int mode = 0; mode < editor->cmbMeasurementMode()->count(); ++mode) {
        if (mode > 0) {
            click(tabs, tabs->tabRect(0).center());
            // The mode box takes the focus; Down chooses the next mode.  The
            // step mode it locks and the mode itself are reported, each in
            // its own box.
            QComboBox* modes = editor->cmbMeasurementMode();
            modes->setFocus();
            ModalView stepReport, modeReport;
            answerModal("OK", &stepReport);
            answerModal("OK", &modeReport);
            QTest::keyClick(modes, Qt::Key_Down);
            ASSERT_TRUE(modalsAnswered());
            EXPECT_TRUE(stepReport.text.contains("adjusted")) << stepReport.text.toStdString();
            EXPECT_TRUE(modeReport.text.contains("adjusted")) << modeReport.text.toStdString();
            ASSERT_TRUE(waitUntil([&] { return editor->cmbMeasurementMode()->currentIndex() == mode; }));
        }
        for (int tab = 0; tab < tabs->count(); ++tab) {
            click(tabs, tabs->tabRect(tab).center());
            ASSERT_TRUE(waitUntil([&] { return editor->fraScroll(tab + 1)->isVisible(); })) << tab;
            EXPECT_GE(tabs->tabRect(tab).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab)))
                << tabs->tabText(tab).toStdString();
            screenshot(&mainWindow(), QStringLiteral("h41-program-scansetup-%1-mode%2-section%3").arg(style).arg(mode).arg(tab + 1));
        }
        for (corvana::Grid* grid : {editor->gexMeasurement(), editor->gexTraces(), editor->gexLisnPhases()})
            expectCaptionsWhole(grid);
    }

    // A test standard typed in, then File > Exit: the question names the setup.
    click(tabs, tabs->tabRect(3).center());
    editor->window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() != nullptr; }));
    click(editor->txtTestStandard());
    typeText("EN 55011");
    pressKey(Qt::Key_Return);
    ModalView question;
    answerModal("No", &question);
    ASSERT_TRUE(clickMenu({"File", "Exit"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(question.text.contains("has been changed")) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains("Scan Setup")) << question.text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return endStatus() >= 0; }));
    const auto missing = clsNlsSupport::MissingTextIds();
    EXPECT_TRUE(missing.empty()) << "text id " << missing.front() << " has no English text";
}

INSTANTIATE_TEST_SUITE_P(Style, ScanSetupProgram, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

// The scan setup editor on a test engineer's road through the real program.
class ScanSetupRoad : public ScanSetupProgram {
protected:
    // Rows as a failure message shows them.
    static std::string rowsText(const std::vector<QStringList>& rows)
    {
        QStringList lines;
        for (const QStringList& row : rows)
            lines << row.join(" | ");
        return lines.join("; ").toStdString();
    }
    // A cell brought into view as a user does when the grid is narrower
    // than its columns: by the arrows of its horizontal scroll bar.
    static void scrollToCell(corvana::Grid* grid, long row, int col)
    {
        QScrollBar* bar = nullptr;
        for (QScrollBar* b : grid->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Horizontal && b->parentWidget() == grid)
                bar = b;
        for (int i = 0; i < 10 && bar && bar->isVisible() && !grid->cellRect(row, col).isValid(); ++i) {
            const bool left = grid->Columns().Item(col).Position() <= grid->FrozenColumns() + grid->horizontalColumnScroll();
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Horizontal;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.singleStep = bar->singleStep();
            option.pageStep = bar->pageStep();
            option.subControls = QStyle::SC_All;
            const QRect arrow = bar->style()->subControlRect(
                QStyle::CC_ScrollBar, &option, left ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, bar);
            click(bar, arrow.center());
        }
    }
    // A cell clicked (twice: double-clicked) once it is in view.
    static bool clickCell(corvana::Grid* grid, long row, int col, bool twice = false)
    {
        scrollToCell(grid, row, col);
        return clickGridCell(grid, row, col, twice);
    }
    // A value chosen in a cell's list: the cell opened by a double click,
    // its list dropped by a click, the entry clicked.
    static void chooseInCell(corvana::Grid* grid, long row, int col, const QString& entry)
    {
        ASSERT_TRUE(clickCell(grid, row, col, true));
        QComboBox* list = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (list = qobject_cast<QComboBox*>(grid->editorWidget())) != nullptr; }))
            << "cell " << row << ", " << col << " opened no list";
        ASSERT_TRUE(pickFromList(list, entry));
        ASSERT_TRUE(waitUntil([&] { return gridCellText(grid, row, col) == entry; }))
            << "cell " << row << ", " << col << " shows \"" << gridCellText(grid, row, col).toStdString() << "\"";
    }
    // A limit line chosen by a click on the cell's button and the path
    // typed into the open dialog.
    void chooseLimitLine(corvana::Grid* grid, long row, int col, const QString& file)
    {
        scrollToCell(grid, row, col);
        answerFileDialog(dataFolder() + file);
        ASSERT_TRUE(clickGridCellButton(grid, row, col));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return gridCellText(grid, row, col) == QFileInfo(file).completeBaseName(); }))
            << "cell " << row << ", " << col << " shows \"" << gridCellText(grid, row, col).toStdString() << "\"";
    }
    // A section (counted from 0) brought forward by a click on its tab.
    void section(frmScanSetup* editor, int tab)
    {
        QTabBar* tabs = editor->tbsSection();
        click(tabs, tabs->tabRect(tab).center());
        ASSERT_TRUE(waitUntil([&] { return editor->fraScroll(tab + 1)->isVisible(); })) << tab;
    }
};

TEST_P(ScanSetupRoad, TypedSavedReopenedAndClosedUnsaved)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    frmScanSetup* editor = newScanSetup();
    ASSERT_NE(editor, nullptr);

    // Frequency ranges typed into the new-row line below the new setup's
    // one range: start, Tab, stop, Enter.  Above 30 MHz the receiver takes
    // a wider bandwidth, and says so once.
    ASSERT_NO_FATAL_FAILURE(section(editor, 0));
    corvana::Grid* ranges = editor->gexMeasurement();
    ASSERT_EQ(ranges->RowCount(), 1);
    const std::vector<QStringList> typed = {{"30 MHz", "300 MHz"}, {"300 MHz", "1 GHz"}};
    ModalView adjusted;
    answerModal("OK", &adjusted);
    for (const QStringList& range : typed) {
        ASSERT_TRUE(clickCell(ranges, ranges->RowCount() + 1, 1));
        typeText(range[0]);
        pressKey(Qt::Key_Tab);
        typeText(range[1]);
        pressKey(Qt::Key_Return);
    }
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(adjusted.text.contains("Resolution bandwidth of range 2")) << adjusted.text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return ranges->RowCount() == 3; })) << "ranges after typing: " << ranges->RowCount();
    for (size_t r = 0; r < typed.size(); ++r) {
        EXPECT_EQ(QStringList({gridCellText(ranges, long(r + 2), 1), gridCellText(ranges, long(r + 2), 2)}), typed[r]);
    }
    // The step of the last range typed over, the middle range deleted.
    ASSERT_TRUE(clickCell(ranges, 3, 3));
    typeText("40 kHz");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gridCellText(ranges, 3, 3) == "40 kHz"; }))
        << "step shows " << gridCellText(ranges, 3, 3).toStdString();
    ASSERT_TRUE(clickCell(ranges, 2, 1));
    ASSERT_TRUE(clickMenu({"Edit", "Delete Row"}));
    ASSERT_TRUE(waitUntil([&] { return ranges->RowCount() == 2; })) << "Edit > Delete Row left " << ranges->RowCount();
    // Start, stop and step as typed; the rest as the receiver set them.
    const std::vector<QStringList> rangesExpected = {{"150 kHz", "30 MHz", "4 kHz"},
                                                     {typed[1][0], typed[1][1], "40 kHz"}};
    const std::vector<QStringList> rangesSeen = gridRows(ranges, 8);
    EXPECT_EQ(gridRows(ranges, 3), rangesExpected) << rowsText(rangesSeen);

    // Traces: a second one from the new-row line with its detectors chosen
    // from their lists, limit lines chosen by the cells' buttons, and the
    // first trace's first limit line removed by Delete in its cell (the
    // second moves up).
    ASSERT_NO_FATAL_FAILURE(section(editor, 2));
    corvana::Grid* traces = editor->gexTraces();
    ASSERT_NO_FATAL_FAILURE(chooseInCell(traces, 2, 1, "Average"));
    ASSERT_NO_FATAL_FAILURE(chooseInCell(traces, 2, 2, "CISPR-Average"));
    ASSERT_NO_FATAL_FAILURE(chooseLimitLine(traces, 1, 3, "EN 55032 Class B QP.lim"));
    ASSERT_NO_FATAL_FAILURE(chooseLimitLine(traces, 1, 4, "EN 55032 Class A QP.lim"));
    ASSERT_NO_FATAL_FAILURE(chooseLimitLine(traces, 2, 3, "EN 55032 Class B AV.lim"));
    ASSERT_TRUE(clickCell(traces, 1, 3));
    pressKey(Qt::Key_Delete);
    const std::vector<QStringList> tracesExpected = {{"Peak", "Quasi-Peak", "EN 55032 Class A QP", ""},
                                                     {"Average", "CISPR-Average", "EN 55032 Class B AV", ""}};
    ASSERT_TRUE(waitUntil([&] { return gridRows(traces, 4) == tracesExpected; }))
        << "traces show: " << rowsText(gridRows(traces, 4));

    // Saved, closed, opened again (the kind is asked first): both grids
    // show what they showed.
    const QString path = dataFolder() + "road.set";
    answerFileDialog(path);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; })) << "nothing saved in " << path.toStdString();
    EXPECT_EQ(activeDocument()->windowTitle(), "Scan Setup - road");
    ASSERT_TRUE(closeDocumentAndWait());
    expectModal([](ModalView& dialog) {
        EXPECT_FALSE(dialog.title.isEmpty());
        EXPECT_TRUE(clickItem(visibleChild<QAbstractItemView>(dialog.widget), "Scan Setup"));
    });
    answerFileDialog(path);
    ASSERT_TRUE(clickMenu({"File", "Open"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle() == "Scan Setup - road"; }))
        << "not reopened; windows: " << subWindowTitles().join(", ").toStdString();
    editor = dynamic_cast<frmScanSetup*>(activeDocument());
    ASSERT_NE(editor, nullptr);
    ranges = editor->gexMeasurement();
    traces = editor->gexTraces();
    EXPECT_EQ(gridRows(ranges, 8), rangesSeen) << rowsText(gridRows(ranges, 8));
    EXPECT_EQ(gridRows(ranges, 3), rangesExpected);
    EXPECT_EQ(gridRows(traces, 4), tracesExpected) << rowsText(gridRows(traces, 4));
    ASSERT_NO_FATAL_FAILURE(section(editor, 0));
    screenshot(&mainWindow(), "scansetup-road-reopened-ranges-" + styleName(GetParam()));
    ASSERT_NO_FATAL_FAILURE(section(editor, 2));
    screenshot(&mainWindow(), "scansetup-road-reopened-traces-" + styleName(GetParam()));

    // Edited again and closed: the save question names the setup, No
    // leaves the file as saved.
    const QByteArray saved = fileBytes(path);
    ASSERT_NO_FATAL_FAILURE(section(editor, 0));
    ASSERT_TRUE(clickCell(ranges, 1, 3));
    typeText("5 kHz");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gridCellText(ranges, 1, 3) == "5 kHz"; }));
    ModalView question;
    answerModal("No", &question);
    ASSERT_TRUE(closeDocumentAndWait());
    ASSERT_TRUE(modalsAnswered());
    EXPECT_EQ(question.title, "Scan Setup - road");
    EXPECT_EQ(question.text, "The scan setup \"Scan Setup - road\" has been changed. Do you want to save the changes?");
    EXPECT_EQ(fileBytes(path), saved);
}

// Backspace in a limit-line cell empties it as Delete does (the file goes);
// the grid's own Delete on the row header of a new setup's one range or one
// trace removes nothing, as Edit > Delete Row is greyed for it.
TEST_P(ScanSetupRoad, BackspaceDropsALimitLineAndTheLastRowsStay)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    frmScanSetup* editor = newScanSetup();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(section(editor, 2));
    corvana::Grid* traces = editor->gexTraces();
    ASSERT_NO_FATAL_FAILURE(chooseLimitLine(traces, 1, 3, "EN 55032 Class B QP.lim"));
    ASSERT_NO_FATAL_FAILURE(chooseLimitLine(traces, 1, 4, "EN 55032 Class A QP.lim"));
    ASSERT_TRUE(clickCell(traces, 1, 3));
    pressKey(Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return gridCellText(traces, 1, 3) == "EN 55032 Class A QP"; }))
        << "traces show: " << rowsText(gridRows(traces, 4));
    EXPECT_EQ(gridCellText(traces, 1, 4), "");

    for (int tab : {0, 2}) {
        ASSERT_NO_FATAL_FAILURE(section(editor, tab));
        corvana::Grid* grid = tab == 0 ? editor->gexMeasurement() : editor->gexTraces();
        ASSERT_EQ(grid->RowCount(), 1);
        const std::vector<QStringList> before = gridRows(grid, 2);
        QHeaderView* header = grid->tableView()->verticalHeader();
        click(header->viewport(), QPoint(header->width() / 2, header->sectionViewportPosition(0) + header->sectionSize(0) / 2));
        pressKey(Qt::Key_Delete);
        EXPECT_EQ(grid->RowCount(), 1) << "section " << tab;
        EXPECT_EQ(gridRows(grid, 2), before) << "section " << tab;
    }
}

INSTANTIATE_TEST_SUITE_P(Style, ScanSetupRoad, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
