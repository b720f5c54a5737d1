// The frame around the documents: the help toolbar and the assistant pane's
// visibility, the report bar's buttons and zoom list, the status bar click,
// the web site, and files dragged onto the main window.
#include "FrameLogic.h"
#include "ToolbarIcons.h"
#include "frmAbout.h"
#include "frmHelp.h"
#include "frmOptions.h"
#include "frmSupport.h"
#include "mdiScan.h"

#include <IReportWindow.h>
#include <Grid.h>
#include <ToolbarButtons.h>
#include <WindowFrame.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modStartup.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMoveEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

// Ctrl+Tab and Ctrl+Shift+Tab of a dialog turn its section tabs.  The MDI
// area watches the whole program for Ctrl+Tab to switch its windows and
// takes the key from every dialog a document window owns; this filter sees
// the key first and keeps it for the dialog.
class SectionTabKeys : public QObject {
public:
    explicit SectionTabKeys(QWidget* main) : QObject(main), m_main(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier) || (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
            return false;
        auto* focus = static_cast<QWidget*>(watched);
        QWidget* window = focus->window();
        // A list dropped down in a dialog is a window of its own: the
        // dialog under it keeps the key, and nothing turns while it is open.
        const bool popup = window->windowType() == Qt::Popup && window->parentWidget();
        if (popup)
            window = window->parentWidget()->window();
        if (window == m_main || !qobject_cast<QDialog*>(window))
            return false;
        // A modal dialog keeps the key whatever has the focus in it: the
        // documents behind it never switch.
        const bool modal = window == QApplication::activeModalWidget();
        if (popup)
            return modal;
        // The tab widget around the focus, else the dialog's own.
        QTabWidget* tabs = nullptr;
        for (QWidget* w = focus; w && !tabs && w != window; w = w->parentWidget())
            tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs)
            tabs = window->findChild<QTabWidget*>();
        if (!tabs || tabs->count() < 2)
            return modal;
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        tabs->setCurrentIndex((tabs->currentIndex() + (back ? tabs->count() - 1 : 1)) % tabs->count());
        return true;
    }

private:
    QWidget* m_main;
};

} // namespace

void mdiScan::WatchSectionTabKeys()
{
    // Installed again after the area added a window, so that it comes first.
    if (!m_sectionTabKeys)
        m_sectionTabKeys = new SectionTabKeys(this);
    qApp->installEventFilter(m_sectionTabKeys);
}

void mdiScan::buildFrame()
{
    // The report bar's buttons: 0 Save As, 1 Print, 2 Close.
    const int tags[] = {11050, 11052, 11054};
    const char* designs[] = {"Save As...", "Print...", "Close"};
    auto* layout = static_cast<QHBoxLayout*>(m_fraReport->layout());
    for (int i = 0; i < 3; ++i) {
        m_cmdReport[i] = new QPushButton(QString::fromLatin1(designs[i]), m_fraReport);
        m_cmdReport[i]->setObjectName(QStringLiteral("cmdReport_%1").arg(i));
        m_cmdReport[i]->setProperty("tag", QString::number(tags[i]));
        m_cmdReport[i]->setAutoDefault(false);
        layout->insertWidget(1 + i, m_cmdReport[i]);
        connect(m_cmdReport[i], &QPushButton::clicked, this, [this, i] { cmdReport_Click(i); });
    }
    connect(m_cmbReport, &QComboBox::currentIndexChanged, this, [this](int index) { cmbReport_Click(index); });

    // The help toolbar: one two-state button that shows and hides the pane.
    m_tlbHelp = new QToolBar(this);
    m_tlbHelp->setObjectName(QStringLiteral("tlbHelp"));
    m_tlbHelp->setMovable(false);
    m_tlbHelp->setFloatable(false);
    m_tlbHelp->setIconSize(m_tlbMenu->iconSize());
    m_tlbHelp->toggleViewAction()->setVisible(false);
    // The room between the main toolbar and the help button (ArrangeToolbars).
    m_tlbHelpSpacer = new QWidget(m_tlbHelp);
    m_tlbHelpSpacer->setObjectName(QStringLiteral("tlbHelpSpacer"));
    m_tlbHelpSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_tlbHelp->addWidget(m_tlbHelpSpacer);
    m_tlbHelpButton = modUtility::AddToolbarButton(m_tlbHelp, QStringLiteral("Show Help"), QStringLiteral("12000"),
                                                   modUtility::tbrCheck);
    m_tlbHelpButton->setIcon(ToolbarIcon(QStringLiteral("Assistant")));
    m_tlbHelpButton->setChecked(true);
    // The toolbar has toggled the button when the click arrives.
    connect(m_tlbHelpButton, &QAction::triggered, this, [this] { ShowHelpSidebar(m_tlbHelpButton); });
    addToolBar(Qt::TopToolBarArea, m_tlbHelp);

    // The assistant pane's container beside the documents.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splitClient"));
    split->setChildrenCollapsible(false);
    takeCentralWidget();
    split->addWidget(m_mdiArea);
    m_picAssistant = new QWidget(split);
    m_picAssistant->setObjectName(QStringLiteral("picAssistant"));
    split->addWidget(m_picAssistant);
    buildAssistant();
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    setCentralWidget(split);

    // A click on any status panel clears the overload picture.
    statusBar()->installEventFilter(this);
    for (QLabel* panel : m_panels)
        panel->installEventFilter(this);
}

