#include "DocumentWindowBase.h"
#include "IMainWindow.h"
#include "MainToolbar.h"

#include <modStartup.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modValueText.h>

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace docwindow {

bool ReadMDIFlag()
{
    bool isBoolean = false;
    const bool flag = modUtility::BooleanOfText(
        modRegistry::ReadSetting(QStringLiteral("Options"), QStringLiteral("MDI"), QString()), &isBoolean);
    return isBoolean && flag;
}

DocumentWindowBase::DocumentWindowBase(IMainWindow& main, int32_t docType, bool mdiChild, FrameRole role,
                                       QWidget* parent)
    : QWidget(parent), m_main(main), m_docType(docType), m_mdiChild(mdiChild), m_role(role)
{
    // Drops are taken here and refused, so that they never travel on to the
    // main window, which opens dropped files.
    setAcceptDrops(true);
}

DocumentWindowBase::~DocumentWindowBase() = default;

void DocumentWindowBase::FrameLoad(const ToolbarStates& states)
{
    if (m_role == FrameRole::Editor)
        m_assistantIndex = m_main.SetAssistant(static_cast<int16_t>(m_docType));
    m_states = NewToolbarStateList(states);
    m_mdiFlag = ReadMDIFlag();
    if (m_items.mnuWindow)
        m_items.mnuWindow->menuAction()->setVisible(m_mdiFlag);
    if (m_role != FrameRole::Measurement) {
        setMinimumSize(kEditorWidthPx, kEditorHeightPx);
        if (m_role == FrameRole::Editor && m_mdiChild)
            resize(kEditorWidthPx, kEditorHeightPx);
    }
    modUtility::LoadFormTexts(this, false);
}

void DocumentWindowBase::FrameActivate()
{
    if (m_unloaded)
        return;
    ActivateWindow();
    if (m_role != FrameRole::Report && m_items.mnuViewOptions) {
        bool busy = false;
        try {
            busy = m_main.Receiver()->Busy();
        } catch (...) {
            busy = false;  // no receiver to ask: nothing can be holding it
        }
        m_items.mnuViewOptions->setEnabled(!busy);
    }
    m_main.UpdateToolbarButtons(m_main.mnuViewToolbar()->isChecked());
    if (m_role != FrameRole::Report)
        m_main.SelectAssistant(m_assistantIndex);
}

void DocumentWindowBase::SetButtonState(const QString& key, int32_t state)
{
    if (m_states)
        m_states->Item(key)->setValue(QVariant(state));
}

void DocumentWindowBase::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    FinishEdit();
    bool cancel = false;
    OkToUnload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    m_unloaded = true;
    if (m_role != FrameRole::Report) {
        if (auto document = Data())
            document->Detach();
        ReleaseObjects();
        if (m_states)
            m_states->Clear();
        m_states.reset();
    }
    // Every window, the transducer set's too: the toolbar must not keep the
    // states of a window that is gone.
    m_main.UpdateToolbarButtons(m_main.mnuViewToolbar()->isChecked());
    // Page 0 is the main window's own: a window that never took a page (a
    // measurement whose binding failed) has nothing to give back.
    if (m_role != FrameRole::Report && m_assistantIndex > 0)
        m_main.ReleaseAssistant(m_assistantIndex);
    event->accept();
    // A window that closes itself (the report's File > Close) takes its MDI
    // frame along; a close that came from the frame finds it hidden already.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        QMetaObject::invokeMethod(
            frame,
            [frame] {
                if (frame->isVisible())
                    frame->close();
            },
            Qt::QueuedConnection);
}

void DocumentWindowBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    if (frame->isMinimized() || m_main.IsMinimized())
        return;
    try {
        LayoutControls();
    } catch (...) {
        // A layout that fails leaves the controls where they were.
    }
}

void DocumentWindowBase::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void DocumentWindowBase::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void DocumentWindowBase::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void DocumentWindowBase::captionHelpAbout()
{
    if (m_items.mnuHelpAbout)
        m_items.mnuHelpAbout->setText(modUtility::LoadResText(3395, QStringList{modUtility::AppTitle()}, false));
}

