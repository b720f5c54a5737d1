// The scan graph of a measurement window in the real program when the window
// is small: the chart of a small stacked window (about 375 x 137 pixels, as
// small as the window and its splitter go), in each style, with a reference trace beside the trace.  Every step is a user's
// input; every check is what a user sees.
#include "ProgramFixture.h"

#include <Chart.h>
#include <mdiScan.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>

using namespace programtest;

namespace {

class ScanGraphProgram : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {
protected:
    corvana::chart::ChartControl* chart() const
    {
        QWidget* doc = activeDocument();
        return doc ? dynamic_cast<corvana::chart::ChartControl*>(doc->findChild<QWidget*>(QStringLiteral("daxChart")))
                   : nullptr;
    }
    QWidget* chartWidget() const { return activeDocument()->findChild<QWidget*>(QStringLiteral("daxChart")); }

    // The splitter dragged by the mouse: pressed, moved, released.
    void dragSplitter(int dy)
    {
        QWidget* bar = activeDocument()->findChild<QWidget*>(QStringLiteral("picDrag"));
        ASSERT_NE(bar, nullptr);
        const QPoint at(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        QTest::mouseMove(bar, at + QPoint(0, dy));
        // The bar followed the pointer: it is released where it lies now.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    }

    // The window made small as a user makes it: the frame (SDI, TMDI) or
    // the document window (MDI) narrowed as far as 340 pixels of chart or
    // the window's least width, the splitter pulled up until the chart is
    // 133 pixels high.
    void makeChartSmall(GuiStyle style)
    {
        const QSize want(340, 133);
        QWidget* frame = &mainWindow();
        if (style == GuiStyle::MDI) {
            auto* sub = qobject_cast<QMdiSubWindow*>(activeDocument()->parentWidget());
            ASSERT_NE(sub, nullptr);
            sub->showNormal();
            frame = sub;
        }
        const int before = chartWidget()->width();
        frame->resize(frame->width() + want.width() - before, frame->height());
        waitUntil([&] { return chartWidget()->width() != before; }, 3000);
        for (int attempt = 0; attempt < 4 && chartWidget()->height() > want.height(); ++attempt) {
            const int height = chartWidget()->height();
            dragSplitter(want.height() - height);
            waitUntil([&] { return chartWidget()->height() != height; }, 3000);
        }
        ASSERT_LE(chartWidget()->width(), 400);
        ASSERT_LE(chartWidget()->height(), want.height() + 7); // as near as the splitter goes
    }
};

// A small stacked window shows only text tables that stand whole inside the
// chart, none over the plot or over another; the limit-line legend among them.
TEST_P(ScanGraphProgram, SmallWindowShowsWholeLegends)
{
    const GuiStyle style = GetParam();
    ASSERT_EQ(startProgram({style}), -1) << "start-up ended the program";
    mainWindow().showNormal();
    mainWindow().resize(900, 700);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    ASSERT_TRUE(runPrescan());
    ASSERT_TRUE(clickMenu({"Scan", "Copy Trace To Reference"}));
    ASSERT_TRUE(waitUntil([&] { return chart()->Objects().Find(QStringLiteral("REF_TRACE_ID")) != nullptr; }));
    makeChartSmall(style);
    if (HasFatalFailure())
        return;

    corvana::chart::ChartControl* c = chart();
    ASSERT_NE(c, nullptr);
    // What a user would find amiss: a table cut at the chart's edge, or
    // lying over the plot or another table; the limit lines' legend gone.
    auto faults = [&] {
        QStringList found;
        const QRect plot = c->PlotRectPixels();
        const QRect control(QPoint(0, 0), c->ControlSize());
        std::vector<std::pair<QString, QRect>> shown;
        for (const auto& o : c->Objects()) {
            const QRect r = c->ObjectRectPixels(*o);
            if (r.isEmpty())
                continue;
            if (!control.contains(r))
                found << QStringLiteral("%1 cut at %2+%3").arg(o->Id()).arg(r.y()).arg(r.height());
            // The legends beside the plot (the band above it draws only the
            // rows that stand above the plot's frame).
            if (o->Placement() == 0 && r.intersects(plot.adjusted(1, 1, -1, -1)))
                found << o->Id() + QStringLiteral(" over the plot");
            for (const auto& [other, rect] : shown)
                if (r.intersects(rect))
                    found << o->Id() + QStringLiteral(" over ") + other;
            shown.emplace_back(o->Id(), r);
        }
        const auto* limit = c->Objects().Find(QStringLiteral("LIMIT_ID"));
        if (!limit || c->ObjectRectPixels(*limit).isEmpty())
            found << QStringLiteral("no limit-line legend");
        return found;
    };
    waitUntil([&] { return faults().isEmpty(); }, 5000);
    EXPECT_EQ(faults().join(QStringLiteral("; ")).toStdString(), "");
    screenshot(c->Widget(), QStringLiteral("scangraph-small-%1").arg(styleName(style)));

    // Made large again, every legend shows whole with its empty rows.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(activeDocument()->parentWidget()))
        sub->showMaximized();
    mainWindow().resize(1400, 1000);
    dragSplitter(200);
    ASSERT_TRUE(waitUntil([&] { return chartWidget()->height() > 400; }));
    auto whole = [&](const char* id) {
        const auto* o = c->Objects().Find(QString::fromLatin1(id));
        return o && c->ObjectRectPixels(*o).height() == o->RowCount() * o->RowHeight() + 1;
    };
    waitUntil([&] { return whole("LIMIT_ID") && whole("TDR_ID") && whole("TRACE_ID") && whole("REF_TRACE_ID"); }, 5000);
    for (const char* id : {"LIMIT_ID", "TDR_ID", "TRACE_ID", "REF_TRACE_ID"}) {
        EXPECT_TRUE(whole(id)) << id;
    }
    screenshot(c->Widget(), QStringLiteral("scangraph-large-%1").arg(styleName(style)));
}

INSTANTIATE_TEST_SUITE_P(Style, ScanGraphProgram, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
