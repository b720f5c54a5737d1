// Several document windows in the main window's area, as a user meets them:
// new and opened windows and Print Preview while the window in front is
// maximised, Window > Cascade and the tiles with minimised windows beside
// them, the Window menu's list of windows, the assistant pane's edge while
// the window narrows, Ctrl+Tab inside a dialog and the SDI system menu.
// Every step is a user's input; every check is what a user sees.
#include "ProgramFixture.h"

#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>

using namespace programtest;

namespace {

class WindowArrangement : public ProgramFixture {
protected:
    void startMdi(QSize size = {1400, 900})
    {
        ASSERT_EQ(startProgram({GuiStyle::MDI}), -1);
        mainWindow().showNormal();
        mainWindow().resize(size);
        ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    }
    QRect area() const { return QRect(QPoint(0, 0), mdiArea()->viewport()->size()); }
    QMdiSubWindow* front() const { return mdiArea()->currentSubWindow(); }
    QList<QMdiSubWindow*> windows() const { return mdiArea()->subWindowList(QMdiArea::CreationOrder); }
    static QString name(const QMdiSubWindow* w) { return w->windowTitle(); }

    // What a user sees of every window in the area: a maximised one fills
    // it, a normal one lies inside it at no less than its smallest size.
    void expectWindowsWhole(const QString& when)
    {
        SCOPED_TRACE(when.toStdString());
        for (QMdiSubWindow* w : windows()) {
            if (!w->isVisible() || w->isMinimized())
                continue;
            const QRect g = w->geometry();
            if (w->isMaximized()) {
                EXPECT_EQ(g, area()) << name(w).toStdString() << " is maximised but drawn at " << g.x() << ", "
                                     << g.y() << " " << g.width() << " x " << g.height();
            } else {
                EXPECT_TRUE(area().contains(g)) << name(w).toStdString() << " at " << g.x() << ", " << g.y() << " "
                                                << g.width() << " x " << g.height();
                // The document inside its frame, at no less than its own minimum.
                const QSize shown = w->widget()->size();
                const QSize least = w->widget()->minimumSize().expandedTo(w->widget()->minimumSizeHint());
                EXPECT_TRUE(shown.width() >= least.width() && shown.height() >= least.height())
                    << name(w).toStdString() << " squeezed to " << shown.width() << " x " << shown.height();
            }
        }
    }
    // The window a user opened last is in front and has the keyboard.
    void expectInFrontWithFocus(const QString& kind)
    {
        ASSERT_TRUE(front());
        EXPECT_TRUE(name(front()).startsWith(kind)) << "in front: " << name(front()).toStdString();
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && front()->isAncestorOf(focus))
            << "the keyboard is with " << (focus ? focus->objectName().toStdString() : std::string("nobody"));
    }
    QWidget* openFile(const QString& kind, const QString& file)
    {
        const QMdiSubWindow* before = front();
        expectModal([kind](ModalView& dialog) {
            EXPECT_TRUE(clickItem(visibleChild<QAbstractItemView>(dialog.widget), kind));
        });
        answerFileDialog(dataFolder() + file);
        if (!clickMenu({"File", "Open"}) || !modalsAnswered())
            return nullptr;
        if (!waitUntil([&] { return front() && front() != before; })) {
            ADD_FAILURE() << "no window opened for " << file.toStdString();
            return nullptr;
        }
        return front()->widget();
    }
    QWidget* newMeasurement()
    {
        const QMdiSubWindow* before = front();
        expectModal([](ModalView& dialog) {
            EXPECT_TRUE(clickItem(visibleChild<QAbstractItemView>(dialog.widget), "Measurement"));
        });
        answerFileDialog(dataFolder() + "Electric Field Strength.set");
        if (!clickMenu({"File", "New"}) || !modalsAnswered())
            return nullptr;
        if (!waitUntil([&] { return front() && front() != before && mainWindow().ToolbarEnabled(); })) {
            ADD_FAILURE() << "no new measurement";
            return nullptr;
        }
        return front()->widget();
    }
    QWidget* printPreview()
    {
        if (!clickMenu({"File", "Print Preview"}))
            return nullptr;
        if (!waitUntil([&] {
                return activeDocument() && activeDocument()->objectName() == "frmReport" && mainWindow().ReportBarVisible()
                       && mainWindow().ToolbarEnabled();
            })) {
            ADD_FAILURE() << "no report in front";
            return nullptr;
        }
        return activeDocument();
    }
    bool maximiseFront()
    {
        if (!clickTitleBarButton(front(), QStyle::SC_TitleBarMaxButton))
            return false;
        return waitUntil([&] { return front()->isMaximized(); });
    }
};

