// The tuning page offscreen: the jog slider and its timer against a slow
// receiver, the press and release of a jog, Goto Max, Reset, the stop
// frequency, and the fine-tune settings dialog as the wizard uses it.
#include "WizardFixture.h"

#include <GridWidget.h>
#include <modValueText.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace finalmeasurement;

namespace {

// x (twips) of a slider position on the wizard's slider.
double xOf(const frmWizard& w, int position)
{
    // The slider's eleven positions, -5 to 5, lie ten equal steps apart, and the position is
    // shifted by 5 to start at x = 0. A width of 3000 twips gives a step of 300: position -2 is at
    // 900, 0 at 1500 and 4 at 2700.
    const double step = modUtility::RoundHalfEven(corvana::TwipsFromPixels(w.sldTuner->width()) / 10.0);
    return (position + 5) * step;
}

} // namespace

// The hook set in prepareTuning() adds each tuned frequency to tuned, and the scripts wait on the
// length of that list instead of on time. With slow set, each tuning takes long enough for the jog
// timer to come due in between.
class Tuning : public WizardFixture {
protected:
    // Everything is in place before open(), and the stop frequency is given relative to the first
    // entry: 1000 puts it at entry + 1000, 1e6 far out of the way of the jogs.
    void prepareTuning(double stopAbove)
    {
        prepare("Electric Field Strength.set", 2);
        SetWizardConfiguration(0);
        SetWizardSelection(1);
        SetSkipIntro(true);
        entry = measurement->real()->PeakList()->Item(1)->Frequency();
        measurement->setAnswer("StopFrequency", entry + stopAbove);
        measurement->beforeTune = [this](double f) {
            tuned << f;
            if (slow)
                spendWallTime(300);
        };
        open();
    }
    // Counts from the last clear() of tuned, not from the start of the run.
    std::function<bool()> tunedAtLeast(int n) const { return [this, n] { return tuned.size() >= n; }; }
    QList<double> tuned;
    double entry = 0;
    bool slow = true;
};

TEST_F(Tuning, SliderJogGotoMaxResetAndTheStopFrequency)
{
    prepareTuning(1000);
    QList<double> series;
    double beforeJog = 0, afterPress = 0, afterRelease = 0;
    // The start values are the opposite of what is expected, so the checks fail if the action that
    // fills them never runs.
    int positionAfterRelease = 99;
    bool timerAfterRelease = true;
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {busyOn(pgTune), [&] {
              // Emptied right before the jog starts, so that series holds only frequencies tuned
              // from here on.
              tuned.clear();
              wizard->sldTuner->setValue(3);
          }},
         {tunedAtLeast(7), [&] {
              // Position 0 ends the jog. The copy is taken here because tuned goes on growing with
              // the later actions.
              wizard->sldTuner->setValue(0);
              series = tuned;
          }},
         {tunedAtLeast(9), [&] {
              // A press on -2 from 0: one step at once, jogging while held,
              // back to 0 on release.
              beforeJog = wizard->Tuner(2).Frequency();
              wizard->sldTuner_MouseDown(1, 0, xOf(*wizard, -2), 0);
              afterPress = wizard->Tuner(2).Frequency();
              wizard->sldTuner_MouseUp(1, 0, xOf(*wizard, -2), 0);
              afterRelease = wizard->Tuner(2).Frequency();
              positionAfterRelease = wizard->sldTuner->value();
              timerAfterRelease = wizard->tmrTuner->isActive();
          }},
         {tunedAtLeast(11), [&] { wizard->cmdGotoMax->click(); }},
         {tunedAtLeast(12), [&] {
              // Goto Max leaves both tuners on one frequency; Reset must keep them equal in the
              // prescan level as well.
              EXPECT_EQ(wizard->Tuner(2).Frequency(), wizard->Tuner(1).Frequency());
              wizard->cmdReset->click();
              EXPECT_EQ(wizard->Tuner(1).Frequency(), wizard->Tuner(2).Frequency());
              EXPECT_EQ(wizard->Tuner(1).PrescanDetectorLevel(), wizard->Tuner(2).PrescanDetectorLevel());
              // +1k per press: the tuner stops at the stop frequency.
              wizard->sldTuner_MouseDown(1, 0, xOf(*wizard, 4), 0);
              // Two presses of 1000 each would go beyond entry + 1000, so the second one shows
              // that the tuner is held at the stop frequency.
              wizard->sldTuner_MouseDown(1, 0, xOf(*wizard, 4), 0);
          }},
         {tunedAtLeast(16), [&] {
              wizard->sldTuner_MouseUp(1, 0, xOf(*wizard, 4), 0);
              wizard->cmdNav[navCancel]->click();
          }}});
    // At most one step per measurement however often the timer ran.
    ASSERT_GE(series.size(), 7);
    int steps = 0;
    // Position 3 moves by 100 per step. A difference of 0 is a repeated measurement without a
    // timer step in between; 200 would mean that two steps were taken during one. Seven
    // frequencies give six differences, and at least three have to be real steps.
    for (qsizetype i = 1; i < series.size(); ++i) {
        const double d = series[i] - series[i - 1];
        EXPECT_TRUE(d == 0 || d == 100) << d;
        steps += d == 100;
    }
    EXPECT_GE(steps, 3);
    // The press moves by one step of 10 before the handler returns, and the release adds no
    // further step.
    EXPECT_EQ(afterPress, beforeJog - 10);
    EXPECT_EQ(afterRelease, afterPress);
    EXPECT_EQ(positionAfterRelease, 0);
    EXPECT_FALSE(timerAfterRelease);
    for (double f : tuned)
        EXPECT_LE(f, entry + 1000);
    // The last frequency is exactly the stop frequency: the tuner goes up to it and does not stay
    // one step short.
    EXPECT_EQ(tuned.last(), entry + 1000);
    EXPECT_FALSE(wizard->isVisible());
}

