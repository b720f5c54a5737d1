// The merge: brace groups, merge fields, repeated blocks, the automatic
// graph height and the two passes, over a recording data source and a page
// layout with fixed answers.
#include "ReportTemplateMerge.h"
#include "ReportTestDoubles.h"

#include <CorvanaError.h>

#include <gtest/gtest.h>

using namespace reports;
using namespace reports::test;
using cvdata::ReportField;

namespace {

class Merge : public ::testing::Test {
protected:
    Merge()
    {
        // Row-dependent answers: "v" gives its row, counts come from the table.
        source.answer = [this](const ReportField& f) -> QVariant {
            if (f.Name == QLatin1String("v"))
                return QString::number(f.Index);
            return source.values.value(f.Name);
        };
    }
    QString failure(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const corvana::CorvanaError& e) {
            return e.description();
        }
        return {};
    }

    RecordingReport source;
    EchoTexts texts;
    cvdata::CvPtr<cvdata::ICvUnits> units = cvdata::NewUnits();
    ReportFieldEvaluator fields{source, *units, texts};
    ReportTemplateMerge merge{fields, source};
};

} // namespace

TEST(FindRtfGroup, MatchesBraces)
{
    const struct {
        const char* text;
        qsizetype from;
        qsizetype position, length;
        bool found;
    } cases[] = {
        {"ab{\\field{x}y}z", 1, 3, 12, true},
        {"{\\field} {\\field{}}", 2, 10, 10, true},
        {"{\\fieldx}", 1, 1, 9, true},
        {"no group", 1, 0, 99, false},
        {"{\\field{x", 1, 1, 99, false},
        {"{\\field\\{}", 1, 1, 99, false},  // an escaped brace counts like any other
        {"{\\Field}", 1, 0, 99, false},
    };
    for (const auto& c : cases) {
        qsizetype position = c.from, length = 99;
        bool found = !c.found;
        ReportTemplateMerge::FindRtfGroup(QString::fromLatin1(c.text), QStringLiteral("\\field"), position, length,
                                          found);
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST_F(Merge, MergeFieldsBecomePlaceholders)
{
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        // With switches and a result.
        {"A{\\field{\\*\\fldinst MERGEFIELD %pl_level% \\\\* MERGEFORMAT}{\\fldrslt 12}}B", "A %pl_level%B"},
        // Line breaks inside the instruction are blanks.
        {"A{\\field{\\*\\fldinst\r\n MERGEFIELD\r\n%x%}{\\fldrslt 1}}B", "A %x%B"},
        // A merge field without a placeholder vanishes, result and all.
        {"A{\\field{\\*\\fldinst MERGEFIELD Name }{\\fldrslt Name}}B", "AB"},
        // A group nested in the instruction leaves nothing unbalanced.
        {"A{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af1 MERGEFIELD %pl_level% }}{\\fldrslt {\\b 45}}}B",
         "A %pl_level%B"},
        {"{\\field{\\*\\fldinst {\\b MERGEFIELD }{%a%}}{\\fldrslt x}}{\\field{\\*\\fldinst MERGEFIELD %b%}{\\fldrslt y}}",
         " %a% %b%"},
        // Page numbers and other fields are no merge fields and stay.
        {"Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}",
         "Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}"},
        // A field without an instruction group stays; the next is converted.
        {"{\\field{\\fldrslt x}}{\\field{\\*\\fldinst MERGEFIELD %b%}{\\fldrslt y}}", "{\\field{\\fldrslt x}} %b%"},
        // A field whose braces do not balance ends the conversion.
        {"{\\field{\\*\\fldinst MERGEFIELD %a%}{\\fldrslt x}", "{\\field{\\*\\fldinst MERGEFIELD %a%}{\\fldrslt x}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge.ProcessMergeFields(QString::fromLatin1(c.text)), QString::fromLatin1(c.result)) << c.text;
}

TEST_F(Merge, BlocksRepeatTheirBodyPerRow)
{
    source.values = {{"n", 2}, {"m", 1}, {"o", 2}, {"i", 3}, {"zero", 0}, {"bad", "abc"}};
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        // Two blocks in a row.
        {"X\\par %block:count=n%\\par\nrow %v:index=*%\\par\n%blockend%\\par\n"
         "%block:count=m%\\par\nB%v:index=*%\\par\n%blockend%\\par\nEnd",
         "X\\par row 1\\par\nrow 2\\par\nB1\\par\nEnd"},
        // A block inside a block: its rows are made once and copied.
        {"%block:count=o%\\par\n<%block:count=i%\\par\n[%v:index=*%]\\par\n%blockend%\\par\n>\\par\n"
         "%blockend%\\par\nEnd",
         "<[1]\\par\n[2]\\par\n[3]\\par\n>\\par\n<[1]\\par\n[2]\\par\n[3]\\par\n>\\par\nEnd"},
        // A count the source does not know, or 0: the block vanishes.
        {"A%block:count=unknown%\\par\nrow\\par\n%blockend%\\par\nB", "AB"},
        {"A%block:count=zero%\\par\nrow\\par\n%blockend%\\par\nB", "AB"},
        // Markers are paragraphs: "\par" followed by a backslash ends there.
        {"%block:count=m%\\par\\pard row\\par\\pard %blockend%\\par\\pard End", "\\pard row\\par\\pard \\pard End"},
        // Without an end marker, or without "\par" after the marker, nothing moves.
        {"%block:count=n%\\par\nrow\\par\n", "%block:count=n%\\par\nrow\\par\n"},
        {"%block:count=n% row %blockend%", "%block:count=n% row %blockend%"},
        // A header that is no count repeats nothing.
        {"A%block:rows=n%\\par\nrow\\par\n%blockend%\\par\nB", "AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge.ProcessBlocks(QString::fromLatin1(c.text)), QString::fromLatin1(c.result)) << c.text;

    // The nested block's count is asked once, its rows three times in all.
    source.asked.clear();
    merge.ProcessBlocks(QString::fromLatin1(cases[1].text));
    EXPECT_EQ(source.names(), (QStringList{"o", "i", "v", "v", "v"}));
    EXPECT_EQ(source.asked[0].Index, 0);
    EXPECT_FALSE(source.asked[0].Visible);

    // A count that is no number fails the merge and names the marker.
    const QString message = failure([&] {
        merge.ProcessBlocks(QStringLiteral("%block:count=bad%\\par\nrow\\par\n%blockend%\\par\n"));
    });
    EXPECT_TRUE(message.startsWith(QStringLiteral("[%1]%block:count=bad%").arg(msgMergeFailed))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("[%1]").arg(msgValueNotNumber)));

    // Block markers nested without end fail instead of recursing on.
    QString deep;
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("%block:count=n%\\par\n");
    deep += QStringLiteral("x\\par\n%blockend%\\par\n");
    EXPECT_TRUE(failure([&] { merge.ProcessBlocks(deep); }).contains(QStringLiteral("[%1]").arg(msgNestedTooDeeply)));
}

TEST(AutomaticGraphHeight, SharesTheRoomOnThePage)
{
    // A4 with the template's margins: usable 14286 twips, half 7143, quarter 3571.5.
    const struct {
        int y;
        bool peakList;
        double cm;
    } cases[] = {
        {2000, false, 22.2},  // the room down to the bottom margin, times 0.92
        {2000, true, 12.6},   // more than half the usable height: half of it
        {9000, true, 6.3},    // between a quarter and a half: a quarter
        {13000, true, 4.4},   // less than a quarter: the room itself
        {13000, false, 4.4},
        {9000, false, 10.9},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ReportTemplateMerge::AutomaticGraphHeight(c.y, 16838, 1418, 1134, c.peakList), c.cm)
            << c.y << " " << c.peakList;
    EXPECT_GT(ReportTemplateMerge::AutomaticGraphHeight(2000, 16838, 1418, 1134, false),
              ReportTemplateMerge::AutomaticGraphHeight(12000, 16838, 1418, 1134, false));
}

// A picture wider than the text between the margins is given a goal size
// that fits, its proportions kept; others, and the rest of the text, stay.
TEST(FitPicturesToWidth, NoPictureReachesPastTheMargin)
{
    struct Case {
        const char* in;
        int width;
        const char* out;
    };
    const Case cases[] = {
        {"a{\\pict\\pngblip\\picw1\\pich1\\picwgoal9645\\pichgoal7590 89ab}b", 9638,
         "a{\\pict\\pngblip\\picw1\\pich1\\picwgoal9638\\pichgoal7584 89ab}b"},
        {"{\\pict\\picscalex50\\picwgoal4000\\pichgoal1000\\picscaley50\r\n0a}", 1000,
         "{\\pict\\picscalex50\\picwgoal2000\\pichgoal500\\picscaley50\r\n0a}"},
        {"{\\pict\\picwgoal9000\\pichgoal100 00}{\\pict \\picwgoal20000 \\pichgoal300 00}", 9638,
         "{\\pict\\picwgoal9000\\pichgoal100 00}{\\pict \\picwgoal9638 \\pichgoal145 00}"},
        {"{\\pict\\picwgoal20000\\pichgoal300 00}", 0, "{\\pict\\picwgoal20000\\pichgoal300 00}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ReportTemplateMerge::FitPicturesToWidth(QString::fromLatin1(c.in), c.width).toStdString(), c.out);
    }
}

TEST_F(Merge, TwoPassesAroundTheGraphHeight)
{
    source.answer = [this](const ReportField& f) -> QVariant {
        if (f.Name == QLatin1String("sg_image"))
            return QStringLiteral("{\\pict PIC%1}").arg(f.Unit);
        return source.values.value(f.Name);
    };
    source.values = {{"title", "50% {x} #PAGE \\par"}, {"pl_include", 1}, {"pl_pagebreak", 0}, {"n", 2}, {"v", "r"}};
    QStringList order;
    FixedLayout layout;
    layout.log = &order;
    const QByteArray out = merge.ProcessFile(
        "{\\rtf1 %title% %sg_image:unit=cm,width=17,height=10% %sg_image%\\par "
        "%block:count=n%\\par\n%v:index=*%\\par\n%blockend%\\par\n**PCT**}",
        layout);

    // Every name is asked, "sg_temp" too; the title once.
    EXPECT_EQ(source.names(), (QStringList{"n", "v", "v", "title", "sg_temp", "sg_temp", "pl_pagebreak",
                                           "pl_include", "sg_image", "sg_image"}));
    // The automatic height is written once, after the first-pass layout and
    // before the picture is asked for.
    ASSERT_EQ(source.written.size(), 1u);
    EXPECT_EQ(source.written[0].first.Name, QStringLiteral("sg_height_auto"));
    EXPECT_FALSE(source.written[0].first.Visible);
    EXPECT_DOUBLE_EQ(source.written[0].second.toDouble(),
                     ReportTemplateMerge::AutomaticGraphHeight(3000, 16838, 1418, 1134, true));
    const qsizetype setAt = source.log.indexOf(QStringLiteral("set sg_height_auto"));
    EXPECT_LT(source.log.indexOf(QStringLiteral("get pl_include")), setAt);
    EXPECT_GT(source.log.indexOf(QStringLiteral("get sg_image")), setAt);
    ASSERT_EQ(layout.loaded.size(), 1u);
    EXPECT_TRUE(layout.loaded[0].contains("%sg_temp:unit=cm,width=17,height=10%"));

    EXPECT_EQ(out, QByteArray("{\\rtf1 50\\'25 \\{x\\} {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} \\\\par "
                              "{\\pict PIC7} {\\pict PIC1}\\par r\\par\nr\\par\n%}"));
}

TEST_F(Merge, AFailureStopsTheMerge)
{
    FixedLayout layout;
    EXPECT_TRUE(failure([&] { merge.ProcessFile("{\\rtf1 %k:index=x%}", layout); })
                    .startsWith(QStringLiteral("[%1]%k:index=x%").arg(msgMergeFailed)));
    EXPECT_TRUE(layout.loaded.empty());
    source.values = {{"pl_include", "maybe"}};
    EXPECT_TRUE(failure([&] { merge.ProcessFile("{\\rtf1 %sg_image:unit=cm%}", layout); })
                    .startsWith(QStringLiteral("[%1]pl_include").arg(msgMergeFailed)));
    EXPECT_TRUE(source.written.empty());
}
