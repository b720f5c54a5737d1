// Creating and opening documents, Save As, reports and the recently used files.
#include "mdiScan.h"

#include <CommonDialog.h>
#include <CorvanaError.h>
#include <CvFactory.h>
#include <EventLogWriter.h>
#include <IMeasurementWindow.h>
#include <IReportWindow.h>
#include <MessageBoxService.h>
#include <Paths.h>
#include <WindowFactory.h>
#include <frmNew.h>
#include <modDataErrors.h>
#include <modDocTypes.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modStartup.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

using namespace modUtility;

namespace {

constexpr int32_t kOpenFlags = cdlOFNHideReadOnly | cdlOFNPathMustExist | cdlOFNFileMustExist;
constexpr int32_t kSaveFlags = cdlOFNHideReadOnly | cdlOFNPathMustExist | cdlOFNOverwritePrompt;

// The hourglass and, when asked, a greyed toolbar for as long as a document
// routine runs; both come back on every way out of it.
class BusyScope {
public:
    BusyScope(mdiScan& main, bool greyToolbar) : m_main(main), m_saved(main.ToolbarEnabled()), m_grey(greyToolbar)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_grey)
            m_main.setToolbarEnabled(false);
        QCoreApplication::processEvents();
    }
    ~BusyScope()
    {
        QApplication::restoreOverrideCursor();
        if (m_grey)
            m_main.setToolbarEnabled(m_saved);
        QCoreApplication::processEvents();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    mdiScan& m_main;
    bool m_saved;
    bool m_grey;
};

// The error items of a document that did not load, as one error.
[[noreturn]] void throwLoadErrors(const cvdata::ICvDocument& document, const QString& fileName)
{
    QStringList texts;
    if (auto errors = document.Errors())
        for (int32_t i = 1; i <= errors->Count(); ++i)
            texts << GetDataErrorText(*errors->Item(i));
    if (texts.isEmpty())
        texts << fileName;
    throw corvana::CorvanaError(0, texts.join(QStringLiteral("\r\n\r\n")));
}

QMdiSubWindow* subWindowOf(docwindow::IDocumentWindow* form)
{
    return form ? qobject_cast<QMdiSubWindow*>(form->Widget()->parentWidget()) : nullptr;
}

} // namespace

// ---- windows ----------------------------------------------------------------

docwindow::IDocumentWindow* mdiScan::createWindow(int32_t kind)
{
    docwindow::IDocumentWindow* form = docwindow::windowFactory().Create(kind, MDIFlag(), *this, nullptr);
    if (!form)
        throw corvana::CorvanaError(429, QStringLiteral("No window is available for documents of the kind \"%1\".")
                                             .arg(GetDocTypeName(kind)));
    QWidget* widget = form->Widget();
    // The size the window gave itself when it loaded: the sub-window is made
    // to fit it, since adding it sizes the frame from the size hint alone.
    const QSize own = widget->testAttribute(Qt::WA_Resized) ? widget->size() : QSize();
    QMdiSubWindow* previous = m_mdiArea->currentSubWindow();
    // Shown at its own size and place first, in every style, so that a
    // window that comes up maximised (SDI and TMDI always; MDI when the
    // window in front is maximised, as the area then maximises the one it
    // activates) keeps them as the place it is restored to.  The area is
    // kept from maximising it from the moment it is added: the tabbed area
    // decides there to maximise its only window when it shows, and the own
    // size applied to that maximised window shrank it while it stayed
    // maximised (the first tab, with the measurement's graph and peak list,
    // filled only the window's own size of the area).
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(QIcon(DocTypeIcon(GetDocTypeExtension(kind == dtReport ? dtReport : kind))));
    // Its caption goes into the tabs and, in SDI, the main window's title.
    widget->installEventFilter(this);
    const bool maximised = !MDIFlag() || (previous && previous->isMaximized());
    sub->show();
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    if (own.isValid())
        sub->resize(sub->size() + own - widget->size());
    if (MDIFlag())
        placeCascaded(sub, previous);
    else
        sub->move(0, 0);
    sub->setProperty(kDefaultSizeProperty, sub->size());
    if (maximised)
        sub->showMaximized();
    WatchSectionTabKeys();
    return form;
}

