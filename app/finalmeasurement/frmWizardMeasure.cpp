// Page 4: the final measurement of the entry's rows, the results grid and
// the measurement's FinalListChanged event.
#include "frmWizard.h"

#include "WizardSettings.h"

#include <EventLogWriter.h>
#include <GridWidget.h>
#include <IMainWindow.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modStartup.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace finalmeasurement;

// Measures the rows of the final list in turn, commits them to the peak entry and opens the
// comment cell of row 1. While mblnBusy is true, a navigation press is only stored in
// mintNavIndex; it stops the loop before the next row and is carried out once the flag is cleared,
// so another page may be showing when this returns. FinalListChanged fits the grid to the list and
// refetches it during the run. ReadResultRow supplies the cells from the list, and UpdateResultRow
// writes an edited comment back to it.
void frmWizard::DoFinalMeasurement()
{
    corvana::Grid* grid = gexReadings[1];
    // 1
    mblnBusy = true;
    lblComment->setText(QString());
    // 2
    int32_t i = 1;
    // Count is read again on each pass, so rows added during the run are measured too. A press
    // recorded while the page was being set up makes the loop end before row 1.
    try {
        while (i <= mobjData->FinalList()->Count() && mintNavIndex == -1) {
            logTrace("DoFinalMeasurement",
                     QStringLiteral("BEGIN LOOP:   mintNavIndex = %1, list index = %2").arg(mintNavIndex).arg(i));
            m_main.setStatusPanelPicture(2, false);
            const int32_t userAssisted = GetWizardConfiguration() == 0 ? 1 : 0;
            const bool ok = GetWizardMeasurementMode() == 0 ? mobjData->MeasureFinalEntry(i, userAssisted)
                                                            : mobjData->MeasureFinalEntryAnalyzer(i, userAssisted);
            ++i;
            if (!ok) {
                // mblnBusy is still true, so this only records Cancel; the window hides when step
                // 6 repeats the press.
                cmdNav_Click(navCancel);
                break;
            }
        }
    } catch (const std::exception& error) {
        // A failing call of the data component ends the run as a measurement
        // that returned False does, once the user has seen why.
        showError(error);
        cmdNav_Click(navCancel);
    }
    // 3: the editor opens on the comment of row 1 with the cell's own text.
    if (mintNavIndex == -1) {
        try {
            grid->Update();
            // Reached only with no press pending, so a run ended by Cancel commits nothing here.
            mobjData->CommitFinalEntry(mlngPeakIndex);
        } catch (const std::exception& error) {
            showError(error);
            cmdNav_Click(navCancel);
        }
    }
    if (mintNavIndex == -1) {
        const auto editComment = [grid] {
            grid->SetFocus();
            grid->setRow(1);
            grid->setCol(3);
            grid->setEditMode(1);
        };
        editComment();
        modUtility::Wait(0.1f);
        grid->setEditMode(0);
        if (GetAddComments()) {
            editComment();
            cmdNav[navNext]->setEnabled(true);
            cmdNav[navNext]->setDefault(true);
            lblComment->setText(modUtility::LoadResText(15752));
        } else {
            editComment();
            cmdNav[navNext]->setEnabled(true);
            cmdNav[navNext]->setDefault(true);
            // Without comments the page moves on by itself. A press recorded during this wait
            // wins; otherwise Next is recorded here and carried out in step 6.
            modUtility::Wait(1.0f);
            if (mintNavIndex == -1)
                cmdNav_Click(navNext);
        }
    }
    // 4
    mblnBusy = false;
    // 5
    lblBanner[1]->setText(modUtility::LoadResText(fraStep[pgResult]->property("tag").toString().toInt() + 2));
    // 6
    if (mintNavIndex != -1)
        cmdNav_Click(mintNavIndex);
    // 7
    logTrace("DoFinalMeasurement", QStringLiteral("EXIT:   mintNavIndex = %1").arg(mintNavIndex));
}

void frmWizard::FinalListChanged()
{
    corvana::Grid* grid = gexReadings[1];
    // The rows follow the list: the measurement makes the entry's rows when
    // it is handed the entry, after the page counted them.
    try {
        // If the list can't be read, the grid keeps its size and is still refetched below.
        const long count = mobjData->FinalList()->Count();
        if (count != grid->ItemCount())
            SizeResultGrid(count);
    } catch (...) {
    }
    grid->Refetch();
    const long r = grid->Row();
    // The current row can lie beyond the end of a list that shrank, so it is checked before the
    // refresh.
    if (r >= 1 && r <= grid->ItemCount())
        grid->RefreshRow(r);
}

void frmWizard::ReadResultRow(long row, corvana::GridRowData& values)
{
    cvdata::CvPtr<cvdata::ICvPoint> p;
    try {
        // Grid rows and list items both count from 1, so the row number serves as the index.
        p = mobjData->FinalList()->Item(int32_t(row));
    } catch (...) {
        return;
    }
    // Each column has its own try block, so one failing value leaves only its own cell unfilled.
    try {
        values.setValue(1, p->Frequency());
        values.setCellText(1, FrequencyText(*mobjUnits, p->Frequency()));
    } catch (...) {
    }
    try {
        // An undefined level keeps its raw value in the cell; only the displayed text is empty.
        values.setValue(2, p->Value());
        values.setCellText(2, p->Value() == mobjUnits->UndefinedValue()
                                  ? QString()
                                  : mobjUnits->FormatValue(p->Value(), 2, mobjData->LevelUnit(), true));
    } catch (...) {
    }
    try {
        const QString text = mobjData->IsLisnMeasurement() ? modUtility::GetBitListText(p->LisnPhase()) : p->Comment();
        values.setValue(3, text);
        values.setCellText(3, text);
    } catch (...) {
    }
}

void frmWizard::UpdateResultRow(long row, corvana::GridRowData& values)
{
    try {
        // Column 3 shows the phases in a LISN measurement, so its text must not be stored as the
        // comment.
        if (mobjData->IsLisnMeasurement())
            return;
        mobjData->FinalList()->Item(int32_t(row))->setComment(values.Text(3));
    } catch (...) {
    }
}

void frmWizard::ResultKeyDown(int& keyCode, int)
{
    // Return acts as Next and Escape as Cancel. The editor is closed before the page can change,
    // and the key code goes back to the caller as 0.
    if (keyCode == corvana::vbKeyReturn) {
        gexReadings[1]->setEditMode(0);
        keyCode = 0;
        guarded([&] { cmdNav_Click(navNext); });
    } else if (keyCode == corvana::vbKeyEscape) {
        gexReadings[1]->setEditMode(0);
        keyCode = 0;
        guarded([&] { cmdNav_Click(navCancel); });
    }
}
