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

#include <cmath>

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
        ASSERT_TRUE(runPrescan());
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

// Marker 1 on a held Right key, as X delivers it (release and press pairs
// at each repeat, not flagged as auto-repeat): from the 20th press on it
// steps 4 and more segments, where single presses step one each.
TEST_F(MeasurementProgram, AHeldArrowKeySpeedsTheMarkerUp)
{
    startScanned(GuiStyle::SDI, {960, 680});
    expectModal([](ModalView& dialog) {
        auto* grid = visibleChild<corvana::Grid>(dialog.widget);
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(clickGridCell(grid, 1, 2));
        EXPECT_TRUE(clickButton(dialog.widget, QStringLiteral("OK")));
    });
    ASSERT_TRUE(clickMenu({"Marker", "Settings"}));
    ASSERT_TRUE(modalsAnswered());
    corvana::chart::ChartControl* c = chart();
    ASSERT_NE(c, nullptr);
    // The window in front (as the window manager gives it after the dialog),
    // and a click on the empty top of the plot gives the scan graph the keys.
    mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow()));
    const QRect plot = c->PlotRectPixels();
    click(c->Widget(), QPoint(plot.right() - 3, plot.top() + 3));
    // The frequency marker 1's readout shows, in hertz.
    auto readout = [&] {
        const QStringList parts = c->Objects().Item(QStringLiteral("MARKERS")).CellText(0, 1).split(' ', Qt::SkipEmptyParts);
        if (parts.size() < 2)
            return 0.0;
        const QString unit = parts[1];
        const double scale = unit.startsWith('G') ? 1e9 : unit.startsWith('M') ? 1e6 : unit.startsWith('k') ? 1e3 : 1;
        return parts[0].toDouble() * scale;
    };
    const double f0 = readout();
    ASSERT_GT(f0, 0);
    for (int i = 0; i < 25; ++i) {
        pressKey(Qt::Key_Right);
        QTest::qWait(60);
    }
    const double f1 = readout();
    holdKey(Qt::Key_Right, 24, 33, false);   // 25 presses: 19 single steps, then 4, 4, 4, 5, 5
    const double f2 = readout();
    ASSERT_GT(f1, f0);
    // The log axis gives every segment the same share of log frequency.
    EXPECT_GT(std::log(f2 / f1), 1.4 * std::log(f1 / f0)) << f0 << " " << f1 << " " << f2;
    screenshot(&mainWindow(), QStringLiteral("measurement-held-key"));
}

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
