// The four table editors in the real program, in SDI and MDI: each made by
// File > New, its grid's column captions whole (pictures under /tmp), and no
// text the program asked for missing from the English catalogue.
#include "ProgramFixture.h"

#include <GridWidget.h>
#include <clsNlsSupport.h>
#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

using namespace programtest;

namespace {

class TableEditorProgram : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {};

TEST_P(TableEditorProgram, EachEditorShowsItsCaptionsWhole)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    clsNlsSupport::ClearMissingTextIds();
    for (const QString kind : {"Frequency List", "Limit Line", "Transducer Factor", "Transducer Set"}) {
        SCOPED_TRACE(kind.toStdString());
        expectModal([kind](ModalView& dialog) { clickItem(visibleChild<QAbstractItemView>(dialog.widget), kind); });
        ASSERT_TRUE(clickMenu({"File", "New"}));
        ASSERT_TRUE(modalsAnswered());
        QWidget* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            editor = activeDocument();
            return editor && editor->windowTitle().startsWith(kind);
        })) << "windows: " << subWindowTitles().join(", ").toStdString();
        auto* grid = visibleChild<corvana::Grid>(editor);
        ASSERT_NE(grid, nullptr);
        QHeaderView* header = grid->tableView()->horizontalHeader();
        for (int c = 1; c <= grid->Columns().Count(); ++c) {
            const auto& column = grid->Columns().Item(c);
            if (column.Visible() && !column.Caption().isEmpty()) {
                EXPECT_GE(header->sectionSize(c - 1), header->fontMetrics().horizontalAdvance(column.Caption()))
                    << column.Caption().toStdString();
            }
        }
        screenshot(&mainWindow(), QStringLiteral("h41-program-%1-%2").arg(styleName(GetParam()), kind).replace(' ', '-'));
    }
    const auto missing = clsNlsSupport::MissingTextIds();
    EXPECT_TRUE(missing.empty()) << "text id " << missing.front() << " has no English text";
}

INSTANTIATE_TEST_SUITE_P(Style, TableEditorProgram, ::testing::Values(GuiStyle::SDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
