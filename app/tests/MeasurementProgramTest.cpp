// The measurement window and its scan graph in the real program, as a test
// engineer meets them: the window at 960 x 680 and large, panes stacked and
// side by side, with two markers and a reference trace; two measurement
// windows on the one receiver (MDI).  Every step is a user's input; every
// check is what a user sees.
#include "ProgramFixture.h"

#include <Chart.h>
#include <GridWidget.h>
#include <mdiScan.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>

using namespace programtest;

namespace {

class MeasurementProgram : public ProgramFixture {
protected:
    // The program in a style, its main window at a size, the measurement
    // start-up opened scanned to the end.
    void startScanned(GuiStyle style, QSize size)
    {
        ASSERT_EQ(startProgram({style}), -1) << "start-up ended the program";
        mainWindow().showNormal();
        mainWindow().resize(size);
        ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
        if (auto* sub = qobject_cast<QMdiSubWindow*>(activeDocument()->parentWidget()))
            sub->showMaximized();
        ASSERT_TRUE(clickMenu({"Scan", "Start"}));
        ASSERT_TRUE(waitUntil([&] { return scanEnded(); }, 60000)) << "the prescan did not end";
    }
    bool scanEnded() const
    {
        QWidget* doc = activeDocument();
        const QAction* start = doc ? doc->findChild<QAction*>(QStringLiteral("mnuScanStart")) : nullptr;
        return start && start->isEnabled();
    }
    // Markers 1 and 2 switched on in Marker > Settings, marker 1 on the
    // highest peak and marker 2 three peaks lower; the trace copied to the
    // reference.
    void twoMarkersAndAReference()
    {
        ASSERT_TRUE(clickMenu({"Scan", "Copy Trace To Reference"}));
        expectModal([](ModalView& dialog) {
            auto* grid = visibleChild<corvana::Grid>(dialog.widget);
            ASSERT_NE(grid, nullptr);
            EXPECT_TRUE(clickGridCell(grid, 1, 2));
            EXPECT_TRUE(clickGridCell(grid, 2, 2));
            EXPECT_TRUE(clickButton(dialog.widget, QStringLiteral("OK")));
        });
        ASSERT_TRUE(clickMenu({"Marker", "Settings"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(clickMenu({"Marker", "Marker 1"}));
        ASSERT_TRUE(clickMenu({"Marker", "To Peak"}));
        ASSERT_TRUE(clickMenu({"Marker", "Marker 2"}));
        ASSERT_TRUE(clickMenu({"Marker", "To Peak"}));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(clickMenu({"Marker", "Next Peak"}));
    }
    corvana::chart::ChartControl* chart() const
    {
        QWidget* doc = activeDocument();
        return doc ? dynamic_cast<corvana::chart::ChartControl*>(doc->findChild<QWidget*>(QStringLiteral("daxChart")))
                   : nullptr;
    }
    // What the chart shows: a plot of at least a usable size, and the text
    // tables that show lying whole inside the chart, none over the plot.
    void expectWholePlotAndTables(const QString& name)
    {
        corvana::chart::ChartControl* c = chart();
        ASSERT_NE(c, nullptr);
        QApplication::processEvents();
        const QRect plot = c->PlotRectPixels();
        const QRect control(QPoint(0, 0), c->ControlSize());
        EXPECT_GE(plot.width(), 200) << name.toStdString();
        EXPECT_GE(plot.height(), 120) << name.toStdString();
        for (const auto& o : c->Objects()) {
            const QRect r = c->ObjectRectPixels(*o);
            if (r.isEmpty())
                continue;
            EXPECT_TRUE(control.contains(r)) << name.toStdString() << " " << o->Id().toStdString();
            EXPECT_FALSE(r.intersects(plot.adjusted(1, 1, -1, -1))) << name.toStdString() << " " << o->Id().toStdString();
        }
        screenshot(&mainWindow(), name);
    }
};

struct Look {
    GuiStyle style;
    QSize size;
    const char* name;
};

class MeasurementLooks : public MeasurementProgram, public ::testing::WithParamInterface<Look> {};

// Stacked and side by side, a whole plot with whole legends and readouts.
TEST_P(MeasurementLooks, PlotLegendsAndReadoutsStayWhole)
{
    const Look look = GetParam();
    startScanned(look.style, look.size);
    twoMarkersAndAReference();
    expectWholePlotAndTables(QStringLiteral("measurement-%1-stacked").arg(look.name));
    ASSERT_TRUE(clickMenu({"View", "Split Vertical"}));
    expectWholePlotAndTables(QStringLiteral("measurement-%1-side").arg(look.name));
}

INSTANTIATE_TEST_SUITE_P(Window, MeasurementLooks,
                         ::testing::Values(Look{GuiStyle::SDI, {960, 680}, "sdi-960"},
                                           Look{GuiStyle::MDI, {960, 680}, "mdi-960"},
                                           Look{GuiStyle::SDI, {1920, 1080}, "sdi-large"},
                                           Look{GuiStyle::MDI, {1920, 1080}, "mdi-large"}),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param.name).replace('-', '_').toStdString();
                         });

} // namespace
