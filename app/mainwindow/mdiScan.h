#pragma once
// The main window: the MDI frame of the program over a QMdiArea.  It runs
// the start-up and the shut-down, owns the event log set-up, the receiver
// with its status panels, the creation and opening of every kind of
// document, the recently used files and the main toolbar, and offers the
// windows what they use of it (docwindow::IMainWindow).
#include "AssistantBrowser.h"
#include "EventLogSetup.h"
#include "MRUFiles.h"
#include "StartupLogic.h"

#include <IMainWindow.h>

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class CommonDialog;
class QComboBox;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QToolBar;
class QUrl;
class frmHelp;
class frmOptions;
class frmSplash;

namespace docwindow { class IMeasurementWindow; }


class mdiScan : public QMainWindow, public docwindow::IMainWindow {
public:
    explicit mdiScan(QWidget* parent = nullptr);
    ~mdiScan() override;

    // Start-up with the command line (Qt's remaining arguments joined by one
    // blank).  Returns -1 when the program runs on, else the exit status of
    // a start that could not go on (a box has told why).
    int Startup(const QString& commandLine);
    // The stored frame is still being placed as the window manager frames,
    // restores or moves the window; the window is the user's once it stands.
    bool placementPending() const { return m_placementPending; }

    // --- docwindow::IMainWindow ---
    cvdata::CvPtr<cvdata::ICvReceiver> Receiver() override;
    bool UpdateReceiverStatus(QString& text) override;
    void setStatusPanelText(int index, const QString& text) override;
    QString StatusPanelText(int index) const override;
    void setStatusPanelPicture(int index, bool shown) override;
    bool StatusPanelPicture(int index) const override;

    int16_t SetAssistant(int16_t kind) override;
    void SelectAssistant(int16_t index) override;
    void RefreshAssistant(int16_t index) override;
    void ReleaseAssistant(int16_t index) override;
    bool HelpSidebarVisible() const override;
    void setHelpSidebarVisible(bool visible) override;

    void RefreshMdiTab() override;
    // The title: the program's, and in SDI the document's caption in brackets.
    void RefreshTitle();

    bool FileNew(bool first, bool includeMeasurement, int32_t kind) override;
    bool FileOpen(const QVariant& index = {}, int32_t kind = 0, bool excludeMeasurement = false) override;
    void FileNewMeasurement(const QString& templateFile) override;
    bool FileSaveAs(int32_t kind, QString& fileName) override;
    void FileNewReport(docwindow::IDocumentWindow* source, int32_t mode) override;

    void ViewOptions() override;
    void mnuFileExit_Click() override;
    void mnuHelpContents_Click() override;
    void mnuHelpIndex_Click() override;
    void mnuHelpSearch_Click() override;
    void TechnicalSupport() override;
    void OnTheWeb() override;
    void mnuHelpAbout_Click() override;

    void UpdateToolbarButtons(bool visible) override;
    bool ToolbarEnabled() const override { return m_toolbarEnabled; }
    void setToolbarEnabled(bool enabled) override;
    cvdata::CvPtr<cvdata::ICvList> MDIToolBarButtons() const override { return m_mainStates; }

    QToolBar* tlbMenu() override { return m_tlbMenu; }
    QAction* mnuViewToolbar() override { return m_mnuViewToolbar; }
    QAction* mnuHelpSidebar() override { return m_mnuHelpSidebar; }
    CommonDialog& dlgCommon() override { return *m_dlgCommon; }
    QComboBox* cmbReport() override { return m_cmbReport; }
    QLabel* lblReport() override { return m_lblReport; }

    bool IsMinimized() const override { return isMinimized(); }
    docwindow::IDocumentWindow* ActiveForm() const override;
    void Arrange(int arrangement) override;
    QSize ScaleSize() const override;
    QList<docwindow::IDocumentWindow*> Forms() const override;

    // --- documents ---
    // Opens any file by its extension; false when nothing was opened.
    bool OpenFile(const QString& fileName);
    bool OpenCommandLineFile(const QString& text);
    void OpenDefaultMeasurement();
    void FileNewScanSetup();
    void FileNewTable(int32_t kind);  // frequency list, limit line, transducer factor or set
    const modUtility::MRUFiles& MRU() const { return m_mru; }
    void AddMRUFile(const QString& fileName);
    void RemoveMRUFile(int index);
    void UpdateMRUMenu();
    int32_t LastKind() const { return m_lastKind; }

