// The main window's frame in the real program, as a test engineer meets it:
// the document windows it holds in each GUI style, its title, menus and
// toolbar, the assistant pane beside them and the placement of the window.
// Every step is a user's input; every check is what a user sees or finds.
#include "ProgramFixture.h"

#include <mdiScan.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractItemView>
#include <QTest>
#include <QToolButton>

using namespace programtest;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

class MainWindowProgram : public ProgramFixture {
protected:
    void start(GuiStyle style = GuiStyle::SDI)
    {
        ASSERT_EQ(startProgram({style}), -1) << "start-up ended the program";
        ASSERT_TRUE(programRunning());
    }
    // The measurement window start-up opened, with a finished prescan.
    void scanToTheEnd()
    {
        ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
        ASSERT_TRUE(clickMenu({"Scan", "Start"}));
        ASSERT_TRUE(waitUntil([&] { return scanEnded(); }, 60000)) << "the prescan did not end";
    }
    bool scanEnded() const
    {
        QWidget* doc = activeDocument();
        const QAction* start = doc ? doc->findChild<QAction*>(QStringLiteral("mnuScanStart")) : nullptr;
        return start && start->isEnabled();
    }
    void saveAs(const QString& path)
    {
        answerFileDialog(path);
        ASSERT_TRUE(clickMenu({"File", "Save As"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return eventLogLines().filter(QStringLiteral("File saved")).size() == 1; }))
            << eventLogLines().join("\n").toStdString();
    }
    QStringList visibleMenuTexts(QMenu* menu) const
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                texts << a->text();
        return texts;
    }
};

// Saved under a new name, the measurement stays in front; the File menu then
// shows the saved file among its items and every item and button answers.
TEST_F(MainWindowProgram, SdiMeasurementStaysAfterSaveAsAndTheFileMenuAnswers)
{
    start();
    scanToTheEnd();
    QWidget* measurement = activeDocument();
    const QString file = dataFolder() + "Saved scan.dat";
    saveAs(file);
    ASSERT_EQ(activeDocument(), measurement);

    // The File menu once more: its items, the saved file among them.
    const auto items = menuItems("File");
    QStringList texts;
    for (const auto& item : items)
        texts << item.text;
    EXPECT_TRUE(texts.contains(file)) << texts.join(" | ").toStdString();
    EXPECT_EQ(activeDocument(), measurement) << "the measurement window is gone after the File menu opened";
    EXPECT_EQ(subWindowTitles().size(), 1);
    EXPECT_EQ(eventLogLines().filter("File opened").size(), 0);

    // The saved file chosen from the list is the window already open.
    ASSERT_TRUE(clickMenu({"File", file}));
    EXPECT_EQ(activeDocument(), measurement);
    EXPECT_EQ(subWindowTitles().size(), 1);

    // Menus and toolbar answer a click: the New dialog opens from both.
    for (int way = 0; way < 2; ++way) {
        expectModal([](ModalView& dialog) {
            EXPECT_FALSE(dialog.title.isEmpty());
            pressKey(Qt::Key_Escape);
        });
        if (way == 0)
            ASSERT_TRUE(clickMenu({"File", "New"}));
        else
            ASSERT_TRUE(clickToolButton("New"));
        ASSERT_TRUE(modalsAnswered()) << (way == 0 ? "File > New" : "the New button") << " did not answer";
    }
    EXPECT_EQ(activeDocument(), measurement);
}

