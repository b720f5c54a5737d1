// Puts the scan setup editor into the document-window factory, both styles.
#include "frmScanSetup.h"

#include <WindowFactory.h>
#include <modDocTypes.h>

void registerScanSetupWindows()
{
    auto& factory = docwindow::windowFactory();
    factory.Register(modUtility::dtScanSetup, false, docwindow::LoadedWindowMaker<frmScanSetup>());
    factory.Register(modUtility::dtScanSetup, true, docwindow::LoadedWindowMaker<frmScanSetupMDI>());
}
