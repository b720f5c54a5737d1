// The editors on a test engineer's road through the real program, in each
// GUI style: each made by File > New, rows typed into its real grid with
// Enter between them, a cell edited, a row deleted by key, saved with
// Save As, closed, opened again and compared with what was typed; then
// edited again and closed with the changes unsaved (the question has its
// title and text).
#include "ProgramFixture.h"

#include <GridWidget.h>
#include <frmScanSetup.h>
#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTest>

using namespace programtest;

namespace {

struct EditorCase {
    const char* kind;        // the New dialog's item and the caption's start
    const char* file;        // saved under this name in the data folder
    std::vector<QStringList> rows;   // typed cell by cell (Tab between cells)
    long editRow;
    int editCol;
    const char* editText;
    long deleteRow;
};

void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.kind; }

// A shown value is the typed one when its number and unit are the same
// ("66" is shown "66.00").
bool sameValue(const QString& typed, const QString& shown)
{
    static const QRegularExpression value(QStringLiteral("^\\s*(-?[0-9.]+)\\s*(\\S*)\\s*$"));
    const auto t = value.match(typed);
    const auto s = value.match(shown);
    if (!t.hasMatch() || !s.hasMatch())
        return typed.trimmed() == shown.trimmed();
    return qFuzzyCompare(t.captured(1).toDouble(), s.captured(1).toDouble()) && t.captured(2) == s.captured(2);
}

const EditorCase kEditors[] = {
    {"Limit Line", "road.lim", {{"150 kHz", "66"}, {"500 kHz", "56"}, {"5 MHz", "56"}, {"30 MHz", "60"}}, 2, 2, "57", 3},
    {"Transducer Factor", "road.tdf", {{"9 kHz", "10"}, {"150 kHz", "1"}, {"1 MHz", "0.5"}, {"30 MHz", "2"}}, 1, 2, "11", 3},
};

class EditorRoad : public ProgramFixture, public ::testing::WithParamInterface<std::tuple<GuiStyle, EditorCase>> {
protected:
    GuiStyle style() const { return std::get<0>(GetParam()); }
    const EditorCase& editor() const { return std::get<1>(GetParam()); }


    // Every cell a user reads, row by row (the new-row line left out).
    static std::vector<QStringList> gridTexts(corvana::Grid* grid, int columns)
    {
        std::vector<QStringList> rows;
        for (long row = 1; row <= grid->RowCount(); ++row) {
            QStringList cells;
            for (int col = 1; col <= columns; ++col)
                cells << gridCellText(grid, row, col);
            rows.push_back(cells);
        }
        return rows;
    }

    // A cell typed over: a click on it, the text, Enter.
    static void typeIntoCell(corvana::Grid* grid, long row, int col, const QString& text)
    {
        ASSERT_TRUE(clickGridCell(grid, row, col));
        typeText(text);
        pressKey(Qt::Key_Return);
    }

    // Save As, the path typed into the file dialog; the caption names the file.
    void saveAs(const QString& path)
    {
        answerFileDialog(path);
        ASSERT_TRUE(clickMenu({"File", "Save As"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; })) << "nothing saved in " << path.toStdString();
    }

    // The document in front closed as a user closes it in this style.
    void closeFront(int windowsBefore)
    {
        ASSERT_TRUE(closeDocument());
        ASSERT_TRUE(waitUntil([&] { return subWindowTitles().size() == windowsBefore - 1; }))
            << "not closed; windows: " << subWindowTitles().join(", ").toStdString();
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

    // Rows typed on the new-row line: cell by cell with Tab, Enter ends the row.
    for (size_t r = 0; r < c.rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        ASSERT_TRUE(clickGridCell(grid, long(r + 1), 1));
        for (int col = 0; col < columns; ++col) {
            if (col > 0)
                pressKey(Qt::Key_Tab);
            typeText(c.rows[r][col]);
        }
        pressKey(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == long(c.rows.size()); }))
        << "rows after typing: " << grid->RowCount();
    const std::vector<QStringList> typed = gridTexts(grid, columns);
    for (size_t r = 0; r < typed.size(); ++r)
        std::cout << "typed row " << r + 1 << ": " << typed[r].join(" | ").toStdString() << std::endl;

    // A cell edited, a row deleted by its header and the Delete key.
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(grid, c.editRow, c.editCol, c.editText));
    const QString edited = gridCellText(grid, c.editRow, c.editCol);
    EXPECT_NE(edited, typed[size_t(c.editRow - 1)][c.editCol - 1]) << "the edit did not change the cell";
    const QStringList deleted = gridTexts(grid, columns)[size_t(c.deleteRow - 1)];
    // The current cell always stands open for editing (a row header's
    // click too), so Delete empties its text: the window offers Edit >
    // Delete Row for the row of the current cell.
    ASSERT_TRUE(clickGridCell(grid, c.deleteRow, 1));
    ASSERT_TRUE(clickMenu({"Edit", "Delete Row"}));
    ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == long(c.rows.size()) - 1; }))
        << "Edit > Delete Row left " << grid->RowCount() << " rows";
    const std::vector<QStringList> seen = gridTexts(grid, columns);
    for (const QStringList& row : seen)
        EXPECT_NE(row, deleted);

    // Saved, closed, opened again: the grid shows the same values.
    const QString path = dataFolder() + c.file;
    ASSERT_NO_FATAL_FAILURE(saveAs(path));
    const QString name = QFileInfo(path).completeBaseName();
    EXPECT_TRUE(activeDocument()->windowTitle().endsWith(" - " + name)) << activeDocument()->windowTitle().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeFront(subWindowTitles().size()));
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
    EXPECT_EQ(gridTexts(grid, columns), seen);
    // What was typed, with the edit and without the deleted row.
    std::vector<QStringList> expected = c.rows;
    expected[size_t(c.editRow - 1)][c.editCol - 1] = QString::fromLatin1(c.editText);
    expected.erase(expected.begin() + (c.deleteRow - 1));
    ASSERT_EQ(grid->RowCount(), long(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
        for (int col = 0; col < columns; ++col)
            EXPECT_TRUE(sameValue(expected[r][col], gridCellText(grid, long(r + 1), col + 1)))
                << "row " << r + 1 << ", column " << col + 1 << ": typed " << expected[r][col].toStdString()
                << ", shown " << gridCellText(grid, long(r + 1), col + 1).toStdString();

    // Edited again and closed: the save question, answered No; the file stays.
    const QByteArray savedBytes = fileBytes(path);
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(grid, 1, columns, c.rows[1][columns - 1]));
    ModalView question;
    answerModal("No", &question);
    ASSERT_NO_FATAL_FAILURE(closeFront(subWindowTitles().size()));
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

} // namespace