// With the window in front maximised, whatever comes next comes up
// maximised and fills the area, over no window drawn broken beside it; the
// title names it.  Print Preview fills the area too.
TEST_F(WindowArrangement, WindowsOpenedWhileOneIsMaximisedFillTheArea)
{
    startMdi();
    ASSERT_TRUE(maximiseFront());
    const struct {
        const char* step;
        std::function<QWidget*()> open;
    } steps[] = {
        {"File > New > Frequency List", [&] { return newDocument("Frequency List"); }},
        {"File > Open a limit line", [&] { return openFile("Limit Line", "EN 55032 Class B QP.lim"); }},
        {"File > New > Scan Setup", [&] { return newDocument("Scan Setup"); }},
        {"File > New > Measurement", [&] { return newMeasurement(); }},
        {"File > Print Preview", [&] { return printPreview(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        QWidget* opened = step.open();
        ASSERT_TRUE(opened);
        ASSERT_TRUE(waitUntil([&] { return front() && front()->widget() == opened && front()->isMaximized(); }))
            << name(front()).toStdString() << " is not maximised";
        EXPECT_EQ(front()->geometry(), area());
        expectWindowsWhole(step.step);
        EXPECT_TRUE(mainTitle().endsWith("[" + opened->windowTitle() + "]")) << mainTitle().toStdString();
        screenshot(&mainWindow(), QString("maximised-then-%1").arg(step.step).replace(QRegularExpression("\\W+"), "-"));
    }
}

// Cascade keeps every window at the size it opened with, each a title bar's
// height below and right of the one before, the window in front last.
TEST_F(WindowArrangement, CascadeKeepsTheSizesWindowsOpenedWith)
{
    startMdi();
    QMap<QMdiSubWindow*, QSize> opened{{front(), front()->size()}};
    for (const char* kind : {"Scan Setup", "Frequency List", "Transducer Set"}) {
        ASSERT_TRUE(newDocument(kind));
        opened[front()] = front()->size();
    }
    QMdiSubWindow* inFront = front();
    ASSERT_TRUE(clickMenu({"Window", "Tile Vertically"}));
    ASSERT_TRUE(clickMenu({"Window", "Cascade"}));
    screenshot(&mainWindow(), "cascade");
    expectWindowsWhole("cascade");
    const int step = inFront->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, inFront);
    EXPECT_EQ(front(), inFront);
    QList<QPoint> corners;
    for (QMdiSubWindow* w : windows()) {
        EXPECT_EQ(w->size(), opened.value(w)) << name(w).toStdString();
        corners << w->pos();
    }
    std::sort(corners.begin(), corners.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); });
    for (int i = 0; i < corners.size(); ++i)
        EXPECT_EQ(corners[i], QPoint(i * step, i * step));
    EXPECT_EQ(inFront->pos(), corners.last());
}

