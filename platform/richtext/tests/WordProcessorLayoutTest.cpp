// Where the word processor puts paragraphs and table rows, measured in its
// own PDF of the same RTF (LibreOffice Writer 7.4): line tops in twips from
// the page's top edge, on A4 with a top margin of 1418 twips and a bottom
// margin of 1134, Arial (Liberation Sans) 11 pt lines of 253 twips.  The
// tolerance covers the word processor's rounding to tenths of a point.
#include "RichTextDocument.h"

#include <gtest/gtest.h>

#include <vector>

using namespace richtext;

namespace {

constexpr int kTop = 1418;
constexpr int kTolerance = 12;

QByteArray page(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;"
           "\\red128\\green128\\blue128;}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1418\\margb1134\n" +
           body + "}";
}

QByteArray para(const QByteArray& text, const QByteArray& format = {})
{
    return "\\pard\\plain" + format + "\\f0\\fs22 " + text + "\\par\n";
}

// Lines that fill page 1 to 13 pt above its end.
QByteArray fullPage()
{
    QByteArray out;
    for (int i = 0; i < 55; ++i)
        out += para("Line " + QByteArray::number(i));
    return out;
}

struct Spot {
    const char* text;
    int page; // from 0
    int y;    // line top, twips from the page's top edge
};

void expectSpots(const QByteArray& rtf, const std::vector<Spot>& spots)
{
    RichTextDocument doc;
    doc.loadRtf(rtf);
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.text);
        const int at = doc.find(QString::fromLatin1(s.text));
        ASSERT_GE(at, 0);
        const RichTextDocument::PagePosition p = doc.positionOf(at);
        EXPECT_EQ(p.page, s.page);
        EXPECT_NEAR(p.yTwips, s.y, kTolerance);
    }
}

} // namespace

// The space after a paragraph and the space before the next add up.
TEST(WordProcessorLayout, SpaceAfterAndBeforeAddUp)
{
    expectSpots(page(para("First sa240", "\\sa240") + para("Second sb240", "\\sb240") + para("Third sa100", "\\sa100") +
                     para("Fourth sb300 sa50", "\\sb300\\sa50") + para("Fifth")),
                {{"First", 0, kTop},
                 {"Second", 0, kTop + 253 + 240 + 240},
                 {"Third", 0, kTop + 2 * 253 + 480},
                 {"Fourth", 0, kTop + 3 * 253 + 480 + 100 + 300},
                 {"Fifth", 0, kTop + 4 * 253 + 480 + 400 + 50}});
}

// A paragraph the page's end pushes onto the next page starts at its top
// without its space before, also when that space alone reached past the
// end; after a page break, and at the start of the document, it keeps it.
TEST(WordProcessorLayout, SpaceBeforeAtTheTopOfAPage)
{
    expectSpots(page(fullPage() + para("Flowed sb480", "\\sb480") + para("After flowed") +
                     "\\pard\\plain\\f0\\fs22 \\page\n" + para("Hard sb480", "\\sb480") +
                     para("Before pagebb", "\\sa200") + para("Pagebb sb480", "\\pagebb\\sb480")),
                {{"Line 54", 0, kTop + 54 * 253},
                 {"Flowed sb480", 1, kTop},
                 {"After flowed", 1, kTop + 253},
                 {"Hard sb480", 2, kTop + 480},
                 {"Pagebb sb480", 3, kTop + 480}});
    // The space after the page's last paragraph does not move the next one
    // down on the next page either.
    expectSpots(page(fullPage() + para("Big sa", "\\sa800") + para("Next after big sa", "\\sb100")),
                {{"Big sa", 0, kTop + 55 * 253}, {"Next after big sa", 1, kTop}});
    expectSpots(page(para("Start sb480", "\\sb480") + para("x")), {{"Start sb480", 0, kTop + 480}});
}

