#pragma once
// Test double of the chart for the scan graph's own tests: the real surface
// (state, geometry, hit tests, painting), plus a log of every call that
// changed it and helpers that raise the mouse events as a user would.
#include "ChartWidget.h"

#include <vector>

namespace corvana::chart {

class RecordingChart : public ChartWidget {
public:
    struct Call {
        QString op;   // "SetRange", "AddMarker", "CellText", "Pen.Color" ...
        QString name; // the element's name or the table's id; "X"/"Y" for axes
    };

    explicit RecordingChart(QWidget* parent = nullptr) : ChartWidget(parent) {}

    const std::vector<Call>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    int CallCount(const QString& op, const QString& name = {}) const;
    // "op name" lines, handy for a readable failure message.
    QStringList CallLines() const;

    // Raise what a user's gesture at a chart pixel raises.
    void PressAt(QPoint pixel, Qt::MouseButton button = Qt::LeftButton) { HandleMousePress(pixel, button); }
    void DoubleClickAt(QPoint pixel) { HandleDoubleClick(pixel, Qt::LeftButton); }
    void ContextMenuAt(QPoint pixel) { HandleContextMenu(pixel); }
    void RaiseFocus() { HandleFocusIn(); }

    // The pixel at which a value pair is drawn (to aim a click at a curve).
    QPoint PixelOf(double x, double y) const;

protected:
    void OnChanged(const char* op, const QString& name) override;

private:
    std::vector<Call> m_calls;
};

} // namespace corvana::chart
