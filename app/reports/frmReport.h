#pragma once
// The report window: one merged report, shown in page view, printed and
// saved as the merged RTF.  The main window creates it for a measurement
// window (its data source), opens the template in it and drives it through
// its report bar.  One read-only document serves the preview, printing and
// saving.
#include <DocumentWindowBase.h>
#include <IReportWindow.h>

#include <QPointer>
#include <functional>
#include <memory>

namespace richtext {
class RichTextDocument;
class RichTextView;
} // namespace richtext

namespace cvdata {
class ICvUnits;
}

class frmReport : public docwindow::DocumentWindowBase, public docwindow::IReportWindow {
public:
    explicit frmReport(docwindow::IMainWindow& main, QWidget* parent = nullptr);
    ~frmReport() override;

    // The document window contract.
    void ToolBarButtonClick(QAction* button) override;
    void ToolBarButtonMenuClick(QAction* buttonMenu) override;
    void OkToUnload(bool& cancel) override;
    // The report binds a measurement window (setSource), not a document.
    void setData(cvdata::CvPtr<cvdata::ICvDocument> document) override;
    cvdata::CvPtr<cvdata::ICvDocument> Data() const override { return nullptr; }
    // No list once the window has unloaded: the main window's own applies.
    cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override;

    // The report face.
    void setSource(docwindow::IMeasurementWindow* source) override;
    docwindow::IMeasurementWindow* Source() const override { return mobjDataSource; }
    // Loads the template and merges the source's values into it.  Throws
    // CorvanaError naming the template when it cannot be read, or the
    // placeholder and the reason when the merge fails; the window then
    // holds nothing that could be printed or saved.
    bool FileOpen(const QString& FileName) override;
    void FilePrint() override;
    // Through the main window's Save As dialog; true when the file was
    // written ("File saved" is logged then).
    bool FileSave(bool SaveAs) override;
    void FileClose() override;
    void setZoom(int16_t Index) override;
    bool IsValid() const { return true; }

    richtext::RichTextDocument& Document() const { return *m_document; }
    richtext::RichTextView* tocReport = nullptr;

    // Printing asks for a printer with the print dialog; tests put a runner
    // in its place (an empty one restores the dialog).
    using PrintRunner = std::function<bool(const richtext::RichTextDocument& document, QWidget* parent)>;
    static void SetPrintRunnerForTests(PrintRunner runner);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdatePageLabel();
    void WatchSubWindow();

    docwindow::IMeasurementWindow* mobjDataSource = nullptr;
    std::shared_ptr<cvdata::ICvUnits> mobjUnits;
    Qt::WindowStates mintSavedWindowState = Qt::WindowNoState;
    bool mblnSavedToolbarChecked = false;
    bool m_merged = false;
    // True while FileOpen builds the report; its close is refused meanwhile.
    bool m_building = false;
    richtext::RichTextDocument* m_document = nullptr;
    QPointer<QWidget> m_watchedSubWindow;
};
