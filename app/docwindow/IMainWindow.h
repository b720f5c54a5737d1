#pragma once
// What the document windows and their dialogs use of the main window
// (mdiScan implements it; tests use MainWindowDouble).  Windows hold it by
// reference, handed to them when the factory makes them.
#include <CvData.h>

#include <QString>
#include <QVariant>
#include <cstdint>

class CommonDialog;
class QAction;
class QComboBox;
class QLabel;
class QPixmap;
class QSize;
class QToolBar;

namespace docwindow {

class IDocumentWindow;
class IEventLogWriter;

class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The receiver object, created on first use and kept.
    virtual cvdata::CvPtr<cvdata::ICvReceiver> Receiver() = 0;
    // "OVL_ON" puts the overload picture into status panel 2, "OVL_OFF"
    // takes it away.
    virtual bool UpdateReceiverStatus(QString& text) = 0;

    // Status bar panels by index from 1: 1 progress text, 2 overload
    // picture, 3 receiver identity, 4 receiver state.
    virtual void setStatusPanelText(int index, const QString& text) = 0;
    virtual QString StatusPanelText(int index) const = 0;
    // Shows (true) or clears (false) the picture of a panel (panel 2: the
    // overload picture).
    virtual void setStatusPanelPicture(int index, bool shown) = 0;
    virtual bool StatusPanelPicture(int index) const = 0;

    // Assistant pages (index 0 is the main window's own page).
    virtual int16_t SetAssistant(int16_t kind) = 0;
    virtual void SelectAssistant(int16_t index) = 0;
    virtual void RefreshAssistant(int16_t index) = 0;
    virtual void ReleaseAssistant(int16_t index) = 0;
    virtual bool HelpSidebarVisible() const = 0;
    virtual void setHelpSidebarVisible(bool visible) = 0;

    virtual void RefreshMdiTab() = 0;

    // Documents.
    virtual bool FileNew(bool first, bool includeMeasurement, int32_t kind) = 0;
    // index: an empty QVariant for "no index" (the open dialog), else the
    // position of a recently used file.
    virtual bool FileOpen(const QVariant& index = {}, int32_t kind = 0, bool excludeMeasurement = false) = 0;
    virtual void FileNewMeasurement(const QString& templateFile) = 0;
    // The save dialog of the kind; on OK the chosen full path is in fileName.
    virtual bool FileSaveAs(int32_t kind, QString& fileName) = 0;
    // mode 0 shows the report, 1 prints and closes it, 2 saves and closes it.
    virtual void FileNewReport(IDocumentWindow* source, int32_t mode) = 0;

    // Commands of the main window's menus, run unchanged for the same items
    // of the document windows' menus.
    virtual void ViewOptions() = 0;
    virtual void mnuFileExit_Click() = 0;
    virtual void mnuHelpContents_Click() = 0;
    virtual void mnuHelpIndex_Click() = 0;
    virtual void mnuHelpSearch_Click() = 0;
    virtual void TechnicalSupport() = 0;
    virtual void OnTheWeb() = 0;
    virtual void mnuHelpAbout_Click() = 0;

    // Toolbar state: applies the active window's states (the main window's
    // own when it has none) and shows or hides the toolbar.
    virtual void UpdateToolbarButtons(bool visible) = 0;
    virtual bool ToolbarEnabled() const = 0;
    virtual void setToolbarEnabled(bool enabled) = 0;
    virtual cvdata::CvPtr<cvdata::ICvList> MDIToolBarButtons() const = 0;

    // Controls the windows read or set.
    virtual QToolBar* tlbMenu() = 0;
    virtual QAction* mnuViewToolbar() = 0;
    virtual QAction* mnuHelpSidebar() = 0;
    virtual CommonDialog& dlgCommon() = 0;
    virtual QComboBox* cmbReport() = 0;
    virtual QLabel* lblReport() = 0;

    // Forms runtime properties.
    virtual bool IsMinimized() const = 0;           // WindowState = 1
    virtual IDocumentWindow* ActiveForm() const = 0; // nullptr: none
    virtual void Arrange(int arrangement) = 0;       // 0 cascade, 1/2 tile h/v, 3 icons
    virtual QSize ScaleSize() const = 0;             // inner size of the MDI area, pixels
    // Every loaded document window, oldest first.
    virtual QList<IDocumentWindow*> Forms() const = 0;
};

// The shared command of the measurement, scan setup and table windows.
inline void NewMeasurement(IMainWindow& main) { main.FileNewMeasurement(QString()); }

} // namespace docwindow
