/*
 * Pure geometry without shared state: each function takes sizes and returns one rectangle per
 * window or icon, in input order, in coordinates that start at the area's top left corner.
 * TilePlaces returns an empty list for an empty area or a count of zero or less.
 */
#include "MdiArrangement.h"

#include <algorithm>

namespace modUtility {

QList<QRect> IconPlaces(const QSize& area, const QList<QSize>& icons, int* top)
{
    QList<QRect> places;
    int x = 0;
    int bottom = area.height();
    int rowHeight = 0;
    for (const QSize& size : icons) {
        // The x > 0 test keeps an icon wider than the area in the row it starts, so no empty row
        // is opened for it.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        // Icons stand on the row's bottom edge. In a 300 by 200 area two icons of 160 by 30 land
        // at (0, 170) and, after the wrap, (0, 140); `top` becomes 140.
        places << QRect(QPoint(x, bottom - size.height()), size);
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    if (top)
        *top = bottom - rowHeight;
    return places;
}

namespace {

// How many of `count` windows lane `i` of `lanes` holds: the later lanes
// take one more where the division leaves some over.
int laneCount(int count, int lanes, int i)
{
    // Seven windows in three lanes give 2, 2 and 3.
    return count / lanes + (i >= lanes - count % lanes ? 1 : 0);
}

} // namespace

QList<QRect> TilePlaces(const QSize& area, int count, const QSize& minimum, bool horizontally)
{
    QList<QRect> places;
    if (count <= 0 || area.isEmpty())
        return places;
    // In the tiling's own terms: lanes run across (columns when tiling
    // horizontally), windows are stacked along each lane.
    const int across = horizontally ? area.width() : area.height();
    const int along = horizontally ? area.height() : area.width();
    const int minAcross = horizontally ? minimum.width() : minimum.height();
    const int minAlong = horizontally ? minimum.height() : minimum.width();
    // The ratio of the smallest slot to the minimum size, taken in the tighter direction; 1.0 or
    // more means every slot is large enough. `deepest` is the rounded-up window count of the
    // fullest lane, and max(1, ...) prevents a division by zero.
    const auto fit = [&](int lanes) {
        const int deepest = (count + lanes - 1) / lanes;
        return std::min(double(across / lanes) / std::max(1, minAcross), double(along / deepest) / std::max(1, minAlong));
    };
    int lanes = 1;
    // Counting up finds the fewest lanes that fit. Four windows of minimum 200 by 200, tiled
    // horizontally in 800 by 600, score 0.75 with one lane and 1.5 with two, so two are used.
    for (int k = 1; k <= count; ++k) {
        if (fit(k) >= 1.0) {
            lanes = k;
            break;
        }
        // None fits: the one that squeezes least.
        if (fit(k) > fit(lanes))
            lanes = k;
    }
    int laneStart = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        // The last lane takes the rounding remainder, so the area is filled: 100 across three
        // lanes gives 33, 33 and 34.
        const int laneWidth = lane + 1 == lanes ? across - laneStart : across / lanes;
        const int n = laneCount(count, lanes, lane);
        int at = 0;
        for (int i = 0; i < n; ++i) {
            const int share = i + 1 == n ? along - at : along / n;
            places << (horizontally ? QRect(laneStart, at, laneWidth, share) : QRect(at, laneStart, share, laneWidth));
            at += share;
        }
        laneStart += laneWidth;
    }
    return places;
}

QList<QRect> CascadePlaces(const QSize& area, const QList<QSize>& sizes, int step)
{
    QList<QRect> places;
    QPoint at(0, 0);
    for (const QSize& own : sizes) {
        // Bounding the size first guarantees that the window fits once the position is reset to
        // the corner.
        const QSize size = own.boundedTo(area);
        if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
            at = QPoint(0, 0);
        places << QRect(at, size);
        at += QPoint(step, step);
    }
    return places;
}

} // namespace modUtility
