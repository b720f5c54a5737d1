// How fast a 100,000-row unbound grid repaints, scrolls a page and sorts,
// against a plain Qt table over a model that holds the same rows.
#include "GridWidget.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times three jobs on two widgets that draw from one shared vector of peaks, so a difference in
// time comes from the widgets and not from the data. The grid pulls its rows through the
// UnboundReadData and SortValue callbacks, the Qt table through PlainModel::data(), and both
// format the text the same way. main() builds both windows first and lets pending events run. It
// then times repaints, page scrolls and sorts in that order and prints the figures. A missed goal
// only shows in the printed text, as the exit code stays 0.
constexpr long kRows = 100000;

struct Peak {
    int trace;
    // Frequency is in hertz and is divided by 1e6 only when the text is made; level is already in
    // dBuV.
    double frequency, level;
};

std::vector<Peak> makePeaks()
{
    std::vector<Peak> peaks;
    peaks.reserve(kRows);
    // Traces cycle through 1, 2, 3 and frequency climbs 1 kHz a row, from 150 kHz to 100.149 MHz
    // in the last one. The level swings between 20 and 60 along a sine, so the rows are not
    // already in order when the sort by level is timed.
    for (long i = 0; i < kRows; ++i)
        peaks.push_back({int(i % 3) + 1, 150e3 + 1e3 * double(i), 40 + 20 * std::sin(double(i) * 0.37)});
    return peaks;
}

// The baseline: the rows formatted inside a model's data().
class PlainModel : public QAbstractTableModel {
public:
    // Only a reference is kept, so the vector must outlive the model; main() declares it first for
    // that reason to hold.
    explicit PlainModel(const std::vector<Peak>& p) : m_peaks(p) {}
    int rowCount(const QModelIndex& = {}) const override { return kRows; }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Fonts, colours, alignment and the other roles get an empty value, so that the baseline
        // pays for text alone.
        if (role != Qt::DisplayRole)
            return {};
        const Peak& p = m_peaks[static_cast<size_t>(index.row())];
        // Row 0 reads "1 PK+", "0.1500 MHz" and "40.00 dBuV".
        switch (index.column()) {
        case 0: return QStringLiteral("%1 PK+").arg(p.trace);
        case 1: return QStringLiteral("%1 MHz").arg(p.frequency / 1e6, 0, 'f', 4);
        default: return QStringLiteral("%1 dBuV").arg(p.level, 0, 'f', 2);
        }
    }

private:
    const std::vector<Peak>& m_peaks;
};

