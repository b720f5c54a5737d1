// Enum-to-text families: ids, caches, bit sets and the formatter families.
#include "LanguageFixture.h"

#include "CorvanaError.h"
#include "modEnumTexts.h"

#include <limits>

using namespace modUtility;

namespace {

// Gives the language short texts that reveal their id: D0 to D9 stand at 15080 to 15089, P0 to P30
// at 15400 to 15430. An expected string such as "D0 + D2" therefore shows exactly which ids were
// used.
class EnumTexts : public LanguageTest {
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        auto& t = lib->texts[2057];
        for (int n = 0; n <= 9; ++n)
            t[15080 + n] = std::string("D").append(std::to_string(n));
        // Ends at 30 because the sign bit, bit 31, is not rendered and needs no text.
        for (int n = 0; n <= 30; ++n)
            t[15400 + n] = std::string("P").append(std::to_string(n));
        t[15060] = "Linear";
        t[15150] = "On";
        t[15151] = "Off";
        t[15169] = "Auto low noise";
        t[15170] = "Auto";
        t[15270] = "Marker 1";
        t[15805] = "&Fixed Scale";
        t[15806] = "Optimised for &Traces && Limits";
        t[12987] = "%1% (measured)";
    }
};

TEST_F(EnumTexts, PlainFamiliesUseBasePlusValue)
{
    struct Case {
        QString (*family)(int32_t);
        int32_t value;
        int32_t id;
    };
    // The id is the family's base plus the value, and the base need not be an id in use.
    // GetPreampText maps -1 to 15180, so its base is 15181; GetMarkerEnumText maps 3 to 15272, so
    // its base is 15269 and marker 1 stands at 15270.
    const Case cases[] = {
        {GetInterpolationText, 1, 15061},  {GetPreampText, -1, 15180},      {GetPreselectorText, 1, 15191},
        {GetTuneToMarkerModeText, 2, 15202}, {GetStepModeText, -1, 15210},  {GetFreqListEnumText, 0, 15239},
        {GetMarkerEnumText, 3, 15272},     {GetTriggerModeText, 1, 15301},  {GetXAxisTypeText, 1, 15331},
        {GetTransducerTypeText, 1, 15351}, {GetSearchModeText, 1, 15481},   {GetDemodulationText, 2, 15502},
        {GetRemoteMethodText, 3, 15533},   {GetPeakListEnumText, 2, 15591}, {GetYAxisModeText, 2, 15807},
    };
    for (const Case& c : cases) {
        lib->texts[2057][c.id] = "text " + std::to_string(c.id);
        EXPECT_EQ(c.family(c.value), QStringLiteral("text %1").arg(c.id));
    }
    // The two ids run against the usual order of booleans: true takes 15150 and false 15151.
    EXPECT_EQ(GetBooleanText(true), "On");
    EXPECT_EQ(GetBooleanText(false), "Off");
}

TEST_F(EnumTexts, FoundTextsAreAskedOnceMissingOnesEveryTime)
{
    EXPECT_EQ(GetMarkerEnumText(1), "Marker 1");
    EXPECT_EQ(GetMarkerEnumText(1), "Marker 1");
    EXPECT_EQ(lib->asked[15270], 1);

    // The message names both the id and the value it came from: 15060 + 2 = 15062.
    const QString missing = "Missing language file entry ( Resource ID:15062, Value:2 )";
    EXPECT_EQ(GetInterpolationText(2), missing);
    EXPECT_EQ(GetInterpolationText(2), missing);
    EXPECT_EQ(lib->asked[15062], 2);

    // A text once cached stays, whatever the language says later.
    EXPECT_EQ(GetInterpolationText(0), "Linear");
    // Changes the text behind the cache. The calls that follow must still return the old one,
    // until ReleaseUtilityGlobals drops the caches and "changed" comes through.
    lib->texts[2057][15060] = "changed";
    EXPECT_EQ(GetInterpolationText(0), "Linear");
    EXPECT_EQ(GetInterpolationText(0), "Linear");
    // An empty text cached before is never replaced.
    lib->texts[2057][15062] = "now there";
    EXPECT_EQ(GetInterpolationText(2), missing);

    ReleaseUtilityGlobals();  // caches go at shut-down
    EXPECT_EQ(GetInterpolationText(0), "changed");
}

TEST_F(EnumTexts, BitSets)
{
    struct Case {
        QString (*family)(int32_t);
        int32_t bits;
        QString expected;
    };
    // Bit n takes the text at base + n: 5 has bits 0 and 2 set and gives D0 and D2. Detectors are
    // joined by " + ", the bit list by blanks. In the bit list a slash separates bits 0 to 3 from
    // the higher ones, and it also appears when no lower bit is set, so 16 gives "/ P4".
    const Case cases[] = {
        {GetDetectorsText, 0, ""},
        {GetDetectorsText, 1024, ""},  // bit 10 is not rendered
        {GetDetectorsText, 4, "D2"},
        {GetDetectorsText, 5, "D0 + D2"},
        {GetDetectorsText, 0x3FF | 0x400, "D0 + D1 + D2 + D3 + D4 + D5 + D6 + D7 + D8 + D9"},
        {GetBitListText, 0, ""},
        {GetBitListText, 5, "P0 P2"},
        {GetBitListText, 8, "P3"},
        {GetBitListText, 16, "/ P4"},
        {GetBitListText, 17, "P0 / P4"},
        {GetBitListText, 34, "P1 / P5"},
        {GetBitListText, int32_t(0x80000000u) | (1 << 30), "/ P30"},  // the sign bit is never shown
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.family(c.bits), c.expected) << c.bits;
    // Each bit's text came from the language layer once.
    EXPECT_EQ(lib->asked[15080], 1);
    EXPECT_EQ(lib->asked[15404], 1);
    // The caches have to go as well, or D1 would still be served from the calls above. For a bit
    // set the message reports the value of the bit, here 2, and not its position 1.
    lib->texts[2057].erase(15081);
    ReleaseUtilityGlobals();
    EXPECT_EQ(GetDetectorsText(3), "D0 + Missing language file entry ( Resource ID:15081, Value:2 )");
}

