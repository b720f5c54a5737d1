/*
 * Supplies what the table editors share: the menus, the guarded load, validation, saving, the
 * question before closing and the resize steps. The constructor builds the menus, and EditorLoad
 * must run before the units and the control layout can be used. Menu items and toolbar buttons end
 * in the same handlers, and saving passes through CommitActiveControl and IsValid before the
 * document is written. The document itself comes from Data(), which may be null, so each path that
 * uses it checks first.
 */
#include "EditorWindow.h"

#include <EventLogWriter.h>
#include <IMainWindow.h>
#include <MainToolbar.h>

#include <CorvanaError.h>
#include <CvFactory.h>
#include <GridWidget.h>
#include <MessageBoxService.h>
#include <ToolbarButtons.h>
#include <modDataErrors.h>
#include <modDocTypes.h>
#include <modLanguage.h>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>

namespace tables {

// Items count from 1. Each text is followed by a blank line, the last one too, and an empty
// collection gives an empty string.
QString DataErrorsText(const cvdata::ICvErrors& errors)
{
    QString text;
    for (int32_t i = 1; i <= errors.Count(); ++i)
        text += modUtility::GetDataErrorText(*errors.Item(i)) + QStringLiteral("\r\n\r\n");
    return text;
}

QString DuplicateFileDescription(const QString& path)
{
    const QString name = modUtility::GetFileBaseName(path);
    return name + QStringLiteral(",\r\n\r\n,") + name;
}

EditorWindow::EditorWindow(docwindow::IMainWindow& main, const EditorKind& kind, bool mdiChild,
                           const QString& formName, QWidget* parent)
    : DocumentWindowBase(main, kind.docType, mdiChild, FrameRole::Editor, parent), m_kind(kind),
      m_formName(formName)
{
    // The form name is also used as the source in the event log entry that FileSave writes.
    setObjectName(formName);
    // The caption's text id waits in the form's tag until the load.
    setProperty("tag", QString::number(kind.captionTextId));
    CreateMenus();
}

EditorWindow::~EditorWindow() = default;

// The menu and its action carry the same name and help id. The map keeps the action, so menus and
// plain items are looked up alike as QAction.
QMenu* EditorWindow::AddMenu(const char* name, const QString& caption, int id)
{
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setProperty("helpContextId", id);
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setProperty("helpContextId", id);
    m_itemsByName.insert(QString::fromLatin1(name), menu->menuAction());
    return menu;
}

QAction* EditorWindow::AddItem(QMenu* menu, const char* name, const QString& caption, int id)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setProperty("helpContextId", id);
    m_itemsByName.insert(QString::fromLatin1(name), item);
    return item;
}

