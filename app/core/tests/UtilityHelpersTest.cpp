// The small window and list helpers: look-ups, files and folders, topmost,
// select-all, toolbar state, printer check, decimal separator, axis steps
// and grid column widths in the settings file.
#include "LanguageFixture.h"

#include "CorvanaError.h"
#include "GridWidget.h"
#include "modRegistry.h"
#include "modUtilityHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>

using namespace modUtility;

namespace {

class Helpers : public LanguageTest {
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        // Can be added after the language was loaded, because the double looks texts up at each
        // request.
        lib->texts[2057][11060] = "No printer is installed.";
    }
    void TearDown() override
    {
        // Empty functions take the test hooks out again. The folder hook may hold references to
        // locals of a finished test, so it must not stay installed.
        SetPrinterCountForTests({});
        SetFolderDialogRunnerForTests({});
        LanguageTest::TearDown();
    }
};

// The look-ups return a zero-based position, or -1 when nothing fits. Searching for 0 or an empty
// text in an empty widget has to give -1 too, not a position.
TEST_F(Helpers, ListAndComboLookups)
{
    QListWidget list;
    QComboBox combo;
    EXPECT_EQ(GetListIndexByItemData(&list, 0), -1);
    EXPECT_EQ(GetComboIndexByItemData(&combo, 0), -1);
    EXPECT_EQ(GetComboIndexByText(&combo, ""), -1);

    for (auto [text, data] : std::initializer_list<std::pair<const char*, int>>{{"Peak", 1}, {"Average", 4}, {"Quasi-Peak", 4}}) {
        // Passing the list as parent inserts the item and gives the list ownership. The data goes
        // under Qt::UserRole, the role that addItem also uses for the combo box.
        auto* item = new QListWidgetItem(text, &list);
        item->setData(Qt::UserRole, data);
        combo.addItem(text, data);
    }
    EXPECT_EQ(GetListIndexByItemData(&list, 4), 1);   // the first of two
    EXPECT_EQ(GetComboIndexByItemData(&combo, 4), 1);
    EXPECT_EQ(GetListIndexByItemData(&list, 2), -1);
    EXPECT_EQ(GetComboIndexByItemData(&combo, 1), 0);
    // Text is compared without regard to case but as a whole, so the beginning "Quasi" finds
    // nothing.
    EXPECT_EQ(GetComboIndexByText(&combo, "quasi-PEAK"), 2);
    EXPECT_EQ(GetComboIndexByText(&combo, "Quasi"), -1);
}

// The first argument contributes 1 and the second 2, so both together give 3. The version number
// adds the minor part as hundredths: 6 and 2 give 6.02, not 6.2.
TEST_F(Helpers, ButtonStateAndWindowsVersionNumber)
{
    EXPECT_EQ(GetButtonState(true, false), 1);
    EXPECT_EQ(GetButtonState(false, true), 2);
    EXPECT_EQ(GetButtonState(true, true), 3);
    EXPECT_EQ(GetButtonState(false, false), 0);
    EXPECT_DOUBLE_EQ(WindowsVersionNumber(5, 1), 5.01);
    EXPECT_DOUBLE_EQ(WindowsVersionNumber(6, 2), 6.02);
    EXPECT_DOUBLE_EQ(WindowsVersionNumber(10, 0), 10.0);
}

// The span picks the step, and the limits then move outwards to multiples of it with at least half
// a step of room. For 0 to 61 the step is 10: 0 / 10 - 0.5 rounds down to -1, giving -10, and 61 /
// 10 + 0.5 = 6.6 rounds up to 7, giving 70. Steps below 1 need one decimal.
TEST_F(Helpers, AxisGridStep)
{
    struct Case {
        double min, max, newMin, newMax;
        int16_t decimals;
    };
    const Case cases[] = {
        {0, 61, -10, 70, 0},        // step 10
        {0, 60, -5, 65, 0},         // exactly 60: step 5
        {12.3, 72.3, 5, 75, 0},     // a span that lands a hair off 60 counts as 60
        {0, 2.5, -0.5, 3, 1},       // step 0.5
        {10, 10, 9.9, 10.1, 1},     // span 0: step 0.1
        {12.3, 52.7, 5, 60, 0},
        {0, 100, -10, 110, 0},
        {0.3, 1.4, 0.2, 1.6, 1},    // step 0.2: 0.3 / 0.2 - 0.5 is exactly 1
        {-69.7, -68.3, -69.8, -68.2, 1},
        {3, 10, 2, 11, 0},          // span 7: step 1
        {0, 15, -2, 16, 0},         // step 2
    };
    for (const Case& c : cases) {
        double lo = c.min, hi = c.max;
        // -1 is no valid result, so an output that was never written shows up.
        int16_t decimals = -1;
        GetAxisGridStep(lo, hi, decimals);
        // Compared exactly, not within a tolerance: a limit such as 9.9 must be the very double
        // that the literal gives.
        EXPECT_EQ(lo, c.newMin) << c.min << ".." << c.max;
        EXPECT_EQ(hi, c.newMax) << c.min << ".." << c.max;
        EXPECT_EQ(decimals, c.decimals) << c.min << ".." << c.max;
    }
}

