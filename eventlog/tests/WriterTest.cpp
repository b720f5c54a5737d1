// Append, the line format, the filter-choice lists, validation and the
// write-once names.
#include "QuilletTestSupport.h"

#include <Paths.h>

#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;
using corvana::CorvanaError;

namespace {

// The tests rest on the fixture's clock, which stands at 05/11/2026 14:07:33.25 until a test sets
// now, so EVENT-20261105-14.CSV is the file most of them read.
class WriterTest : public LogFixture {};

// One Append of type Info and the text it must give from the source field on; date, time and event
// are the same in each case and are put in front by the test.
struct LineCase {
    const char* what;
    QString source, description;
    // nullopt means that no value was given, which leaves the last field empty. That is not the
    // same as a null QVariant, which Append refuses.
    std::optional<QVariant> value;
    const char* expected; // the line after "05/11/2026,14:07:33.25,Info,"
};

TEST_F(WriterTest, LineFormatTable)
{
    // Source and description get a quote only at an end that lacks one, so "a,b with its opening
    // quote gains just the closing one. A value that starts with a quote is taken as it is, even
    // with a comma in it. Line breaks become a lone CR in all three fields.
    const std::vector<LineCase> cases = {
        {"plain fields", "src", "desc", QVariant(QStringLiteral("val")), "src,desc,val"},
        {"no value ends with a comma", "src", "desc", std::nullopt, "src,desc,"},
        {"no source, no description", "", "", std::nullopt, ",,"},
        {"comma in source is framed", "a,b", "d", std::nullopt, "\"a,b\",d,"},
        {"quote at the start is kept", "\"a,b", "d", std::nullopt, "\"a,b\",d,"},
        {"quote at the end is kept", "a,b\"", "d", std::nullopt, "\"a,b\",d,"},
        {"quotes inside are not doubled", "say \"hi\"", "d", std::nullopt, "say \"hi\",d,"},
        {"comma in description", "s", "x, y", std::nullopt, "s,\"x, y\","},
        {"CR LF becomes CR", "s", "line1\r\nline2", std::nullopt, "s,line1\rline2,"},
        {"comma in value is framed", "s", "d", QVariant(QStringLiteral("1,5")), "s,d,\"1,5\""},
        {"value starting with a quote is unchanged", "s", "d", QVariant(QStringLiteral("\"a,b")), "s,d,\"a,b"},
        {"empty value", "s", "d", QVariant(QString()), "s,d,"},
        {"integer value", "s", "d", QVariant(380), "s,d,380"},
        {"double value with a point", "s", "d", QVariant(2.5), "s,d,2.5"},
        {"large double", "s", "d", QVariant(1e20), "s,d,1E+20"},
        {"single precision", "s", "d", QVariant(0.1f), "s,d,0.1"},
        {"date and time", "s", "d", QVariant(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))),
         "s,d,01/03/2026 09:05:07"},
        {"boolean value", "s", "d", QVariant(true), "s,d,True"},
        {"CR LF in value", "s", "d", QVariant(QStringLiteral("a\r\nb")), "s,d,a\rb"},
        // Text from Linux widgets breaks lines with LF alone.
        {"lone LF becomes CR", "s\nt", "line1\nline2\n", QVariant(QStringLiteral("a\nb")), "s\rt,line1\rline2\r,a\rb"},
        {"lone CR stays", "s", "l1\rl2", std::nullopt, "s,l1\rl2,"},
        {"LF framed with a comma", "s", "a,\nb", std::nullopt, "s,\"a,\rb\","},
        {"UTF-8 text", QString::fromUtf8("Prüfling µV"), "d", std::nullopt, "Prüfling µV,d,"},
    };
    configure();
    QLocale::setDefault(QLocale(QLocale::German)); // a decimal comma changes nothing
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the hour's file, so the header is written anew and the entry is
        // the second line whatever ran before.
        QFile::remove(file("EVENT-20261105-14.CSV"));
        eng->Append(etInfo, c.source, c.description, c.value);
        const auto ls = lines("EVENT-20261105-14.CSV");
        // Lines are parted at LF and keep their CR. Two lines therefore also prove that no LF from
        // the texts got into the entry: "line1\r\nline2" must still count as one.
        ASSERT_EQ(ls.size(), 2);
        EXPECT_EQ(ls[0], QByteArray("Date,Time,Event,Source,Description,Value\r"));
        EXPECT_EQ(ls[1], QByteArray("05/11/2026,14:07:33.25,Info,") + c.expected + "\r");
    }
    // The default locale belongs to the whole process, so a German one left behind would reach the
    // tests that run later.
    QLocale::setDefault(QLocale::c());
}