void DocumentWindowBase::WireFrameMenus(const QList<QMenu*>& menus, const FrameMenus& items)
{
    m_menus = menus;
    m_items = items;
    IMainWindow* main = &m_main;
    auto on = [this](QAction* action, auto handler) {
        if (action)
            connect(action, &QAction::triggered, this, handler);
    };
    on(items.mnuFileNew, [main] { main->FileNew(false, true, 0); });
    on(items.mnuFileOpen, [main] { main->FileOpen(QVariant(), 0, false); });
    on(items.mnuFileExit, [main] { main->mnuFileExit_Click(); });
    on(items.mnuViewOptions, [main] { main->ViewOptions(); });
    on(items.mnuViewToolbar, [this] { mnuViewToolbar_Click(); });
    if (items.mnuViewToolbar) {
        // The item shows the main window's check, whoever changes it.
        if (QAction* shown = m_main.mnuViewToolbar()) {
            items.mnuViewToolbar->setChecked(shown->isChecked());
            connect(shown, &QAction::toggled, items.mnuViewToolbar, &QAction::setChecked);
        }
    }
    on(items.mnuHelpContents, [main] { main->mnuHelpContents_Click(); });
    on(items.mnuHelpIndex, [main] { main->mnuHelpIndex_Click(); });
    on(items.mnuHelpSearch, [main] { main->mnuHelpSearch_Click(); });
    on(items.mnuHelpTechnicalSupport, [main] { main->TechnicalSupport(); });
    on(items.mnuHelpOnTheWeb, [main] { main->OnTheWeb(); });
    on(items.mnuHelpAbout, [main] { main->mnuHelpAbout_Click(); });
    on(items.mnuHelpSidebar, [main] { main->setHelpSidebarVisible(!main->HelpSidebarVisible()); });
    on(items.mnuWindowCascade, [main] { main->Arrange(0); });
    on(items.mnuWindowTileHorizontally, [main] { main->Arrange(1); });
    on(items.mnuWindowTileVertically, [main] { main->Arrange(2); });
    on(items.mnuWindowArrangeIcons, [main] { main->Arrange(3); });
    if (items.mnuHelp)
        connect(items.mnuHelp, &QMenu::aboutToShow, this, [this] { captionHelpAbout(); });
    if (items.mnuWindow) {
        items.mnuWindow->menuAction()->setVisible(m_mdiFlag);
        connect(items.mnuWindow, &QMenu::aboutToShow, this, [this] { refreshWindowList(); });
    }
    if (items.mnuFile) {
        // The recent files stand above Exit (and above the separator that
        // leads to it), as in the File menus of the windows' design.
        const QList<QAction*> fileItems = items.mnuFile->actions();
        const qsizetype exit = items.mnuFileExit ? fileItems.indexOf(items.mnuFileExit) : -1;
        if (exit >= 0)
            m_mruAnchor = exit > 0 && fileItems[exit - 1]->isSeparator() ? fileItems[exit - 1] : items.mnuFileExit;
        m_mruSeparator = new QAction(items.mnuFile);
        m_mruSeparator->setSeparator(true);
        m_mruSeparator->setObjectName(QStringLiteral("mnuFileSep3"));
        m_mruSeparator->setVisible(false);
        items.mnuFile->insertAction(m_mruAnchor, m_mruSeparator);
    }
}

void DocumentWindowBase::refreshWindowList()
{
    QMenu* menu = m_items.mnuWindow;
    for (QAction* item : std::as_const(m_windowListItems))
        delete item;
    m_windowListItems.clear();
    const QList<IDocumentWindow*> forms = m_main.Forms();
    if (forms.isEmpty())
        return;
    auto* separator = menu->addSeparator();
    separator->setObjectName(QStringLiteral("mnuWindowSep"));
    m_windowListItems << separator;
    const IDocumentWindow* active = m_main.ActiveForm();
    int number = 0;
    for (IDocumentWindow* form : forms) {
        // A caption may hold "&", which a menu would take for a mnemonic.
        const QString caption = QString(form->Caption()).replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(caption));
        item->setObjectName(QStringLiteral("mnuWindowList_%1").arg(number));
        item->setCheckable(true);
        item->setChecked(form == active);
        const QPointer<QWidget> window = form->Widget();
        connect(item, &QAction::triggered, this, [window] {
            auto* frame = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
            if (!frame || !frame->mdiArea())
                return;
            // Brought to the front and restored from an icon or from hiding.
            if (frame->isMinimized())
                frame->showNormal();
            else if (!frame->isVisible())
                frame->show();
            frame->mdiArea()->setActiveSubWindow(frame);
        });
        m_windowListItems << item;
    }
}

void DocumentWindowBase::mnuViewToolbar_Click()
{
    QAction* shown = m_main.mnuViewToolbar();
    if (!shown)
        return;
    // The measurement window applies its states again with the toolbar as it
    // is; the editors show or hide it.
    const bool visible = m_role == FrameRole::Measurement ? shown->isChecked() : !shown->isChecked();
    m_main.UpdateToolbarButtons(visible);
    // The click flipped the item's own check: it shows the main window's again.
    if (m_items.mnuViewToolbar)
        m_items.mnuViewToolbar->setChecked(shown->isChecked());
}

void DocumentWindowBase::UpdateMRUMenu(const QStringList& entries)
{
    if (!m_items.mnuFile)
        return;
    while (m_mruItems.size() > entries.size())
        delete m_mruItems.takeLast();
    while (m_mruItems.size() < entries.size()) {
        const int index = static_cast<int>(m_mruItems.size());
        auto* item = new QAction(m_items.mnuFile);
        m_items.mnuFile->insertAction(m_mruAnchor, item);
        item->setObjectName(QStringLiteral("mnuFileMRU_%1").arg(index));
        IMainWindow* main = &m_main;
        connect(item, &QAction::triggered, this, [main, index] { main->FileOpen(QVariant(index), 0, false); });
        m_mruItems << item;
    }
    for (int i = 0; i < entries.size(); ++i) {
        // A path may hold "&", which a menu would take for a mnemonic.
        m_mruItems[i]->setText(QString(entries[i]).replace(QLatin1Char('&'), QLatin1String("&&")));
        m_mruItems[i]->setData(entries[i]);
    }
    if (m_mruSeparator)
        m_mruSeparator->setVisible(!entries.isEmpty());
}

} // namespace docwindow
