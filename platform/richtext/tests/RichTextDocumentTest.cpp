#include "RichTextDocument.h"
#include "TableRows.h"
#include "RichTextView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace richtext;

namespace {

// A4 portrait, 1 inch margins, header and footer with page numbers.
QByteArray report(int paragraphs, const QByteArray& extra = {})
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838"
                     "\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\\footery720"
                     "{\\header\\pard\\qc HEADER\\par}{\\footer\\pard\\qc Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
                     " of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\\f0\\fs24 ";
    rtf += extra;
    for (int i = 0; i < paragraphs; ++i)
        rtf += "Paragraph " + QByteArray::number(i) + " of the report body.\\par ";
    rtf += "}";
    return rtf;
}

int darkPixels(const QImage& img, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

} // namespace

TEST(RichTextDocument, PaginatesAndAnswersPositionsInTwips)
{
    RichTextDocument doc;
    doc.loadRtf(report(200));
    EXPECT_GT(doc.pageCount(), 2);
    EXPECT_EQ(doc.pageHeightTwips(), 16838);
    EXPECT_EQ(doc.topMarginTwips(), 1440);
    EXPECT_EQ(doc.bottomMarginTwips(), 1440);

    const int first = doc.find("Paragraph 0 ");
    ASSERT_GE(first, 0);
    const auto p0 = doc.positionOf(first);
    EXPECT_EQ(p0.page, 0);
    EXPECT_EQ(p0.yTwips, 1440); // the first line starts at the top margin

    const auto later = doc.positionOf(doc.find("Paragraph 10 "));
    EXPECT_EQ(later.page, 0);
    EXPECT_GT(later.yTwips, p0.yTwips);

    const auto last = doc.positionOf(doc.find("Paragraph 199 "));
    EXPECT_EQ(last.page, doc.pageCount() - 1);
    EXPECT_GE(last.yTwips, 1440);
    EXPECT_LT(last.yTwips, 16838 - 1440);
    EXPECT_EQ(doc.find("not in there"), -1);
}

TEST(RichTextDocument, PageBreakStartsANewPage)
{
    RichTextDocument doc;
    doc.loadRtf("{\\rtf1 first\\par\\page second\\par}");
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.positionOf(doc.find("second")).page, 1);
}

TEST(RichTextDocument, SavesTheMergedBytesUnchanged)
{
    QTemporaryDir tmp;
    RichTextDocument doc;
    const QByteArray rtf = report(3, "\\'e4 caf\\u233?");
    doc.loadRtf(rtf, "New Report");
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.title(), "New Report");
    const QString path = tmp.path() + "/out.rtf";
    ASSERT_TRUE(doc.saveFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), rtf);
    EXPECT_FALSE(doc.saveFile(tmp.path() + "/no/such/folder/out.rtf"));

    RichTextDocument again;
    EXPECT_TRUE(again.loadFile(path));
    EXPECT_EQ(again.rtf(), rtf);
    EXPECT_FALSE(again.loadFile(tmp.path() + "/missing.rtf"));
}

TEST(RichTextDocument, PaintsHeaderFooterAndBodyPerPage)
{
    RichTextDocument doc;
    doc.loadRtf(report(120));
    ASSERT_GE(doc.pageCount(), 2);
    const double scale = 96.0 / 1440.0;
    QImage page(int(11906 * scale), int(16838 * scale), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        doc.paintPage(p, 1, QRectF(0, 0, page.width(), page.height()));
    }
    // Header band (0.5..1 inch), body, footer band: ink in each, none in the margins' edges.
    EXPECT_GT(darkPixels(page, QRect(0, 48, page.width(), 24)), 0);
    EXPECT_GT(darkPixels(page, QRect(96, 100, page.width() - 192, 600)), 0);
    EXPECT_GT(darkPixels(page, QRect(0, page.height() - 72, page.width(), 24)), 0);
    EXPECT_EQ(darkPixels(page, QRect(0, 0, 40, page.height())), 0);
}

