/*
 * Turns change notices and Qt events into a cached picture of the chart. A change, a resize or a
 * new font only marks the image stale, and the next paint event redraws it before copying it to
 * the widget. Mouse, context menu and focus events go on to the Handle methods.
 */
#include "ChartWidget.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace corvana::chart {

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt skips clearing the background, so paintEvent has to cover the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void ChartWidget::OnChanged(const char*, const QString&)
{
    m_bufferValid = false;
    update(); // Qt folds every update before the next paint into one
}

void ChartWidget::resizeEvent(QResizeEvent* event)
{
    m_bufferValid = false;
    QWidget::resizeEvent(event);
}

void ChartWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) { // the tables measure with the font
        m_bufferValid = false;
        update();
    }
    QWidget::changeEvent(event);
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    ++m_paints;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // A new device pixel ratio alters the pixel size without marking the buffer stale, so the size
    // is compared too.
    if (!m_bufferValid || m_buffer.size() != pixels) {
        if (m_buffer.size() != pixels) {
            m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_buffer.setDevicePixelRatio(dpr);
        }
        QPainter bp(&m_buffer);
        // The image carries the pixel ratio, so DrawTo gets the logical size.
        DrawTo(bp, size());
        m_bufferValid = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, m_buffer);
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    HandleMousePress(event->position().toPoint(), event->button());
}

// QWidget's own handler would pass the second press to mousePressEvent; here it reaches only
// HandleDoubleClick.
void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    HandleDoubleClick(event->position().toPoint(), event->button());
}

void ChartWidget::contextMenuEvent(QContextMenuEvent* event)
{
    HandleContextMenu(event->pos());
    event->accept();
}

void ChartWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    HandleFocusIn();
}

} // namespace corvana::chart
