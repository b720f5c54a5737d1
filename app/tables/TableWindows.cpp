// Puts the table editors into the document-window factory, both styles of
// each kind.
#include "frmFreqList.h"
#include "frmLimitLine.h"
#include "frmTransFactor.h"
#include "frmTransSet.h"

#include <WindowFactory.h>
#include <modDocTypes.h>

// Each document type is registered twice: under false with the plain window class and under true
// with its MDI class. What the factory receives is a maker and not a window, so no editor is
// created here. The call has to come before the factory is asked for a table window, and a further
// table kind needs both entries.
void registerTableWindows()
{
    auto& factory = docwindow::windowFactory();
    factory.Register(modUtility::dtFrequencyList, false, docwindow::LoadedWindowMaker<frmFreqList>());
    factory.Register(modUtility::dtFrequencyList, true, docwindow::LoadedWindowMaker<frmFreqListMDI>());
    factory.Register(modUtility::dtLimitLine, false, docwindow::LoadedWindowMaker<frmLimitLine>());
    factory.Register(modUtility::dtLimitLine, true, docwindow::LoadedWindowMaker<frmLimitLineMDI>());
    factory.Register(modUtility::dtTransducerFactor, false, docwindow::LoadedWindowMaker<frmTransFactor>());
    factory.Register(modUtility::dtTransducerFactor, true, docwindow::LoadedWindowMaker<frmTransFactorMDI>());
    factory.Register(modUtility::dtTransducerSet, false, docwindow::LoadedWindowMaker<frmTransSet>());
    factory.Register(modUtility::dtTransducerSet, true, docwindow::LoadedWindowMaker<frmTransSetMDI>());
}