// Tiles leave the minimised windows' icons free and, with five windows,
// keep every tile at its window's smallest size without overlapping.
TEST_F(WindowArrangement, TilesLeaveTheIconsFreeAndDoNotOverlap)
{
    startMdi({1800, 1050});
    for (const char* kind : {"Scan Setup", "Frequency List", "Limit Line", "Transducer Factor", "Transducer Set"})
        ASSERT_TRUE(newDocument(kind));
    QMdiSubWindow* icon = front();
    ASSERT_TRUE(clickTitleBarButton(icon, QStyle::SC_TitleBarMinButton));
    ASSERT_TRUE(waitUntil([&] { return icon->isMinimized(); }));
    for (const char* tile : {"Tile Horizontally", "Tile Vertically"}) {
        SCOPED_TRACE(tile);
        ASSERT_TRUE(clickMenu({"Window", tile}));
        screenshot(&mainWindow(), QString(tile).replace(' ', '-'));
        expectWindowsWhole(tile);
        QList<QMdiSubWindow*> tiles;
        for (QMdiSubWindow* w : windows())
            if (w != icon)
                tiles << w;
        ASSERT_EQ(tiles.size(), 5);
        EXPECT_TRUE(area().contains(icon->geometry()));
        for (int i = 0; i < tiles.size(); ++i) {
            EXPECT_FALSE(tiles[i]->isMinimized());
            EXPECT_FALSE(tiles[i]->geometry().intersects(icon->geometry()))
                << name(tiles[i]).toStdString() << " covers the icon of " << name(icon).toStdString();
            for (int j = i + 1; j < tiles.size(); ++j)
                EXPECT_FALSE(tiles[i]->geometry().intersects(tiles[j]->geometry()))
                    << name(tiles[i]).toStdString() << " overlaps " << name(tiles[j]).toStdString();
        }
    }
}

// The Window menu of the measurement and of an editor lists the open
// windows, the one in front checked; choosing one brings it to the front,
// restored from its icon.
TEST_F(WindowArrangement, WindowMenuListsTheWindowsAndBringsOneBack)
{
    startMdi();
    const QString measurement = name(front());
    ASSERT_TRUE(newDocument("Scan Setup"));
    QMdiSubWindow* setup = front();
    ASSERT_TRUE(clickTitleBarButton(setup, QStyle::SC_TitleBarMinButton));
    ASSERT_TRUE(waitUntil([&] { return setup->isMinimized(); }));
    ASSERT_TRUE(activateDocument(measurement));

    std::vector<std::pair<QString, bool>> listed;
    for (const auto& item : menuItems("Window"))
        listed.emplace_back(item.text, item.checked);
    const std::vector<std::pair<QString, bool>> expected{{"Tile Horizontally", false}, {"Tile Vertically", false},
                                                         {"Cascade", false},           {"Arrange Icons", false},
                                                         {"1 " + measurement, true},  {"2 Scan Setup 1", false}};
    EXPECT_EQ(listed, expected);

    ASSERT_TRUE(clickMenu({"Window", "2 Scan Setup 1"}));
    ASSERT_TRUE(waitUntil([&] { return front() == setup; }));
    EXPECT_FALSE(setup->isMinimized());
    expectWindowsWhole("the scan setup chosen");

    // From the editor's own Window menu back to the measurement.
    ASSERT_TRUE(clickMenu({"Window", "1 " + measurement}));
    ASSERT_TRUE(waitUntil([&] { return front() && name(front()) == measurement; }));
}

// Narrowed below the pane's width rule, the window keeps the pane at its
// right edge and the area beside it: no empty strip between.
TEST_F(WindowArrangement, NarrowingKeepsThePaneAtTheRightEdge)
{
    startMdi({1600, 800});
    QWidget* pane = mainWindow().picAssistant();
    auto* split = qobject_cast<QSplitter*>(mainWindow().centralWidget());
    ASSERT_TRUE(split);
    for (const int width : {690, 660, 640, 1000, 650}) {
        SCOPED_TRACE(width);
        mainWindow().resize(width, 800);
        ASSERT_TRUE(waitUntil([&] { return mainWindow().width() == width; }));
        const int paneRight = pane->mapTo(&mainWindow(), QPoint(pane->width(), 0)).x();
        EXPECT_EQ(paneRight, split->mapTo(&mainWindow(), QPoint(split->width(), 0)).x());
        EXPECT_EQ(mdiArea()->width() + split->handleWidth() + pane->width(), split->width())
            << "area " << mdiArea()->width() << ", pane " << pane->width();
    }
}

