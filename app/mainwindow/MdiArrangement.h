#pragma once
// Where Window > Cascade, Tile Horizontally, Tile Vertically and Arrange
// Icons put the document windows of the MDI area, as rectangles in the
// area's viewport.  No window is needed: the main window hands in sizes.
#include <QList>
#include <QRect>
#include <QSize>

namespace modUtility {

// The minimised windows' icons in rows along the area's bottom, left to
// right, a new row above where one is full.  `top` receives the top of the
// highest row (the area's height when there are no icons).
QList<QRect> IconPlaces(const QSize& area, const QList<QSize>& icons, int* top = nullptr);

// `count` windows tiled in the area: horizontally one above the other at
// full width, vertically side by side at full height.  Where the slots of a
// single column (row) would fall below the windows' minimum size, the
// windows go into as few columns (rows) as keep every slot at that size; the
// last window of a column takes what the division leaves.
QList<QRect> TilePlaces(const QSize& area, int count, const QSize& minimum, bool horizontally);

// The windows cascaded from the top left corner at their own sizes (bounded
// by the area), each a step right of and below the one before; a window that
// would reach past the area's bottom or right edge starts again at the top.
QList<QRect> CascadePlaces(const QSize& area, const QList<QSize>& sizes, int step);

} // namespace modUtility