TEST_F(Tuning, PressOnTheSlidersOwnPositionKeepsJogging)
{
    prepareTuning(1e6);
    int positionAfterRelease = 0;
    bool timerRuns = false;
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {busyOn(pgTune), [&] {
              wizard->sldTuner->setValue(2);
              // The slider already stands on 2 when it is pressed there. Unlike a press on another
              // position, the release then neither returns it to 0 nor stops the timer.
              wizard->sldTuner_MouseDown(1, 0, xOf(*wizard, 2), 0);
              wizard->sldTuner_MouseUp(1, 0, xOf(*wizard, 2), 0);
              positionAfterRelease = wizard->sldTuner->value();
              timerRuns = wizard->tmrTuner->isActive();
              wizard->cmdNav[navCancel]->click();
          }}});
    EXPECT_EQ(positionAfterRelease, 2);
    EXPECT_TRUE(timerRuns);
}

TEST_F(Tuning, TuningPageShowsTheEntryAndItsDetectors)
{
    prepareTuning(1e6);
    // The hook reads this flag at each tuning, so changing it after prepareTuning() still takes
    // effect.
    slow = false;
    QString prescanCaption, finalCaption, frequencyCell, emptyLevel;
    bool finalShown = false;
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {tunedAtLeast(2), [&] {
              // The grid is read while the page is up and before Cancel. Column 2 belongs to the
              // prescan detector, 3 to the final detector and 4 to the frequency.
              corvana::Grid& grid = *wizard->gexReadings[0];
              prescanCaption = grid.Columns().Item(2).Caption();
              finalCaption = grid.Columns().Item(3).Caption();
              finalShown = grid.Columns().Item(3).Visible();
              frequencyCell = grid.GetRowData(2).Text(4);
              wizard->cmdNav[navCancel]->click();
          }}});
    const auto trace = measurement->real()->Traces()->Item(measurement->real()->PeakList()->Item(1)->Trace());
    EXPECT_EQ(prescanCaption, modUtility::GetDetectorsText(trace->Detector()));
    EXPECT_EQ(finalCaption, modUtility::GetDetectorsText(trace->FinalDetector()));
    // When both detectors are the same, the second level column would repeat the first and is
    // hidden.
    EXPECT_EQ(finalShown, trace->Detector() != trace->FinalDetector());
    EXPECT_EQ(wizard->lblPrescanDetector->text(), prescanCaption);
    EXPECT_TRUE(frequencyCell.endsWith(QStringLiteral("Hz"))) << frequencyCell.toStdString();
    EXPECT_EQ(wizard->Tuner(1).Frequency(), wizard->Tuner(2).Frequency());
}