void EditorWindow::CreateMenus()
{
    // Handlers run when an item is triggered, not while the constructor is still building the
    // menus. With this as the context object, Qt drops the connections when the window is
    // destroyed.
    auto on = [this](QAction* item, auto handler) { connect(item, &QAction::triggered, this, handler); };
    docwindow::FrameMenus frame;

    m_mnuFile = AddMenu("mnuFile", tr("&File"), 2100);
    frame.mnuFile = m_mnuFile;
    frame.mnuFileNew = AddItem(m_mnuFile, "mnuFileNew", tr("&New..."), 2115);
    frame.mnuFileOpen = AddItem(m_mnuFile, "mnuFileOpen", tr("&Open..."), 2120);
    on(AddItem(m_mnuFile, "mnuFileSave", tr("&Save"), 2125), [this] { FileSave(false); });
    on(AddItem(m_mnuFile, "mnuFileSaveAs", tr("Save &As..."), 2130), [this] { FileSave(true); });
    m_mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileSep1"));
    frame.mnuFileExit = AddItem(m_mnuFile, "mnuFileExit", tr("E&xit"), 2155);

    m_mnuEdit = AddMenu("mnuEdit", tr("&Edit"), 2200);
    // Kinds without a level shift get no such item at all, so a lookup by this name has to allow
    // for its absence.
    if (m_kind.shiftLevel)
        on(AddItem(m_mnuEdit, "mnuEditShiftLevel", tr("&Shift Level..."), 2205), [this] { ShiftLevel(); });
    on(AddItem(m_mnuEdit, "mnuEditInsertRow", tr("&Insert Row"), 2210), [this] { InsertRow(); });
    on(AddItem(m_mnuEdit, "mnuEditDeleteRow", tr("&Delete Row"), 2215), [this] { DeleteRow(); });
    // aboutToShow fires before each opening, so the items are adjusted to the control that is
    // active at that moment.
    connect(m_mnuEdit, &QMenu::aboutToShow, this, [this] { mnuEdit_Click(); });

    m_mnuView = AddMenu("mnuView", tr("&View"), 2300);
    frame.mnuViewToolbar = AddItem(m_mnuView, "mnuViewToolbar", tr("Toolb&ar"), 2340);
    frame.mnuViewToolbar->setCheckable(true);
    frame.mnuViewToolbar->setChecked(true);
    m_mnuView->addSeparator()->setObjectName(QStringLiteral("mnuViewSep1"));
    frame.mnuViewOptions = AddItem(m_mnuView, "mnuViewOptions", tr("&Options..."), 2385);

    m_mnuWindow = AddMenu("mnuWindow", tr("&Window"), 3200);
    frame.mnuWindow = m_mnuWindow;
    frame.mnuWindowTileHorizontally = AddItem(m_mnuWindow, "mnuWindowTileHorizontally", tr("Tile &Horizontally"), 3205);
    frame.mnuWindowTileVertically = AddItem(m_mnuWindow, "mnuWindowTileVertically", tr("Tile &Vertically"), 3210);
    frame.mnuWindowCascade = AddItem(m_mnuWindow, "mnuWindowCascade", tr("&Cascade"), 3215);
    frame.mnuWindowArrangeIcons = AddItem(m_mnuWindow, "mnuWindowArrangeIcons", tr("&Arrange Icons"), 3220);

    m_mnuHelp = AddMenu("mnuHelp", tr("&Help"), 3300);
    frame.mnuHelp = m_mnuHelp;
    frame.mnuHelpContents = AddItem(m_mnuHelp, "mnuHelpContents", tr("&Contents..."), 3305);
    frame.mnuHelpIndex = AddItem(m_mnuHelp, "mnuHelpIndex", tr("&Index..."), 3306);
    frame.mnuHelpSearch = AddItem(m_mnuHelp, "mnuHelpSearch", tr("&Search..."), 3307);
    m_mnuHelp->addSeparator()->setObjectName(QStringLiteral("mnuHelpSep1"));
    frame.mnuHelpSidebar = AddItem(m_mnuHelp, "mnuHelpSidebar", tr("Side&bar"), 3310);
    frame.mnuHelpSidebar->setCheckable(true);
    frame.mnuHelpSidebar->setChecked(true);
    m_mnuHelp->addSeparator()->setObjectName(QStringLiteral("mnuHelpSep2"));
    frame.mnuHelpTechnicalSupport = AddItem(m_mnuHelp, "mnuHelpTechnicalSupport", tr("&Technical Support..."), 3320);
    frame.mnuHelpOnTheWeb = AddItem(m_mnuHelp, "mnuHelpOnTheWeb", tr("&Brenmark on the Web..."), 3325);
    m_mnuHelp->addSeparator()->setObjectName(QStringLiteral("mnuHelpSep3"));
    frame.mnuHelpAbout = AddItem(m_mnuHelp, "mnuHelpAbout", tr("&About..."), 3395);

    for (QAction* item : {frame.mnuFileNew, frame.mnuFileOpen, frame.mnuFileExit, frame.mnuViewToolbar,
                          frame.mnuViewOptions, frame.mnuHelpContents, frame.mnuHelpIndex, frame.mnuHelpSearch,
                          frame.mnuHelpSidebar, frame.mnuHelpTechnicalSupport, frame.mnuHelpOnTheWeb,
                          frame.mnuHelpAbout, frame.mnuWindowCascade, frame.mnuWindowTileHorizontally,
                          frame.mnuWindowTileVertically, frame.mnuWindowArrangeIcons})
        m_itemsByName.insert(item->objectName(), item);
    // Comes last because the frame receives the finished menus and the items collected in the
    // struct.
    WireFrameMenus({m_mnuFile, m_mnuEdit, m_mnuView, m_mnuWindow, m_mnuHelp}, frame);
}

// No exception leaves this function: a failure sets m_loadFailed and skips the remaining steps, so
// units or layout may not exist afterwards. m_loadError gets a text when the exception carries one
// and is left untouched for an unknown type.
void EditorWindow::EditorLoad(const std::function<void()>& windowSteps)
{
    // A missing or unreadable "MDI" setting reads as False (the frame's
    // reading), so it never stops the load.
    try {
        FrameLoad(docwindow::TableEditorToolbarStates());
        // Emptied only after FrameLoad, because until then the tag holds the caption's text id.
        // ShowFileName later keeps the file name there.
        setProperty("tag", QString());
        m_units = cvdata::NewUnits();
        m_layout = modUtility::BuildControlLayout(this);
        modUtility::AdjustControlLayout(m_layout);
        // The window's own steps come last so that they can rely on the units and the adjusted
        // layout.
        if (windowSteps)
            windowSteps();
    } catch (const corvana::CorvanaError& e) {
        m_loadFailed = true;
        m_loadError = e.description();
    } catch (const std::exception& e) {
        m_loadFailed = true;
        m_loadError = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_loadFailed = true;
    }
}

