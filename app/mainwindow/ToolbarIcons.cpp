/*
 * Paints the toolbar and program pictures with QPainter, without loading image files.
 * ToolbarIcon() asks picture() for two pixmaps, and picture() prepares a transparent surface on
 * which draw() chooses the strokes by comparing the key text. The helpers sheet(), graph() and
 * magnifier() hold shapes that draw() combines; they share its painter, so the pen and brush set
 * before a call matter and may differ after it. ProgramIcon() stands apart and paints on a 64-unit
 * grid of its own.
 */
#include "ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Every picture is drawn on a 24 x 24 grid and scaled.
void sheet(QPainter& g, qreal x, qreal y, bool folded = true)
{
    // The outline uses the pen the caller has set, while the brush stays white for whatever the
    // caller draws next. With x 3 and y 2 the sheet covers 3 to 17 across and 2 to 20 down, its
    // upper right corner cut off by 4 units.
    QPainterPath p;
    p.moveTo(x, y);
    p.lineTo(x + 10, y);
    p.lineTo(x + 14, y + 4);
    p.lineTo(x + 14, y + 18);
    p.lineTo(x, y + 18);
    p.closeSubpath();
    g.setBrush(Qt::white);
    g.drawPath(p);
    if (folded)
        g.drawPolyline(QPolygonF{{x + 10, y}, {x + 10, y + 4}, {x + 14, y + 4}});
}

// The curve is given in fractions of the box, and y grows downwards, so y + h is the baseline.
// With the box 5, 9, 10, 8 it starts at (5, 17) and has its highest point at (11, 9.8).
void graph(QPainter& g, qreal x, qreal y, qreal w, qreal h)
{
    // The blue pen is undone at the end, so the caller's next outline keeps the caller's own pen.
    g.save();
    g.setPen(QPen(QColor(20, 90, 200), 1.5));
    g.drawPolyline(QPolygonF{{x, y + h}, {x + w * 0.25, y + h * 0.4}, {x + w * 0.45, y + h * 0.8},
                             {x + w * 0.6, y + h * 0.1}, {x + w * 0.8, y + h * 0.7}, {x + w, y + h * 0.5}});
    g.restore();
}

// The lens outline takes the caller's pen. A plus is the minus stroke with a second one across it,
// both centred on the lens at (9.5, 9.5).
void magnifier(QPainter& g, bool plus, bool minus)
{
    g.setBrush(QColor(230, 240, 255));
    g.drawEllipse(QRectF(3, 3, 13, 13));
    g.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(15, 15), QPointF(21, 21));
    g.setPen(QPen(Qt::black, 1.6));
    if (plus || minus)
        g.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    if (plus)
        g.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
}

