// The program under a real window manager (openbox on the test's X server),
// where frames matter: the stored place of the main window over several
// runs with a Restore between, and where the help window opens.
#include "ProgramFixture.h"

#include <WindowFrame.h>
#include <frmHelp.h>
#include <mdiScan.h>
#include <modRegistry.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QWindow>

using namespace programtest;

namespace {

class UnderWindowManager : public ProgramFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run (CTest does)";
        ASSERT_TRUE(startWindowManager());
    }
    // The window manager has framed the main window.
    bool framed() const
    {
        return mainWindow().windowHandle() && !mainWindow().windowHandle()->frameMargins().isNull();
    }
    // The window manager shows the window restored, not maximised.
    static bool managerShowsNormal(const QWidget& window)
    {
        return window.windowHandle() && corvana::managerMaximised(*window.windowHandle()) == false;
    }
    QRect storedFrame() const
    {
        const auto read = [](const char* key) {
            return modRegistry::ReadSetting("Window Settings", key, {}).toInt();
        };
        return QRect(read("MainLeft"), read("MainTop"), read("MainWidth"), read("MainHeight"));
    }
};

// Start, Restore (the window manager's, when the window starts maximised),
// File > Exit and start again: the frame stands where it was stored, the
// title bar on the screen, and is stored again unchanged, run after run.
// In the second run File > Exit follows at once, before the window manager
// may have shown the frame restored or the program placed it.
TEST_F(UnderWindowManager, StoredFrameRoundTripsOverRuns)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const struct {
        const char* start;
        const char* state;
        QRect stored;     // empty: nothing stored yet
        QRect expected;
    } cases[] = {
        // The normal frame is the whole screen, where the maximised frame
        // stands too: only the window manager's state tells them apart.
        {"the default maximised start", "2", {}, QRect(QPoint(0, 0), screen)},
        {"maximised with a stored normal place", "2", QRect(100, 50, 900, 600), QRect(100, 50, 900, 600)},
        {"normal", "0", QRect(100, 50, 900, 600), QRect(100, 50, 900, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        if (c.stored.isValid()) {
            presetSetting("Window Settings", "MainLeft", QString::number(c.stored.left()));
            presetSetting("Window Settings", "MainTop", QString::number(c.stored.top()));
            presetSetting("Window Settings", "MainWidth", QString::number(c.stored.width()));
            presetSetting("Window Settings", "MainHeight", QString::number(c.stored.height()));
        } else {
            for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"})
                presetSetting("Window Settings", key, {});
        }
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            presetSetting("Window Settings", "State", c.state);
            ASSERT_EQ(startProgram({GuiStyle::MDI}), -1);
            ASSERT_TRUE(waitUntil([&] { return framed(); })) << "the main window got no frame";
            if (mainWindow().isMaximized())
                mainWindow().showNormal();  // as the frame's Restore button asks the window manager
            if (run != 2) {
                // The window manager answers in its own time: on a loaded
                // machine a Restore and its frame can take seconds.  The
                // frame is the one the screen shows (the program's own idea
                // of it can lag), in the window manager's normal state.
                EXPECT_TRUE(waitUntil([&] {
                    return !mainWindow().isMaximized() && managerShowsNormal(mainWindow())
                           && managedFrame(mainWindow()) == c.expected;
                }, 30000)) << "frame at " << managedFrame(mainWindow()).x() << ", " << managedFrame(mainWindow()).y()
                    << " " << managedFrame(mainWindow()).width() << " x " << managedFrame(mainWindow()).height()
                    << (managerShowsNormal(mainWindow()) ? "" : ", maximised");
                screenshot(&mainWindow(), QStringLiteral("restored-run-%1").arg(run));
            }
            ASSERT_TRUE(clickMenu({"File", "Exit"}));
            ASSERT_TRUE(waitUntil([&] { return endStatus() >= 0; }));
            EXPECT_EQ(storedFrame(), c.expected);
            endProgram();
        }
    }
}

// The help window opens over the main window, not at the screen's corner
// where the window manager puts a window that asks for no place.
TEST_F(UnderWindowManager, HelpOpensOverTheMainWindow)
{
    presetSetting("Window Settings", "State", "0");
    presetSetting("Window Settings", "MainLeft", "500");
    presetSetting("Window Settings", "MainTop", "300");
    presetSetting("Window Settings", "MainWidth", "1000");
    presetSetting("Window Settings", "MainHeight", "650");
    ASSERT_EQ(startProgram({GuiStyle::MDI}), -1);
    ASSERT_TRUE(waitUntil([&] { return framed(); }));
    ASSERT_TRUE(clickMenu({"Help", "Contents"}));
    QWidget* help = mainWindow().HelpWindow();
    ASSERT_TRUE(waitUntil([&] { return help->isVisible() && !help->windowHandle()->frameMargins().isNull(); }));
    QGuiApplication::primaryScreen()->grabWindow(0).save("/tmp/corvana-program-help-window.png");
    EXPECT_TRUE(mainWindow().frameGeometry().contains(help->frameGeometry().center()))
        << "help at " << help->frameGeometry().x() << ", " << help->frameGeometry().y();
}

class UnderWindowManagerInStyle : public UnderWindowManager, public ::testing::WithParamInterface<GuiStyle> {};