// The collection is created at first use and the same one is returned from then on, so entries
// stay until a caller clears them. It is separate from the document's own errors, which IsValid
// and FileSave report.
cvdata::CvPtr<cvdata::ICvErrors> EditorWindow::Errors()
{
    if (!m_errors)
        m_errors = cvdata::NewErrors();
    return m_errors;
}

// With kind name Limits, the path a/b/Test.lim gives "Limits - Test". A last part of four
// characters or fewer stays whole, so the caption never loses its name entirely.
QString EditorWindow::CaptionFor(const QString& kindName, const QString& fileName)
{
    QString last = fileName;
    const qsizetype slash = last.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        last = last.mid(slash + 1);
    // The dot and a three-letter extension go, when something remains.
    if (last.size() > 4)
        last.chop(4);
    return kindName + QStringLiteral(" - ") + last;
}

// An empty name leaves the present caption in place, so a document not yet saved keeps the title
// it was given.
void EditorWindow::SetCaptionFromFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    setWindowTitle(CaptionFor(modUtility::GetDocTypeName(m_kind.docType), fileName));
}

// The caption and tag are set before the tab is refreshed, so the refresh finds the new values.
// Unlike the caption, the tag is replaced even by an empty name.
void EditorWindow::ShowFileName(const QString& fileName)
{
    SetCaptionFromFile(fileName);
    setProperty("tag", fileName);
    Main().RefreshMdiTab();
}

// Climbs from the focused widget towards the window, in two passes. The grid pass comes first
// because a named editor inside a grid would otherwise be returned in the grid's place. The second
// pass takes the nearest named ancestor and skips Qt's internal qt_ widgets. Gives null when
// nothing suitable has the focus; the window itself is never returned.
QWidget* EditorWindow::ActiveControl() const
{
    QWidget* w = focusWidget();
    // A grid's inner view and editors stand for the grid.
    for (QWidget* p = w; p && p != this; p = p->parentWidget())
        if (qobject_cast<corvana::Grid*>(p))
            return p;
    for (QWidget* p = w; p && p != this; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return p;
    return nullptr;
}

void EditorWindow::CommitActiveControl()
{
    if (QWidget* active = ActiveControl())
        CommitControl(active);
}

void EditorWindow::mnuEdit_Click()
{
    if (QWidget* active = ActiveControl())
        EditMenuRule(active);
}

// Reports the reasons in a message box, so callers need not show them again. A missing document
// counts as invalid, without a message.
bool EditorWindow::IsValid()
{
    cvdata::CvPtr<cvdata::ICvDocument> document = Data();
    if (!document)
        return false;
    // Old entries go first, so the message lists only what this validation finds.
    document->Errors()->Clear();
    const bool ok = m_kind.validateFlag ? document->Validate(*m_kind.validateFlag) : document->Validate();
    if (!ok) {
        corvana::MsgBox(DataErrorsText(*document->Errors()), corvana::vbExclamation, windowTitle(), this);
        // Must follow the message, whose text is built from these errors. Other kinds leave them
        // in the document after a failed validation.
        if (m_kind.clearErrorsAfterInvalid)
            document->Errors()->Clear();
    }
    return ok;
}

// Returns true only when the document was valid, a name was settled where one was needed, and Save
// succeeded. OkToUnload depends on this result to decide whether the window may close.
bool EditorWindow::FileSave(bool saveAs)
{
    // A value still being typed has to reach the document before it is validated and written.
    CommitActiveControl();
    cvdata::CvPtr<cvdata::ICvDocument> document = Data();
    if (!document)
        return false;
    bool ok = IsValid();
    QString name = document->FileName();
    if (name.isEmpty() || saveAs) {
        // Invalid data never gets as far as the request for a name.
        if (ok)
            ok = Main().FileSaveAs(m_kind.docType, name);
    }
    if (ok) {
        // Cleared so that the errors shown after a failed save come from the save itself. A
        // failure that leaves no errors shows no message.
        document->Errors()->Clear();
        ok = m_kind.saveWithOption ? document->Save(name, QVariant(0)) : document->Save(name);
        // A save that fails tells why: the reasons are in the document's errors.
        if (!ok && document->Errors()->Count() > 0)
            corvana::MsgBox(DataErrorsText(*document->Errors()), corvana::vbExclamation, windowTitle(), this);
    }
    if (ok) {
        SetCaptionFromFile(name);
        docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.%1.FileSave").arg(m_formName),
                                     QStringLiteral("File saved"), QVariant(name));
    }
    // Runs after a failed or cancelled save too; only a missing document returns before it.
    Main().RefreshMdiTab();
    return ok;
}