TEST_F(WriterTest, NullValueFailsAfterTheChoicesAreKept)
{
    configure();
    // The source is added to the choice list before the value is turned into text, so the failed
    // call still leaves ",s," behind. No hour file appears, so neither a header nor an Error entry
    // was written.
    EXPECT_THROW(eng->Append(etInfo, "s", "d", QVariant()), CorvanaError);
    EXPECT_FALSE(QFile::exists(file("EVENT-20261105-14.CSV")));
    EXPECT_EQ(eng->FilterChoiceSources(), ",s,");
}

TEST_F(WriterTest, HourFilesHeaderAndRollOver)
{
    configure();
    now = stampAt(2026, 11, 5, 14, 59, 59, 996); // a rounding clock would say 15 h
    // Hundredths are cut, not rounded: 996 ms and 999 ms both give .99, which keeps the time text
    // and the file name in the same hour.
    eng->Append(etDebug, "a");
    now = stampAt(2026, 11, 5, 14, 59, 59, 999);
    eng->Append(etGet, "b");
    now = stampAt(2026, 11, 5, 15, 0, 1, 0);
    eng->Append(etSet, "c");
    const auto h14 = lines("EVENT-20261105-14.CSV");
    // One header and two entries: the second append finds the file there and adds no header of its
    // own.
    ASSERT_EQ(h14.size(), 3);
    EXPECT_EQ(h14[1], QByteArray("05/11/2026,14:59:59.99,Debug,a,,\r"));
    EXPECT_EQ(h14[2], QByteArray("05/11/2026,14:59:59.99,Get,b,,\r"));
    const auto h15 = lines("EVENT-20261105-15.CSV");
    ASSERT_EQ(h15.size(), 2);
    EXPECT_TRUE(h15[0].startsWith("Date,Time"));
    EXPECT_EQ(h15[1], QByteArray("05/11/2026,15:00:01.00,Set,c,,\r"));
    // midnight goes to the next day's 00 h file
    now = stampAt(2026, 11, 6, 0, 0, 0, 5);
    // With only a type given, source, description and value are all empty, hence the three commas
    // at the end. The 5 ms are below a hundredth and give .00.
    eng->Append(etWarning);
    EXPECT_EQ(lines("EVENT-20261106-00.CSV").value(1), QByteArray("06/11/2026,00:00:00.00,Warning,,,\r"));
}

// The umask of the test, restored at its end.
struct Umask {
    // umask() sets the new mask and returns the one before, so this one call does both. The mask
    // is process-wide; the destructor puts it back even when an ASSERT leaves the test early.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

// The log folder may be shared by the machine's users: its files take the
// modes the umask gives, as the documents beside them do.
TEST_F(WriterTest, FilesTakeTheUmaskModesAndSymlinksAreRefused)
{
    // The guard needs a name, as an unnamed one would restore the old mask at the end of this
    // statement. Mask 027 takes write from the group and everything from others: 0666 becomes 0640
    // for files.
    const Umask mask(027);
    configure();
    // The source matters here: filter.txt is created only when a new text comes in, and an entry
    // without texts would leave nothing to check.
    eng->Append(etInfo, "s");
    for (const char* name : {"EVENT-20261105-14.CSV", "filter.txt"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file(name)).constData(), &st), 0);
        // st_mode also holds the file type, so only the nine permission bits are compared.
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }

    // A symbolic link planted under the next hour's name is not written through.
    const QString target = dir.path() + "/victim.txt";
    QFile v(target);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    // The link stands before the first entry of that hour and its target exists, so an ordinary
    // open for appending would follow it and write into victim.txt.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(file("EVENT-20261105-15.CSV")).constData()), 0);
    // Moving the clock to 15 h makes the next Append open the planted name instead of the 14 h
    // file that is already there.
    now = stampAt(2026, 11, 5, 15, 0, 0);
    try {
        eng->Append(etInfo, "s");
        FAIL() << "append through a symbolic link";
    } catch (const CorvanaError& e) {
        EXPECT_EQ(e.number(), kErrPathFileAccess);
    }
    EXPECT_EQ(readAll(target), QByteArray("keep"));
}

