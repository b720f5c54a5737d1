// Table editors' speed, in an offscreen limit line window:
// - Shift Level over a full list (MaxCount points, the grid's current row
//   ending on the last point) with the window's repaint, against a bare loop
//   of the same point writes;
// - binding a full list and painting the window once, against the bare
//   grid's first paint of as many rows.
#include "frmLimitLine.h"

#include <GridWidget.h>
#include <MainWindowDouble.h>
#include <UserServices.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double NowMs()
{
    // The monotonic clock does not jump when the system time is set, so the difference of two
    // readings is a true duration; a single reading means nothing by itself.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> ms)
{
    // ms is the function's own copy, so sorting leaves the caller's order alone. With 15 samples
    // the result is ms[7], the eighth smallest; an even count gives the upper of the two middle
    // ones. The vector must not be empty.
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

cvdata::CvPtr<cvdata::ICvLimitLine> FullLine()
{
    auto d = cvdata::NewLimitLine();
    const int n = d->Points()->MaxCount();
    // The second number cycles through 40 to 46: i = 8 adds the point 158000, 41.
    for (int i = 0; i < n; ++i)
        d->Points()->Add(150e3 + i * 1000.0, 40 + (i % 7));
    return d;
}

void Paint(QWidget& w)
{
    // render() paints within the call, so a timer around it covers the painting without waiting
    // for the event loop.
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&image);
}

void Report(const char* what, double ours, double baseline, double limit)
{
    std::printf("%-46s ours %8.3f ms  baseline %8.3f ms  ratio %6.2f  (limit %.0f ms)\n", what, ours, baseline,
                baseline > 0 ? ours / baseline : 0.0, limit);
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before QApplication is constructed, because Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("ProgramData", settings.path().toUtf8());
    QApplication app(argc, argv);
    auto answers = std::make_shared<corvana::RecordingInputBoxService>();
    corvana::setInputBoxService(answers);
    docwindow::MainWindowDouble main;
    const int runs = 15;

    // Shift Level.
    std::vector<double> shift, bare;
    {
        frmLimitLineMDI w(main);
        auto d = FullLine();
        w.setData(d);
        w.resize(700, 520);
        w.show();
        w.Activated();
        QApplication::processEvents();
        const int n = d->Points()->Count();
        for (int r = 0; r < runs; ++r) {
            // One answer is queued per run, ahead of the call that asks for it. The bare loop
            // below adds 3 to each point, the opposite of this answer, so the levels do not drift
            // over the runs.
            answers->answers.push_back(QStringLiteral("-3"));
            double t = NowMs();
            w.ShiftLevel();
            Paint(w);
            shift.push_back(NowMs() - t);
            const auto points = d->Points();
            t = NowMs();
            for (int i = 1; i <= n; ++i) {
                const auto p = points->Item(i);
                p->setValue(p->Value() + 3);
            }
            bare.push_back(NowMs() - t);
        }
        std::printf("points: %d\n", n);
    }
    Report("Shift Level over a full list", Median(shift), Median(bare), 50);

    // Binding to the first paint.
    std::vector<double> bind, grid;
    // Each run takes a new list and a new window, shown and settled before the clock starts, so
    // that only the binding and its first paint are timed.
    for (int r = 0; r < runs; ++r) {
        auto d = FullLine();
        frmLimitLineMDI w(main);
        w.resize(700, 520);
        w.show();
        w.Activated();
        QApplication::processEvents();
        double t = NowMs();
        w.setData(d);
        Paint(w);
        bind.push_back(NowMs() - t);

        corvana::Grid g;
        g.Columns().Add(QStringLiteral("Freq"));
        g.Columns().Add(QStringLiteral("Limit"));
        // The same size as the window's own grid, so that both paint an equal area.
        g.resize(w.Grid()->size());
        g.show();
        QApplication::processEvents();
        const int n = d->Points()->Count();
        g.Events().UnboundReadData = [](long row, corvana::GridRowData& v) {
            v.setValue(1, QString::number(row));
            v.setValue(2, QString::number(row));
        };
        t = NowMs();
        g.setItemCount(n);
        g.Refetch();
        Paint(g);
        grid.push_back(NowMs() - t);
    }
    Report("Binding a full list to its first paint", Median(bind), Median(grid), 20);
    return 0;
}