    // --- state others read ---
    modUtility::GuiStyle Style() const { return m_style; }
    bool MDIFlag() const { return m_style == modUtility::GuiStyle::MDI; }
    bool StartingUp() const { return m_startingUp; }
    bool AssistantPageLoaded() const { return m_assistantPageLoaded; }
    void setAssistantPageLoaded(bool loaded) { m_assistantPageLoaded = loaded; }
    int16_t CurrentAssistant() const { return m_currentAssistant; }
    int32_t LanguageId() const { return m_languageId; }
    QString HelpFolder() const { return m_helpFolder; }
    QMdiArea* MdiArea() const { return m_mdiArea; }
    QMenu* mnuFile() const { return m_mnuFile; }
    QWidget* fraReport() const { return m_fraReport; }
    // The report bar shares the toolbar strip; its action says whether it shows.
    bool ReportBarVisible() const;
    // The event log object (nullptr before start-up set it up).
    _EventLog* EventLogObject() const;
    // A second instance that handed its request over ends without shut-down.
    void setEndAtOnce(bool on) { m_endAtOnce = on; }

    // --- seams for tests and the program ---
    // Ends the process after shut-down (the program: QCoreApplication::exit).
    std::function<void(int)> endProcess;
    // The New dialog: returns the chosen kind (0 cancelled).
    std::function<int32_t(bool open, int32_t preselect, bool includeMeasurement)> chooseKind;
    // Makes the receiver object on first use (empty: the data component's).
    std::function<cvdata::CvPtr<cvdata::ICvReceiver>()> makeReceiver;
    // An execute request of a second instance (its command line); by default
    // OnExecute.  The link has acknowledged it before it gets here.
    std::function<void(const QString&)> executeHandler;
    void ExecuteRequest(const QString& request)
    {
        if (executeHandler)
            executeHandler(request);
    }
    // Opens the command line's file, unless a report window is active.
    void OnExecute(const QString& request);
    // The active document window is a report window.
    bool ReportWindowActive() const;
    // Runs the options dialog modally (tests answer it instead).
    std::function<void(frmOptions&)> runOptions;
    // Runs the about box and the support dialog modally (tests answer them instead).
    std::function<void(QDialog&)> runDialog;
    // Hands an address to the system browser (tests record it instead).
    std::function<void(const QUrl&)> openExternal;
    // Bound of the wait for the first measurement's assistant page, seconds.
    double defaultMeasurementWaitSeconds = 10;

    // --- frame ---
    QToolBar* tlbHelp() const { return m_tlbHelp; }
    QWidget* picAssistant() const { return m_picAssistant; }
    // --- assistant pane ---
    // The state word's bits.
    enum : int32_t { AssistantInUse = 1, AssistantCanGoForward = 2, AssistantCanGoBack = 4 };
    QToolBar* tlbAssistant() const { return m_tlbAssistant; }
    // The element at an index (nullptr when there is none).
    assistant::AssistantBrowser* wbrAssistant(int index) const { return m_wbrAssistant.value(index); }
    int AssistantCount() const { return int(m_wbrAssistant.size()); }
    // The page whose clicks the main window handles (nullptr when none).
    assistant::AssistantBrowser* mobjAssistant() const { return m_mobjAssistant; }
    // A click on the current page, its element chain innermost first;
    // false cancels the click's own action (a command ran).
    bool mobjAssistant_onclick(const std::vector<assistant::ChainLink>& chain);
    // The pane toolbar's buttons, by key.
    void tlbAssistant_ButtonClick(const QString& key);
    QPushButton* cmdReport(int index) const { return index >= 0 && index < 3 ? m_cmdReport[index] : nullptr; }
    // The help window at the topic of a context id.
    void ShowHelpTopic(int32_t id);
    frmHelp* HelpWindow();
    // The opening of the Help menu (the About item's caption).
    void mnuHelp_Click();
    // The help toolbar at the right end of the main toolbar's strip.
    void ArrangeToolbars();
    // Dialogs keep Ctrl+Tab and Ctrl+Shift+Tab for their section tabs.
    void WatchSectionTabKeys();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildUi();
    void buildMenus();
    void buildFrame();
    void buildAssistant();
    void layoutAssistant();
    void assistantDocumentComplete(assistant::AssistantBrowser* element);
    void goBackWhileCan();
    bool runMeasurementCommand(const QString& id);
    void ShowHelpSidebar(QAction* button);
    void cmbReport_Click(int index);
    void cmdReport_Click(int index);
    bool overFreeClientArea(const QPoint& position) const;
    bool judgeDrag(QDropEvent* event);
    void refreshMenuBar();
    void onSubWindowActivated(QMdiSubWindow* window);
    int32_t SetLanguage(QString& message);
    void ShutDown();
    void startupStepsBeforeShow();
    // Places the window by its outer frame (left, top, width, height).
    void placeFrame(const QRect& outer);
    // Places the stored frame again once the window is normal and its frame
    // is known (see m_placementPending).
    void followPlacement();
    // The frame around the window as the window manager has drawn it.
    QMargins currentFrame() const;
    void runShownStep(const std::function<void()>& step);
    void showStartupError(const QString& text);

