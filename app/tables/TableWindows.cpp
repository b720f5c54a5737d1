// Puts the table editors into the document-window factory, both styles of
// each kind.
#include "frmFreqList.h"
#include "frmLimitLine.h"
#include "frmTransFactor.h"
#include "frmTransSet.h"

#include <CorvanaError.h>
#include <WindowFactory.h>
#include <modDocTypes.h>

namespace {

// A window whose load failed is not handed out half-built: its error goes to
// the caller (the main window shows it) and the window goes.
template <class W>
docwindow::WindowMaker Maker()
{
    return [](docwindow::IMainWindow& main, QWidget* parent) -> docwindow::IDocumentWindow* {
        auto* window = new W(main, parent);
        if (window->LoadFailed()) {
            const QString error = window->LoadError();
            delete window;
            throw corvana::CorvanaError(5, error, QStringLiteral("XCvGui"));
        }
        return window;
    };
}

} // namespace

void registerTableWindows()
{
    auto& factory = docwindow::windowFactory();
    factory.Register(modUtility::dtFrequencyList, false, Maker<frmFreqList>());
    factory.Register(modUtility::dtFrequencyList, true, Maker<frmFreqListMDI>());
    factory.Register(modUtility::dtLimitLine, false, Maker<frmLimitLine>());
    factory.Register(modUtility::dtLimitLine, true, Maker<frmLimitLineMDI>());
    factory.Register(modUtility::dtTransducerFactor, false, Maker<frmTransFactor>());
    factory.Register(modUtility::dtTransducerFactor, true, Maker<frmTransFactorMDI>());
    factory.Register(modUtility::dtTransducerSet, false, Maker<frmTransSet>());
    factory.Register(modUtility::dtTransducerSet, true, Maker<frmTransSetMDI>());
}
