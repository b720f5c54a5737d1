// The main window's frame in the real program, as a test engineer meets it:
// the document windows it holds in each GUI style, its title, menus and
// toolbar, the assistant pane beside them and the placement of the window.
// Every step is a user's input; every check is what a user sees or finds.
#include "ProgramFixture.h"

#include <AssistantBrowser.h>
#include <mdiScan.h>
#include <modRegistry.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractItemView>
#include <QTabBar>
#include <QTabWidget>
#include <QLabel>
#include <QStyle>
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
    void scanToTheEnd() { ASSERT_TRUE(runPrescan()); }
    void saveAs(const QString& path)
    {
        answerFileDialog(path);
        ASSERT_TRUE(clickMenu({"File", "Save As"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return eventLogLines().filter(QStringLiteral("File saved")).size() == 1; }))
            << eventLogLines().join("\n").toStdString();
    }
    // The assistant page a user sees: the element in front of the pane.
    assistant::AssistantBrowser* pageInFront() const
    {
        QWidget* pane = mainWindow().picAssistant();
        QWidget* under = pane->childAt(pane->width() / 2, pane->height() / 2);
        while (under && !dynamic_cast<assistant::AssistantBrowser*>(under))
            under = under->parentWidget();
        return dynamic_cast<assistant::AssistantBrowser*>(under);
    }
    QString pageText() const
    {
        auto* page = pageInFront();
        return page ? page->toPlainText() : QString();
    }
    QWidget* paneButton(const char* key) const
    {
        for (QAction* a : mainWindow().tlbAssistant()->actions())
            if (a->property("key").toString() == QLatin1String(key))
                return mainWindow().tlbAssistant()->widgetForAction(a);
        return nullptr;
    }
    // A click on a line of the page in front, found by its text.
    bool clickPageLine(const QString& text)
    {
        auto* page = pageInFront();
        if (!page)
            return false;
        const QTextCursor found = page->document()->find(text);
        if (found.isNull()) {
            ADD_FAILURE() << "no \"" << text.toStdString() << "\" on the page: " << page->toPlainText().toStdString();
            return false;
        }
        QTextCursor at(found);
        at.setPosition(found.selectionStart() + 2);
        click(page->viewport(), page->cursorRect(at).center());
        return true;
    }
    // Settings written before the program starts (its folders already set).
    void presetting(const char* section, const char* key, const QString& value)
    {
        presetSetting(section, key, value);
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
    EXPECT_GT(first->width(), 450) << "measurement window " << first->width() << " x " << first->height();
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
        // Cascaded from the window in front: wholly inside the area.
        const QRect frame = mdiArea()->currentSubWindow()->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), mdiArea()->viewport()->size()).contains(frame))
            << frame.x() << ", " << frame.y() << " " << frame.width() << " x " << frame.height();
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

// The main page says, each time it comes to the front, whether a measurement
// window is in front and whether one was saved, also after these changed.
TEST_F(MainWindowProgram, MainPageTellsTheStateEachTimeItChanges)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    ASSERT_TRUE(paneButton("Home"));
    click(paneButton("Home"));
    ASSERT_TRUE(waitUntil([&] { return pageText().startsWith("Corvana basics"); })) << pageText().toStdString();
    EXPECT_TRUE(pageText().contains("A measurement window is in front.")) << pageText().toStdString();
    EXPECT_FALSE(pageText().contains("No measurement window is in front."));
    EXPECT_TRUE(pageText().contains("No measurement has been saved yet."));

    saveAs(dataFolder() + "Told.dat");
    click(paneButton("Home"));
    ASSERT_TRUE(waitUntil([&] { return pageText().startsWith("Corvana basics"); }));
    EXPECT_TRUE(pageText().contains("A measurement was saved last time.")) << pageText().toStdString();
    EXPECT_TRUE(pageText().contains("Reopen the measurement saved last"));
    EXPECT_FALSE(pageText().contains("No measurement has been saved yet."));

    // SDI: a limit line opened takes the measurement's place.
    expectModal([](ModalView& dialog) {
        clickItem(visibleChild<QAbstractItemView>(dialog.widget), QStringLiteral("Limit Line"), true);
    });
    answerFileDialog(dataFolder() + "EN 55032 Class B QP.lim");
    ASSERT_TRUE(clickMenu({"File", "Open"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().contains("Class B"); }));
    click(paneButton("Home"));
    ASSERT_TRUE(waitUntil([&] { return pageText().startsWith("Corvana basics"); }));
    EXPECT_TRUE(pageText().contains("No measurement window is in front.")) << pageText().toStdString();
    EXPECT_FALSE(pageText().contains("A measurement window is in front."));
}