// Several windows: a limit line opened by its path typed into the file
// dialog (the dialog's completion list shows under the name as it is
// typed), its Title edited and saved, then File > New of a transducer set.
// Each new window comes to the front with the focus, round after round.
TEST_P(UnderWindowManagerInStyle, NewWindowsAfterTheFileDialogTakeTheFocus)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_TRUE(waitUntil([&] { return framed(); }));
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; }));
    const auto expectInFrontWithFocus = [&](QWidget* window) {
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_TRUE(sub);
        EXPECT_TRUE(waitUntil([&] {
            const QWidget* focus = QApplication::focusWidget();
            return mainWindow().isActiveWindow() && mdiArea()->currentSubWindow() == sub && focus
                   && sub->isAncestorOf(focus);
        })) << window->windowTitle().toStdString() << " opened without the focus; main window active "
            << mainWindow().isActiveWindow() << ", in front "
            << (mdiArea()->currentSubWindow() ? mdiArea()->currentSubWindow()->windowTitle().toStdString() : "none");
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const QString file = dataFolder() + QStringLiteral("Saved %1.lim").arg(round);
        ASSERT_TRUE(QFile::copy(dataFolder() + "EN 55032 Class B QP.lim", file));
        expectModal([](ModalView& dialog) {
            clickItem(visibleChild<QAbstractItemView>(dialog.widget), QStringLiteral("Limit Line"), true);
        });
        answerFileDialog(file);
        ASSERT_TRUE(clickMenu({"File", "Open"}));
        ASSERT_TRUE(modalsAnswered());
        QWidget* limitLine = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            limitLine = activeDocument();
            return limitLine && limitLine->windowTitle().contains(QStringLiteral("Saved %1").arg(round));
        }));
        expectInFrontWithFocus(limitLine);

        auto* title = limitLine->findChild<QLineEdit*>(QStringLiteral("txtTitle"));
        ASSERT_TRUE(title);
        click(title);
        ASSERT_TRUE(waitUntil([&] { return title->hasFocus(); }));
        typeText(QStringLiteral(" %1").arg(round));
        const QByteArray before = fileBytes(file);
        ASSERT_TRUE(clickMenu({"File", "Save"}));
        ASSERT_TRUE(waitUntil([&] { return fileBytes(file) != before; }));

        QWidget* transducers = newDocument(QStringLiteral("Transducer Set"));
        ASSERT_TRUE(transducers);
        expectInFrontWithFocus(transducers);
        screenshot(&mainWindow(), QStringLiteral("new-after-save-%1-%2").arg(styleName(GetParam())).arg(round));
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, UnderWindowManagerInStyle,
                         ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

// MDI with the window in front maximised (and so every window of the area):
// each arrangement of the Window menu restores them all, each drawn whole
// in its frame inside the area, none left maximised at a smaller size, and
// the window in front stays in front with the keyboard.  The window
// manager's focus changes come while the windows are restored.
class ArrangementUnderWindowManager : public UnderWindowManager, public ::testing::WithParamInterface<const char*> {};

TEST_P(ArrangementUnderWindowManager, RestoresMaximisedWindowsWhole)
{
    const QString arrangement = GetParam();
    ASSERT_EQ(startProgram({GuiStyle::MDI}), -1);
    ASSERT_TRUE(waitUntil([&] { return framed() && activeDocument() != nullptr; }));
    // The measurement maximised, then a frequency list, which opens maximised.
    QMdiSubWindow* measurement = mdiArea()->currentSubWindow();
    ASSERT_TRUE(measurement);
    ASSERT_TRUE(clickTitleBarButton(measurement, QStyle::SC_TitleBarMaxButton));
    ASSERT_TRUE(waitUntil([&] { return measurement->isMaximized(); }));
    ASSERT_TRUE(newDocument(QStringLiteral("Frequency List")));
    QMdiSubWindow* inFront = mdiArea()->currentSubWindow();
    ASSERT_TRUE(inFront && inFront != measurement);
    ASSERT_TRUE(waitUntil([&] { return inFront->isMaximized(); }));
    ASSERT_TRUE(clickMenu({"Window", arrangement}));
    const QRect area(QPoint(0, 0), mdiArea()->viewport()->size());
    const auto settled = [&] {
        const auto windows = mdiArea()->subWindowList();
        return mdiArea()->currentSubWindow() == inFront && std::none_of(windows.begin(), windows.end(), [](auto* w) {
                   return w->isMaximized();
               });
    };
    waitUntil(settled, 3000);
    screenshot(&mainWindow(), QStringLiteral("maximised-then-%1").arg(arrangement).replace(' ', '-'));
    for (QMdiSubWindow* w : mdiArea()->subWindowList()) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_FALSE(w->isMaximized()) << "still maximised, at " << w->width() << " x " << w->height();
        EXPECT_TRUE(area.contains(w->geometry()));
        // Drawn in its frame: the document lies below the frame's title bar.
        EXPECT_GT(w->widget()->y(), 0) << "drawn without its frame";
    }
    EXPECT_EQ(mdiArea()->currentSubWindow(), inFront)
        << "in front: "
        << (mdiArea()->currentSubWindow() ? mdiArea()->currentSubWindow()->windowTitle().toStdString() : "none");
    const QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && inFront->isAncestorOf(focus)) << "the keyboard is elsewhere";
}

INSTANTIATE_TEST_SUITE_P(Window, ArrangementUnderWindowManager,
                         ::testing::Values("Cascade", "Tile Horizontally", "Tile Vertically"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString(info.param).remove(' ').toStdString();
                         });

} // namespace
