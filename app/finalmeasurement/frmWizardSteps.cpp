// The wizard's step machine: the navigation buttons, SetStep with the entry
// actions of each page, the buttons of each page, and the preparation of
// the tuning and the result page.
#include "frmWizard.h"

#include "WizardControls.h"
#include "WizardSettings.h"

#include <EventLogWriter.h>
#include <GridWidget.h>
#include <MessageBoxService.h>
#include <UserServices.h>
#include <modEnumTexts.h>
#include <modLanguage.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace finalmeasurement;

namespace {

// Moves the wizard from page to page. cmdNav_Click turns a button into a target page and SetStep
// carries the change out: it runs the entry action, swaps the frames, updates the buttons through
// UpdateNavigationButtons and then starts the page's work. On the tuning and result pages that
// work is a loop that runs inside SetStep and repeats a recorded press before it returns, so calls
// of cmdNav_Click and SetStep nest. After such a loop mintStep may already name a later page.
// mlngEntry, a row of the peak list grid, and mlngPeakIndex, its data index, carry the chosen
// entry between pages.
int px(int twips) { return corvana::PixelsFromTwips(twips); }

// A statement of SetStep: one that fails is skipped and the next one runs.
template <class F>
void skip(F&& statement)
{
    try {
        statement();
    } catch (...) {
    }
}

// Delivers waiting events at once, so handlers, including cmdNav_Click, can run in the middle of a
// page change.
void pumpEvents() { QCoreApplication::processEvents(); }

} // namespace

void frmWizard::cmdNav_Click(int index)
{
    logTrace("cmdNav_Click", QStringLiteral("CLICK BEGIN:  step = %1, button index = %2").arg(mintStep).arg(index));
    // A running page is not left from inside its own loop: the press is stored, and the loop calls
    // this method again with it once mblnBusy is false. A second press replaces the first, so the
    // last one counts.
    if (mblnBusy) {
        mintNavIndex = int16_t(index);
        logTrace("cmdNav_Click", QStringLiteral("CLICK EXIT:   step = %1, button index = %2").arg(mintStep).arg(index));
        return;
    }
    // Cleared before the press is carried out; otherwise the next page's loop would see the old
    // press and end at once.
    mintNavIndex = -1;
    switch (index) {
    case navCancel:
        hide();
        return;
    case navBack: {
        // SetStep takes the target by reference and may clamp it, so it needs a variable. Its
        // direction argument is only traced.
        int16_t target = BackTarget(mintStep);
        SetStep(target, 1);
        return;
    }
    case navNext: {
        int16_t target = pgSelect;
        if (mintStep == pgSelect) {
            target = pgConfigure;
        } else if (mintStep == pgComplete) {
            target = pgSelect;
        } else if (mintStep == pgIntro) {
            // A setup that returns False is reported, and the wizard still goes on to the select
            // page.
            if (!mobjData->SetupFinalMeasurement(GetWizardMeasurementMode()))
                corvana::MsgBox(QStringLiteral("Setup of Final Measurement failed !"), corvana::vbOKOnly, {}, this);
            target = pgSelect;
        } else {
            // Next is disabled during the setup call and gets its former state back afterwards.
            const bool nextWasEnabled = cmdNav[navNext]->isEnabled();
            if (nextWasEnabled)
                cmdNav[navNext]->setEnabled(false);
            logTrace("cmdNav_Click",
                     QStringLiteral("CLICK FIN:    step = %1, button index = %2").arg(mintStep).arg(index));
            if (!mobjData->SetupFinalMeasurement(GetWizardMeasurementMode()))
                corvana::MsgBox(QStringLiteral("Setup of Final Measurement failed !"), corvana::vbOKOnly, {}, this);
            if (nextWasEnabled)
                cmdNav[navNext]->setEnabled(true);
            const int32_t configuration = GetWizardConfiguration();
            // On the configure and tuning pages the entry is already chosen, so any row other than
            // 0 counts as found. The result page replaces this value below.
            bool entryFound = mlngEntry != 0;
            if (mintStep == pgResult) {
                if (configuration != 0)
                    cmdNav[navNext]->setEnabled(false);
                // The comment being edited has to reach the list before the commit, hence Update
                // first. The commit uses mlngPeakIndex, which still belongs to the entry just
                // measured, although mlngEntry moves on below.
                if (configuration == 0 || GetAddComments()) {
                    gexReadings[1]->Update();
                    mobjData->CommitFinalEntry(mlngPeakIndex);
                }
                // Selection 1 covers a single entry, so there is no search for another. The other
                // selections go on to the next incomplete entry, and a result of 0 means that none
                // is left.
                if (GetWizardSelection() == 1) {
                    entryFound = false;
                } else {
                    mlngEntry = FindNextIncompleteEntry(*mobjPeakList, true);
                    entryFound = mlngEntry != 0;
                }
            }
            target = NextTarget(mintStep, configuration, entryFound);
        }
        SetStep(target, 2);
        return;
    }
    case navFinish:
        // Finish commits here only when comments are in use, so that the text typed last is not
        // lost.
        if (mintStep == pgResult && GetAddComments()) {
            gexReadings[1]->Update();
            mobjData->CommitFinalEntry(mlngPeakIndex);
        }
        logTrace("cmdNav_Click", QStringLiteral("CLICK END:    step = %1, button index = %2").arg(mintStep).arg(index));
        hide();
        return;
    default:
        return;
    }
}

