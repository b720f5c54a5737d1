// The paged view over fixture logs with gaps of hours and days.
#include "QuilletTestSupport.h"

using namespace quillet;
using namespace quillet::test;

namespace {

// 13 entries: two on 1 March (09 and 10 h), one on 2 March 23 h, then a gap
// of five days, three on 7 March (00 and 14 h), a gap of 13 days, and the
// rest on 20 March 08 h, with the clock at 21 March noon.
std::vector<FixtureEntry> fixtureEntries()
{
    auto e = [](int d, int h, int m, int s, int ms, const char* ev, const char* desc) {
        return FixtureEntry{QDateTime(QDate(2026, 3, d), QTime(h, m, s, ms)), ev, "src", desc, ""};
    };
    return {
        e(1, 9, 0, 1, 0, "Info", "e01"),      e(1, 10, 30, 0, 0, "Debug", "e02"),
        e(2, 23, 59, 59, 500, "Info", "e03"), e(7, 0, 0, 0, 0, "Get", "e04"),
        e(7, 14, 1, 0, 0, "Set", "e05"),      e(7, 14, 2, 0, 120, "Info", "e06"),
        e(20, 8, 0, 0, 0, "Info", "e07"),     e(20, 8, 0, 1, 0, "Warning", "e08"),
        e(20, 8, 0, 2, 0, "Info", "e09"),     e(20, 8, 0, 3, 0, "Error", "e10"),
        e(20, 8, 0, 4, 0, "Info", "e11"),     e(20, 8, 0, 5, 0, "Info", "e12"),
        e(20, 8, 0, 6, 0, "Info", "e13"),
    };
}

class ViewerTest : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        now = stampAt(2026, 3, 21, 12, 0, 0);
        configure();
    }
    void writeFixtureLog() { writeFixture(folder, fixtureEntries()); }
    // The descriptions of the filled rows, top to bottom.
    QStringList shown()
    {
        QStringList out;
        for (int r = 1; r < eng->DisplayNextRow(); ++r)
            out << eng->DisplayData(dcDescription, r).toString();
        return out;
    }
    static QStringList ids(int from, int to) // newest first
    {
        QStringList out;
        for (int i = to; i >= from; --i)
            out << QStringLiteral("e%1").arg(i, 2, 10, QChar('0'));
        return out;
    }
};

TEST_F(ViewerTest, RefreshFromTheNewestEnd)
{
    writeFixtureLog();
    eng->DisplayRows(4);
    rec.changes.clear();
    eng->Refresh(false);
    EXPECT_EQ(shown(), ids(10, 13));
    EXPECT_TRUE(eng->EndOfLog());
    EXPECT_FALSE(eng->StartOfLog());
    ASSERT_FALSE(rec.changes.empty());
    EXPECT_EQ(rec.changes.back(), cmRefresh);

    // The cells of the top row, and its offset and length point at its line.
    EXPECT_EQ(eng->DisplayData(dcDate, 1).toString(), "20/03/2026");
    EXPECT_EQ(eng->DisplayData(dcTime, 1).toString(), "08:00:06.00");
    EXPECT_EQ(eng->DisplayData(dcEvent, 1).toString(), "Info");
    EXPECT_EQ(eng->DisplayData(dcSource, 1).toString(), "src");
    EXPECT_EQ(eng->DisplayData(dcValue, 1).toString(), "");
    EXPECT_EQ(eng->DisplayData(dcFile, 1).toString(), "EVENT-20260320-08.CSV");
    const QVariant off = eng->DisplayData(dcOffset, 1), len = eng->DisplayData(dcLength, 1);
    EXPECT_EQ(off.metaType().id(), QMetaType::Int);
    EXPECT_EQ(len.metaType().id(), QMetaType::Short);
    const QByteArray text = readAll(file("EVENT-20260320-08.CSV"));
    EXPECT_EQ(text.mid(off.toInt() - 1, len.toInt()), QByteArray("20/03/2026,08:00:06.00,Info,src,e13,\r\n"));
}

TEST_F(ViewerTest, RefreshFromTheOldestEnd)
{
    writeFixtureLog();
    eng->DisplayRows(4);
    eng->Refresh(true);
    EXPECT_EQ(shown(), ids(1, 4)); // the newest of them on top
    EXPECT_TRUE(eng->StartOfLog());
    EXPECT_FALSE(eng->EndOfLog());
}

