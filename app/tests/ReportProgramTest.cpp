// The report of a measurement as a user gets it from the real program: a
// prescan, then File > Export, the report saved as RTF and read back.
#include "ProgramFixture.h"

#include <Chart.h>
#include <CvFactory.h>
#include <GridWidget.h>
#include <RichTextDocument.h>
#include <mdiScan.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

using namespace programtest;

namespace {

// Steps a user takes on the way to a report.
class ReportSteps : public ProgramFixture {
protected:
    // File > Page Setup, the page of tab `tab` shown; `steps` act on the
    // dialog and close it.
    void pageSetup(int tab, const std::function<void(QWidget* dialog)>& steps)
    {
        expectModal([&](ModalView& dialog) {
            auto* tabs = visibleChild<QTabWidget>(dialog.widget, QStringLiteral("tabGroup"));
            ASSERT_NE(tabs, nullptr);
            click(tabs->tabBar(), tabs->tabBar()->tabRect(tab).center());
            ASSERT_TRUE(waitUntil([&] { return tabs->currentIndex() == tab; }));
            steps(dialog.widget);
        });
        ASSERT_TRUE(clickMenu({"File", "Page Setup"}));
        ASSERT_TRUE(modalsAnswered());
    }
    // File > Export into a file of the temporary folder; its path, or an
    // empty one (with a failure) when nothing was saved.
    QString exportReport(const QString& name = QStringLiteral("report.rtf"))
    {
        const QString path = tempRoot() + u'/' + name;
        answerFileDialog(path);
        if (!clickMenu({"File", "Export"}) || !modalsAnswered())
            return {};
        if (!waitUntil([&] { return QFile::exists(path); })) {
            ADD_FAILURE() << "no report saved";
            return {};
        }
        return path;
    }
    // Page Setup > Report Composition: a graph of a fixed height.
    void fixGraphHeight(const QString& centimetres)
    {
        pageSetup(3, [&](QWidget* d) {
            QWidget* fixed = d->findChild<QWidget*>(QStringLiteral("optFixed"));
            ASSERT_TRUE(fixed && waitUntil([&] { return shown(fixed); }));
            click(fixed, QPoint(6, fixed->height() / 2));
            pressKey(Qt::Key_A, Qt::ControlModifier);
            typeText(centimetres);
            ASSERT_TRUE(clickButton(d, QStringLiteral("OK")));
        });
    }
};

class ReportProgram : public ReportSteps {};

// The results table of the report heads the column of level minus limit as
// the peak list does, so that a positive value reads as over the limit, and
// shows each peak's frequency as the peak list holds it.
TEST_F(ReportProgram, ResultsTableReadsAsThePeakList)
{
    ASSERT_EQ(startProgram({GuiStyle::SDI}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    QWidget* measurement = activeDocument();
    ASSERT_TRUE(runPrescan());
    // Frequencies taken from a list have no level yet, and no delta.
    answerFileDialog(dataFolder() + "Demo frequencies.pkl");
    ASSERT_TRUE(clickMenu({"Analyse", "Import from Frequency List"}));
    ASSERT_TRUE(modalsAnswered());
    auto* peaks = visibleChild<corvana::Grid>(measurement, QStringLiteral("gexPeakList"));
    ASSERT_NE(peaks, nullptr);
    const QAbstractItemModel* model = peaks->tableView()->model();
    const int rows = model->rowCount();
    ASSERT_GT(rows, 0) << "the prescan found no peaks";
    const QString deltaHeading = model->headerData(4, Qt::Horizontal).toString();
    ASSERT_EQ(deltaHeading.toStdString(), "Delta Limit");

    const QString path = exportReport();
    ASSERT_FALSE(path.isEmpty());

    richtext::RichTextDocument report;
    ASSERT_TRUE(report.loadFile(path));
    const QStringList lines = report.bodyText().split(u'\n');
    const qsizetype heading = lines.indexOf(
        QRegularExpression(QStringLiteral("^Frequency\tLevel\tLimit\t[^\t]*\tTrace\tComment$")));
    ASSERT_GE(heading, 0) << report.bodyText().toStdString();
    EXPECT_EQ(lines[heading].split(u'\t')[3].toStdString(), deltaHeading.toStdString());
    const auto units = cvdata::NewUnits();
    ASSERT_GT(lines.size(), heading + rows);
    int withoutFinal = 0;
    for (int r = 1; r <= rows; ++r) {
        SCOPED_TRACE(r);
        const QStringList cells = lines[heading + r].split(u'\t');
        ASSERT_GE(cells.size(), 4) << lines[heading + r].toStdString();
        const QString listed = gridCellText(peaks, r, 2);
        EXPECT_NEAR(units->ParseValue(cells[0], QStringLiteral("Hz")), units->ParseValue(listed, QStringLiteral("Hz")),
                    0.5)
            << cells[0].toStdString() << " against " << listed.toStdString();
        // Level, limit and delta as the peak list shows them: a value with
        // its unit, or nothing at all where the list has none.
        for (int c = 1; c <= 3; ++c) {
            const QString inList = gridCellText(peaks, r, c + 2).trimmed();
            const QString reported = cells[c].trimmed();
            if (inList.isEmpty()) {
                EXPECT_EQ(reported.toStdString(), "") << "column " << c;
            } else {
                EXPECT_NEAR(reported.section(u' ', 0, 0).toDouble(), inList.section(u' ', 0, 0).toDouble(), 0.051)
                    << reported.toStdString() << " against " << inList.toStdString();
                EXPECT_TRUE(reported.contains(QRegularExpression(QStringLiteral("^-?[0-9.]+ dB"))))
                    << reported.toStdString();
            }
        }
        withoutFinal += gridCellText(peaks, r, 5).trimmed().isEmpty() ? 1 : 0;
    }
    EXPECT_GT(withoutFinal, 0) << "every peak has a delta: the empty case is not seen";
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

// The saved report keeps its pages in a word processor: a page break after
// a table is written in a form word processors honour (one that follows
// the table's last row directly, the word processor drops), and the report
// breaks into pages there as here (measured once in the word processor on
// the report this test saves: 3 pages, the scan settings starting page 2
// and the peak list page 3).  Printed, it is titled with its name.
class SavedReport : public ReportSteps, public ::testing::WithParamInterface<GuiStyle> {};

TEST_P(SavedReport, KeepsItsPagesInAWordProcessorAndPrintsUnderItsName)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    answerFileDialog(dataFolder() + "Hall 3.dat");
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return activeDocument()->windowTitle().contains("Hall 3"); }));
    const QString measurement = activeDocument()->windowTitle();
    // Page Setup > Report Composition: a new page after the test information.
    pageSetup(3, [&](QWidget* d) {
        auto* include = d->findChild<QListWidget*>(QStringLiteral("lstInclude"));
        ASSERT_TRUE(include && waitUntil([&] { return shown(include); }));
        QListWidgetItem* afterTestInfo = include->item(1);
        ASSERT_NE(afterTestInfo, nullptr);
        ASSERT_EQ(afterTestInfo->checkState(), Qt::Unchecked);
        click(include->viewport(), include->visualItemRect(afterTestInfo).center());
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return afterTestInfo->checkState() == Qt::Checked; }));
        ASSERT_TRUE(clickButton(d, QStringLiteral("OK")));
    });

    const QString path = exportReport();
    ASSERT_FALSE(path.isEmpty());
    const QByteArray rtf = fileBytes(path);
    richtext::RichTextDocument report;
    ASSERT_TRUE(report.loadFile(path));
    // The word processor's pages of this report: the test information, the
    // scan settings with the graph, the peak list.
    EXPECT_EQ(report.pageCount(), 3);
    EXPECT_EQ(report.positionOf(report.find(QStringLiteral("Scan Settings"))).page, 1);
    EXPECT_EQ(report.positionOf(report.find(QStringLiteral("Prescan Peaks"))).page, 2);
    // Each \page: the nearest paragraph or row end before it is a paragraph's.
    const QString text = QString::fromLatin1(rtf);
    const auto lastWord = [&](const char* word, qsizetype before) {
        return text.left(before).lastIndexOf(QRegularExpression(QStringLiteral("\\\\%1(?![a-z])").arg(word)));
    };
    int breaks = 0;
    for (auto it = QRegularExpression(QStringLiteral("\\\\page(?![a-z])")).globalMatch(text); it.hasNext(); ++breaks) {
        const qsizetype at = it.next().capturedStart();
        EXPECT_GT(lastWord("par", at), lastWord("row", at))
            << "a page break right after a table: " << text.mid(std::max<qsizetype>(0, at - 80), 100).toStdString();
    }
    EXPECT_GT(breaks + rtf.count("\\pagebb"), 0) << "the report has no page break";

    ASSERT_TRUE(clickMenu({"File", "Print"}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(pdfFile()) && QFile(pdfFile()).size() > 0; }, 20000))
        << "nothing printed";
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdfFile()});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString title = QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
                              .match(QString::fromUtf8(info.readAllStandardOutput()))
                              .captured(1)
                              .trimmed();
    EXPECT_EQ(title.toStdString(), ("Report " + measurement).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Style, SavedReport, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

// The scan graph of a report stands within the text's width, whatever the
// size of its window (it was drawn 7 twips wider than the text, and a wide
// window's legend ran past the right margin).
class ReportGraph : public ReportSteps, public ::testing::WithParamInterface<GuiStyle> {};

TEST_P(ReportGraph, StandsWithinTheTextWidth)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    fixGraphHeight(QStringLiteral("12"));

    const QString path = exportReport();
    ASSERT_FALSE(path.isEmpty());
    richtext::RichTextDocument report;
    ASSERT_TRUE(report.loadFile(path));
    const int textWidth = report.pageSetup().bodyWidth();
    const QRegularExpressionMatch picture =
        QRegularExpression(QStringLiteral("\\\\pict\\S*\\\\picw([0-9]+)\\\\pich([0-9]+)\\\\picwgoal([0-9]+)\\\\pichgoal([0-9]+)"))
            .match(QString::fromLatin1(fileBytes(path)));
    ASSERT_TRUE(picture.hasMatch()) << "no scan graph in the report";
    const double w = picture.captured(3).toDouble(), h = picture.captured(4).toDouble();
    EXPECT_LE(w, textWidth);
    EXPECT_GE(w, textWidth - 15) << "the graph is to fill the text's width";
    // Its proportions kept: 17 cm wide and 12 cm high as drawn.
    EXPECT_NEAR(h / w, picture.captured(2).toDouble() / picture.captured(1).toDouble(), 0.002);
    EXPECT_NEAR(picture.captured(2).toDouble() / picture.captured(1).toDouble(), 12.0 / 17.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Style, ReportGraph, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

// The report's scan graph is laid out for the picture's own size (the
// text's width, the height Page Setup gives), whatever the size of the
// measurement window: a narrow window and a wide one give the same picture,
// and the legends stand in it whole, as a wide window shows them.  (A wide
// window's graph was squeezed into the picture, its legends cramped or cut
// at the right edge.)
struct WindowSize {
    const char* name;
    QSize main;       // the main window, shown normal
    QSize document;   // an MDI document window, shown normal; empty: maximised
    int chartMin, chartMax; // the chart's width it gives
    bool wide;        // shows the legends whole (they are read from the screen);
                      // else too narrow for them: they give way on the screen
};

class ReportGraphPicture : public ReportSteps, public ::testing::WithParamInterface<GuiStyle> {
protected:
    QWidget* chartWidget() const { return m_measurement->findChild<QWidget*>(QStringLiteral("daxChart")); }
    corvana::chart::ChartControl* chart() const { return dynamic_cast<corvana::chart::ChartControl*>(chartWidget()); }

    // The windows sized as a user sizes them (the frame, an MDI window's
    // own frame or its maximise), until the chart shows at its new width.
    void setWindowSize(const WindowSize& size)
    {
        mainWindow().showNormal();
        mainWindow().resize(size.main);
        if (GetParam() == GuiStyle::MDI) {
            auto* sub = qobject_cast<QMdiSubWindow*>(m_measurement->parentWidget());
            ASSERT_NE(sub, nullptr);
            if (size.document.isEmpty()) {
                sub->showMaximized();
            } else {
                sub->showNormal();
                sub->resize(size.document);
            }
        }
        ASSERT_TRUE(waitUntil([&] {
            const int w = chartWidget()->width();
            return chartWidget()->isVisible() && w >= size.chartMin && w <= size.chartMax;
        })) << size.name << ": chart " << chartWidget()->width() << " wide";
    }

    // The PNG picture of the saved report.
    static QImage pictureOf(const QString& rtfPath)
    {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\\\pict\\\\pngblip[^ ]* ([0-9a-f\\r\\n]+)\\}"))
                                              .match(QString::fromLatin1(fileBytes(rtfPath)));
        if (!m.hasMatch())
            return {};
        return QImage::fromData(QByteArray::fromHex(m.captured(1).toLatin1()), "PNG").convertToFormat(QImage::Format_RGB32);
    }

    // A legend table from its left edge to the end of its longest text (its
    // box may end a few pixels further on or nearer, as its history had it).
    static QImage textsOf(const QImage& legend)
    {
        const QImage t = legend.convertToFormat(QImage::Format_RGB32);
        const QList<QRgb> boxColours{qRgb(255, 255, 255), qRgb(254, 255, 255), qRgb(128, 128, 128)};
        int end = 0;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 1; x < t.width(); ++x)
                if (!boxColours.contains(t.pixel(x, y) | 0xff000000u))
                    end = std::max(end, x + 1);
        return t.copy(0, 0, end, t.height());
    }

    // Where `part` stands in `picture` pixel for pixel, if anywhere.
    static std::optional<QPoint> find(const QImage& picture, const QImage& part)
    {
        const QImage p = part.convertToFormat(QImage::Format_RGB32);
        const size_t rowBytes = 4 * size_t(p.width());
        for (int y = 0; y + p.height() <= picture.height(); ++y)
            for (int x = 0; x + p.width() <= picture.width(); ++x) {
                bool same = true;
                for (int r = 0; r < p.height() && same; ++r)
                    same = std::memcmp(picture.constScanLine(y + r) + 4 * x, p.constScanLine(r), rowBytes) == 0;
                if (same)
                    return QPoint(x, y);
            }
        return std::nullopt;
    }

    QPointer<QWidget> m_measurement;
};

