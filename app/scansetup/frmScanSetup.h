/*
 * Declares the editor window that shows one scan setup document in boxes and grids and writes the
 * user's edits back to it. The ranges, traces and LISN grids are unbound: their events lead to the
 * Ranges_, Traces_ and Lisn_ methods, which read and write mobjData. A range or trace edit passes
 * a check before it opens, a step before the commit that may append a row, the write of the row,
 * and then a reload or refetch with a change report. Flags such as mintEditColumn, mbRowAdded and
 * mbLoading hand state from one event to the next, so the order matters.
 */
#pragma once
// The scan setup editor: the four sections (Measurement, Hardware Setup,
// Traces, Display Settings) over one scan setup document, its frequency
// ranges and traces grids, the transducer reference and the LISN phases.
// frmScanSetup serves the SDI and TMDI styles, frmScanSetupMDI the MDI style.
#include <EditorWindow.h>

#include <CvData.h>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace corvana {
class Grid;
class IGrid;
class GridRowData;
struct GridRetBoolean;
}

class frmScanSetup : public tables::EditorWindow {
public:
    explicit frmScanSetup(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmScanSetup(main, false, QStringLiteral("frmScanSetup"), parent)
    {
    }
    // Sink is only declared here, so the unique_ptr holding it needs a destructor defined where
    // Sink is complete; an inline default in this header could not compile.
    ~frmScanSetup() override;

    // Binding.
    void setData(cvdata::CvPtr<cvdata::ICvDocument> document) override;
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return mobjData; }
    cvdata::CvPtr<cvdata::ICvScanSetup> Document() const { return mobjData; }
    bool RowInserted() const override { return m_rowInserted; }

    void LoadData();
    void UpdateUnitControls();
    void mobjData_Notify() { UpdateUnitControls(); }
    void InsertRow() override;
    void DeleteRow() override;
    // While this is true the AfterColEdit handlers take no snapshot and report no change.
    bool Loading() const { return mbLoading; }
    int RememberedMode() const { return m_rememberedMode; }

    // Controls.
    QTabBar* tbsSection() const { return m_tbsSection; }
    // Valid for index 0 to 4; the array access does not check the range.
    QFrame* fraScroll(int index) const { return m_fraScroll[static_cast<size_t>(index)]; }
    QComboBox* cmbMeasurementMode() const { return m_cmbMeasurementMode; }
    QComboBox* cmbStepMode() const { return m_cmbStepMode; }
    QCheckBox* chkAutoResBW() const { return m_chkAutoResBW; }
    QLineEdit* txtFinalMTime() const { return m_txtFinalMTime; }
    QComboBox* cmbProtectAttenuate() const { return m_cmbProtectAttenuate; }
    QCheckBox* chkDbMin() const { return m_chkDbMin; }
    QComboBox* cmbTriggerMode() const { return m_cmbTriggerMode; }
    QComboBox* cmbTransType() const { return m_cmbTransType; }
    QLineEdit* txtTransFact() const { return m_txtTransFact; }
    QPushButton* btnAddFileTF() const { return m_btnAddFileTF; }
    QComboBox* cmbXAxisType() const { return m_cmbXAxisType; }
    QComboBox* cmbYAxisMode() const { return m_cmbYAxisMode; }
    QLineEdit* txtYMin() const { return m_txtYMin; }
    QLineEdit* txtYMax() const { return m_txtYMax; }
    QComboBox* cmbUnit() const { return m_cmbUnit; }
    QLineEdit* txtUnit() const { return m_txtUnit; }
    QLineEdit* txtTestStandard() const { return m_txtTestStandard; }
    corvana::Grid* gexMeasurement() const { return m_gexMeasurement; }
    corvana::Grid* gexTraces() const { return m_gexTraces; }
    corvana::Grid* gexLisnPhases() const { return m_gexLisnPhases; }
    corvana::Grid* gexInside() const { return m_gexInside; }

    // Section tab click: shows the frame of the selected section.
    void tbsSection_Click();
    void cmbMeasurementMode_Click();
    // Text box commits (their lost focus).
    void txtFinalMTime_LostFocus();
    void txtYMin_LostFocus();
    void txtYMax_LostFocus();
    void txtTestStandard_LostFocus();
    // The transducer file button: the open dialog, then the coverage check.
    void btnAddFileTF_Click();
    // Whether the referenced set covers the scan; a refusal is explained in a box.
    bool CheckTransducerSetCoverage();
    void txtTransFact_Cleared();

protected:
    // Both window styles are built through this constructor; they differ in the mdiChild flag and
    // in the form name.
    frmScanSetup(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent);

    void CommitControl(QWidget* control) override;
    void EditMenuRule(QWidget* active) override;
    void Resize() override;
    void ActivateWindow() override;
    void ReleaseObjects() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FinalTimeText(double seconds) const;
    class Sink;
    void BuildControls();
    void BuildGrids();
    void Hold(cvdata::CvPtr<cvdata::ICvScanSetup> setup);
    void SetGridHeights();
    void SetupMeasurementColumns();
    void FillInside();
    void ShowErrors(const QString& text);
    void ShowSetupErrors();
    QString LevelUnit() const;