void frmWizard::SetStep(int16_t& nStep, int16_t nDirection)
{
    // 1
    skip([&] {
        logTrace("SetStep", QStringLiteral("BEGIN:   nStep = %1, nDirection = %2").arg(nStep).arg(nDirection));
    });
    // Withdrawn on every page change; only the complete page sets it again, and
    // UpdateNavigationButtons reads it further down.
    mblnAllowFinish = false;
    // 2: the entry action, while the old page is still in view.
    switch (nStep) {
    case pgSelect: {
        // n stays 0 when the search fails, which is treated like a list without incomplete
        // entries: option 0 is disabled, and if it was checked, option 1 takes over.
        long n = 0;
        skip([&] { n = FindNextIncompleteEntry(*mobjPeakList, false); });
        if (n == 0) {
            if (optSelect[0]->isChecked())
                optSelect[1]->setChecked(true);
            optSelect[0]->setEnabled(false);
        } else {
            optSelect[0]->setEnabled(true);
        }
        break;
    }
    case pgConfigure:
        // mintStep still names the page being left. The entry is therefore chosen only on the way
        // from the select page; coming back from a later page keeps it.
        if (mintStep == pgSelect) {
            switch (GetWizardSelection()) {
            case 0:
                skip([&] { mlngEntry = FindNextIncompleteEntry(*mobjPeakList, true); });
                break;
            case 1:
                skip([&] { mlngEntry = mobjPeakList->Row(); });
                break;
            case 2:
                // Starting over clears the old results and begins at row 1. The stored selection
                // then becomes 0, so passing here again with that setting unchanged continues with
                // incomplete entries instead of clearing the new results.
                skip([&] { mobjData->ClearFinalResults(); });
                skip([&] { mobjPeakList->setRow(1); });
                skip([&] { mlngEntry = mobjPeakList->Row(); });
                skip([&] { SetWizardSelection(0); });
                break;
            default:
                break;
            }
        }
        break;
    case pgTune:
        PrepareTuningPage();
        break;
    case pgResult:
        PrepareResultPage();
        break;
    case pgComplete:
        if (GetShowComplete())
            mblnAllowFinish = true;
        else
            hide();
        break;
    default:
        break;
    }
    // 3
    if (nStep > pgComplete)
        nStep = pgComplete;
    // The limits are applied before nStep is used as an index into fraStep. The entry switch above
    // has no action for a value outside them.
    if (nStep < pgIntro)
        nStep = pgIntro;
    // 4
    fraStep[size_t(mintStep)]->setEnabled(false);
    // Pages are swapped by position: the new frame goes to x = 0 and the old one 10000 twips to
    // the left of the window. If both are the same page, it is only disabled and enabled again.
    fraStep[size_t(nStep)]->move(0, fraStep[size_t(nStep)]->y());
    if (nStep != mintStep)
        fraStep[size_t(mintStep)]->move(px(-10000), fraStep[size_t(mintStep)]->y());
    fraStep[size_t(nStep)]->setEnabled(true);
    // The measuring pages are busy from the moment they show: a click that
    // comes while the page is set up (the second click of a double click on
    // Next) is recorded and carried out once their loop would start, instead
    // of moving on while their loop then measures behind a later page.
    if (nStep == pgTune || nStep == pgResult)
        mblnBusy = true;
    // 5
    UpdateBanner(nStep);
    // This call sets mintStep, so everything above that needs the old page must stay before it.
    UpdateNavigationButtons(nStep);
    // 6
    switch (nStep) {
    case pgIntro:
        chkSkipIntro->setFocus();
        break;
    case pgSelect:
        for (QRadioButton* o : optSelect)
            if (o->isChecked()) {
                o->setFocus();
                break;
            }
        break;
    case pgConfigure:
        for (QRadioButton* o : optMode)
            if (o->isChecked()) {
                o->setFocus();
                break;
            }
        break;
    case pgTune:
        sldTuner->setFocus();
        // Returns only when tuning has ended and the press that ended it has been carried out.
        TuneEntry();
        break;
    case pgResult:
        DoFinalMeasurement();
        if (!GetAddComments() && GetWizardSelection() != 1 && GetWizardConfiguration() == 1)
            corvana::Beep();
        break;
    case pgComplete:
        // Finish needs to be enabled before it can take the focus.
        cmdNav[navFinish]->setEnabled(true);
        if (GetShowComplete())
            cmdNav[navFinish]->setFocus();
        break;
    default:
        break;
    }
    // 7
    if (mblnCloseRequested)
        hide();
    // 8
    skip([&] { logTrace("SetStep", QStringLiteral("EXIT:   nStep = %1, nDirection = %2").arg(nStep).arg(nDirection)); });
}

