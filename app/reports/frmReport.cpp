/*
 * Shows a report built from a template, and prints and saves it. The source is set first; FileOpen
 * then loads the template into the window's document, runs the merge through that same document
 * and loads the result back. m_merged opens printing and saving only after a complete merge, and
 * m_building holds off closing while one runs. The constructor saves the window state and toolbar
 * check that closeEvent puts back.
 */
#include "frmReport.h"

#include "CoreReportTexts.h"
#include "ReportTemplateMerge.h"
#include "ReportWindowLogic.h"
#include "RichTextReportLayout.h"

#include <CorvanaError.h>
#include <EventLogWriter.h>
#include <IMainWindow.h>
#include <IMeasurementWindow.h>
#include <MainToolbar.h>
#include <MessageBoxService.h>
#include <RichTextDocument.h>
#include <RichTextView.h>
#include <modDocTypes.h>
#include <modLanguage.h>
#include <modUnits.h>

#include <QAction>
#include <QApplication>
#include <QScopedValueRollback>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QVBoxLayout>

namespace {

// Empty unless a test sets it; FilePrint then goes through the print dialog.
frmReport::PrintRunner& printRunner()
{
    static frmReport::PrintRunner runner;
    return runner;
}

// A data source that knows nothing: every key is Empty.
class NoSource : public cvdata::ICvReport {
public:
    QVariant Value(cvdata::ReportField&) override { return {}; }
    void setValue(cvdata::ReportField&, const QVariant&) override {}
};

// The frame around a window: its MDI sub-window when it has one.
QWidget* frameOf(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

} // namespace

void frmReport::SetPrintRunnerForTests(PrintRunner runner)
{
    printRunner() = std::move(runner);
}

frmReport::frmReport(docwindow::IMainWindow& main, QWidget* parent)
    : DocumentWindowBase(main, modUtility::dtReport, true, FrameRole::Report, parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setProperty("tag", QStringLiteral("10018"));
    m_document = new richtext::RichTextDocument(this);
    tocReport = new richtext::RichTextView(this);
    tocReport->setObjectName(QStringLiteral("tocReport"));
    tocReport->setDocument(m_document);
    tocReport->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tocReport);
    connect(tocReport, &richtext::RichTextView::currentPageChanged, this, [this] { UpdatePageLabel(); });

    // Load, in its order.
    if (docwindow::IDocumentWindow* active = main.ActiveForm())
        if (QWidget* frame = frameOf(active->Widget()))
            mintSavedWindowState = frame->windowState() & ~Qt::WindowActive;
    // Must be read before the next line forces the check on, or closing would restore the forced
    // value.
    mblnSavedToolbarChecked = main.mnuViewToolbar()->isChecked();
    main.mnuViewToolbar()->setChecked(true);
    // Every keyed main-toolbar button hidden and disabled while the report is active.
    docwindow::ToolbarStates states{};
    FrameLoad(states);
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        resize(docwindow::kEditorWidthPx, docwindow::kEditorHeightPx);
    mobjUnits = modUtility::CreateUnitsFormatter();
    // A combo box signals only a change of index, so it passes through 0 to make selecting 1 count
    // even when 1 was already current.
    if (QComboBox* zoom = main.cmbReport(); zoom && zoom->count() > 1) {
        zoom->setCurrentIndex(0);
        zoom->setCurrentIndex(1);
    }
    // Sets the view directly as well, which also covers a main window without the zoom list.
    setZoom(1);
    UpdatePageLabel();
}

frmReport::~frmReport() = default;

void frmReport::ToolBarButtonClick(QAction*) {}
void frmReport::ToolBarButtonMenuClick(QAction*) {}
void frmReport::setData(cvdata::CvPtr<cvdata::ICvDocument>) {}

// Null once the window is unloaded, so callers have to check.
cvdata::CvPtr<cvdata::ICvList> frmReport::ToolBarButtons() const
{
    return Unloaded() ? nullptr : DocumentWindowBase::ToolBarButtons();
}

// Has to be called before FileOpen, which reads its values from this source, and before FileSave,
// which picks the document kind by it. Null is allowed: the assistant index becomes 0 and the
// merge finds every key empty.
void frmReport::setSource(docwindow::IMeasurementWindow* source)
{
    setAssistantIndex(source ? static_cast<IAssistant&>(*source).AssistantIndex() : 0);
    mobjDataSource = source;
}

void frmReport::setZoom(int16_t Index)
{
    // An index outside the zoom table leaves the current zoom as it is.
    if (const auto zoom = reports::ReportZoom(Index))
        tocReport->setZoom(zoom->first, zoom->second);
    tocReport->viewport()->update();
}

void frmReport::UpdatePageLabel()
{
    // The view counts pages from 0, the label from 1.
    if (QLabel* label = Main().lblReport())
        label->setText(modUtility::LoadResText(11056, QStringList{QString::number(tocReport->currentPage() + 1)}));
}