// Keys are matched exactly, including case, except for the markers, which go by their beginning. A
// key that matches no branch paints nothing, so its picture stays transparent.
void draw(QPainter& g, const QString& key)
{
    g.setPen(QPen(Qt::black, 1.2));
    const QColor run(30, 150, 60), stop(200, 40, 40);
    if (key == QLatin1String("New Measurement")) {
        sheet(g, 3, 2);
        graph(g, 5, 9, 10, 8);
        g.setBrush(QColor(255, 200, 0));
        g.drawEllipse(QRectF(14, 13, 8, 8));
    } else if (key == QLatin1String("New Report")) {
        sheet(g, 5, 3);
        for (int i = 0; i < 4; ++i)
            g.drawLine(QPointF(8, 10 + 3 * i), QPointF(16, 10 + 3 * i));
    } else if (key == QLatin1String("New")) {
        sheet(g, 5, 3);
    } else if (key == QLatin1String("Open")) {
        g.setBrush(QColor(240, 200, 80));
        g.drawPolygon(QPolygonF{{2, 6}, {9, 6}, {11, 8}, {20, 8}, {20, 19}, {2, 19}});
        g.setBrush(QColor(250, 220, 120));
        g.drawPolygon(QPolygonF{{5, 11}, {23, 11}, {20, 19}, {2, 19}});
    } else if (key == QLatin1String("Save")) {
        g.setBrush(QColor(60, 90, 170));
        g.drawRect(QRectF(3, 3, 18, 18));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(6, 3, 12, 7));
        g.setBrush(QColor(200, 200, 200));
        g.drawRect(QRectF(7, 14, 10, 7));
    } else if (key == QLatin1String("Print") || key == QLatin1String("Print Preview")) {
        g.setBrush(Qt::white);
        g.drawRect(QRectF(7, 2, 10, 8));
        g.setBrush(QColor(170, 170, 170));
        g.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
        // The second sheet comes after the body, so it covers the body's lower part and seems to
        // come out at the front.
        g.setBrush(Qt::white);
        g.drawRect(QRectF(7, 15, 10, 7));
        if (key == QLatin1String("Print Preview")) {
            g.setBrush(QColor(230, 240, 255));
            g.drawEllipse(QRectF(12, 11, 8, 8));
            g.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(QPointF(19, 18), QPointF(22, 21));
        }
    } else if (key == QLatin1String("Start")) {
        g.setBrush(run);
        g.drawPolygon(QPolygonF{{6, 3}, {20, 12}, {6, 21}});
    } else if (key == QLatin1String("Continue")) {
        g.setBrush(run);
        g.drawPolygon(QPolygonF{{3, 4}, {12, 12}, {3, 20}});
        g.drawPolygon(QPolygonF{{12, 4}, {21, 12}, {12, 20}});
    } else if (key == QLatin1String("Pause")) {
        g.setBrush(QColor(220, 160, 0));
        g.drawRect(QRectF(5, 4, 5, 16));
        g.drawRect(QRectF(14, 4, 5, 16));
    } else if (key == QLatin1String("End")) {
        g.setBrush(stop);
        g.drawRect(QRectF(5, 5, 14, 14));
    } else if (key.startsWith(QLatin1String("Marker "))) {
        g.setBrush(QColor(255, 230, 120));
        g.drawPolygon(QPolygonF{{4, 3}, {20, 3}, {20, 15}, {12, 21}, {4, 15}});
        QFont f = g.font();
        f.setPixelSize(12);
        f.setBold(true);
        g.setFont(f);
        // Only the last character of the key is shown, so "Marker 2" gives "2".
        g.drawText(QRectF(4, 3, 16, 13), Qt::AlignCenter, key.right(1));
    } else if (key == QLatin1String("To Peak") || key == QLatin1String("Next Peak")) {
        g.setPen(QPen(QColor(20, 90, 200), 1.5));
        g.drawPolyline(QPolygonF{{2, 21}, {7, 15}, {11, 6}, {15, 15}, {22, 21}});
        g.setPen(QPen(stop, 2));
        g.setBrush(stop);
        if (key == QLatin1String("To Peak")) {
            g.drawPolygon(QPolygonF{{8, 1}, {14, 1}, {11, 5}});
        } else {
            g.drawLine(QPointF(13, 3), QPointF(20, 3));
            g.drawPolygon(QPolygonF{{20, 0.5}, {23, 3}, {20, 5.5}});
        }
    } else if (key == QLatin1String("Zoom In")) {
        magnifier(g, true, false);
    } else if (key == QLatin1String("Zoom Out")) {
        magnifier(g, false, true);
    } else if (key == QLatin1String("Peak Search")) {
        graph(g, 2, 4, 18, 16);
        // With this box the curve's highest point is at x 2 + 18 * 0.6 = 12.8 and y 4 + 16 * 0.1 =
        // 5.6, so the cross around (13, 3.5) sits on the peak. Changing the box means moving the
        // cross too.
        g.setPen(QPen(stop, 2));
        g.drawLine(QPointF(13, 1), QPointF(13, 6));
        g.drawLine(QPointF(10.5, 3.5), QPointF(15.5, 3.5));
    } else if (key == QLatin1String("Final Measurement")) {
        graph(g, 2, 6, 18, 14);
        g.setPen(QPen(run, 2.5, Qt::SolidLine, Qt::RoundCap));
        g.drawPolyline(QPolygonF{{12, 8}, {16, 12}, {23, 2}});
    } else if (key == QLatin1String("Assistant")) {
        // A speech bubble with a question mark: the pane that tells what to do next.
        g.setBrush(QColor(225, 238, 255));
        g.setPen(QPen(QColor(40, 90, 170), 1.4));
        g.drawRoundedRect(QRectF(2, 2, 20, 15), 4, 4);
        g.drawPolygon(QPolygonF{{7, 16.5}, {7, 22}, {12, 16.5}});
        g.setPen(QPen(QColor(40, 90, 170), 2.2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, and a negative span runs clockwise. From the
        // left, 270 degrees go over the top and the right to the bottom at (12, 10), where the
        // next line takes up the stem.
        g.drawArc(QRectF(9, 4.5, 6, 5.5), 180 * 16, -270 * 16);
        g.drawLine(QPointF(12, 10), QPointF(12, 11.5));
        g.drawPoint(QPointF(12, 14.5));
    } else if (key == QLatin1String("Back") || key == QLatin1String("Forward")) {
        // The pane's history: an arrow to the left or the right.
        const bool back = key == QLatin1String("Back");
        g.setBrush(QColor(60, 150, 60));
        g.setPen(QPen(QColor(30, 90, 30), 1));
        // The sign mirrors the arrow about x 12: the tip is at 12 - 9 = 3 for "Back" and at 12 + 9
        // = 21 for "Forward".
        const qreal s = back ? 1 : -1;
        const qreal c = 12;
        g.drawPolygon(QPolygonF{{c - s * 9, 12}, {c - s * 1, 4}, {c - s * 1, 9}, {c + s * 9, 9},
                                {c + s * 9, 15}, {c - s * 1, 15}, {c - s * 1, 20}});
    } else if (key == QLatin1String("Locate")) {
        // The guide of the window in front: a sheet with a pointer on it.
        g.setPen(QPen(Qt::black, 1));
        sheet(g, 3, 3);
        g.setBrush(QColor(40, 90, 170));
        g.setPen(Qt::NoPen);
        g.drawPolygon(QPolygonF{{12, 10}, {21, 14}, {17, 15.5}, {20, 20}, {18.5, 21}, {15.5, 16.5}, {13, 19}});
    } else if (key == QLatin1String("Home")) {
        // The main page: a house.
        g.setPen(QPen(QColor(120, 60, 20), 1.2));
        g.setBrush(QColor(200, 60, 40));
        g.drawPolygon(QPolygonF{{2, 12}, {12, 3}, {22, 12}});
        g.setBrush(QColor(250, 235, 200));
        g.drawRect(QRectF(5, 12, 14, 9));
        g.setBrush(QColor(120, 60, 20));
        g.drawRect(QRectF(10.5, 15, 3, 6));
    }
}

QPixmap picture(const QString& key, int scale)
{
    QPixmap p(24 * scale, 24 * scale);
    // The ratio has to be set before the painter opens the pixmap: at scale 2 the 48 pixels then
    // count as 24 units, and draw() needs no scaling of its own.
    p.setDevicePixelRatio(scale);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    draw(g, key);
    return p;
}

} // namespace

