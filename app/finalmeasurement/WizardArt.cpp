/*
 * Paints a fixed scene scaled to the requested size, from back to front: background, grid, limit
 * line, trace, peak markers. The trace and the markers read the same peak table, so a marker stays
 * above its peak when the table changes.
 */
#include "WizardArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

QPixmap WizardArt(int width, int height)
{
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0, 32, 96));
    sky.setColorAt(1, QColor(0, 96, 160));
    // A new pixmap has undefined contents, so this fill must cover all of it before anything else
    // is drawn.
    p.fillRect(pixmap.rect(), sky);

    // A grid of the plot.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int i = 1; i < 8; ++i)
        p.drawLine(QPointF(0, height * i / 8.0), QPointF(width, height * i / 8.0));
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(width * i / 4.0, 0), QPointF(width * i / 4.0, height));

    // The limit line: two steps falling to the right.
    p.setPen(QPen(QColor(255, 80, 80), 2));
    const double top = height * 0.35;
    p.drawPolyline(QPolygonF({QPointF(0, top), QPointF(width * 0.4, top), QPointF(width * 0.4, top + height * 0.08),
                              QPointF(width, top + height * 0.12)}));

    // The trace: noise with three peaks, the peaks marked.
    QPainterPath trace;
    const double floor = height * 0.78;
    // Each pair is the peak's position as a fraction of the width and its height as a fraction of
    // the height.
    const double peaks[3][2] = {{0.22, 0.30}, {0.55, 0.22}, {0.8, 0.16}};
    for (int x = 0; x <= width; ++x) {
        double y = floor + 6 * std::sin(x * 0.9) * std::sin(x * 0.13);
        for (const auto& peak : peaks) {
            const double d = (x - peak[0] * width) / (width * 0.04);
            // Pixel rows count downwards, so a peak is subtracted. At height 200 the floor is 156,
            // and the first peak takes off 60 to reach about 96.
            y -= height * peak[1] * std::exp(-d * d);
        }
        if (x == 0)
            trace.moveTo(x, y);
        else
            trace.lineTo(x, y);
    }
    p.setPen(QPen(QColor(255, 230, 0), 1.5));
    p.drawPath(trace);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    for (const auto& peak : peaks) {
        const double x = peak[0] * width;
        const double y = floor - height * peak[1] - 8;
        p.drawPolygon(QPolygonF({QPointF(x - 5, y - 8), QPointF(x + 5, y - 8), QPointF(x, y)}));
    }
    return pixmap;
}
