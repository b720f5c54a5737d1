/*
 * Draws a small page with numbered, coloured blocks for the parts of a report. The part numbers
 * are read from the digits of the key, so "Report13" shows blocks 1 and 3 from top to bottom. All
 * measures derive from the requested size, and nothing is kept between calls.
 */
#include "PageLayoutPictures.h"

#include <QFont>
#include <QPainter>

namespace pagesetup {

QPixmap PageLayoutPicture(const QString& key, const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline's pen inside the pixmap.
    const QRectF page(1.5, 1.5, size.width() - 3.0, size.height() - 3.0);
    // The page with a folded corner.
    const double fold = size.width() / 6.0;
    QPolygonF outline;
    outline << page.topLeft() << QPointF(page.right() - fold, page.top()) << QPointF(page.right(), page.top() + fold)
            << page.bottomRight() << page.bottomLeft();
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(outline);

    // mid(6) drops "Report" and leaves the digits; another prefix leaves nothing.
    const QString parts = key.startsWith(QLatin1String("Report")) ? key.mid(6) : QString();
    if (parts.isEmpty())
        return pixmap;
    // One block per part, stacked down the page; each block's height follows
    // the part's usual share of a page.
    static const double weight[] = {1.0, 1.0, 1.6, 1.4};
    // Sum of the shares. For "Report13" it is 1.0 + 1.6 = 2.6. The clamp keeps the index inside
    // the table whatever the character.
    double total = 0;
    for (QChar c : parts)
        total += weight[std::clamp(c.digitValue(), 1, 4) - 1];
    const double margin = size.width() / 8.0;
    const double top = page.top() + fold + 1;
    const double room = page.bottom() - margin / 2 - top;
    const double gap = room * 0.04;
    double y = top;
    static const QColor colours[] = {QColor(196, 214, 236), QColor(210, 230, 200), QColor(240, 220, 190),
                                     QColor(225, 205, 230)};
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(std::max(8, int(std::min(size.width() / 4.5, room / parts.size() * 0.55))));
    p.setFont(font);
    for (QChar c : parts) {
        const int part = std::clamp(c.digitValue(), 1, 4);
        // The gaps are taken off first, so blocks and gaps together fill the room exactly.
        const double h = (room - gap * (parts.size() - 1)) * weight[part - 1] / total;
        const QRectF block(page.left() + margin, y, page.width() - 2 * margin, h);
        p.setPen(QPen(QColor(110, 110, 110), 0.8));
        p.setBrush(colours[part - 1]);
        p.drawRect(block);
        p.setPen(QColor(40, 40, 40));
        p.drawText(block, Qt::AlignCenter, QString::number(part));
        y += h + gap;
    }
    return pixmap;
}

} // namespace pagesetup