TEST_F(ViewerTest, EmptyFolderGivesAnEmptyDisplayWithBothFlags)
{
    eng->DisplayRows(5);
    for (bool forward : {false, true}) {
        eng->Refresh(forward);
        EXPECT_EQ(eng->DisplayNextRow(), 1);
        EXPECT_TRUE(eng->StartOfLog());
        EXPECT_TRUE(eng->EndOfLog());
        EXPECT_EQ(eng->DisplayData(dcOffset, 1), QVariant::fromValue(qint16(0)));
    }
}

TEST_F(ViewerTest, RowStepsAcrossGapsWithLookAhead)
{
    writeFixtureLog();
    eng->DisplayRows(3);
    eng->Refresh(true);
    ASSERT_EQ(shown(), ids(1, 3));
    for (int top = 4; top <= 13; ++top) {
        eng->NextRow();
        EXPECT_EQ(shown(), ids(top - 2, top));
        EXPECT_EQ(eng->EndOfLog(), top == 13) << top; // set only when nothing newer is shown
        EXPECT_FALSE(eng->StartOfLog());
    }
    eng->NextRow(); // nothing newer: the rows stay
    EXPECT_EQ(shown(), ids(11, 13));
    EXPECT_TRUE(eng->EndOfLog());
    for (int bottom = 10; bottom >= 1; --bottom) {
        eng->PrevRow();
        EXPECT_EQ(shown(), ids(bottom, bottom + 2));
        EXPECT_EQ(eng->StartOfLog(), bottom == 1) << bottom;
        EXPECT_FALSE(eng->EndOfLog());
    }
}

TEST_F(ViewerTest, PagesBothWays)
{
    writeFixtureLog();
    eng->DisplayRows(4);
    eng->Refresh(false);
    eng->PrevPage();
    EXPECT_EQ(shown(), ids(6, 9));
    eng->PrevPage();
    EXPECT_EQ(shown(), ids(2, 5));
    EXPECT_FALSE(eng->StartOfLog());
    eng->PrevPage(); // one older entry left: the page is not full, the oldest page shows
    EXPECT_EQ(shown(), ids(1, 4));
    EXPECT_TRUE(eng->StartOfLog());
    eng->NextPage();
    EXPECT_EQ(shown(), ids(5, 8));
    eng->NextPage();
    EXPECT_EQ(shown(), ids(9, 12));
    EXPECT_FALSE(eng->EndOfLog());
    eng->NextPage();
    EXPECT_EQ(shown(), ids(10, 13));
    EXPECT_TRUE(eng->EndOfLog());
}

TEST_F(ViewerTest, FiltersDuringPaging)
{
    writeFixtureLog();
    eng->DisplayEventMode(fmFilter);
    for (int t = 1; t <= 6; ++t)
        eng->DisplayEvents(t, t == etInfo);
    eng->DisplayRows(3);
    eng->Refresh(true);
    EXPECT_EQ(shown(), QStringList({"e06", "e03", "e01"}));
    eng->NextPage();
    EXPECT_EQ(shown(), QStringList({"e11", "e09", "e07"}));
    eng->NextPage();
    EXPECT_EQ(shown(), QStringList({"e13", "e12", "e11"}));
    EXPECT_TRUE(eng->EndOfLog());
}

TEST_F(ViewerTest, DateWindowInTheMiddle)
{
    writeFixtureLog();
    eng->DisplayDateMode(lmBetween);
    eng->DisplayStartDate(QDateTime(QDate(2026, 3, 2), QTime()));
    eng->DisplayEndDate(QDateTime(QDate(2026, 3, 7), QTime()));
    eng->DisplayRows(10);
    eng->Refresh(false);
    EXPECT_EQ(shown(), ids(3, 6));
    EXPECT_TRUE(eng->StartOfLog());
    EXPECT_TRUE(eng->EndOfLog());
    eng->Refresh(true);
    EXPECT_EQ(shown(), ids(3, 6));
    // A day without files in the window: nothing.
    eng->DisplayStartDate(QDateTime(QDate(2026, 3, 10), QTime()));
    eng->DisplayEndDate(QDateTime(QDate(2026, 3, 12), QTime()));
    eng->Refresh(false);
    EXPECT_EQ(eng->DisplayNextRow(), 1);
}

TEST_F(ViewerTest, EndTimeTakesHundredthsIntoAccount)
{
    writeFixture(folder, {{QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 0)), "Info", "s", "at", ""},
                          {QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 10)), "Info", "s", "after", ""}});
    eng->DisplayTimeMode(lmEnding);
    eng->DisplayEndTime(QDateTime(QDate(1899, 12, 30), QTime(10, 0, 0)));
    eng->DisplayRows(5);
    eng->Refresh(false);
    EXPECT_EQ(shown(), QStringList({"at"}));
}

