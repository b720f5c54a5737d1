/*
 * Checks how the units object reads text into numbers, writes numbers as text and maps unit codes
 * to names. The larger tests walk a table of inputs and expected results, with SCOPED_TRACE naming
 * the entry that failed. The value 9E+99 links reading and writing: bad text has to come back as
 * that mark, and the mark has to format as empty text.
 */
#include <QLocale>
#include <limits>

#include "CvFactory.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace cvdata;

namespace {
// The micro sign has two code points that look alike but compare unequal. Reading has to accept
// both; formatted text and unit names are expected with U+00B5.
const QString mu = QString(QChar(0x00B5));
const QString greekMu = QString(QChar(0x03BC));
} // namespace

TEST(CvUnitsTest, UndefinedIsTheNoValueMark) {
    auto u = NewUnits();
    EXPECT_EQ(u->UndefinedValue(), 9E+99);
    EXPECT_TRUE(IsUndefined(u->UndefinedValue()));
    EXPECT_EQ(u->FormatValue(u->UndefinedValue(), 2, "dBuV", true), "");
    for (double odd : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(u->FormatValue(odd, 10, "Hz", false), "");
}

// Case separates milli from mega ("100m" in s is 0.1, "30M" in Hz is 30e6) but not "150k" from
// "150K". toUpper turns the micro sign into the Greek capital U+039C, so those rows test a third
// spelling. "500 kHz" in MHz is 500e3 / 1e6 = 0.5.
TEST(CvUnitsTest, ParseTable) {
    auto u = NewUnits();
    struct Case { QString text, unit; double expected; } cases[] = {
        {"1.5 MHz", "Hz", 1.5e6},
        {"1.5 MHZ", "Hz", 1.5e6},       // editors upper-case frequency texts
        {"150k", "Hz", 150e3},
        {"150K", "Hz", 150e3},
        {"30M", "Hz", 30e6},
        {"1 GHz", "Hz", 1e9},
        {"9000", "Hz", 9000},
        {"1.5E6", "Hz", 1.5e6},
        {"10 uV", "V", 10e-6},
        {"10 " + mu + "V", "V", 10e-6},
        {"10 " + greekMu + "V", "V", 10e-6},
        {"10u", "s", 10e-6},
        {"100 ms", "s", 0.1},
        {"100m", "s", 0.1},
        {"1 s", "s", 1},
        {"-3.5", "dB", -3.5},
        {"45.2 dBuV", "dBuV", 45.2},
        {"45.2 dB" + mu + "V", "dBuV", 45.2},
        {"45.2 DBUV", "dB" + greekMu + "V", 45.2},
        {("45.2 dB" + mu + "V").toUpper(), "dB" + mu + "V", 45.2},   // editors upper-case level texts
        {("10 " + mu + "V").toUpper(), "V", 10e-6},
        {"12.5 cm", "cm", 12.5},
        {"5 %", "%", 5},
        {"2 MHz", "MHz", 2},            // a prefixed unit text reads in that unit
        {"500 kHz", "MHz", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + c.unit.toStdString());
        EXPECT_DOUBLE_EQ(u->ParseValue(c.text, c.unit), c.expected);
    }
}

TEST(CvUnitsTest, BadTextGivesUndefinedNeverThrows) {
    auto u = NewUnits();
    for (const QString& bad : {QString(), QString("  "), QString("abc"), QString("MHz"), QString("."),
                               QString("-"), QString("1.5 XHz"), QString("10 dBuV"), QString("1e999")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(u->ParseValue(bad, "Hz"), u->UndefinedValue());
    }
    EXPECT_EQ(u->ParseValue("12 kg", "dB"), u->UndefinedValue());
    // A number that the unit prefix takes beyond the double range reads as
    // no value, not as infinity (found by the units fuzzer).
    for (const char* unit : {"Hz", "s", "V", "MHz"})
        for (const char* text : {"1e301tHz", "1E305t", "1E305T", "-1e305 THz", "1e308 k"}) {
            // 1e301 times 1e12 is 1e313, past the double limit of about 1.8e308. Asked for in MHz
            // it would come to 1e307, which fits, yet it still has to read as no value.
            SCOPED_TRACE(std::string(text) + " in " + unit);
            EXPECT_EQ(u->ParseValue(text, unit), u->UndefinedValue());
        }
    EXPECT_DOUBLE_EQ(u->ParseValue("1e290 THz", "Hz"), 1e302);
}

// Hz and s choose a prefix and drop trailing zeros, while dB values and plain numbers keep fixed
// decimals. The value for "MHz" is passed in Hz, 2.5e6 for "2.500 MHz", whereas ParseValue returns
// 2 for "2 MHz" in MHz.
TEST(CvUnitsTest, FormatTable) {
    auto u = NewUnits();
    struct Case { double v; int prec; QString unit; bool flag; QString expected; } cases[] = {
        {150e3, 10, "Hz", false, "150 kHz"},
        {1.5e6, 9, "Hz", false, "1.5 MHz"},
        {30e6, 10, "Hz", false, "30 MHz"},
        {1e9, 10, "Hz", false, "1 GHz"},
        {999.5, 10, "Hz", false, "999.5 Hz"},
        {123456789.123, 10, "Hz", false, "123.456789123 MHz"},
        {9000, 0, "Hz", false, "9 kHz"},
        {0, 10, "Hz", false, "0 Hz"},
        {1, 0, "s", false, "1 s"},
        {0.015, 0, "s", false, "15 ms"},
        {0.0155, 2, "s", false, "15.5 ms"},
        {20e-6, 2, "s", false, "20 " + mu + "s"},
        {45.2, 2, "dBuV", true, "45.20 dB" + mu + "V"},
        {-3.24, 1, "dB", false, "-3.2 dB"},
        {-0.001, 1, "dB", false, "0.0 dB"},
        {12.345, 2, "", false, "12.35"},
        {2.5e6, 3, "MHz", false, "2.500 MHz"},
        {30, 0, "%", false, "30 %"},
        {12.345, 1, "**PCT**", false, "12.3 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(u->FormatValue(c.v, c.prec, c.unit, c.flag), c.expected);
    }
    // Out-parameter form gives the same text.
    int16_t prec = 9;
    QString out;
    u->FormatValue(1.5e6, prec, "Hz", false, out);
    EXPECT_EQ(out, "1.5 MHz");
}

// Upper-casing makes "150 kHz" into "150 KHZ", so the way back must not depend on the prefix's
// case. Ten decimals keep 123456789 Hz exact as 123.456789 MHz.
TEST(CvUnitsTest, FormatThenParseRoundTripsFrequencies) {
    auto u = NewUnits();
    for (double f : {9e3, 150e3, 1.5e6, 30e6, 123456789.0, 1e9, 2.45e9})
        EXPECT_DOUBLE_EQ(u->ParseValue(u->FormatValue(f, 10, "Hz", false).toUpper(), "Hz"), f);
}

TEST(CvUnitsTest, UnitCodesNamesAndMicroModes) {
    auto u = NewUnits();
    EXPECT_EQ(u->UnitName(unit::dBuV), "dB" + mu + "V");
    EXPECT_EQ(u->UnitCode("dB" + mu + "V"), unit::dBuV);
    EXPECT_EQ(u->UnitCode("dBuV/m"), unit::dBuV_m);
    EXPECT_EQ(u->UnitCode("dB" + greekMu + "A"), unit::dBuA);
    EXPECT_EQ(u->UnitCode("nonsense"), 0);
    EXPECT_EQ(u->UnitName(0), "");
    EXPECT_EQ(u->UnitName(999), "");
    // Runs before micro mode is switched on, and needs every code to have a name of its own.
    for (int32_t c = 1; c <= unit::Last; ++c) EXPECT_EQ(u->UnitCode(u->UnitName(c)), c);
    EXPECT_TRUE(u->UnicodeMode());
    u->setUnicodeMode(false);
    EXPECT_FALSE(u->UnicodeMode());
    EXPECT_EQ(u->UnitName(unit::dBuV), "dB" + mu + "V");   // Latin-1 in both modes
    u->setMicroMode(true);
    EXPECT_EQ(u->UnitName(unit::dBuV), "dBuV");
    EXPECT_EQ(u->FormatValue(20e-6, 0, "s", false), "20 us");
    QString out;
    u->UnitName(unit::dBm, out);
    EXPECT_EQ(out, "dBm");
}

TEST(CvUnitsTest, ConvertAndAxisValues) {
    auto u = NewUnits();
    // The 9 acts as significant digits, not decimals: 123456789.4 loses its fraction.
    EXPECT_DOUBLE_EQ(u->ConvertValue(150000.00000001, 9), 150000.0);
    EXPECT_DOUBLE_EQ(u->ConvertValue(123456789.4, 9), 123456789.0);
    EXPECT_EQ(u->ConvertValue(u->UndefinedValue(), 9), u->UndefinedValue());
    EXPECT_DOUBLE_EQ(u->AxisValue(1e6), 6.0);
    // The axis value is a base-10 logarithm, which zero doesn't have.
    EXPECT_EQ(u->AxisValue(0), u->UndefinedValue());
}

TEST(CvUnitsTest, LocaleDecimalCommaReadsAndWrites) {
    // A default-built QLocale copies the current default, so it has to be taken before the change.
    // Without putting it back, later tests that expect "1.5 MHz" would see a decimal comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto u = NewUnits();
    EXPECT_DOUBLE_EQ(u->ParseValue("12,5 cm", "cm"), 12.5);
    EXPECT_DOUBLE_EQ(u->ParseValue("12.5 cm", "cm"), 12.5);   // the point is always read
    EXPECT_DOUBLE_EQ(u->ParseValue("1,5 MHZ", "Hz"), 1.5e6);
    EXPECT_EQ(u->FormatValue(1.5e6, 10, "Hz", false), "1,5 MHz");
    EXPECT_EQ(u->FormatValue(45.25, 2, "dB", true), "45,25 dB");
    QLocale::setDefault(before);
}
