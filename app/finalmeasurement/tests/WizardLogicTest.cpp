// The wizard's rules without a window: settings conversions, the receiver
// family, the next unmeasured entry, navigation targets, the tuner, the jog
// slider, the peak hold, the level cells and the time box's key filter.
#include "FineTuneLogic.h"
#include "WizardLogic.h"
#include "WizardSettings.h"
#include "clsTunerData.h"

#include <CvFactory.h>
#include <RecordingGrid.h>
#include <modRegistry.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace finalmeasurement;

TEST(WizardSettings, LongAndBooleanReadings)
{
    const struct {
        const char* text;
        int32_t value;
    } longs[] = {{"0", 0}, {"2", 2}, {"1.5", 2}, {"2.5", 2}, {"3.7abc", 4}, {" 1", 1}, {"abc", 0}, {"", 0},
                 {"-1", -1}, {"1e20", 0}, {"&H10", 16}};
    for (const auto& c : longs)
        EXPECT_EQ(LongOfSetting(QString::fromLatin1(c.text)), c.value) << c.text;
    const struct {
        const char* text;
        bool value;
    } bools[] = {{"True", true}, {"true", true}, {"False", false}, {"1", true}, {"0", false}, {"-1", true},
                 {"yes", false}, {"", false}};
    for (const auto& c : bools)
        EXPECT_EQ(BooleanOfSetting(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(WizardSettings, DefaultsAndWrittenForms)
{
    QTemporaryDir folder;
    qputenv("ProgramData", folder.path().toUtf8());
    EXPECT_EQ(GetWizardSelection(), 0);
    EXPECT_EQ(GetWizardConfiguration(), 0);
    EXPECT_EQ(GetWizardMeasurementMode(), 0);
    EXPECT_TRUE(GetAddComments());
    EXPECT_FALSE(GetSkipIntro());
    EXPECT_TRUE(GetShowComplete());
    SetWizardSelection(2);
    SetAddComments(false);
    SetSkipIntro(true);
    EXPECT_EQ(modRegistry::ReadSetting(kWizardSection, QStringLiteral("Selection"), {}), QStringLiteral("2"));
    EXPECT_EQ(modRegistry::ReadSetting(kWizardSection, QStringLiteral("Add Comments"), {}), QStringLiteral("False"));
    EXPECT_EQ(modRegistry::ReadSetting(kWizardSection, QStringLiteral("Skip Intro"), {}), QStringLiteral("True"));
    // A text that is no Boolean reads False whatever the default.
    modRegistry::WriteSetting(kWizardSection, QStringLiteral("Show Complete"), QStringLiteral("maybe"));
    EXPECT_FALSE(GetShowComplete());
    qunsetenv("ProgramData");
}

TEST(WizardLogic, ReceiverFamilyForcesTheMode)
{
    const struct {
        const char* family;
        bool receiver;
    } cases[] = {{"TAMO", true},  {"xTamo-2", true}, {"valo", true}, {"ESKIV", true}, {"Zuj", true},
                 {"Analyzer", false}, {"", false},  {"TAM", false}, {"Simulated", false}};
    for (const auto& c : cases)
        EXPECT_EQ(FamilyForcesReceiverMode(QString::fromLatin1(c.family)), c.receiver) << c.family;
}

TEST(WizardLogic, FindNextIncompleteEntry)
{
    corvana::RecordingGrid grid;
    for (int c = 1; c <= 3; ++c)
        grid.Columns().Add();
    QStringList results;
    grid.Events().UnboundReadData = [&](long row, corvana::GridRowData& values) {
        values.setValue(3, results.value(int(row - 1)));
    };
    // Empty grid: 0, the current row stays.
    grid.setItemCount(0);
    EXPECT_EQ(FindNextIncompleteEntry(grid, true), 0);

    results = {"40.1", "", "41.0", ""};
    grid.setItemCount(4);
    grid.setRow(4);
    EXPECT_EQ(FindNextIncompleteEntry(grid, false), 2);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(FindNextIncompleteEntry(grid, true), 2);
    EXPECT_EQ(grid.Row(), 2);

    results = {"40.1", "39.0", "41.0", "42.0"};
    grid.Refetch();
    grid.setRow(3);
    EXPECT_EQ(FindNextIncompleteEntry(grid, true), 0);
    EXPECT_EQ(grid.Row(), 3);
}

TEST(WizardLogic, NavigationTargets)
{
    const int16_t back[6][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 1}, {0, -1}};
    for (const auto& c : back) {
        if (c[0] == 0)
            continue;
        EXPECT_EQ(BackTarget(c[0]), c[1]) << c[0];
    }
    const struct {
        int16_t step;
        int32_t configuration;
        bool entry;
        int16_t target;
    } next[] = {
        {2, 0, true, 3}, {2, 0, false, 5}, {2, 1, true, 4}, {2, 1, false, 5},
        {3, 0, true, 4}, {3, 0, false, 4}, {3, 1, true, 4},
        {4, 0, true, 3}, {4, 0, false, 5}, {4, 1, true, 4}, {4, 1, false, 5},
    };
    for (const auto& c : next)
        EXPECT_EQ(NextTarget(c.step, c.configuration, c.entry), c.target)
            << c.step << " " << c.configuration << " " << c.entry;
}

TEST(WizardLogic, TunerDataClampsToItsLimits)
{
    clsTunerData t;
    EXPECT_EQ(t.Frequency(), 0);
    EXPECT_EQ(t.PrescanDetectorLevel(), 0);
    EXPECT_TRUE(t.Description().isEmpty());
    t.setFrequency(1e6);   // no limits yet: both are 0
    EXPECT_EQ(t.Frequency(), 0);
    t.SetFrequencyLimits(150e3, 30e6);
    EXPECT_EQ(t.Frequency(), 0);   // the limits do not clamp what is held
    const double cases[][2] = {{1e6, 1e6}, {100e3, 150e3}, {31e6, 30e6}, {150e3, 150e3}, {30e6, 30e6}};
    for (const auto& c : cases) {
        t.setFrequency(c[0]);
        EXPECT_EQ(t.Frequency(), c[1]) << c[0];
    }
    t.setPrescanDetectorLevel(-5000);
    EXPECT_EQ(t.PrescanDetectorLevel(), -5000);
}

TEST(WizardLogic, SliderSteps)
{
    const double steps[11] = {-10000, -1000, -100, -10, -1, 0, 1, 10, 100, 1000, 10000};
    for (int p = -5; p <= 5; ++p)
        EXPECT_EQ(TunerStep(p), steps[p + 5]) << p;
    // A slider 1000 twips wide: w = 100.
    const struct {
        double x;
        int position;
    } cases[] = {{0, -5}, {49, -5}, {50, -5}, {150, -3}, {250, -3}, {350, -1}, {450, -1}, {500, 0},
                 {550, 1}, {1000, 5}, {1200, 5}, {-300, -5}};
    for (const auto& c : cases)
        EXPECT_EQ(SliderPositionFromX(c.x, 1000), c.position) << c.x;
    // w itself is rounded half to even: 1050 / 10 = 105, 1250 / 10 = 125.
    EXPECT_EQ(SliderPositionFromX(630, 1050), 1);
    EXPECT_EQ(SliderPositionFromX(0, 0), -5);
}

TEST(WizardLogic, PeakHold)
{
    clsTunerData peak, current;
    for (clsTunerData* t : {&peak, &current}) {
        t->SetFrequencyLimits(0, 1e9);
        t->setPrescanDetectorLevel(clsTunerData::kNoReading);
        t->setFinalDetectorLevel(clsTunerData::kNoReading);
    }
    current.setFrequency(1e6);
    EXPECT_TRUE(ApplyTuningReadings(QVariantList{1e6, 30.0, 25.0}, peak, current));
    EXPECT_EQ(peak.PrescanDetectorLevel(), 30.0);
    EXPECT_EQ(peak.FinalDetectorLevel(), 25.0);
    EXPECT_EQ(peak.Frequency(), 1e6);
    // An equal reading changes nothing, not even the peak frequency.
    current.setFrequency(2e6);
    EXPECT_FALSE(ApplyTuningReadings(QVariantList{2e6, 30.0, 25.0}, peak, current));
    EXPECT_EQ(peak.Frequency(), 1e6);
    // The final detector alone raises the peak: its frequency follows.
    EXPECT_TRUE(ApplyTuningReadings(QVariantList{2e6, 29.0, 26.0}, peak, current));
    EXPECT_EQ(peak.Frequency(), 2e6);
    EXPECT_EQ(peak.PrescanDetectorLevel(), 30.0);
    EXPECT_EQ(current.PrescanDetectorLevel(), 29.0);
    // One element: the final detector keeps its values.
    current.setFrequency(3e6);
    EXPECT_TRUE(ApplyTuningReadings(QVariantList{3e6, 35.0}, peak, current));
    EXPECT_EQ(current.FinalDetectorLevel(), 26.0);
    EXPECT_EQ(peak.FinalDetectorLevel(), 26.0);
    EXPECT_EQ(peak.Frequency(), 3e6);
    // Empty readings change nothing.
    EXPECT_FALSE(ApplyTuningReadings(QVariant(), peak, current));
    EXPECT_EQ(current.PrescanDetectorLevel(), 35.0);
}

TEST(WizardLogic, LevelAndFrequencyCells)
{
    const auto units = cvdata::NewUnits();
    EXPECT_EQ(TunerLevelText(*units, -1000.0, QStringLiteral("dBµV")), QString());
    EXPECT_FALSE(TunerLevelText(*units, -999.99, QStringLiteral("dBµV")).isEmpty());
    EXPECT_EQ(TunerLevelText(*units, -999.99, QStringLiteral("dBµV")), units->FormatValue(-999.99, 2, QStringLiteral("dBµV"), true));
    EXPECT_EQ(FrequencyText(*units, units->UndefinedValue()), QString());
    EXPECT_EQ(FrequencyText(*units, 1.5e6), units->FormatValue(1.5e6, 9, QStringLiteral("Hz"), false));
}

TEST(FineTuneLogic, MeasurementTimeKeyFilter)
{
    const QChar micro(0x00B5), mu(0x03BC);
    const struct {
        QString text;
        QChar key;
        bool passes;
    } cases[] = {
        {"", '5', true},          {"10 ms", '0', true},      {"10", QChar(8), true},  {"10", '.', true},
        {"1.5", '.', false},      {"10", 'm', true},         {"10m", 'm', false},     {"10M", 'm', false},
        {"10m", 'M', false},      {"10m", 's', true},        {"10 ms", 'S', false},   {"10", 'u', true},
        {"10u", 'U', false},      {"10", micro, true},       {"10" + QString(micro), micro, false},
        {"10", mu, true},         {"10" + QString(mu), mu, false},
        {"10", 'x', false},       {"10", ' ', false},        {"10", '-', false},      {"10", ',', false},
        // the whole text counts, selected or not: a text holding "." refuses
        // a second one even when a digit would replace the selection
        {"0.5 ms", '.', false},   {"0.5 ms", '7', true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeasurementTimeKeyPasses(c.text, c.key), c.passes) << c.text.toStdString() << " + " << int(c.key.unicode());
}

// The minimum as the time box shows it: rounded up in the last decimal of
// the prefix the text is written in, and never below the time itself.
TEST(FineTuneLogic, TimeNotBelowAsShown)
{
    auto units = cvdata::NewUnits();
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {2.5044765648, "2.51 s"},   // rounded to the nearest it read 2.5 s
        {2.5, "2.5 s"},             // named exactly: unchanged
        {2.0000001, "2.01 s"},
        {0.0025045, "2.51 ms"},     // in the prefix of the text
        {0.000999991, "1 ms"},      // rounding up reaches the next prefix
        {0.9999999, "1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const double t = finalmeasurement::TimeNotBelowAsShown(*units, c.seconds, 2);
        EXPECT_GE(t, c.seconds);
        EXPECT_EQ(units->FormatValue(t, 2, QStringLiteral("s"), false).toStdString(), c.shown);
        EXPECT_DOUBLE_EQ(units->ParseValue(QString::fromLatin1(c.shown), QStringLiteral("s")), t);
    }
}
