// The scan graph as a user sees it after a prescan on the simulated
// receiver: in each arrangement and size the legends and the readout band
// stay clear of the plot and the frequency labels fit under it.  With
// SCANGRAPH_PICTURES set to a folder the windows are saved there as PNG.
#include "ScanGraphFixture.h"

#include "frmMarkerSettings.h"
#include "frmYAxisScale.h"

#include <GridWidget.h>

#include <QAction>
#include <QDir>
#include <QTest>

namespace scangraph::test {
namespace {

class PictureTest : public ScanGraphFixture {
protected:
    void SetUp() override
    {
        ScanGraphFixture::SetUp();
        corvana::GridColumns& cols = realGrid.Columns();
        cols.Add(QStringLiteral("Trace")).setWidth(900);
        cols.Add(QStringLiteral("Frequency")).setWidth(1800);
        cols.Add(QStringLiteral("Level")).setWidth(1500);
        realGrid.Events().UnboundReadData = [this](long row, corvana::GridRowData& values) { host.ReadRow(row, values); };
        host.peakList = &realGrid;
        MakeGraph(RadiatedPlan());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Bind();
        Scan();
        graph->ArrangePanes(true);
    }
    void TearDown() override
    {
        graph.reset();
        ScanGraphFixture::TearDown();
    }
    void Save(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("SCANGRAPH_PICTURES");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    // What a user must be able to read, whatever the size.
    void ExpectReadable(const char* what)
    {
        if (!rec->isVisible())
            return;
        const QRect plot = rec->PlotRectPixels();
        ASSERT_GT(plot.width(), 0) << what;
        EXPECT_LE(plot.bottom() + 30, rec->height()) << what;   // room for the labels
        for (const auto& o : rec->Objects()) {
            const QRect r = rec->ObjectRectPixels(*o);
            EXPECT_FALSE(r.intersects(plot)) << what << " " << o->Id().toStdString();
            EXPECT_GE(r.top(), 0) << what << " " << o->Id().toStdString();
            // The legends stand beside the plot within the chart; the
            // readout band may reach beyond a narrow chart (its empty
            // columns of marker 3 and the receiver come last).
            if (o->Id() != QLatin1String("MARKERS")) {
                EXPECT_LE(r.right(), rec->width()) << what << " " << o->Id().toStdString();
            }
        }
    }
    corvana::Grid realGrid;
};

TEST_F(PictureTest, EveryArrangementKeepsTheReadoutsClearOfThePlot)
{
    EnableMarker(1, 50e6);
    graph->mnuMarkerToPeak_Click();
    EnableMarker(2, host.measurement->ScanValue(1200, 0));
    graph->mnuMarkerMarker_Click(0);
    graph->ArrangePanes(true);
    ExpectReadable("stacked");
    Save(&form, QStringLiteral("stacked"));
    // The measurement too, to open it in the program.
    if (const QString dir = qEnvironmentVariable("SCANGRAPH_PICTURES"); !dir.isEmpty()) {
        bool saved = false;
        host.measurement->Save(QDir(dir).filePath(QStringLiteral("prescan.dat")), true, saved);
        EXPECT_TRUE(saved);
    }

    graph->MenuItem(QStringLiteral("mnuViewSplitVertical"))->trigger();
    ExpectReadable("side by side");
    Save(&form, QStringLiteral("side-by-side"));

    graph->MenuItem(QStringLiteral("mnuViewPeakList"))->trigger();
    ExpectReadable("graph only");
    Save(&form, QStringLiteral("graph-only"));
    graph->MenuItem(QStringLiteral("mnuViewPeakList"))->trigger();
    graph->MenuItem(QStringLiteral("mnuViewScanGraph"))->trigger();
    Save(&form, QStringLiteral("list-only"));
    graph->MenuItem(QStringLiteral("mnuViewScanGraph"))->trigger();
    graph->MenuItem(QStringLiteral("mnuViewSplitHorizontal"))->trigger();

    form.resize(1, 1);   // held at the least size
    QApplication::processEvents();
    graph->ArrangePanes(true);
    EXPECT_GE(form.frameGeometry().width(), 5745 / 15);
    EXPECT_GE(form.frameGeometry().height(), 5235 / 15);
    ExpectReadable("least size");
    Save(&form, QStringLiteral("least-size"));

    form.resize(1920, 1080);
    graph->ArrangePanes(true);
    ExpectReadable("large");
    Save(&form, QStringLiteral("large"));
}

TEST_F(PictureTest, MarkersTuneZoomAndTheDialogs)
{
    EnableMarker(1, 50e6);
    graph->mnuMarkerToPeak_Click();
    EnableMarker(2, host.measurement->ScanValue(1500, 0));
    graph->mnuMarkerMarker_Click(0);
    graph->TuneToMarker();
    graph->mnuMarkerZoomIn_Click();
    graph->mnuMarkerZoomIn_Click();
    graph->Pan(1);
    ExpectReadable("zoomed");
    EXPECT_FALSE(Table("MARKERS").CellText(6, 1).isEmpty());
    EXPECT_TRUE(Table("MARKERS").CellText(2, 3).contains(QChar(0x394)) || Table("MARKERS").CellText(2, 3).contains(QLatin1Char('^')));
    Save(&form, QStringLiteral("markers-zoomed"));

    ScanGraph::SetDialogRunnerForTests([&](QDialog& d) {
        d.show();
        QApplication::processEvents();
        Save(&d, QString::fromLatin1(d.metaObject()->className()).contains(QLatin1String("Y")) ? QStringLiteral("y-axis")
                                                                                                 : d.objectName());
        return 0;
    });
    graph->MarkerSettings();
    graph->ViewYAxisScale();
}

} // namespace
} // namespace scangraph::test
