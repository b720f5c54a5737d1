// Program identity, waits on the clock of seconds since midnight, the
// development-environment test and the splash window.
#include "LanguageFixture.h"

#include "IAssistant.h"
#include "Paths.h"
#include "clsApp.h"
#include "frmSplash.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <deque>

using namespace modUtility;

namespace {

// Builds an identity from fixed names that each hold one single "&", so that a doubled ampersand
// in a result can only come from clsApp. The version parts and the year are the caller's.
AppIdentity identity(int major, int minor, int revision, int year = 2026)
{
    AppIdentity id;
    id.productName = "Brenmark & Sons Corvana";
    id.companyName = "Brenmark & Sons";
    id.title = "Corvana & Co";
    id.major = major;
    id.minor = minor;
    id.revision = revision;
    id.currentYear = [year] { return year; };
    return id;
}

using AppIdentity_ = LanguageTest;

TEST_F(AppIdentity_, VersionJoinsMinorAndRevision)
{
    struct Case {
        int major, minor, revision;
        const char* version;
    };
    // Only the major number is followed by a point; minor and revision are written one after the
    // other without padding. 2, 0, 7 gives "2.07", and 2, 0, 12 gives "2.012", not "2.12".
    for (const Case& c : {Case{2, 0, 7, "2.07"}, Case{3, 1, 0, "3.10"}, Case{2, 0, 12, "2.012"}, Case{1, 0, 0, "1.00"}})
        EXPECT_EQ(clsApp(identity(c.major, c.minor, c.revision)).Version(), c.version);
}

TEST_F(AppIdentity_, AmpersandsAreDoubledUntilSwitchedOff)
{
    clsApp app(identity(2, 0, 7));
    EXPECT_TRUE(app.DuplicateAmpersands());
    EXPECT_EQ(app.ProductName(), "Brenmark && Sons Corvana");
    EXPECT_EQ(app.CompanyName(), "Brenmark && Sons");
    EXPECT_EQ(app.title(), "Corvana && Co");
    EXPECT_EQ(app.FileDescription(), "EMI && Measurement");
    // The switch has to act on texts read after it, on the same object: the getters that gave "&&"
    // above must now give the plain "&". The version holds no ampersand and stays as it is.
    app.setDuplicateAmpersands(false);
    EXPECT_EQ(app.ProductName(), "Brenmark & Sons Corvana");
    EXPECT_EQ(app.title(), "Corvana & Co");
    EXPECT_EQ(app.FileDescription(), "EMI & Measurement");
    EXPECT_EQ(app.Version(), "2.07");
}

TEST_F(AppIdentity_, CopyrightYears)
{
    const QString c = QString(QChar(169));
    struct Case {
        int year;
        bool duplicate, replace;
        QString line;
    };
    const Case cases[] = {
        {2007, false, false, "Copyright " + c + " 2007 Brenmark & Co"},
        {2026, false, false, "Copyright " + c + " 2007 - 2026 Brenmark & Co"},
        {2026, true, false, "Copyright " + c + " 2007 - 2026 Brenmark && Co"},
        {2031, true, true, "Copyright (c) 2007 - 2031 Brenmark && Co"},
    };
    for (const Case& k : cases) {
        clsApp app(identity(1, 0, 0, k.year));
        app.setDuplicateAmpersands(k.duplicate);
        app.setReplaceCopyrightSymbol(k.replace);
        EXPECT_EQ(app.LegalCopyright(), k.line);
    }
}

TEST_F(AppIdentity_, OneSharedInstanceUntilReleased)
{
    clsApp* first = &GetApp();
    EXPECT_EQ(&GetApp(), first);
    // Moves the switch away from its default so that the check after the release can tell a new
    // instance from the old one. Comparing addresses would not do, since a new object may be
    // placed where the old one was.
    GetApp().setDuplicateAmpersands(false);
    EXPECT_FALSE(GetApp().DuplicateAmpersands());
    ReleaseUtilityGlobals();
    EXPECT_TRUE(GetApp().DuplicateAmpersands());  // a new one

    struct Page : IAssistant {
        int16_t AssistantIndex() const override { return 4; }
    };
    // IAssistant can be created on its own and answers 0. The call through the base reference
    // below shows that a derived page's index is reached by virtual dispatch.
    const IAssistant plain;
    const Page page;
    const IAssistant& asInterface = page;
    EXPECT_EQ(plain.AssistantIndex(), 0);
    EXPECT_EQ(asInterface.AssistantIndex(), 4);
}

// A clock that hands out the given readings, then stays at the last one.
struct ScriptedClock {
    // Must hold at least one reading, because each call reads the front element.
    std::deque<double> readings;
    int reads = 0;
    double operator()()
    {
        ++reads;
        const double v = readings.front();
        // The last reading is kept, so a wait that asks more often than planned still gets a time.
        // The surplus then shows up in `reads` instead of as access to an empty queue.
        if (readings.size() > 1)
            readings.pop_front();
        return v;
    }
};

class WaitTest : public ::testing::Test {
protected:
    // An empty function puts the real clock back, so a scripted clock can't leak into a later
    // test.
    void TearDown() override { SetTimerClockForTests({}); }
};

TEST_F(WaitTest, EndsOnceTheTimeHasPassedAcrossMidnight)
{
    struct Case {
        const char* what;
        float seconds, start;
        std::deque<double> clock;
        int reads;  // readings until it returned
    };
    // The number of reads shows at which reading the wait ended. Zero seconds from 100 ends after
    // 100.01, which 100.0101 is the first to pass. Start 86399.5 plus 1 s is 0.5 s after midnight:
    // the reading 0.5 is not yet enough, 0.51 is. With start -1 the first reading, 86399.8, is the
    // start itself, so the end is 0.8 and the fourth reading, 0.81, ends the wait.
    const Case cases[] = {
        {"zero waits 0.01 s", 0, 100, {100.004, 100.009, 100.0101, 100.02}, 3},
        {"start in the past", 1, 98, {100}, 1},
        {"across midnight", 1, 86399.5f, {86399.6, 86399.9, 0.2, 0.5, 0.51, 0.7}, 5},
        {"now, across midnight", 1, -1, {86399.8, 86399.9, 0.1, 0.81, 0.9}, 4},
    };
    for (const Case& c : cases) {
        // Shared, because the installed function object may be copied. All copies then use up the
        // same readings and raise the one counter that is checked below.
        auto clock = std::make_shared<ScriptedClock>();
        clock->readings = c.clock;
        SetTimerClockForTests([clock] { return (*clock)(); });
        Wait(c.seconds, c.start);
        EXPECT_EQ(clock->reads, c.reads) << c.what;
    }
}

TEST_F(WaitTest, ProcessesPendingEventsAtLeastOnce)
{
    // The clock stands at 500 and the wait was due at 401, so there is nothing to wait for. The
    // timer's function can run only if Wait processes events even then.
    SetTimerClockForTests([] { return 500.0; });
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    Wait(1, 400);
    EXPECT_TRUE(ran);

    // Back on the real clock, and without a start time, the wait must last its full 50 ms.
    SetTimerClockForTests({});
    const QTime before = QTime::currentTime();
    Wait(0.05f);
    EXPECT_GE(before.msecsTo(QTime::currentTime()), 50);
}

TEST(DevelopmentEnvironment, ComparesTheProgramFileName)
{
    struct Case {
        const char* module;
        const char* exe;
        bool inIde;
    };
    // Folder, letter case and an ".exe" ending on either side make no difference. What is left
    // must match as a whole: "mycorvana2" contains "corvana" but still counts as another program.
    const Case cases[] = {
        {"/opt/Corvana/bin/corvana", "corvana", false},
        {"/opt/Corvana/bin/CORVANA", "Corvana.EXE", false},
        {"/opt/Corvana/bin/Corvana.exe", "corvana", false},
        {"/usr/bin/gdb", "corvana", true},
        {"/opt/bin/mycorvana2", "corvana", true},
    };
    for (const Case& c : cases) {
        SetModuleFileNameForTests(c.module);
        EXPECT_EQ(IsRunningInIde(c.exe), c.inIde) << c.module;
    }
    // With the override emptied, the name of the running test program itself is used.
    SetModuleFileNameForTests({});
    EXPECT_FALSE(IsRunningInIde("core_AppIdentityTest"));
    EXPECT_TRUE(IsRunningInIde("corvana"));
}

// The splash window with the shipped English catalogue.
class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        clsNlsSupport::SetLibraryForTests(nullptr);
        clsNlsSupport::ResetSharedStateForTests();
        // Drops the shared clsApp before name and version are set, so that the instance the splash
        // window uses is created afterwards with "Corvana" and "2.0.7".
        ReleaseUtilityGlobals();
        QCoreApplication::setApplicationName("Corvana");
        QCoreApplication::setApplicationVersion("2.0.7");
        QString err;
        ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0) << err.toStdString();
        SetTextDisplayMode(1);
    }
    void TearDown() override
    {
        // The shared objects are released and the text mode set back, so that the English texts
        // loaded here don't reach other tests.
        ReleaseUtilityGlobals();
        clsNlsSupport::ResetSharedStateForTests();
        SetTextDisplayMode(0);
    }
};

