// Reading and paginating a long report: about 200 pages with a 5,000-row
// table and 10 pictures.  Baseline: Qt reading the same content as HTML and
// paginating it on the same layout device.  Goal: under 1 s.
#include "RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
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

QByteArray makeRtf(const QByteArray& png)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl1134"
                     "\\margr1134\\margt1418\\margb1134{\\header\\pard Header\\par}{\\footer\\pard Page "
                     "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}\\f0\\fs20 ";
    const QByteArray hex = png.toHex();
    for (int i = 0; i < 10; ++i)
        rtf += "\\pard\\qc{\\pict\\pngblip\\picwgoal9000\\pichgoal4500 " + hex + "}\\par ";
    for (int r = 1; r <= 5000; ++r) {
        rtf += "\\trowd\\trgaph85";
        for (int c = 1; c <= 6; ++c)
            rtf += "\\clbrdrb\\brdrs\\brdrw10\\cellx" + QByteArray::number(c * 1600);
        rtf += "\\pard\\intbl " + QByteArray::number(r) + "\\cell " + QByteArray::number(30 + r * 0.19, 'f', 4) +
               " MHz\\cell 41.2 dBuV/m\\cell 47.0 dBuV/m\\cell -5.8 dB\\cell clock\\cell\\row ";
    }
    return rtf + "\\pard end\\par}";
}

QString makeHtml(const QByteArray& png)
{
    QString html = "<html><body style='font-family:Arial;font-size:10pt'>";
    const QString data = QString::fromLatin1(png.toBase64());
    for (int i = 0; i < 10; ++i)
        html += "<p align=center><img width=600 height=300 src='data:image/png;base64," + data + "'></p>";
    html += "<table cellspacing=0 cellpadding=4>";
    for (int r = 1; r <= 5000; ++r)
        html += QString("<tr><td width=107>%1</td><td width=107>%2 MHz</td><td width=107>41.2 dBuV/m</td>"
                        "<td width=107>47.0 dBuV/m</td><td width=107>-5.8 dB</td><td width=107>clock</td></tr>")
                    .arg(r)
                    .arg(30 + r * 0.19, 0, 'f', 4);
    return html + "</table><p>end</p></body></html>";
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
    const double ours = medianMs(3, [&] {
        richtext::RichTextDocument doc;
        doc.loadRtf(rtf);
        pages = doc.pageCount();
    });
    int basePages = 0;
    const double base = medianMs(3, [&] {
        QTextDocument doc;
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(int(1440 / 0.0254));
        device.setDotsPerMeterY(int(1440 / 0.0254));
        doc.documentLayout()->setPaintDevice(&device);
        doc.setPageSize(QSizeF(9638, 14286));
        doc.setHtml(html);
        basePages = doc.pageCount();
    });
    std::printf("rtf read + paginate: %.0f ms for %d pages (%.1f MB of RTF); goal < 1000 ms: %s\n", ours, pages,
                rtf.size() / 1e6, ours < 1000 ? "met" : "NOT met");
    std::printf("baseline (Qt HTML import + paginate, same content): %.0f ms for %d pages\n", base, basePages);
    std::printf("ratio ours/baseline: %.2f\n", ours / base);
    return 0;
}
