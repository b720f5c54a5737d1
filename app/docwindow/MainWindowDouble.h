#pragma once
// A main window for tests of document windows: real toolbar (the 29
// buttons), real View > Toolbar and Help > Sidebar checks, a real file dialog
// helper, report bar controls and status panels, the real toolbar routine;
// every other member records its call (in `calls`, e.g. "FileNew(0,1,0)")
// and answers what the test sets.
#include "IMainWindow.h"
#include "MainToolbar.h"

#include <CommonDialog.h>

#include <QList>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QToolBar;

namespace docwindow {

class MainWindowDouble : public QWidget, public IMainWindow {
public:
    explicit MainWindowDouble(QWidget* parent = nullptr);
    ~MainWindowDouble() override;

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

    bool FileNew(bool first, bool includeMeasurement, int32_t kind) override;
    bool FileOpen(const QVariant& index = {}, int32_t kind = 0, bool excludeMeasurement = false) override;
    void FileNewMeasurement(const QString& templateFile) override;
    bool FileSaveAs(int32_t kind, QString& fileName) override;
    void FileNewReport(IDocumentWindow* source, int32_t mode) override;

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

    QToolBar* tlbMenu() override { return m_toolbar; }
    QAction* mnuViewToolbar() override { return m_viewToolbar; }
    QAction* mnuHelpSidebar() override { return m_helpSidebar; }
    CommonDialog& dlgCommon() override { return *m_dialog; }
    QComboBox* cmbReport() override { return m_cmbReport; }
    QLabel* lblReport() override { return m_lblReport; }

    bool IsMinimized() const override { return minimized; }
    IDocumentWindow* ActiveForm() const override { return activeForm; }
    void Arrange(int arrangement) override;
    QSize ScaleSize() const override;
    QList<IDocumentWindow*> Forms() const override { return forms; }

    // What the test sets.
    IDocumentWindow* activeForm = nullptr;
    QList<IDocumentWindow*> forms;
    bool minimized = false;
    QSize scaleSize{800, 600};
    cvdata::CvPtr<cvdata::ICvReceiver> receiver;   // made on first use when empty
    bool receiverReachable = true;
    QString receiverStatusText;                    // handed back when not reachable
    bool fileSaveAsResult = true;
    QString fileSaveAsName;                        // the name a confirmed Save As gives
    bool fileNewResult = true;
    bool fileOpenResult = true;
    std::function<void(IDocumentWindow*, int32_t)> onFileNewReport;

    // What the double saw.
    QStringList calls;
    int16_t nextAssistantIndex = 1;
    int16_t selectedAssistant = -1;
    QList<int16_t> releasedAssistants;
    bool reportBarVisible = false;
    bool toolbarVisible = true;

private:
    QToolBar* m_toolbar;
    QAction* m_viewToolbar;
    QAction* m_helpSidebar;
    CommonDialog* m_dialog;
    QComboBox* m_cmbReport;
    QLabel* m_lblReport;
    cvdata::CvPtr<cvdata::ICvList> m_mainStates;
    bool m_toolbarEnabled = true;
    std::array<QString, 4> m_panelText;
    std::array<bool, 4> m_panelPicture{};
};

} // namespace docwindow
