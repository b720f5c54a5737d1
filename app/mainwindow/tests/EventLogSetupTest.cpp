/*
 * Runs the event log set-up against real folders and settings and checks the files and settings it
 * leaves behind. A test first writes its settings and old files, then init() creates the log in
 * the test's data folder and puts a writer on it, and the results are read back. That order
 * matters, because the set-up reads the settings and folder as it finds them. The log and writer
 * are shared between the fixture and the thread a test runs on, and are released on that thread.
 */
#include "MainWindowFixture.h"

#include "EventLogSetup.h"

#include <thread>

using namespace mainwindow::testing;
using namespace modUtility;

namespace {

// Each test runs on a thread of its own, which gets an event log engine of
// its own, so each may give the log another folder.
class EventLogSetup : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        static int n = 0;
        // The counter lasts for the whole process, giving /events1/, /events2/ and so on. The
        // closing slash is needed because names are appended directly.
        dataFolder = dir.path() + QStringLiteral("/events%1/").arg(++n);
        ASSERT_TRUE(QDir().mkpath(dataFolder));
    }
    template <class F>
    void onFreshThread(F&& f)
    {
        // A failed ASSERT_ inside f only leaves f, so the writer and the log are still released
        // here, before the thread ends.
        std::thread t([&] {
            f();
            writer.reset();
            log = nullptr;
        });
        // The thread uses f and the fixture by reference, so both must stay alive until it is
        // done.
        t.join();
    }
    void init()
    {
        log = CreateEventLog();
        // A fixed time keeps the results independent of the day the test runs.
        InitEventLog(*log.get(), dataFolder, QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        writer = std::make_shared<QuilletEventLogWriter>(log);
    }
    void touch(const QString& name)
    {
        QFile f(dataFolder + "Log/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EventLogPtr log;
    std::shared_ptr<QuilletEventLogWriter> writer;
};

} // namespace

TEST_F(EventLogSetup, TheFolderComesFirstSoARejectedSettingIsLoggedThere)
{
    onFreshThread([&] {
        // Sends the default state folder into the temporary one, where anything logged before the
        // folder was set would show up.
        qputenv("XDG_STATE_HOME", (dir.path() + "/state").toUtf8());
        QDir().mkpath(dataFolder + "Log");
        {
            // The inner block closes the file, so its lines are on disk before init() reads it.
            QFile old(dataFolder + "Log/filter.txt");
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(",XCvGui.lastRun,\r\n,Last run,\r\n");
        }
        modRegistry::WriteSetting("Event Log", "Display Value Mode", "7");
        init();
        EXPECT_EQ(EventLogFolder(*log.get()), dataFolder + "Log/");
        EXPECT_EQ(writer->LogFilePath(), dataFolder + "Log/");
        EXPECT_FALSE(fileBytes(dataFolder + "Log/filter.txt").contains("lastRun"));
        // The refused "7" is reported in the test's own folder, which shows that the folder was
        // set before the settings were applied.
        EXPECT_TRUE(logText().contains("Error")) << logText().toStdString();
        // Passes when the state folder was never made or is empty.
        EXPECT_FALSE(QDir(dir.path() + "/state").exists() && !QDir(dir.path() + "/state").isEmpty());
        // The refused mode keeps the library's value and is written back as such.
        SaveEventLogSettings(*log.get());
        EXPECT_EQ(setting("Event Log", "Display Value Mode"), "0");
        qunsetenv("XDG_STATE_HOME");
    });
}

TEST_F(EventLogSetup, SettingsChooseWhatIsWrittenAndAreWrittenBack)
{
    onFreshThread([&] {
        modRegistry::WriteSetting("Event Log", "Input Events Debug", "False");
        modRegistry::WriteSetting("Event Log", "Input Events Get", "maybe");  // not a Boolean: left False
        modRegistry::WriteSetting("Event Log", "Display Sources", "XCvGui.a,XCvGui.b");
        init();
        writer->Append(docwindow::etDebug, "XCvGui.test", "debug entry");
        writer->Append(docwindow::etGet, "XCvGui.test", "get entry");
        // The comma belongs to the value and must come through to the log text unchanged.
        writer->Append(docwindow::etInfo, "XCvGui.test", "info entry", QVariant(QStringLiteral("/d/a,b.set")));
        writer->Append(docwindow::etWarning, "XCvGui.test", "warning entry", QVariant(7));
        const QString text = logText();
        EXPECT_FALSE(text.contains("debug entry"));
        EXPECT_FALSE(text.contains("get entry"));
        EXPECT_TRUE(text.contains("info entry"));
        EXPECT_TRUE(text.contains("/d/a,b.set"));
        EXPECT_TRUE(text.contains("warning entry"));

        SaveEventLogSettings(*log.get());
        EXPECT_EQ(setting("Event Log", "Input Events Debug"), "False");
        // The unreadable "maybe" is replaced by the value in force. Settings the test never wrote,
        // such as the one for Info, are saved with their defaults.
        EXPECT_EQ(setting("Event Log", "Input Events Get"), "False");
        EXPECT_EQ(setting("Event Log", "Input Events Info"), "True");
        EXPECT_EQ(setting("Event Log", "Display Events Error"), "True");
        EXPECT_EQ(setting("Event Log", "Display Sources"), "XCvGui.a,XCvGui.b");
        EXPECT_EQ(setting("Event Log", "Display Source Mode"), "0");
    });
}

TEST_F(EventLogSetup, OldHourlyFilesGoOthersStay)
{
    onFreshThread([&] {
        QDir().mkpath(dataFolder + "Log");
        // With March 15 as the day, the limit is March 13: 20260312 goes even at hour 23, 20260313
        // stays even at hour 00. The extension may be in either case.
        const char* gone[] = {"EVENT-20260312-23.CSV", "EVENT-20260101-00.CSV", "EVENT-20260301-05.csv",
                              "EVENT-2026031-01.CSV"};  // a shorter date compares as text
        // Beyond the recent days, a name stays if its prefix is lower case, its hour is missing,
        // it has an extra part or its extension differs.
        const char* kept[] = {"EVENT-20260313-00.CSV", "EVENT-20260314-12.CSV", "EVENT-20260315-09.CSV",
                              "event-20260301-01.CSV", "EVENT-20260301.CSV", "EVENT-20260301-01-x.CSV",
                              "EVENT-20260301-01.TXT"};
        for (const char* f : gone)
            touch(f);
        for (const char* f : kept)
            touch(f);
        QDir().mkpath(dataFolder + "Log/EVENT-20260101-01.CSV.d");
        init();
        DeleteOldEventLogs(*log.get(), QDate(2026, 3, 15));
        for (const char* f : gone)
            EXPECT_FALSE(QFile::exists(dataFolder + "Log/" + f)) << f;
        for (const char* f : kept)
            EXPECT_TRUE(QFile::exists(dataFolder + "Log/" + f)) << f;
    });
}

TEST_F(EventLogSetup, AMissingDataFolderStopsTheSetUp)
{
    onFreshThread([&] {
        // init() is not used because it would pass the existing data folder. No writer is made,
        // and resetting the empty pointer afterwards does nothing.
        log = CreateEventLog();
        EXPECT_THROW(InitEventLog(*log.get(), dir.path() + "/no/such/folder/", QDateTime::currentDateTime()),
                     corvana::CorvanaError);
    });
}
