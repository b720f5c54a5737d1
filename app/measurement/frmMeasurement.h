#pragma once
// The measurement window: one per measurement result.  It binds the data
// component's measurement, runs, pauses, continues and stops the prescan,
// handles the measurement's events and trace data, fills the peak list,
// runs peak search, imports and exports frequency lists, saves the result
// and answers the report's field requests.  The chart pane with its
// markers, zoom and pane layout is the ScanGraph the window owns.
//
// frmMeasurement is the window of the SDI and TMDI styles, frmMeasurementMDI
// the MDI child; they differ only in the names their log entries and errors
// carry (FormName) and in the scan graph's layout minimum.
#include "DocumentWindowBase.h"
#include "IMeasurementWindow.h"
#include "IScanGraphHost.h"
#include "PeakListLogic.h"

#include <CvData.h>

#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMenu;
class QAction;

namespace corvana {
class Grid;
}
namespace corvana::chart {
class ChartWidget;
}
namespace scangraph {
class ScanGraph;
}

class frmMeasurement : public docwindow::DocumentWindowBase,
                       public docwindow::IMeasurementWindow,
                       public cvdata::ICvCallBack,
                       public cvdata::ICvMeasurementEvents,
                       public scangraph::IScanGraphHost {
public:
    // chart: a test may hand in a recording chart; nullptr makes the real one.
    frmMeasurement(docwindow::IMainWindow& main, QWidget* parent = nullptr,
                   std::unique_ptr<corvana::chart::ChartWidget> chart = nullptr);
    ~frmMeasurement() override;

    // IDocumentWindow
    void setData(cvdata::CvPtr<cvdata::ICvDocument> document) override;
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override;
    void ToolBarButtonClick(QAction* button) override;
    void ToolBarButtonMenuClick(QAction* buttonMenu) override;
    cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override
    {
        return DocumentWindowBase::ToolBarButtons();
    }
    int16_t AssistantIndex() const override { return DocumentWindowBase::AssistantIndex(); }
    void OkToUnload(bool& cancel) override;

    // The measurement binding (Data set, typed).
    void setMeasurement(cvdata::CvPtr<cvdata::ICvMeasurement> measurement);
    cvdata::CvPtr<cvdata::ICvErrors> Errors();

    // IMeasurementWindow
    cvdata::CvPtr<cvdata::ICvMeasurement> Measurement() const override { return mobjData; }
    void ScanStart() override;
    void ScanPause() override;
    void ScanContinueFromPause() override;
    void ScanContinueFrequency() override;
    void ScanStop() override;
    void AnalysePeakSearch() override;
    void AnalyseImport() override;
    void AnalyseFinalMeasurement() override;
    void MarkerSettings() override;
    bool ShowAnalyseSettings() override;
    void FilePageSetup() override;
    void ViewYAxisScale() override;
    QAction* MenuItem(const QString& name) const override;
    corvana::IGrid& gexPeakList() override;

    // ICvReport
    QVariant Value(cvdata::ReportField& field) override;
    void setValue(cvdata::ReportField& field, const QVariant& value) override;

    // IScanGraphHost
    docwindow::IMainWindow& MainWindow() override { return Main(); }
    bool IsActiveChild() const override;
    bool InitialisePrescan() override;
    void TerminatePrescan() override;
    void AnalyseDelete() override;

    // ICvCallBack
    void FileChanged(int32_t kind, const QVariant& data) override;

    // ICvMeasurementEvents
    void Progress(int32_t kind, double value) override;
    void AvailableActionsChanged() override;
    void PeakListChanged() override;
    void IndicateOverload(const QVariant& overload) override;
    void PrescanChanged() override;
    void TransducerBreak(int32_t index, bool& cancel) override;
    void YAxisChanged(double minimum, double maximum) override;

    // Public members of the design.
    void UpdateToolbar(bool visible);
    void PlotLimitLines();

    // State reached by tests and the neighbours.
    scangraph::ScanGraph& Graph() { return *m_graph; }
    bool ScanRunning() const { return mblnScanRunning; }
    bool Busy() const { return mblnBusy; }
    const std::array<int16_t, 8>& SortOrder() const { return m_peakList.mintSortOrder; }
    int32_t CurrentSortColumn();
    QMenu* mnuPopup() const { return m_mnuPopup; }
    // The control names of the design ("daxChart", "lblPeakList" ...).
    QWidget* Control(const QString& name) const;

    // Settings "Measurement Settings"/"View Subrange Boundaries".
    static bool GetViewSubrangeBoundaries();
    static void SetViewSubrangeBoundaries(bool value);

    // The name log sources and errors carry: "frmMeasurement" or
    // "frmMeasurementMDI".
    virtual QString FormName() const { return QStringLiteral("frmMeasurement"); }

    // File commands.
    bool FileSave(bool saveAs);

    // Tests: shows the peak list's pop-up menu in place of exec() and
    // returns the chosen item (nullptr: none).
    static void SetPopupRunnerForTests(std::function<QAction*(QMenu&)> runner);

protected:
    frmMeasurement(docwindow::IMainWindow& main, bool mdiChild, QWidget* parent,
                   std::unique_ptr<corvana::chart::ChartWidget> chart);

    void closeEvent(QCloseEvent* event) override;
    void ReleaseObjects() override;

private:
    void Form_Load();
    void SetInitialWindowSize();
    void CreateMenus();
    void ConfigurePeakList();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, int id,
                     const QKeySequence& shortcut = {});
    QMenu* AddMenu(QMenu* parent, const char* name, const QString& caption, int id);
    void SetCaptionFromFile(const QString& fileName);
    void SetPointers(bool busy);
    bool PointerIsHourglass() const;
    void ProcessEvents();
    void ShowErrorsBox(const cvdata::ICvErrors& errors, const QString& title);

    // Menus and toolbar.
    void UpdateMenus();
    void UpdateViewMenu();
    void UpdateScanMenu();
    void UpdateAnalyseMenu();
    void mnuView_Click();
    void mnuViewCheckTransducer_Click();
    void mnuViewSubrangeBoundaries_Click();
    void mnuFileExport_Click();
    void mnuFilePrint_Click();
    void mnuFilePrintpreview_Click();
    void mnuScanCopyTraceToReference_Click();
    void mnuScanClearReference_Click();
    void SetScanMode(int32_t mode);

    // Prescan.
    // True when the receiver is free or held by this window; otherwise a box
    // names the window it measures for.
    bool ReceiverFree();
    const void* ReceiverKey() const;
    void ReportCommunicationError();
    void LogScan(int32_t type, const QString& description,
                 const std::optional<QVariant>& value = std::nullopt);

    // Analyse.
    void mnuAnalyseExport_Click();
    void ShowAnalyseErrors(const cvdata::ICvErrors& errors, QAction* item);
    void RefreshPeakList();

    // Peak list events.
    void WirePeakList();

    // Report field "sg_image": the scan graph as a rich-text picture.
    QVariant ScanGraphPicture(const cvdata::ReportField& request);

    cvdata::CvPtr<cvdata::ICvMeasurement> mobjData;
    cvdata::CvPtr<cvdata::ICvErrors> mobjErrors;
    std::unique_ptr<scangraph::ScanGraph> m_graph;
    corvana::Grid* m_gexPeakList = nullptr;
    PeakListState m_peakList;
    bool mblnScanRunning = false;
    bool mblnBusy = false;
    bool m_closeApproved = false;
    // The monotonic time of the last lost-connection report.
    std::optional<double> m_lastCommunicationReport;
    // The receiver's adjustments of the scan setup last told (told once).
    QString m_reportedAdjustments;

    // Menus and items (names as in the design).
    QMenu* m_mnuFile = nullptr;
    QMenu* m_mnuView = nullptr;
    QMenu* m_mnuScan = nullptr;
    QMenu* m_mnuAnalyse = nullptr;
    QMenu* m_mnuWindow = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QMenu* m_mnuPopup = nullptr;
    QMenu* m_mnuScanContinue = nullptr;
    QMenu* m_mnuScanMode = nullptr;
    std::map<QString, QAction*> m_items;
};

class frmMeasurementMDI : public frmMeasurement {
public:
    frmMeasurementMDI(docwindow::IMainWindow& main, QWidget* parent = nullptr,
                      std::unique_ptr<corvana::chart::ChartWidget> chart = nullptr);
    QString FormName() const override { return QStringLiteral("frmMeasurementMDI"); }
};

// Puts both window classes into the document-window factory.
void registerMeasurementWindows();
