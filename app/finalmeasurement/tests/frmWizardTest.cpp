// The wizard offscreen on a measurement of the simulated receiver after its
// prescan and peak search: load and Data, the step machine, the measuring
// loop with its recorded clicks, closing while busy, the selections.
#include "WizardFixture.h"

#include <GridWidget.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QMouseEvent>
#include <QTest>

using namespace finalmeasurement;

namespace {

// These helpers build the entries that the tests expect in trace(). The comparison is on the whole
// text, so even the number of blanks after each colon counts: clickBegin(2, 3) gives
// "cmdNav_Click|CLICK BEGIN:  step = 2, button index = 3" with two blanks, clickExit has three and
// clickFin four.
QString clickBegin(int step, int index) { return QStringLiteral("cmdNav_Click|CLICK BEGIN:  step = %1, button index = %2").arg(step).arg(index); }
QString clickExit(int step, int index) { return QStringLiteral("cmdNav_Click|CLICK EXIT:   step = %1, button index = %2").arg(step).arg(index); }
QString clickFin(int step, int index) { return QStringLiteral("cmdNav_Click|CLICK FIN:    step = %1, button index = %2").arg(step).arg(index); }
// The direction is 0 for the page shown on opening, 2 for a step reached with Next and 1 for one
// reached with Back.
QString stepBegin(int step, int direction) { return QStringLiteral("SetStep|BEGIN:   nStep = %1, nDirection = %2").arg(step).arg(direction); }
QString stepExit(int step, int direction) { return QStringLiteral("SetStep|EXIT:   nStep = %1, nDirection = %2").arg(step).arg(direction); }
// A nav value of -1 means that no click is waiting while the loop runs. The row is the 1-based
// list index the loop starts at.
QString loopBegin(int nav, int row) { return QStringLiteral("DoFinalMeasurement|BEGIN LOOP:   mintNavIndex = %1, list index = %2").arg(nav).arg(row); }
QString loopExit(int nav) { return QStringLiteral("DoFinalMeasurement|EXIT:   mintNavIndex = %1").arg(nav); }

} // namespace

// The tests drive the wizard through run(), whose list pairs a condition with the action to take
// once it holds. Values that exist only while a page is up are copied into locals captured by
// reference and checked after run() returns.
class Wizard : public WizardFixture {};

TEST_F(Wizard, LoadForcesTheFamilysModeAndReadsBadIndexesAsTheFirst)
{
    // Both stored indexes are out of range, 7 and -3, and have to be written before open(), which
    // is where the wizard reads them. Each must then show as option 0.
    prepare("Electric Field Strength.set", 3);
    modRegistry::WriteSetting(kWizardSection, QStringLiteral("Selection"), QStringLiteral("7"));
    modRegistry::WriteSetting(kWizardSection, QStringLiteral("Configuration"), QStringLiteral("-3"));
    const struct {
        const char* family;
        bool receiver;
    } cases[] = {{"TAMO", true}, {"Analyzer", false}};
    for (const auto& c : cases) {
        main->Receiver()->setFamily(QString::fromLatin1(c.family));
        // The name is read back from the receiver, so the expectations below follow what the
        // receiver reports and not the text passed in.
        const QString family = main->Receiver()->Family();
        open();
        // The checked mode and the enabled mode go together: a family that forces receiver mode
        // leaves option 0 checked and enabled and option 1 disabled, any other family has it the
        // other way round.
        EXPECT_EQ(wizard->optMeasMode[0]->isChecked(), FamilyForcesReceiverMode(family)) << c.family;
        EXPECT_EQ(wizard->optMeasMode[1]->isEnabled(), !FamilyForcesReceiverMode(family));
        EXPECT_EQ(wizard->optMeasMode[0]->isEnabled(), FamilyForcesReceiverMode(family));
        EXPECT_TRUE(wizard->optSelect[0]->isChecked());
        EXPECT_TRUE(wizard->optMode[0]->isChecked());
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Final Measurement Wizard"));
        EXPECT_EQ(wizard->Tuner(1).Description(), modUtility::LoadResText(15723));
        // The measurement offers the modes its receiver model has: one mode
        // is stored whatever the family forced.
        const auto modes = measurement->MeasurementModeList();
        // A list with a single mode decides the stored value by itself. With more modes the family
        // decides: "0" when it forces receiver mode, otherwise "1". Item() counts from 1.
        const QString expected = modes->Count() == 1 ? modes->Item(1)->Value().toString()
                                 : FamilyForcesReceiverMode(family) ? QStringLiteral("0")
                                                                    : QStringLiteral("1");
        EXPECT_EQ(setting("Measurement Mode"), expected);
    }
}