TEST(RichTextDocument, PrintsToPdfWithoutAPrinter)
{
    QTemporaryDir tmp;
    RichTextDocument doc;
    doc.loadRtf(report(150));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.path() + "/report.pdf");
    ASSERT_TRUE(doc.print(printer));
    QFile pdf(tmp.path() + "/report.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type/Page\n"),
              qsizetype(doc.pageCount()))
        << "pages in the PDF";
}

TEST(RichTextView, ZoomPagesAndCurrentPage)
{
    RichTextDocument doc;
    doc.loadRtf(report(300));
    RichTextView view;
    view.resize(800, 600);
    view.setDocument(&doc);
    view.show();

    view.setZoom(1, 100);
    EXPECT_NEAR(view.pageRect(0).width(), 11906 / 1440.0 * view.logicalDpiX(), 1.0);
    view.setZoom(2, 0); // two pages fitted side by side
    EXPECT_NEAR(view.pageRect(0).top(), view.pageRect(1).top(), 0.5);
    EXPECT_LE(view.pageRect(1).right(), view.viewport()->width());
    view.setZoom(1, 0);
    EXPECT_LE(view.pageRect(0).height(), view.viewport()->height());

    QSignalSpy spy(&view, &RichTextView::currentPageChanged);
    view.setZoom(1, 50);
    view.showPage(2);
    EXPECT_EQ(view.currentPage(), 2);
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().at(0).toInt(), 2);

    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(128, 128, 128)); // the desk around the pages
}

TEST(RichTextDocument, FormatLengthsLayOutInTwips)
{
    // Indents, spacing, tabs, line heights, table columns and pictures given
    // in twips land exactly there in the twip layout.
    RichTextDocument doc;
    doc.loadRtf("{\\rtf1\\pard\\li1440 indented\\par\\pard\\sb720 "
                "{\\pict\\emfblip\\picwgoal1440\\pichgoal1440 00}\\par\\pard\\tx2880 a\\tab b\\par"
                "\\pard\\sl-720 fixed\\par\\pard after\\par"
                "\\trowd\\cellx1440\\cellx4320\\intbl c1\\cell c2\\cell\\row\\pard end\\par}");
    QAbstractTextDocumentLayout* layout = doc.body()->documentLayout();
    QTextBlock b = doc.body()->begin();
    EXPECT_NEAR(layout->blockBoundingRect(b).left() + b.layout()->lineAt(0).x(), 1440, 2);
    const double firstBottom = layout->blockBoundingRect(b).bottom();
    b = b.next(); // space before, then a picture one inch high
    EXPECT_NEAR(layout->blockBoundingRect(b).top() - firstBottom, 720, 2);
    EXPECT_NEAR(layout->blockBoundingRect(b).height(), 1440, 80);
    b = b.next();
    EXPECT_NEAR(b.layout()->lineAt(0).cursorToX(b.text().indexOf('b')), 2880, 2);
    b = b.next();
    const double fixedTop = layout->blockBoundingRect(b).top();
    b = b.next();
    EXPECT_NEAR(layout->blockBoundingRect(b).top() - fixedTop, 720, 2);
    // The default row gap pads each cell's text by 108 twips left and right.
    const TableRows* rows = TableRows::of(*doc.body());
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 1);
    const std::vector<RowCell>& cells = rows->row(0).cells;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NEAR(cells[0].left + cells[0].pad[1], 108, 2);
    EXPECT_NEAR(cells[0].width - cells[0].pad[1] - cells[0].pad[3], 1440 - 2 * 108, 2);
    EXPECT_NEAR(cells[1].left + cells[1].pad[1], 1440 + 108, 2);
}