// ---- help toolbar and pane ---------------------------------------------------

bool mdiScan::HelpSidebarVisible() const
{
    return m_tlbHelpButton->isChecked();
}

void mdiScan::setHelpSidebarVisible(bool visible)
{
    m_tlbHelpButton->setChecked(visible);
    ShowHelpSidebar(m_tlbHelpButton);
}

void mdiScan::ShowHelpSidebar(QAction* button)
{
    const bool shown = button->isChecked();
    m_picAssistant->setVisible(shown);
    modUtility::LoadButtonTexts(button);
    m_mnuHelpSidebar->setChecked(shown);
    ArrangeToolbars();
    modRegistry::WriteSetting(QStringLiteral("Options"), QStringLiteral("Show Help"),
                              shown ? QStringLiteral("True") : QStringLiteral("False"));
    UpdateToolbarButtons(m_mnuViewToolbar->isChecked());
}

void mdiScan::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized())
        return;
    // The pane's width follows the window's outer width.  The splitter has
    // already laid its panes out for the new size: it is given the new
    // division at once, the pane's right edge at the window's.
    const int pane = corvana::PixelsFromTwips(
        modUtility::AssistantPaneWidth(corvana::TwipsFromPixels(frameGeometry().width())));
    m_picAssistant->setFixedWidth(pane);
    if (auto* split = qobject_cast<QSplitter*>(centralWidget()); split && !m_picAssistant->isHidden())
        split->setSizes({std::max(0, split->width() - split->handleWidth() - pane), pane});
    ArrangeToolbars();
    followPlacement();
}

void mdiScan::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    followPlacement();
}

void mdiScan::ArrangeToolbars()
{
    // The help toolbar follows the main toolbar in the same strip; its
    // spacer takes the room the main toolbar leaves, so that the button
    // stands at the strip's right end.  Where the room is short the main
    // toolbar folds its last buttons away, never the help button.
    if (toolBarBreak(m_tlbHelp))
        removeToolBarBreak(m_tlbHelp);
    m_tlbHelp->setMinimumWidth(m_tlbHelp->sizeHint().width() - m_tlbHelpSpacer->sizeHint().width());
}

void mdiScan::mnuHelp_Click()
{
    m_mnuHelpAbout->setText(modUtility::LoadResText(3395, QStringList{modUtility::AppTitle()}, false));
}

void mdiScan::OnTheWeb()
{
    // Only a web address leaves the program, and never through a shell.
    const QString address = modUtility::WebAddress().trimmed();
    if (!modUtility::IsWebAddress(address))
        return;
    const QUrl url(address, QUrl::StrictMode);
    if (openExternal)
        openExternal(url);
    else
        QDesktopServices::openUrl(url);
}

void mdiScan::ViewOptions()
{
    if (Receiver()->Busy())
        return;
    frmOptions dialog(*this);
    dialog.showHelp = [this](int32_t id) { ShowHelpTopic(id); };
    dialog.setReceiver(Receiver());
    if (runOptions)
        runOptions(dialog);
    else
        dialog.exec();
    dialog.setReceiver(nullptr);
}