TEST_F(WriterTest, MissingFolderIsCreatedOneLevelOnly)
{
    const Umask mask(027);
    // The choices file lies in the temporary folder itself, so the missing log folder is left for
    // Append to create.
    eng->FilterChoicesFile(dir.path() + "/filter.txt");
    eng->LogFilePath(folder);
    eng->Append(etInfo);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A folder starts from 0777, and mask 027 leaves 0750.
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    // The log path can be set only once per engine, so a second path needs a new one. Unload gives
    // up the shared engine, and the next one has to be given the test's clock again.
    modEventLog::Unload();
    eng = modEventLog::SharedEngine();
    eng->SetClock([this] { return now; });
    eng->FilterChoicesFile(dir.path() + "/f.txt");
    // Both "missing" and "parent" are absent. Only the last level may be created, so the append
    // must fail and not build the whole path.
    eng->LogFilePath(dir.path() + "/missing/parent/");
    try {
        eng->Append(etInfo);
        FAIL() << "two missing levels";
    } catch (const CorvanaError& e) {
        EXPECT_EQ(e.number(), kErrPathNotFound);
    }
}

TEST_F(WriterTest, ActivityComesBeforeTheInputFilter)
{
    configure();
    eng->InputEventMode(fmFilter);
    for (int t = 1; t <= 6; ++t)
        eng->InputEvents(t, t != etDebug);
    eng->Append(etDebug, "dbg", "hidden", QVariant(1));
    // Listeners hear of the entry although the filter holds it back. The checks below show that it
    // leaves no other trace: no file, and a choice list that is still the empty ",".
    ASSERT_EQ(rec.activities.size(), 1u);
    EXPECT_EQ(rec.activities[0].type, etDebug);
    EXPECT_EQ(rec.activities[0].source, "dbg");
    EXPECT_EQ(rec.activities[0].value, std::optional<QVariant>(QVariant(1)));
    EXPECT_FALSE(QFile::exists(file("EVENT-20261105-14.CSV")));
    EXPECT_EQ(eng->FilterChoiceSources(), ",");

    eng->Append(etInfo, "inf");
    // A value that was not given reaches the listener as nullopt, not as an empty QVariant.
    EXPECT_FALSE(rec.activities.back().value.has_value());
    EXPECT_EQ(lines("EVENT-20261105-14.CSV").size(), 2);
}

TEST_F(WriterTest, NoTypeEnabledWritesNothingNotEvenOwnErrors)
{
    configure();
    // In filter mode with no InputEvents switched on, every type is held back, Error and Warning
    // included. Append(7) still throws, but its own Error entry is filtered like any other.
    eng->InputEventMode(fmFilter);
    EXPECT_THROW(eng->Append(7), CorvanaError);
    eng->LogFilePath(dir.path()); // would warn
    eng->Append(etError, "x");
    EXPECT_FALSE(QFile::exists(file("EVENT-20261105-14.CSV")));
}