// A modal dialog keeps Ctrl+Tab while one of its lists is dropped down: the
// documents behind it do not switch.
TEST_F(WindowArrangement, CtrlTabInADialogWithAListOpenLeavesTheDocuments)
{
    ASSERT_EQ(startProgram({GuiStyle::TMDI}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    const QString measurement = name(front());
    ASSERT_TRUE(newDocument("Scan Setup"));
    ASSERT_TRUE(activateDocument(measurement));
    QString behind;
    expectModal([&](ModalView& dialog) {
        auto* list = dialog.widget->findChild<QComboBox*>("cmbSearchMode");
        ASSERT_TRUE(list);
        click(list);
        ASSERT_TRUE(waitUntil([&] { return list->view()->isVisible(); }));
        pressKey(Qt::Key_Tab, Qt::ControlModifier);
        QTest::qWait(50);
        behind = name(front());
        pressKey(Qt::Key_Escape);
        waitUntil([&] { return !list->view()->isVisible(); });
        clickButton(dialog.widget, "Cancel");
    });
    ASSERT_TRUE(clickMenu({"Analyse", "Settings"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_EQ(behind, measurement);
    EXPECT_EQ(name(front()), measurement);
}

// SDI: the document restored from the menu bar's system menu shows at the
// size it opened with, not squeezed to its smallest.
TEST_F(WindowArrangement, SdiDocumentRestoredFromTheSystemMenuKeepsItsSize)
{
    ASSERT_EQ(startProgram({GuiStyle::SDI}), -1);
    mainWindow().showNormal();
    mainWindow().resize(1400, 900);
    // A measurement made in the window's size: it opens as wide as its design.
    ASSERT_TRUE(newMeasurement());
    ASSERT_TRUE(waitUntil([&] { return front()->isMaximized(); }));
    QWidget* icon = mainWindow().menuBar()->cornerWidget(Qt::TopLeftCorner);
    ASSERT_TRUE(icon && icon->isVisible()) << "no system menu at the menu bar's left end";
    click(icon);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* restore = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().remove('&').startsWith("Restore"))
            restore = a;
    ASSERT_TRUE(restore && restore->isEnabled());
    click(menu, menu->actionGeometry(restore).center());
    ASSERT_TRUE(waitUntil([&] { return !front()->isMaximized(); }));
    screenshot(&mainWindow(), "sdi-restored");
    // The measurement window's own size: 9420 twips each way.
    EXPECT_EQ(activeDocument()->size(), QSize(628, 628));
    expectWindowsWhole("restored");
}

// A new window opened while a limit line's Title box holds the keyboard
// comes to the front with it, as every new or opened window.
TEST_F(WindowArrangement, NewAndOpenedWindowsComeToTheFrontWithTheFocus)
{
    startMdi();
    ASSERT_TRUE(newDocument("Scan Setup"));
    QWidget* limit = newDocument("Limit Line");
    ASSERT_TRUE(limit);
    auto* title = limit->findChild<QLineEdit*>("txtTitle");
    ASSERT_TRUE(title && title->isVisible());
    click(title);
    typeText("Class B");
    ASSERT_TRUE(newDocument("Transducer Set"));
    expectInFrontWithFocus("Transducer Set");
    ASSERT_TRUE(openFile("Frequency List", "Demo frequencies.pkl"));
    expectInFrontWithFocus("Frequency List - Demo frequencies");
    ASSERT_TRUE(newMeasurement());
    expectInFrontWithFocus("Measurement");
}

} // namespace
