/*
 * Tests the functions that turn stored settings into start-up state, without starting a main
 * window: placement, GUI style, command line, receiver, report defaults and recently used files.
 * Most tests write raw strings to the settings file, call one function and compare the result,
 * with much weight on malformed values. The tables list a stored string beside its expected
 * outcome. The report tests must load a language first, because the defaults are resource texts.
 */
#include "MainWindowFixture.h"

#include "MRUFiles.h"
#include "StartupLogic.h"

#include <MeasurementLibrary.h>

using namespace mainwindow::testing;
using namespace modUtility;

namespace {
class Startup : public MainWindowTest {};
} // namespace

TEST_F(Startup, PlacementValuesAreClampedToTheScreen)
{
    // One stored key and the whole rectangle expected from it; the keys left out take their
    // defaults, which together fill the screen.
    struct Case {
        const char* key;
        const char* stored;
        int left, top, width, height;
    };
    const QSize screen(1920, 1080);
    // A left edge of 5000 lies beyond 1920 and falls back to 0, while -8 is kept, as a window may
    // hang over the edge. 120.6 is rounded to 121. A width of 3000 is cut to 1920, but a height of
    // -20 passes. An unreadable height gives 0, not the 1080 of a missing one.
    const Case cases[] = {
        {"MainLeft", "5000", 0, 0, 1920, 1080},   {"MainLeft", "-8", -8, 0, 1920, 1080},
        {"MainLeft", "abc", 0, 0, 1920, 1080},    {"MainLeft", "70000", 0, 0, 1920, 1080},
        {"MainLeft", "120.6", 121, 0, 1920, 1080}, {"MainTop", "2000", 0, 0, 1920, 1080},
        {"MainWidth", "3000", 0, 0, 1920, 1080},  {"MainWidth", "800", 0, 0, 800, 1080},
        {"MainHeight", "-20", 0, 0, 1920, -20},   {"MainHeight", "abc", 0, 0, 1920, 0},
    };
    for (const Case& c : cases) {
        // Starts from an empty file each time, so that the key of the previous case does not leak
        // into this one.
        QFile::remove(settings());
        modRegistry::WriteSetting("Window Settings", c.key, c.stored);
        const Placement p = ReadPlacement(screen);
        EXPECT_EQ(p.geometry, QRect(c.left, c.top, c.width, c.height)) << c.key << "=" << c.stored;
        // No State is stored, and 2 is the default.
        EXPECT_EQ(p.state, 2);
    }
    modRegistry::WriteSetting("Window Settings", "State", "1");
    EXPECT_EQ(ReadPlacement(screen).state, 1);
}