    // Documents.
    bool sdiRuleGivesUp();
    docwindow::IDocumentWindow* createWindow(int32_t kind);
    void closeFailedWindow(docwindow::IDocumentWindow* window);
    // A new or opened window in front, with the keyboard focus.
    void showInFront(docwindow::IDocumentWindow* form);
    // The sub-window's own default size (the size it opened with), kept for Cascade.
    static constexpr const char* kDefaultSizeProperty = "defaultSize";
    // A new MDI-style window's place: cascaded from the one that was in front.
    void placeCascaded(QMdiSubWindow* sub, QMdiSubWindow* previous);
    void openFileOfKind(int32_t kind, const QString& fileName);
    void showDataFailure(const std::exception& error);
    int32_t askKind(bool open, int32_t preselect, bool includeMeasurement);
    // Step 2 of a new report: the pane at the measurement's page, Home greyed.
    void locateForReport();

    // Receiver.
    void flashStatus(const QStringList& texts, bool connected);

    modUtility::GuiStyle m_style = modUtility::GuiStyle::SDI;
    cvdata::CvPtr<cvdata::ICvReceiver> m_receiver;
    int32_t m_lastKind = 0;
    double m_startTime = 0;
    bool m_startingUp = false;
    bool m_assistantPageLoaded = false;
    int16_t m_currentAssistant = 0;
    QToolBar* m_tlbAssistant = nullptr;
    QList<assistant::AssistantBrowser*> m_wbrAssistant;
    QPointer<assistant::AssistantBrowser> m_mobjAssistant;
    int32_t m_languageId = 2057;
    QString m_helpFolder;
    bool m_endAtOnce = false;
    bool m_shutDown = false;
    bool m_toolbarEnabled = false;
    bool m_toolbarVisible = true;
    cvdata::CvPtr<cvdata::ICvList> m_mainStates;
    modUtility::MRUFiles m_mru;
    std::shared_ptr<modUtility::QuilletEventLogWriter> m_eventLog;

    QMdiArea* m_mdiArea = nullptr;
    QToolBar* m_tlbMenu = nullptr;
    QWidget* m_fraReport = nullptr;
    QAction* m_fraReportAction = nullptr;
    QComboBox* m_cmbReport = nullptr;
    QLabel* m_lblReport = nullptr;
    QPushButton* m_cmdReport[3] = {};
    QToolBar* m_tlbHelp = nullptr;
    QAction* m_tlbHelpButton = nullptr;
    QWidget* m_picAssistant = nullptr;
    frmHelp* m_frmHelp = nullptr;
    CommonDialog* m_dlgCommon = nullptr;
    QMenu* m_mnuFile = nullptr;
    QMenu* m_mnuView = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QAction* m_mnuFileSep3 = nullptr;
    QAction* m_mnuFileExit = nullptr;
    QList<QAction*> m_mnuFileMRU;
    QAction* m_mnuViewToolbar = nullptr;
    QAction* m_mnuHelpSidebar = nullptr;
    QAction* m_mnuHelpAbout = nullptr;
    QLabel* m_panels[4] = {};
    QPixmap m_flash[3];
    bool m_panelPicture[4] = {};
    QPointer<frmSplash> m_splash;
    QRect m_placedFrame;
    // The stored frame still waits for the window manager's frame (or for
    // its normal state) to show on the screen where it was placed; how often
    // it was placed again in the normal state.
    bool m_placementPending = false;
    int m_placementTries = 0;
    // The frame's sides and place last read while the window was maximised.
    QMargins m_maximisedMargins;
    QRect m_maximisedFrame;
    QWidget* m_tlbHelpSpacer = nullptr;
    QObject* m_sectionTabKeys = nullptr;
};
