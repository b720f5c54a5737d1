// Page 3: user-assisted tuning.  The loop measures again and again at the
// current tuner frequency; the jog slider, its timer and the two buttons
// move that frequency and the peak hold between the loop's steps.
#include "frmWizard.h"

#include "WizardControls.h"
#include "WizardSettings.h"
#include "frmFineTuneSettings.h"

#include <GridWidget.h>
#include <IMainWindow.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <utility>

using namespace finalmeasurement;

namespace {

// Lets the user search for the maximum of one peak while TuneEntry measures in a loop. The
// handlers never measure: they change the frequency in mobjTunerData[2], the current row, or the
// peak hold in mobjTunerData[1], and the next pass picks that up. They get their turn when the
// loop, or the measurement itself, processes events. The timer flags limit timed steps to one per
// pass. cmdSettings_Click sets mblnSettingsChanged to have the receiver or analyzer set up again,
// and a press stored in mintNavIndex ends the loop.
bool kept(const QVariant& flag) { return flag.isValid() && flag.toInt() == 1; }

} // namespace

void frmWizard::TuneEntry()
{
    clsTunerData& peak = mobjTunerData[1];
    clsTunerData& current = mobjTunerData[2];
    bool failed = false;
    // 1
    mblnBusy = true;
    // Forces a setup call on the first pass, even if no setting was changed by hand.
    mblnSettingsChanged = true;
    bool u = false;
    bool ok = true;
    try {
        // 2
        double f = current.Frequency();
        // A setting marked as kept survives from the previous entry; the others are looked up for
        // this frequency. Slots 1 to 4 stand for attenuation, preselector, preamplifier and
        // measurement time. An unset slot counts as not kept.
        if (!kept(mvarKeepSettings[1]))
            mlngInputAttenuation = mobjData->InputAttenuationAt(f);
        if (!kept(mvarKeepSettings[3]))
            mlngPreampMode = mobjData->PreampModeAt(f);
        if (!kept(mvarKeepSettings[2]))
            mlngPreselectorMode = mobjData->PreselectorModeAt(f);
        if (!kept(mvarKeepSettings[4])) {
            mdblMeasurementTime = mobjData->MeasurementMode() == 0 ? mobjData->MeasurementTimeAt(f)
                                                                   : mobjData->SweepTimeAt(f);
            const int32_t t = mobjData->PeakList()->Item(mlngPeakIndex)->Trace();
            mdblMinMeasurementTime = mobjData->MinMeasurementTime(t, f, mintFinalDetector);
            // Two lower limits apply in turn: a time of 0.0002 with a minimum of 0.0005 is raised
            // to 0.0005 and then to 0.001.
            if (mdblMeasurementTime < mdblMinMeasurementTime)
                mdblMeasurementTime = mdblMinMeasurementTime;
            if (mdblMeasurementTime < 0.001)
                mdblMeasurementTime = 0.001;
        }
        // 3
        mlngResolutionBandwidth = mobjData->ResolutionBandwidthAt(f);
        mlngRfInput = mobjData->RfInputAt(f);
        // 4
        while (mintNavIndex == -1) {
            const bool receiver = GetWizardMeasurementMode() == 0;
            if (mblnSettingsChanged) {
                const int32_t t = mobjData->PeakList()->Item(mlngPeakIndex)->Trace();
                f = current.Frequency();
                const QVariant demodulation(mlngDemodulation);
                ok = receiver ? mobjData->SetupTuning(t, f, mlngResolutionBandwidth, mlngInputAttenuation,
                                                      mlngPreampMode, mlngPreselectorMode, demodulation,
                                                      mdblMeasurementTime, mintFinalDetector, mlngRfInput)
                              : mobjData->SetupTuningAnalyzer(t, f, mlngResolutionBandwidth, mlngInputAttenuation,
                                                              mlngPreampMode, mlngPreselectorMode, demodulation,
                                                              mdblMeasurementTime, mintFinalDetector, mlngRfInput);
                mblnSettingsChanged = false;
            }
            m_main.setStatusPanelPicture(2, false);
            if (!ok) {
                failed = true;
                break;
            }
            // Read again on each pass, because the slider or a button may have moved the frequency
            // since the last one.
            f = current.Frequency();
            {
                m_tuneMeasuring = true;
                m_tickDuringTune = false;
                // The destructor clears the flag even when the tuning call throws; otherwise later
                // timer ticks would only be noted and never step.
                struct Done {
                    bool& measuring;
                    ~Done() { measuring = false; }
                } done{m_tuneMeasuring};
                if (receiver)
                    mobjData->TuneTo(f, 1, ok);
                else
                    mobjData->TuneToAnalyzer(f, 1, -1, ok);
            }
            if (!ok) {
                failed = true;
                break;
            }
            const QVariant r = mobjData->TuningReadings();
            // Allows the next step. A tick noted during the measurement is made up for here, but
            // only if the slider has not stopped the timer since.
            mblnTickPending = false;
            if (std::exchange(m_tickDuringTune, false) && tmrTuner->isActive())
                tmrTuner_Timer();
            // Handles slider moves and presses before the readings are applied. A press recorded
            // here does not cut the pass short; the loop condition sees it afterwards.
            QCoreApplication::processEvents();
            // 5
            u = ApplyTuningReadings(r, peak, current);
            // 6
            if (u)
                gexReadings[0]->RefreshRow(1);
            gexReadings[0]->RefreshRow(2);
            // 7
            const double left = mobjData->LevelBarMinimum();
            const double width = mobjData->LevelBarMaximum() - mobjData->LevelBarMinimum();
            picPrescanDetector->clear();
            picPrescanDetector->setScale(left, width);
            picPrescanDetector->setLevels(current.PrescanDetectorLevel(), peak.PrescanDetectorLevel());
            picFinalDetector->clear();
            picFinalDetector->setScale(left, width);
            picFinalDetector->setLevels(current.FinalDetectorLevel(), peak.FinalDetectorLevel());
            // 8
            QCoreApplication::processEvents();
            // Cleared so that row 1 is redrawn only in a pass whose readings call for it.
            u = false;
        }
    } catch (const std::exception& error) {
        // A failing call of the data component ends the run as a tuning
        // call that returned False does, once the user has seen why.
        showError(error);
        // Cancel is recorded after the loop while mblnBusy is still true, replacing a press the
        // user may have made, and is carried out below.
        failed = true;
    }
    // 5
    if (failed)
        cmdNav_Click(navCancel);
    // 6
    mblnBusy = false;
    if (mintNavIndex != -1)
        cmdNav_Click(mintNavIndex);
}

