// The report of a measurement as a user gets it from the real program: a
// prescan, then File > Export, the report saved as RTF and read back.
#include "ProgramFixture.h"

#include <CvFactory.h>
#include <GridWidget.h>
#include <RichTextDocument.h>
#include <mdiScan.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QRegularExpression>
#include <QTableView>

using namespace programtest;

namespace {

class ReportProgram : public ProgramFixture {};

// The results table of the report heads the column of level minus limit as
// the peak list does, so that a positive value reads as over the limit, and
// shows each peak's frequency as the peak list holds it.
TEST_F(ReportProgram, ResultsTableReadsAsThePeakList)
{
    ASSERT_EQ(startProgram({GuiStyle::SDI}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    QWidget* measurement = activeDocument();
    ASSERT_TRUE(runPrescan());
    auto* peaks = visibleChild<corvana::Grid>(measurement, QStringLiteral("gexPeakList"));
    ASSERT_NE(peaks, nullptr);
    const QAbstractItemModel* model = peaks->tableView()->model();
    const int rows = model->rowCount();
    ASSERT_GT(rows, 0) << "the prescan found no peaks";
    const QString deltaHeading = model->headerData(4, Qt::Horizontal).toString();
    ASSERT_EQ(deltaHeading.toStdString(), "Delta Limit");

    const QString path = tempRoot() + QStringLiteral("/report.rtf");
    answerFileDialog(path);
    ASSERT_TRUE(clickMenu({"File", "Export"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); })) << "no report saved";

    richtext::RichTextDocument report;
    ASSERT_TRUE(report.loadFile(path));
    const QStringList lines = report.bodyText().split(u'\n');
    const qsizetype heading = lines.indexOf(
        QRegularExpression(QStringLiteral("^Frequency\tLevel\tLimit\t[^\t]*\tTrace\tComment$")));
    ASSERT_GE(heading, 0) << report.bodyText().toStdString();
    EXPECT_EQ(lines[heading].split(u'\t')[3].toStdString(), deltaHeading.toStdString());
    const auto units = cvdata::NewUnits();
    ASSERT_GT(lines.size(), heading + rows);
    for (int r = 1; r <= rows; ++r) {
        SCOPED_TRACE(r);
        const QString listed = gridCellText(peaks, r, 2);
        const QString reported = lines[heading + r].split(u'\t')[0];
        EXPECT_NEAR(units->ParseValue(reported, QStringLiteral("Hz")), units->ParseValue(listed, QStringLiteral("Hz")),
                    0.5)
            << reported.toStdString() << " against " << listed.toStdString();
    }
}

// A report is built from its measurement (the scan graph's picture drawn on
// the way, with the window's events going on): a click on the close button
// of the new report or of its measurement while it is being built is
// refused, and the report comes out whole; closed afterwards, both go.
enum class ClosedWhileBuilding { Report, Measurement };

class ReportBuilding : public ProgramFixture,
                       public ::testing::WithParamInterface<std::tuple<GuiStyle, ClosedWhileBuilding>> {};

TEST_P(ReportBuilding, ACloseClickedMeanwhileIsRefused)
{
    const auto [style, closed] = GetParam();
    ASSERT_EQ(startProgram({style}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    ASSERT_TRUE(runPrescan());
    // Saved, so that nothing but the building report could keep it open.
    answerFileDialog(dataFolder() + "Building.dat");
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return activeDocument()->windowTitle().contains("Building"); }));
    const QString measurementTitle = activeDocument()->windowTitle();
    const auto reportShown = [this] {
        for (const QString& title : subWindowTitles())
            if (title.startsWith(QStringLiteral("Report")))
                return true;
        return false;
    };
    bool clicked = false;
    when(reportShown, [&] {
        clicked = true;
        if (closed == ClosedWhileBuilding::Measurement && style != GuiStyle::SDI) {
            ASSERT_TRUE(activateDocument(measurementTitle));
        }
        ASSERT_TRUE(closeDocument());
    });
    ASSERT_TRUE(clickMenu({"File", "Print Preview"}));
    ASSERT_TRUE(waitUntil([&] { return clicked; })) << "no report window came";
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().startsWith("Report"); }))
        << "the report is not in front; windows: " << subWindowTitles().join(", ").toStdString();
    EXPECT_TRUE(subWindowTitles().contains(measurementTitle)) << subWindowTitles().join(", ").toStdString();
    EXPECT_TRUE(visibleTexts(&mainWindow()).join(" ").contains("Page: 1")) << visibleTexts(&mainWindow()).join(" | ").toStdString();
    // Built, both close as they always do.
    ASSERT_TRUE(closeDocumentAndWait());
    EXPECT_FALSE(reportShown());
}

INSTANTIATE_TEST_SUITE_P(Style, ReportBuilding,
                         ::testing::Combine(::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                                            ::testing::Values(ClosedWhileBuilding::Report,
                                                              ClosedWhileBuilding::Measurement)),
                         [](const auto& info) {
                             return (styleName(std::get<0>(info.param))
                                     + (std::get<1>(info.param) == ClosedWhileBuilding::Report ? "Report" : "Measurement"))
                                 .toStdString();
                         });

} // namespace