frmHelp* mdiScan::HelpWindow()
{
    if (!m_frmHelp) {
        m_frmHelp = new frmHelp(this);
        m_frmHelp->setFolder(m_helpFolder);
    }
    return m_frmHelp;
}

void mdiScan::mnuHelpContents_Click()
{
    HelpWindow()->ShowContents();
}

void mdiScan::mnuHelpIndex_Click()
{
    HelpWindow()->ShowIndex();
}

void mdiScan::mnuHelpSearch_Click()
{
    HelpWindow()->ShowSearch();
}

void mdiScan::ShowHelpTopic(int32_t id)
{
    HelpWindow()->ShowTopic(id);
}

void mdiScan::TechnicalSupport()
{
    frmSupport dialog(this);
    if (runDialog)
        runDialog(dialog);
    else
        dialog.exec();
}

void mdiScan::mnuHelpAbout_Click()
{
    frmAbout box;
    if (runDialog)
        runDialog(box);
    else
        box.exec();
}

// ---- report bar --------------------------------------------------------------

void mdiScan::cmbReport_Click(int index)
{
    if (index < 0)
        return;
    // The first report window loaded takes the zoom, whichever is active.
    for (docwindow::IDocumentWindow* form : Forms())
        if (auto* report = dynamic_cast<docwindow::IReportWindow*>(form)) {
            report->setZoom(int16_t(index));
            return;
        }
}

void mdiScan::cmdReport_Click(int index)
{
    auto* report = dynamic_cast<docwindow::IReportWindow*>(ActiveForm());
    if (!report)
        return;
    switch (index) {
    case 0:
        report->FileSave(true);
        break;
    case 1:
        if (modUtility::PrinterInstalled())
            report->FilePrint();
        break;
    case 2:
        report->FileClose();
        break;
    default:
        break;
    }
}

// ---- status bar ----------------------------------------------------------------

bool mdiScan::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // The window manager's restore and its new frame arrive as changes of
    // the window's properties, which give no event of their own where the
    // toolkit already took the window for restored.
    if (m_placementPending && windowHandle()
        && corvana::isManagerStateOrFrameChange(*windowHandle(), eventType, message))
        QMetaObject::invokeMethod(this, [this] { followPlacement(); }, Qt::QueuedConnection);
    return QMainWindow::nativeEvent(eventType, message, result);
}

bool mdiScan::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager has framed the window once it shows it, and
    // changes the frame when it maximises or restores the window.
    if (watched == windowHandle() && (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange))
        followPlacement();
    if (watched == m_picAssistant) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            layoutAssistant();
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() == QEvent::WindowTitleChange && watched->isWidgetType()
        && qobject_cast<QMdiSubWindow*>(static_cast<QWidget*>(watched)->parentWidget())) {
        // A document window's caption changed (a save under a new name).
        RefreshTitle();
        RefreshMdiTab();
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && (watched == statusBar() || watched->parent() == statusBar()))
        setStatusPanelPicture(2, false);
    return QMainWindow::eventFilter(watched, event);
}

// ---- files dragged onto the main window ----------------------------------------

bool mdiScan::overFreeClientArea(const QPoint& position) const
{
    // Toolbars, the report bar, the pane and document windows take no files.
    const QWidget* under = childAt(position);
    return under == m_mdiArea->viewport() || under == m_mdiArea;
}

bool mdiScan::judgeDrag(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const bool accepted = overFreeClientArea(event->position().toPoint())
                          && modUtility::DragAccepted(ReportWindowActive(), data && data->hasUrls(),
                                                      data ? data->urls() : QList<QUrl>());
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
    return accepted;
}

void mdiScan::dragEnterEvent(QDragEnterEvent* event)
{
    judgeDrag(event);
}

void mdiScan::dragMoveEvent(QDragMoveEvent* event)
{
    judgeDrag(event);
}

void mdiScan::dropEvent(QDropEvent* event)
{
    if (!judgeDrag(event))
        return;
    const QStringList files =
        modUtility::FilesToDrop(ReportWindowActive(), m_style == modUtility::GuiStyle::SDI, event->mimeData()->urls());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    for (const QString& file : files)
        OpenCommandLineFile(file);
}
