// Axis arithmetic: mapping, ticks across decades, label texts.
#include "Chart.h"
#include "ChartAxisMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace corvana::chart;
using namespace corvana::chart::axis;

// Checks value-to-pixel maps, tick lists and label texts against numbers worked out by hand, with
// no chart widget or painting. A map turns a value range into pixels, the tick functions choose
// values within such a range, and the formatters turn those values into text. The step links the
// last two, because the decimals of a label follow from the distance between ticks. The tests
// share no state and can run in any order.
TEST(AxisMap, LinearMapsEndsAndMiddleAndBack)
{
    // Both pixel ends are inclusive, so 0..100 spans 109 - 10 = 99 pixels and the value 50 lands
    // at 10 + 49.5 = 59.5.
    const AxisMap m = AxisMap::Make(0, 100, false, 10, 109);
    EXPECT_DOUBLE_EQ(m.ToPixel(0), 10);
    EXPECT_DOUBLE_EQ(m.ToPixel(100), 109);
    EXPECT_DOUBLE_EQ(m.ToPixel(50), 59.5);
    EXPECT_DOUBLE_EQ(m.FromPixel(59.5), 50);
    // Y runs upward: the minimum sits at the bottom pixel.
    const AxisMap y = AxisMap::Make(-20, 80, false, 299, 0);
    EXPECT_DOUBLE_EQ(y.ToPixel(-20), 299);
    EXPECT_DOUBLE_EQ(y.ToPixel(80), 0);
}

TEST(AxisMap, LogarithmicPutsTheGeometricMeanInTheMiddle)
{
    const AxisMap m = AxisMap::Make(150e3, 1e9, true, 0, 999);
    EXPECT_NEAR(m.ToPixel(150e3), 0, 1e-9);
    EXPECT_NEAR(m.ToPixel(1e9), 999, 1e-9);
    // The mean is about 12.2 MHz; its logarithm is halfway between those of the ends, hence 999 /
    // 2 = 499.5.
    EXPECT_NEAR(m.ToPixel(std::sqrt(150e3 * 1e9)), 499.5, 1e-9);
    EXPECT_NEAR(m.FromPixel(m.ToPixel(30e6)), 30e6, 1e-3);
    // Equal spacing per decade.
    EXPECT_NEAR(m.ToPixel(1e7) - m.ToPixel(1e6), m.ToPixel(1e8) - m.ToPixel(1e7), 1e-9);
}

TEST(AxisMap, EmptySpanDoesNotDivideByZero)
{
    // With equal ends there is no scale to divide by, so any value, even 7 outside the span, maps
    // to the middle pixel (0 + 100) / 2 = 50.
    const AxisMap m = AxisMap::Make(5, 5, false, 0, 100);
    EXPECT_DOUBLE_EQ(m.ToPixel(5), 50);
    EXPECT_DOUBLE_EQ(m.ToPixel(7), 50);
}

TEST(AxisTicks, LogTicksAcrossDecadesFrom150kHzTo1GHz)
{
    const auto ticks = LogTicks(150e3, 1e9, 1000, true);
    std::vector<double> majors;
    for (const auto& t : ticks)
        if (t.major)
            majors.push_back(t.value);
    // Only powers of ten are major, and 100 kHz is missing because it lies below the 150 kHz
    // start.
    EXPECT_EQ(majors, (std::vector<double>{1e6, 1e7, 1e8, 1e9}));
    // 2..9 x 100 kHz, then 1..9 of three decades, then 1 GHz.
    EXPECT_EQ(ticks.size(), 8u + 27u + 1u);
    EXPECT_DOUBLE_EQ(ticks.front().value, 2e5);
    // Finds a tick within 0.1 % of v, as computed ticks need not equal the literal exactly. The
    // result is dereferenced unchecked, so pass only values that are in the list.
    auto at = [&](double v) {
        return *std::find_if(ticks.begin(), ticks.end(), [&](const Tick& t) { return std::abs(t.value - v) < 1e-3 * v; });
    };
    // The priority follows the leading digit: 0 for a decade, 1 for a 5, 2 for a 2, and 3 for the
    // 3 tested here.
    EXPECT_EQ(at(1e7).labelPriority, 0);
    EXPECT_EQ(at(5e5).labelPriority, 1);
    EXPECT_EQ(at(2e6).labelPriority, 2);
    EXPECT_EQ(at(3e8).labelPriority, 3);
    EXPECT_FALSE(at(3e8).major);
}

TEST(AxisTicks, NarrowLogZoomFallsBackToNiceLinearSteps)
{
    // The range holds no digit-times-decade value, since 30 MHz lies below it and 40 MHz above, so
    // the decade rule alone would leave the axis without ticks.
    const auto ticks = LogTicks(30.1e6, 30.9e6, 800, true);
    ASSERT_FALSE(ticks.empty());
    std::vector<double> majors;
    for (const auto& t : ticks) {
        EXPECT_GE(t.value, 30.1e6 - 1);
        EXPECT_LE(t.value, 30.9e6 + 1);
        if (t.major)
            majors.push_back(t.value);
    }
    ASSERT_GE(majors.size(), 3u);
    const double step = majors[1] - majors[0];
    // A step that is already nice comes back unchanged from NiceStep with a count of 1, which
    // proves the fallback used one.
    EXPECT_NEAR(step, NiceStep(step, 1), 1e-3);
    EXPECT_EQ(FormatSi(majors[0], "Hz", DecimalsForStep(step / 1e6)).endsWith("MHz"), true);
}