// Each check accepts its own kind only: a folder is no file and a file is no folder. An empty path
// is neither.
TEST_F(Helpers, FilesFoldersAndDecimalSeparator)
{
    const QString file = settingsDir.filePath("a.set");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(settingsDir.path()));
    EXPECT_FALSE(FileExists(settingsDir.filePath("missing.set")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FolderExists(settingsDir.path()));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(""));

    // Copies the current default locale, which is process-wide and has to be put back for later
    // tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GetDecimalSeparator(), ",");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(GetDecimalSeparator(), ".");
    QLocale::setDefault(previous);
}

TEST_F(Helpers, SelectAllAndTopMost)
{
    QLineEdit edit("30 MHz");
    // Clears any selection first, so that the selected text below can come only from the helper.
    edit.setSelection(0, 0);
    SelectAllText(&edit);
    EXPECT_EQ(edit.selectedText(), "30 MHz");
    QLabel label("x");
    SelectAllText(&label);  // no such properties: ignored
    SelectAllText(nullptr);

    // Qt hides a widget when its window flags are changed, so the helpers have to show it again.
    // That is why visibility is checked after both calls and the size after the first.
    QWidget splash;
    splash.setGeometry(40, 50, 200, 100);
    splash.show();
    MakeTopMost(&splash);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.geometry().size(), QSize(200, 100));
    MakeNotTopMost(&splash);
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash.isVisible());
}

// The count hook replaces the system's printer list. One printer gives true without a box; none
// gives false and one warning.
TEST_F(Helpers, PrinterCheck)
{
    SetPrinterCountForTests([] { return 1; });
    EXPECT_TRUE(PrinterInstalled());
    EXPECT_TRUE(boxes->shown.empty());

    SetPrinterCountForTests([] { return 0; });
    EXPECT_FALSE(PrinterInstalled());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "No printer is installed.");
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
    EXPECT_EQ(boxes->shown[0].title, ProgramErrorTitle());
    EXPECT_TRUE(ProgramErrorTitle().contains(" V"));

    // The language stays loaded; the next request simply no longer finds the entry, and the user
    // still gets a box with a text.
    lib->texts[2057].erase(11060);  // the missing-entry text then
    EXPECT_FALSE(PrinterInstalled());
    EXPECT_EQ(boxes->shown.back().text, "Missing language file entry ( Resource ID:11060 )");
}