namespace {

// 150 rows of 10 pt text, cells padded 50 twips at top and bottom and ruled
// with 10-twip rules, which neighbouring rows share: 17 pt a row.
QByteArray longTable()
{
    QByteArray out;
    for (int i = 1; i <= 150; ++i) {
        out += "\\trowd\\trgaph85\\trleft0\\trpaddft3\\trpaddt50\\trpaddfb3\\trpaddb50";
        for (int x : {1500, 4000, 6000, 8000, 9638})
            out += "\\clbrdrt\\brdrs\\brdrw10\\brdrcf2\\clbrdrl\\brdrs\\brdrw10\\brdrcf2\\clbrdrb\\brdrs\\brdrw10"
                   "\\brdrcf2\\clbrdrr\\brdrs\\brdrw10\\brdrcf2\\cellx" + QByteArray::number(x);
        out += "\\pard\\plain\\intbl\\f0\\fs20 R" + QByteArray::number(i) + "\\cell";
        for (const char* c : {"30.000 MHz", "Quasi-peak", "41.2 dBuV/m", "-5.8 dB"})
            out += QByteArray("\\pard\\plain\\intbl\\f0\\fs20 ") + c + "\\cell";
        out += "\\row\n";
    }
    return out;
}

} // namespace

// A row that starts a page draws the rule it shares with the row above on
// the page before, and takes its width again: 41 rows a page, not 42, and
// the first row's text stands as low on every page.
TEST(WordProcessorLayout, LongTableRowsPerPage)
{
    RichTextDocument doc;
    doc.loadRtf(page(longTable() + para("End.")));
    std::vector<int> rowsPerPage;
    for (int i = 1; i <= 150; ++i) {
        const int at = doc.find(QStringLiteral("R%1").arg(i));
        ASSERT_GE(at, 0) << i;
        const int p = doc.positionOf(at).page;
        rowsPerPage.resize(size_t(std::max<int>(int(rowsPerPage.size()), p + 1)));
        ++rowsPerPage[size_t(p)];
    }
    EXPECT_EQ(rowsPerPage, (std::vector<int>{41, 41, 41, 27}));
    // Rule and padding above the text: 10 + 50 twips, on page 1 as on page 2.
    EXPECT_EQ(doc.positionOf(doc.find(QStringLiteral("R1"))).yTwips, kTop + 60);
    EXPECT_EQ(doc.positionOf(doc.find(QStringLiteral("R42"))).yTwips, kTop + 60);
    EXPECT_EQ(doc.positionOf(doc.find(QStringLiteral("R43"))).yTwips, kTop + 60 + 340);
    EXPECT_EQ(doc.pageCount(), 4);
}

// A heading kept with the block below it goes to the next page with that
// block (there without its space before) when the block does not fit.
TEST(WordProcessorLayout, HeadingGoesToTheNextPageWithItsTable)
{
    QByteArray lines;
    for (int i = 0; i < 53; ++i)
        lines += para("Line " + QByteArray::number(i));
    const QByteArray tallRow = "\\trowd\\trgaph85\\trleft0\\trpaddft3\\trpaddt200\\trpaddfb3\\trpaddb200\\cellx3000"
                               "\\pard\\plain\\intbl\\f0\\fs20 Row\\cell\\row\n";
    expectSpots(page(lines + para("Heading kept", "\\sb240\\keepn") + tallRow + para("After")),
                {{"Line 52", 0, kTop + 52 * 253},
                 {"Heading kept", 1, kTop},
                 {"Row", 1, kTop + 253 + 200},
                 {"After", 1, kTop + 253 + 200 + 230 + 200}});
}

// An empty paragraph is a line of its own font (a blank title line of 20 pt
// in a merged report), also right under a table.
TEST(WordProcessorLayout, EmptyParagraphsAreLinesOfTheirFont)
{
    expectSpots(page("\\pard\\plain\\f0\\fs40 \\par\n" + para("Under a 20 pt blank")),
                {{"Under a 20 pt blank", 0, kTop + 460}});
    const QByteArray twoLineRow = "\\trowd\\trgaph85\\trleft0\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx3000"
                                  "\\pard\\plain\\intbl\\f0\\fs18 cell line one is long enough to wrap in the cell twice "
                                  "over\\cell\\row\n";
    // 10 pt lines of 230 twips, the row two 9 pt lines of 207 and its rules.
    expectSpots(page("\\pard\\plain\\f0\\fs20 Before\\par\n" + twoLineRow + "\\pard\\plain\\f0\\fs20 \\par\n" +
                     "\\pard\\plain\\f0\\fs20 After\\par\n"),
                {{"Before", 0, kTop}, {"After", 0, kTop + 230 + 10 + 2 * 207 + 10 + 230}});
}