TEST_P(ReportGraphPicture, IsLaidOutForItsOwnSizeWhateverTheWindow)
{
    const GuiStyle style = GetParam();
    ASSERT_EQ(startProgram({style}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    m_measurement = activeDocument();
    const QString measurement = m_measurement->windowTitle();
    fixGraphHeight(QStringLiteral("12"));
    ASSERT_TRUE(runPrescan());

    const std::vector<WindowSize> sizes{
        style == GuiStyle::MDI ? WindowSize{"narrow", {1200, 900}, {440, 420}, 380, 470, false}
                               : WindowSize{"narrow", {480, 560}, {}, 380, 470, false},
        WindowSize{"wide", {1800, 1000}, {}, 1300, 1800, true}};
    std::vector<QImage> pictures;
    std::vector<std::pair<QString, QImage>> legends; // as the wide window shows them whole
    for (const WindowSize& size : sizes) {
        SCOPED_TRACE(size.name);
        setWindowSize(size);
        if (HasFatalFailure())
            return;
        corvana::chart::ChartControl* c = chart();
        ASSERT_NE(c, nullptr);
        if (size.wide) {
            auto whole = [&](const corvana::chart::ChartObject& o) {
                return c->ObjectRectPixels(o).height() == o.RowCount() * o.RowHeight() + 1;
            };
            const QStringList ids{"LIMIT_ID", "TDR_ID", "TRACE_ID"};
            ASSERT_TRUE(waitUntil([&] {
                return std::all_of(ids.begin(), ids.end(), [&](const QString& id) {
                    const auto* o = c->Objects().Find(id);
                    return o && whole(*o);
                });
            })) << "the wide window does not show its legends whole";
            const QImage shown = chartWidget()->grab().toImage();
            for (const QString& id : ids) {
                legends.emplace_back(id, textsOf(shown.copy(c->ObjectRectPixels(*c->Objects().Find(id)))));
                ASSERT_GT(legends.back().second.width(), 20) << id.toStdString() << " shows no text";
            }
        } else {
            ASSERT_TRUE(waitUntil([&] {
                const auto* o = c->Objects().Find(QStringLiteral("LIMIT_ID"));
                return o && (!o->Visible() || o->SizeMode() != 4);
            })) << "the narrow window shows its legends at their whole width";
        }
        const QString path = exportReport(QStringLiteral("report-%1.rtf").arg(size.name));
        ASSERT_FALSE(path.isEmpty());
        pictures.push_back(pictureOf(path));
        ASSERT_FALSE(pictures.back().isNull()) << "no scan graph picture in the report";
        pictures.back().save(QStringLiteral("/tmp/corvana-report-graph-%1-%2.png").arg(styleName(style), size.name));
        ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle() == measurement; }))
            << "the measurement is not in front after the export";
        // The window's graph is laid out for its window again: as wide as
        // the window (the panes stacked).
        EXPECT_TRUE(waitUntil([&] { return chartWidget()->width() == m_measurement->width(); }))
            << chartWidget()->width() << " in " << m_measurement->width();
    }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[0] == pictures[1])
        << "the picture depends on the window's size; see /tmp/corvana-report-graph-" << styleName(style).toStdString()
        << "-*.png";
    for (const auto& [id, legend] : legends) {
        EXPECT_TRUE(find(pictures[1], legend).has_value()) << id.toStdString() << " is not whole in the picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Style, ReportGraphPicture, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

// Page Setup > Test Information: a special field chosen while a cell is
// being edited goes where the caret stood, and replaces what was selected
// (the marker just inserted is selected, so a second choice replaces it).
class PageSetupSpecialField : public ReportSteps, public ::testing::WithParamInterface<GuiStyle> {};

TEST_P(PageSetupSpecialField, GoesToTheCaretOfTheCellAndReplacesItsSelection)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    QStringList cellTexts;
    pageSetup(1, [&](QWidget* d) {
        auto* grid = visibleChild<corvana::Grid>(d, QStringLiteral("gexTestInformation"));
        ASSERT_TRUE(grid && waitUntil([&] { return shown(grid); })) << "the test information page did not show";
        // A click opens the cell's editor with its whole text selected.
        ASSERT_TRUE(clickGridCell(grid, 1, 2));
        typeText(QStringLiteral("Date "));
        auto* special = visibleChild<QWidget>(d, QStringLiteral("cmdSpecial"));
        auto* list = d->findChild<QListWidget*>(QStringLiteral("lstSpecial"));
        ASSERT_TRUE(special && list);
        // Down picks the first entry, Up the last one; Enter inserts it.
        for (const Qt::Key pick : {Qt::Key_Down, Qt::Key_Up}) {
            click(special);
            ASSERT_TRUE(waitUntil([&] { return list->isVisible(); })) << "the special fields did not open";
            pressKey(pick);
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
            cellTexts << gridCellText(grid, 1, 2);
        }
        ASSERT_TRUE(clickButton(d, QStringLiteral("Cancel")));
    });
    EXPECT_EQ(cellTexts.join(u'|').toStdString(), "Date #MEASDATELONG|Date #TESTSPEC");
}

INSTANTIATE_TEST_SUITE_P(Style, PageSetupSpecialField,
                         ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
