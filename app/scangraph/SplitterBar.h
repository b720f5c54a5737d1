#pragma once
// The splitter bar picDrag: a plain widget that draws its two relief lines
// (shaDrag(0) light, shaDrag(1) shadow); its mouse and key handling lives
// in ScanGraph, which watches it.
#include <QLine>
#include <QPainter>
#include <QWidget>

namespace scangraph {

class SplitterBar : public QWidget {
public:
    using QWidget::QWidget;
    // End points in pixels of the bar.
    void setLines(const QLine& light, const QLine& shadow)
    {
        m_light = light;
        m_shadow = shadow;
        update();
    }
    QLine light() const { return m_light; }
    QLine shadow() const { return m_shadow; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(m_light);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(m_shadow);
    }

private:
    QLine m_light, m_shadow;
};

} // namespace scangraph
