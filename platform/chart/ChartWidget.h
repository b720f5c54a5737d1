#pragma once
// The chart as a widget: the surface the measurement window places on itself.
#include "Chart.h"

#include <QImage>
#include <QWidget>

namespace corvana::chart {

class ChartWidget : public QWidget, public ChartControl {
public:
    explicit ChartWidget(QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    QSize ControlSize() const override { return size(); }
    QFont Font() const override { return font(); }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    bool HasFocus() const override { return hasFocus(); }

    // Paint events so far (tests check that a batch of changes paints once).
    int PaintCount() const { return m_paints; }

protected:
    void OnChanged(const char* op, const QString& name) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int m_paints = 0;
    // The chart as last drawn: an expose only copies it, and drawing into an
    // image lets dense curves take the direct pixel path.
    QImage m_buffer;
    bool m_bufferValid = false;
};

} // namespace corvana::chart