void frmWizard::sldTuner_Change()
{
    // Position 0 is the rest position: no step and no timer. At any other position the timer runs
    // at 200 ms, and each call starts that interval afresh.
    const int p = sldTuner->value();
    if (p == 0) {
        mdblTunerStep = 0;
        tmrTuner->stop();
    } else {
        mdblTunerStep = TunerStep(p);
        tmrTuner->start(200);
    }
}

void frmWizard::sldTuner_MouseDown(int, int, double x, double)
{
    const int q = SliderPositionFromX(x, corvana::TwipsFromPixels(sldTuner->width()));
    // A press that moves the knob is a jog and returns to 0 on release. A press on the knob's
    // present position leaves it where it is released, so tuning can go on without the mouse.
    mblnJogRelease = q != sldTuner->value();
    sldTuner->setValue(q);
    // The press adds one step at once, without waiting for the timer or checking mblnTickPending.
    mobjTunerData[2].setFrequency(mobjTunerData[2].Frequency() + mdblTunerStep);
    gexReadings[0]->RefreshRow(2);
}

void frmWizard::sldTuner_MouseMove(int button, int, double x, double)
{
    // The timer stands still at position 0, so a drag that starts at rest, or has reached it, no
    // longer moves the knob.
    if (button == 1 && tmrTuner->isActive())
        sldTuner->setValue(SliderPositionFromX(x, corvana::TwipsFromPixels(sldTuner->width())));
}

void frmWizard::sldTuner_MouseUp(int, int, double x, double)
{
    sldTuner->setValue(SliderPositionFromX(x, corvana::TwipsFromPixels(sldTuner->width())));
    if (mblnJogRelease)
        sldTuner->setValue(0);
}

void frmWizard::tmrTuner_Timer()
{
    // Ticks during a measurement leave just one note, which TuneEntry turns into one step
    // afterwards. A measurement of 1 s spans about five ticks but moves the frequency once.
    if (m_tuneMeasuring) {
        m_tickDuringTune = true;
        return;
    }
    // One step has already been made since the last measurement, so further ticks are dropped
    // until TuneEntry clears the flag.
    if (mblnTickPending)
        return;
    mblnTickPending = true;
    mobjTunerData[2].setFrequency(mobjTunerData[2].Frequency() + mdblTunerStep);
    gexReadings[0]->RefreshRow(2);
}