TEST_F(Startup, WritingPlacementKeepsTheLastNormalPlacementWhileMaximised)
{
    WritePlacement(0, QRect(10, 20, 800, 600));
    // With state 2 only the state is stored. Left stays 10 and width 800 from the call before, so
    // the normal size can be restored later.
    WritePlacement(2, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(setting("Window Settings", "State"), "2");
    EXPECT_EQ(setting("Window Settings", "MainLeft"), "10");
    EXPECT_EQ(setting("Window Settings", "MainWidth"), "800");
}

TEST_F(Startup, GuiStyleAndCommandLine)
{
    // The comparison respects case: "sdi" is not SDI. A value that is present but not recognised,
    // the empty one included, gives MDI.
    const std::pair<const char*, GuiStyle> styles[] = {
        {"SDI", GuiStyle::SDI}, {"TMDI", GuiStyle::TMDI}, {"MDI", GuiStyle::MDI},
        {"sdi", GuiStyle::MDI}, {"", GuiStyle::MDI},      {"tmdi", GuiStyle::MDI}};
    // Must come before the loop, which writes the key. A missing key gives SDI, unlike an empty
    // one.
    EXPECT_EQ(ReadGuiStyle(), GuiStyle::SDI);  // missing
    for (const auto& [stored, style] : styles) {
        modRegistry::WriteSetting("Options", "GUI Style", stored);
        EXPECT_EQ(ReadGuiStyle(), style) << stored;
    }
    // Outer spaces go first, then a quote at either end, even without its partner. Spaces inside
    // stay, so "/a.set other" remains one file name.
    const std::pair<const char*, const char*> lines[] = {
        {"  \"/data/My File.set\"  ", "/data/My File.set"}, {"\"/a b.set", "/a b.set"},
        {"/a.set\"", "/a.set"}, {"\"\"", ""}, {"   ", ""}, {"/a.set other", "/a.set other"}};
    for (const auto& [given, cleaned] : lines)
        EXPECT_EQ(CleanCommandLine(given), cleaned) << given;
}

TEST_F(Startup, ReceiverKeysRefusedKeepTheObjectsValue)
{
    struct Case {
        const char* stored;
        int16_t address;  // "Communications GPIB Address": a whole number
        int16_t board;    // "Communications GPIB BOard": the leading number
    };
    // The object takes boards 0 to 9 only: "12" is refused there.
    const Case cases[] = {{"12", 12, 5}, {"3x", 20, 3}, {"abc", 20, 0}, {"99999", 20, 5}};
    for (const Case& c : cases) {
        // A new receiver for each case, preset to 20 and 5, so that a refused value can be told
        // from an accepted one.
        auto receiver = cvdata::NewReceiver();
        receiver->setGpibAddress(20);
        receiver->setGpibBoard(5);
        modRegistry::WriteSetting("Options", "Communications GPIB Address", c.stored);
        modRegistry::WriteSetting("Options", "Communications GPIB BOard", c.stored);
        ConfigureReceiver(*receiver);
        EXPECT_EQ(receiver->GpibAddress(), c.address) << c.stored;
        EXPECT_EQ(receiver->GpibBoard(), c.board) << c.stored;
    }
    // An unknown family is refused by the object and its own stays.
    auto receiver = cvdata::NewReceiver();
    const QString family = receiver->Family();
    modRegistry::WriteSetting("Options", "Receiver Family", "No Such Family");
    ConfigureReceiver(*receiver);
    EXPECT_EQ(receiver->Family(), family);
    // Written back as read, the key with its capital O included.
    WriteReceiverSettings(*receiver);
    // The expected board is asked from the object, because this receiver was not preset and its
    // number is not fixed here.
    EXPECT_EQ(setting("Options", "Communications GPIB BOard"), QString::number(receiver->GpibBoard()));
    EXPECT_EQ(setting("Options", "Receiver Family"), family);
}

TEST_F(Startup, IdentitiesSplitAtTheFirstHash)
{
    // Only the first hash separates; later ones stay in the second part. Without a hash the second
    // part is empty, so there are two parts in each case.
    EXPECT_EQ(SplitIdentity("Simulated Test Receiver#SN 000001#FW 1.0"),
              (QStringList{"Simulated Test Receiver", "SN 000001#FW 1.0"}));
    EXPECT_EQ(SplitIdentity("Receiver"), (QStringList{"Receiver", ""}));
    EXPECT_EQ(SplitIdentity("#x"), (QStringList{"", "x"}));
}

TEST_F(Startup, ReportDefaultsFillOnlyEmptyKeys)
{
    QString err;
    ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0);
    SetTextDisplayMode(1);
    // One heading is filled and one is stored empty; the other keys are missing altogether. Empty
    // and missing are both filled in, and the user's own heading stays.
    modRegistry::WriteSetting("Report", "Main Heading", "My heading");
    modRegistry::WriteSetting("Report", "Sub Heading", "");
    InitReportDefaults();
    EXPECT_EQ(setting("Report", "Main Heading"), "My heading");
    EXPECT_EQ(setting("Report", "Sub Heading"), LoadResText(11604, {}, false));
    EXPECT_EQ(setting("Report", "Scan Graph Height Auto-Size"), "-1");
    EXPECT_EQ(setting("Report", "Include SG/PL Page Break"), "1");
    EXPECT_EQ(setting("Report", "Test Info Item #5"), LoadResText(11616, {}, false));
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}

