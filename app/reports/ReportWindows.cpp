// Puts the report window into the document-window factory and the picture
// group builder among the measurement window's neighbour services.
#include "frmReport.h"
#include "modRTFpic.h"

#include <WindowFactory.h>
#include <modDocTypes.h>

void registerReportWindows()
{
    const docwindow::WindowMaker maker = [](docwindow::IMainWindow& main, QWidget* parent) -> docwindow::IDocumentWindow* {
        return new frmReport(main, parent);
    };
    // One class serves both styles.
    docwindow::windowFactory().Register(modUtility::dtReport, false, maker);
    docwindow::windowFactory().Register(modUtility::dtReport, true, maker);
    docwindow::neighbourServices().rtfPictureFromFile = &modRTFpic::RtfPictureFromEmf;
}
