#pragma once
// A small window that shows what the grid layer offers: a ranges grid with
// frozen leading columns, a value-list column, cell buttons and the new-row
// line; a check-box grid; and a long sortable list.  The tests drive it.
#include "GridWidget.h"

#include <QWidget>
#include <vector>

namespace corvana {

class GridDemo : public QWidget {
public:
    struct Range {
        QString start, stop;
        int bandwidth = 0;          // a value of the Res BW list
        QString time, attenuation, preamp, input, limit;
    };
    struct Peak {
        int trace;
        double frequency;
        double level;
    };

    explicit GridDemo(long peakCount = 1000, QWidget* parent = nullptr);

    Grid* gexRanges;
    Grid* gexPhases;
    Grid* gexPeaks;
    std::vector<Range> ranges;
    std::vector<std::vector<bool>> phases;   // two rows of six phases
    std::vector<Peak> peaks;
    QStringList log;                         // what the handlers were told
};

} // namespace corvana