// Print Preview shows the report beside the measurement's own page, with
// Home greyed, whichever page was in front before.
TEST_F(MainWindowProgram, PrintPreviewShowsTheMeasurementsPage)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    click(paneButton("Home"));
    ASSERT_TRUE(waitUntil([&] { return pageText().startsWith("Corvana basics"); }));
    ASSERT_TRUE(clickMenu({"File", "Print Preview"}));
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->objectName() == "frmReport"; }));
    EXPECT_TRUE(pageText().startsWith("Measurement")) << pageText().left(60).toStdString();
    EXPECT_FALSE(paneButton("Home")->isEnabled());
}

// Window > Tile Horizontally stacks the windows at full width, Tile
// Vertically puts them side by side at full height, Arrange Icons lines the
// minimised ones up along the bottom.
TEST_F(MainWindowProgram, MdiWindowArrangements)
{
    start(GuiStyle::MDI);
    mainWindow().showNormal();
    mainWindow().resize(1400, 900);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    expectModal([](ModalView& dialog) {
        clickItem(visibleChild<QAbstractItemView>(dialog.widget), QStringLiteral("Scan Setup"), true);
    });
    ASSERT_TRUE(clickMenu({"File", "New"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return mdiArea()->subWindowList().size() == 2; }));
    const QSize area = mdiArea()->viewport()->size();
    const auto frames = [&] { return mdiArea()->subWindowList(QMdiArea::CreationOrder); };

    ASSERT_TRUE(clickMenu({"Window", "Tile Horizontally"}));
    for (QMdiSubWindow* w : frames())
        EXPECT_EQ(w->geometry().width(), area.width()) << w->windowTitle().toStdString();
    EXPECT_EQ(frames()[0]->geometry().left(), frames()[1]->geometry().left());
    EXPECT_NE(frames()[0]->geometry().top(), frames()[1]->geometry().top());
    EXPECT_EQ(frames()[0]->height() + frames()[1]->height(), area.height());

    ASSERT_TRUE(clickMenu({"Window", "Tile Vertically"}));
    for (QMdiSubWindow* w : frames())
        EXPECT_EQ(w->geometry().height(), area.height()) << w->windowTitle().toStdString();
    EXPECT_EQ(frames()[0]->geometry().top(), frames()[1]->geometry().top());
    EXPECT_NE(frames()[0]->geometry().left(), frames()[1]->geometry().left());
    EXPECT_EQ(frames()[0]->width() + frames()[1]->width(), area.width());
    screenshot(&mainWindow(), "mdi-tiled-vertically");

    // Both minimised, moved apart, then lined up again.
    for (QMdiSubWindow* w : frames()) {
        w->showMinimized();
        w->move(300, 200);
    }
    mdiArea()->setActiveSubWindow(frames()[0]);
    ASSERT_TRUE(clickMenu({"Window", "Arrange Icons"}));
    int left = 0;
    for (QMdiSubWindow* w : frames()) {
        EXPECT_EQ(w->geometry().bottom(), area.height() - 1) << w->windowTitle().toStdString();
        EXPECT_EQ(w->geometry().left(), left);
        left += w->width();
    }
}

// A restored main window is placed by its outer frame, the title bar on the
// screen, and its frame is what shut-down stores.
TEST_F(MainWindowProgram, TheNormalWindowIsPlacedAndStoredByItsFrame)
{
    presetting("Window Settings", "State", "0");
    for (const char* key : {"MainLeft", "MainTop"})
        presetting("Window Settings", key, "0");
    presetting("Window Settings", "MainWidth", "760");
    presetting("Window Settings", "MainHeight", "560");
    start();
    EXPECT_EQ(mainWindow().frameGeometry(), QRect(0, 0, 760, 560)) << "client at " << mainWindow().geometry().x()
                                                                      << ", " << mainWindow().geometry().y();
    mainWindow().move(40, 30);
    QTest::qWait(20);
    const QRect frame = mainWindow().frameGeometry();
    ASSERT_TRUE(clickMenu({"File", "Exit"}));
    ASSERT_TRUE(waitUntil([&] { return endStatus() >= 0; }));
    EXPECT_EQ(modRegistry::ReadSetting("Window Settings", "MainLeft", {}), QString::number(frame.left()));
    EXPECT_EQ(modRegistry::ReadSetting("Window Settings", "MainTop", {}), QString::number(frame.top()));
    EXPECT_EQ(modRegistry::ReadSetting("Window Settings", "MainWidth", {}), "760");
    EXPECT_EQ(modRegistry::ReadSetting("Window Settings", "MainHeight", {}), "560");
}

// The pane is 4500 twips (300 px) wide from a main window of 10440 twips on,
// the width less 5925 twips below; the help button stands at the strip's end.
TEST_F(MainWindowProgram, PaneWidthFollowsTheWindowAndTheHelpButtonStandsAtTheEnd)
{
    start();
    mainWindow().showNormal();
    for (const int width : {1600, 700, 680, 640}) {
        mainWindow().resize(width, 800);
        QTest::qWait(20);
        const int outer = mainWindow().frameGeometry().width() * 15;
        const int pane = outer >= 10440 ? 300 : (outer - 5925) / 15;
        EXPECT_EQ(mainWindow().picAssistant()->width(), pane) << "main window " << width;
        QWidget* help = toolButton("Hide the assistant");
        ASSERT_TRUE(help && help->isVisible()) << "no help button at " << width;
        const int right = help->mapTo(&mainWindow(), QPoint(help->width(), 0)).x();
        EXPECT_GE(right, mainWindow().width() - 12) << "help button ends at " << right << " of " << width;
    }
    screenshot(&mainWindow(), "pane-width");
}