TEST_F(Tuning, FineTuneSettingsOkCancelAndCloseBox)
{
    prepareTuning(1e6);
    slow = false;
    QStringList afterOk;
    int setupsBeforeCancel = 0, setupsAfterCancel = 0;
    bool freshAfterClose = false;
    // The pointer is tested first, because there is no dialog before the first click on Settings
    // and none after its close box was used.
    const auto dialogShown = [this] { return wizard->FineTuneSettings() && wizard->FineTuneSettings()->isVisible(); };
    // Waits for the tuning loop to be running again as well, so the next action does not fall
    // between the dialog and the loop.
    const auto dialogHidden = [this] {
        return wizard->Busy() && (!wizard->FineTuneSettings() || !wizard->FineTuneSettings()->isVisible());
    };
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {tunedAtLeast(2), [&] { wizard->cmdSettings->click(); }},
         {dialogShown, [&] {
              frmFineTuneSettings& d = *wizard->FineTuneSettings();
              d.setInputAttenuation(30);
              d.setMeasurementTime(0.5);
              d.chkKeepSettings[1]->click();
              d.cmdOK->click();
          }},
         {[&] { return dialogHidden() && measurement->callCount("SetupTuning") >= 2; }, [&] {
              // Takes the arguments out of the recorded text: mid(12) drops "SetupTuning(",
              // chopped(1) the closing bracket. The wait for a second setup matters, since the
              // first comes from entering the page and does not have the dialog's values yet.
              afterOk = measurement->calls.filter(QStringLiteral("SetupTuning(")).last().mid(12).chopped(1).split(',');
              setupsBeforeCancel = measurement->callCount("SetupTuning");
              wizard->cmdSettings->click();
          }},
         {dialogShown, [&] {
              frmFineTuneSettings& d = *wizard->FineTuneSettings();
              EXPECT_TRUE(d.chkKeepSettings[1]->isChecked());   // the same dialog, kept hidden
              EXPECT_EQ(d.InputAttenuation(), 30);
              // A changed value followed by Cancel: it must not lead to another setup, which the
              // equal call counts show.
              d.setInputAttenuation(40);
              d.cmdCancel->click();
          }},
         {dialogHidden, [&] {
              spendWallTime(50);
              setupsAfterCancel = measurement->callCount("SetupTuning");
              wizard->cmdSettings->click();
          }},
         {dialogShown, [&] { wizard->FineTuneSettings()->close(); }},
         {[&] { return wizard->Busy() && !wizard->FineTuneSettings(); }, [&] { wizard->cmdSettings->click(); }},
         {dialogShown, [&] {
              frmFineTuneSettings& d = *wizard->FineTuneSettings();
              // Closing with the close box discards the dialog, so the next one starts with the
              // keep box unticked and no tag, while OK and Cancel only hide it.
              freshAfterClose = !d.chkKeepSettings[1]->isChecked() && d.Tag().isEmpty();
              d.cmdCancel->click();
          }},
         {dialogHidden, press(navCancel)}});
    // Stops here if the call was not split into ten arguments, as the indexes 3 and 7 below rely
    // on it.
    ASSERT_EQ(afterOk.size(), 10);
    EXPECT_EQ(afterOk[3], QStringLiteral("30"));   // input attenuation
    EXPECT_EQ(afterOk[7], QStringLiteral("0.5"));  // measurement time
    EXPECT_EQ(setupsAfterCancel, setupsBeforeCancel);
    EXPECT_TRUE(freshAfterClose);
}