// Sets cancel to true to keep the window open and otherwise leaves it alone, so a refusal made
// earlier by the caller survives. Without a document or without changes there is no question.
void EditorWindow::OkToUnload(bool& cancel)
{
    cvdata::CvPtr<cvdata::ICvDocument> document = Data();
    if (!document || !document->Modified())
        return;
    const QString caption = windowTitle();
    const int answer = corvana::MsgBox(modUtility::LoadResText(m_kind.saveQuestionTextId, QStringList{caption}, false),
                                       corvana::vbYesNoCancel | corvana::vbQuestion, caption, this);
    if (answer == corvana::vbCancel) {
        cancel = true;
    } else if (answer == corvana::vbNo) {
        document->DiscardChanges();
    } else if (answer == corvana::vbYes) {
        // A save that fails, or whose name request is cancelled, keeps the window open so the
        // changes are not lost.
        if (!FileSave(false))
            cancel = true;
    }
}

void EditorWindow::UpdateToolbar(bool visible)
{
    // setChecked does not emit triggered, so updating the mark does not run the menu item's
    // handler.
    if (QAction* toolbar = MenuItem(QStringLiteral("mnuViewToolbar")))
        toolbar->setChecked(visible);
    // The main window's item decides the state; if it has none, the mark is removed.
    if (QAction* sidebar = MenuItem(QStringLiteral("mnuHelpSidebar")))
        sidebar->setChecked(Main().mnuHelpSidebar() && Main().mnuHelpSidebar()->isChecked());
    try {
        LayoutControls();
    } catch (...) {
        // As in a resize, a failing layout leaves the controls where they were.
    }
}

// Apart from New Measurement, buttons trigger the menu item, so both routes share one handler.
// Triggering the checkable sidebar item also flips its mark. An unknown key does nothing.
void EditorWindow::ToolBarButtonClick(QAction* button)
{
    const QString key = modUtility::GetButtonKey(button);
    auto trigger = [this](const char* name) {
        if (QAction* item = MenuItem(QString::fromLatin1(name)))
            item->trigger();
    };
    if (key == QLatin1String("New Measurement"))
        docwindow::NewMeasurement(Main());
    else if (key == QLatin1String("New"))
        trigger("mnuFileNew");
    else if (key == QLatin1String("Open"))
        trigger("mnuFileOpen");
    else if (key == QLatin1String("Save"))
        trigger("mnuFileSave");
    else if (key == QLatin1String("Show Help"))
        trigger("mnuHelpSidebar");
}

// The units and layout are gone after this, and EditorLoad is what creates them.
void EditorWindow::ReleaseObjects()
{
    m_units.reset();
    m_layout.Clear();
    m_layout = ControlLayout();
}

// Each step has its own guard, so a grid that cannot be resized does not stop the frame or the
// rows from being laid out.
void EditorWindow::ResizeTableRows(QWidget* grid, QWidget* scrollFrame, RowStyle style,
                                   const std::function<void(ILayoutControl&)>& afterControl)
{
    auto step = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    const int inner = InnerWidthTwips();
    step([&] {
        // Qt gives the position in pixels while GridHeight counts in twips, hence the conversion
        // both ways. With an inner height of 6000 and a grid top of 900 the result is 6480 - 1650
        // = 4830 twips.
        const int gridTop = corvana::TwipsFromPixels(grid->y());
        grid->resize(grid->width(), corvana::PixelsFromTwips(GridHeight(OuterHeightTwips(), gridTop)));
    });
    step([&] { scrollFrame->setGeometry(0, 8, width(), height()); });
    // An inner width of 9420 gives rows 9120 wide for a point table and 8820 for scan setup.
    step([&] { RowPass(Layout(), ContentWidth(inner, style), style, palette().color(QPalette::Window), afterControl); });
}

int EditorWindow::InnerWidthTwips() const
{
    return corvana::TwipsFromPixels(width());
}

int EditorWindow::InnerHeightTwips() const
{
    return corvana::TwipsFromPixels(height());
}

// Adds a fixed frame height instead of measuring the real one, so the grid's height does not vary
// with the desktop's window style. An inner height of 4755 counts as 5235.
int EditorWindow::OuterHeightTwips() const
{
    return InnerHeightTwips() + kWindowFrameHeight;
}

} // namespace tables