TEST_F(Wizard, AutomaticRunWithoutCommentsMeasuresEveryEntry)
{
    // Three entries, automatic configuration, no comment stop and no completion page: after the
    // third Next nothing waits for the user, so the wizard has to get through all entries without
    // further presses.
    prepare("Electric Field Strength.set", 3);
    SetWizardConfiguration(1);
    SetAddComments(false);
    SetShowComplete(false);
    open();
    run({{settled(pgIntro), press(navNext)},
         {settled(pgSelect), press(navNext)},
         {settled(pgConfigure), press(navNext)}});
    EXPECT_FALSE(wizard->isVisible());
    // The step still reaches the completion page although the window is hidden by then, because
    // SetShowComplete(false) only keeps that page from being shown.
    EXPECT_EQ(wizard->Step(), pgComplete);
    EXPECT_EQ(measurement->callCount("CommitFinalEntry"), 3);
    EXPECT_EQ(measurement->callCount("MeasureFinalEntry"), 3);
    EXPECT_EQ(beeps->count, 3);
    // A value below kUndefinedValue means that the entry was measured; the tests read a value at
    // or above it as no result yet.
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_LT(measurement->real()->PeakList()->Item(i)->Value(), cvdata::kUndefinedValue) << i;

    // Opening and the three presses. The step goes from 2 straight to 4, since the automatic
    // configuration skips tuning page 3, and the third click logs its FIN before the measuring
    // page begins.
    QStringList expected{stepBegin(0, 0), stepExit(0, 0), clickBegin(0, 3), stepBegin(1, 2), stepExit(1, 2),
                         clickBegin(1, 3), stepBegin(2, 2), stepExit(2, 2), clickBegin(2, 3), clickFin(2, 3)};
    // For each entry the Next click comes twice: during the loop it is only recorded (BEGIN,
    // EXIT), then the loop acts on it (BEGIN, FIN) and the next step begins.
    for (int entry = 1; entry <= 3; ++entry)
        expected << stepBegin(4, 2) << loopBegin(-1, 1) << clickBegin(4, 3) << clickExit(4, 3) << clickBegin(4, 3)
                 << clickFin(4, 3);
    // The loops are nested: the step for entry 2 begins inside the loop of entry 1, and so on.
    // Their exits therefore appear together after page 5 stands, innermost first. With three
    // entries that makes 10 + 18 + 2 + 6 = 36 trace entries.
    expected << stepBegin(5, 2) << stepExit(5, 2);
    for (int entry = 1; entry <= 3; ++entry)
        expected << loopExit(-1) << stepExit(4, 2);
    EXPECT_EQ(trace(), expected);
}

TEST_F(Wizard, CancelDuringTheFirstPhaseOfALisnEntry)
{
    prepare("Conducted Emission.set", 2);
    ASSERT_TRUE(measurement->IsLisnMeasurement());
    SetWizardConfiguration(1);
    SetSkipIntro(true);
    // The hook clicks Cancel from inside the measurement of row 1, while the wizard is busy, so
    // the click can only be recorded. Row 2, the second phase, must then never start.
    measurement->beforeMeasure = [this](int32_t row) {
        if (row == 1)
            wizard->cmdNav[navCancel]->click();
    };
    open();
    run({{onPage(pgSelect), press(navNext)}, {onPage(pgConfigure), press(navNext)}});
    EXPECT_FALSE(wizard->isVisible());
    // The entry has one final row per phase, so two rows exist although only the first was
    // measured. Nothing is committed, because the cancel takes effect before the entry is
    // complete.
    EXPECT_EQ(measurement->real()->FinalList()->Count(), 2);
    EXPECT_EQ(measurement->callCount("MeasureFinalEntry"), 1);
    EXPECT_EQ(measurement->callCount("CommitFinalEntry"), 0);
    EXPECT_GE(measurement->real()->FinalList()->Item(2)->Value(), cvdata::kUndefinedValue);
    const QStringList t = trace();
    EXPECT_EQ(t.count(loopBegin(-1, 1)), 1);
    EXPECT_TRUE(t.contains(clickExit(4, 1)));
    // The recorded click is acted on (and resets the index) before the
    // loop's exit entry.
    EXPECT_EQ(t.filter(QStringLiteral("DoFinalMeasurement|EXIT")), QStringList{loopExit(-1)});
}