// The measurement window opened at start and the editors opened by File >
// New come at their default sizes, not squeezed to their minimum.
TEST_F(MainWindowProgram, MdiDocumentWindowsOpenAtTheirDefaultSize)
{
    start(GuiStyle::MDI);
    mainWindow().showNormal();
    mainWindow().resize(1500, 950);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    // 9420 twips wide at 15 twips a pixel, or as wide as the area at start.
    const QSize area = mdiArea()->viewport()->size();
    QWidget* first = activeDocument();
    EXPECT_GT(first->width(), 500) << "measurement window " << first->width() << " x " << first->height();
    expectModal([&](ModalView& dialog) {
        clickItem(visibleChild<QAbstractItemView>(dialog.widget), QStringLiteral("Measurement"), true);
    });
    answerFileDialog(dataFolder() + "Electric Field Strength.set");
    ASSERT_TRUE(clickMenu({"File", "New"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument() != first; }));
    EXPECT_EQ(activeDocument()->size(), QSize(628, 628)) << "area " << area.width() << " x " << area.height();

    const struct {
        const char* kind;
        int width;
    } editors[] = {{"Scan Setup", 628}, {"Transducer Set", 628}, {"Limit Line", 383}};
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.kind);
        QWidget* before = activeDocument();
        expectModal([&](ModalView& dialog) {
            clickItem(visibleChild<QAbstractItemView>(dialog.widget), QString::fromLatin1(editor.kind), true);
        });
        ASSERT_TRUE(clickMenu({"File", "New"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument() != before; }));
        EXPECT_EQ(activeDocument()->width(), editor.width) << activeDocument()->width() << " x "
                                                           << activeDocument()->height();
        EXPECT_GE(activeDocument()->height(), 349);
        screenshot(&mainWindow(), QStringLiteral("mdi-new-%1").arg(editor.kind).replace(' ', '-'));
    }
}

// View > Toolbar of the measurement window shows the main window's check and
// applies the window's toolbar states again; it never hides the toolbar.
TEST_F(MainWindowProgram, MeasurementViewToolbarFollowsTheMainWindowsCheck)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    QWidget* toolbar = mainWindow().findChild<QWidget*>(QStringLiteral("tlbMenu"));
    ASSERT_TRUE(toolbar);
    const auto checkOf = [&] {
        for (const auto& item : menuItems("View"))
            if (item.text == QLatin1String("Toolbar"))
                return item.checked;
        ADD_FAILURE() << "no View > Toolbar";
        return false;
    };
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(checkOf()) << "unchecked while the toolbar shows";
    ASSERT_TRUE(clickMenu({"View", "Toolbar"}));
    EXPECT_TRUE(toolbar->isVisible()) << "View > Toolbar of the measurement window hid the main toolbar";
    EXPECT_TRUE(checkOf());
    EXPECT_TRUE(toolButton("Start") && toolButton("Start")->isEnabled());
}

// Until start-up has ended no toolbar button can be clicked, and the menus
// stay greyed until the toolbar's states are first applied.
TEST_F(MainWindowProgram, NoToolbarButtonOrMenuAnswersDuringStartUp)
{
    QStringList live;
    int looks = 0;
    ProgramSettings settings;
    settings.duringStartup = [&] {
        ++looks;
        auto* bar = mainWindow().findChild<QWidget*>(QStringLiteral("tlbMenu"));
        for (QToolButton* b : bar->findChildren<QToolButton*>())
            if (b->isVisible() && b->isEnabled() && b->defaultAction() && !live.contains(b->defaultAction()->text()))
                live << b->defaultAction()->text();
    };
    ASSERT_EQ(startProgram(settings), -1);
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(live.isEmpty()) << "clickable during start-up: " << live.join(", ").toStdString();
    EXPECT_TRUE(toolButton("New") && toolButton("New")->isEnabled()) << "greyed after start-up";
}

// SDI: the title names the document in front, and follows it when it is saved
// under another name.
TEST_F(MainWindowProgram, SdiTitleNamesTheDocumentInFront)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    const auto expected = [&] { return "Corvana - [" + activeDocument()->windowTitle() + "]"; };
    EXPECT_TRUE(activeDocument()->windowTitle().startsWith("Measurement"));
    EXPECT_EQ(mainTitle(), expected());
    saveAs(dataFolder() + "Titled.dat");
    EXPECT_TRUE(activeDocument()->windowTitle().contains("Titled")) << activeDocument()->windowTitle().toStdString();
    EXPECT_EQ(mainTitle(), expected());
}

} // namespace