TEST_F(Startup, ReportSectionGoesToTheDataComponent)
{
    QString err;
    ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0);
    modRegistry::WriteSetting("Report", "Main Heading", "Radiated emission");
    modRegistry::WriteSetting("Report", "Test Info Count", "2");
    modRegistry::WriteSetting("Report", "Test Info Name #2", "Operator");
    modRegistry::WriteSetting("Report", "Scan Graph Height", "12.5");
    modRegistry::WriteSetting("Report", "Include Peak List", "0");
    // Runs after the test's own values are written, so it completes the section without replacing
    // them.
    InitReportDefaults();
    const struct {
        const char* stored;
        bool autoSize;
    } cases[] = {{"True", true}, {"False", false}, {"-1", true}, {"0", false}, {"false", false}};
    // Both spellings of a flag must be understood, words as well as -1 and 0. Handing over again
    // for each case also shows that new defaults replace the earlier ones.
    for (const auto& c : cases) {
        modRegistry::WriteSetting("Report", "Scan Graph Height Auto-Size", c.stored);
        HandReportDefaults();
        const cvdata::ReportDefaults d = cvdata::reportDefaults();
        EXPECT_EQ(d.graphAutoSize, c.autoSize) << c.stored;
        EXPECT_EQ(d.texts[2], "Radiated emission");
        EXPECT_DOUBLE_EQ(d.graphHeight, 12.5);
        EXPECT_EQ(d.include[3], 0);
        // Fatal, because the next line indexes the list. Stored names count from 1 and the list
        // from 0, so "Test Info Name #2" is found at index 1.
        ASSERT_EQ(d.testHeadings.size(), 2u);
        EXPECT_EQ(d.testHeadings[1], "Operator");
        EXPECT_EQ(d.testTexts[0], LoadResText(11608, {}, false));
    }
    // The defaults live in the data component and not in the settings file that SetUp removes, so
    // they are cleared here for later tests.
    cvdata::setReportDefaults({});
}

TEST_F(Startup, RecentlyUsedFiles)
{
    MRUFiles mru;
    // The list holds four files, newest first, so the fifth pushes out "/d/1.set".
    for (const char* f : {"/d/1.set", "/d/2.set", "/d/3.set", "/d/4.set", "/d/5.set"})
        mru.Add(f);
    EXPECT_EQ(mru.Entries(), (QStringList{"/d/5.set", "/d/4.set", "/d/3.set", "/d/2.set"}));
    mru.Save();
    EXPECT_EQ(setting("MRUFiles", "Count"), "4");
    // A file already listed moves to the front and is not entered twice.
    mru.Add("/d/3.set");
    EXPECT_EQ(mru.Entries(), (QStringList{"/d/3.set", "/d/5.set", "/d/4.set", "/d/2.set"}));
    // The list is full again, so this new entry drops "/d/2.set" and moves "/d/3.set" to index 1.
    mru.Add("/D/3.SET");  // another spelling is another file here
    EXPECT_EQ(mru.Entries().first(), "/D/3.SET");
    EXPECT_EQ(mru.Find("/d/3.set"), 1);
    EXPECT_EQ(mru.Find("/d/none.set"), -1);
    mru.Remove(1);
    EXPECT_EQ(mru.Entries(), (QStringList{"/D/3.SET", "/d/5.set", "/d/4.set"}));
    // An index past the end is ignored.
    mru.Remove(7);
    EXPECT_EQ(mru.Entries().size(), 3);

    struct Case {
        const char* count;
        QStringList stored;
        QStringList loaded;
    };
    // Six stored files are cut to the first four, and a count that is no number loads nothing. A
    // repeated name is taken once. An empty one is skipped without ending the load, so "C" still
    // follows "A".
    const Case cases[] = {
        {"3", {"A", "B", "C"}, {"A", "B", "C"}},
        {"6", {"A", "B", "C", "D", "E", "F"}, {"A", "B", "C", "D"}},
        {"x", {"A"}, {}},
        {"2", {"A", "A"}, {"A"}},
        {"3", {"A", "", "C"}, {"A", "C"}},
    };
    for (const Case& c : cases) {
        modRegistry::WriteSetting("MRUFiles", "Count", c.count);
        // Keys of longer earlier cases stay in the file. The count must keep them out: with "2"
        // only keys 0 and 1 are read.
        for (int i = 0; i < c.stored.size(); ++i)
            modRegistry::WriteSetting("MRUFiles", QByteArray::number(i).constData(), c.stored[i]);
        MRUFiles loaded;
        loaded.Load();
        EXPECT_EQ(loaded.Entries(), c.loaded) << c.count;
    }
    MRUFiles empty;
    // Saving an empty list must overwrite the count of 3 left by the last case, or the old files
    // would come back.
    empty.Save();
    EXPECT_EQ(setting("MRUFiles", "Count"), "0");
}