TEST_F(Wizard, AFailedOrThrowingRowCancelsTheWizard)
{
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "throws" : "returns False");
        prepare("Electric Field Strength.set", 3);
        SetWizardConfiguration(1);
        SetSkipIntro(true);
        // Both ways to fail must end the same: one measurement, no commit, wizard closed. They
        // differ in the message box, which appears only for the thrown error and carries its text.
        if (raise)
            measurement->setThrow("MeasureFinalEntry", 9, QStringLiteral("Subscript out of range"));
        else
            measurement->setAnswer("MeasureFinalEntry", false);
        // The recorded boxes and trace entries outlive a pass, so they are emptied before the
        // wizard opens; otherwise the second pass would count those of the first.
        boxes->shown.clear();
        log->entries.clear();
        open();
        run({{onPage(pgSelect), press(navNext)}, {onPage(pgConfigure), press(navNext)}});
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(measurement->callCount("MeasureFinalEntry"), 1);
        EXPECT_EQ(measurement->callCount("CommitFinalEntry"), 0);
        EXPECT_EQ(trace().filter(QStringLiteral("BEGIN LOOP")).size(), 1);
        ASSERT_EQ(boxes->shown.size(), raise ? 1u : 0u);
        if (raise) {
            EXPECT_EQ(boxes->shown[0].text, QStringLiteral("Subscript out of range"));
        }
        // Teardown between the passes, in dependency order: the wizard goes before the measurement
        // it works on, and the refresher is unsubscribed while the measurement still exists. The
        // columns are cleared so that prepare() can set up the list anew.
        wizard.reset();
        measurement->real()->Unadvise(&refresher);
        measurement.reset();
        peakList.Columns().Clear();
    }
}

TEST_F(Wizard, BackDuringTuningIsRecordedThenCarriedOut)
{
    prepare("Electric Field Strength.set", 2);
    SetWizardConfiguration(0);
    SetSkipIntro(true);
    open();
    // Back is pressed only once the loop has tuned at least once, so the click surely falls into a
    // running loop. The last pair cancels from the configuration page that Back leads to.
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {[this] { return busyOn(pgTune)() && measurement->callCount("TuneTo") >= 1; }, press(navBack)},
         {onPage(pgConfigure), press(navCancel)}});
    const QStringList t = trace();
    const qsizetype exit = t.indexOf(clickExit(3, 2));
    // Guards the index below: indexOf() gives -1 if the entry is missing, and exit - 1 needs at
    // least one entry before it.
    ASSERT_GE(exit, 1);
    EXPECT_EQ(t[exit - 1], clickBegin(3, 2));
    // The same click begins a second time when the loop carries it out, and now it leads to step 2
    // in direction 1.
    EXPECT_EQ(t.value(exit + 1), clickBegin(3, 2));
    EXPECT_EQ(t.value(exit + 2), stepBegin(2, 1));
    EXPECT_EQ(wizard->Step(), pgConfigure);
    EXPECT_GE(measurement->callCount("TuneTo"), 1);
    EXPECT_EQ(measurement->callCount("SetupTuning"), 1);
}

