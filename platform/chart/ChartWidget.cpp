#include "ChartWidget.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace corvana::chart {

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void ChartWidget::OnChanged(const char*, const QString&)
{
    update(); // Qt folds every update before the next paint into one
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter p(this);
    DrawTo(p, size());
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    HandleMousePress(event->position().toPoint(), event->button());
}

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