void frmWizard::cmdGotoMax_Click()
{
    // Returning the slider to 0 below keeps the timer from moving the frequency off the maximum
    // again.
    mobjTunerData[2].setFrequency(mobjTunerData[1].Frequency());
    gexReadings[0]->RefreshRow(2);
    sldTuner->setValue(0);
    sldTuner->setFocus();
}

void frmWizard::cmdReset_Click()
{
    clsTunerData& peak = mobjTunerData[1];
    const clsTunerData& current = mobjTunerData[2];
    // The peak hold restarts from the current readings and their frequency, so earlier maxima are
    // forgotten.
    peak.setPrescanDetectorLevel(current.PrescanDetectorLevel());
    peak.setFinalDetectorLevel(current.FinalDetectorLevel());
    peak.setFrequency(current.Frequency());
    gexReadings[0]->RefreshRow(1);
    sldTuner->setValue(0);
    sldTuner->setFocus();
}

void frmWizard::ReadTuningRow(long row, corvana::GridRowData& values)
{
    // Rows 1 and 2 match the tuner data indexes directly; element 0 has no row.
    if (row < 1 || row > 2)
        return;
    const clsTunerData& t = mobjTunerData[size_t(row)];
    values.setValue(1, t.Description());
    values.setCellText(1, t.Description());
    QString unit;
    try {
        // Without a measurement, or if the unit can't be read, the levels are formatted with an
        // empty unit.
        unit = mobjData ? mobjData->LevelUnit() : QString();
    } catch (...) {
    }
    try {
        values.setValue(2, t.PrescanDetectorLevel());
        values.setCellText(2, TunerLevelText(*mobjUnits, t.PrescanDetectorLevel(), unit));
    } catch (...) {
    }
    try {
        values.setValue(3, t.FinalDetectorLevel());
        values.setCellText(3, TunerLevelText(*mobjUnits, t.FinalDetectorLevel(), unit));
    } catch (...) {
    }
    try {
        values.setValue(4, t.Frequency());
        values.setCellText(4, FrequencyText(*mobjUnits, t.Frequency()));
    } catch (...) {
    }
}

void frmWizard::cmdSettings_Click()
{
    // 1: one dialog, kept hidden between uses; a dialog closed by its close
    // box is gone and the next use makes a fresh one.
    if (!m_settingsDialog)
        m_settingsDialog = new frmFineTuneSettings(this);
    // This reference is usable only as long as m_settingsDialog is not null, which has to be
    // checked again after exec.
    frmFineTuneSettings& dialog = *m_settingsDialog;
    // 2: the mode before the lists, the lists before the selections, the
    // frequency before the attenuation, attenuation and preselector before
    // the preamplifier.
    dialog.setMeasMode(GetWizardMeasurementMode());
    dialog.setData(mobjData);
    dialog.setKeepSettings(std::vector<QVariant>(mvarKeepSettings.begin(), mvarKeepSettings.end()));
    dialog.setFrequency(mobjTunerData[2].Frequency());
    dialog.setInputAttenuation(mlngInputAttenuation);
    dialog.setPreselectorMode(mlngPreselectorMode);
    dialog.setPreampMode(mlngPreampMode);
    dialog.setDemodulation(mlngDemodulation);
    dialog.setMeasurementTime(mdblMeasurementTime);
    dialog.setFinalDetector(mintFinalDetector != 0);
    dialog.setPeakListDataIndex(mlngPeakIndex);
    // 3
    dialog.exec();
    // 4
    if (m_settingsDialog && m_settingsDialog->Tag() == QLatin1String("OK")) {
        // Read only after OK and only if the dialog still exists. Closing it any other way leaves
        // the settings as they were.
        mlngInputAttenuation = dialog.InputAttenuation();
        mlngPreampMode = dialog.PreampMode();
        mlngDemodulation = dialog.Demodulation();
        mdblMeasurementTime = dialog.MeasurementTime();
        mintFinalDetector = dialog.FinalDetector() ? 1 : 0;
        mlngPreselectorMode = dialog.PreselectorMode();
        const std::vector<QVariant> keep = dialog.KeepSettings();
        for (size_t k = 0; k < keep.size() && k < mvarKeepSettings.size(); ++k)
            mvarKeepSettings[k] = keep[k];
        // The running loop repeats the setup with the new values on its next pass.
        mblnSettingsChanged = true;
    }
    // 5
    LayoutDetectorReadouts(lblPrescanDetector->text() == lblFinalDetector->text() || mintFinalDetector == 0);
    // 6
    m_main.setStatusPanelPicture(2, false);
    // Gives the focus back to the slider, where the tuning page had put it.
    sldTuner->setFocus();
}
