#pragma once
// The geometry of the editor windows: the rows of controls that stretch with
// the window, the grid that grows to the bottom, the minimum and default
// sizes and the section tab strip's tab width.  Pure arithmetic over the
// control rows (ControlLayout), in twips; the windows read their sizes,
// call these and need no widget logic of their own.
#include <modControlLayout.h>

#include <QColor>
#include <QSize>

#include <functional>

namespace tables {

// Lengths of the editors, in twips.
inline constexpr int kEditorMinWidth = 5745;
inline constexpr int kEditorMinHeight = 5235;
inline constexpr int kContentWidthCap = 9120;
inline constexpr int kRowMargin = 300;
inline constexpr int kDefaultWidth = 9420;
// What a window's frame (caption bar and borders) adds to its inner height:
// the grid's height rule counts from the window's outer height.
inline constexpr int kWindowFrameHeight = 480;
// The fixed tab width is never lowered below this.
inline constexpr int kMinTabWidth = 300;

// Rounds to the nearest integer, ties to even.
int RoundTwips(double value);

// The point-table editors (margin 300, controls 300 narrower than their
// column) and the scan setup editor (margin 600, controls as wide as their
// column, command buttons 300 further right) lay their rows out differently.
enum class RowStyle { PointTable, ScanSetup };

// The right edge of the row area: the inner width less the margin, at most 9120.
int ContentWidth(double innerWidth, RowStyle style);

// The column width of a row of n controls.
int ColumnWidth(int contentWidth, int n);

// The row pass: every row of every container of the layout, by the kind of
// each control.  Check boxes take formBackColor.  afterControl runs after a
// control is placed (the scan setup editor fits its tab strip there).  A
// control that refuses a value keeps its old one and the pass goes on.
void RowPass(ControlLayout& layout, int contentWidth, RowStyle style, const QColor& formBackColor,
             const std::function<void(ILayoutControl&)>& afterControl = {});

// The normal-state size rule: a width below 5745 becomes 5745, a height
// below 5235 becomes 5235 (twips).
QSize SnapToMinimum(QSize twips);

// The scan setup editor's size at load inside a main window whose inner area
// is mainInner (twips): 9420 x 5235, or less where the main window is smaller.
// Negative inner sizes give 0.
QSize DefaultSize(QSize mainInner);

// The grid's height in a point-table editor: the window's outer height less
// the grid's Top and 750.  Never below 0.
int GridHeight(int outerHeight, int gridTop);

// The fixed tab width of a tab strip of `width` with `tabCount` tabs, lowered
// by 15 while fitsOnOneLine says the fourth tab is on another line than the
// first, and never below kMinTabWidth.
int FitTabWidth(int width, int tabCount, const std::function<bool(int tabWidth)>& fitsOnOneLine);

// The left edge of the mask frame right of the last tab.
int MaskLeft(int tabStripLeft, int tabCount, int tabFixedWidth);

} // namespace tables
