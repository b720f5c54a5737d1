#pragma once
// The frame every document window shares: what it does when it loads,
// becomes active, changes size and unloads, the refused drops, and the File,
// View, Help and Window menus that forward to the main window.  A window
// class derives from it, creates its menus, hands them to WireFrameMenus and
// calls FrameLoad at the end of its constructor and FrameActivate from
// the place it learns it became active (mdiScan calls Activated() when its
// sub-window becomes the current one).
#include "IDocumentWindow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

class QAction;
class QMenu;

namespace docwindow {

class IMainWindow;

// The minimum and default size of the editors, 5745 x 5235 twips.
inline constexpr int kEditorWidthPx = 5745 / 15;
inline constexpr int kEditorHeightPx = 5235 / 15;

// Reads Options/"MDI" as the document windows do: "True" (any letter case)
// or a number other than 0 is True; a missing, empty or other value False.
bool ReadMDIFlag();

// The frame's menu items a window has; any may be nullptr (not offered).
struct FrameMenus {
    QMenu* mnuFile = nullptr;      // the recently used items are kept at its end
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuViewOptions = nullptr;
    QAction* mnuViewToolbar = nullptr;
    QMenu* mnuHelp = nullptr;      // opening it captions mnuHelpAbout
    QAction* mnuHelpContents = nullptr;
    QAction* mnuHelpIndex = nullptr;
    QAction* mnuHelpSearch = nullptr;
    QAction* mnuHelpTechnicalSupport = nullptr;
    QAction* mnuHelpOnTheWeb = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QAction* mnuHelpSidebar = nullptr;
    QMenu* mnuWindow = nullptr;    // shown only with the MDI flag
    QAction* mnuWindowCascade = nullptr;
    QAction* mnuWindowTileHorizontally = nullptr;
    QAction* mnuWindowTileVertically = nullptr;
    QAction* mnuWindowArrangeIcons = nullptr;
};

class DocumentWindowBase : public QWidget, public virtual IDocumentWindow {
public:
    // The frame's behaviour differs by the kind of window.
    enum class FrameRole {
        Measurement,    // takes its assistant page when Data is set
        Editor,         // scan setup and table editors: page at load, editor size
        Report,         // borrows its source's page; only updates the toolbar
    };

    DocumentWindowBase(IMainWindow& main, int32_t docType, bool mdiChild, FrameRole role,
                       QWidget* parent = nullptr);
    ~DocumentWindowBase() override;

    // IDocumentWindow: what the frame answers for every window.
    QWidget* Widget() override { return this; }
    int32_t DocType() const override { return m_docType; }
    bool MDIChild() const override { return m_mdiChild; }
    cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override { return m_states; }
    int16_t AssistantIndex() const override { return m_assistantIndex; }
    QList<QMenu*> Menus() const override { return m_menus; }
    QString Caption() const override { return windowTitle(); }
    void UpdateMRUMenu(const QStringList& entries) override;

    IMainWindow& Main() const { return m_main; }
    // The window's copy of Options/"MDI", read at load.
    bool MDIFlag() const { return m_mdiFlag; }
    FrameRole Role() const { return m_role; }
    bool Unloaded() const { return m_unloaded; }

    // Step 2: the window became the active one.
    void Activated() { FrameActivate(); }

    // The recently used items now in the File menu (tests and the main window).
    QList<QAction*> MRUItems() const { return m_mruItems; }

protected:
    // Step 1.  states: the window's initial toolbar states by position.
    void FrameLoad(const std::array<int32_t, 29>& states);
    void FrameActivate();
    // The page index the window took or borrowed (measurement, report).
    void setAssistantIndex(int16_t index) { m_assistantIndex = index; }

    // Sets a button's state in the window's list (nothing after unload).
    void SetButtonState(const QString& key, int32_t state);

    // The window's menus, in menu-bar order, which Menus() gives the main
    // window; connects the frame items to the main window.
    void WireFrameMenus(const QList<QMenu*>& menus, const FrameMenus& items);

    // Hooks of the unload step, in this order.  FinishEdit: end an edit in
    // progress (table editors).  ReleaseObjects: drop the bound objects; the
    // frame has already detached Data() from the window.
    virtual void FinishEdit() {}
    virtual void ReleaseObjects() {}
    // The control layout after a resize; skipped while the window or the main
    // window is minimised; its errors are ignored.
    virtual void LayoutControls() {}
    // The window's own first step of every activation, before the frame's
    // (the table editors show their editor frame there).
    virtual void ActivateWindow() {}

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void captionHelpAbout();
    // The Window menu lists the open document windows below its commands,
    // a check mark on the one in front; refreshed each time it opens.
    void refreshWindowList();
    // View > Toolbar (the measurement window's re-applies, the others toggle).
    void mnuViewToolbar_Click();

    IMainWindow& m_main;
    int32_t m_docType;
    bool m_mdiChild;
    FrameRole m_role;
    bool m_mdiFlag = false;
    bool m_unloaded = false;
    int16_t m_assistantIndex = 0;
    cvdata::CvPtr<cvdata::ICvList> m_states;
    QList<QMenu*> m_menus;
    FrameMenus m_items;
    QPointer<QAction> m_mruSeparator;
    QPointer<QAction> m_mruAnchor;   // the item the recent files stand above; null: the menu's end
    QList<QAction*> m_mruItems;
    QList<QAction*> m_windowListItems;
};

} // namespace docwindow