    // A tracked write of a scan parameter: snapshot, write, reload when asked,
    // change report naming the control.
    // showStored: how a text box shows the stored value when nothing reloads.
    void TrackedWrite(const QString& controlName, const std::function<void()>& write,
                      const std::function<void()>& showStored = {});
    void YLimitLostFocus(QLineEdit* box, bool maximum);
    void ComboClick(QComboBox* combo);
    void CheckClick(QCheckBox* check);

    // Ranges grid.
    void Ranges_ReadData(long row, corvana::GridRowData& values);
    void Ranges_Update(long row, corvana::GridRowData& values);
    void Ranges_AddNew(corvana::GridRowData& values);
    void Ranges_BeforeColEdit(int col, corvana::GridRetBoolean& cancel);
    void Ranges_BeforeColUpdate(long row, int col);
    void Ranges_AfterColEdit(int col);
    void Ranges_LostFocus();
    void Ranges_RowColChange();
    void SelectCellText(corvana::IGrid& grid);
    void SelectTextKeyDown(corvana::IGrid& grid, int& key);
    void KeepLastRow(corvana::IGrid& grid, int32_t count, int& key);
    // Returns the undefined value both for an empty cell and for text that does not parse, so a
    // caller that must tell them apart tests the text itself.
    double ParseCell(const QVariant& value, const QString& unit, bool upper) const;

    // Traces grid.
    void Traces_ReadData(long row, corvana::GridRowData& values);
    void Traces_Update(long row, corvana::GridRowData& values);
    void Traces_AddNew(corvana::GridRowData& values);
    void Traces_BeforeColEdit(int col, corvana::GridRetBoolean& cancel);
    void Traces_BeforeColUpdate(long row, int col);
    void Traces_AfterColEdit(int col);
    void Traces_ColButtonClick(int col);
    void Traces_LostFocus();

    // LISN phases grid.
    void Lisn_ReadData(long row, corvana::GridRowData& values);
    void Lisn_Update(long row, corvana::GridRowData& values);
    void Lisn_AfterColEdit(int col);

    void GridLostFocus(corvana::IGrid& grid);
    void Report(const cvdata::CvPtr<cvdata::ICvScanSetup>& snapshot, const QString& control, int row, int col);

    // Can be null while no document is bound, so the handlers that paint or react to keys and
    // moves test it first.
    cvdata::CvPtr<cvdata::ICvScanSetup> mobjData;
    std::unique_ptr<Sink> m_sink;
    // Handlers that set this save the old value and restore it, so a call made during a load does
    // not end the loading state early.
    bool mbLoading = false;
    QString mstrUnitText;
    // While set, cells can be edited just in row mintInsertedRow: columns 1 and 2 of a range,
    // column 1 of a trace. Committing such a cell clears it.
    bool m_rowInserted = false;
    int mintInsertedRow = 0;
    // Tells the AddNew handler that the BeforeColUpdate step has already appended the row, so it
    // is not appended twice. The AddNew handler clears it.
    bool mbRowAdded = false;
    int mintAddedRow = 0;
    // Column index, from 1, of the last committed range or trace cell. It has to be set before the
    // grid's Update, because the handlers that Update leads to read it.
    int mintEditColumn = 0;
    bool mbSelectCellText = false;
    bool mbWidthsChanged = false;
    bool mbTraceWidthsChanged = false;
    bool mbLisnWidthsChanged = false;
    // The cell whose edit was last refused, or 0 for none, as rows and columns count from 1. A
    // click on it beeps.
    long mlngRefusedRow = 0;
    int mlngRefusedColumn = 0;
    int m_rememberedMode = -1;
    int m_rememberedContentWidth = 0;
    bool m_firstActivation = false;

    QTabBar* m_tbsSection = nullptr;
    QFrame* m_fraMask = nullptr;
    std::array<QFrame*, 5> m_fraScroll{};
    QComboBox* m_cmbMeasurementMode = nullptr;
    QComboBox* m_cmbStepMode = nullptr;
    QCheckBox* m_chkAutoResBW = nullptr;
    QLineEdit* m_txtFinalMTime = nullptr;
    QComboBox* m_cmbProtectAttenuate = nullptr;
    QCheckBox* m_chkDbMin = nullptr;
    QComboBox* m_cmbTriggerMode = nullptr;
    QComboBox* m_cmbTransType = nullptr;
    QLineEdit* m_txtTransFact = nullptr;
    QPushButton* m_btnAddFileTF = nullptr;
    QLabel* m_lblLISNPhases = nullptr;
    QComboBox* m_cmbXAxisType = nullptr;
    QComboBox* m_cmbYAxisMode = nullptr;
    QLineEdit* m_txtYMin = nullptr;
    QLineEdit* m_txtYMax = nullptr;
    QComboBox* m_cmbUnit = nullptr;
    QLineEdit* m_txtUnit = nullptr;
    QLineEdit* m_txtTestStandard = nullptr;
    corvana::Grid* m_gexMeasurement = nullptr;
    corvana::Grid* m_gexTraces = nullptr;
    corvana::Grid* m_gexLisnPhases = nullptr;
    corvana::Grid* m_gexInside = nullptr;
};

// Adds no behaviour: it passes the MDI flag and its own form name to the shared constructor.
class frmScanSetupMDI : public frmScanSetup {
public:
    explicit frmScanSetupMDI(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmScanSetup(main, true, QStringLiteral("frmScanSetupMDI"), parent)
    {
    }
};
