/*
 * Feeds short RTF texts, and one saved file, to readRtf and checks the text, formats, page setup,
 * tables, pictures and borders in the documents it returns. Some tests read the formats stored in
 * the document, others ask its layout for positions, and a few paint it into a small image and
 * look at the pixels. Layout positions are in twips, while many stored lengths, such as vertical
 * margins, tab stops, column widths and picture sizes, are a fifteenth of that, so expected values
 * are divided by 15 or results multiplied by it. Table rows come out in one of two ways, as a
 * QTextTable or as rows that the reader lays out itself and hands over through TableRows; a test
 * that inspects table cells has to ask for RowLayout::QtTables unless its rows need Qt's table
 * anyway.
 */
#include "RtfReader.h"
#include "TableRows.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextLayout>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

using namespace richtext;

namespace {

// Gives the body's text with a newline between paragraphs. Qt separates blocks by U+2029 in the
// raw text, so a paragraph end stays distinct from the U+2028 that \line produces.
QString bodyText(const RtfContent& c)
{
    // The raw text keeps line separators and no-break spaces as they are.
    return c.body->toRawText().replace(QChar::ParagraphSeparator, '\n');
}

Qt::Alignment horizontal(const QTextBlock& b)
{
    // Qt counts AlignAbsolute among the horizontal flags. It is taken out so that a block compares
    // equal to plain AlignRight whether or not its alignment was stored as absolute.
    return b.blockFormat().alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
}

// Returns the character format of the first place where `word` occurs. The search ignores case and
// also matches inside longer words, so a test's probe word must not turn up earlier in the text. A
// missing word is reported as a failure, but the test goes on.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& word)
{
    QTextCursor c = doc.find(word);
    EXPECT_FALSE(c.isNull()) << word.toStdString();
    // QTextCursor takes a non-const document even for reading; nothing is changed through this
    // cursor.
    QTextCursor at(const_cast<QTextDocument*>(&doc));
    // A cursor reports the format of the character before it. Standing one past the start of the
    // match therefore gives the format of the word's first letter, while the start itself would
    // give that of the character ahead of the word.
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

// Looks only at the direct children of the root frame, so a table nested in another frame is not
// found. Null means that the body has no table at the top level, which is how rows laid out by the
// reader show up here.
QTextTable* firstTable(const QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            return t;
    return nullptr;
}

// Encodes a plain red picture of w by h pixels as PNG and returns it as hex digits, the form in
// which a \pict group holds its data. The single colour lets a test check one pixel to know that
// the picture was decoded.
QByteArray pngHex(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png.toHex();
}

} // namespace

TEST(RtfReader, TextAndCharacterSets)
{
    // `text` is the whole expected body, in the form that bodyText returns.
    struct Case { const char* name; QByteArray rtf; QString text; };
    const std::vector<Case> cases = {
        {"plain paragraphs", "{\\rtf1\\ansi one\\par two\\par}", "one\ntwo\n"},
        {"cp1252 escapes", "{\\rtf1\\ansi\\ansicpg1252 \\'80 \\'fc \\'93x\\'94}", QString::fromUtf8("€ ü “x”")},
        {"unicode with skip count", "{\\rtf1 a\\u8364?b\\uc2\\u-3913??c}", QString::fromUtf8("a€b\uF0B7c")},
        {"unicode skipping a hex escape", "{\\rtf1\\uc1 \\u252\\'fc!}", QString::fromUtf8("ü!")},
        {"special characters", "{\\rtf1 a\\tab b\\line c\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\{\\}\\\\}",
         QString::fromUtf8("a\tb\u2028c—–•‘’“”\u00A0{}\\")},
        {"hidden text dropped", "{\\rtf1 shown{\\v hidden}\\v gone\\v0 back}", "shownback"},
        {"unknown destinations skipped", "{\\rtf1{\\*\\generator x;}{\\*\\unknown{deep}text}keep\\foo\\bar12 this}", "keepthis"},
        {"font and colour tables not shown", "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\froman Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}x}", "x"},
        {"stray closing brace ignored", "{\\rtf1 a}}b}", "ab"},
        {"unbalanced braces closed at end", "{\\rtf1 a{\\b b{\\i c", "abc"},
        {"info group skipped", "{\\rtf1{\\info{\\title T}{\\author A}}body}", "body"},
        {"binary data skipped", "{\\rtf1 a{\\*\\blob\\bin3 {}\\}b}", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtfContent out = readRtf(c.rtf);
        QString text = bodyText(out);
        // A trailing \par leaves an empty last block: compare with the newline form.
        QString expected = c.text;
        // Only one newline is forgiven, and only where the case expects one at its end. For the
        // other cases the comparison is exact, so an extra empty paragraph fails them.
        if (expected.endsWith('\n')) {
            expected.chop(1);
            if (text.endsWith('\n'))
                text.chop(1);
        }
        EXPECT_EQ(text.toStdString(), expected.toStdString());
    }
}

TEST(RtfReader, CharacterFormats)
{
    // \fs counts half points, so \fs20 is 10 points and \fs36 is 18. The colour table opens with
    // an empty entry, which is number 0, so \cf1 is the red and \cb2 the blue. The words are
    // separated by spaces outside the groups, which keep the surrounding format.
    RtfContent out = readRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;"
                             "\\red0\\green0\\blue255;}\\f0\\fs20 plain {\\b bold} {\\i italic} {\\ul under} "
                             "{\\strike gone} {\\f1\\fs36 big} {\\cf1 red} {\\cb2 blue} x{\\super up} y{\\sub dn} "
                             "{\\b\\plain normal}}");
    const QTextDocument& d = *out.body;
    EXPECT_EQ(formatAt(d, "plain").fontPointSize(), 10.0);
    EXPECT_EQ(formatAt(d, "plain").fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(formatAt(d, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(d, "italic").fontItalic());
    EXPECT_TRUE(formatAt(d, "under").fontUnderline());
    EXPECT_TRUE(formatAt(d, "gone").fontStrikeOut());
    EXPECT_EQ(formatAt(d, "big").fontPointSize(), 18.0);
    EXPECT_EQ(formatAt(d, "big").fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_EQ(formatAt(d, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(d, "blue").background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(d, "up").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatAt(d, "dn").verticalAlignment(), QTextCharFormat::AlignSubScript);
    // \plain resets the bold set earlier in the same group, so the order of the two keywords
    // decides.
    EXPECT_NE(formatAt(d, "normal").fontWeight(), QFont::Bold);
}

TEST(RtfReader, ParagraphFormats)
{
    // \tqr gives its type to the next \tx only: the stop at 1440 keeps the default type and the
    // one at 5000 becomes a right tab. Each \pard clears what the paragraph before it had set.
    RtfContent out = readRtf("{\\rtf1\\pard\\qc centred\\par\\pard\\qr\\li720\\ri360\\fi-240\\sb120\\sa240 right\\par"
                             "\\pard\\qj\\tx1440\\tqr\\tx5000 a\\tab b\\par\\pard before\\page after\\par}");
    QTextBlock b = out.body->begin();
    EXPECT_EQ(horizontal(b), Qt::AlignHCenter);
    b = b.next();
    EXPECT_EQ(horizontal(b), Qt::AlignRight);
    // The side margins and the first-line indent are stored in twips as they stand in the file,
    // unlike the vertical margins below.
    EXPECT_EQ(b.blockFormat().leftMargin(), 720);
    EXPECT_EQ(b.blockFormat().rightMargin(), 360);
    EXPECT_EQ(b.blockFormat().textIndent(), -240);
    // Vertical space is stored as a fifteenth: 120 twips become 8.
    EXPECT_EQ(b.blockFormat().topMargin(), 120 / 15.0);
    b = b.next();
    EXPECT_EQ(horizontal(b), Qt::AlignJustify);
    // This paragraph has no \sb of its own. The 240 twips come from the \sa240 of the one above,
    // since the reader keeps the space after a paragraph in the top margin of the next.
    EXPECT_EQ(b.blockFormat().topMargin(), 240 / 15.0); // the space after the paragraph above
    ASSERT_EQ(b.blockFormat().tabPositions().size(), 2);
    EXPECT_EQ(b.blockFormat().tabPositions()[1].position, 5000 / 15.0);
    EXPECT_EQ(b.blockFormat().tabPositions()[1].type, QTextOption::RightTab);
    b = b.next();
    // \page ends the paragraph although no \par stands before it, so "before" and "after" are two
    // blocks.
    EXPECT_EQ(b.text(), "before");
    b = b.next();
    EXPECT_EQ(b.text(), "after");
    // The break is kept on the block that follows \page, not on the one it ends.
    EXPECT_EQ(b.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
}

// A paragraph style gives its paragraph and character formatting, over the
// style it is based on; the entry formats nothing around it.  A loop of
// styles based on one another, or a chain longer than any real stylesheet,
// is cut where it closes, and the styles still apply what they hold.
TEST(RtfReader, ParagraphStylesFollowTheStylesTheyAreBasedOn)
{
    QByteArray chain;
    // Styles 100 to 399 are each based on the next number, which makes a chain of 300 links down
    // to style 400.
    for (int i = 100; i < 400; ++i)
        chain += "{\\s" + QByteArray::number(i) + "\\sbasedon" + QByteArray::number(i + 1) + " Deep;}";
    // The bottom of the chain is the only link that sets a size, \fs50 or 25 points. A reader that
    // followed the whole chain would show it in the "deep" paragraph.
    chain += "{\\s400\\fs50 Bottom;}";
    // Style 28 is based on 27 and that on 0, so "bigger" gets its size from 28, its bold and
    // centring from 27, and its font and space after from 0. Styles 40 and 41 name each other as
    // their base, and 42 names itself. Number 99, used at the end, is not in the stylesheet.
    RtfContent out = readRtf("{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f4 Courier New;}}{\\stylesheet"
                             "{\\s0\\f4\\fs22\\sa100 Normal;}{\\s27\\sbasedon0\\qc\\b Centred;}"
                             "{\\s28\\sbasedon27\\snext28\\fs30 Bigger;}"
                             "{\\s40\\sbasedon41\\i Loop one;}{\\s41\\sbasedon40\\fs16 Loop two;}"
                             "{\\s42\\sbasedon42\\ul Itself;}" + chain + "}"
                             "\\pard\\plain\\s27 centred\\par\\pard\\plain\\s28 bigger\\par"
                             "\\pard\\plain\\s28\\b0 direct\\par\\pard\\plain\\s40 loop\\par"
                             "\\pard\\plain\\s42 itself\\par\\pard\\plain\\s100 deep\\par"
                             "\\pard\\plain\\s99 unknown\\par}");
    const QTextDocument& d = *out.body;
    EXPECT_EQ(formatAt(d, "centred").fontPointSize(), 11.0);
    EXPECT_EQ(formatAt(d, "centred").fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_EQ(formatAt(d, "centred").fontWeight(), QFont::Bold);
    // The cursor returned by find stands at the end of the match, which still lies in the
    // paragraph wanted.
    EXPECT_EQ(horizontal(d.findBlock(d.find("centred").position())), Qt::AlignHCenter);
    EXPECT_EQ(formatAt(d, "bigger").fontPointSize(), 15.0);
    EXPECT_EQ(formatAt(d, "bigger").fontWeight(), QFont::Bold);
    EXPECT_EQ(horizontal(d.findBlock(d.find("bigger").position())), Qt::AlignHCenter);
    // The top margin of "direct" is the space after "bigger", the \sa100 that style 28 takes from
    // style 0 two steps down.
    EXPECT_EQ(d.findBlock(d.find("direct").position()).blockFormat().topMargin(), 100 / 15.0);
    // \b0 written after the style number overrides the bold that the style brings.
    EXPECT_NE(formatAt(d, "direct").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(d, "loop").fontItalic());
    // The italic comes from style 40 itself and the 8 points from \fs16 in style 41, so one turn
    // of the loop is still applied before it is cut.
    EXPECT_EQ(formatAt(d, "loop").fontPointSize(), 8.0);
    EXPECT_TRUE(formatAt(d, "itself").fontUnderline());
    // 12 points is the size of text for which nothing sets one. A style based only on itself adds
    // its underline and leaves the size alone.
    EXPECT_EQ(formatAt(d, "itself").fontPointSize(), 12.0);
    EXPECT_EQ(formatAt(d, "deep").fontPointSize(), 12.0); // the chain is cut before its bottom
    EXPECT_EQ(formatAt(d, "unknown").fontPointSize(), 12.0);
    // With an unknown style number the text falls back to the font that \deff0 names.
    EXPECT_EQ(formatAt(d, "unknown").fontFamilies().toStringList(), QStringList{"Arial"});
}

TEST(RtfReader, PageSetupAndHeaderFooter)
{
    // The two field results carry different digits, 1 and 9, so that each can be found by its
    // text. The NUMPAGES instruction has spaces around it, which must not keep it from being
    // recognised.
    RtfContent out = readRtf("{\\rtf1\\paperw16838\\paperh11906\\margl567\\margr567\\margt851\\margb851\\landscape"
                             "\\headery300\\footery400{\\header\\pard\\qr Head text\\par}{\\footer\\pard Page "
                             "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst  NUMPAGES }{\\fldrslt 9}}\\par}"
                             "Body\\par}");
    EXPECT_EQ(out.page.paperWidth, 16838);
    EXPECT_EQ(out.page.paperHeight, 11906);
    EXPECT_EQ(out.page.marginLeft, 567);
    EXPECT_EQ(out.page.marginTop, 851);
    EXPECT_EQ(out.page.headerY, 300);
    EXPECT_EQ(out.page.footerY, 400);
    EXPECT_TRUE(out.page.landscape);
    ASSERT_TRUE(out.header);
    ASSERT_TRUE(out.footer);
    EXPECT_TRUE(out.header->toPlainText().startsWith("Head text"));
    // The reader keeps the result text saved in the file: 9 is shown although the body is a single
    // line. The real numbers are not filled in at this stage.
    EXPECT_TRUE(out.footer->toPlainText().startsWith("Page 1 of 9"));
    // The character format marks which text is a page field, so that it can be told from an
    // ordinary digit.
    EXPECT_EQ(formatAt(*out.footer, "1").intProperty(FieldProperty), PageField);
    EXPECT_EQ(formatAt(*out.footer, "9").intProperty(FieldProperty), NumPagesField);
    EXPECT_TRUE(bodyText(out).startsWith("Body"));
}

TEST(RtfReader, TablesWithWidthsShadingMergesAndBorders)
{
    // \cellx gives the right edge of a cell and not its width: edges at 2000 and 5000 make columns
    // of 2000 and 5000 - 2000 = 3000 twips. The shading and the border stand before the first
    // \cellx and so belong to the first cell, the vertical alignment to the second.
    const QByteArray row1 = "\\trowd\\trgaph108\\clcbpat1\\clbrdrt\\brdrs\\brdrw15\\cellx2000\\clvertalc\\cellx5000"
                            "\\intbl A1\\cell A2\\cell\\row ";
    // \clmgf opens a horizontal merge and \clmrg continues it. The second \cell is still written
    // for the covered column and adds no text of its own.
    const QByteArray row2 = "\\trowd\\clmgf\\cellx2000\\clmrg\\cellx5000\\intbl merged\\cell\\cell\\row ";
    RtfContent out = readRtf("{\\rtf1{\\colortbl;\\red200\\green200\\blue200;}before\\par " + row1 + row2 +
                             "\\pard after\\par}");
    // No row layout is asked for, yet a Qt table is expected: the merged row cannot be laid out by
    // the reader, and the first row, though it has one-line cells, stays with it in the same
    // table.
    QTextTable* t = firstTable(*out.body);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().block().text(), "A1");
    EXPECT_EQ(t->cellAt(0, 1).firstCursorPosition().block().text(), "A2");
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].rawValue(), 2000 / 15.0);
    EXPECT_EQ(widths[1].rawValue(), 3000 / 15.0);
    const QTextTableCellFormat c00 = t->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(c00.background().color(), QColor(200, 200, 200));
    // A rule of 15 twips is stored as 15 / 15 = 1.
    EXPECT_EQ(c00.topBorder(), 1.0);
    EXPECT_EQ(t->cellAt(0, 1).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    // Both columns belong to the one merged cell.
    EXPECT_EQ(t->cellAt(1, 0).columnSpan(), 2);
    EXPECT_EQ(t->cellAt(1, 0).firstCursorPosition().block().text(), "merged");
    EXPECT_TRUE(bodyText(out).contains("before"));
    EXPECT_TRUE(bodyText(out).endsWith("after\n") || bodyText(out).endsWith("after"));
}

TEST(RtfReader, ConsecutiveRowsAreOneTable)
{
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 5; ++i)
        rtf += "\\trowd\\cellx1000\\cellx2000\\intbl r" + QByteArray::number(i) + "\\cell x\\cell\\row ";
    rtf += "\\pard end\\par}";
    // These rows hold one line a cell, so without this argument the reader would lay them out
    // itself and there would be no table to count.
    RtfContent out = readRtf(rtf, RowLayout::QtTables);
    int tables = 0;
    for (QTextFrame* f : out.body->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable*>(f) != nullptr;
    // The repeated \trowd before every row must not start a new table.
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(firstTable(*out.body)->rows(), 5);
}

TEST(RtfReader, Pictures)
{
    const QByteArray png = pngHex(40, 20);
    // The file offers the second picture twice, in \shppict and as a copy in \nonshppict. Only the
    // first is read, which is why the count is three and not four. The last picture holds just the
    // two opening bytes of a JPEG, so it cannot be decoded.
    RtfContent out = readRtf("{\\rtf1 a{\\pict\\pngblip\\picw40\\pich20\\picwgoal1200\\pichgoal600 " + png +
                             "}b{\\*\\shppict{\\pict\\emfblip\\picw5000\\pich2500\\picwgoal2880\\pichgoal1440 "
                             "0100000000}}{\\nonshppict{\\pict\\wmetafile8 0000}}c{\\pict\\jpegblip\\picscalex50 ffd8}}");
    EXPECT_EQ(out.pictureCount, 3); // png, emf placeholder, unreadable jpeg placeholder
    std::vector<QTextImageFormat> images;
    // Qt keeps a picture as a placeholder character whose format is an image format, so walking
    // the fragments of the blocks finds the pictures in reading order.
    for (QTextBlock b = out.body->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                images.push_back(it.fragment().charFormat().toImageFormat());
    ASSERT_EQ(images.size(), 3u);
    // The size on the page comes from the goal size in twips, 1200 / 15 = 80, whatever the number
    // of pixels.
    EXPECT_EQ(images[0].width(), 1200 / 15.0);
    EXPECT_EQ(images[0].height(), 600 / 15.0);
    // The image format holds only a name; the pixels lie in the document's resources under it, at
    // their own size of 40 by 20.
    const QImage first = out.body->resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    EXPECT_EQ(first.size(), QSize(40, 20));
    EXPECT_EQ(first.pixelColor(5, 5), QColor(Qt::red));
    // The goal width of 2880 counts, not the 5000 of \picw, which for a metafile is no pixel
    // count.
    EXPECT_EQ(images[1].width(), 2880 / 15.0); // metafile: a framed box of the goal size
    EXPECT_EQ(images[1].height(), 1440 / 15.0);
    // With the placeholder characters taken out, no hex digits of the pictures may remain in the
    // text.
    EXPECT_EQ(bodyText(out).remove(QChar::ObjectReplacementCharacter), "abc");
}

TEST(RtfReader, NotRtfReadsAsPlainText)
{
    // Input that does not start as RTF is taken over as it is, and empty input gives an empty body
    // instead of a failure.
    RtfContent out = readRtf("just text");
    EXPECT_EQ(bodyText(out), "just text");
    EXPECT_EQ(bodyText(readRtf(QByteArray())), "");
}

TEST(RtfReader, HostileInputsEndQuickly)
{
    // Deep nesting, huge numbers, truncated escapes and control words.
    QByteArray deep = "{\\rtf1 " + QByteArray(100000, '{') + "x";
    // A hundred thousand groups are opened and none is closed. The text in the innermost one must
    // still come out, so depth may neither exhaust the stack nor drop text.
    EXPECT_EQ(bodyText(readRtf(deep)), "x");
    EXPECT_TRUE(bodyText(readRtf("{\\rtf1\\fs99999999999999999 a\\u99999999999 xb\\'")).endsWith("b"));
    // Cell edges that run backwards, four cells in a row that defines two, and \row repeated
    // without a row. Nothing is expected of the result: this and the next two calls only have to
    // return.
    readRtf("{\\rtf1\\trowd\\cellx-5\\cellx-10\\intbl\\cell\\cell\\cell\\cell\\row\\row\\row}");
    // The \bin length reaches far past the end of the input, so it has to be limited to the bytes
    // that are there.
    readRtf("{\\rtf1{\\pict\\pngblip\\bin999999999 ab}}");
    // Both cells continue a merge that nothing opened: there is no column to the left of the first
    // and no row above the second.
    readRtf("{\\rtf1\\clmrg\\cellx1\\clvmrg\\cellx2\\intbl a\\cell b\\cell\\row}");
}

TEST(RtfReader, OpensWhatAWordProcessorWrote)
{
    // Saved as RTF by a common word processor: header, footer with a page
    // field, a bordered table with a shaded header row and a PNG picture.
    QFile f(QString(qgetenv("CORVANA_SOURCE_DIR")) + "/platform/richtext/tests/fixtures/wordprocessor.rtf");
    // The fixture is found through the environment variable, so the test stops here when it is not
    // set to the source folder.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    RtfContent out = readRtf(f.readAll());
    const QString text = bodyText(out);
    EXPECT_TRUE(text.contains("Radiated Emission Report"));
    EXPECT_TRUE(text.contains("Equipment under test: Model X-100 power supply."));
    EXPECT_TRUE(text.contains("End of report."));
    // This is a shape property's name. It would turn up in the text if the groups that describe a
    // shape were read as body text.
    EXPECT_FALSE(text.contains("wzDescription"));

    EXPECT_EQ(out.page.paperWidth, 11906);
    EXPECT_EQ(out.page.paperHeight, 16838);
    EXPECT_EQ(out.page.marginLeft, 1417);
    EXPECT_EQ(out.page.marginRight, 1134);

    ASSERT_TRUE(out.header);
    EXPECT_TRUE(out.header->toPlainText().contains("Emission Test Laboratory"));
    ASSERT_TRUE(out.footer);
    EXPECT_TRUE(out.footer->toPlainText().contains("Page"));
    EXPECT_EQ(formatAt(*out.footer, "1").intProperty(FieldProperty), PageField);

    // Its table rows hold one line a cell: the reader lays them out.
    const TableRows* rows = TableRows::of(*out.body);
    // Stops the test on null, because the rows are read through this pointer below.
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 3);
    ASSERT_EQ(rows->row(0).cells.size(), 3u);
    EXPECT_EQ(rows->row(0).cells[0].text, "Frequency");
    EXPECT_EQ(rows->row(2).cells[2].text, "40.0 dBuV/m");
    EXPECT_EQ(rows->row(0).cells[1].shade, QColor(0xdd, 0xdd, 0xdd));
    // The rule between two rows is kept by one of the two cells.
    const double above = rows->row(0).cells[1].rule[2], below = rows->row(1).cells[1].rule[0];
    // Sides are numbered top, left, bottom, right, so index 2 of the upper cell and index 0 of the
    // lower one are the same line. One of them has to carry the width, and the other has to be
    // zero, or the line would be drawn twice.
    EXPECT_GT(std::max(above, below), 0);
    EXPECT_EQ(std::min(above, below), 0);

    EXPECT_EQ(out.pictureCount, 1); // the metafile copy for old readers is skipped
    // Holds the last picture found; with a count of one that is the only picture.
    QTextImageFormat image;
    for (QTextBlock b = out.body->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                image = it.fragment().charFormat().toImageFormat();
    ASSERT_TRUE(image.isValid());
    // Multiplying by 15 turns the stored size back into twips, and 4 cm are 4 / 2.54 * 1440 = 2268
    // twips. The tolerance allows for rounding in the file.
    EXPECT_NEAR(image.width() * 15, 2268, 5); // 4 cm
    EXPECT_NEAR(image.height() * 15, 1134, 5); // 2 cm
    const QImage pixels = out.body->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    EXPECT_EQ(pixels.size(), QSize(64, 32));
    EXPECT_EQ(pixels.pixelColor(10, 10), QColor(0, 0, 200));
}

namespace {

QTextTableCellFormat cellFormat(const RtfContent& out, int row, int column)
{
    QTextTable* t = firstTable(*out.body);
    EXPECT_NE(t, nullptr);
    // Without a table the caller gets an empty format after the failure, so the test ends with a
    // report and not with a crash.
    return t ? t->cellAt(row, column).format().toTableCellFormat() : QTextTableCellFormat();
}

// A side's padding of the first table's first cell in twips: the cell's
// own, else its table's.
double cellPadding(const RtfContent& out, QTextFormat::Property side)
{
    const QTextTableCellFormat f = cellFormat(out, 0, 0);
    QTextTable* t = firstTable(*out.body);
    // A cell holds a padding property only where it differs from its table, so a missing property
    // means the table's value and not zero.
    return (f.hasProperty(side) ? f.doubleProperty(side) : t ? t->format().cellPadding() : 0) * 15;
}

} // namespace

TEST(RtfReader, CellPaddingAsRtfDefinesIt)
{
    // The row gap pads left and right only; the padding keywords (with their
    // unit keywords, 3 = twips, 0 = not set) override it per row and per
    // cell.  Word processors read \clpadl as the top and \clpadt as the left
    // padding, and write them so.
    struct Case { const char* name; QByteArray row; int top, left, bottom, right; };
    // The numbers are twips in the order top, left, bottom, right. In the third case unit 3 makes
    // \trpaddl0 a real zero, so the left side is 0 and not the gap of 85; in the fourth, unit 0
    // discards the 300 and the gap returns. In the fifth, \clpadl20 ends up on top and \clpadt5 on
    // the left. A cell's padding counts even without a unit keyword: \clpadr40 gives 40 in place
    // of the default 108.
    const std::vector<Case> cases = {
        {"default gap", "\\trowd\\cellx2000", 0, 108, 0, 108},
        {"own gap", "\\trowd\\trgaph85\\cellx2000", 0, 85, 0, 85},
        {"row padding in twips", "\\trowd\\trgaph85\\trpaddft3\\trpaddt30\\trpaddfl3\\trpaddl0\\trpaddfb3\\trpaddb45"
                                 "\\trpaddfr3\\trpaddr60\\cellx2000", 30, 0, 45, 60},
        {"unit 0 falls back to the gap", "\\trowd\\trgaph85\\trpaddfl0\\trpaddl300\\cellx2000", 0, 85, 0, 85},
        {"cell padding as word processors write it",
         "\\trowd\\trpaddfl3\\trpaddl0\\clpadfl3\\clpadl20\\clpadft3\\clpadt5\\clpadfb3\\clpadb25\\clpadfr3\\clpadr7"
         "\\cellx2000", 20, 5, 25, 7},
        {"cell padding without unit keywords", "\\trowd\\clpadr40\\cellx2000", 0, 108, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paddings are read from a table cell's format, so the row must become a Qt table; a
        // one-line row would otherwise be laid out by the reader.
        const RtfContent out = readRtf("{\\rtf1 " + c.row + "\\intbl x\\cell\\row\\pard\\par}", RowLayout::QtTables);
        EXPECT_DOUBLE_EQ(cellPadding(out, QTextFormat::TableCellTopPadding), c.top);
        EXPECT_DOUBLE_EQ(cellPadding(out, QTextFormat::TableCellLeftPadding), c.left);
        EXPECT_DOUBLE_EQ(cellPadding(out, QTextFormat::TableCellBottomPadding), c.bottom);
        EXPECT_DOUBLE_EQ(cellPadding(out, QTextFormat::TableCellRightPadding), c.right);
    }
}

TEST(RtfReader, TableRowsWithTheDefaultGapAreOneLineHigh)
{
    // 40 one-line rows with the default gap stand as high as 40 one-line
    // paragraphs of the same text (plus the rules between the rows).
    QByteArray rows = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    // Both documents start from the same header, so font and size are equal and only the rows can
    // make a difference in height.
    QByteArray paras = rows;
    for (int i = 0; i < 40; ++i) {
        rows += "\\trowd\\clbrdrb\\brdrs\\brdrw10\\cellx3000\\clbrdrb\\brdrs\\brdrw10\\cellx6000\\pard\\intbl "
                "30.000 MHz\\cell 41.2 dBuV/m\\cell\\row ";
        paras += "\\pard 30.000 MHz\\par ";
    }
    const RtfContent table = readRtf(rows + "\\pard\\par}");
    const RtfContent plain = readRtf(paras + "}");
    const double tableHeight = table.body->documentLayout()->documentSize().height();
    const double plainHeight = plain.body->documentLayout()->documentSize().height();
    // Text of 10 points is at least about 200 twips high, so a rule of 10 twips adds some 5 per
    // cent to a row. If the default gap of 108 twips were also applied above and below, the rows
    // would be about twice as high and miss the upper limit.
    EXPECT_GT(tableHeight, plainHeight * 0.98);
    EXPECT_LT(tableHeight, plainHeight * 1.1);
}

TEST(RtfReader, PageBreakBeforeAParagraph)
{
    const RtfContent out = readRtf("{\\rtf1\\pard one\\par\\pard\\pagebb two\\par three\\par\\pard four\\par}");
    QTextBlock b = out.body->begin();
    std::vector<std::pair<QString, bool>> seen;
    // Empty blocks are passed over, such as the one that the last \par leaves behind.
    for (; b.isValid(); b = b.next())
        if (!b.text().isEmpty())
            seen.emplace_back(b.text(), b.blockFormat().pageBreakPolicy() == QTextFormat::PageBreak_AlwaysBefore);
    // \pagebb holds until \pard, as every paragraph property does.
    const std::vector<std::pair<QString, bool>> expected = {
        {"one", false}, {"two", true}, {"three", true}, {"four", false}};
    EXPECT_EQ(seen, expected);
}

TEST(RtfReader, PictureShapesShowTheirPictureInPlace)
{
    const QByteArray png = pngHex(40, 20);
    // Builds a picture shape: `frame` goes in front of the property list and may give the edges,
    // the picture is the value of the "pib" property, and `result` follows as the copy meant for
    // readers that do not know shapes.
    auto shape = [&](const QByteArray& frame, const QByteArray& result) {
        return "{\\shp{\\*\\shpinst" + frame + "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzName}{\\sv }}"
               "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw40\\pich20\\picwgoal600\\pichgoal300 " + png + "}}}}" +
               result + "}";
    };
    struct Case { const char* name; QByteArray rtf; int pictures; double width, height; QString text; };
    // The first frame measures 3100 - 100 = 3000 by 1500 - 0 = 1500 twips, which wins over the
    // picture's goal size of 600 by 300. Its result holds another picture, so counting that too
    // would give two. The last shape has no picture, and its result is then the only thing to
    // show, without the text inside the shape.
    const std::vector<Case> cases = {
        {"frame gives the size, result copy skipped",
         "{\\rtf1 a" + shape("\\shpleft100\\shptop0\\shpright3100\\shpbottom1500\\shpwr2\\shpbypara",
                             "{\\shprslt{\\*\\do\\dobxcolumn}{\\pict\\wmetafile8 00}}") + "b\\par}",
         1, 3000, 1500, "ab"},
        {"no frame: the picture's own goal size", "{\\rtf1 a" + shape("", "") + "b\\par}", 1, 600, 300, "ab"},
        {"shape without a picture keeps its result", "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shpright99"
                                                      "{\\sp{\\sn shapeType}{\\sv 1}}{\\shptxt inner}}"
                                                      "{\\shprslt shown}}b\\par}", 0, 0, 0, "ashownb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RtfContent out = readRtf(c.rtf);
        // This also guards the loop below, which would check nothing if no picture had been read.
        EXPECT_EQ(out.pictureCount, c.pictures);
        QTextBlock b = out.body->begin();
        EXPECT_EQ(b.text().remove(QChar::ObjectReplacementCharacter), c.text);
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat img = it.fragment().charFormat().toImageFormat();
                EXPECT_DOUBLE_EQ(img.width() * 15, c.width);
                EXPECT_DOUBLE_EQ(img.height() * 15, c.height);
                // The frame changes only the size shown; the pixels stay as they were.
                EXPECT_EQ(out.body->resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>().size(),
                          QSize(40, 20));
            }
    }
}

TEST(RtfReader, ParagraphBordersAreReadAndDrawn)
{
    const RtfContent out = readRtf(
        "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\pard\\sa100\\brdrt\\brdrnone\\brdrb\\brdrs\\brdrw30\\brdrcf1"
        "\\brsp40 ruled\\par\\pard\\box\\brdrs\\brdrw15\\brsp20 boxed\\par\\pard plain\\par}");
    QTextBlock ruled = out.body->begin();
    const QTextBlockFormat f = ruled.blockFormat();
    // Every side has four property numbers, with the sides in the order top, left, bottom, right:
    // the first holds the width, the next the colour and the third the distance from the text.
    // \brdrnone leaves the property unset, so a side without a rule is told by its absence and not
    // by a zero width.
    EXPECT_FALSE(f.hasProperty(BorderProperty + 0 * 4)); // top: none
    EXPECT_EQ(f.intProperty(BorderProperty + 2 * 4), 30);
    EXPECT_EQ(f.colorProperty(BorderProperty + 2 * 4 + 1), QColor(0, 0, 255));
    EXPECT_EQ(f.intProperty(BorderProperty + 2 * 4 + 2), 40);
    EXPECT_DOUBLE_EQ(f.bottomMargin() * 15, 40 + 30); // distance and the line
    // The 70 twips of the first paragraph's bottom margin are counted again in this top margin,
    // which comes to 205. Qt puts the larger of two adjoining margins between blocks and not their
    // sum, so the upper margin of the second has to hold the whole distance.
    const QTextBlockFormat box = ruled.next().blockFormat();
    // Above the next paragraph: the rule, the space after, and that
    // paragraph's own rule and distance.
    EXPECT_DOUBLE_EQ(box.topMargin() * 15, 40 + 30 + 100 + 20 + 15);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(box.intProperty(BorderProperty + side * 4), 15) << side;
    // \pard clears the borders as well, so the last paragraph has none.
    EXPECT_FALSE(ruled.next().next().blockFormat().hasProperty(BorderProperty + 2 * 4));

    // Drawn at a fifteenth of the size: the blue rule lies just below the
    // first paragraph's text, across the text column.
    QImage img(600, 150, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Layout units are twips, so 600 by 150 pixels show an area of 9000 by 2250 twips.
    p.scale(1 / 15.0, 1 / 15.0);
    drawParagraphBorders(p, *out.body);
    p.end();
    const QRectF text = out.body->documentLayout()->blockBoundingRect(ruled);
    // The middle of the rule: 40 twips of distance below the text and half of the rule's 30, then
    // scaled to pixels.
    const int ruleY = int((text.bottom() + 40 + 15) / 15);
    EXPECT_EQ(img.pixelColor(300, ruleY), QColor(0, 0, 255));
    // Column 300 is 4500 twips to the right, well past the short word, so the paper shows white
    // there.
    EXPECT_EQ(img.pixelColor(300, int(text.center().y() / 15)), QColor(Qt::white));
    const QRectF boxed = out.body->documentLayout()->blockBoundingRect(ruled.next());
    // The box's top rule is centred 20 twips of distance and half of its 15 above the text. No
    // colour was given, so it is black.
    EXPECT_EQ(qGray(img.pixel(300, int((boxed.top() - 20 - 8) / 15))), 0); // the box's top line
}

TEST(RtfReader, ListNumberTabGoesToTheHangingIndent)
{
    // A list number followed by a tab: the text starts at the hanging
    // indent, or at a tab stop that comes before it.
    struct Case { const char* name; QByteArray rtf; double textX; };
    // Positions count from the edge of the text column. With \li1440\fi-1440 the number starts at
    // 0, so the stop at 600 is reached before the indent at 1440. With \li1440 and no hanging
    // indent, \tx2880 means 2880 from the column's edge and not 1440 + 2880. With neither an
    // indent nor a stop, \deftab720 decides.
    const std::vector<Case> cases = {
        {"listtext, hanging indent", "\\pard\\li709\\fi-709{\\listtext 1.\\tab}Scope\\par", 709},
        {"pntext, hanging indent", "\\pard\\li1440\\fi-720{\\pntext 2.\\tab}Scope\\par", 1440},
        {"tab stop before the indent", "\\pard\\li1440\\fi-1440\\tx600{\\listtext 3.\\tab}Scope\\par", 600},
        {"indented paragraph: stops from the text column's edge", "\\pard\\li1440\\tx2880{\\listtext 5.\\tab}Scope\\par",
         2880},
        {"no hanging indent: default tab", "\\pard\\deftab720{\\listtext 4.\\tab}Scope\\par", 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RtfContent out = readRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + c.rtf + "}");
        const QTextBlock b = out.body->begin();
        ASSERT_TRUE(b.text().endsWith("Scope")) << b.text().toStdString();
        // Asking the layout for the line also proves that the tab was resolved, which the stored
        // text alone could not show.
        const QTextLine line = b.layout()->lineAt(0);
        EXPECT_NEAR(line.cursorToX(b.text().indexOf("Scope")), c.textX, 2);
    }
}

TEST(RtfReader, SpaceAroundATableIsKept)
{
    // The space after the paragraph above a table and before the one below.
    const RtfContent out = readRtf("{\\rtf1\\pard\\sa600 before\\par\\trowd\\cellx2000\\pard\\intbl cell\\cell\\row"
                                   "\\pard\\sb300 after\\par}",
                                   RowLayout::QtTables);
    QAbstractTextDocumentLayout* layout = out.body->documentLayout();
    // Finds a block by its complete text, so "cell" cannot match a longer paragraph. A missing
    // text is reported and gives an empty rectangle.
    auto rect = [&](const QString& text) {
        for (QTextBlock b = out.body->begin(); b.isValid(); b = b.next())
            if (b.text() == text)
                return layout->blockBoundingRect(b);
        ADD_FAILURE() << text.toStdString();
        return QRectF();
    };
    EXPECT_GE(rect("cell").top() - rect("before").bottom(), 600);
    // The upper limit leaves 60 twips for what the table itself adds above the cell's text, and
    // would still show the space being applied twice.
    EXPECT_LT(rect("cell").top() - rect("before").bottom(), 600 + 60);
    EXPECT_NEAR(rect("after").top() - rect("cell").bottom(), 300, 20);
}

TEST(RtfReader, ListNumberWithoutAFormatOfItsOwnTakesTheParagraphsText)
{
    // Both numbers start with \pard\plain, but only the second then names a font and a size. The
    // first has no format of its own and takes that of "Scope": \f1, bold, and \fs28, which is 14
    // points.
    const RtfContent out = readRtf("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                                   "\\pard{\\listtext\\pard\\plain 1.\\tab}{\\f1\\fs28\\b Scope}\\par"
                                   "\\pard{\\listtext\\pard\\plain\\f0\\fs20 2.\\tab}{\\f1\\fs28\\b Setup}\\par}");
    const QTextCharFormat plainNumber = formatAt(*out.body, "1.");
    EXPECT_EQ(plainNumber.fontWeight(), QFont::Bold);
    EXPECT_EQ(plainNumber.fontPointSize(), 14.0);
    EXPECT_EQ(plainNumber.fontFamilies().toStringList(), QStringList{"Arial"});
    const QTextCharFormat ownNumber = formatAt(*out.body, "2.");   // a format of its own stays
    EXPECT_EQ(ownNumber.fontPointSize(), 10.0);
    // The number that names its own font and size must not pick up the bold of the text beside it.
    EXPECT_NE(ownNumber.fontWeight(), QFont::Bold);
}

TEST(RtfReader, ParagraphsWithTheSameBordersShareOneBox)
{
    const RtfContent out = readRtf("{\\rtf1\\pard\\box\\brdrs\\brdrw20\\brsp40\\sa200 one\\par two\\par"
                                   "\\pard\\sb200 after\\par}");
    // The first paragraph's top rule and its distance stand on the page:
    // an empty block of no height stands before it (above which the layout
    // would leave them out).
    ASSERT_TRUE(out.body->begin().blockFormat().boolProperty(SpacerProperty));
    // The first block is the spacer, so the first real paragraph is the one after it.
    const QTextBlock one = out.body->begin().next(), two = one.next();
    // The room needed above the text is the distance of 40 and the rule of 20 twips.
    EXPECT_GE(out.body->documentLayout()->blockBoundingRect(one).top(), 40 + 20);
    EXPECT_TRUE(one.blockFormat().hasProperty(BorderProperty + 0 * 4));
    // The two paragraphs have equal borders, so the first keeps the top rule and the second the
    // bottom one, and the second is marked as joined to the box above it.
    EXPECT_FALSE(one.blockFormat().hasProperty(BorderProperty + 2 * 4)); // no rule between them
    EXPECT_FALSE(two.blockFormat().hasProperty(BorderProperty + 0 * 4));
    EXPECT_TRUE(two.blockFormat().hasProperty(BorderProperty + 2 * 4));
    EXPECT_TRUE(two.blockFormat().boolProperty(BorderJoinedProperty));
    EXPECT_FALSE(two.next().blockFormat().hasProperty(BorderProperty + 2 * 4));

    QImage img(600, 150, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(1 / 15.0, 1 / 15.0);
    drawParagraphBorders(p, *out.body);
    p.end();
    QAbstractTextDocumentLayout* layout = out.body->documentLayout();
    // Halfway between the two paragraphs, in the space that \sa200 leaves. A line found here would
    // be a rule that should have been dropped.
    const double gap = (layout->blockBoundingRect(one).bottom() + layout->blockBoundingRect(two).top()) / 2;
    const int left = int((layout->blockBoundingRect(one).left() - 40 - 10) / 15);
    EXPECT_EQ(img.pixelColor(300, int(gap / 15)), QColor(Qt::white)); // no rule across the gap
    EXPECT_LT(qGray(img.pixel(left, int(gap / 15))), 128);            // the side rule runs through it
}

TEST(RtfReader, ARuleBetweenTwoCellsIsTheWiderOfTheTwo)
{
    // Rows one above the other name the rule between them each: a thin red
    // one and a thick blue one; then two of equal width, green above and blue
    // below.  The table draws the wider (of equal ones the upper cell's
    // bottom rule) once, and gives the rows its width.
    const QByteArray rtf = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green160\\blue0;}"
                           "\\trowd\\clbrdrb\\brdrs\\brdrw15\\brdrcf1\\cellx3000\\pard\\intbl a\\cell\\row "
                           "\\trowd\\clbrdrt\\brdrs\\brdrw90\\brdrcf2\\clbrdrb\\brdrs\\brdrw45\\brdrcf3\\cellx3000"
                           "\\pard\\intbl b\\cell\\row "
                           "\\trowd\\clbrdrt\\brdrs\\brdrw45\\brdrcf2\\cellx3000\\pard\\intbl c\\cell\\row \\pard end\\par}";
    // The same rows go through both layouts, which have to give the same rules.
    for (const RowLayout layout : {RowLayout::QtTables, RowLayout::Own}) {
        SCOPED_TRACE(layout == RowLayout::Own ? "own rows" : "Qt table");
        const RtfContent out = readRtf(rtf, layout);
        QImage img(40, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(1 / 15.0, 1 / 15.0);
        QAbstractTextDocumentLayout::PaintContext ctx;
        out.body->documentLayout()->draw(&p, ctx);
        // The document's layout does not draw the reader's own rows, so they need this second call
        // after it.
        if (const TableRows* rows = TableRows::of(*out.body))
            rows->paint(p, *out.body);
        EXPECT_EQ(TableRows::of(*out.body) != nullptr, layout == RowLayout::Own);
        p.end();
        // Coloured runs down a line through the cells, away from the text: the
        // colour of each and its width in pixels (edge pixels count by how much
        // of them it covers).
        struct Run { char colour; double width; };
        std::vector<Run> runs;
        int last = -2;
        for (int y = 0; y < img.height(); ++y) {
            // Column 30 is 450 twips in, past the single letter of each cell, so only the rules
            // cross it.
            const QColor c = img.pixelColor(30, y);
            if (c == QColor(Qt::white))
                continue;
            // A pixel at the edge of a rule is mixed with white, so the colours are told by which
            // channel leads by more than 40 and not by exact values.
            const char colour = c.red() > c.blue() + 40 && c.red() > c.green() + 40 ? 'r'
                                : c.blue() > c.green() + 40                         ? 'b'
                                : c.green() > c.blue() + 40                         ? 'g'
                                                                                    : '?';
            // A new run starts when the colour changes or when white pixels lie in between, so two
            // rules of one colour are not added together.
            if (runs.empty() || runs.back().colour != colour || last != y - 1)
                runs.push_back({colour, 0});
            // A fully covered pixel has a channel at 0 and counts as 1; one half covered has its
            // lowest channel near 128 and counts as about 0.5.
            runs.back().width += (255 - std::min({c.red(), c.green(), c.blue()})) / 255.0;
            last = y;
        }
        // Three rows have two lines between them. A third run would be a losing rule, such as the
        // red one, drawn beside the winner.
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].colour, 'b');
        EXPECT_NEAR(runs[0].width, 6, 0.5); // 90 twips
        // Both rules here are 45 twips wide; green wins because it is the bottom rule of the upper
        // cell.
        EXPECT_EQ(runs[1].colour, 'g');
        EXPECT_NEAR(runs[1].width, 3, 0.5); // 45 twips

    }

    const RtfContent out = readRtf(rtf, RowLayout::QtTables);
    // The rows stand apart by their text and the rules' widths (each row
    // takes half of a rule, rounded).
    auto top = [&](const char* text) {
        return out.body->documentLayout()->blockBoundingRect(out.body->find(text).block()).top();
    };
    // The step from b to c is one line of text and the 45-twip rule, so taking off 45 leaves the
    // text's height. The step from a to b must then be that height and the 90 twips of the wider
    // rule, with nothing added for the thin one.
    const double line = top("c") - top("b") - 45;
    EXPECT_NEAR(top("b") - top("a"), line + 90, 1);
}

namespace {

// The top of the row whose first cell reads `text`, whichever lays it out.
double rowTopOf(const QTextDocument& doc, const QString& text, double cellTop)
{
    // The reader's own rows know their top directly, so `cellTop` is not used for them, and the
    // first cell's text has to match as a whole.
    if (const TableRows* rows = TableRows::of(doc)) {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->row(i).cells.front().text == text)
                return rows->rowTop(doc, doc.findBlockByNumber(rows->row(i).block));
        ADD_FAILURE() << text.toStdString();
        return -1;
    }
    // Qt gives no row top here, so it is worked out from the first cell's text, which stands
    // `cellTop` twips below it. The search takes the first match: "r1" also begins "r10", but the
    // rows come in rising order, so the right one is met first.
    const QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    return doc.documentLayout()->blockBoundingRect(c.block()).top() - cellTop;
}

} // namespace

TEST(RtfReader, OwnRowsStandWhereQtsTablePutsThem)
{
    // Rows of one-line cells, laid out by the reader, stand where Qt's table
    // puts them: same heights (paddings, rules of several widths, fonts of
    // several sizes, vertical alignment, tabs, empty and missing cells, a
    // centred table), the same
    // rows moved to the next page, the paragraph after at the same place.
    // (Qt lets a row whose text still fits hang over the page's end with its
    // bottom padding and rule, and splits it when one cell's line fits and
    // another's does not; the reader moves such a row to the next page whole,
    // so here the rows end with their text and their cells start alike.)
    QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\paperh3600\\margt0\\margb0 \\pard\\f0\\fs20 before\\par ";
    // The remainders vary each row on its own cycle: text of 8 to 16 points, rules of 10, 25, 40
    // or 55 twips and top paddings of 0, 20 or 40. Now and then the second cell is empty or the
    // third one missing, so the 60 rows mix these features in many ways.
    for (int i = 0; i < 60; ++i) {
        const QByteArray n = QByteArray::number(i), size = QByteArray::number(16 + i % 5 * 4);
        const QByteArray rule = "\\clbrdrt\\brdrs\\brdrw" + QByteArray::number(10 + i % 4 * 15);
        rtf += "\\trowd\\trgaph70\\trqc\\trpaddft3\\trpaddt" + QByteArray::number(i % 3 * 20) + rule +
               "\\cellx2500" + rule + "\\clvertalc\\cellx5000" + rule + "\\clvertalb\\cellx6000"
               "\\pard\\intbl\\fs" + size + " r" + n + "\\cell " + (i % 7 == 3 ? "" : "x\\tab " + n) + "\\cell" +
               (i % 11 == 5 ? "" : "\\qr " + n + " dB\\cell") + "\\row ";
    }
    rtf += "\\pard\\f0\\fs20 after\\par}";
    const RtfContent qt = readRtf(rtf, RowLayout::QtTables);
    const RtfContent own = readRtf(rtf, RowLayout::Own);
    // Makes sure that the two documents really took different ways; otherwise the comparison would
    // hold without proving anything.
    ASSERT_NE(TableRows::of(*own.body), nullptr);
    EXPECT_EQ(TableRows::of(*own.body)->count(), 60);
    EXPECT_EQ(TableRows::of(*qt.body), nullptr);
    EXPECT_EQ(own.body->pageCount(), qt.body->pageCount());
    // The paper is 3600 twips high without top and bottom margins, so the rows run over several
    // pages and the page breaks are tested too.
    EXPECT_GT(own.body->pageCount(), 3);
    const double page = own.body->pageSize().height();
    int moved = 0;
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const QString text = QStringLiteral("r%1").arg(i);
        // Qt's first cell text stands below the row's top by its padding and its top rule.
        const double qtTop = rowTopOf(*qt.body, text, i % 3 * 20 + 10 + i % 4 * 15);
        const double ownTop = rowTopOf(*own.body, text, 0);
        EXPECT_NEAR(ownTop, qtTop, 1);
        // A row at a whole multiple of the page height stands at the top of a page, since there is
        // no top margin. The first page is left out, because nothing was moved there.
        moved += std::fmod(ownTop, page) == 0 && ownTop > 0;
    }
    EXPECT_GT(moved, 2); // rows did move to the next page
    auto afterTop = [](const QTextDocument& doc) {
        return doc.documentLayout()->blockBoundingRect(doc.find("after").block()).top();
    };
    // The paragraph below shows whether the total height of the rows agrees, including the last
    // one, whose bottom no other check reaches.
    EXPECT_NEAR(afterTop(*own.body), afterTop(*qt.body), 1);
}

TEST(RtfReader, RowsThatNeedQtsTableStayTables)
{
    struct Case { const char* name; QByteArray row; bool own; };
    // `own` tells whether the reader lays the row out itself. It does so for cells that are empty,
    // missing or hold one line that fits. Wrapped or broken lines, several paragraphs, merges,
    // pictures, space before the text and tables too wide for the page are left to Qt's table.
    const std::vector<Case> cases = {
        {"one-line cells", "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row ", true},
        {"a cell of two lines", "\\trowd\\cellx1000\\cellx6000\\pard\\intbl many words wrap in a narrow cell\\cell "
                                "b\\cell\\row ", false},
        {"a line break", "\\trowd\\cellx3000\\pard\\intbl a\\line b\\cell\\row ", false},
        {"two paragraphs", "\\trowd\\cellx3000\\pard\\intbl a\\par b\\cell\\row ", false},
        {"an empty cell", "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell\\cell\\row ", true},
        {"a missing cell", "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell\\row ", true},
        {"merged cells", "\\trowd\\clmgf\\cellx3000\\clmrg\\cellx6000\\pard\\intbl a\\cell\\cell\\row ", false},
        {"a picture", "\\trowd\\cellx3000\\pard\\intbl {\\pict\\pngblip\\picwgoal200\\pichgoal200 " + pngHex(4, 4) +
                          "}\\cell\\row ", false},
        {"a word wider than its cell", "\\trowd\\cellx400\\pard\\intbl unbreakablewordthatiswide\\cell\\row ", false},
        {"space before a cell's text", "\\trowd\\cellx3000\\pard\\intbl\\sb100 a\\cell\\row ", false},
        {"a table wider than the page", "\\trowd\\cellx30000\\pard\\intbl a\\cell\\row ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RtfContent out = readRtf("{\\rtf1 " + c.row + "\\pard after\\par}");
        // The two checks belong together: a row has to come out in exactly one of the two forms,
        // so it is neither lost nor shown twice.
        EXPECT_EQ(TableRows::of(*out.body) != nullptr, c.own);
        EXPECT_EQ(firstTable(*out.body) != nullptr, !c.own);
    }
}
