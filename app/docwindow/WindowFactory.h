#pragma once
// The document-window factory and the neighbour services a window reaches
// without knowing the folder that builds them.  main() fills both: each
// window folder offers a registration function (see app/CMakeLists.txt,
// corvana_register_windows), which puts its classes and services here.
#include "IDocumentWindow.h"

#include <CorvanaError.h>

#include <QString>
#include <functional>
#include <map>

class QWidget;
namespace corvana { class IGrid; }

namespace docwindow {

class IMainWindow;

// Makes a loaded window of a kind as a child of parent (the MDI area's
// viewport, or nullptr in tests).  The window belongs to its parent widget.
using WindowMaker = std::function<IDocumentWindow*(IMainWindow& main, QWidget* parent)>;

class DocumentWindowFactory {
public:
    // mdiStyle: true for the MDI-style class (frmXMDI), false for the class
    // of the SDI and TMDI styles.  A later registration replaces an earlier.
    void Register(int32_t docType, bool mdiStyle, WindowMaker maker);
    bool Has(int32_t docType, bool mdiStyle) const;
    // nullptr when no window is registered for the kind and style.
    IDocumentWindow* Create(int32_t docType, bool mdiStyle, IMainWindow& main, QWidget* parent) const;
    void Clear() { m_makers.clear(); }

private:
    std::map<std::pair<int32_t, bool>, WindowMaker> m_makers;
};

DocumentWindowFactory& windowFactory();

// The maker of a window class W built as W(main, parent) that reports a
// failed load through LoadFailed() and LoadError(): a window whose load
// failed is not handed out half-built; it goes, and its error goes to the
// caller (the main window shows it) as error 5 of XCvGui.
template <class W>
WindowMaker LoadedWindowMaker()
{
    return [](IMainWindow& main, QWidget* parent) -> IDocumentWindow* {
        auto* window = new W(main, parent);
        if (window->LoadFailed()) {
            const QString error = window->LoadError();
            delete window;
            throw corvana::CorvanaError(5, error, QStringLiteral("XCvGui"));
        }
        return window;
    };
}

// The neighbours of the measurement window.  Each is empty until the folder
// that builds it registers it; callers check before calling.
struct NeighbourServices {
    // The final measurement wizard, shown modally on the measurement and
    // its peak-list grid; returns when the wizard has closed.
    std::function<void(cvdata::CvPtr<cvdata::ICvMeasurement> measurement, corvana::IGrid& peakList,
                       IMainWindow& main, QWidget* parent)> finalMeasurementWizard;
    // The page setup dialog, shown modally on the measurement's report settings.
    std::function<void(cvdata::CvPtr<cvdata::ICvMeasurement> measurement, IMainWindow& main, QWidget* parent)>
        pageSetup;
    // RtfPictureFromEmf: a picture file as a rich-text picture group.
    std::function<QString(const QString& fileName, int32_t width, int32_t height, int32_t pictureWidth,
                          int32_t pictureHeight)> rtfPictureFromFile;
};

NeighbourServices& neighbourServices();

} // namespace docwindow