void mdiScan::placeCascaded(QMdiSubWindow* sub, QMdiSubWindow* previous)
{
    // A title bar's height below and right of the window that was in front,
    // back to the top left corner where it would not fit: its title bar and
    // most of it stay in the area.
    const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    QPoint at = previous && previous != sub && !previous->isMinimized() && !previous->isMaximized()
                    ? previous->pos() + QPoint(step, step)
                    : QPoint(0, 0);
    const QSize area = m_mdiArea->viewport()->size();
    if (at.x() + sub->width() > area.width() || at.y() + sub->height() > area.height())
        at = QPoint(0, 0);
    sub->move(at);
}

void mdiScan::showInFront(docwindow::IDocumentWindow* form)
{
    // What ran while the window was bound (the window that was in front
    // giving up an edit, a box) may have taken the front or the focus back.
    QMdiSubWindow* sub = subWindowOf(form);
    if (!sub)
        return;
    if (m_mdiArea->currentSubWindow() != sub)
        m_mdiArea->setActiveSubWindow(sub);
    const QWidget* focus = QApplication::focusWidget();
    if (isActiveWindow() && (!focus || !sub->isAncestorOf(focus)))
        sub->setFocus(Qt::OtherFocusReason);
}

void mdiScan::closeFailedWindow(docwindow::IDocumentWindow* form)
{
    QMdiSubWindow* sub = subWindowOf(form);
    if (!sub)
        return;
    sub->close();
    if (m_mdiArea->subWindowList().contains(sub))
        delete sub;  // a half-built window does not get to refuse
}

void mdiScan::showDataFailure(const std::exception& error)
{
    const auto* own = dynamic_cast<const corvana::CorvanaError*>(&error);
    corvana::MsgBox(own ? own->description() : QString::fromLocal8Bit(error.what()), corvana::vbExclamation,
                    ProgramErrorTitle(), this);
}

bool mdiScan::sdiRuleGivesUp()
{
    if (m_style != GuiStyle::SDI || Forms().isEmpty())
        return false;
    if (QMdiSubWindow* active = m_mdiArea->currentSubWindow())
        active->close();
    return m_mdiArea->currentSubWindow() != nullptr;
}

int32_t mdiScan::askKind(bool open, int32_t preselect, bool includeMeasurement)
{
    if (chooseKind)
        return chooseKind(open, preselect, includeMeasurement);
    frmNew dialog(this);
    dialog.setProperty("helpContextId", open ? 5090 : 5080);
    if (open)
        dialog.setWindowTitle(LoadResText(10022, {}, true));
    dialog.setIncludeReport(false);
    dialog.setIncludeMeasurement(includeMeasurement);
    dialog.Update();
    if (preselect)
        dialog.setSelectedItem(preselect);
    dialog.exec();
    return dialog.SelectedItem();
}

// ---- new documents ------------------------------------------------------------

bool mdiScan::FileNew(bool /*first*/, bool includeMeasurement, int32_t kind)
{
    if (kind == 0) {
        kind = askKind(false, m_lastKind, includeMeasurement);
        if (kind == 0)
            return false;
    }
    if (kind != dtMeasurement && kind != dtReport && sdiRuleGivesUp())
        return false;
    {
        BusyScope busy(*this, false);
        m_lastKind = kind;
        if (kind == dtMeasurement)
            FileNewMeasurement(QString());
        else if (kind == dtScanSetup)
            FileNewScanSetup();
        else if (kind >= dtFrequencyList && kind <= dtTransducerSet)
            FileNewTable(kind);
    }
    UpdateMRUMenu();
    return true;
}

void mdiScan::FileNewScanSetup()
{
    FileNewTable(dtScanSetup);
}

void mdiScan::FileNewTable(int32_t kind)
{
    docwindow::IDocumentWindow* form = nullptr;
    try {
        auto document = cvdata::NewDocument(static_cast<cvdata::CvDocumentKind>(kind));
        document->setDevice(Receiver()->Device());
        IncrementDocCounter(kind);
        form = createWindow(kind);
        form->setData(document);
        RefreshMdiTab();
        showInFront(form);
    } catch (const std::exception& e) {
        closeFailedWindow(form);
        showDataFailure(e);
    }
}

