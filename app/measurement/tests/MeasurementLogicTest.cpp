// The measurement window's rules without a widget.
#include "MeasurementFixture.h"
#include "MeasurementLogic.h"
#include "MeasurementTexts.h"

#include <QDir>
#include <QFile>

using namespace measurement;

namespace {

class Logic : public MeasurementFixture {};

TEST_F(Logic, InitialToolbarStatesByPosition)
{
    const int expected[29] = {3, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 3, 2, 3, 2, 2, 2, 3, 2, 2, 3, 3, 3, 3, 2, 3, 2};
    for (int p = 1; p <= 29; ++p)
        EXPECT_EQ(InitialToolbarState(p), expected[p - 1]) << "position " << p;
    EXPECT_EQ(InitialToolbarState(30), 0);
}

TEST_F(Logic, SettingTextsAsBooleans)
{
    EXPECT_EQ(SettingToBool("True"), true);
    EXPECT_EQ(SettingToBool("false"), false);
    EXPECT_EQ(SettingToBool("-1"), true);
    EXPECT_EQ(SettingToBool("0"), false);
    EXPECT_EQ(SettingToBool("yes"), std::nullopt);
    EXPECT_EQ(SettingToBool(""), std::nullopt);
}

// The Scan menu and the four buttons for the action masks a measurement
// offers, idle and running, as the design's tables give them: Start shows
// when nothing or a start is possible, Continue whenever continuing is,
// Pause only while neither a start nor a continue is, End always.
TEST_F(Logic, ScanMenuStatesOfTheDesign)
{
    struct Case {
        int32_t mask;
        bool running;
        bool start, pause, cont, stop;   // menu items enabled
        int32_t tbStart, tbContinue, tbPause, tbEnd;
    };
    const Case cases[] = {
        {0, false, false, false, false, false, 2, 0, 0, 2},   // nothing offered
        {1, false, true, false, false, false, 3, 0, 0, 2},    // idle, ready to start
        {1, true, false, false, false, false, 2, 0, 0, 2},    // start offered while a run is under way
        {2 | 8, true, false, true, false, true, 0, 0, 3, 3},  // running: Pause and End
        {4 | 8, true, false, false, true, true, 0, 3, 0, 3},  // paused: Continue and End
        {1 | 4 | 8, false, true, false, true, true, 3, 3, 0, 3},
        {8, false, false, false, false, true, 0, 0, 2, 3},    // only a stop: Pause shown greyed
        {15, false, true, true, true, true, 3, 3, 1, 3},      // Pause enabled but not shown
        {15, true, false, true, true, true, 2, 3, 1, 3},
    };
    for (const Case& c : cases) {
        const ScanMenuState s = ScanMenuStates(c.mask, c.running);
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " running " << c.running);
        EXPECT_EQ(s.startEnabled, c.start);
        EXPECT_EQ(s.pauseEnabled, c.pause);
        EXPECT_EQ(s.continueEnabled, c.cont);
        EXPECT_EQ(s.stopEnabled, c.stop);
        EXPECT_EQ(s.tbStart, c.tbStart);
        EXPECT_EQ(s.tbContinue, c.tbContinue);
        EXPECT_EQ(s.tbPause, c.tbPause);
        EXPECT_EQ(s.tbEnd, c.tbEnd);
    }
}

TEST_F(Logic, ElapsedTimeTexts)
{
    const std::pair<double, const char*> cases[] = {
        {3725, "1 hour 2 minutes 5 seconds"}, {120, "2 minutes 0 seconds"}, {3600, "1 hour 0 seconds"},
        {59, "59 seconds"}, {1, "1 second"}, {0.4, ""}, {0, ""}, {70, "1 minute 10 seconds"},
        {2 * 86400 + 3661, "49 hours 1 minute 1 second"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ElapsedTimeText(seconds), QString(text)) << seconds;
}

TEST_F(Logic, ProgressRoundsHalfToEven)
{
    EXPECT_EQ(ProgressText(1, 42.5), ResText(12489, {"42"}));
    EXPECT_EQ(ProgressText(1, 43.5), ResText(12489, {"44"}));
    EXPECT_EQ(ProgressText(2, 7.2), ResText(12490, {"7"}));
    EXPECT_TRUE(ProgressText(1, 42.5)->contains("42"));
    EXPECT_EQ(ProgressText(0, 55), QString());
    EXPECT_EQ(ProgressText(3, 55), std::nullopt);
}

TEST_F(Logic, LostConnectionTextsPerMethod)
{
    const auto gpib = LostConnectionTexts("TAMO", "T30", 2, 0, 20, "10.0.0.9");
    EXPECT_EQ(gpib.name, "TAMO-T30");
    EXPECT_EQ(gpib.logText, "Communication problem with receiver TAMO-T30 at board 0 address 20");
    EXPECT_EQ(gpib.userText, ResText(12472, {"TAMO-T30"}) + ResText(12473, {"0", "20"}));
    EXPECT_EQ(gpib.boxText, gpib.userText + ResText(12475));
    EXPECT_TRUE(gpib.userText.contains("TAMO-T30"));

    const auto lan = LostConnectionTexts("TAMO", "T30", 3, 0, 20, "10.0.0.9");
    EXPECT_EQ(lan.logText, "Communication problem with receiver TAMO-T30 at address 10.0.0.9");
    EXPECT_EQ(lan.userText, ResText(12472, {"TAMO-T30"}) + ResText(12474, {"10.0.0.9"}));

    const auto other = LostConnectionTexts("TA|MO", "T30", 0, 0, 20, "10.0.0.9");
    EXPECT_EQ(other.logText, "Communication problem with receiver TA|MO-T30");
    EXPECT_TRUE(other.userText.contains("TA|MO-T30"));  // a "|" in the name is no parameter break
}

TEST_F(Logic, CaptionFromFileName)
{
    EXPECT_EQ(CaptionFromFile("Measurement", "/data/run 7.dat"), QString("Measurement - run 7"));
    EXPECT_EQ(CaptionFromFile("Measurement", "/data/abc"), QString("Measurement - abc"));
    EXPECT_EQ(CaptionFromFile("Measurement", ""), std::nullopt);
}

TEST_F(Logic, RescueNamesCountUpWithinAMinute)
{
    const QDateTime when(QDate(2024, 1, 15), QTime(9, 30, 59));
    auto exists = [](const QString& f) { return QFile::exists(f); };
    const QString first = RescueFileName(dir.path(), when, exists);
    EXPECT_EQ(first, dir.path() + "/FR_20240115-0930.dat");
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = RescueFileName(dir.path() + "/", when, exists);
    EXPECT_EQ(second, dir.path() + "/FR_20240115-0930_2.dat");
    QFile(second).open(QIODevice::WriteOnly);
    EXPECT_EQ(RescueFileName(dir.path(), when, exists), dir.path() + "/FR_20240115-0930_3.dat");
}

} // namespace