// A double click on Next > on the configuration page: its second click waits
// in the queue while the first one sets up the tuning page. It is carried out
// as that page's Next once the page stands, and no tuning loop goes on
// measuring behind the page that follows.
TEST_F(Wizard, DoubleClickOnNextIntoTheMeasuringPagesActsOncePerPage)
{
    // loopPage is the page that the first Next opens and on which the queued second click lands:
    // tuning in the user assisted configuration, the result page in the automatic one.
    const struct {
        int32_t configuration;
        int16_t loopPage;
    } cases[] = {{0, pgTune}, {1, pgResult}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration == 0 ? "user assisted" : "automatic");
        prepare("Electric Field Strength.set", 2);
        SetWizardConfiguration(c.configuration);
        SetAddComments(false);
        SetShowComplete(true);
        SetSkipIntro(true);
        SetWizardSelection(1);
        open();
        QList<int> measuredBehind;
        // Both hooks note the current page whenever a measurement starts on a page other than its
        // own. A loop that went on after its page was left would thus show up in measuredBehind.
        measurement->beforeTune = [&](double) {
            if (wizard->Step() != pgTune)
                measuredBehind << wizard->Step();
        };
        measurement->beforeMeasure = [&](int32_t) {
            if (wizard->Step() != pgResult)
                measuredBehind << wizard->Step();
        };
        run({{onPage(pgSelect), press(navNext)},
             {onPage(pgConfigure), [this] {
                  QPushButton* next = wizard->cmdNav[navNext];
                  const QPointF at = QRectF(next->rect()).center();
                  const QPointF global = next->mapToGlobal(at);
                  // The events are posted before the click but arrive after it: mouseClick()
                  // delivers its press and release directly, while these wait until the wizard
                  // processes events. Qt treats the double click event as another press, so with
                  // the release it makes a second click. The queue takes ownership of both, hence
                  // new without delete.
                  QCoreApplication::postEvent(next, new QMouseEvent(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton,
                                                                    Qt::LeftButton, Qt::NoModifier));
                  QCoreApplication::postEvent(next, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                                    Qt::NoButton, Qt::NoModifier));
                  QTest::mouseClick(next, Qt::LeftButton, {}, at.toPoint());
              }},
             {[this, &c] { return !wizard->Busy() && wizard->Step() > c.loopPage; }, press(navCancel)}},
            20);
        EXPECT_TRUE(measuredBehind.isEmpty()) << "measured while page " << measuredBehind.value(0) << " was shown";
    }
}

TEST_F(Wizard, CloseBoxDuringAnAutomaticRunWaitsForThePageWithoutALoop)
{
    prepare("Electric Field Strength.set", 3);
    SetWizardConfiguration(1);
    SetAddComments(false);
    SetShowComplete(true);
    SetSkipIntro(true);
    open();
    bool stillOpenAfterClose = false;
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {busyOn(pgResult), [&] {
              wizard->close();
              // Read right after close(): the window must still be up, because the request is only
              // remembered while the loop runs. All three entries are then finished before it
              // takes effect.
              stillOpenAfterClose = wizard->isVisible();
          }}});
    EXPECT_TRUE(stillOpenAfterClose);
    EXPECT_TRUE(wizard->CloseRequested());
    EXPECT_EQ(wizard->Step(), pgComplete);
    EXPECT_EQ(measurement->callCount("CommitFinalEntry"), 3);
    // Hidden by the close request as page 5 was reached, not by Finish.
    EXPECT_FALSE(trace().join(QLatin1Char('\n')).contains(QStringLiteral("CLICK END")));
}

TEST_F(Wizard, RemeasureAllClearsTheResultsAndNoIncompleteEntryDisablesTheFirstOption)
{
    prepare("Electric Field Strength.set", 3);
    // With every entry measured, the first option has nothing left to select, which is what
    // disables it and moves the choice to the second.
    measureAllEntries();
    SetSkipIntro(true);
    open();
    bool firstDisabled = false, movedToCurrent = false;
    // The answer has to be queued before run(), since checking option 2 asks the question from
    // within the action.
    boxes->queueAnswer(corvana::vbYes);
    run({{onPage(pgSelect), [&] {
              firstDisabled = !wizard->optSelect[0]->isEnabled();
              movedToCurrent = wizard->optSelect[1]->isChecked();
              wizard->optSelect[2]->setChecked(true);
              wizard->cmdNav[navNext]->click();
          }},
         {onPage(pgConfigure), press(navCancel)}});
    EXPECT_TRUE(firstDisabled);
    EXPECT_TRUE(movedToCurrent);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, modUtility::LoadResText(15751));
    EXPECT_EQ(measurement->callCount("ClearFinalResults"), 1);
    // After the clearing the wizard starts over at the first entry, and the stored selection is
    // "0": the choice to measure everything again is not kept as such.
    EXPECT_EQ(peakList.Row(), 1);
    EXPECT_EQ(wizard->Entry(), 1);
    EXPECT_EQ(setting("Selection"), QStringLiteral("0"));
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_GE(measurement->real()->PeakList()->Item(i)->Value(), cvdata::kUndefinedValue);
}