bool frmReport::FileOpen(const QString& FileName)
{
    // Building draws its measurement's picture with the window's events
    // going on: a close clicked meanwhile must not take the window away
    // from under it.
    const QScopedValueRollback<bool> building(m_building, true);
    // Cleared before anything can fail, so that a failed load or merge also blocks printing and
    // saving of an earlier report.
    m_merged = false;
    tocReport->setVisible(false);
    if (!m_document->loadFile(FileName))
        throw corvana::CorvanaError(reports::msgTemplateUnreadable,
                                    modUtility::LoadResText(reports::msgTemplateUnreadable, QStringList{FileName}, true),
                                    QStringLiteral("frmReport.FileOpen"));
    modUtility::LoadFormTexts(this, false);

    // Declared ahead of the evaluator and the merge because both keep a reference to the source.
    NoSource nobody;
    cvdata::ICvReport& source = mobjDataSource ? static_cast<cvdata::ICvReport&>(*mobjDataSource) : nobody;
    reports::CoreReportTexts texts;
    reports::ReportFieldEvaluator fields(source, *mobjUnits, texts);
    reports::ReportTemplateMerge merge(fields, source);
    reports::RichTextReportLayout layout(*m_document);
    // Taken before the merge starts, as the layout loads its first-pass text into this same
    // document and replaces the template.
    const QByteArray templateRtf = m_document->rtf();
    QByteArray merged;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        merged = merge.ProcessFile(templateRtf, layout);
    } catch (...) {
        // Override cursors stack in Qt, so each way out has to take off the one set above.
        QApplication::restoreOverrideCursor();
        // Nothing half-merged stays behind to be printed or saved.
        m_document->loadRtf(QByteArray());
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Replaces the first-pass document, which the merge leaves loaded here.
    m_document->loadRtf(merged, QStringLiteral("New Report"));
    m_merged = true;
    tocReport->setDocument(m_document);
    tocReport->setVisible(true);

    cvdata::ReportField field = reports::ReportTemplateMerge::MergeRecord(QStringLiteral("filename"));
    const QString name = reports::ReportFieldEvaluator::ToText(source.Value(field));
    setWindowTitle(modUtility::LoadResText(10018, QStringList{name}));
    // Printed, the report carries its own name, not the merge's working one.
    m_document->setTitle(windowTitle());
    UpdatePageLabel();
    return true;
}

void frmReport::FilePrint()
{
    if (!m_merged)
        return;
    // A runner takes the place of both printer and dialog.
    if (printRunner()) {
        printRunner()(*m_document, this);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    tocReport->printWithDialog(printer);
}

// The flag is ignored: each save asks for a name through FileSaveAs. A log entry is written only
// once the file has been saved.
bool frmReport::FileSave(bool)
{
    if (!m_merged)
        return false; // a report that did not merge is never saved
    bool ok = IsValid();
    QString name;
    ok = Main().FileSaveAs(reports::ReportSaveKind(mobjDataSource != nullptr), name);
    if (ok)
        ok = m_document->saveFile(name);
    if (ok)
        docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.frmReport.FileSave"),
                                     QStringLiteral("File saved"), QVariant(name));
    return ok;
}

void frmReport::FileClose()
{
    Main().RefreshMdiTab();
    // Inside an MDI area the sub-window is what has to close; closing just this widget is for a
    // window standing alone.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmReport::OkToUnload(bool& cancel)
{
    // Refuses without asking while FileOpen is still at work on the document.
    if (m_building) {
        cancel = true;
        return;
    }
    if (!m_document->isModified())
        return;
    const QString caption = windowTitle();
    const auto answer =
        corvana::MsgBox(modUtility::LoadResText(12441, QStringList{caption}), corvana::vbYesNoCancel | corvana::vbQuestion,
                        caption, this);
    if (answer == corvana::vbCancel) {
        cancel = true;
    } else if (answer == corvana::vbNo) {
        // Marks the document unchanged so that a further close request does not ask again.
        m_document->setModified(false);
    } else if (answer == corvana::vbYes) {
        // A save that fails or is called off keeps the window open, so the report is not lost.
        if (!FileSave(false))
            cancel = true;
    }
}

void frmReport::closeEvent(QCloseEvent* event)
{
    const bool before = Unloaded();
    // Fetched before the base class handles the event, because the states are still needed once
    // the window counts as unloaded.
    const auto states = DocumentWindowBase::ToolBarButtons();
    DocumentWindowBase::closeEvent(event);
    // The cleanup runs only on the step from loaded to unloaded. A refused close leaves the window
    // as it was, and a second close event does not restore the saved states again.
    if (before || !Unloaded())
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowState(mintSavedWindowState);
    if (states)
        states->Clear();
    Main().mnuViewToolbar()->setChecked(mblnSavedToolbarChecked);
    Main().UpdateToolbarButtons(mblnSavedToolbarChecked);
    // FileOpen dereferences the formatter, so no report can be opened in this window from here on.
    mobjUnits.reset();
    setAssistantIndex(0);
}

bool frmReport::event(QEvent* event)
{
    // The MDI sub-window can become the parent after construction, so the hookup waits for the
    // change of parent.
    if (event->type() == QEvent::ParentChange)
        WatchSubWindow();
    return DocumentWindowBase::event(event);
}

void frmReport::WatchSubWindow()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Connecting twice to the same sub-window would run the handler twice for each change.
    if (!sub || sub == m_watchedSubWindow)
        return;
    m_watchedSubWindow = sub;
    // Activation: the main window applies the states (Activated); the report
    // then fills the area.
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates oldState, Qt::WindowStates newState) {
                // Reacts only to the moment of activation, so a window the user restores while it
                // is active is not maximized again at once.
                if (!Unloaded() && (newState & Qt::WindowActive) && !(oldState & Qt::WindowActive) &&
                    !(newState & Qt::WindowMaximized))
                    sub->showMaximized();
            });
}
