// The document windows under a real window manager (openbox on the test's X
// server): each window fills the place the document area gives it (the
// whole area where it is maximised: a tab, SDI, a maximised MDI child), and
// the measurement's scan graph and peak list fill the window, at start, for
// later windows and after the main window is resized.
#include "ProgramFixture.h"

#include <mdiScan.h>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

#include <cstdlib>

using namespace programtest;

namespace {

// The main window's normal frame as an earlier run stored it.
const QRect kStored(100, 50, 1100, 760);

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class DocumentLayout : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run (CTest does)";
        ASSERT_TRUE(startWindowManager());
    }
    // What is wrong with the place of the document window in front and of
    // its panes, as a user sees it; empty when all fills.  A maximised
    // window covers the area; the window's contents cover its frame's
    // inside; a measurement's graph and peak list reach its right edge (the
    // graph stands above the list) and the list its bottom.
    QString misfit() const
    {
        QWidget* document = activeDocument();
        auto* sub = document ? qobject_cast<QMdiSubWindow*>(document->parentWidget()) : nullptr;
        if (!sub)
            return QStringLiteral("no document window in front");
        const QString name = document->windowTitle() + QStringLiteral(": ");
        const QRect area = mdiArea()->viewport()->rect();
        if (sub->isMaximized() && sub->geometry() != area)
            return name + QStringLiteral("maximised at %1 in an area of %2").arg(text(sub->geometry()), text(area));
        if (document->geometry() != sub->contentsRect())
            return name + QStringLiteral("contents at %1 in a frame whose inside is %2")
                              .arg(text(document->geometry()), text(sub->contentsRect()));
        constexpr int kSlack = 2;  // the layout's rounding from its own units
        const struct {
            const char* pane;
            bool toBottom;
        } panes[] = {{"daxChart", false}, {"gexPeakList", true}};
        for (const auto& [pane, toBottom] : panes) {
            const QWidget* widget = document->findChild<QWidget*>(QString::fromLatin1(pane));
            if (!widget)
                continue;
            const QRect at(widget->mapTo(document, QPoint(0, 0)), widget->size());
            const QRect inside = document->rect();
            if (!widget->isVisible() || std::abs(at.right() - inside.right()) > kSlack
                || (toBottom && std::abs(at.bottom() - inside.bottom()) > kSlack))
                return name + QStringLiteral("%1 at %2 in a window of %3").arg(pane, text(at), text(inside));
        }
        return {};
    }
    // Waits until the window in front fills its place (a layout can follow
    // a resize by a moment); a failure names what does not, and a picture
    // of the main window is kept to be looked at.
    void expectFills(const QString& step)
    {
        SCOPED_TRACE(step.toStdString());
        QString wrong;
        EXPECT_TRUE(waitUntil([&] { return (wrong = misfit()).isEmpty(); })) << wrong.toStdString();
        screenshot(&mainWindow(), QStringLiteral("document-layout-%1-%2").arg(styleName(GetParam()), step));
    }
};

// At start, with a second measurement in front of another kind of window,
// after the main window is resized, and for a measurement opened into the
// empty area: every window fills its place and the measurement's panes
// fill it.
TEST_P(DocumentLayout, DocumentsFillTheirWindows)
{
    const GuiStyle style = GetParam();
    // The default maximised start, with a normal place stored by a run
    // before.  (The public folder the program starts on is named first: the
    // settings' change log, written with them, goes into its data folder.)
    qputenv("PUBLIC", (tempRoot() + QStringLiteral("/Public")).toLocal8Bit());
    presetSetting("Window Settings", "State", "2");
    presetSetting("Window Settings", "MainLeft", QString::number(kStored.left()));
    presetSetting("Window Settings", "MainTop", QString::number(kStored.top()));
    presetSetting("Window Settings", "MainWidth", QString::number(kStored.width()));
    presetSetting("Window Settings", "MainHeight", QString::number(kStored.height()));
    ASSERT_EQ(startProgram({style}), -1);
    ASSERT_TRUE(waitUntil([&] { return !managedFrame(mainWindow()).isEmpty(); })) << "the main window got no frame";
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    expectFills(QStringLiteral("start"));
    if (style == GuiStyle::MDI) {
        auto* sub = qobject_cast<QMdiSubWindow*>(activeDocument()->parentWidget());
        // Its maximise button; clicked again where the first click did not
        // take (the X pointer's own moves can take the button's hover away).
        ASSERT_TRUE(waitUntil([&] {
            return sub->isMaximized() || (clickTitleBarButton(sub, QStyle::SC_TitleBarMaxButton)
                                          && waitUntil([&] { return sub->isMaximized(); }, 2000));
        }, 20000)) << "the measurement did not maximise";
        expectFills(QStringLiteral("maximised"));
    }

    ASSERT_TRUE(newDocument(QStringLiteral("Scan Setup")));
    expectFills(QStringLiteral("scan-setup"));
    ASSERT_NO_FATAL_FAILURE(newMeasurement("Conducted Emission.set"));
    expectFills(QStringLiteral("second-measurement"));

    // The main window restored to its stored place, then dragged larger by
    // its frame: the window manager gives it each size.
    mainWindow().showNormal();  // as the frame's Restore button asks the window manager
    // The window is the user's to resize once its stored place stands; the
    // place read from the screen can show it a moment before the program
    // has followed the window manager's last move there.
    ASSERT_TRUE(waitUntil([&] {
        return !mainWindow().isMaximized() && managedFrame(mainWindow()) == kStored
               && !mainWindow().placementPending();
    }, 30000)) << "the main window was not restored to its stored place";
    expectFills(QStringLiteral("restored"));
    const QSize larger = mainWindow().size() + QSize(200, 120);
    mainWindow().resize(larger);
    ASSERT_TRUE(waitUntil([&] { return mainWindow().size() == larger; }, 30000))
        << "the window manager did not resize the main window: " << mainWindow().width() << " x "
        << mainWindow().height();
    expectFills(QStringLiteral("resized"));

    // Every window closed, then a measurement alone in the area again and
    // an editor beside it.
    while (!subWindowTitles().isEmpty())
        ASSERT_TRUE(closeDocumentAndWait());
    ASSERT_NO_FATAL_FAILURE(newMeasurement("Electric Field Strength.set"));
    expectFills(QStringLiteral("measurement-alone"));
    ASSERT_TRUE(newDocument(QStringLiteral("Limit Line")));
    expectFills(QStringLiteral("limit-line"));
}

INSTANTIATE_TEST_SUITE_P(Styles, DocumentLayout, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