TEST_F(Wizard, NoToTheRemeasureQuestionKeepsTheSelection)
{
    prepare("Electric Field Strength.set", 3);
    SetWizardSelection(1);
    open();
    boxes->queueAnswer(corvana::vbNo);
    // The question is asked inside this call. Answering No puts the check mark back on option 1
    // before it returns, so the result can be checked without run().
    wizard->optSelect[2]->setChecked(true);
    EXPECT_TRUE(wizard->optSelect[1]->isChecked());
    EXPECT_FALSE(wizard->optSelect[2]->isChecked());
    EXPECT_EQ(setting("Selection"), QStringLiteral("1"));
}

TEST_F(Wizard, LisnMeasurementShowsPhasesAndStoresNoEdits)
{
    prepare("Conducted Emission.set", 2);
    SetWizardConfiguration(1);
    SetSkipIntro(true);
    SetAddComments(true);
    open();
    // Comments were switched on before opening; a LISN measurement turns the stored setting off
    // and locks the box.
    EXPECT_EQ(setting("Add Comments"), QStringLiteral("False"));
    EXPECT_FALSE(wizard->chkAddComments->isEnabled());
    EXPECT_FALSE(wizard->chkAddComments->isChecked());
    QStringList phases;
    QString comment;
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {[this] { return measured(); }, [&] {
              corvana::Grid& grid = *wizard->gexReadings[1];
              for (long r = 1; r <= grid.ItemCount(); ++r)
                  phases << grid.GetRowData(r).Text(3);
              // Imitates a user typing into row 1 by handing changed row data to the grid's update
              // handler. Column 3 holds the phase here, so the text must not end up as the comment
              // of the final entry.
              corvana::GridRowData edited = grid.GetRowData(1);
              edited.setValue(3, QStringLiteral("typed"));
              grid.Events().UnboundUpdate(1, edited);
              comment = measurement->real()->FinalList()->Item(1)->Comment();
              wizard->cmdNav[navCancel]->click();
          }}});
    EXPECT_EQ(phases, QStringList({modUtility::GetBitListText(1), modUtility::GetBitListText(2)}));
    EXPECT_TRUE(comment.isEmpty());
}

TEST_F(Wizard, UserAssistedRunWithCommentsStoresTheTunedFrequencyAndComment)
{
    prepare("Electric Field Strength.set", 2);
    SetWizardConfiguration(0);
    SetAddComments(true);
    SetSkipIntro(true);
    SetWizardSelection(1);
    open();
    // Selection 1 measures the entry of the current row. Moving the row to 2 makes entry 2 the one
    // measured, and entry 1 must still be without a result at the end.
    peakList.setRow(2);
    double tuned = 0;
    run({{onPage(pgSelect), press(navNext)},
         {onPage(pgConfigure), press(navNext)},
         {busyOn(pgTune), [&] {
              // A press at the full slider width is the far right end, the largest step up. The
              // frequency is read after the release and before Next, so it is the one the final
              // measurement has to use.
              wizard->sldTuner_MouseDown(1, 0, corvana::TwipsFromPixels(wizard->sldTuner->width()), 0);
              wizard->sldTuner_MouseUp(1, 0, corvana::TwipsFromPixels(wizard->sldTuner->width()), 0);
              tuned = wizard->Tuner(2).Frequency();
              wizard->cmdNav[navNext]->click();
          }},
         {[this] { return measured() && !wizard->Busy(); }, [&] {
              corvana::Grid& grid = *wizard->gexReadings[1];
              // The comment cell is already open for editing when the page stands. In this
              // measurement column 3 is the comment.
              EXPECT_EQ(grid.EditMode(), 1);
              EXPECT_EQ(wizard->lblComment->text(), modUtility::LoadResText(15752));
              grid.setValue(3, QStringLiteral("cable moved"));
              wizard->cmdNav[navNext]->click();
          }},
         {[this] { return wizard->Step() == pgComplete && wizard->cmdNav[navFinish]->isEnabled(); }, press(navFinish)}});
    const auto entry = measurement->real()->PeakList()->Item(2);
    EXPECT_EQ(entry->Comment(), QStringLiteral("cable moved"));
    EXPECT_LT(entry->Value(), cvdata::kUndefinedValue);
    // Calls are recorded as text, so the frequency is formatted the same way, with 12 significant
    // digits. The 2 is the peak list row.
    EXPECT_EQ(measurement->calls.filter(QStringLiteral("FinalStepState(")).value(0),
              QStringLiteral("FinalStepState(2,%1)").arg(QString::number(tuned, 'g', 12)));
    EXPECT_GE(measurement->real()->PeakList()->Item(1)->Value(), cvdata::kUndefinedValue);
}
