// Reading and paginating a 200-page report made of the English template's
// parts: a heading per section, measurement tables of 40 rows a page with
// ruled, padded cells, and a picture every 10 pages.  An absolute time does
// not travel between machines, so both measures are taken in the same run:
//  - the floor: the same report's text, one plain paragraph per table cell
//    and per heading (same fonts, same page size), put into a QTextDocument
//    and paginated on the same layout device: what laying the text out
//    costs at least;
//  - the baseline: Qt reading the same content as HTML and paginating it.
// Goals: at most 2 times the floor, and at most 0.6 of the baseline.
#include "RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray pictureHex()
{
    QImage img(600, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int x = 0; x < 600; x += 3)
        p.drawLine(x, 300 - (x * 7 % 250), x + 3, 300 - ((x + 3) * 7 % 250));
    p.end();
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

constexpr int kSections = 20;       // one picture each: a picture every 10 pages
constexpr int kRowsPerSection = 400; // with the heading and picture: 10 pages of about 40 rows

QString cellText(int c, int r)
{
    switch (c) {
    case 0: return QString::number(r + 1);
    case 1: return QString::number(30 + r * 0.19, 'f', 2) + " MHz";
    case 2: return QStringLiteral("41.2 dBuV/m");
    case 3: return QStringLiteral("47.0 dBuV/m");
    case 4: return QStringLiteral("-5.8 dB");
    case 5: return QStringLiteral("QP");
    default: return QStringLiteral("clock");
    }
}

QByteArray makeRtf(const QByteArray& png)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;"
                     "\\red31\\green56\\blue100;\\red128\\green128\\blue128;}\\paperw11906\\paperh16838\\margl1134"
                     "\\margr1134\\margt1418\\margb1134{\\header\\pard\\plain\\f0\\fs16\\cf3\\brdrb\\brdrs\\brdrw10"
                     "\\brdrcf3\\tqr\\tx9638 EMI Test Report\\tab Model X-100\\par}{\\footer\\pard\\plain\\f0\\fs16 Page "
                     "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}";
    const QByteArray hex = png.toHex();
    QByteArray rowDef = "\\trowd\\trgaph85\\trleft0\\trpaddft3\\trpaddt50\\trpaddfb3\\trpaddb50";
    for (int c = 1; c <= 7; ++c)
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\brdrcf3\\clbrdrl\\brdrs\\brdrw10\\brdrcf3\\clbrdrb\\brdrs\\brdrw10"
                  "\\brdrcf3\\clbrdrr\\brdrs\\brdrw10\\brdrcf3\\clvertalc\\cellx" + QByteArray::number(c * 1376);
    int r = 0;
    for (int s = 1; s <= kSections; ++s) {
        rtf += "\\pard\\plain\\sb240\\sa120\\keepn\\f0\\fs26\\b\\cf2 Final Measurement " + QByteArray::number(s) +
               "\\par\\pard\\plain\\qc{\\pict\\pngblip\\picwgoal9000\\pichgoal4500 " + hex + "}\\par ";
        for (int i = 0; i < kRowsPerSection; ++i, ++r) {
            rtf += rowDef;
            for (int c = 0; c < 7; ++c)
                rtf += "\\pard\\plain\\intbl\\ql\\f0\\fs20 " + cellText(c, r).toLatin1() + "\\cell";
            rtf += "\\row ";
        }
    }
    return rtf + "\\pard end\\par}";
}

QString makeHtml(const QByteArray& png)
{
    QString html = "<html><body style='font-family:Arial;font-size:10pt'>";
    const QString data = QString::fromLatin1(png.toBase64());
    int r = 0;
    for (int s = 1; s <= kSections; ++s) {
        html += QString("<p style='margin-top:16px;margin-bottom:8px;font-size:13pt;font-weight:bold;"
                        "color:#1f3864'>Final Measurement %1</p>").arg(s);
        html += "<p align=center><img width=600 height=300 src='data:image/png;base64," + data + "'></p>";
        html += "<table cellspacing=0 cellpadding=0 border=1 style='border-collapse:collapse;border-color:#808080'>";
        for (int i = 0; i < kRowsPerSection; ++i, ++r) {
            html += "<tr>";
            for (int c = 0; c < 7; ++c)
                html += "<td width=92 style='padding:3px 6px'>" + cellText(c, r) + "</td>";
            html += "</tr>";
        }
        html += "</table>";
    }
    return html + "<p>end</p></body></html>";
}

// The floor: every heading and every cell of the report as a paragraph of
// its own, in the report's fonts.
int layOutPlainParagraphs(QPaintDevice* device)
{
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDocumentMargin(0);
    doc.documentLayout()->setPaintDevice(device);
    doc.setPageSize(QSizeF(9638, 14286));
    QTextCharFormat heading, cell;
    heading.setFontFamilies({QStringLiteral("Arial")});
    heading.setFontPointSize(13);
    heading.setFontWeight(QFont::Bold);
    cell.setFontFamilies({QStringLiteral("Arial")});
    cell.setFontPointSize(10);
    QTextCursor cur(&doc);
    cur.beginEditBlock();
    int r = 0;
    for (int s = 1; s <= kSections; ++s) {
        if (s > 1)
            cur.insertBlock();
        cur.insertText(QStringLiteral("Final Measurement %1").arg(s), heading);
        for (int i = 0; i < kRowsPerSection; ++i, ++r) {
            for (int c = 0; c < 7; ++c) {
                cur.insertBlock();
                cur.insertText(cellText(c, r), cell);
            }
        }
    }
    cur.insertBlock();
    cur.insertText(QStringLiteral("end"), cell);
    cur.endEditBlock();
    return doc.pageCount();
}

template <typename F>
double medianMs(int runs, F&& f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray png = pictureHex();
    const QByteArray rtf = makeRtf(png);
    const QString html = makeHtml(png);

    int pages = 0;
    if (argc > 1) { QFile out(argv[1]); out.open(QIODevice::WriteOnly); out.write(rtf); }
    const double ours = medianMs(3, [&] {
        richtext::RichTextDocument doc;
        doc.loadRtf(rtf);
        pages = doc.pageCount();
    });
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(1440 / 0.0254));
    device.setDotsPerMeterY(int(1440 / 0.0254));
    int floorPages = 0;
    const double floorMs = medianMs(3, [&] { floorPages = layOutPlainParagraphs(&device); });
    int basePages = 0;
    const double base = medianMs(3, [&] {
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&device);
        doc.setPageSize(QSizeF(9638, 14286));
        doc.setHtml(html);
        basePages = doc.pageCount();
    });
    std::printf("rtf read + paginate: %.0f ms for %d pages (%.1f MB of RTF)\n", ours, pages, rtf.size() / 1e6);
    std::printf("floor (the text as plain paragraphs, paginated): %.0f ms for %d pages\n", floorMs, floorPages);
    std::printf("baseline (Qt HTML import + paginate, same content): %.0f ms for %d pages\n", base, basePages);
    std::printf("ratio ours/floor: %.2f; goal <= 2: %s\n", ours / floorMs, ours / floorMs <= 2 ? "met" : "NOT met");
    std::printf("ratio ours/baseline: %.2f; goal <= 0.6: %s\n", ours / base, ours / base <= 0.6 ? "met" : "NOT met");
    return 0;
}