void frmWizard::UpdateNavigationButtons(int16_t step)
{
    // 1
    mintStep = step;
    // mintStep has to be set before the events are pumped, since a press handled there chooses its
    // target from it.
    cmdSettings->setVisible(mintStep == pgTune);
    pumpEvents();
    // 2
    QPushButton* back = cmdNav[navBack];
    QPushButton* next = cmdNav[navNext];
    if (step == pgIntro) {
        back->setEnabled(false);
        next->setEnabled(true);
        next->setDefault(true);
    } else if (step == pgResult) {
        // On the result page Next stays disabled until DoFinalMeasurement enables it for the
        // comment. Back is offered except in configuration 1.
        back->setEnabled(GetWizardConfiguration() != 1);
        next->setEnabled(false);
    } else {
        back->setEnabled(true);
        next->setEnabled(true);
        next->setDefault(true);
        if (mblnAllowFinish)
            optSelect[0]->setChecked(true);
    }
    // 3
    pumpEvents();
    QPushButton* finish = cmdNav[navFinish];
    if (mblnAllowFinish) {
        finish->setEnabled(true);
        finish->setDefault(true);
    } else {
        finish->setEnabled(false);
    }
    pumpEvents();
}

cvdata::CvPtr<cvdata::ICvTraceSetup> frmWizard::entryTrace(int32_t& traceIndex) const
{
    // Throws if the peak or its trace can't be reached; PrepareTuningPage calls it inside skip,
    // which then leaves the detector names empty.
    traceIndex = mobjData->PeakList()->Item(mlngPeakIndex)->Trace();
    return mobjData->Traces()->Item(traceIndex);
}

void frmWizard::LayoutDetectorReadouts(bool single)
{
    corvana::GridColumns& columns = gexReadings[0]->Columns();
    if (single) {
        columns.Item(3).setVisible(false);
        // The one visible level column takes the room of both. With column 3 at 1500, column 2
        // becomes 3000 here and 1500 in the other branch. The width of column 3 is not changed, so
        // the layout can be switched repeatedly.
        columns.Item(2).setWidth(columns.Item(3).Width() * 2);
        lblFinalDetector->setVisible(false);
        picFinalDetector->setVisible(false);
    } else {
        columns.Item(2).setWidth(columns.Item(3).Width());
        columns.Item(3).setVisible(true);
        lblFinalDetector->setVisible(true);
        picFinalDetector->setVisible(true);
    }
}

