// The program's dialogs as a window manager (openbox) frames them: a title
// bar with a close button, never a minimise or maximise button, and the
// focus on the dialog.  Read from what the window manager says of each
// dialog's window on the X server (the actions its frame offers, the window
// it gave the focus to).
#include "ProgramFixture.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <XcbReply.h>

#include <cstdlib>
#include <vector>

using namespace programtest;

namespace {

xcb_connection_t* xConnection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A property of 32-bit values (atoms, windows) of a window.
std::vector<uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type)
{
    return corvana::xcb::property32(xConnection(), window, name, type);
}

// The actions the window manager offers on a window (minimise, maximise,
// close, ...), by their atom names; empty until it has framed the window.
QStringList offeredActions(QWidget* window)
{
    if (!xConnection() || !window || !window->internalWinId())
        return {};
    QStringList names;
    for (const uint32_t offered :
         property(xcb_window_t(window->internalWinId()), "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM)) {
        const auto name = corvana::xcb::own(
            xcb_get_atom_name_reply(xConnection(), xcb_get_atom_name(xConnection(), offered), nullptr));
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

// The window the window manager has given the focus to.
WId activeWindow()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xConnection())).data->root;
    const auto active = property(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? 0 : WId(active.front());
}

class DialogFrames : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run (CTest does)";
        ASSERT_TRUE(startWindowManager());
    }
    // Checks the frame of the dialog in front once the window manager has
    // framed it, keeps a picture of the screen, then lets `close` close it.
    void expectDialogFrame(const QString& dialog, std::function<void(ModalView&)> close)
    {
        expectModal([this, dialog, close](ModalView& view) {
            SCOPED_TRACE(dialog.toStdString());
            QStringList actions;
            EXPECT_TRUE(waitUntil([&] { return !(actions = offeredActions(view.widget)).isEmpty(); }, 20000))
                << "the window manager did not frame " << view.title.toStdString();
            for (const char* offered : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                        "_NET_WM_ACTION_MAXIMIZE_VERT"})
                EXPECT_FALSE(actions.contains(QLatin1String(offered)))
                    << view.title.toStdString() << " offers " << offered;
            EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << view.title.toStdString();
            // Framed as a dialog, it still takes the focus as it opens.
            EXPECT_TRUE(waitUntil([&] { return view.widget && activeWindow() == view.widget->internalWinId(); }))
                << view.title.toStdString() << " opened without the focus";
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QStringLiteral("/tmp/corvana-program-dialog-frame-%1-%2.png")
                    .arg(styleName(GetParam()), QString(dialog).replace(' ', '-')));
            close(view);
        });
    }
    static void escape(ModalView&) { pressKey(Qt::Key_Escape); }
};

// Every kind of dialog the program shows, opened as a user opens it: the
// main window's dialogs, a document window's, the file dialog and a box.
TEST_P(DialogFrames, DialogsOfferNeitherMinimiseNorMaximise)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    // A limit line that is no limit line: opening it shows a box.
    const QString damaged = dataFolder() + "Damaged.lim";
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no limit line\n");
    }
    const struct {
        const char* dialog;
        QStringList menu;
    } simple[] = {
        {"New", {"File", "New"}},
        {"Options", {"View", "Options"}},
        {"About", {"Help", "About Corvana"}},
        {"Technical Support", {"Help", "Technical Support"}},
        {"Page Setup", {"File", "Page Setup"}},
        {"Analyse Settings", {"Analyse", "Settings"}},
    };
    for (const auto& c : simple) {
        expectDialogFrame(QString::fromLatin1(c.dialog), escape);
        ASSERT_TRUE(clickMenu(c.menu)) << c.dialog;
        ASSERT_TRUE(modalsAnswered(30000)) << c.dialog;
    }

    // File > Open: the kind, the file dialog, the box of the damaged file.
    expectDialogFrame(QStringLiteral("Open"), [](ModalView& view) {
        clickItem(visibleChild<QAbstractItemView>(view.widget), QStringLiteral("Limit Line"), true);
    });
    expectDialogFrame(QStringLiteral("File dialog"), [damaged](ModalView&) {
        typeText(damaged);
        pressKey(Qt::Key_Return);
    });
    expectDialogFrame(QStringLiteral("Message box"), [](ModalView& view) {
        EXPECT_TRUE(view.text.contains(QStringLiteral("Damaged.lim"))) << view.text.toStdString();
        pressKey(Qt::Key_Return);
    });
    ASSERT_TRUE(clickMenu({"File", "Open"}));
    ASSERT_TRUE(modalsAnswered(60000));
}

INSTANTIATE_TEST_SUITE_P(Styles, DialogFrames, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
