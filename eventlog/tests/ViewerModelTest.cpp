// The view against a plain scan: for a set of date and time windows, the
// entries the paged view shows must be exactly those the line filter
// passes, so the hour checks never skip an hour that holds a shown entry.
#include "QuilletTestSupport.h"

#include <set>

using namespace quillet;
using namespace quillet::test;

namespace {

class ViewerModelTest : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        now = stampAt(2026, 3, 9, 12, 0, 0);
        configure();
        // 1, 3, 4 and 7 March (2, 5 and 6 missing), every hour but 5 and 6,
        // three entries an hour; the last one of the hour at hh:59:59.50.
        int n = 0;
        for (int day : {1, 3, 4, 7})
            for (int h = 0; h < 24; ++h) {
                if (h == 5 || h == 6)
                    continue;
                for (QTime t : {QTime(h, 0, 0), QTime(h, 30, 0), QTime(h, 59, 59, 500)}) {
                    const QDateTime at(QDate(2026, 3, day), t);
                    entries.push_back({at, "Info", "s", QStringLiteral("n%1").arg(n++, 4, 10, QChar('0')), ""});
                }
            }
        writeFixture(folder, entries);
    }
    std::vector<QString> expected()
    {
        std::vector<QString> out;
        for (const FixtureEntry& e : entries) {
            const QByteArray line = formatEntry(e).chopped(2);
            if (eng->FilterRow(clsEventUtils::MySplit(QString::fromUtf8(line), ",")) == 0)
                out.push_back(e.description);
        }
        return out; // oldest first
    }
    std::vector<QString> shownNewestFirst()
    {
        std::vector<QString> out;
        for (int r = 1; r < eng->DisplayNextRow(); ++r)
            out.push_back(eng->DisplayData(dcDescription, r).toString());
        return out;
    }
    std::vector<FixtureEntry> entries;
};

QDateTime day(int d)
{
    return QDateTime(QDate(2026, 3, d), QTime());
}
QDateTime tod(int h, int m = 0)
{
    return QDateTime(QDate(1899, 12, 30), QTime(h, m));
}

TEST_F(ViewerModelTest, ViewMatchesTheLineFilter)
{
    struct Window {
        int dateMode, sd, ed, timeMode;
        QDateTime st, et;
        bool couple;
    };
    const std::vector<Window> windows = {
        {lmAny, 1, 1, lmAny, tod(0), tod(0), false},
        {lmBetween, 3, 4, lmAny, tod(0), tod(0), false},
        {lmBetween, 2, 2, lmAny, tod(0), tod(0), false}, // a day without files
        {lmStarting, 4, 4, lmStarting, tod(22, 30), tod(0), false},
        {lmEnding, 3, 3, lmEnding, tod(0), tod(4, 30), false},
        {lmAny, 1, 1, lmBetween, tod(4, 0), tod(7, 0), false},
        {lmBetween, 1, 7, lmBetween, tod(23, 0), tod(1, 0), true},
        {lmBetween, 3, 7, lmBetween, tod(10, 15), tod(9, 30), true},
        {lmStarting, 3, 3, lmBetween, tod(12, 0), tod(2, 0), true},
        {lmEnding, 4, 4, lmBetween, tod(2, 0), tod(3, 0), true},
        {lmBetween, 1, 4, lmStarting, tod(23, 59), tod(0), true},
        {lmBetween, 1, 4, lmEnding, tod(0), tod(0, 0), false},
    };
    size_t total = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        const Window& w = windows[i];
        SCOPED_TRACE(i);
        eng->DisplayRows(0);
        eng->DisplayDateMode(w.dateMode);
        eng->DisplayStartDate(day(w.sd));
        eng->DisplayEndDate(day(w.ed));
        eng->DisplayTimeMode(w.timeMode);
        eng->DisplayStartTime(w.st);
        eng->DisplayEndTime(w.et);
        eng->DisplayCoupleTimeAndDate(w.couple);
        std::vector<QString> want = expected();
        std::reverse(want.begin(), want.end()); // newest first
        total += want.size();

        // One page that holds everything, from either end.
        eng->DisplayRows(400);
        for (bool forward : {false, true}) {
            eng->Refresh(forward);
            EXPECT_EQ(shownNewestFirst(), want) << (forward ? "oldest end" : "newest end");
            EXPECT_TRUE(eng->StartOfLog());
            EXPECT_TRUE(eng->EndOfLog());
        }
        // Small pages from the oldest end to the newest: every entry once.
        eng->DisplayRows(7);
        eng->Refresh(true);
        std::set<QString> seen;
        for (const QString& s : shownNewestFirst())
            seen.insert(s);
        for (int guard = 0; !eng->EndOfLog() && guard < 200; ++guard) {
            eng->NextPage();
            for (const QString& s : shownNewestFirst())
                seen.insert(s);
        }
        EXPECT_EQ(seen, std::set<QString>(want.begin(), want.end()));
    }
    EXPECT_GT(total, 500u); // the windows do show entries
}

} // namespace