void frmWizard::PrepareTuningPage()
{
    // 1
    cvdata::CvPtr<cvdata::ICvPoint> point;
    // mlngEntry is a row in the grid, while the data component wants the index of the underlying
    // data, which RowIndex supplies.
    skip([&] { mlngPeakIndex = int32_t(mobjPeakList->GetRowData(mlngEntry).RowIndex()); });
    skip([&] { point = mobjData->PeakList()->Item(mlngPeakIndex); });
    // 2
    for (int i = 1; i <= 2; ++i) {
        // Drops the readings of the previous entry, so its peak hold does not carry over to this
        // one.
        mobjTunerData[size_t(i)].setPrescanDetectorLevel(clsTunerData::kNoReading);
        mobjTunerData[size_t(i)].setFinalDetectorLevel(clsTunerData::kNoReading);
    }
    // 3
    skip([&] {
        for (int i = 1; i <= 2; ++i)
            mobjTunerData[size_t(i)].setFrequency(point->Frequency());
    });
    // 4, 5
    QString prescanNames, finalNames;
    skip([&] {
        int32_t trace = 0;
        const auto setup = entryTrace(trace);
        prescanNames = modUtility::GetDetectorsText(setup->Detector());
        finalNames = modUtility::GetDetectorsText(setup->FinalDetector());
    });
    // The tag holds the number of the text resource and the detector names fill its placeholder.
    const auto caption = [](const QObject* o, const QString& names) {
        return modUtility::LoadResText(o->property("tag").toString().toInt(), QStringList{names});
    };
    skip([&] { lblPrescanDetector->setText(caption(lblPrescanDetector, prescanNames)); });
    skip([&] { lblFinalDetector->setText(caption(lblFinalDetector, finalNames)); });
    corvana::GridColumns& columns = gexReadings[0]->Columns();
    skip([&] {
        columns.Item(2).setCaption(
            modUtility::LoadResText(columns.Item(2).Tag().toInt(), QStringList{prescanNames}));
    });
    skip([&] {
        columns.Item(3).setCaption(modUtility::LoadResText(columns.Item(3).Tag().toInt(), QStringList{finalNames}));
    });
    // 6
    skip([&] { LayoutDetectorReadouts(lblPrescanDetector->text() == lblFinalDetector->text()); });
    // 7
    skip([&] {
        gexReadings[0]->Refetch();
        const long row = gexReadings[0]->Row();
        if (row >= 1 && row <= gexReadings[0]->ItemCount())
            gexReadings[0]->RefreshRow(row);
    });
    // 8
    skip([&] {
        // A starting scale only; TuneEntry replaces it with the limits of the level bars after
        // each measurement.
        const double left = float(mobjData->YAxisBottom());
        picPrescanDetector->setScale(left, 80);
        picFinalDetector->setScale(left, 80);
    });
    // 9
    skip([&] {
        const int width = px(columns.Item(4).Width());
        // The buttons take the width of column 4 and keep their right edge: one at x = 400 with
        // width 100 moves to 420 when the new width is 80, and still ends at 500.
        for (QPushButton* b : {cmdGotoMax, cmdReset})
            b->setGeometry(b->x() + b->width() - width, b->y(), width, b->height());
    });
}

void frmWizard::PrepareResultPage()
{
    corvana::Grid* grid = gexReadings[1];
    // 1
    skip([&] { mlngPeakIndex = int32_t(mobjPeakList->GetRowData(mlngEntry).RowIndex()); });
    // 2
    skip([&] {
        // Enables the grid and makes column 3 a text box, which DoFinalMeasurement needs to open
        // the comment editor.
        grid->Columns().Item(3).setEditType(corvana::jgexEditTextBox);
        grid->setFocusPolicy(Qt::StrongFocus);
        grid->setEnabled(true);
        lblReadings[1]->setProperty("tag", QStringLiteral("15712"));
        lblReadings[1]->setText(modUtility::LoadResText(15712));
    });
    // 3, 4
    skip([&] { SizeResultGrid(mobjData->FinalList()->Count()); });
    // 5
    skip([&] {
        grid->Refetch();
        const long row = grid->Row();
        if (row >= 1 && row <= grid->ItemCount())
            grid->RefreshRow(row);
    });
    // 6
    skip([&] {
        if (GetWizardConfiguration() == 1)
            mobjTunerData[2].setFrequency(mobjData->PeakList()->Item(mlngPeakIndex)->Frequency());
    });
    // 7
    skip([&] {
        // In configuration 1 the frequency was just taken from the peak list; otherwise it is the
        // one last set on the tuning page.
        const double frequency = mobjTunerData[2].Frequency();
        mobjData->FinalStepState(mlngPeakIndex, frequency);
    });
    // 8
    mblnAllowFinish = false;
}

void frmWizard::SizeResultGrid(long count)
{
    corvana::Grid* grid = gexReadings[1];
    grid->setItemCount(count);
    // The height grows by 285 twips per row on top of 345, so 3 rows give 1200 twips. The comment
    // prompt follows 240 twips below the grid.
    grid->resize(grid->width(), px(int(count) * 285 + 345));
    lblComment->move(lblComment->x(), grid->y() + grid->height() + px(240));
}