TEST(ReportTemplate, EnglishTemplateIsAValidPagedDocument)
{
    // The template lies under the program folder, where the report window finds it.
    RichTextDocument doc;
    ASSERT_TRUE(doc.loadFile(QString(qgetenv("CORVANA_PROGRAM_DIR")) + "/templates/2057/template.rtt"));
    const QByteArray rtf = doc.rtf();
    EXPECT_EQ(doc.pageSetup().paperWidth, 11906);
    EXPECT_EQ(doc.pageSetup().paperHeight, 16838);
    ASSERT_NE(doc.header(), nullptr);
    ASSERT_NE(doc.footer(), nullptr);
    // The footer's page text comes from the report's footer texts (by default
    // "Page #PAGE of #NUMPAGES"); a page number of the template's own would
    // print it twice.
    EXPECT_TRUE(doc.footer()->toPlainText().contains("%rp_footer_right%"));
    EXPECT_FALSE(doc.footer()->toPlainText().contains("Page"));
    // Every repeated block is closed, and the scan graph placeholder carries
    // parameters, so the merge can size the picture to the room left on its page.
    EXPECT_EQ(rtf.count("%block:"), rtf.count("%blockend%"));
    EXPECT_TRUE(rtf.contains("%sg_image:unit=cm,"));
    for (const char* key : {"%block:count=pl_count%", "%pl_frequency:index=*", "%block:count=st_count%",
                            "%block:count=ti_count%", "%pl_level:index=*,siunit=y_unit", "%rp_title%",
                            "%ti_heading:index=*%", "%block:count=tr_count%", "%block:count=st_include%"})
        EXPECT_TRUE(rtf.contains(key)) << key;
    // Placeholders come in pairs of per cent signs: none is left open.
    EXPECT_EQ(rtf.count('%') % 2, 0);
}

TEST(RichTextView, PrintDialogPrintsOrCancels)
{
    QTemporaryDir tmp;
    RichTextDocument doc;
    doc.loadRtf(report(10));
    RichTextView view;
    view.setDocument(&doc);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.path() + "/dialog.pdf");
    auto answer = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QPrintDialog*>(w); d && d->isVisible())
                    accept ? d->accept() : d->reject();
        });
    };
    answer(false);
    EXPECT_FALSE(view.printWithDialog(printer));
    EXPECT_FALSE(QFile::exists(tmp.path() + "/dialog.pdf"));
    answer(true);
    EXPECT_TRUE(view.printWithDialog(printer));
    EXPECT_TRUE(QFile::exists(tmp.path() + "/dialog.pdf"));
}