QIcon ToolbarIcon(const QString& key)
{
    QIcon icon;
    icon.addPixmap(picture(key, 1));
    icon.addPixmap(picture(key, 2));
    return icon;
}

QIcon ProgramIcon()
{
    // A receiver's screen: a dark blue face with a bright emission spectrum
    // rising into a red limit line, on a 64 x 64 grid.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap p(size, size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        // The divisor is a floating-point number because 16 / 64 in whole numbers would be 0. At
        // size 16 the factor is 0.25, at 256 it is 4, and the pen widths grow with it.
        g.scale(size / 64.0, size / 64.0);
        g.setPen(QPen(QColor(10, 30, 70), 2));
        g.setBrush(QColor(20, 60, 130));
        g.drawRoundedRect(QRectF(3, 3, 58, 58), 10, 10);
        g.setPen(QPen(QColor(235, 60, 50), 3, Qt::SolidLine, Qt::RoundCap));
        g.drawPolyline(QPolygonF{{10, 26}, {30, 26}, {30, 18}, {54, 18}});
        g.setPen(QPen(QColor(120, 230, 255), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.drawPolyline(QPolygonF{{10, 50}, {16, 47}, {19, 30}, {22, 48}, {28, 46}, {32, 22}, {36, 47},
                                 {42, 45}, {46, 34}, {50, 46}, {54, 44}});
        g.setPen(QPen(QColor(200, 215, 240), 1.5));
        g.drawLine(QPointF(10, 54), QPointF(54, 54));
        // The painter has to let go of the pixmap before the icon takes it.
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}
