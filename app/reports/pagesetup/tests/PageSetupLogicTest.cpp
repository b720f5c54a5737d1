// The page setup's rules: the inclusion list and its pages, the graph height,
// the markers, the test-information rows, Set Default and the write-back.
#include "PageSetupLogic.h"

#include <CvData.h>
#include <CvForwarding.h>
#include <MeasurementLibrary.h>
#include <modRegistry.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pagesetup;

namespace {

// Calls the rule functions of the page setup directly, without a dialog, and compares their
// results with tables of expected values. The seven inclusion items alternate: 0, 2, 4 and 6 are
// the parts of the report, 1, 3 and 5 the page breaks between them, and the helper here turns a
// list of such numbers into the flags the rule works on. The later tests pass a whole
// ReportSettings on, once to the stored section and from there into a new measurement, once
// straight into a measurement that records its calls. What they set process-wide, such as the
// locale, the environment variables and the report defaults, they put back before they end.
std::array<bool, 7> items(std::initializer_list<int> on)
{
    std::array<bool, 7> c{};
    for (int i : on)
        c[size_t(i)] = true;
    return c;
}

// The default locale belongs to the whole process, so the old one returns when the block ends,
// even if the test leaves it early.
class LocaleScope {
public:
    // m_old is initialised before the body runs, so it holds the locale that was in force before
    // setDefault.
    explicit LocaleScope(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

} // namespace

TEST(InclusionRule, ChecksEnabledFlagsAndPages)
{
    // A break can be set while the part just before it is in and some later part follows. In the
    // second case item 2 is out, so break 3 is off and locked, while break 5 has item 4 before it
    // and item 6 after it.
    const struct {
        std::initializer_list<int> checked; // before the change
        int item;                           // the item the user clicks
        std::initializer_list<int> after;   // checked afterwards
        // Items not listed here must be enabled; the loop over the flags tests both directions.
        std::initializer_list<int> locked;  // enabled flag off
        // A key joins the numbers of the parts that share a page, item 0 being 1, item 2 being 2,
        // item 4 being 3 and item 6 being 4. Items 0, 4 and 6 with break 5 give "Report13" and
        // "Report4".
        QStringList pages;
    } cases[] = {
        {{0, 2, 4}, 6, {0, 2, 4, 6}, {}, {"Report1234"}},
        {{0, 4, 6, 3}, 5, {0, 4, 6, 5}, {3}, {"Report13", "Report4"}},
        {{2, 6}, 3, {2, 3, 6}, {1, 5}, {"Report2", "Report4"}},
        // Only test information: its item cannot be unchecked, no break can be set.
        {{0}, 0, {0}, {0, 1, 3, 5}, {"Report1"}},
        {{0}, 1, {0}, {0, 1, 3, 5}, {"Report1"}},
        {{0, 2, 4, 6, 1, 3}, 5, {0, 1, 2, 3, 4, 5, 6}, {}, {"Report1", "Report2", "Report3", "Report4"}},
        // Unchecking the scan graph clears the break after it.
        {{0, 1, 2, 3, 4, 5, 6}, 4, {0, 1, 2, 3, 6}, {5}, {"Report1", "Report2", "Report4"}},
        {{0, 2, 4, 6, 5}, 2, {0, 4, 5, 6}, {3}, {"Report13", "Report4"}},
        // The last part left cannot be unchecked.
        {{2}, 2, {2}, {1, 2, 3, 5}, {"Report2"}},
    };
    for (const auto& c : cases) {
        InclusionList list;
        list.checked = items(c.checked);
        // Earlier changes have run the rule already.
        ApplyInclusionRule(list, -1, false);
        // The flag is flipped first and the rule runs afterwards, so the rule needs the old state
        // as an argument. Locked items are flipped as well: with item 0 alone, the click leaves
        // nothing checked and the rule has to put item 0 back.
        const bool before = list.checked[size_t(c.item)];
        list.checked[size_t(c.item)] = !before;
        ApplyInclusionRule(list, c.item, before);
        const std::array<bool, 7> expected = items(c.after);
        EXPECT_EQ(list.checked, expected) << "item " << c.item;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(list.enabled[size_t(i)], std::find(c.locked.begin(), c.locked.end(), i) == c.locked.end())
                << "item " << c.item << " flag " << i;
        // The keys come from the checked flags alone, so they are right only after the rule has
        // dropped the breaks that no longer apply.
        EXPECT_EQ(PageKeys(list.checked), c.pages) << "item " << c.item;
    }
    // No part at all (as a measurement may store it): test information is
    // the part locked, and the one page has no picture.
    InclusionList none;
    // With -1 no item was clicked; the rule just brings the flags into line with what is checked.
    ApplyInclusionRule(none, -1, false);
    EXPECT_FALSE(none.enabled[0]);
    EXPECT_TRUE(none.enabled[2] && none.enabled[4] && none.enabled[6]);
    // The list holds one empty key and is not itself empty, so there is still one page to count.
    EXPECT_EQ(PageKeys(none.checked), QStringList{QString()});
}

TEST(InclusionRule, PicturePlacement)
{
    // One page fills the whole area. Two to four pages take cells of a grid of two columns, 58
    // apart across and 82 down: index 3 lies at 299 + 58 = 357 and 36 + 82 = 118.
    EXPECT_EQ(PicturePlacement(1, 0), QRect(300, 37, 113, 160));
    const QRect four[] = {{299, 36, 56, 80}, {357, 36, 56, 80}, {299, 118, 56, 80}, {357, 118, 56, 80}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(PicturePlacement(4, k), four[k]);
    // The cell depends on the index and not on the count, so the second of two pages lies where
    // the second of four does.
    EXPECT_EQ(PicturePlacement(2, 1), four[1]);
    EXPECT_EQ(PicturePlacement(3, 2), four[2]);
}

TEST(GraphHeight, CheckTextsAndKeys)
{
    // Both limits belong to the allowed range: 8.0 and 24.0 pass, 7.9 gives 18035 and 24.1 gives
    // 18034. With the automatic size the number is not looked at, so 0.0 and 99 pass too.
    const struct {
        double cm;
        bool automatic;
        int32_t id;
    } checks[] = {{8.0, false, 0},  {24.0, false, 0}, {7.9, false, 18035}, {24.1, false, 18034},
                  {0.0, true, 0},   {99, true, 0},    {12, false, 0}};
    for (const auto& c : checks)
        EXPECT_EQ(HeightCheck(c.cm, c.automatic), c.id) << c.cm;

    // The stored text has a point and no superfluous decimals, whereas the text for the box has
    // one decimal, the unit and the locale's separator.
    EXPECT_EQ(HeightSettingText(12.0), QStringLiteral("12"));
    EXPECT_EQ(HeightSettingText(12.5), QStringLiteral("12.5"));
    auto units = cvdata::NewUnits();
    {
        LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_EQ(HeightText(12), QStringLiteral("12.0 cm"));
        EXPECT_DOUBLE_EQ(units->ParseValue(QStringLiteral("12.0 cm"), QStringLiteral("cm")), 12.0);
    }
    {
        LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(HeightText(12.5), QStringLiteral("12,5 cm"));
        // The round trip runs while the German locale is still set: "12,5 cm" is read as 12.5, and
        // the stored text must come out with a point all the same.
        const double v = units->ParseValue(QStringLiteral("12,5 cm"), QStringLiteral("cm"));
        EXPECT_DOUBLE_EQ(v, 12.5);
        EXPECT_EQ(HeightSettingText(v), QStringLiteral("12.5"));
    }

    // Start and length describe the selection the key would replace. A second point in "12.5" is
    // refused at the end, but accepted when the selection of two characters from position 2 covers
    // the old point. The comma fails because the separator passed in is a point, and character 8,
    // the backspace, must get through.
    const struct {
        QChar key;
        const char* text;
        int start, length;
        bool accepted;
    } keys[] = {{u'5', "12", 2, 0, true},   {u'a', "12", 2, 0, false},   {QChar(8), "12", 2, 0, true},
                {u'.', "12", 2, 0, true},   {u'.', "12.5", 4, 0, false}, {u'.', "12.5", 2, 2, true},
                {u',', "12", 2, 0, false},  {u' ', "12", 2, 0, false}};
    for (const auto& k : keys)
        EXPECT_EQ(HeightKeyAccepted(k.key, QString::fromLatin1(k.text), k.start, k.length, u'.'), k.accepted)
            << k.text << " + " << int(k.key.unicode());
}

TEST(SpecialFields, MarkerSplice)
{
    EXPECT_EQ(SpecialFieldMarkers().size(), 17);
    // The position counts: the dialog's tests reach this marker by moving down the list to entry
    // 7.
    EXPECT_EQ(SpecialFieldMarkers().at(7), QStringLiteral("#PAGE"));
    // A length of 0 inserts at the caret; a longer selection is replaced by the marker.
    EXPECT_EQ(SpliceMarker(QStringLiteral("Page "), 5, 0, QStringLiteral("#PAGE")), QStringLiteral("Page #PAGE"));
    EXPECT_EQ(SpliceMarker(QStringLiteral("whole"), 0, 5, QStringLiteral("#MEASFILE")), QStringLiteral("#MEASFILE"));
    EXPECT_EQ(SpliceMarker(QStringLiteral("a-b"), 1, 1, QStringLiteral("#X")), QStringLiteral("a#Xb"));
    // A start and length beyond the text are cut back to its end, so the marker is appended.
    EXPECT_EQ(SpliceMarker(QStringLiteral("ab"), 9, 9, QStringLiteral("#X")), QStringLiteral("ab#X"));
    // The entry under the pointer: the list's height less 30 twips shared out.
    EXPECT_EQ(SpecialEntryAt(0, 3430, 17), 0);
    // 3430 less 30 leaves 3400, or 200 for each of the 17 entries; 1599 / 200 gives entry 7. At
    // 3400 the division gives 17, which is held at the last entry, 16.
    EXPECT_EQ(SpecialEntryAt(1599, 3430, 17), 7);
    EXPECT_EQ(SpecialEntryAt(3400, 3430, 17), 16);
    EXPECT_EQ(SpecialEntryAt(-40, 3430, 17), 0);
}

TEST(TestInformation, RowArithmetic)
{
    EXPECT_EQ(ClampTestRows(0), 1);
    EXPECT_EQ(ClampTestRows(25), 10);
    std::vector<TestInfoRow> rows{{"1", "a"}, {"2", "b"}, {"3", "c"}};
    // Rows count from 1, so inserting at 2 puts the blank row at index 1 and moves "2" and "3"
    // down.
    ASSERT_TRUE(InsertTestRow(rows, 2));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].heading, "1");
    EXPECT_TRUE(rows[1].heading.isEmpty() && rows[1].text.isEmpty());
    EXPECT_EQ(rows[2].heading, "2");
    EXPECT_EQ(rows[3].heading, "3");
    ASSERT_TRUE(InsertTestRow(rows, 5)); // the new-row line appends
    EXPECT_TRUE(rows[4].heading.isEmpty());
    // The appended row goes first, then the blank one at 2, which brings back the three rows of
    // the start. Row 9 does not exist and deleting it changes nothing.
    DeleteTestRow(rows, 5);
    DeleteTestRow(rows, 2);
    DeleteTestRow(rows, 9);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].text, "b");
    rows.resize(10);
    // Ten rows are the limit: the insertion reports failure and leaves the table as it is.
    EXPECT_FALSE(InsertTestRow(rows, 1));
    EXPECT_EQ(rows.size(), 10u);
}