TEST_F(EnumTexts, NumberFamiliesGoThroughTheFormatter)
{
    EXPECT_EQ(GetAttenuationText(-1), "Auto");
    EXPECT_EQ(GetAttenuationText(-2), "Auto low noise");
    EXPECT_EQ(GetAttenuationText(-1.5), "Auto low noise");  // halves to even: -2
    // The sign of the unrounded value sends -0.5 to the texts, and only then is it rounded, to 0.
    // That leads to 15171 + 0, which has no text, and not to "0 dB".
    EXPECT_EQ(GetAttenuationText(-0.5), "Missing language file entry ( Resource ID:15171, Value:0 )");
    // None of the four negative attenuations may reach the formatter; they are texts only.
    EXPECT_EQ(FakeUnits::formatCalls, 0);
    EXPECT_EQ(GetAttenuationText(0), "0 dB [p0]");
    EXPECT_EQ(GetAttenuationText(10), "10 dB [p0]");
    // The sign only selects the filter note: a negative bandwidth is shown without its sign and
    // marked 3dB, zero and positive ones are marked 6dB.
    EXPECT_EQ(GetBandwidthText(-9000), "9000 Hz [p0] (3dB)");
    EXPECT_EQ(GetBandwidthText(0), "0 Hz [p0] (6dB)");
    EXPECT_EQ(GetBandwidthText(120000), "120000 Hz [p0] (6dB)");
    // Exactly -1 puts "Auto" into the pattern at 12987, while -0.999 is already formatted as a
    // number.
    EXPECT_EQ(GetMeasTimeText(-1), "Auto (measured)");
    EXPECT_EQ(GetMeasTimeText(-0.999), "-0.999 s [p3]");
    EXPECT_EQ(GetMeasTimeText(0.01), "0.01 s [p3]");
    EXPECT_EQ(GetUnitText(7), "unit7");
    // Two attenuations, three bandwidths and two measuring times make 7; neither the automatic
    // values nor GetUnitText add to the count.
    EXPECT_EQ(FakeUnits::formatCalls, 7);

    // Without the pattern the result is empty, with no message about a missing entry.
    lib->texts[2057].erase(12987);
    EXPECT_EQ(GetMeasTimeText(-1), "");
}

TEST_F(EnumTexts, YAxisModeLosesAmpersandsAndOverflowsAreRaised)
{
    EXPECT_EQ(GetYAxisModeText(0), "Fixed Scale");
    // Every ampersand is dropped, including the doubled one that would normally show as a single
    // character. Its two surrounding blanks remain, hence the double blank.
    EXPECT_EQ(GetYAxisModeText(1), "Optimised for Traces  Limits");
    EXPECT_EQ(GetYAxisModeText(0), "Fixed Scale");  // again, from the cache

    const int32_t big = std::numeric_limits<int32_t>::max();
    // Base plus value no longer fits 32 bits. The attenuation after it fails because -1e12 itself
    // is too large for a 32-bit integer.
    EXPECT_THROW(GetYAxisModeText(big), corvana::CorvanaError);
    EXPECT_THROW(GetAttenuationText(-1e12), corvana::CorvanaError);
    try {
        GetPreampText(big);
        FAIL();
    } catch (const corvana::CorvanaError& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

TEST(ListItems, KeyedCollection)
{
    colListItems items;
    EXPECT_EQ(items.count(), 0);
    // The second argument is both the hidden value and the key of the item.
    clsListItem* a = items.Add("Peak", "1");
    EXPECT_EQ(a->DisplayValue(), "Peak");
    EXPECT_EQ(a->HiddenValue(), "1");
    items.Add("Average", "4");
    items.Add("", "8");
    // A key in use is refused and nothing is added, so the count stays at 3.
    EXPECT_THROW(items.Add("again", "4"), corvana::CorvanaError);
    EXPECT_EQ(items.count(), 3);
    EXPECT_EQ(items.Item("4")->DisplayValue(), "Average");
    // A number is a position counted from 1, a string is a key: 2 and "4" both find Average. Item
    // answers an unknown position or key with nullptr, whereas Remove raises an error.
    EXPECT_EQ(items.Item(2)->DisplayValue(), "Average");
    EXPECT_EQ(items.Item(4), nullptr);
    EXPECT_EQ(items.Item(0), nullptr);
    EXPECT_EQ(items.Item("5"), nullptr);
    a->setHiddenValue("changed");  // the key stays the one it was added under
    EXPECT_EQ(items.Item("1"), a);
    items.Remove("1");
    EXPECT_EQ(items.Item("1"), nullptr);
    EXPECT_EQ(items.Item(1)->HiddenValue(), "4");
    // Positions close up after a removal, so 2 now means the item with key "8", which was third at
    // first.
    items.Remove(2);
    EXPECT_EQ(items.count(), 1);
    EXPECT_THROW(items.Remove(5), corvana::CorvanaError);
    EXPECT_THROW(items.Remove("nope"), corvana::CorvanaError);
    // The key is free again after its item was removed, and the new item goes to the end.
    items.Add("back", "1");
    std::vector<QString> order;
    for (clsListItem* i : items.NewEnum())
        order.push_back(i->DisplayValue());
    EXPECT_EQ(order, (std::vector<QString>{"Average", "back"}));
}

} // namespace