TEST(RichTextDocument, TypedPageMarkersInHeaderAndFooterShowPageNumbers)
{
    RichTextDocument doc;
    doc.loadRtf("{\\rtf1{\\header\\pard Sheet #PAGE/#NUMPAGES\\par}first\\par\\page second\\par}");
    ASSERT_EQ(doc.pageCount(), 2);
    // Painted page 2 shows "Sheet 2/2": compare with a header written that way.
    RichTextDocument expected;
    expected.loadRtf("{\\rtf1{\\header\\pard Sheet 2/2\\par}first\\par\\page second\\par}");
    QImage a(200, 280, QImage::Format_RGB32), b(200, 280, QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    {
        QPainter pa(&a), pb(&b);
        doc.paintPage(pa, 1, QRectF(0, 0, 200, 280));
        expected.paintPage(pb, 1, QRectF(0, 0, 200, 280));
    }
    EXPECT_EQ(a, b);
}

TEST(RichTextView, PageViewPicturesOfTheTemplateAndALetter)
{
    // Pictures to set beside the word processor's own print of the same
    // files: the English template (its header rule drawn) and a landscape
    // letter with a picture shape in place.
    struct Case { QString file, picture; int pages; };
    const QString source = QString(qgetenv("CORVANA_SOURCE_DIR")) + "/platform/richtext/";
    const Case cases[] = {{source + "templates/2057/template.rtt", "richtext-template.png", 4},
                          {source + "tests/fixtures/writer/letter.rtf", "richtext-letter.png", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        RichTextDocument doc;
        ASSERT_TRUE(doc.loadFile(c.file));
        EXPECT_EQ(doc.pageCount(), c.pages);
        RichTextView view;
        view.setDocument(&doc);
        view.setZoom(2, 0);
        view.resize(1200, 900);
        view.show();
        QApplication::processEvents();
        const QImage picture = view.viewport()->grab().toImage();
        EXPECT_TRUE(picture.save(QDir(qEnvironmentVariable("CORVANA_PROGRAM_DIR", ".")).filePath(c.picture)));
        // The first page shows ink: text, rules, pictures.
        const QRect page = view.pageRect(0).toRect().intersected(picture.rect());
        EXPECT_GT(darkPixels(picture, page), 500);
    }
}

TEST(RichTextDocument, FooterTextFillsThePageFieldsOfItsPage)
{
    RichTextDocument doc;
    doc.loadRtf(report(0, "first\\par\\page second\\par "));
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.footerText(0).trimmed(), QStringLiteral("Page 1 of 2"));
    EXPECT_EQ(doc.footerText(1).trimmed(), QStringLiteral("Page 2 of 2"));
}

namespace {

// A table of `rows` ruled rows of two cells, "Row i" in the first and the
// second empty.
QByteArray ruledTable(int rows)
{
    QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red0\\green0\\blue0;}"
                     "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\\f0\\fs20 ";
    auto cell = [](int colour, int right) {
        QByteArray c;
        for (const char* side : {"t", "l", "b", "r"})
            c += QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw10\\brdrcf" + QByteArray::number(colour);
        return c + "\\cellx" + QByteArray::number(right);
    };
    for (int i = 0; i < rows; ++i)
        rtf += "\\trowd\\trgaph85" + cell(1, 3000) + cell(1, 6000) + "\\pard\\intbl Row " +
               QByteArray::number(i) + " \\cell\\cell\\row ";
    return rtf + "\\pard end\\par}";
}

// Lengths of the runs of dark pixels along a line of `img`.
std::vector<int> darkRuns(const QImage& img, QPoint from, QPoint step)
{
    std::vector<int> runs;
    int run = 0;
    for (QPoint p = from; img.rect().contains(p); p += step) {
        if (qGray(img.pixel(p)) < 160) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        runs.push_back(run);
    return runs;
}

} // namespace

TEST(RichTextDocument, LongRuledTableLaysOutAsOneTableWithEachRuleOnce)
{
    // A long run of rows is laid out in pieces; the pieces must not show:
    // rows stand equally far apart across the joins, and every rule is
    // drawn once and as thick as the others.
    const int rows = 90;
    RichTextDocument doc;
    doc.loadRtf(ruledTable(rows));
    ASSERT_GE(doc.pageCount(), 2);

    std::vector<RichTextDocument::PagePosition> at;
    for (int i = 0; i < rows; ++i)
        at.push_back(doc.positionOf(doc.find(QString("Row %1 ").arg(i))));
    const int pitch = at[1].yTwips - at[0].yTwips;
    EXPECT_GT(pitch, 0);
    // Rows that end above the page's foot (the last one on a page is drawn
    // down to the foot, and the next stands at the top of the next page).
    auto whole = [&](int i) { return at[size_t(i)].yTwips + pitch <= 16838 - 1440; };
    int rowsOnFirstPage = 0;
    for (int i = 0; i + 1 < rows; ++i) {
        if (at[i].page == 0 && whole(i))
            ++rowsOnFirstPage;
        if (at[i].page == at[i + 1].page && whole(i + 1) && at[i + 1].yTwips - at[i].yTwips != pitch)
            ADD_FAILURE() << "rows " << i << " and " << i + 1 << " stand " << at[i + 1].yTwips - at[i].yTwips
                          << " twips apart, the others " << pitch;
    }
    ASSERT_GT(rowsOnFirstPage, 30); // the first page holds a join of two pieces

    // The first page at 300 dots per inch, a strip through the empty cells
    // (5940 twips from the paper's left edge) and one across the first row.
    const double scale = 300.0 / 1440;
    QImage img(80, int(16838 * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.translate(-5940 * scale + 40, 0);
        doc.paintPage(p, 0, QRectF(0, 0, 11906 * scale, 16838 * scale));
    }
    // Down to the text of the page's last row (that row is drawn down to the
    // page's foot): the rules above each row of the page.
    img = img.copy(0, 0, img.width(), int(at[size_t(rowsOnFirstPage - 1)].yTwips * scale));
    const std::vector<int> across = darkRuns(img, QPoint(40, 0), QPoint(0, 1));
    EXPECT_EQ(int(across.size()), rowsOnFirstPage);
    for (int run : across)
        EXPECT_LE(run, across.front() + 1) << "a rule drawn twice";
    EXPECT_LE(*std::max_element(across.begin(), across.end()) - *std::min_element(across.begin(), across.end()), 1);

    QImage row(int(11906 * scale), 1, QImage::Format_RGB32);
    row.fill(Qt::white);
    {
        QPainter p(&row);
        const double rowMiddle = (at[0].yTwips + pitch / 3.0) * scale;
        p.translate(0, -rowMiddle);
        doc.paintPage(p, 0, QRectF(0, 0, 11906 * scale, 16838 * scale));
    }
    // Three rules: left, between the cells and right (the text is left of
    // the middle rule and may add runs; count from the middle on).
    const int middle = int((1440 + 3000) * scale);
    const std::vector<int> rules = darkRuns(row, QPoint(middle - 3, 0), QPoint(1, 0));
    EXPECT_EQ(rules.size(), 2u); // the middle rule and the right one
}

TEST(RichTextDocument, RowsOfOneLineCellsShowTheirTextShadeAndAlignment)
{
    // A row the reader lays out itself: found by its text, painted with its
    // shading, its text where its alignment puts it, on the page it stands on.
    QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green200\\blue0;}"
                     "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\\f0\\fs20 ";
    for (int i = 0; i < 80; ++i)
        rtf += "\\pard Paragraph " + QByteArray::number(i) + "\\par ";
    rtf += "\\trowd\\cellx3000\\clcbpat2\\cellx6000\\pard\\intbl left\\cell\\qr WWW\\cell\\row \\pard end\\par}";
    RichTextDocument doc;
    doc.loadRtf(rtf);
    ASSERT_NE(TableRows::of(*doc.body()), nullptr);
    const int at = doc.find("WWW");
    ASSERT_GE(at, 0);
    EXPECT_LT(at, doc.find("end"));
    EXPECT_GT(at, doc.find("Paragraph 79"));
    const RichTextDocument::PagePosition where = doc.positionOf(at), last = doc.positionOf(doc.find("Paragraph 79"));
    if (where.page == last.page) {
        EXPECT_GT(where.yTwips, last.yTwips);
    } else {
        EXPECT_EQ(where.page, last.page + 1);
        EXPECT_EQ(where.yTwips, 1440);
    }

    // The page at 100 dots per inch; the row's band from its top.
    const double scale = 100.0 / 1440;
    QImage img(int(11906 * scale), int(16838 * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        doc.paintPage(p, where.page, QRectF(0, 0, img.width(), img.height()));
    }
    const int y = int((where.yTwips + 60) * scale);
    // The shaded cell spans from 3000 to 6000 twips right of the margin.
    const QColor shade(255, 200, 0);
    EXPECT_EQ(img.pixelColor(int((1440 + 3100) * scale), y), shade);
    EXPECT_EQ(img.pixelColor(int((1440 + 5950) * scale), int((where.yTwips + 10) * scale)), shade);
    EXPECT_EQ(img.pixelColor(int((1440 + 6100) * scale), y), QColor(Qt::white));
    // Its text stands at its right end, the other cell's at its left.
    auto darkIn = [&](double fromTwips, double toTwips) {
        int dark = 0;
        for (int x = int(fromTwips * scale); x < int(toTwips * scale); ++x)
            for (int dy = -4; dy <= 4; ++dy)
                dark += qGray(img.pixel(x, y + dy)) < 100;
        return dark;
    };
    EXPECT_GT(darkIn(1440 + 5000, 1440 + 6000), 10);
    EXPECT_EQ(darkIn(1440 + 3000, 1440 + 4500), 0);
    EXPECT_GT(darkIn(1440, 1440 + 800), 10);
}