TEST_F(WriterTest, AppendSevenGivesOneErrorEntryAndOneActivity)
{
    configure();
    try {
        eng->Append(7, "s", "d");
        FAIL() << "type 7 accepted";
    } catch (const CorvanaError& e) {
        // The number raised is -2147221504 + 380, and the Error entry carries the 380 alone as its
        // value.
        EXPECT_EQ(e.number(), -2147221124L);
        EXPECT_EQ(e.source(), "clsRealEventLog.Append");
        EXPECT_EQ(e.description(), "Invalid property value (7)");
    }
    // The one activity is that of the Error entry. The refused call is not announced under type 7.
    ASSERT_EQ(rec.activities.size(), 1u);
    EXPECT_EQ(rec.activities[0].type, etError);
    const auto ls = lines("EVENT-20261105-14.CSV");
    ASSERT_EQ(ls.size(), 2);
    EXPECT_EQ(ls[1], QByteArray("05/11/2026,14:07:33.25,Error,clsRealEventLog.Append,Invalid property value (7),380\r"));
}

// Each invalid write: one Error entry with the member's source, the error
// raised, the stored value unchanged.
TEST_F(WriterTest, ValidationTable)
{
    // rejected is the offending value as text, expected both in the error raised and in the log.
    // unchanged reads the property back, or just returns true where the case compares no stored
    // value.
    struct Case {
        const char* source;
        const char* rejected;
        std::function<void(clsRealEventLog&)> call;
        std::function<bool(clsRealEventLog&)> unchanged;
    };
    // Bad reads stand here beside bad writes: DisplayEvents(9) and the DisplayData calls log an
    // Error entry too, unlike the read of InputEvents after the loop.
    const std::vector<Case> cases = {
        {"clsRealEventLog.Append", "0", [](auto& e) { e.Append(0); }, [](auto&) { return true; }},
        {"clsRealEventLog.InputEventMode", "2", [](auto& e) { e.InputEventMode(2); },
         [](auto& e) { return e.InputEventMode() == fmAny; }},
        {"clsRealEventLog.InputEvents", "7", [](auto& e) { e.InputEvents(7, true); }, [](auto&) { return true; }},
        {"clsRealEventLog.DisplayRows", "-1", [](auto& e) { e.DisplayRows(-1); },
         [](auto& e) { return e.DisplayRows() == 0; }},
        {"clsRealEventLog.DisplayValueMode", "4", [](auto& e) { e.DisplayValueMode(4); },
         [](auto& e) { return e.DisplayValueMode() == lmAny; }},
        {"clsRealEventLog.DisplayDescriptionMode", "-1", [](auto& e) { e.DisplayDescriptionMode(-1); },
         [](auto& e) { return e.DisplayDescriptionMode() == fmAny; }},
        {"clsRealEventLog.DisplaySourceMode", "2", [](auto& e) { e.DisplaySourceMode(2); },
         [](auto& e) { return e.DisplaySourceMode() == fmAny; }},
        {"clsRealEventLog.DisplayEvents", "0", [](auto& e) { e.DisplayEvents(0, true); }, [](auto&) { return true; }},
        {"clsRealEventLog.DisplayEvents", "9", [](auto& e) { (void)e.DisplayEvents(9); }, [](auto&) { return true; }},
        {"clsRealEventLog.DisplayEventMode", "5", [](auto& e) { e.DisplayEventMode(5); },
         [](auto& e) { return e.DisplayEventMode() == fmAny; }},
        {"clsRealEventLog.DisplayTimeMode", "-3", [](auto& e) { e.DisplayTimeMode(-3); },
         [](auto& e) { return e.DisplayTimeMode() == lmAny; }},
        {"clsRealEventLog.DisplayDateMode", "4", [](auto& e) { e.DisplayDateMode(4); },
         [](auto& e) { return e.DisplayDateMode() == lmAny; }},
        {"clsRealEventLog.DisplayData", "10", [](auto& e) { (void)e.DisplayData(10, 1); }, [](auto&) { return true; }},
        {"clsRealEventLog.DisplayData", "1", [](auto& e) { (void)e.DisplayData(1, 1); }, [](auto&) { return true; }},
    };
    configure();
    // Starts at 1 for the header. The file is kept from case to case, so each must add exactly one
    // line: 2 after the first case, 15 after the fourteenth.
    int expectedLines = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            c.call(*eng);
            ADD_FAILURE() << "accepted " << c.rejected;
        } catch (const CorvanaError& e) {
            EXPECT_EQ(e.number(), -2147221124L);
            EXPECT_EQ(e.source(), c.source);
            EXPECT_EQ(e.description(), QStringLiteral("Invalid property value (%1)").arg(c.rejected));
        }
        EXPECT_TRUE(c.unchanged(*eng));
        const auto ls = lines("EVENT-20261105-14.CSV");
        ASSERT_EQ(ls.size(), ++expectedLines);
        EXPECT_EQ(ls.last(), QStringLiteral("05/11/2026,14:07:33.25,Error,%1,Invalid property value (%2),380\r")
                                 .arg(c.source, c.rejected)
                                 .toUtf8());
    }
    // A read outside 1 to 6 of InputEvents is a plain subscript error, no entry.
    try {
        (void)eng->InputEvents(0);
        // expectedLines stays as the loop left it, so the count below shows that this error went
        // unlogged.
        FAIL();
    } catch (const CorvanaError& e) {
        EXPECT_EQ(e.number(), kErrSubscriptOutOfRange);
    }
    EXPECT_EQ(lines("EVENT-20261105-14.CSV").size(), expectedLines);
}

