/*
 * Logs each change notice before the widget handles it, answers queries on that log, and converts
 * axis values to pixels for aiming simulated clicks.
 */
#include "RecordingChart.h"
#include "ChartAxisMath.h"

#include <cmath>

namespace corvana::chart {

void RecordingChart::OnChanged(const char* op, const QString& name)
{
    m_calls.push_back({QString::fromLatin1(op), name});
    ChartWidget::OnChanged(op, name);
}

// A null name, the default, counts the op for every element; an empty but non-null name matches
// only entries without a name.
int RecordingChart::CallCount(const QString& op, const QString& name) const
{
    int n = 0;
    for (const Call& c : m_calls)
        if (c.op == op && (name.isNull() || c.name == name))
            ++n;
    return n;
}

QStringList RecordingChart::CallLines() const
{
    QStringList lines;
    for (const Call& c : m_calls)
        lines << (c.name.isEmpty() ? c.op : c.op + QLatin1Char(' ') + c.name);
    return lines;
}

QPoint RecordingChart::PixelOf(double x, double y) const
{
    const QRect plot = PlotRectPixels();
    const ChartAxis& xa = Plot().XAxis();
    const ChartAxis& ya = Plot().YAxis();
    const auto xm = axis::AxisMap::Make(xa.Minimum(), xa.Maximum(), xa.Logarithmic(), plot.left(),
                                        plot.left() + std::max(0, plot.width() - 1));
    // Pixel rows grow downwards, so the minimum goes with the bottom row: a plot with top 20 and
    // height 100 runs from 119 up to 20.
    const auto ym = axis::AxisMap::Make(ya.Minimum(), ya.Maximum(), ya.Logarithmic(),
                                        plot.top() + std::max(0, plot.height() - 1), plot.top());
    return QPoint(int(std::lround(xm.ToPixel(x))), int(std::lround(ym.ToPixel(y))));
}

} // namespace corvana::chart