TEST_F(ViewerTest, ImpossibleTimeWindowTerminates)
{
    writeFixtureLog();
    eng->DisplayTimeMode(lmBetween);
    eng->DisplayStartTime(QDateTime(QDate(1899, 12, 30), QTime(15, 0, 0)));
    eng->DisplayEndTime(QDateTime(QDate(1899, 12, 30), QTime(10, 0, 0)));
    eng->DisplayRows(5);
    for (bool forward : {false, true}) {
        eng->Refresh(forward);
        EXPECT_EQ(eng->DisplayNextRow(), 1);
        EXPECT_TRUE(eng->StartOfLog());
        EXPECT_TRUE(eng->EndOfLog());
    }
}

TEST_F(ViewerTest, StopSearchFromThePump)
{
    writeFixtureLog();
    eng->DisplayRows(20);
    int pumped = 0;
    eng->SetMessagePump([&] {
        if (++pumped == 2)
            eng->StopSearch();
    });
    eng->Refresh(true);
    EXPECT_LE(pumped, 3);
    EXPECT_LT(eng->DisplayNextRow(), 14); // the search ended early
    // The next operation clears the stop flag and runs to the end.
    eng->SetMessagePump({});
    eng->Refresh(true);
    EXPECT_EQ(eng->DisplayNextRow(), 14);
}

TEST_F(ViewerTest, PagingAnEmptyDisplayDoesNothing)
{
    eng->DisplayRows(3);
    eng->Refresh(false);
    rec.changes.clear();
    eng->NextRow();
    eng->PrevRow();
    eng->NextPage();
    eng->PrevPage();
    EXPECT_TRUE(rec.changes.empty());
    EXPECT_EQ(eng->DisplayNextRow(), 1);
    EXPECT_TRUE(eng->StartOfLog());
    EXPECT_TRUE(eng->EndOfLog());
}

TEST_F(ViewerTest, DamagedLinesAreNotShownAndLogNothing)
{
    QDir().mkpath(folder);
    QFile f(file("EVENT-20260305-10.CSV"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Date,Time,Event,Source,Description,Value\r\n"
            "05/03/2026,10:00:00.00,Info,s,good1,\r\n"
            "05/03/2026,10:00:01.00,Bogus,s,badname,\r\n"
            "xx/03/2026,10:00:02.00,Info,s,baddate,\r\n"
            "05/03/2026,10:00:03.00,Info,s,toofew\r\n"
            "05/03/2026,10:00:04.00,Info,s,good2,\r\n"
            "05/03/2026,10:00:05.00,Info,s,torn,"); // last line without CR LF
    f.close();
    QFile empty(file("EVENT-20260305-11.CSV"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly)); // a file with no line at all
    empty.close();
    writeFixture(folder, {{QDateTime(QDate(2026, 3, 5), QTime(12, 0)), "Info", "s", "good3", ""}});
    eng->DisplayEventMode(fmFilter);
    for (int t = 1; t <= 6; ++t)
        eng->DisplayEvents(t, true);
    eng->DisplayRows(5);
    eng->Refresh(false);
    EXPECT_EQ(shown(), QStringList({"good3", "good2", "good1"}));
    eng->Refresh(true);
    EXPECT_EQ(shown(), QStringList({"good3", "good2", "good1"}));
    EXPECT_TRUE(rec.activities.empty()); // no Error entry was appended
    EXPECT_FALSE(QFile::exists(file("EVENT-20260321-12.CSV")));
}

TEST_F(ViewerTest, LiveEntriesGoOnTop)
{
    writeFixtureLog();
    eng->DisplayEventMode(fmFilter);
    for (int t = 1; t <= 6; ++t)
        eng->DisplayEvents(t, t != etDebug);
    eng->DisplayRows(3);
    eng->Refresh(false);
    ASSERT_TRUE(eng->EndOfLog());
    rec.changes.clear();
    eng->Append(etInfo, "live", "new1");
    EXPECT_EQ(shown(), QStringList({"new1", "e13", "e12"}));
    EXPECT_EQ(rec.changes, std::vector<ChangeModes>({cmInsertAtTop}));
    EXPECT_FALSE(eng->StartOfLog());
    eng->Append(etDebug, "live", "hidden"); // fails the filter: no event
    EXPECT_EQ(rec.changes.size(), 1u);
    // The live row points at its line like any other.
    const QByteArray text = readAll(file("EVENT-20260321-12.CSV"));
    const int off = eng->DisplayData(dcOffset, 1).toInt(), len = eng->DisplayData(dcLength, 1).toInt();
    EXPECT_EQ(text.mid(off - 1, len), QByteArray("21/03/2026,12:00:00.00,Info,live,new1,\r\n"));
    eng->PrevRow();
    EXPECT_EQ(shown(), QStringList({"e13", "e12", "e11"}));
    EXPECT_FALSE(eng->EndOfLog());
    eng->Append(etInfo, "live", "new2"); // not following the newest end any more
    EXPECT_EQ(shown(), QStringList({"e13", "e12", "e11"}));
    eng->NextPage();
    EXPECT_EQ(shown(), QStringList({"new2", "new1", "e13"}));
}

TEST_F(ViewerTest, ResizingTheDisplay)
{
    writeFixtureLog();
    eng->DisplayRows(2);
    eng->Refresh(true);
    eng->NextRow();
    ASSERT_EQ(shown(), ids(2, 3));
    eng->DisplayRows(4); // row 1 stays on top, older rows below, then the oldest page
    EXPECT_EQ(shown(), ids(1, 4));
    EXPECT_TRUE(eng->StartOfLog());
    eng->Refresh(false);
    eng->DisplayRows(2); // cut
    EXPECT_EQ(shown(), ids(12, 13));
    EXPECT_FALSE(eng->StartOfLog());
    eng->DisplayRows(0);
    EXPECT_TRUE(eng->StartOfLog());
    EXPECT_TRUE(eng->EndOfLog());
    eng->Refresh(false); // no rows: returns at once
    EXPECT_EQ(eng->DisplayRows(), 0);
}

TEST_F(ViewerTest, MissingFileOfARowFails)
{
    writeFixtureLog();
    eng->DisplayRows(3);
    eng->Refresh(false);
    QFile::remove(file("EVENT-20260320-08.CSV"));
    EXPECT_THROW(eng->NextRow(), corvana::CorvanaError);
}

} // namespace

