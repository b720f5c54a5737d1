/*
 * Works out editor geometry in twips from sizes the caller passes in; only RowPass writes to
 * controls. RowPass takes the width that ContentWidth gives and splits it with ColumnWidth for
 * each row, so both must be used with the same RowStyle for the edges to line up.
 */
#include "EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace tables {

int RoundTwips(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

int ContentWidth(double innerWidth, RowStyle style)
{
    const int margin = style == RowStyle::PointTable ? kRowMargin : 2 * kRowMargin;
    return std::min(RoundTwips(innerWidth - margin), kContentWidthCap);
}

// The gaps between columns come off first and the rest is shared: 9120 with two controls gives
// (9120 - 300) / 2 = 4410. An empty row gives 0 instead of dividing by zero.
int ColumnWidth(int contentWidth, int n)
{
    if (n <= 0)
        return 0;
    return RoundTwips(static_cast<double>(contentWidth - (n - 1) * kRowMargin) / n);
}

namespace {

template <class F>
void tryStep(F&& step)
{
    try {
        step();
    } catch (...) {
        // A control that refuses a value keeps its old one.
    }
}

} // namespace

void RowPass(ControlLayout& layout, int contentWidth, RowStyle style, const QColor& formBackColor,
             const std::function<void(ILayoutControl&)>& afterControl)
{
    const bool pointTable = style == RowStyle::PointTable;
    for (int32_t k = 1; k <= layout.count(); ++k) {
        for (clsControlItem* row : layout.Item(k).NewEnum()) {
            const int n = row->count();
            const int column = ColumnWidth(contentWidth, n);
            for (int j = 1; j <= n; ++j) {
                ILayoutControl& c = *row->Control(j);
                tryStep([&] {
                    if (c.Kind() == ControlKind::CommandButton) {
                        // The button's right edge lands where the last column of its style ends:
                        // at contentWidth for a point table, 300 beyond it for scan setup.
                        c.setLeft(contentWidth - c.Width() + (pointTable ? 0 : kRowMargin));
                    } else {
                        c.setLeft(kRowMargin + (j - 1) * (column + kRowMargin));
                        c.setWidth(pointTable ? column - kRowMargin : column);
                        if (c.Kind() == ControlKind::CheckBox)
                            c.setBackColor(formBackColor);
                    }
                });
                if (afterControl)
                    tryStep([&] { afterControl(c); });
            }
        }
    }
}

QSize SnapToMinimum(QSize twips)
{
    return {std::max(twips.width(), kEditorMinWidth), std::max(twips.height(), kEditorMinHeight)};
}

QSize DefaultSize(QSize mainInner)
{
    return {std::clamp(mainInner.width(), 0, kDefaultWidth), std::clamp(mainInner.height(), 0, kEditorMinHeight)};
}

int GridHeight(int outerHeight, int gridTop)
{
    return std::max(0, outerHeight - (gridTop + 750));
}

int FitTabWidth(int width, int tabCount, const std::function<bool(int)>& fitsOnOneLine)
{
    int tabWidth = tabCount > 0 ? RoundTwips(static_cast<double>(width) / tabCount) : width;
    tabWidth = std::max(tabWidth, kMinTabWidth);
    // The next width is tested before the step, so the loop ends at or above the minimum even when
    // the tabs never fit.
    while (tabWidth - 15 >= kMinTabWidth && fitsOnOneLine && !fitsOnOneLine(tabWidth))
        tabWidth -= 15;
    return tabWidth;
}

int MaskLeft(int tabStripLeft, int tabCount, int tabFixedWidth)
{
    // A tab width of 2280 gives floor(2272.5 / 15) = 151 units of 15, plus 45, so 2310 for each
    // tab.
    const int step = static_cast<int>(std::floor((tabFixedWidth - 7.5) / 15)) * 15 + 45;
    return tabStripLeft + tabCount * step + 15;
}

} // namespace tables
