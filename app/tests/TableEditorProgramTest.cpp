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
        QWidget* editor = newDocument(kind);
        ASSERT_NE(editor, nullptr);
        auto* grid = visibleChild<corvana::Grid>(editor);
        ASSERT_NE(grid, nullptr);
        expectCaptionsWhole(grid);
        screenshot(&mainWindow(), QStringLiteral("h41-program-%1-%2").arg(styleName(GetParam()), kind).replace(' ', '-'));
    }
    const auto missing = clsNlsSupport::MissingTextIds();
    EXPECT_TRUE(missing.empty()) << "text id " << missing.front() << " has no English text";
}

INSTANTIATE_TEST_SUITE_P(Style, TableEditorProgram, ::testing::Values(GuiStyle::SDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
