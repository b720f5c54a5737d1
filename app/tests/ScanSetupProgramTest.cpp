// The scan setup editor in the real program, in each GUI style: a new setup
// from File > New, its four sections in both measurement modes (pictures
// under /tmp), every tab and column caption whole, and the save question on
// File > Exit with its text.  Every text the program asked for on the way
// is in the English catalogue.
#include "ProgramFixture.h"

#include <GridWidget.h>
#include <clsNlsSupport.h>
#include <frmScanSetup.h>
#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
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

} // namespace