TEST_F(WriterTest, FilterChoicesGrowOnceAndAreSaved)
{
    configure();
    // Each text stands between two commas, and neighbours share one. A lone comma is therefore the
    // empty list.
    EXPECT_EQ(eng->FilterChoiceSources(), ",");
    EXPECT_FALSE(QFile::exists(folder + "filter.txt")); // created at the first new text
    eng->Append(etInfo, "x");
    EXPECT_EQ(eng->FilterChoiceSources(), ",x,");
    // The first line holds the sources and the second the descriptions, which are still empty
    // here.
    EXPECT_EQ(readAll(folder + "filter.txt"), QByteArray(",x,\r\n,\r\n"));
    // With the file gone, any save would show by bringing it back.
    QFile::remove(folder + "filter.txt");
    eng->Append(etInfo, "x"); // nothing new: the file is not rewritten
    EXPECT_FALSE(QFile::exists(folder + "filter.txt"));
    eng->Append(etInfo, "a,b", "l1\r\nl2");
    // The source already has its quotes, so framing leaves it alone and it equals the framed a,b
    // of the entry before. Only the description x is new.
    eng->Append(etInfo, "\"a,b\"", "x"); // the same framed text
    EXPECT_EQ(eng->FilterChoiceSources(), ",x,\"a,b\",");
    // The list in memory keeps CR LF as it was given; only the saved copy has the lone CR.
    EXPECT_EQ(eng->FilterChoiceDescriptions(), ",l1\r\nl2,x,");
    // the file keeps two lines: the line break is stored as a lone CR
    EXPECT_EQ(readAll(folder + "filter.txt"), QByteArray(",x,\"a,b\",\r\n,l1\rl2,x,\r\n"));
}