TEST(ReportSection, SetDefaultRewritesTheSection)
{
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    qputenv("PUBLIC", dir.path().toUtf8());
    const QString section = QStringLiteral("Report");
    // Five old names stand in the section, but only three rows are written below. Name #4 must be
    // gone afterwards, which shows when reading it returns the fallback "none".
    for (int i = 1; i <= 5; ++i)
        modRegistry::WriteSetting(section, QStringLiteral("Test Info Name #%1").arg(i), QStringLiteral("old"));
    ReportSettings s;
    s.texts = {"HL", "HR", "Title", "Sub", "FL", "FR"};
    s.rows = {{"EUT", "PSU"}, {"Operator", "J"}, {"Site", "Lab 2"}};
    s.checked = items({0, 2, 4, 6, 5});
    s.graphHeight = 12.0;
    s.automatic = false;
    const QMap<QString, QString> written = WriteReportDefaults(s);
    EXPECT_EQ(modRegistry::ReadSetting(section, QStringLiteral("Test Info Count"), {}), QStringLiteral("3"));
    EXPECT_EQ(modRegistry::ReadSetting(section, QStringLiteral("Test Info Item #3"), {}), QStringLiteral("Lab 2"));
    EXPECT_EQ(modRegistry::ReadSetting(section, QStringLiteral("Test Info Name #4"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(modRegistry::ReadSetting(section, QStringLiteral("Scan Graph Height"), {}), QStringLiteral("12"));
    EXPECT_EQ(modRegistry::ReadSetting(section, QStringLiteral("Scan Graph Height Auto-Size"), {}),
              QStringLiteral("False"));
    // Break 5 is checked and break 3 is not, so the two keys read 1 and 0.
    EXPECT_EQ(modRegistry::ReadSetting(section, QStringLiteral("Include SG/PL Page Break"), {}), QStringLiteral("1"));
    EXPECT_EQ(modRegistry::ReadSetting(section, QStringLiteral("Include SS/SG Page Break"), {}), QStringLiteral("0"));
    // Six texts, the row count, three names with three items, seven inclusion flags and the two
    // height entries: 6 + 1 + 6 + 7 + 2 = 22.
    EXPECT_EQ(written.size(), 22);

    // A new measurement takes the section as its report settings, unmodified.
    cvdata::installMeasurementLibrary();
    // These defaults hold for measurements created from now on, so they must be set before
    // NewMeasurement and cleared again at the end.
    cvdata::setReportDefaults(cvdata::ReportDefaults::fromSettings(written));
    auto m = cvdata::NewMeasurement();
    EXPECT_EQ(m->ReportTestInfo(), 3);
    EXPECT_EQ(m->ReportText(7, 3), QStringLiteral("Lab 2"));
    // The measurement numbers the parts 0 to 3 and the breaks 4 to 6, so item 5 of the list is
    // flag 6 here.
    EXPECT_EQ(m->ReportInclude(6), 1);
    EXPECT_FALSE(m->ReportGraphAutoSize());
    EXPECT_FALSE(m->Modified());
    cvdata::setReportDefaults(cvdata::ReportDefaults());
    qunsetenv("ProgramData");
    qunsetenv("PUBLIC");
}

TEST(ReportSection, OkWritesInItsOrder)
{
    cvdata::installMeasurementLibrary();
    auto m = std::make_shared<cvdata::testing::ForwardingMeasurement>(cvdata::NewMeasurement());
    ReportSettings s;
    s.texts = {"HL", "HR", "Title", "Sub", "FL", "FR"};
    s.rows = {{"EUT", "PSU"}, {"Operator", "J"}};
    s.checked = items({0, 2, 6});
    s.graphHeight = 0.0;
    s.automatic = true;
    // From here on the log holds just the calls WriteToMeasurement makes.
    m->calls.clear();
    WriteToMeasurement(*m, s);
    // The row count comes first and the automatic size last. The flags go out in the order of the
    // list, parts and breaks in turn, which gives the measurement's numbers 0, 4, 1, 5, 2, 6, 3.
    // The height of 0 is written although the size is automatic.
    const QStringList expected{"setReportTestInfo(2)",
                               "setReportText(0,0,HL)",
                               "setReportText(1,0,HR)",
                               "setReportText(2,0,Title)",
                               "setReportText(3,0,Sub)",
                               "setReportText(6,1,EUT)",
                               "setReportText(7,1,PSU)",
                               "setReportText(6,2,Operator)",
                               "setReportText(7,2,J)",
                               "setReportText(4,0,FL)",
                               "setReportText(5,0,FR)",
                               "setReportInclude(0,1)",
                               "setReportInclude(4,0)",
                               "setReportInclude(1,1)",
                               "setReportInclude(5,0)",
                               "setReportInclude(2,0)",
                               "setReportInclude(6,0)",
                               "setReportInclude(3,1)",
                               "setReportGraphHeight(0)",
                               "setReportGraphAutoSize(true)"};
    // The whole list is compared, so an additional call or a changed order fails as well.
    EXPECT_EQ(m->calls, expected);
}
