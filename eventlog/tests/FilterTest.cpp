// The line filter and the two hour-check tables.
#include "QuilletTestSupport.h"

#include <functional>

using namespace quillet;
using namespace quillet::test;

namespace {

// The tests here reach the engine through the pointer eng. A test that sets filters only has to
// care about settings it or its fixture has made, except where one loops over cases, and there the
// loop itself must stop one case from affecting the next.
class FilterTest : public LogFixture {};

// The middle date of the tables, with 4 and 6 November as its neighbours. Rows write it day first
// as 05/11/2026; read month first it would still be a valid date, 11 May, so a swapped order would
// show up as wrong reasons rather than as unreadable rows.
const QDate kD(2026, 11, 5);

// Builds a time-only setting on 30 December 1899, day zero of OLE Automation dates. The time
// getters are expected to return that same date in DateAndTimeSettingsKeepTheirPart.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(1899, 12, 30), QTime(h, m, s));
}

// Each case sets up filters, splits one CSV line and compares the number from FilterRow. 0 means
// the row is shown; 1 and 2 mean before the start or after the end date, 3 and 4 the same for
// time, 5 event, 6 source, 7 description, 8 and 9 below or above the value range, and 10 a row
// that can't be judged.
TEST_F(FilterTest, FilterRowTable)
{
    using Setup = std::function<void(clsRealEventLog&)>;
    // The 13:00 is there to be ignored: with 5 November as end date, a row at 23:59:59.99 that day
    // must still give 0.
    auto dates = [](int mode, QDate sd, QDate ed) {
        // Captures by copy because the returned lambda runs after this call has ended and its
        // parameters are gone.
        return [=](clsRealEventLog& e) {
            e.DisplayDateMode(mode);
            e.DisplayStartDate(QDateTime(sd, QTime(13, 0)));
            e.DisplayEndDate(QDateTime(ed, QTime(13, 0)));
        };
    };
    // With couple set, a time limit holds only together with the date limit of the same side, so
    // the date mode matters too. The default lmAny leaves both dates without force, whatever sd
    // and ed hold.
    auto times = [](int mode, QDateTime st, QDateTime et, bool couple = false, int dateMode = lmAny,
                    QDate sd = kD, QDate ed = kD) {
        return [=](clsRealEventLog& e) {
            e.DisplayTimeMode(mode);
            e.DisplayStartTime(st);
            e.DisplayEndTime(et);
            e.DisplayCoupleTimeAndDate(couple);
            e.DisplayDateMode(dateMode);
            // An invalid QTime beside a valid date makes Qt use midnight.
            e.DisplayStartDate(QDateTime(sd, QTime()));
            e.DisplayEndDate(QDateTime(ed, QTime()));
        };
    };
    // The flags are written in both modes, hiding only etDebug. With the filter off, the unknown
    // name Trace passes with 0; with it on, no flag can be found for it and the row gives 10.
    auto events = [](bool on) {
        return [=](clsRealEventLog& e) {
            e.DisplayEventMode(on ? fmFilter : fmAny);
            for (int t = 1; t <= 6; ++t)
                e.DisplayEvents(t, t != etDebug);
        };
    };
    // Lists begin and end with a comma, so an empty source appears as two commas in a row: ",,a,"
    // admits it and ",a," does not. A source that contains a comma must be quoted in the list.
    auto sources = [](const char* list) {
        return [=](clsRealEventLog& e) {
            e.DisplaySourceMode(fmFilter);
            e.DisplaySources(list);
        };
    };
    // Bounds are text, and the mode affects how they compare. Between 5 and 10 hides 20 and shows
    // 7, as numbers would. Ending at 10 hides 9 because the character 9 sorts after 1, and
    // starting at 5 hides 40 because 4 sorts before 5.
    auto values = [](int mode, const char* lo, const char* hi) {
        return [=](clsRealEventLog& e) {
            e.DisplayValueMode(mode);
            e.DisplayStartValue(lo);
            e.DisplayEndValue(hi);
        };
    };
    struct Case {
        const char* what;
        Setup setup;
        const char* line;
        int reason;
    };
    // Passing d6 as start and d4 as end makes an inverted range. 5 November is then both too early
    // and too late, which shows that the start is reported first.
    const QDate d4(2026, 11, 4), d6(2026, 11, 6);
    // Hundredths count against an end time: with 10:00:00 as the end, 10:00:00.00 passes and
    // 10:00:00.01 gives 4. Coupling moves that limit to the end date alone, so 11:00 on 5 November
    // passes if the end date is the 6th but gives 4 if it is the 5th.
    const std::vector<Case> cases = {
        {"no filter", [](auto&) {}, "05/11/2026,14:07:33.25,Info,s,d,v", 0},
        {"header", [](auto&) {}, "Date,Time,Event,Source,Description,Value", 10},
        {"date not numeric", [](auto&) {}, "xx/11/2026,14:07:33.25,Info,s,d,v", 10},
        {"no such date", [](auto&) {}, "31/02/2026,14:07:33.25,Info,s,d,v", 10},
        {"time not a time", [](auto&) {}, "05/11/2026,25:07:33.25,Info,s,d,v", 10},
        {"after end date", dates(lmEnding, kD, kD), "06/11/2026,00:00:00.00,Info,s,d,v", 2},
        {"on end date", dates(lmEnding, kD, kD), "05/11/2026,23:59:59.99,Info,s,d,v", 0},
        {"before start date", dates(lmStarting, kD, kD), "04/11/2026,23:59:59.99,Info,s,d,v", 1},
        {"between, both apply: 1 wins", dates(lmBetween, d6, d4), "05/11/2026,12:00:00.00,Info,s,d,v", 1},
        {"between, after end", dates(lmBetween, d4, kD), "06/11/2026,12:00:00.00,Info,s,d,v", 2},
        {"end time equal, hundredths 0", times(lmEnding, at(0, 0, 0), at(10, 0, 0)),
         "05/11/2026,10:00:00.00,Info,s,d,v", 0},
        {"end time equal, hundredths 1", times(lmEnding, at(0, 0, 0), at(10, 0, 0)),
         "05/11/2026,10:00:00.01,Info,s,d,v", 4},
        {"end time, coupled, before end date", times(lmEnding, at(0, 0, 0), at(10, 0, 0), true, lmEnding, kD, d6),
         "05/11/2026,11:00:00.00,Info,s,d,v", 0},
        {"end time, coupled, on end date", times(lmEnding, at(0, 0, 0), at(10, 0, 0), true, lmEnding, kD, kD),
         "05/11/2026,11:00:00.00,Info,s,d,v", 4},
        {"start time", times(lmStarting, at(9, 0, 0), at(0, 0, 0)), "05/11/2026,08:59:59.99,Info,s,d,v", 3},
        {"start time, coupled, after start date", times(lmStarting, at(9, 0, 0), at(0, 0, 0), true, lmStarting, d4),
         "05/11/2026,08:00:00.00,Info,s,d,v", 0},
        {"between uncoupled, before", times(lmBetween, at(9, 0, 0), at(10, 0, 0)),
         "05/11/2026,08:00:00.00,Info,s,d,v", 3},
        {"between uncoupled, after", times(lmBetween, at(9, 0, 0), at(10, 0, 0)),
         "05/11/2026,10:30:00.00,Info,s,d,v", 4},
        {"coupled, date ending: before start on every date",
         times(lmBetween, at(9, 0, 0), at(10, 0, 0), true, lmEnding, kD, d6), "05/11/2026,08:00:00.00,Info,s,d,v", 3},
        {"coupled, date ending: after end only on end date",
         times(lmBetween, at(9, 0, 0), at(10, 0, 0), true, lmEnding, kD, d6), "05/11/2026,11:00:00.00,Info,s,d,v", 0},
        {"coupled, date starting: before start only on start date",
         times(lmBetween, at(9, 0, 0), at(10, 0, 0), true, lmStarting, d4, d6), "05/11/2026,08:00:00.00,Info,s,d,v", 0},
        {"coupled, date starting: after end on every date",
         times(lmBetween, at(9, 0, 0), at(10, 0, 0), true, lmStarting, d4, d6), "05/11/2026,11:00:00.00,Info,s,d,v", 4},
        {"coupled, date between: middle day free",
         times(lmBetween, at(9, 0, 0), at(10, 0, 0), true, lmBetween, d4, d6), "05/11/2026,23:00:00.00,Info,s,d,v", 0},
        {"coupled, date between: start day", times(lmBetween, at(9, 0, 0), at(10, 0, 0), true, lmBetween, kD, d6),
         "05/11/2026,08:00:00.00,Info,s,d,v", 3},
        {"coupled, date any: no time limit", times(lmBetween, at(9, 0, 0), at(10, 0, 0), true, lmAny),
         "05/11/2026,23:00:00.00,Info,s,d,v", 0},
        {"event type hidden", events(true), "05/11/2026,14:00:00.00,Debug,s,d,v", 5},
        {"event type shown", events(true), "05/11/2026,14:00:00.00,Get,s,d,v", 0},
        {"unknown event name with the filter on", events(true), "05/11/2026,14:00:00.00,Trace,s,d,v", 10},
        {"unknown event name with the filter off", events(false), "05/11/2026,14:00:00.00,Trace,s,d,v", 0},
        {"source listed", sources(",a,b,"), "05/11/2026,14:00:00.00,Info,b,d,v", 0},
        {"source not listed", sources(",a,b,"), "05/11/2026,14:00:00.00,Info,c,d,v", 6},
        {"empty source needs ,,", sources(",a,"), "05/11/2026,14:00:00.00,Info,,d,v", 6},
        {"empty source listed", sources(",,a,"), "05/11/2026,14:00:00.00,Info,,d,v", 0},
        {"comma source needs quotes", sources(",\"x,y\","), "05/11/2026,14:00:00.00,Info,\"x,y\",d,v", 0},
        {"comma source unquoted in list", sources(",x,y,"), "05/11/2026,14:00:00.00,Info,\"x,y\",d,v", 6},
        {"description filter",
         [](auto& e) {
             // Sharing the word Session with the listed text is not enough; "Session ended" gives
             // 7.
             e.DisplayDescriptionMode(fmFilter);
             e.DisplayDescriptions(",Session started,");
         },
         "05/11/2026,14:00:00.00,Info,s,Session ended,", 7},
        {"between 5 and 10 hides 20", values(lmBetween, "5", "10"), "05/11/2026,14:00:00.00,Info,s,d,20", 9},
        {"between 5 and 10 shows 7", values(lmBetween, "5", "10"), "05/11/2026,14:00:00.00,Info,s,d,7", 0},
        {"between 5 and 10 hides 3", values(lmBetween, "5", "10"), "05/11/2026,14:00:00.00,Info,s,d,3", 8},
        {"between: text value by string", values(lmBetween, "b", "d"), "05/11/2026,14:00:00.00,Info,s,d,e", 9},
        {"between: both hold, 8 wins", values(lmBetween, "x", "a"), "05/11/2026,14:00:00.00,Info,s,d,m", 8},
        {"ending 10 hides 9 (string)", values(lmEnding, "", "10"), "05/11/2026,14:00:00.00,Info,s,d,9", 9},
        {"starting 5 hides 40 (string)", values(lmStarting, "5", ""), "05/11/2026,14:00:00.00,Info,s,d,40", 8},
        {"decimal comma counts by its integer part", values(lmBetween, "1", "2"),
         "05/11/2026,14:00:00.00,Info,s,d,\"1,9\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A setup touches only its own filters, so the engine is unloaded and fetched again for
        // each case. Without this, a source list from one case would still hide rows in later
        // ones.
        modEventLog::Unload();
        eng = modEventLog::SharedEngine();
        c.setup(*eng);
        EXPECT_EQ(eng->FilterRow(clsEventUtils::MySplit(c.line, ",")), c.reason);
    }
    // A row with too few fields gives 10. It is passed directly, without MySplit, to the engine
    // left by the last case.
    EXPECT_EQ(eng->FilterRow({"a", "b"}), 10);
}

// CheckDate gives 0 for a date in range. Otherwise the result depends on direction: 1 if moving on
// can still reach the range, 2 if it has been passed. 7 November with the end on the 6th gives 2
// forward and 1 backward.
TEST_F(FilterTest, DateCheckTable)
{
    const QDate sd(2026, 11, 4), ed(2026, 11, 6), before(2026, 11, 3), inside = kD, after(2026, 11, 7);
    struct Case {
        int mode;
        QDate d;
        int forward, backward;
    };
    const std::vector<Case> cases = {
        {lmAny, before, 0, 0},      {lmAny, after, 0, 0},       {lmEnding, after, 2, 1},
        {lmEnding, inside, 0, 0},   {lmEnding, before, 0, 0},   {lmStarting, before, 1, 2},
        {lmStarting, inside, 0, 0}, {lmStarting, after, 0, 0},  {lmBetween, before, 1, 2},
        {lmBetween, inside, 0, 0},  {lmBetween, after, 2, 1},   {lmBetween, ed, 0, 0},
    };
    // Both bounds stay set while only the mode changes, so the table also shows that an unused
    // bound is ignored: 3 November passes under lmEnding despite the start on the 4th.
    eng->DisplayStartDate(QDateTime(sd, QTime()));
    eng->DisplayEndDate(QDateTime(ed, QTime()));
    for (const Case& c : cases) {
        // The last two digits are the day and the rest is the mode, so 207 would be mode 2 on the
        // 7th.
        SCOPED_TRACE(c.mode * 100 + c.d.day());
        eng->DisplayDateMode(c.mode);
        EXPECT_EQ(eng->CheckDate(c.d, true), c.forward);
        EXPECT_EQ(eng->CheckDate(c.d, false), c.backward);
    }
}

// The results mean the same as for CheckDate, but an hour outside the limits usually gives 1 both
// ways, since another day may have hours that fit. 2 needs a date limit in force on that day:
// 13:00 on the end date gives 2 forward.
TEST_F(FilterTest, TimeCheckTable)
{
    // Start 09:30 (whole hour 09:00), end 12:00; SD 4/11, ED 6/11.
    const QDate sd(2026, 11, 4), ed(2026, 11, 6);
    struct Case {
        const char* what;
        int timeMode;
        bool couple;
        int dateMode;
        QDate d;
        QTime t;
        int forward, backward;
    };
    // An hour passes if part of it can fit: 09:00 is accepted with a 09:30 start, and 12:00 with a
    // 12:00 end. When coupled between two dates, 22:00 on the start date passes because the end
    // time applies only on the end date.
    const std::vector<Case> cases = {
        {"any", lmAny, false, lmAny, kD, QTime(3, 0), 0, 0},
        {"ending, inside", lmEnding, false, lmAny, kD, QTime(12, 0), 0, 0},
        {"ending, after, no date", lmEnding, false, lmAny, ed, QTime(13, 0), 1, 1},
        {"ending, after on ED in force", lmEnding, false, lmEnding, ed, QTime(13, 0), 2, 1},
        {"ending, coupled, before ED", lmEnding, true, lmEnding, kD, QTime(13, 0), 0, 0},
        {"starting, hour of start", lmStarting, false, lmAny, kD, QTime(9, 0), 0, 0},
        {"starting, before", lmStarting, false, lmAny, kD, QTime(8, 0), 1, 1},
        {"starting, before on SD in force", lmStarting, false, lmStarting, sd, QTime(8, 0), 1, 2},
        {"starting, coupled, after SD", lmStarting, true, lmStarting, kD, QTime(8, 0), 0, 0},
        {"between, inside", lmBetween, false, lmAny, kD, QTime(10, 0), 0, 0},
        {"between, after on ED", lmBetween, false, lmBetween, ed, QTime(13, 0), 2, 1},
        {"between, before on SD", lmBetween, false, lmBetween, sd, QTime(8, 0), 1, 2},
        {"between, after, date any", lmBetween, false, lmAny, ed, QTime(13, 0), 1, 1},
        {"coupled ending: before ED, late", lmBetween, true, lmEnding, kD, QTime(20, 0), 0, 0},
        {"coupled ending: on ED, late", lmBetween, true, lmEnding, ed, QTime(13, 0), 2, 1},
        {"coupled ending: early", lmBetween, true, lmEnding, kD, QTime(8, 0), 1, 1},
        {"coupled starting: after SD, early", lmBetween, true, lmStarting, kD, QTime(2, 0), 0, 0},
        {"coupled starting: on SD, early", lmBetween, true, lmStarting, sd, QTime(8, 0), 1, 2},
        {"coupled starting: late", lmBetween, true, lmStarting, kD, QTime(13, 0), 1, 1},
        {"coupled between: SD from start hour", lmBetween, true, lmBetween, sd, QTime(22, 0), 0, 0},
        {"coupled between: SD early", lmBetween, true, lmBetween, sd, QTime(8, 0), 1, 2},
        {"coupled between: middle day", lmBetween, true, lmBetween, kD, QTime(1, 0), 0, 0},
        {"coupled between: ED late", lmBetween, true, lmBetween, ed, QTime(13, 0), 2, 1},
        {"coupled between: ED early", lmBetween, true, lmBetween, ed, QTime(1, 0), 0, 0},
        {"coupled, date any", lmBetween, true, lmAny, kD, QTime(23, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes all seven settings, so the engine can be kept between cases, unlike in
        // FilterRowTable.
        eng->DisplayTimeMode(c.timeMode);
        eng->DisplayCoupleTimeAndDate(c.couple);
        eng->DisplayDateMode(c.dateMode);
        eng->DisplayStartDate(QDateTime(sd, QTime()));
        eng->DisplayEndDate(QDateTime(ed, QTime()));
        eng->DisplayStartTime(at(9, 30, 0));
        eng->DisplayEndTime(at(12, 0, 0));
        EXPECT_EQ(eng->CheckTime(c.d, c.t, true), c.forward);
        EXPECT_EQ(eng->CheckTime(c.d, c.t, false), c.backward);
    }
}

// A date setting keeps only its date and reads back at midnight. A time setting loses its date and
// its milliseconds, so 13:45:10.700 reads back as 13:45:10.
TEST_F(FilterTest, DateAndTimeSettingsKeepTheirPart)
{
    eng->DisplayStartDate(QDateTime(kD, QTime(13, 45, 10)));
    EXPECT_EQ(eng->DisplayStartDate(), QDateTime(kD, QTime(0, 0)));
    eng->DisplayEndTime(QDateTime(kD, QTime(13, 45, 10, 700)));
    EXPECT_EQ(eng->DisplayEndTime(), QDateTime(QDate(1899, 12, 30), QTime(13, 45, 10)));
    // The start time is not set in this test, so this checks its midnight default and that setting
    // the end time left it alone.
    EXPECT_EQ(eng->DisplayStartTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

} // namespace