TEST_F(WriterTest, FilterChoicesFileIsLoadedOnce)
{
    QDir().mkpath(folder);
    QFile f(folder + "filter.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(",s1,\"a,b\",\r\n,d1,\r\n");
    f.close();
    configure();
    EXPECT_EQ(eng->FilterChoiceSources(), ",s1,\"a,b\",");
    EXPECT_EQ(eng->FilterChoiceDescriptions(), ",d1,");
    // The bare a,b is framed before it is compared, so it matches the quoted text loaded from the
    // file.
    eng->Append(etInfo, "a,b", "d1"); // both known: list unchanged
    EXPECT_EQ(eng->FilterChoiceSources(), ",s1,\"a,b\",");
    eng->Append(etInfo, "s2", "d1");
    EXPECT_EQ(eng->FilterChoiceSources(), ",s1,\"a,b\",s2,");
    // The second assignment is ignored with a warning.
    eng->FilterChoicesFile(dir.path() + "/other.txt");
    EXPECT_EQ(eng->FilterChoicesFile(), folder + "filter.txt");
    // The refused name is logged as a Warning and nothing is thrown. The entry has no value and so
    // ends with a comma.
    EXPECT_EQ(lines("EVENT-20261105-14.CSV").last(),
              QStringLiteral("05/11/2026,14:07:33.25,Warning,clsRealEventLog.FilterChoicesFile,"
                             "Attempt to change Filter Choices File from '%1' to '%2' ignored,\r")
                  .arg(folder + "filter.txt", dir.path() + "/other.txt")
                  .toUtf8());
}

TEST_F(WriterTest, ShortFilterChoicesFileFails)
{
    QDir().mkpath(folder);
    QFile f(folder + "filter.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One line only, where the load needs one for the sources and one for the descriptions;
    // reading the second runs past the end.
    f.write(",only,");
    f.close();
    try {
        eng->FilterChoicesFile(folder + "filter.txt");
        FAIL();
    } catch (const CorvanaError& e) {
        EXPECT_EQ(e.number(), kErrInputPastEnd);
    }
}

TEST_F(WriterTest, SourceBeforeFilterFileFailsWithOneErrorEntry)
{
    // Only the log folder is set. A source or description has to be saved in the choices file,
    // whose name is still unknown.
    eng->LogFilePath(folder);
    try {
        eng->Append(etInfo, "src", "desc");
        FAIL();
    } catch (const CorvanaError& e) {
        // Built like the invalid value error: -2147221504 + 2000, with the 2000 as the entry's
        // value.
        EXPECT_EQ(e.number(), -2147219504L);
        EXPECT_EQ(e.source(), "clsRealEventLog.SaveFilterChoices");
        EXPECT_EQ(e.description(), "File name has not been set");
    }
    const auto ls = lines("EVENT-20261105-14.CSV");
    // Header and Error entry only. Saving the choices comes before the line is written, so the
    // Info entry is lost. The Error entry has texts of its own, yet it is written and causes no
    // second failure.
    ASSERT_EQ(ls.size(), 2);
    EXPECT_EQ(ls[1], QByteArray("05/11/2026,14:07:33.25,Error,clsRealEventLog.SaveFilterChoices,"
                                "File name has not been set,2000\r"));
    // The text joins the list before the save is tried, so it stays there after the failure.
    EXPECT_TRUE(eng->FilterChoiceSources().startsWith(",src,"));
    // Entries without source and description need no filter file.
    eng->Append(etInfo);
    EXPECT_EQ(lines("EVENT-20261105-14.CSV").size(), 3);
}

TEST_F(WriterTest, LogFilePathIsWriteOnce)
{
    // Until a path is set, the getter answers with the state folder from the environment. Asking
    // for it does not use up the one assignment, as the later setter call still takes effect.
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path() + "/state"));
    EXPECT_EQ(eng->LogFilePath(), dir.path() + "/state/");
    qunsetenv("XDG_STATE_HOME");
    QDir().mkpath(dir.path() + "/Log");
    // The ignored assignments below log warnings that carry a source and a description, and these
    // need a choices file.
    eng->FilterChoicesFile(folder + "filter.txt");
    eng->LogFilePath(dir.path() + "/Log"); // no trailing slash
    EXPECT_EQ(eng->LogFilePath(), dir.path() + "/Log/");
    eng->LogFilePath(dir.path() + "/Log"); // the same text again still warns
    eng->LogFilePath(dir.path() + "/elsewhere/");
    EXPECT_EQ(eng->LogFilePath(), dir.path() + "/Log/");
    const auto ls = lines("EVENT-20261105-14.CSV");
    // The header and one warning for each of the two ignored assignments.
    ASSERT_EQ(ls.size(), 3);
    // The warning quotes the path as it was assigned, without the slash that the getter adds.
    EXPECT_EQ(ls[2], QStringLiteral("05/11/2026,14:07:33.25,Warning,clsRealEventLog.LogFilePath,"
                                    "Attempt to change Log File Path from '%1' to '%2' ignored,\r")
                         .arg(dir.path() + "/Log", dir.path() + "/elsewhere/")
                         .toUtf8());
    EXPECT_FALSE(QFile::exists(dir.path() + "/elsewhere"));
}

