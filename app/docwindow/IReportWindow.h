#pragma once
// What the main window and its report bar call on the report window.
#include "IDocumentWindow.h"

namespace docwindow {

class IMeasurementWindow;

class IReportWindow : public virtual IDocumentWindow {
public:
    // Data of the report window: the measurement window whose values the
    // report shows (it takes over that window's assistant page index).
    virtual void setSource(IMeasurementWindow* source) = 0;
    virtual IMeasurementWindow* Source() const = 0;
    // Loads the template and merges the source's values into it.
    virtual bool FileOpen(const QString& templatePath) = 0;
    virtual void FilePrint() = 0;
    virtual bool FileSave(bool saveAs) = 0;
    virtual void FileClose() = 0;
    // 0 two pages, 1 one page, 2..8 one page at 10/25/50/75/100/150/200 %.
    virtual void setZoom(int16_t index) = 0;
};

} // namespace docwindow
