// The table editors on a test engineer's road through the real program, in
// each GUI style: each made by File > New, rows entered into its real grid
// with Enter between them (typed, picked from a cell's list, or a file chosen
// through a cell's button), a cell edited, a row deleted, saved with Save As,
// closed, opened again and compared with what was entered; then edited again
// and closed with the changes unsaved (the question has its title and text).
#include "ProgramFixture.h"

#include <GridWidget.h>
#include <frmScanSetup.h>
#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <gtest/gtest-spi.h>

using namespace programtest;

namespace {

// How a user gives a cell its value.
enum class Entry {
    Typed,    // the text typed into the cell
    Picked,   // the entry of that text picked from the cell's list
    File,     // the demo data's file of that name chosen through the cell's button
};

struct EditorCase {
    const char* kind;        // the New dialog's item and the caption's start
    const char* file;        // saved under this name in the data folder
    std::vector<Entry> entries;      // how each column (by index) takes its value
    std::vector<QStringList> rows;   // entered cell by cell (Tab between cells)
    long editRow;
    int editCol;
    const char* editText;
    long deleteRow;
};

void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.kind; }

// What a cell shows of what was entered: a file by its name up to the first dot.
QString shownAs(Entry entry, const QString& entered)
{
    return entry == Entry::File ? entered.section(QLatin1Char('.'), 0, 0) : entered;
}

constexpr Entry T = Entry::Typed;

const EditorCase kEditors[] = {
    {"Limit Line", "road.lim", {T, T}, {{"150 kHz", "66"}, {"500 kHz", "56"}, {"5 MHz", "56"}, {"30 MHz", "60"}}, 2, 2,
     "57", 3},
    {"Transducer Factor", "road.tdf", {T, T}, {{"9 kHz", "10"}, {"150 kHz", "1"}, {"1 MHz", "0.5"}, {"30 MHz", "2"}},
     1, 2, "11", 3},
    {"Frequency List", "road.pkl", {T, Entry::Picked},
     {{"150 kHz", "Peak"}, {"500 kHz", "Average"}, {"5 MHz", "Quasi-Peak"}, {"30 MHz", "RMS"}}, 2, 2, "Peak", 3},
    {"Transducer Set", "road.tds", {T, T, Entry::File},
     {{"9 kHz", "30 MHz", "LISN.tdf"}, {"30 MHz", "300 MHz", "Antenna with cable.tdf"},
      {"300 MHz", "1 GHz", "Antenna with cable.tdf"}},
     1, 2, "20 MHz", 2},
};

class EditorRoad : public ProgramFixture, public ::testing::WithParamInterface<std::tuple<GuiStyle, EditorCase>> {
protected:
    GuiStyle style() const { return std::get<0>(GetParam()); }
    const EditorCase& editor() const { return std::get<1>(GetParam()); }

    // The value entered into the current cell, opened for editing, as a
    // user gives it: typed; picked from the list the cell's box drops down;
    // or the file chosen in the dialog of the cell's button.
    void enter(corvana::Grid* grid, long row, int col, const QString& value)
    {
        switch (editor().entries[size_t(col - 1)]) {
        case Entry::Typed:
            typeText(value);
            break;
        case Entry::Picked: {
            const QPointer<QComboBox> box = qobject_cast<QComboBox*>(grid->editorWidget());
            ASSERT_TRUE(box) << "cell " << row << ", " << col << " shows no list box";
            ASSERT_TRUE(pickFromList(box, value));
            break;
        }
        case Entry::File:
            answerFileDialog(dataFolder() + value);
            ASSERT_TRUE(clickGridCellButton(grid, row, col));
            ASSERT_TRUE(modalsAnswered());
            break;
        }
    }

