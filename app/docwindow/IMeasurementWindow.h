#pragma once
// What the main window, the assistant page commands, the report window and
// the final measurement wizard call on a measurement window.
#include "IDocumentWindow.h"

#include <IAssistant.h>
#include <ICvReport.h>

class QAction;
namespace corvana { class IGrid; }

namespace docwindow {

class IMeasurementWindow : public virtual IDocumentWindow, public cvdata::ICvReport, public IAssistant {
public:
    // The bound measurement (Data, typed).
    virtual cvdata::CvPtr<cvdata::ICvMeasurement> Measurement() const = 0;

    virtual void ScanStart() = 0;
    virtual void ScanPause() = 0;
    virtual void ScanContinueFromPause() = 0;
    virtual void ScanContinueFrequency() = 0;
    virtual void ScanStop() = 0;
    virtual void AnalysePeakSearch() = 0;
    virtual void AnalyseImport() = 0;
    virtual void AnalyseFinalMeasurement() = 0;
    virtual void MarkerSettings() = 0;
    virtual bool ShowAnalyseSettings() = 0;
    virtual void FilePageSetup() = 0;
    virtual void ViewYAxisScale() = 0;

    // A menu or menu item by its name ("mnuScan", "mnuScanStart",
    // "mnuScanPause", "mnuScanContinue", "mnuScanStop", "mnuAnalyse",
    // "mnuAnalysePeakSearch", "mnuAnalyseFinalMeasurement"): its Enabled
    // state follows what the measurement allows.  nullptr for other names.
    virtual QAction* MenuItem(const QString& name) const = 0;

    // The peak-list grid, rows from 1; RowIndex of a row = the entry's index
    // in ICvMeasurement::PeakList; column 3 empty = not yet measured.
    virtual corvana::IGrid& gexPeakList() = 0;
};

} // namespace docwindow