void mdiScan::FileNewMeasurement(const QString& templateFile)
{
    QString file = templateFile;
    if (file.isEmpty()) {
        CommonDialog& dlg = *m_dlgCommon;
        dlg.DialogTitle = LoadResText(10021, {}, true);
        dlg.Filter = LoadResText(12831, {}, true);
        dlg.FilterIndex = 3;
        dlg.InitDir = modRegistry::GetDataFolder();
        // The dialog is shared: a file another window chose last is no
        // template to propose.
        dlg.FileName.clear();
        dlg.DefaultExt.clear();
        dlg.Flags = kOpenFlags;
        dlg.CancelError = false;
        if (!dlg.ShowOpen(this))
            return;
        file = dlg.FileName;
    }
    BusyScope busy(*this, true);
    if (sdiRuleGivesUp())
        return;
    docwindow::IDocumentWindow* form = nullptr;
    try {
        IncrementDocCounter(dtMeasurement);
        form = createWindow(dtMeasurement);
        QCoreApplication::processEvents();
        auto measurement = cvdata::NewMeasurement();
        measurement->setDevice(Receiver()->Device());
        {
            auto setup = cvdata::NewScanSetup();
            const bool loaded = setup->Load(file, 0);
            ShowDataErrors(windowTitle(), *setup);
            if (!loaded) {
                closeFailedWindow(form);
                return;
            }
        }
        if (!measurement->LoadScanSetup(file))
            throwLoadErrors(*measurement, file);
        form->setData(measurement);
        form->Widget()->setWindowTitle(form->Caption() + QStringLiteral(" - ") + QFileInfo(file).fileName());
        modRegistry::WriteSetting(QStringLiteral("MRUFiles"), QStringLiteral("Template"), file);
        UpdateMRUMenu();
        RefreshMdiTab();
        showInFront(form);
    } catch (const std::exception& e) {
        closeFailedWindow(form);
        showDataFailure(e);
    }
}