    // A cell changed: a click on it, the value, and Enter after typed text.
    void changeCell(corvana::Grid* grid, long row, int col, const QString& value)
    {
        ASSERT_TRUE(clickGridCell(grid, row, col));
        ASSERT_NO_FATAL_FAILURE(enter(grid, row, col, value));
        if (editor().entries[size_t(col - 1)] == Entry::Typed)
            pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return sameValue(shownAs(editor().entries[size_t(col - 1)], value),
                                                     gridCellText(grid, row, col)); }))
            << "cell " << row << ", " << col << " shows \"" << gridCellText(grid, row, col).toStdString()
            << "\" after " << value.toStdString();
    }

    // Save As, the path typed into the file dialog; the caption names the file.
    void saveAs(const QString& path)
    {
        answerFileDialog(path);
        ASSERT_TRUE(clickMenu({"File", "Save As"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; })) << "nothing saved in " << path.toStdString();
    }
};

TEST_P(EditorRoad, TypedSavedReopenedAndClosedUnsaved)
{
    ASSERT_EQ(startProgram({style()}), -1);
    const EditorCase& c = editor();
    const QString kind = QString::fromLatin1(c.kind);
    QWidget* window = newDocument(kind);
    ASSERT_TRUE(window);
    auto* grid = visibleChild<corvana::Grid>(window);
    ASSERT_TRUE(grid);
    const int columns = int(c.rows.front().size());

    // Rows entered on the new-row line: cell by cell with Tab, Enter ends the row.
    for (size_t r = 0; r < c.rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        ASSERT_TRUE(clickGridCell(grid, long(r + 1), 1));
        for (int col = 1; col <= columns; ++col) {
            if (col > 1)
                pressKey(Qt::Key_Tab);
            ASSERT_NO_FATAL_FAILURE(enter(grid, long(r + 1), col, c.rows[r][col - 1]));
        }
        pressKey(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == long(c.rows.size()); }))
        << "rows after entering: " << grid->RowCount();
    const std::vector<QStringList> typed = gridRows(grid, columns);

    // A cell edited, a row deleted.
    ASSERT_NO_FATAL_FAILURE(changeCell(grid, c.editRow, c.editCol, c.editText));
    const QString edited = gridCellText(grid, c.editRow, c.editCol);
    EXPECT_NE(edited, typed[size_t(c.editRow - 1)][c.editCol - 1]) << "the edit did not change the cell";
    const QStringList deleted = gridRows(grid, columns)[size_t(c.deleteRow - 1)];
    // The current cell always stands open for editing (a row header's
    // click too), so Delete empties its text: the window offers Edit >
    // Delete Row for the row of the current cell.
    ASSERT_TRUE(clickGridCell(grid, c.deleteRow, 1));
    ASSERT_TRUE(clickMenu({"Edit", "Delete Row"}));
    ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == long(c.rows.size()) - 1; }))
        << "Edit > Delete Row left " << grid->RowCount() << " rows";
    const std::vector<QStringList> seen = gridRows(grid, columns);
    for (const QStringList& row : seen)
        EXPECT_NE(row, deleted);

    // Saved, closed, opened again: the grid shows the same values.
    const QString path = dataFolder() + c.file;
    ASSERT_NO_FATAL_FAILURE(saveAs(path));
    const QString name = QFileInfo(path).completeBaseName();
    EXPECT_TRUE(activeDocument()->windowTitle().endsWith(" - " + name)) << activeDocument()->windowTitle().toStdString();
    ASSERT_TRUE(closeDocumentAndWait());
    // File > Open asks for the kind first, as File > New does.
    expectModal([kind](ModalView& dialog) {
        EXPECT_FALSE(dialog.title.isEmpty());
        EXPECT_TRUE(clickItem(visibleChild<QAbstractItemView>(dialog.widget), kind));
    });
    answerFileDialog(path);
    ASSERT_TRUE(clickMenu({"File", "Open"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().endsWith(" - " + name); }))
        << "not reopened; windows: " << subWindowTitles().join(", ").toStdString();
    grid = visibleChild<corvana::Grid>(activeDocument());
    ASSERT_TRUE(grid);
    screenshot(&mainWindow(), QString("editor-road-" + styleName(style()) + "-" + kind).replace(' ', '-'));
    EXPECT_EQ(gridRows(grid, columns), seen);
    // What was entered, with the edit and without the deleted row.
    std::vector<QStringList> expected = c.rows;
    expected[size_t(c.editRow - 1)][c.editCol - 1] = QString::fromLatin1(c.editText);
    expected.erase(expected.begin() + (c.deleteRow - 1));
    ASSERT_EQ(grid->RowCount(), long(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
        for (int col = 1; col <= columns; ++col) {
            const QString want = shownAs(c.entries[size_t(col - 1)], expected[r][col - 1]);
            EXPECT_TRUE(sameValue(want, gridCellText(grid, long(r + 1), col)))
                << "row " << r + 1 << ", column " << col << ": entered " << want.toStdString() << ", shown "
                << gridCellText(grid, long(r + 1), col).toStdString();
        }

    // Edited again and closed: the save question, answered No; the file stays.
    const QByteArray savedBytes = fileBytes(path);
    ASSERT_NO_FATAL_FAILURE(changeCell(grid, 1, columns, c.rows[1][columns - 1]));
    ModalView question;
    answerModal("No", &question);
    ASSERT_TRUE(closeDocumentAndWait());
    ASSERT_TRUE(modalsAnswered());
    EXPECT_FALSE(question.title.isEmpty());
    EXPECT_TRUE(question.text.contains(name)) << question.text.toStdString();
    EXPECT_EQ(fileBytes(path), savedBytes);
}

INSTANTIATE_TEST_SUITE_P(Style, EditorRoad,
                         ::testing::Combine(::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                                            ::testing::ValuesIn(kEditors)),
                         [](const auto& info) {
                             QString kind = QString::fromLatin1(std::get<1>(info.param).kind);
                             return (styleName(std::get<0>(info.param)) + kind.remove(' ')).toStdString();
                         });

// A step that awaits a file dialog where the program shows a box instead
// fails at once, names the box and closes it, so the road goes on instead of
// waiting inside the box until the test's time runs out: Save As of a
// frequency list without points shows why the list is not valid, no dialog.
class EditorRoadSteps : public ProgramFixture {};

TEST_F(EditorRoadSteps, AFileDialogAwaitedWhereABoxShowsFailsAndClosesTheBox)
{
    ASSERT_EQ(startProgram({GuiStyle::SDI}), -1);
    QWidget* window = newDocument(QStringLiteral("Frequency List"));
    ASSERT_TRUE(window);
    const QString path = dataFolder() + "never.pkl";
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        answerFileDialog(path);
        clickMenu({"File", "Save As"});
        modalsAnswered();
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string failure = failures.GetTestPartResult(0).message();
    ASSERT_EQ(modalsSeen().size(), 2u);   // the New dialog, then the box
    const ModalView& box = modalsSeen().back();
    EXPECT_EQ(box.title, window->windowTitle());
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_NE(failure.find("expected a file dialog"), std::string::npos) << failure;
    EXPECT_NE(failure.find(box.title.toStdString()), std::string::npos) << failure;
    EXPECT_NE(failure.find(box.text.toStdString()), std::string::npos) << failure;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The program goes on: the list takes a point.
    auto* grid = visibleChild<corvana::Grid>(window);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(clickGridCell(grid, 1, 1));
    typeText("1 MHz");
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return grid->RowCount() == 1; }));
}

// Keys typed right after a menu command reach the window in front, as they
// do for a user: the closed menu's window does not keep the keyboard.
TEST_F(EditorRoadSteps, KeysRightAfterAMenuCommandReachTheGrid)
{
    ASSERT_EQ(startProgram({GuiStyle::SDI}), -1);
    QWidget* window = newDocument(QStringLiteral("Limit Line"));
    ASSERT_TRUE(window);
    auto* grid = visibleChild<corvana::Grid>(window);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(clickGridCell(grid, 1, 1));
    typeText("1 MHz");
    pressKey(Qt::Key_Tab);
    typeText("60");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == 1; }));
    ASSERT_TRUE(clickGridCell(grid, 1, 1));
    ASSERT_TRUE(clickMenu({"Edit", "Insert Row"}));
    ASSERT_TRUE(clickGridCell(grid, 1, 1));
    typeText("500 kHz");
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return gridCellText(grid, 1, 1) == "500 kHz"; }))
        << "row 1 shows " << gridRows(grid, 2).front().join(" | ").toStdString();
}

} // namespace
