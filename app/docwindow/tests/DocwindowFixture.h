/*
 * Provides a concrete window that records what the frame asks of it, so tests can check calls
 * without a real editor. The constructor builds the menus, hands them to the frame and loads it
 * with the table editor's button states. From then on the overrides append keys to lists or raise
 * counters, which tests read directly as public members. Data enters through setData and is read
 * back through Data.
 */
#pragma once
// Pieces the tests of the document-window frame share: the window tests'
// fixture, and a small document window built on the frame.
#include "DocumentWindowBase.h"
#include "MainWindowDouble.h"
#include "WindowTestFixture.h"

#include <CvFactory.h>

#include <QMenu>

namespace docwindow::testing {

// A temporary settings folder with English loaded, and recording services.
using SettingsFolder = WindowTest;

// A limit-line-like editor with the frame's menus.
class FixtureWindow : public DocumentWindowBase {
public:
    FixtureWindow(IMainWindow& main, bool mdiChild, FrameRole role = FrameRole::Editor, QWidget* parent = nullptr)
        : DocumentWindowBase(main, 5, mdiChild, role, parent)
    {
        // The window is parent of the four menus, and each menu owns the actions it adds, so
        // nothing here needs deleting by hand.
        auto* file = new QMenu(QStringLiteral("File"), this);
        auto* view = new QMenu(QStringLiteral("View"), this);
        auto* help = new QMenu(QStringLiteral("Help"), this);
        auto* window = new QMenu(QStringLiteral("Window"), this);
        items.mnuFile = file;
        items.mnuFileNew = file->addAction(QStringLiteral("New"));
        items.mnuFileOpen = file->addAction(QStringLiteral("Open"));
        items.mnuFileExit = file->addAction(QStringLiteral("Exit"));
        items.mnuViewOptions = view->addAction(QStringLiteral("Options"));
        items.mnuViewToolbar = view->addAction(QStringLiteral("Toolbar"));
        items.mnuHelp = help;
        items.mnuHelpContents = help->addAction(QStringLiteral("Contents"));
        items.mnuHelpIndex = help->addAction(QStringLiteral("Index"));
        items.mnuHelpSearch = help->addAction(QStringLiteral("Search"));
        items.mnuHelpTechnicalSupport = help->addAction(QStringLiteral("Support"));
        items.mnuHelpOnTheWeb = help->addAction(QStringLiteral("Web"));
        items.mnuHelpAbout = help->addAction(QStringLiteral("About"));
        items.mnuHelpSidebar = help->addAction(QStringLiteral("Sidebar"));
        items.mnuWindow = window;
        items.mnuWindowCascade = window->addAction(QStringLiteral("Cascade"));
        items.mnuWindowTileHorizontally = window->addAction(QStringLiteral("Tile H"));
        items.mnuWindowTileVertically = window->addAction(QStringLiteral("Tile V"));
        items.mnuWindowArrangeIcons = window->addAction(QStringLiteral("Icons"));
        WireFrameMenus({file, view, help, window}, items);
        // Comes after the wiring, so the frame loads with its menus in place. The members are
        // already initialised when this body runs, so a counter raised during loading starts from
        // 0. Overrides of a class derived from this one are not yet in force here.
        FrameLoad(TableEditorToolbarStates());
    }

    void setData(cvdata::CvPtr<cvdata::ICvDocument> document) override
    {
        // The new document is attached before the old one is detached, so setting the same
        // document twice never leaves it without an attachment in between. An empty pointer is
        // allowed and just clears the window.
        if (document)
            document->Attach();
        if (m_document)
            m_document->Detach();
        m_document = std::move(document);
    }
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return m_document; }
    // Records the key as text, in click order; a button without the property would add an empty
    // string.
    void ToolBarButtonClick(QAction* button) override { clicked << button->property("key").toString(); }
    void ToolBarButtonMenuClick(QAction* item) override { menuClicked << item->property("key").toString(); }
    void OkToUnload(bool& cancel) override
    {
        ++okToUnloadCalls;
        // Only ever raises the flag: a cancel that is already true on entry stays true even when
        // refuseUnload is off.
        if (refuseUnload)
            cancel = true;
    }

    using DocumentWindowBase::SetButtonState;

    FrameMenus items;
    QStringList clicked;
    QStringList menuClicked;
    bool refuseUnload = false;
    int okToUnloadCalls = 0;
    int finishEditCalls = 0;
    int releaseCalls = 0;
    int layoutCalls = 0;

protected:
    void FinishEdit() override { ++finishEditCalls; }
    void ReleaseObjects() override
    {
        ++releaseCalls;
        m_document.reset();
    }
    void LayoutControls() override { ++layoutCalls; }

private:
    cvdata::CvPtr<cvdata::ICvDocument> m_document;
};

} // namespace docwindow::testing
