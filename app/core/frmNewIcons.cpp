// The icons of the document kinds in the New dialog: a common page shape
// with an emblem per kind, so the kinds read as one family at 32 pixels.
#include "frmNew.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace modUtility {

namespace {

const QColor kInk(60, 64, 72);
const QColor kPaper(255, 255, 255);
const QColor kEdge(120, 128, 140);
const QColor kBlue(47, 109, 181);
const QColor kLightBlue(170, 198, 232);
const QColor kRed(208, 52, 44);
const QColor kGreen(56, 190, 80);
const QColor kGrey(170, 176, 186);
const QColor kAmber(222, 142, 32);

// A sheet with a folded top right corner, inside x0..x0+w, y0..y0+h.
void page(QPainter& p, qreal x0 = 5.5, qreal y0 = 1.5, qreal w = 21, qreal h = 29)
{
    const qreal fold = 6;
    QPainterPath sheet;
    sheet.moveTo(x0, y0);
    sheet.lineTo(x0 + w - fold, y0);
    sheet.lineTo(x0 + w, y0 + fold);
    sheet.lineTo(x0 + w, y0 + h);
    sheet.lineTo(x0, y0 + h);
    sheet.closeSubpath();
    p.setPen(QPen(kEdge, 1));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(x0 + w - fold, y0);
    corner.lineTo(x0 + w - fold, y0 + fold);
    corner.lineTo(x0 + w, y0 + fold);
    p.setBrush(QColor(226, 230, 236));
    p.drawPath(corner);
}

void textLines(QPainter& p, qreal x0, qreal y0, qreal width, int count, qreal gap = 3)
{
    p.setPen(QPen(kGrey, 1.2, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < count; ++i) {
        const qreal w = (i % 3 == 2) ? width * 0.6 : width;
        p.drawLine(QPointF(x0, y0 + i * gap), QPointF(x0 + w, y0 + i * gap));
    }
}

// Report: a titled page with text and a small bar chart.
void report(QPainter& p)
{
    page(p);
    p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8.5, 6), QPointF(18, 6));
    textLines(p, 8.5, 10, 15, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(9, 23, 3, 5));
    p.setBrush(kRed);
    p.drawRect(QRectF(13.5, 20, 3, 8));
    p.setBrush(kGreen);
    p.drawRect(QRectF(18, 21.5, 3, 6.5));
}

// Measurement: the receiver's display with a spectrum under its limit line.
void measurement(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(28, 36, 52));
    p.drawRoundedRect(QRectF(1.5, 4.5, 29, 23), 2.5, 2.5);
    p.setPen(QPen(QColor(70, 84, 108), 0.6));
    for (qreal x = 8; x < 30; x += 7)
        p.drawLine(QPointF(x, 6.5), QPointF(x, 25.5));
    for (qreal y = 11; y < 26; y += 5)
        p.drawLine(QPointF(3.5, y), QPointF(28.5, y));
    p.setPen(QPen(kRed, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath limit;
    limit.moveTo(3.5, 9);
    limit.lineTo(13, 9);
    limit.lineTo(13, 13);
    limit.lineTo(28.5, 13);
    p.drawPath(limit);
    static const qreal levels[] = {22, 19, 21, 14, 20, 17, 23, 16, 12, 19, 22, 18, 15, 21, 20, 23, 17, 22, 19, 21, 24, 20, 22, 23};
    QPainterPath trace;
    for (int i = 0; i < 24; ++i) {
        const QPointF pt(3.5 + i * (25.0 / 23), levels[i]);
        if (i == 0)
            trace.moveTo(pt);
        else
            trace.lineTo(pt);
    }
    p.setPen(QPen(kGreen, 1.2));
    p.drawPath(trace);
}

// Scan setup: a page of settings, three sliders with their knobs.
void scanSetup(QPainter& p)
{
    page(p);
    const qreal ys[] = {10, 17, 24};
    const qreal knobs[] = {12, 19, 15};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(kGrey, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, ys[i]), QPointF(23, ys[i]));
        p.setPen(QPen(kBlue.darker(130), 1));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(knobs[i], ys[i]), 2.6, 2.6);
    }
}

// Frequency list: a table with a header row and numbered rows.
void frequencyList(QPainter& p)
{
    page(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(8, 8, 16, 4));
    p.setPen(QPen(kEdge, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(8, 8, 16, 19));
    p.drawLine(QPointF(13, 8), QPointF(13, 27));
    for (qreal y = 12; y < 27; y += 3.75)
        p.drawLine(QPointF(8, y), QPointF(24, y));
    p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 4; ++i) {
        const qreal y = 14 + i * 3.75;
        p.drawLine(QPointF(9.5, y), QPointF(11.5, y));
        p.drawLine(QPointF(14.5, y), QPointF(i % 2 ? 20 : 22.5, y));
    }
}