// The measurement saved last, reopened from the main page after its file
// went, is told as gone, and the recently used list keeps its entries.
TEST_F(MainWindowProgram, ReopeningAMeasurementWhoseFileWentSaysSo)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    const QString file = dataFolder() + "Gone.dat";
    saveAs(file);
    ASSERT_TRUE(QFile::remove(file));
    click(paneButton("Home"));
    ASSERT_TRUE(waitUntil([&] { return pageText().startsWith("Corvana basics"); }));
    ModalView told;
    answerModal("OK", &told);
    ASSERT_TRUE(clickPageLine("Reopen the measurement saved last"));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(told.text.contains(file)) << told.text.toStdString();
    EXPECT_FALSE(told.text.contains("removed from the list")) << told.text.toStdString();
    QStringList texts;
    for (const auto& item : menuItems("File"))
        texts << item.text;
    EXPECT_TRUE(texts.contains(file)) << texts.join(" | ").toStdString();
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the section tabs of a dialog opened from
// a document window, as they do outside the program.
TEST_F(MainWindowProgram, CtrlTabTurnsTheTabsOfAnalyseSettings)
{
    start(GuiStyle::MDI);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    std::vector<int> shown;
    expectModal([&](ModalView& dialog) {
        auto* tabs = visibleChild<QTabWidget>(dialog.widget);
        ASSERT_TRUE(tabs);
        shown.push_back(tabs->currentIndex());
        pressKey(Qt::Key_Tab, Qt::ControlModifier);
        shown.push_back(tabs->currentIndex());
        pressKey(Qt::Key_Tab, Qt::ControlModifier);
        shown.push_back(tabs->currentIndex());
        pressKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        shown.push_back(tabs->currentIndex());
        clickButton(dialog.widget, "Cancel");
    });
    ASSERT_TRUE(clickMenu({"Analyse", "Settings"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(mdiArea()->subWindowList().size(), 1);
}

// The program's windows, its dialogs and About show the program's own icon.
TEST_F(MainWindowProgram, WindowsDialogsAndAboutShowTheProgramIcon)
{
    start();
    const QIcon icon = mainWindow().windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage picture = icon.pixmap(32, 32).toImage();
    const QImage stock = mainWindow().style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32).toImage();
    EXPECT_NE(picture, stock);
    QImage shown;
    QImage dialogIcon;
    expectModal([&](ModalView& box) {
        if (auto* label = box.widget->findChild<QLabel*>(QStringLiteral("picIcon")))
            shown = label->pixmap().toImage();
        dialogIcon = box.widget->windowIcon().pixmap(32, 32).toImage();
        clickButton(box.widget, "OK");
    });
    ASSERT_TRUE(clickMenu({"Help", "About Corvana"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_EQ(shown, picture) << "About shows another picture";
    EXPECT_EQ(dialogIcon, picture);
    screenshot(&mainWindow(), "icon");
    icon.pixmap(128, 128).save("/tmp/corvana-program-icon-128.png");
}

// Two documents in each style, looked at: SDI keeps one document window, so
// its second is the measurement's report.  Captions, legends and tabs whole.
class TwoDocuments : public MainWindowProgram, public ::testing::WithParamInterface<GuiStyle> {};

TEST_P(TwoDocuments, ShowWholeCaptionsAndTabs)
{
    start(GetParam());
    mainWindow().showNormal();
    mainWindow().resize(1400, 900);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    QWidget* measurement = activeDocument();
    if (GetParam() == GuiStyle::SDI) {
        ASSERT_TRUE(clickMenu({"File", "Print Preview"}));
        ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument() != measurement; }));
    } else {
        expectModal([](ModalView& dialog) {
            clickItem(visibleChild<QAbstractItemView>(dialog.widget), QStringLiteral("Scan Setup"), true);
        });
        ASSERT_TRUE(clickMenu({"File", "New"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument() != measurement; }));
    }
    EXPECT_EQ(mdiArea()->subWindowList().size(), 2);
    if (GetParam() == GuiStyle::TMDI) {
        // The area's own tabs (the scan setup has section tabs of its own).
        EXPECT_EQ(tabTexts(), subWindowTitles());
    }
    if (GetParam() == GuiStyle::MDI) {
        ASSERT_TRUE(clickMenu({"Window", "Tile Vertically"}));
    }
    QTest::qWait(100);
    screenshot(&mainWindow(), "two-documents-" + styleName(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Style, TwoDocuments, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