TEST_F(Splash, ShowsTheCatalogueTextsAndClosesOnClickOrKey)
{
    // The window lives on the stack and is shown a second time below, so closing it may only hide
    // it; it must not delete itself.
    frmSplash splash;
    splash.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(splash.lblCompanyProduct->text(), "Corvana");
    // The application version "2.0.7" set in SetUp appears in the joined form, "2.07".
    EXPECT_EQ(splash.lblVersion->text(), "Version 2.07");
    EXPECT_EQ(splash.lblDescription->text(), "EMI Measurement Software");
    // The window uses the real date, so the expected years are worked out here. The sign likewise
    // follows the shared instance's switch, and the test passes with either setting.
    const QString years = QStringLiteral("2007 - %1").arg(QDate::currentDate().year());
    const QString sign = GetApp().ReplaceCopyrightSymbol() ? "(c)" : QString(QChar(169));
    EXPECT_EQ(splash.lblCopyright->text(), "Copyright " + sign + " " + years + " Brenmark. All rights reserved.");

    // A picture is written only when the environment variable names a folder; in an ordinary run
    // this step is skipped.
    if (const QString dir = qEnvironmentVariable("CORVANA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(splash.grab().save(QDir(dir).filePath("splash.png")));
    }

    QTest::mouseClick(&splash, Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
    // The click has closed the window, so it must be shown again before the key can be tried.
    splash.show();
    QCoreApplication::processEvents();
    QTest::keyClick(&splash, Qt::Key_Escape);
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