TEST(AxisTicks, LinearGridStepsAndRunawayStep)
{
    // Both ends count when they fall on a step: 0, 10, ... 100 makes 11 ticks.
    const auto ticks = LinearTicks(0, 100, 10, 400, 40, false);
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_DOUBLE_EQ(ticks.front().value, 0);
    EXPECT_DOUBLE_EQ(ticks.back().value, 100);
    // Range that does not start on a step: lines at the multiples inside it.
    const auto offset = LinearTicks(-13, 47, 5, 400, 40, false);
    EXPECT_DOUBLE_EQ(offset.front().value, -10);
    EXPECT_DOUBLE_EQ(offset.back().value, 45);
    // A step that would give a million lines is replaced by a sane one.
    EXPECT_LE(LinearTicks(0, 1e6, 1, 400, 40, false).size(), 30u);
    // Minor ticks sit between the majors.
    const auto minor = LinearTicks(0, 10, 2, 400, 40, true);
    // Step 2 gives five intervals over 0..10, each split by three minor ticks.
    EXPECT_EQ(std::count_if(minor.begin(), minor.end(), [](const Tick& t) { return !t.major; }), 5 * 3);
    EXPECT_TRUE(LinearTicks(5, 5, 1, 400, 40, true).empty());
}

TEST(AxisTicks, NiceStepAndDecimals)
{
    EXPECT_DOUBLE_EQ(NiceStep(100, 10), 10);
    // The raw step 100 / 8 = 12.5 is rounded up to 20; likewise 0.9 / 3 = 0.3 becomes 0.5 below.
    EXPECT_DOUBLE_EQ(NiceStep(100, 8), 20);
    EXPECT_DOUBLE_EQ(NiceStep(0.9, 3), 0.5);
    EXPECT_EQ(DecimalsForStep(10), 0);
    EXPECT_EQ(DecimalsForStep(0.5), 1);
    EXPECT_EQ(DecimalsForStep(0.25), 2);
    EXPECT_EQ(DecimalsForStep(0.001), 3);
}

TEST(AxisLabels, SiPrefixedFrequencies)
{
    struct Case { double v; const char* unit; int decimals; const char* text; };
    // Decimals of -1 show just the digits the value needs, while 0 or more sets a limit. The value
    // a hair under 1e6 must round before its prefix is chosen, or it would read "1000 kHz". An
    // empty unit still keeps its prefix.
    const Case cases[] = {
        {150e3, "Hz", -1, "150 kHz"}, {1e9, "Hz", -1, "1 GHz"},     {2.5e6, "Hz", -1, "2.5 MHz"},
        {0, "Hz", -1, "0 Hz"},        {999, "Hz", -1, "999 Hz"},    {30e6, "Hz", 0, "30 MHz"},
        {1e-3, "V", -1, "1 mV"},      {-2e3, "Hz", -1, "-2 kHz"},   {1.23456e6, "Hz", 2, "1.23 MHz"},
        {1e6 * (1 - 1e-15), "Hz", -1, "1 MHz"}, {47e-6, "A", -1, "47 \u00B5A"}, {150e3, "", -1, "150 k"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSi(c.v, QString::fromUtf8(c.unit), c.decimals), QString::fromUtf8(c.text)) << c.v;
}

TEST(AxisLabels, PlainLevels)
{
    EXPECT_EQ(FormatPlain(40, 3), "40");
    EXPECT_EQ(FormatPlain(42.5, 3), "42.5");
    EXPECT_EQ(FormatPlain(-10, 3), "-10");
    // Rounding to three decimals leaves zero, and the minus sign must go with it.
    EXPECT_EQ(FormatPlain(-0.0001, 3), "0");
    // Passing false keeps the trailing zeros that are trimmed by default.
    EXPECT_EQ(FormatPlain(1.5, 2, false), "1.50");
}

TEST(AxisLabels, FormatsAsTheScanGraphConfiguresThem)
{
    AxisFormat x;
    x.Init(0, -1, 1, 0, 0, 1, "Hz", "/div", 0, 0);
    x.SetEnabled(true);
    EXPECT_EQ(x.FormatValue(2e5, 1e5, 0), "200 kHz");
    // The third argument is 0, yet the half megahertz survives; for the level axis below, 3 limits
    // 1.23456 to "1.235".
    EXPECT_EQ(x.FormatValue(30.5e6, 0.5e6, 0), "30.5 MHz");
    EXPECT_EQ(x.FormatValue(1e9, 1e9, 0), "1 GHz");

    AxisFormat y;
    y.Init(3, 1, 0, 0, 0, 0, "", "/div", 0, 0);
    y.SetEnabled(true);
    EXPECT_EQ(y.FormatValue(40, 10, 3), "40");
    EXPECT_EQ(y.FormatValue(42.5, 2.5, 3), "42.5");
    EXPECT_EQ(y.FormatValue(1.23456, 1, 3), "1.235");

    AxisFormat off; // a formatter that is not enabled shows plain numbers
    EXPECT_EQ(off.FormatValue(150000, 1, 0), "150000");
}