TEST_F(WriterTest, EventLogObjectsShareTheEngine)
{
    // Counts what reaches it. Both sinks are declared outside the block, so they outlive the
    // EventLog objects; s1 is still advised when its object goes.
    struct Sink : EventLogEvents {
        int activity = 0, change = 0;
        void Activity(int32_t, const QString&, const QString&, const std::optional<QVariant>&) override { ++activity; }
        void Change(ChangeModes) override { ++change; }
    } s1, s2;
    configure();
    {
        EventLog a, b;
        a.Advise(&s1);
        b.Advise(&s2);
        a.InputEventMode(fmFilter);
        EXPECT_EQ(b.InputEventMode(), fmFilter);
        // In filter mode a type must be switched on to be written. It is done through b and counts
        // for a's entry, as both set the same engine.
        b.InputEvents(etInfo, true);
        a.Append(etInfo, "from a");
        EXPECT_EQ(s1.activity, 1);
        EXPECT_EQ(s2.activity, 1);
        b.Unadvise(&s2);
        b.Append(etInfo);
        // The entry came through b, yet s1, advised through a, hears it. Unadvise took out s2
        // alone.
        EXPECT_EQ(s1.activity, 2);
        EXPECT_EQ(s2.activity, 1);
    }
    // Releasing every object leaves the engine and its settings.
    EventLog c;
    EXPECT_EQ(c.InputEventMode(), fmFilter);
    EXPECT_EQ(c.LogFilePath(), folder);
}

TEST(EventUtilsTest, NamesAndFilenames)
{
    // Only the hour goes into the name. Minutes and seconds are dropped, so 14:07:59 still gives
    // 14.
    EXPECT_EQ(clsEventUtils::BuildFilename(QDateTime(QDate(2026, 11, 5), QTime(14, 7, 59))), "EVENT-20261105-14.CSV");
    EXPECT_EQ(clsEventUtils::BuildFilename(QDateTime(QDate(999, 1, 2), QTime(0, 0))), "EVENT-09990102-00.CSV");
    // The index is the event type. The empty names at 0 and 7 stand for types outside 1 to 6, and
    // an empty name turns back into 0.
    const char* names[] = {"", "Debug", "Info", "Warning", "Error", "Get", "Set", ""};
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(clsEventUtils::Event2Name(i), names[i]);
        EXPECT_EQ(clsEventUtils::Name2Event(names[i]), i >= 1 && i <= 6 ? i : 0);
    }
    // Names are matched with their case.
    EXPECT_EQ(clsEventUtils::Name2Event("info"), 0);
}