// Limit line: a graph with the stepped red line of a limit.
void limitLine(QPainter& p)
{
    page(p);
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(QPointF(9, 8), QPointF(9, 26));
    p.drawLine(QPointF(9, 26), QPointF(24, 26));
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath limit;
    limit.moveTo(9.5, 11);
    limit.lineTo(15, 11);
    limit.lineTo(19, 16);
    limit.lineTo(23.5, 16);
    p.drawPath(limit);
    p.setPen(QPen(kGreen, 1));
    QPainterPath trace;
    trace.moveTo(10, 22);
    trace.lineTo(12, 19);
    trace.lineTo(14, 21);
    trace.lineTo(16, 18);
    trace.lineTo(18, 22);
    trace.lineTo(20, 20);
    trace.lineTo(23, 23);
    p.drawPath(trace);
}

// A log-periodic antenna seen from the side: a boom with elements that
// shorten towards its tip, on a tripod; x, y is the middle of the boom.
void antenna(QPainter& p, qreal x, qreal y, qreal scale)
{
    p.setPen(QPen(kInk, 1.2 * scale, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, y), QPointF(x, y + 12 * scale));
    p.drawLine(QPointF(x, y + 12 * scale), QPointF(x - 3.5 * scale, y + 15 * scale));
    p.drawLine(QPointF(x, y + 12 * scale), QPointF(x + 3.5 * scale, y + 15 * scale));
    p.setPen(QPen(kInk, 1.4 * scale, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x - 7 * scale, y), QPointF(x + 7 * scale, y));
    p.setPen(QPen(kAmber.darker(115), 1.3 * scale, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        const qreal half = (5.5 - i * 1.1) * scale;
        const qreal xx = x + (-6 + i * 3) * scale;
        p.drawLine(QPointF(xx, y - half), QPointF(xx, y + half));
    }
}

// Transducer factor: a page with its factor curve and an antenna.
void transducerFactor(QPainter& p)
{
    page(p);
    p.setPen(QPen(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath curve;
    curve.moveTo(8.5, 8);
    curve.cubicTo(QPointF(13, 13), QPointF(17, 6), QPointF(23.5, 8.5));
    p.drawPath(curve);
    antenna(p, 16, 17, 0.9);
}

// Transducer set: an antenna and a line network joined by a cable.
void transducerSet(QPainter& p)
{
    page(p, 2.5, 1.5, 19, 25);
    page(p, 10.5, 5.5, 19, 25);
    antenna(p, 20.5, 13, 0.75);
    // The network box with its sockets, in the lower left, and the cable.
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGrey);
    p.drawRect(QRectF(3.5, 19.5, 9, 7));
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(6, 23), 1.2, 1.2);
    p.drawEllipse(QPointF(10, 23), 1.2, 1.2);
    p.setPen(QPen(kBlue, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(12.5, 23);
    cable.cubicTo(QPointF(17, 23), QPointF(18, 27), QPointF(20, 22.6));
    p.drawPath(cable);
}

// Report template: a page of dashed placeholders waiting to be filled.
void reportTemplate(QPainter& p)
{
    page(p);
    p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(8.5, 6), QPointF(18, 6));
    p.setPen(QPen(kBlue, 1, Qt::DashLine));
    p.setBrush(QColor(234, 242, 252));
    p.drawRect(QRectF(8.5, 9.5, 15, 5));
    p.drawRect(QRectF(8.5, 17.5, 15, 9));
    p.setPen(QPen(kBlue, 1.2));
    QFont f;
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(8.5, 17.5, 15, 9), Qt::AlignCenter, QStringLiteral("{ }"));
}

} // namespace

QPixmap DocTypeIcon(const QString& extension, qreal devicePixelRatio)
{
    const int side = qRound(32 * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QString e = extension.toLower();
    if (e == QLatin1String("rtf"))
        report(p);
    else if (e == QLatin1String("dat"))
        measurement(p);
    else if (e == QLatin1String("set"))
        scanSetup(p);
    else if (e == QLatin1String("pkl"))
        frequencyList(p);
    else if (e == QLatin1String("lim"))
        limitLine(p);
    else if (e == QLatin1String("tdf"))
        transducerFactor(p);
    else if (e == QLatin1String("tds"))
        transducerSet(p);
    else if (e == QLatin1String("rtt"))
        reportTemplate(p);
    else
        page(p);
    return pixmap;
}

} // namespace modUtility
