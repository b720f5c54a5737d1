#pragma once
// The members every document window offers the main window.  The main
// window, the toolbar routine and the assistant pane reach the open windows
// only through this interface (and the measurement and report faces beside
// it); a window never includes the main window's own headers.
#include <CvData.h>

#include <QList>
#include <QString>
#include <cstdint>

class QAction;
class QMenu;
class QWidget;

namespace docwindow {

// Bits of a toolbar button state: 1 enabled, 2 visible (0 hidden, 2 greyed,
// 3 usable; 1 alone is hidden).
enum ToolbarButtonState : int32_t { tbsEnabled = 1, tbsVisible = 2 };

class IDocumentWindow {
public:
    virtual ~IDocumentWindow() = default;

    // The window itself (an MDI child of the main window).
    virtual QWidget* Widget() = 0;
    // The document kind the window edits (modUtility::DocType).
    virtual int32_t DocType() const = 0;
    // True for the MDI-style class of a kind (frmXMDI), false for the one of
    // the SDI and TMDI styles.  The report window answers true in every style.
    virtual bool MDIChild() const = 0;

    // The bound document.  Set binds the window (keeps the object, attaches
    // to it, fills the controls; the object held before is released); Get
    // gives it back.  The report window binds a measurement window instead
    // (IReportWindow::setSource) and answers nullptr here.
    virtual void setData(cvdata::CvPtr<cvdata::ICvDocument> document) = 0;
    virtual cvdata::CvPtr<cvdata::ICvDocument> Data() const = 0;

    // A main-toolbar click while this window is active; the window acts on
    // the button's key (modUtility::GetButtonKey).
    virtual void ToolBarButtonClick(QAction* button) = 0;
    // An item of a drop-down button's menu ("from Frequency", "from Pause").
    virtual void ToolBarButtonMenuClick(QAction* buttonMenu) = 0;
    // The window's state list (key = button key, value = state), or nullptr
    // once the window has released its objects on unload.
    virtual cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const = 0;
    // The index of the window's assistant page.
    virtual int16_t AssistantIndex() const = 0;
    // Unload's question for unsaved changes: sets cancel to true when the
    // user cancels or the save fails; never clears it.
    virtual void OkToUnload(bool& cancel) = 0;
    // The window's menus, which the main window's menu bar shows while the
    // window is active (empty: the main window's own menus stay).
    virtual QList<QMenu*> Menus() const = 0;
    // The window caption (the document tab shows the same text).
    virtual QString Caption() const = 0;
    // Keeps the recently-used-file items of the window's File menu equal to
    // the main window's list (display texts, most recent first).
    virtual void UpdateMRUMenu(const QStringList& entries) = 0;
};

} // namespace docwindow
