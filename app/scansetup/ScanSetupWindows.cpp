// Puts the scan setup editor into the document-window factory, both styles.
#include "frmScanSetup.h"

#include <CorvanaError.h>
#include <WindowFactory.h>
#include <modDocTypes.h>

namespace {

// A window whose load failed is not handed out half-built.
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

void registerScanSetupWindows()
{
    auto& factory = docwindow::windowFactory();
    factory.Register(modUtility::dtScanSetup, false, Maker<frmScanSetup>());
    factory.Register(modUtility::dtScanSetup, true, Maker<frmScanSetupMDI>());
}
