// Prints an RTF file to PDF through the report's rich-text layer:
//   rtf2pdf input.rtf output.pdf
#include "RichTextDocument.h"

#include <QApplication>
#include <QPrinter>
#include <cstdio>

int main(int argc, char** argv)
{
    // Printing to PDF needs no screen: without a display, Qt's default
    // platform plug-in would abort, so the offscreen one takes its place.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: rtf2pdf input.rtf output.pdf\n");
        return 2;
    }
    richtext::RichTextDocument doc;
    if (!doc.loadFile(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
    if (!doc.print(printer)) {
        std::fprintf(stderr, "printing failed\n");
        return 1;
    }
    std::printf("%d pages\n", doc.pageCount());
    return 0;
}