TEST(EventUtilsTest, MySplitTable)
{
    struct Case {
        QString in;
        QStringList out;
    };
    // A piece that starts with a quote takes in the following ones up to a piece that ends with a
    // quote, and the outer pair is removed. Without a closing quote the text is split at every
    // delimiter and the quote stays. Doubled quotes inside are not reduced, and empty text gives
    // no piece at all.
    const std::vector<Case> cases = {
        {"a,b,c", {"a", "b", "c"}},
        {"", {}},
        {"a,,", {"a", "", ""}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"a,b,c\"", {"a,b,c"}},
        {"\"\"", {""}},
        {"\"", {"\""}},
        {"x,\"open,y", {"x", "\"open,y"}},
        {"\"a\"\"b\",c", {"a\"\"b", "c"}},
        {"\"q\",\"r,s\",t", {"q", "r,s", "t"}},
        {"05/11/2026,14:07:33.25,Info,\"a,b\",d,\"1,5\"",
         {"05/11/2026", "14:07:33.25", "Info", "a,b", "d", "1,5"}},
        // Many delimiters inside quotes: one piece, joined in one pass.
        {"\"" + QStringLiteral("a,").repeated(100000) + "\",z", {QStringLiteral("a,").repeated(100000), "z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clsEventUtils::MySplit(c.in, ","), c.out) << c.in.toStdString();
    EXPECT_EQ(clsEventUtils::MySplit("a;b", ";"), QStringList({"a", "b"}));
}

} // namespace

// Every entry is stamped from one reading of the clock: a clock that moves
// on between readings must not put 15 h text into the 14 h file or the
// other way round.
TEST_F(WriterTest, EachEntryReadsTheClockOnce)
{
    configure();
    // Even counts give a time before the full hour, odd ones a time after it. A second reading
    // within one Append would thus fall into 15 h.
    int readings = 0;
    eng->SetClock([&] {
        // The first reading of each entry falls before the full hour, any
        // further one after it.
        return readings++ % 2 == 0 ? stampAt(2026, 11, 5, 14, 59, 59, 996) : stampAt(2026, 11, 5, 15, 0, 0, 500);
    });
    for (int i = 0; i < 3; ++i) {
        eng->Append(etInfo, "s", QStringLiteral("e%1").arg(i));
        EXPECT_EQ(readings, 2 * i + 1); // one reading; the next entry's first one is again before the hour
        // Skips the odd count, so that the next entry starts on an even one: after the first entry
        // the count goes from 1 to 2, and the second leaves it at 3.
        ++readings;
    }
    EXPECT_FALSE(QFile::exists(file("EVENT-20261105-15.CSV")));
    const auto ls = lines("EVENT-20261105-14.CSV");
    ASSERT_EQ(ls.size(), 4);
    EXPECT_EQ(ls[3], QByteArray("05/11/2026,14:59:59.99,Info,s,e2,\r"));
}

// Descriptions with line breaks are stored in filter.txt with lone CRs; a
// later run that loads the file and appends the same texts again adds no
// second entry for them.
TEST_F(WriterTest, FilterChoicesWithLineBreaksStandOnceAcrossRuns)
{
    configure();
    // One text for each kind of line break, and one that also needs quotes for its comma.
    const QStringList texts = {"l1\r\nl2", "m1\nm2", "n1\rn2", "a,\r\nb"};
    for (const QString& t : texts)
        eng->Append(etInfo, "s", t);
    const QByteArray saved = readAll(folder + "filter.txt");
    EXPECT_EQ(saved, QByteArray(",s,\r\n,l1\rl2,m1\rm2,n1\rn2,\"a,\rb\",\r\n"));
    // The first pass loads what the appending run saved, the second what is there after a load and
    // the same appends, so a text that grew or doubled on the way would show.
    for (int run = 0; run < 2; ++run) {
        // The recorder is taken off and the test's own hold on the engine released before Unload,
        // so that the next SharedEngine is a fresh one that must load the file.
        eng->Unsubscribe(&rec);
        eng.reset();
        modEventLog::Unload();
        eng = modEventLog::SharedEngine();
        eng->SetClock([this] { return now; });
        configure();
        for (const QString& t : texts)
            eng->Append(etInfo, "s", t);
        EXPECT_EQ(readAll(folder + "filter.txt"), saved);
        // After a load the list holds lone CRs, while the texts appended again still have CR LF or
        // LF. They count as known only because the kind of line break makes no difference in the
        // comparison.
        EXPECT_EQ(eng->FilterChoiceDescriptions(), ",l1\rl2,m1\rm2,n1\rn2,\"a,\rb\",");
    }
    // A text that really is new must still be added after a load.
    eng->Append(etInfo, "s", "new");
    EXPECT_EQ(eng->FilterChoiceDescriptions(), ",l1\rl2,m1\rm2,n1\rn2,\"a,\rb\",new,");
}
