// Puts the wizard into the measurement window's neighbour services.
#include "frmWizard.h"

#include <WindowFactory.h>

#include <memory>

void registerFinalMeasurementWindows()
{
    docwindow::neighbourServices().finalMeasurementWizard =
        [](cvdata::CvPtr<cvdata::ICvMeasurement> measurement, corvana::IGrid& peakList, docwindow::IMainWindow& main,
           QWidget* parent) {
            // Load, Data, PeakListControl, the modal show, unload.
            auto wizard = std::make_unique<frmWizard>(main, parent);
            wizard->setData(std::move(measurement));
            wizard->setPeakListControl(&peakList);
            wizard->exec();
        };
}
