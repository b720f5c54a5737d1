#include "RichTextDocument.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The reader lays documents out, which needs fonts and so a GUI application.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

using richtext::PageSetup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    richtext::RichTextDocument doc;
    doc.loadRtf(in);
    // The first page, small and in its own proportions as the page view and
    // the printer draw it: the page layout and the rows the reader draws itself.
    static QImage page(60, 60, QImage::Format_RGB32);
    const PageSetup& paper = doc.pageSetup();
    const double scale = 60.0 / std::max({paper.paperWidth, paper.paperHeight, 1});
    QPainter painter(&page);
    doc.paintPage(painter, 0, QRectF(0, 0, paper.paperWidth * scale, paper.paperHeight * scale));
    painter.end();
    (void)doc.bodyText();
    (void)doc.positionOf(doc.find(QStringLiteral("a")));
    return 0;
}