TEST_F(Helpers, PrintingToAFileNeedsNoSystemPrinter)
{
    // Whatever printers the system lists (none on a build machine), the
    // print dialog offers a PDF file, so a report can always be printed.
    boxes->shown.clear();
    // No count hook is set here, so this runs the normal count. The result must not depend on the
    // machine.
    EXPECT_TRUE(PrinterInstalled());
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(Helpers, BrowseForFolder)
{
    QDir(settingsDir.path()).mkpath("Data/Old");
    QDir(settingsDir.path()).mkpath("Data/New");
    const QString start = settingsDir.filePath("Data/Old");
    QString shownDirectory, shownTitle;
    // Takes the place of showing the dialog: it notes how the dialog was set up, then picks a
    // folder and accepts. The chosen folder differs from the start folder, so returning the start
    // folder would be noticed.
    SetFolderDialogRunnerForTests([&](QFileDialog& dialog) {
        shownDirectory = dialog.directory().absolutePath();
        shownTitle = dialog.windowTitle();
        dialog.selectFile(settingsDir.filePath("Data/New"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(BrowseForFolder(start, nullptr, "Data folder"), QFileInfo(settingsDir.filePath("Data/New")).absoluteFilePath());
    EXPECT_EQ(shownDirectory, QFileInfo(settingsDir.filePath("Data")).absoluteFilePath());  // the start folder is selected in its parent
    EXPECT_EQ(shownTitle, "Data folder");

    // Cancelling gives an empty text, not the start folder. This also replaces the hook above,
    // which refers to locals of this test.
    SetFolderDialogRunnerForTests([](QFileDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(BrowseForFolder(start, nullptr, ""), "");
}

// A grid of three columns: widths 1000, 2000, 3000 twips, the second hidden.
struct WidthGrid : corvana::Grid {
    // Records the redraw switches in order, so that a test can check what encloses the width
    // changes.
    QStringList calls;
    void setRedraw(bool on) override
    {
        calls << (on ? "Redraw=True" : "Redraw=False");
        // Passes the switch on to the real grid, so Redraw() still reports the true state.
        corvana::Grid::setRedraw(on);
    }
    WidthGrid()
    {
        setName("gexPeakList");
        for (int w : {1000, 2000, 3000})
            Columns().Add("c").setWidth(w);
        // Columns count from 1, so this is the one 2000 wide.
        Columns().Item(2).setVisible(false);
    }
    std::vector<int> widths()
    {
        return {Columns().Item(1).Width(), Columns().Item(2).Width(), Columns().Item(3).Width()};
    }
};

// Widths are stored in a section named after the grid, under COL_ plus the column number counted
// from 1.
TEST_F(Helpers, GridWidthsRoundTripThroughTheSettingsFile)
{
    WidthGrid grid;
    SaveGridSettings(grid);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(modRegistry::ReadSetting("gexPeakList", "COL_1", "none"), "1000");
    EXPECT_EQ(modRegistry::ReadSetting("gexPeakList", "COL_2", "none"), "none");  // hidden: not saved
    EXPECT_EQ(modRegistry::ReadSetting("gexPeakList", "COL_3", "none"), "3000");

    WidthGrid other;
    // Differs from the saved widths, so a column that reads 1000 or 3000 afterwards was really
    // restored.
    for (int c = 1; c <= 3; ++c)
        other.Columns().Item(c).setWidth(500);
    modRegistry::WriteSetting("gexPeakList", "COL_2", "2500");  // a hidden column is not restored either
    other.calls.clear();
    LoadGridSettings(other);
    EXPECT_EQ(other.widths(), (std::vector<int>{1000, 500, 3000}));
    // Drawing must be off before the first width changes and on again after the last.
    EXPECT_EQ(other.calls.first(), "Redraw=False");
    EXPECT_EQ(other.calls.last(), "Redraw=True");
    EXPECT_TRUE(other.Redraw());

    // Halves round to even; a value that is no number keeps the width.
    modRegistry::WriteSetting("gexPeakList", "COL_1", "1234.5");
    modRegistry::WriteSetting("gexPeakList", "COL_3", "wide");
    // 1234.5 lies halfway and goes to the even 1234. Column 3 keeps the 3000 from the load before,
    // because "wide" is no number.
    LoadGridSettings(other);
    EXPECT_EQ(other.widths(), (std::vector<int>{1234, 500, 3000}));

    // A grid without a section keeps every width; a fixed-width column too.
    WidthGrid fresh;
    fresh.setName("gexFreqList");
    fresh.Columns().Item(3).setSizable(false);
    // A stored width exists for the third column, yet its fixed size wins and it stays at 3000.
    // The first has no key and keeps its width.
    modRegistry::WriteSetting("gexFreqList", "COL_3", "100");
    LoadGridSettings(fresh);
    EXPECT_EQ(fresh.widths(), (std::vector<int>{1000, 2000, 3000}));
}

// A grid whose name cannot be read.
struct BrokenGrid : WidthGrid {
    QString reason;
    // Makes both saving and loading fail as soon as they ask for the name of the section.
    QString Name() const override { throw corvana::CorvanaError(5, reason); }
};

TEST_F(Helpers, SaveGridSettingsShowsOnlyThisCallsFailure)
{
    BrokenGrid grid;
    grid.reason = "first failure";
    SaveGridSettings(grid);
    grid.reason = "second failure";
    SaveGridSettings(grid);
    // Two calls give two boxes, each with its own reason; text kept from the first failure would
    // appear in the second box.
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, "Function SaveGridSettings failed in Korbit.modGUIRoutines:\nfirst failure");
    EXPECT_EQ(boxes->shown[1].text, "Function SaveGridSettings failed in Korbit.modGUIRoutines:\nsecond failure");
    EXPECT_EQ(boxes->shown[1].icon(), corvana::vbExclamation);
    EXPECT_EQ(boxes->shown[1].title, ProgramErrorTitle());

    // Loading fails silently and still switches drawing back on.
    grid.calls.clear();
    LoadGridSettings(grid);
    EXPECT_EQ(boxes->shown.size(), 2u);
    EXPECT_TRUE(grid.Redraw());
    EXPECT_EQ(grid.widths(), (std::vector<int>{1000, 2000, 3000}));
}

} // namespace

// What a key types as the boxes' filters see it: focus and editing keys type
// nothing, so a filter that refuses unknown characters never swallows Tab.
TEST(TypedCharacter, KeysAndWhatTheyType)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QChar typed;
    };
    const Case cases[] = {
        {Qt::Key_5, Qt::NoModifier, "5", u'5'},
        {Qt::Key_Comma, Qt::NoModifier, ",", u','},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", QChar(8)},
        {Qt::Key_Return, Qt::NoModifier, "\r", QChar(13)},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", QChar(13)},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", QChar(27)},
        {Qt::Key_C, Qt::ControlModifier, "\x03", QChar(3)},
        {Qt::Key_Tab, Qt::NoModifier, "\t", QChar()},
        {Qt::Key_Backtab, Qt::ShiftModifier, "\t", QChar()},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", QChar()},
        {Qt::Key_Left, Qt::NoModifier, "", QChar()},
        {Qt::Key_A, Qt::NoModifier, "ab", QChar()},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(modUtility::TypedCharacter(event), c.typed) << c.key;
    }
}