// Gives the mean time of one run in milliseconds, so a single slow run is spread over the result.
// runs must not be 0. The callable receives the run number, which the scroll tests use to choose
// their position.
template <class F>
double perRun(int runs, F&& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f(i);
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this has to come before
    // it. A value set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<Peak> peaks = makePeaks();

    corvana::Grid grid;
    long reads = 0;
    grid.Columns().Add("Trace", corvana::jgexText, corvana::jgexEditNone, "Trace").setWidth(900);
    grid.Columns().Add("Frequency", corvana::jgexText, corvana::jgexEditNone, "Frequency").setWidth(1500);
    grid.Columns().Add("Level", corvana::jgexText, corvana::jgexEditNone, "Level").setWidth(1500);
    // Rows and columns count from 1 here while the vector counts from 0, hence row - 1. Each cell
    // gets both its raw number and the same text that PlainModel builds.
    grid.Events().UnboundReadData = [&](long row, corvana::GridRowData& v) {
        ++reads;
        const Peak& p = peaks[static_cast<size_t>(row - 1)];
        v.setValue(1, p.trace);
        v.setCellText(1, QStringLiteral("%1 PK+").arg(p.trace));
        v.setValue(2, p.frequency);
        v.setCellText(2, QStringLiteral("%1 MHz").arg(p.frequency / 1e6, 0, 'f', 4));
        v.setValue(3, p.level);
        v.setCellText(3, QStringLiteral("%1 dBuV").arg(p.level, 0, 'f', 2));
    };
    // Sorting goes by the numbers and not by the shown text, where "100.0000 MHz" would come
    // before "20.0000 MHz".
    grid.Events().SortValue = [&](long row, int col) -> QVariant {
        const Peak& p = peaks[static_cast<size_t>(row - 1)];
        return col == 1 ? QVariant(p.trace) : col == 2 ? QVariant(p.frequency) : QVariant(p.level);
    };
    grid.setItemCount(kRows);
    grid.resize(800, 600);
    grid.show();

    PlainModel model(peaks);
    QTableView plain;
    plain.setModel(&model);
    plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    plain.verticalHeader()->setDefaultSectionSize(17);
    plain.resize(800, 600);
    plain.show();
    // Handles the events that showing the windows has queued, so that they do not fall into the
    // first timed run.
    app.processEvents();

    const int runs = 200;
    QWidget* gv = grid.tableView()->viewport();
    QWidget* pv = plain.viewport();
    // The cells are what costs: the table's viewport, painted at once.
    const double gridPaint = perRun(runs, [&](int) { gv->repaint(); });
    const double plainPaint = perRun(runs, [&](int) { pv->repaint(); });

    QScrollBar* gs = grid.tableView()->verticalScrollBar();
    QScrollBar* ps = plain.verticalScrollBar();
    // Rows read while showing and repainting are already in the counter; the difference leaves
    // just those of the scroll runs.
    const long readsBefore = reads;
    // Starting at i + 1 makes the first run move too: run 0 goes to one page step, run 199 to 200
    // of them.
    const double gridScroll = perRun(runs, [&](int i) {
        gs->setValue((i + 1) * gs->pageStep());
        gv->repaint();
    });
    const double plainScroll = perRun(runs, [&](int i) {
        ps->setValue((i + 1) * ps->pageStep());
        pv->repaint();
    });
    const double readsPerPage = double(reads - readsBefore) / runs;

    // Sorting is timed five times each way; the best run counts, as the
    // machine is shared.
    double gridSort = 1e9, plainSort = 1e9;
    std::vector<long> order(kRows);
    for (int run = 0; run < 5; ++run) {
        // Runs 0, 2 and 4 sort descending, 1 and 3 ascending, so a run never finds the order it
        // wants left by the one before.
        const int direction = run % 2 ? corvana::jgexSortAscending : corvana::jgexSortDescending;
        QElapsedTimer t;
        t.start();
        grid.SortKeys().Clear();
        grid.SortKeys().Add(3, direction);
        grid.Refetch();
        gv->repaint();
        gridSort = std::min(gridSort, double(t.nsecsElapsed()) / 1e6);
        t.restart();
        // The baseline: a stable sort of row numbers by the level itself.
        for (long i = 0; i < kRows; ++i)
            order[static_cast<size_t>(i)] = i;
        // The comparison relies on the descending constant being negative. Equal levels keep their
        // row order in both directions.
        std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
            const double x = peaks[static_cast<size_t>(a)].level, y = peaks[static_cast<size_t>(b)].level;
            return direction < 0 ? x > y : x < y;
        });
        pv->repaint();
        plainSort = std::min(plainSort, double(t.nsecsElapsed()) / 1e6);
    }

    std::printf("grid of %ld unbound rows, %d runs each\n", kRows, runs);
    std::printf("repaint          grid %7.3f ms   plain table %7.3f ms   ratio %.2f   goal < 16 ms: %s\n", gridPaint,
                plainPaint, gridPaint / plainPaint, gridPaint < 16.0 ? "met" : "MISSED");
    std::printf("page + repaint   grid %7.3f ms   plain table %7.3f ms   ratio %.2f   rows read per page %.1f\n",
                gridScroll, plainScroll, gridScroll / plainScroll, readsPerPage);
    std::printf("sort + repaint   grid %7.3f ms   index sort  %7.3f ms   ratio %.2f\n", gridSort, plainSort,
                gridSort / plainSort);
    return 0;
}