void mdiScan::OpenDefaultMeasurement()
{
    QString file = modRegistry::ReadSetting(QStringLiteral("MRUFiles"), QStringLiteral("Template"), QString());
    if (file.isEmpty() || !FileExists(file))
        file = modRegistry::GetDataFolder() + QStringLiteral("Electric Field Strength.set");
    if (!FileExists(file) || !docwindow::windowFactory().Has(dtMeasurement, MDIFlag()))
        return;
    const auto before = Forms().size();
    FileNewMeasurement(file);
    if (Forms().size() <= before)
        return;  // nothing was made: nothing to wait for
    QElapsedTimer waited;
    waited.start();
    while (!m_assistantPageLoaded && waited.elapsed() < qint64(defaultMeasurementWaitSeconds * 1000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void mdiScan::FileNewReport(docwindow::IDocumentWindow* source, int32_t mode)
{
    setToolbarEnabled(false);
    docwindow::IDocumentWindow* form = nullptr;
    try {
        {
            BusyScope busy(*this, false);
            // The report shows beside its measurement's page, which it shares.
            locateForReport();
            form = createWindow(dtReport);
            auto* report = dynamic_cast<docwindow::IReportWindow*>(form);
            if (!report)
                throw corvana::CorvanaError(13, QStringLiteral("The report window is of the wrong type."));
            report->setSource(dynamic_cast<docwindow::IMeasurementWindow*>(source));
            const QString templatePath = corvana::Paths::join(
                {corvana::Paths::programFolder(), QStringLiteral("templates"), QString::number(m_languageId),
                 QStringLiteral("template.rtt")});
            if (!report->FileOpen(templatePath))
                throw corvana::CorvanaError(0, LoadResText(11058, QStringList{templatePath}, true));
        }
        auto* report = dynamic_cast<docwindow::IReportWindow*>(form);
        if (mode == 0) {
            m_mdiArea->setActiveSubWindow(subWindowOf(form));
            // The windows activated on the way refreshed the pane.
            locateForReport();
        } else if (mode == 1) {
            if (PrinterInstalled())
                report->FilePrint();
            report->FileClose();
        } else if (mode == 2) {
            report->FileSave(false);
            report->FileClose();
        }
    } catch (const std::exception& e) {
        closeFailedWindow(form);
        showDataFailure(e);
    }
    setToolbarEnabled(true);
}

void mdiScan::locateForReport()
{
    // Locate while the measurement is still the window in front, and no Home.
    tlbAssistant_ButtonClick(QStringLiteral("Locate"));
    for (QAction* button : m_tlbAssistant->actions())
        if (button->property("key").toString() == QLatin1String("Home"))
            button->setEnabled(false);
}

// ---- opening ------------------------------------------------------------------

bool mdiScan::OpenCommandLineFile(const QString& text)
{
    QString file = CleanCommandLine(text);
    if (file.isEmpty())
        return false;
    if (file.contains(QLatin1Char('~'))) {
        const QString proper = GetProperPath(file);
        if (!proper.isEmpty())
            file = proper;
    }
    return OpenFile(QFileInfo(file).absoluteFilePath());
}

bool mdiScan::OpenFile(const QString& fileName)
{
    for (docwindow::IDocumentWindow* form : Forms()) {
        if (dynamic_cast<docwindow::IReportWindow*>(form))
            continue;
        auto document = form->Data();
        if (document && document->FileName() == fileName) {
            m_mdiArea->setActiveSubWindow(subWindowOf(form));
            RefreshMdiTab();
            return true;
        }
    }
    if (!QFileInfo(fileName).isFile())
        return false;
    const int32_t kind = GetDocTypeFromExtension(GetFileExtension(fileName));
    if (kind == dtNone) {
        corvana::MsgBox(LoadResText(11057, {fileName}, true), corvana::vbExclamation, ProgramErrorTitle(), this);
        return false;
    }
    if (sdiRuleGivesUp())
        return false;
    m_lastKind = kind;
    {
        BusyScope busy(*this, true);
        try {
            openFileOfKind(kind, fileName);
        } catch (const std::exception& e) {
            showDataFailure(e);
            return false;
        }
        AddMRUFile(fileName);
        docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.mdiScan.FileOpen"),
                                     QStringLiteral("File opened"), QVariant(fileName));
    }
    return true;
}

void mdiScan::openFileOfKind(int32_t kind, const QString& fileName)
{
    docwindow::IDocumentWindow* form = nullptr;
    try {
        cvdata::CvPtr<cvdata::ICvDocument> document;
        if (kind == dtMeasurement) {
            form = createWindow(kind);
            QCoreApplication::processEvents();
            document = cvdata::NewMeasurement();
        } else {
            document = cvdata::NewDocument(static_cast<cvdata::CvDocumentKind>(kind));
        }
        document->setDevice(Receiver()->Device());
        if (auto errors = document->Errors())
            errors->Clear();
        if (!document->Load(fileName))
            throwLoadErrors(*document, fileName);
        QString problems;
        if (kind == dtTransducerSet)
            if (auto errors = document->Errors())
                for (int32_t i = 1; i <= errors->Count(); ++i)
                    problems += GetDataErrorText(*errors->Item(i)) + QStringLiteral("\r\n\r\n");
        if (!form)
            form = createWindow(kind);
        form->setData(document);
        if (!problems.isEmpty()) {
            QCoreApplication::processEvents();
            corvana::MsgBox(problems, corvana::vbExclamation, form->Caption(), this);
        }
        RefreshMdiTab();
        showInFront(form);
    } catch (...) {
        closeFailedWindow(form);
        throw;
    }
}

bool mdiScan::FileOpen(const QVariant& index, int32_t kind, bool excludeMeasurement)
{
    bool opened = false;
    if (!index.isValid()) {
        if (kind == 0) {
            kind = askKind(true, m_lastKind, !excludeMeasurement);
            if (kind == 0)
                return false;
        }
        CommonDialog& dlg = *m_dlgCommon;
        dlg.DialogTitle = LoadResText(10023, {}, true);
        dlg.Filter = GetDocTypeFilter(kind);
        dlg.FilterIndex = 1;
        dlg.InitDir = modRegistry::GetDataFolder();
        dlg.FileName.clear();
        dlg.DefaultExt.clear();
        dlg.Flags = kOpenFlags;
        dlg.CancelError = false;
        if (!dlg.ShowOpen(this))
            return false;
        opened = OpenFile(dlg.FileName);
    } else {
        const int i = index.toInt();
        const QString file = m_mru.Entries().value(i);
        if (FileExists(file)) {
            opened = OpenFile(file);
        } else if (i >= 0 && i <= m_mru.LastIndex()) {
            corvana::MsgBox(LoadResText(11058, QStringList{file}, true), corvana::vbExclamation, ProgramErrorTitle(),
                            this);
            RemoveMRUFile(i);
        }
    }
    UpdateMRUMenu();
    RefreshMdiTab();
    return opened;
}

bool mdiScan::FileSaveAs(int32_t kind, QString& fileName)
{
    CommonDialog& dlg = *m_dlgCommon;
    dlg.DialogTitle.clear();
    dlg.Filter = GetDocTypeFilter(kind);
    dlg.FilterIndex = kind;
    // A name without a folder of its own opens in the data folder, never in
    // the folder another window's dialog was left in.
    if (fileName.isEmpty() || QFileInfo(fileName).isRelative())
        dlg.InitDir = modRegistry::GetDataFolder();
    else
        dlg.InitDir = QFileInfo(fileName).absolutePath();
    dlg.FileName = fileName;
    dlg.DefaultExt = GetDocTypeExtension(kind);
    dlg.Flags = kSaveFlags;
    dlg.CancelError = false;
    for (;;) {
        if (!dlg.ShowSave(this))
            return false;
        DocType other = dtNone;
        const QString chosen = DocumentSaveName(kind, dlg.FileName, &other);
        if (chosen.isEmpty()) {
            corvana::MsgBox(LoadResText(12493, QStringList{QFileInfo(dlg.FileName).fileName(),
                                                           GetDocTypeName(other), GetDocTypeName(kind),
                                                           GetDocTypeExtension(kind)},
                                        true),
                            corvana::vbExclamation, ProgramErrorTitle(), this);
            continue;
        }
        // With its extension added the name may be another file's: the
        // dialog shows it again and asks before that file is replaced.
        if (chosen != dlg.FileName && FileExists(chosen)) {
            dlg.FileName = chosen;
            continue;
        }
        fileName = chosen;
        break;
    }
    if (kind != dtReport) {
        m_lastKind = kind;
        AddMRUFile(fileName);
    }
    return true;
}

// ---- recently used files ---------------------------------------------------------

void mdiScan::AddMRUFile(const QString& fileName)
{
    m_mru.Add(fileName);
    UpdateMRUMenu();
}

void mdiScan::RemoveMRUFile(int index)
{
    m_mru.Remove(index);
    UpdateMRUMenu();
}

void mdiScan::UpdateMRUMenu()
{
    const QStringList& entries = m_mru.Entries();
    while (m_mnuFileMRU.size() > entries.size())
        delete m_mnuFileMRU.takeLast();
    while (m_mnuFileMRU.size() < entries.size()) {
        const int i = int(m_mnuFileMRU.size());
        auto* item = new QAction(m_mnuFile);
        item->setObjectName(QStringLiteral("mnuFileMRU_%1").arg(i));
        m_mnuFile->insertAction(m_mnuFileSep3, item);
        connect(item, &QAction::triggered, this, [this, i] { FileOpen(QVariant(i), 0, false); });
        m_mnuFileMRU << item;
    }
    for (int i = 0; i < entries.size(); ++i)
        m_mnuFileMRU[i]->setText(QString(entries[i]).replace(QLatin1Char('&'), QLatin1String("&&")));
    m_mnuFileSep3->setVisible(!entries.isEmpty());
    for (docwindow::IDocumentWindow* form : Forms())
        if (!dynamic_cast<docwindow::IReportWindow*>(form))
            form->UpdateMRUMenu(entries);
}
