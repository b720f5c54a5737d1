// Readings of texts as numbers and Booleans, half-to-even rounding, and the
// number and date patterns, under a point and a comma locale.
#include "modValueText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

using namespace modUtility;

namespace {

// Sets the default locale for one test and puts the old one back.
class LocaleScope {
public:
    // The old default is copied in the initialiser list, before the body replaces it; the other
    // way round the destructor would restore the new locale.
    explicit LocaleScope(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

const QLocale kEnglish(QLocale::English, QLocale::UnitedKingdom);
const QLocale kGerman(QLocale::German, QLocale::Germany);

} // namespace

// Reads as far as the text makes a number and gives 0 if it doesn't start with one. Blanks, tabs
// and line breaks are skipped even between digits, so "1 2 3" is 123. The point is the decimal
// sign in any locale, so "12,5" ends at the comma. &H and &O start hexadecimal and octal; &HFFFF
// is read as a signed 16-bit value, hence -1. An overflow such as 1e999 gives 0.
TEST(ValueText, LeadingNumberValue)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5 cm", 12.5},   {"  -3.25abc", -3.25}, {"1 2 3", 123},     {"1\t0\n0", 100},
        {"+7", 7},           {"- 5", -5},           {"1e3", 1000},      {"2.5E-2x", 0.025},
        {"12dB", 12},        {"1e", 1},             {"12,5", 12},       {"abc", 0},
        {"", 0},             {".5", 0.5},           {"1.2.3", 1.2},     {"&H1F", 31},
        {"&HFFFF", -1},      {"&O17", 15},          {"&Hxyz", 0},       {"&X12", 0},
        {"1e999", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Unlike Val, the whole text must be a number apart from blanks around it, and the locale sets the
// decimal and group signs. "12 cm" is therefore refused here, while Val would read 12.
TEST(ValueText, NumericInTheSystemFormat)
{
    {
        LocaleScope scope(kEnglish);
        double v = 0;
        EXPECT_TRUE(IsNumeric(" 12.5 ", &v));
        EXPECT_DOUBLE_EQ(v, 12.5);
        EXPECT_TRUE(IsNumeric("-1.5E3", &v));
        EXPECT_DOUBLE_EQ(v, -1500);
        EXPECT_TRUE(IsNumeric("1,234.5", &v));
        EXPECT_DOUBLE_EQ(v, 1234.5);
        EXPECT_TRUE(IsNumeric("&H10", &v));
        EXPECT_DOUBLE_EQ(v, 16);
        for (const char* no : {"", "  ", "?", "12 cm", "inf", "nan", "True", "1.2.3", "&H", "&Hxy"})
            EXPECT_FALSE(IsNumeric(QString::fromUtf8(no))) << no;
    }
    {
        LocaleScope scope(kGerman);
        double v = 0;
        EXPECT_TRUE(IsNumeric("12,5", &v));
        EXPECT_DOUBLE_EQ(v, 12.5);
        // Numeric in the system format, yet the leading-number value reads
        // only up to the comma: both readings are used side by side.
        EXPECT_DOUBLE_EQ(Val("12,5"), 12);
    }
}

// Accepts the two words in any case with blanks around them, or a number, where anything but 0 is
// true. Other text clears ok.
TEST(ValueText, BooleanOfText)
{
    LocaleScope scope(kEnglish);
    const struct {
        const char* text;
        bool ok, value;
    } cases[] = {
        {"True", true, true}, {"false", true, false}, {" TRUE ", true, true}, {"-1", true, true},
        {"0", true, false},   {"2.5", true, true},    {"?", false, false},    {"", false, false},
        {"yes", false, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so the check fails if the function leaves
        // it unwritten.
        bool ok = !c.ok;
        const bool v = BooleanOfText(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A tie goes to the even neighbour, and it is judged by the decimal digits: 0.35 gives 0.4 and
// 4.45 gives 4.4, although neither has an exact binary form. Very large values must come back
// unchanged instead of overflowing when scaled.
TEST(ValueText, RoundsHalfToEven)
{
    const struct {
        double value;
        int digits;
        double result;
    } cases[] = {
        {0.5, 0, 0},    {1.5, 0, 2},      {2.5, 0, 2},     {-2.5, 0, -2},    {2.51, 0, 3},
        {0.25, 1, 0.2}, {0.35, 1, 0.4},   {4.45, 1, 4.4},  {12.345, 2, 12.34}, {-0.75, 1, -0.8},
        {1e300, 1, 1e300},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfEven(c.value, c.digits), c.result) << c.value << " " << c.digits;
    // NaN is unequal to itself, so it can't be a row in the table.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""), 1)));
}

// Here ties go away from zero, unlike RoundHalfEven: 2.5 gives 3. A comma at the end of the digits
// divides by 1000, so 1234567 becomes 1234.567 and prints as "1,235". Rounding can raise the
// exponent: 9.99 with one decimal becomes 10.0 and is written as 1.0E+01. Sections split by
// semicolons serve positive, negative and zero values.
TEST(ValueText, NumberPatterns)
{
    LocaleScope scope(kEnglish);
    const struct {
        double value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {30000000 * 0.000001, "0.000", "30.000"},
        {1.5, "0.00", "1.50"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.5, "#.##", ".5"},
        {5, "#.##", "5."},
        {1.567, "0.0#", "1.57"},
        {1.5, "0.0#", "1.5"},
        {5, "00", "05"},
        {0, "#", ""},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {999, "#,##0", "999"},
        {1234567, "#,##0,", "1,235"},
        {0.256, "0.0%", "25.6%"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.00012, "0.0E-0", "1.2E-4"},
        {9.99, "0.0E+00", "1.0E+01"},
        {-3, "0.0;(0.0)", "(3.0)"},
        {0, "0.0;(0.0);\"zero\"", "zero"},
        {12.3, "0.0 \"dB\"", "12.3 dB"},
        {7, "\\#0", "#7"},
        {30000000, "", "30000000"},
        {0.1, "", "0.1"},
        {1e20, "", "1E+20"},
        {1e-7, "", "1E-07"},
        {123.456, "abc", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text))
            << c.value << " with " << c.pattern;
}

// In a pattern the point and comma keep their fixed roles; just the output follows the locale, so
// "#,##0.0" prints 1234.5 as "1.234,5".
TEST(ValueText, NumberPatternsUseTheSystemSeparators)
{
    LocaleScope scope(kGerman);
    EXPECT_EQ(FormatNumber(30.0, "0.000"), "30,000");
    EXPECT_EQ(FormatNumber(1234.5, "#,##0.0"), "1.234,5");
    EXPECT_EQ(FormatNumber(0.1, ""), "0,1");
    EXPECT_EQ(GeneralNumber(12.5), "12,5");
}

// The letter m means the month, but minutes when it follows the hour: "hh:mm" gives 14:05. nn
// stands for minutes, and AM/PM or A/P switches to the 12-hour clock, so 14 becomes 2.
TEST(ValueText, DatePatterns)
{
    LocaleScope scope(kEnglish);
    const QDateTime at(QDate(2026, 3, 7), QTime(14, 5, 9));
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"d/m/yy", "7/3/26"},
        {"dd.mm.yyyy", "07.03.2026"},
        {"dd mmm yyyy", "07 Mar 2026"},
        {"dddd, d mmmm yyyy", "Saturday, 7 March 2026"},
        {"ddd", "Sat"},
        {"hh:mm:ss", "14:05:09"},
        {"h:nn", "14:05"},
        {"hh:mm AM/PM", "02:05 PM"},
        {"h A/P", "2 P"},
        {"\"Date\" yyyy", "Date 2026"},
        {"\\d d", "d 7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(at, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text)) << c.pattern;
    // An empty pattern gives the short date, and adds the time unless it is midnight. The expected
    // date comes from QLocale itself, so the test doesn't depend on how Qt's locale data spells
    // it.
    EXPECT_EQ(FormatDateTime(QDateTime(QDate(2026, 3, 7), QTime(0, 0)), {}),
              QLocale().toString(QDate(2026, 3, 7), QLocale::ShortFormat));
    EXPECT_EQ(FormatDateTime(at, {}), QLocale().toString(QDate(2026, 3, 7), QLocale::ShortFormat) + " 14:05:09");
}