namespace {

TEST_F(ViewerTest, LineLongerThanSixteenBitsKeepsItsLength)
{
    writeFixtureLog();
    eng->DisplayRows(2);
    eng->Refresh(false);
    const QString big(40000, QChar('x'));
    eng->Append(etInfo, "s", big);
    const QVariant len = eng->DisplayData(dcLength, 1);
    EXPECT_EQ(len.toInt(), 40000 + QByteArray("21/03/2026,12:00:00.00,Info,s,,\r\n").size());
    eng->PrevRow(); // pages from the long row's position
    EXPECT_EQ(shown(), QStringList({"e13", "e12"}));
    eng->NextRow();
    EXPECT_EQ(eng->DisplayData(dcDescription, 1).toString(), big);
}

// A quoted field with a great many commas is one field, whether the line is
// split on its way in or read back from the file; the split stays linear, so
// such a line costs no more than any other of its length.
TEST_F(ViewerTest, FieldFullOfCommasStaysOneField)
{
    writeFixtureLog();
    eng->DisplayRows(2);
    eng->Refresh(false);
    const QString many = QStringLiteral("a,").repeated(100000);
    eng->Append(etInfo, "s", many);
    EXPECT_EQ(eng->DisplayData(dcDescription, 1).toString(), many);
    eng->PrevRow();
    eng->NextRow();
    EXPECT_EQ(eng->DisplayData(dcDescription, 1).toString(), many);
    EXPECT_EQ(eng->DisplayData(dcSource, 1).toString(), "s");
}

} // namespace

