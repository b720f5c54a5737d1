#pragma once
// The final measurement wizard: a modal dialog that re-measures the entries
// of a measurement's peak list, automatically or with user-assisted tuning,
// with a comment per entry.  The measurement window makes it, sets Data and
// PeakListControl, shows it modally and deletes it when the show returns.
#include "WizardLogic.h"
#include "clsTunerData.h"

#include <CvData.h>
#include <ICvMeasurementEvents.h>

#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
#include "frmFineTuneSettings.h"
namespace corvana { class Grid; class GridRowData; class IGrid; }
namespace docwindow { class IMainWindow; }

namespace finalmeasurement { class TunerSlider; class LevelBar; }

class frmWizard : public QDialog, private cvdata::ICvMeasurementEvents {
public:
    // Builds the window and runs its load handler.
    explicit frmWizard(docwindow::IMainWindow& main, QWidget* parent = nullptr);
    ~frmWizard() override;

    void setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement);
    cvdata::CvPtr<cvdata::ICvMeasurement> Data() const { return mobjData; }
    void setPeakListControl(corvana::IGrid* grid) { mobjPeakList = grid; }

    // The navigation buttons' handler; also what a press in code calls.
    void cmdNav_Click(int index);

    // State the tests read.
    int16_t Step() const { return mintStep; }
    long Entry() const { return mlngEntry; }
    bool Busy() const { return mblnBusy; }
    bool CloseRequested() const { return mblnCloseRequested; }
    const clsTunerData& Tuner(int index) const { return mobjTunerData[size_t(index)]; }
    frmFineTuneSettings* FineTuneSettings() const { return m_settingsDialog; }
    int32_t FinalDetectorSetting() const { return mintFinalDetector; }

    // Controls, under their design names (arrays by index).
    std::array<QFrame*, 7> fraStep{};
    std::array<QLabel*, 6> lblStep{};
    std::array<QLabel*, 6> imgStep{};
    QCheckBox* chkSkipIntro = nullptr;
    std::array<QRadioButton*, 3> optSelect{};
    std::array<QLabel*, 3> lblSelect{};
    std::array<QRadioButton*, 2> optMode{};
    std::array<QLabel*, 2> lblMode{};
    QCheckBox* chkAddComments = nullptr;
    QLabel* lblAddComments = nullptr;
    QCheckBox* chkShowComplete = nullptr;
    QLabel* Label1 = nullptr;
    std::array<corvana::Grid*, 2> gexReadings{};
    std::array<QLabel*, 2> lblReadings{};
    finalmeasurement::TunerSlider* sldTuner = nullptr;
    std::array<QLabel*, 11> lblScale{};
    QLabel* lblFrequencyAdjustment = nullptr;
    finalmeasurement::LevelBar* picPrescanDetector = nullptr;
    finalmeasurement::LevelBar* picFinalDetector = nullptr;
    QLabel* lblPrescanDetector = nullptr;
    QLabel* lblFinalDetector = nullptr;
    QPushButton* cmdGotoMax = nullptr;
    QPushButton* cmdReset = nullptr;
    QLabel* lblComment = nullptr;
    std::array<QRadioButton*, 2> optMeasMode{};
    std::array<QLabel*, 2> lblMeasMode{};
    QWidget* picBanner = nullptr;
    std::array<QLabel*, 2> lblBanner{};
    QWidget* picNav = nullptr;
    std::array<QPushButton*, 5> cmdNav{};   // 1 Cancel, 2 Back, 3 Next, 4 Finish
    QPushButton* cmdSettings = nullptr;
    QTimer* tmrTuner = nullptr;

    // Slider handlers (x, y in twips of the slider), public for the tests.
    void sldTuner_MouseDown(int button, int shift, double x, double y);
    void sldTuner_MouseMove(int button, int shift, double x, double y);
    void sldTuner_MouseUp(int button, int shift, double x, double y);
    void tmrTuner_Timer();
    void cmdGotoMax_Click();
    void cmdReset_Click();
    void cmdSettings_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc presses Cancel.
    void reject() override;

private:
    void buildControls();
    void buildPages();
    void buildTuningPage(QFrame* page);
    void buildResultPage(QFrame* page);
    void Form_Load();
    void Form_Activate();
    void Form_Unload();

    void optSelect_Click(int index);
    void optMode_Click(int index);
    void optMeasMode_Click(int index);
    void chkAddComments_Click();
    void chkSkipIntro_Click();
    void chkShowComplete_Click();

    void UpdateBanner(int16_t step);
    void SetStep(int16_t& nStep, int16_t nDirection);
    void UpdateNavigationButtons(int16_t step);
    void PrepareTuningPage();
    void PrepareResultPage();
    void LayoutDetectorReadouts(bool single);
    // Rows, height and the prompt below, for a final list of `count` rows.
    void SizeResultGrid(long count);
    void DoFinalMeasurement();
    void TuneEntry();
    void sldTuner_Change();
    void ReadTuningRow(long row, corvana::GridRowData& values);
    void ReadResultRow(long row, corvana::GridRowData& values);
    void UpdateResultRow(long row, corvana::GridRowData& values);
    void ResultKeyDown(int& keyCode, int shift);
    void FinalListChanged() override;
    void logTrace(const char* procedure, const QString& value);
    // Runs a handler body that a user's click started; an error of the data
    // component is shown, never passed on to the toolkit.
    template <class F> void guarded(F&& body);
    void showError(const std::exception& error);
    void pressCancelOnError(const std::exception& error);
    void setOptionsOf(QRadioButton* const* options, int count, int selected);
    cvdata::CvPtr<cvdata::ICvTraceSetup> entryTrace(int32_t& traceIndex) const;

    docwindow::IMainWindow& m_main;
    cvdata::CvPtr<cvdata::ICvMeasurement> mobjData;
    corvana::IGrid* mobjPeakList = nullptr;
    cvdata::CvPtr<cvdata::ICvUnits> mobjUnits;
    std::array<clsTunerData, 3> mobjTunerData{};   // 1 peak hold, 2 current reading
    int16_t mintStep = 0;
    bool mblnAllowFinish = false;
    long mlngEntry = 0;
    int32_t mlngPeakIndex = 0;
    bool mblnBusy = false;
    bool mblnCloseRequested = false;
    int16_t mintNavIndex = -1;
    bool mblnFirstActivate = true;
    int32_t mintModeCount = 0;

    // Tuning.
    double mdblTunerStep = 0;
    bool mblnTickPending = false;
    // The receiver's tuning measurement runs the window's events while it
    // measures; a tick then waits for the measurement's end, so that the
    // frequency still steps once per measurement and only between them.
    bool m_tuneMeasuring = false;
    bool m_tickDuringTune = false;
    bool mblnJogRelease = false;
    bool mblnSettingsChanged = false;
    int32_t mlngInputAttenuation = 0;
    int32_t mlngPreselectorMode = 0;
    int32_t mlngPreampMode = 0;
    double mdblMeasurementTime = 0;
    double mdblMinMeasurementTime = 0;
    int32_t mlngDemodulation = 0;
    int32_t mintFinalDetector = 0;
    int32_t mlngResolutionBandwidth = 0;
    int32_t mlngRfInput = 0;
    std::array<QVariant, 6> mvarKeepSettings{};

    QPointer<frmFineTuneSettings> m_settingsDialog;
    bool m_activationQueued = false;
};

template <class F>
void frmWizard::guarded(F&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        showError(error);
    }
}
