// Puts the page setup dialog among the measurement window's neighbour
// services: File > Page Setup shows it modally on the measurement.
#include "frmPageSetup.h"

#include <WindowFactory.h>

void registerPageSetupWindows()
{
    docwindow::neighbourServices().pageSetup = [](cvdata::CvPtr<cvdata::ICvMeasurement> measurement,
                                                  docwindow::IMainWindow&, QWidget* parent) {
        frmPageSetup dialog(parent);
        dialog.setData(std::move(measurement));
        dialog.exec();
    };
}