// A writer that died in the middle of an entry leaves its line without the
// CR LF that ends every entry.  Cut at every byte of an entry (quoted value
// and the CR LF included), that line is shown neither searching forward nor
// backward, nor when paging onto it; the entry appended after it stands on a
// line of its own and is shown, and what is left of the torn line is not.
TEST_F(ViewerTest, TornLastLineIsNotShownAndTheNextEntryStandsAlone)
{
    const QByteArray head = "Date,Time,Event,Source,Description,Value\r\n"
                            "21/03/2026,11:00:00.00,Info,s,before,1\r\n";
    const QByteArray torn = "21/03/2026,11:00:01.00,Info,\"s,x\",cut,\"1,5\"\r\n";
    for (qsizetype cut = 1; cut < torn.size(); ++cut) {
        SCOPED_TRACE(torn.left(cut).toStdString());
        restartOnFile("EVENT-20260321-11.CSV", head + torn.left(cut));
        eng->DisplayRows(3);
        eng->Refresh(false);
        EXPECT_EQ(shown(), QStringList({"before"}));
        eng->Refresh(true);
        EXPECT_EQ(shown(), QStringList({"before"}));
        eng->NextRow();
        EXPECT_EQ(shown(), QStringList({"before"}));

        now = stampAt(2026, 3, 21, 11, 30, 0);
        eng->Append(etInfo, "s", "after", QVariant(2));
        // The torn line is closed so that it cannot pass for an entry: at
        // most a quote or two and a comma, then CR LF.
        const QByteArray text = readAll(file("EVENT-20260321-11.CSV"));
        const QByteArray entry = "\r\n21/03/2026,11:30:00.00,Info,s,after,2\r\n";
        ASSERT_TRUE(text.startsWith(head + torn.left(cut)));
        ASSERT_TRUE(text.endsWith(entry));
        const QByteArray closing = text.mid(head.size() + cut, text.size() - head.size() - cut - entry.size());
        EXPECT_LE(closing.size(), 3);
        EXPECT_TRUE(QByteArray(closing).replace('"', "").replace(',', "").isEmpty()) << closing.toStdString();
        eng->Refresh(false);
        EXPECT_EQ(shown(), QStringList({"after", "before"}));
        EXPECT_EQ(eng->DisplayData(dcValue, 1).toString(), "2");
        eng->Refresh(true);
        EXPECT_EQ(shown(), QStringList({"after", "before"}));
        now = stampAt(2026, 3, 21, 12, 0, 0);
    }
}

// A forward search from 10:30 to 11:15 with no file of the 10 h hour finds
// the entry of 11:05 in the next hour, as the backward search does.
TEST_F(ViewerTest, ForwardSearchTestsTheNextHourFromItsStart)
{
    writeFixture(folder, {{QDateTime(QDate(2026, 3, 21), QTime(11, 5)), "Info", "s", "inside", ""},
                          {QDateTime(QDate(2026, 3, 21), QTime(11, 20)), "Info", "s", "later", ""}});
    eng->DisplayTimeMode(lmBetween);
    eng->DisplayStartTime(QDateTime(QDate(1899, 12, 30), QTime(10, 30)));
    eng->DisplayEndTime(QDateTime(QDate(1899, 12, 30), QTime(11, 15)));
    eng->DisplayRows(5);
    for (bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        eng->Refresh(forward);
        EXPECT_EQ(shown(), QStringList({"inside"}));
        EXPECT_TRUE(eng->StartOfLog());
        EXPECT_TRUE(eng->EndOfLog());
    }
    // The same across a day: from 10:30 with no file of 10 h on any day.
    writeFixture(folder, {{QDateTime(QDate(2026, 3, 20), QTime(11, 10)), "Info", "s", "day before", ""}});
    eng->Refresh(true);
    EXPECT_EQ(shown(), QStringList({"inside", "day before"}));
}

// The viewer keeps where the lines of a file start; a file that changes
// between two reads (rewritten in place with the same size, grown by an
// entry, cut short) is read as it is now.
TEST_F(ViewerTest, AFileChangedBetweenReadsIsReadAsItIsNow)
{
    const QString path = file("EVENT-20260321-11.CSV");
    auto put = [&](const QByteArray& body) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Date,Time,Event,Source,Description,Value\r\n" + body);
    };
    const QByteArray a = "21/03/2026,11:00:00.00,Info,s,aa,\r\n", b = "21/03/2026,11:00:01.00,Info,s,bb,\r\n";
    eng->DisplayRows(5);
    put(a + b);
    eng->Refresh(false);
    EXPECT_EQ(shown(), QStringList({"bb", "aa"}));
    put(QByteArray(a).replace("aa", "xy") + b); // same size, at once
    eng->Refresh(false);
    EXPECT_EQ(shown(), QStringList({"bb", "xy"}));
    put(QByteArray(a).replace("aa", "xy") + b + "21/03/2026,11:00:02.00,Info,s,cc,\r\n");
    eng->Refresh(false);
    EXPECT_EQ(shown(), QStringList({"cc", "bb", "xy"}));
    put("21/03/2026,11:00:03.00,Info,s,dd,\r\n");
    eng->Refresh(false);
    EXPECT_EQ(shown(), QStringList({"dd"}));
}
