#pragma once
// What the scan graph needs of the measurement window that holds it.  The
// measurement window implements this interface and owns one ScanGraph; the
// scan graph never includes the measurement window's own headers.
#include <CvData.h>

#include <QString>

class QAction;
class QWidget;

namespace corvana {
class IGrid;
}
namespace docwindow {
class IMainWindow;
}

namespace scangraph {

class IScanGraphHost {
public:
    virtual ~IScanGraphHost() = default;

    // The bound measurement (mobjData); nullptr before binding and after
    // unloading.
    virtual cvdata::CvPtr<cvdata::ICvMeasurement> Measurement() const = 0;
    // The main window the measurement window lives in.
    virtual docwindow::IMainWindow& MainWindow() = 0;
    // True when the main window's active child window is this window.
    virtual bool IsActiveChild() const = 0;

    // The peak-list grid gexPeakList (rows from 1; column 1 the trace,
    // column 2 the frequency).  The scan graph puts its widget into the
    // peak-list pane picPeakList and places it there.
    virtual corvana::IGrid& gexPeakList() = 0;
    // The window's toolbar state collection (mobjToolBarButtons): the
    // Marker and Zoom keys get their states from the scan graph.
    virtual cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const = 0;

    // Prescan control of the measurement window, used by Tune to Marker:
    // InitialisePrescan returns true when the receiver is prepared and ready;
    // TerminatePrescan releases it.
    virtual bool InitialisePrescan() = 0;
    virtual void TerminatePrescan() = 0;
    // Analyse > Delete from Peak List (run by the peak list pop-up's Delete).
    virtual void AnalyseDelete() = 0;
};

} // namespace scangraph
