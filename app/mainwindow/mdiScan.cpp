#include "mdiScan.h"
#include "MdiArrangement.h"
#include "ToolbarIcons.h"

#include <CommonDialog.h>
#include <DocumentWindowBase.h>
#include <IReportWindow.h>
#include <MainToolbar.h>
#include <ToolbarButtons.h>
#include <modLanguage.h>
#include <modStartup.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>

namespace {

QAction* menuItem(QMenu* menu, const char* name, int id, const QString& design)
{
    QAction* a = menu->addAction(design);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("helpContextId", id);
    return a;
}

QMenu* menu(QWidget* owner, const char* name, int id, const QString& design)
{
    auto* m = new QMenu(design, owner);
    m->setObjectName(QString::fromLatin1(name));
    m->setProperty("helpContextId", id);
    return m;
}

// The three pictures the status panels flash: a receiver that did not
// answer, one that did, and the overload indicator.
QPixmap flashPicture(int which)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(200, 30, 30), QColor(30, 160, 60), QColor(240, 180, 0)};
    g.setBrush(colours[which]);
    g.setPen(QPen(Qt::black, 1));
    if (which == 2) {
        const QPointF tri[] = {{8, 1}, {15, 14}, {1, 14}};
        g.drawPolygon(tri, 3);
        g.drawLine(QPointF(8, 5), QPointF(8, 10));
        g.drawPoint(QPointF(8, 12));
    } else {
        g.drawEllipse(QRectF(2, 2, 12, 12));
    }
    return p;
}

} // namespace

mdiScan::mdiScan(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mdiScan"));
    setProperty("tag", QString());
    // Every window and dialog of the program, and About, show our icon.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle(modUtility::AppTitle());
    setMinimumSize(640, 450);
    setAcceptDrops(true);
    buildUi();
    buildMenus();
    buildFrame();
    WatchSectionTabKeys();
    endProcess = [](int status) { QCoreApplication::exit(status); };
    executeHandler = [this](const QString& request) { OnExecute(request); };
}

mdiScan::~mdiScan()
{
    // The windows hold this object by reference: let them go first.
    for (QMdiSubWindow* w : m_mdiArea->subWindowList())
        delete w;
}

void mdiScan::buildUi()
{
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { onSubWindowActivated(w); });

    m_dlgCommon = new CommonDialog(this);
    m_dlgCommon->setObjectName(QStringLiteral("dlgCommon"));

    // One strip: the 29 buttons, the report bar and (later) the help toolbar.
    m_tlbMenu = new QToolBar(this);
    m_tlbMenu->setObjectName(QStringLiteral("tlbMenu"));
    m_tlbMenu->setMovable(false);
    m_tlbMenu->setFloatable(false);
    m_tlbMenu->setIconSize(QSize(24, 24));
    m_tlbMenu->toggleViewAction()->setVisible(false);
    docwindow::AddMainToolbarButtons(m_tlbMenu);
    for (QAction* button : m_tlbMenu->actions()) {
        const QString key = modUtility::GetButtonKey(button);
        if (!button->isSeparator())
            button->setIcon(ToolbarIcon(key));
        // Greyed until start-up lets the user in (ToolbarEnabled).
        button->setEnabled(false);
        connect(button, &QAction::triggered, this, [this, button] { docwindow::ForwardToolbarClick(*this, button); });
        if (button->menu())
            for (QAction* item : button->menu()->actions())
                connect(item, &QAction::triggered, this,
                        [this, item] { docwindow::ForwardToolbarMenuClick(*this, item); });
    }
    m_fraReport = new QWidget(m_tlbMenu);
    m_fraReport->setObjectName(QStringLiteral("fraReport"));
    m_cmbReport = new QComboBox(m_fraReport);
    m_cmbReport->setObjectName(QStringLiteral("cmbReport"));
    m_lblReport = new QLabel(m_fraReport);
    m_lblReport->setObjectName(QStringLiteral("lblReport"));
    m_lblReport->setProperty("tag", QStringLiteral("11056"));
    auto* reportLayout = new QHBoxLayout(m_fraReport);
    reportLayout->setContentsMargins(4, 0, 4, 0);
    reportLayout->addWidget(m_cmbReport);
    reportLayout->addWidget(m_lblReport);
    m_fraReportAction = m_tlbMenu->addWidget(m_fraReport);
    m_fraReportAction->setVisible(false);
    addToolBar(Qt::TopToolBarArea, m_tlbMenu);

    // Status bar: "Status", "OVL Status", "Device", "Device Status".
    const char* names[] = {"Status", "OVL Status", "Device", "Device Status"};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QString::fromLatin1(names[i]));
        m_panels[i]->setMinimumWidth(i == 1 ? 60 : 160);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("staStatus"));
    for (int i = 0; i < 3; ++i)
        m_flash[i] = flashPicture(i);
}

void mdiScan::buildMenus()
{
    m_mnuFile = menu(this, "mnuFile", 2100, QStringLiteral("&File"));
    QAction* fileNew = menuItem(m_mnuFile, "mnuFileNew", 2115, QStringLiteral("&New..."));
    QAction* fileOpen = menuItem(m_mnuFile, "mnuFileOpen", 2120, QStringLiteral("&Open..."));
    m_mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileSep2"));
    m_mnuFileSep3 = m_mnuFile->addSeparator();
    m_mnuFileExit = menuItem(m_mnuFile, "mnuFileExit", 2155, QStringLiteral("E&xit"));
    m_mnuFileSep3->setObjectName(QStringLiteral("mnuFileSep3"));
    m_mnuFileSep3->setVisible(false);
    connect(fileNew, &QAction::triggered, this, [this] { FileNew(false, true, 0); });
    connect(fileOpen, &QAction::triggered, this, [this] { FileOpen(QVariant(), 0, false); });
    connect(m_mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });

    m_mnuView = menu(this, "mnuView", 2300, QStringLiteral("&View"));
    m_mnuViewToolbar = menuItem(m_mnuView, "mnuViewToolbar", 2340, QStringLiteral("&Toolbar"));
    m_mnuViewToolbar->setCheckable(true);
    m_mnuViewToolbar->setChecked(true);
    QAction* viewOptions = menuItem(m_mnuView, "mnuViewOptions", 2385, QStringLiteral("&Options..."));
    // A triggered checkable item has already flipped its check: apply it.
    connect(m_mnuViewToolbar, &QAction::triggered, this, [this](bool checked) { UpdateToolbarButtons(checked); });
    connect(viewOptions, &QAction::triggered, this, [this] { ViewOptions(); });
    // No options while the receiver measures: Test and OK would reconnect it.
    connect(m_mnuView, &QMenu::aboutToShow, this, [this, viewOptions] { viewOptions->setEnabled(!Receiver()->Busy()); });

    m_mnuHelp = menu(this, "mnuHelp", 3300, QStringLiteral("&Help"));
    connect(menuItem(m_mnuHelp, "mnuHelpContents", 3305, QStringLiteral("&Contents...")), &QAction::triggered, this,
            [this] { mnuHelpContents_Click(); });
    connect(menuItem(m_mnuHelp, "mnuHelpIndex", 3306, QStringLiteral("&Index...")), &QAction::triggered, this,
            [this] { mnuHelpIndex_Click(); });
    connect(menuItem(m_mnuHelp, "mnuHelpSearch", 3307, QStringLiteral("&Search...")), &QAction::triggered, this,
            [this] { mnuHelpSearch_Click(); });
    m_mnuHelp->addSeparator();
    m_mnuHelpSidebar = menuItem(m_mnuHelp, "mnuHelpSidebar", 3310, QStringLiteral("Side&bar"));
    m_mnuHelpSidebar->setCheckable(true);
    m_mnuHelpSidebar->setChecked(true);
    connect(m_mnuHelpSidebar, &QAction::triggered, this, [this](bool checked) { setHelpSidebarVisible(checked); });
    m_mnuHelp->addSeparator();
    connect(menuItem(m_mnuHelp, "mnuHelpTechnicalSupport", 3320, QStringLiteral("&Technical Support...")),
            &QAction::triggered, this, [this] { TechnicalSupport(); });
    connect(menuItem(m_mnuHelp, "mnuHelpOnTheWeb", 3325, QStringLiteral("on the Web...")), &QAction::triggered, this,
            [this] { OnTheWeb(); });
    m_mnuHelp->addSeparator();
    m_mnuHelpAbout = menuItem(m_mnuHelp, "mnuHelpAbout", 3395, QStringLiteral("&About..."));
    connect(m_mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });
    connect(m_mnuHelp, &QMenu::aboutToShow, this, [this] { mnuHelp_Click(); });

    // Disabled until start-up has come far enough (step 23).
    for (QMenu* m : {m_mnuFile, m_mnuView, m_mnuHelp})
        m->menuAction()->setEnabled(false);
    refreshMenuBar();
}

void mdiScan::refreshMenuBar()
{
    QList<QMenu*> menus;
    if (docwindow::IDocumentWindow* active = ActiveForm())
        menus = active->Menus();
    if (menus.isEmpty())
        menus = {m_mnuFile, m_mnuView, m_mnuHelp};
    QMenuBar* bar = menuBar();
    QList<QAction*> wanted;
    for (QMenu* m : menus)
        wanted << m->menuAction();
    if (bar->actions() == wanted)
        return;
    bar->clear();
    bar->addActions(wanted);
}

void mdiScan::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The tab strip follows the windows' captions whenever the frame comes to the front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshMdiTab();
    if (event->type() == QEvent::WindowTitleChange)
        RefreshTitle();
    if (event->type() == QEvent::WindowStateChange)
        followPlacement();
}

void mdiScan::RefreshTitle()
{
    // A maximised child adds " - [caption]" to the frame's title in the MDI
    // style by itself.  SDI has no other place that names its one document:
    // it always reads so; the tabs of TMDI name the documents themselves.
    if (m_style == modUtility::GuiStyle::MDI || !m_mdiArea)
        return;
    QString title = modUtility::AppTitle();
    if (m_style == modUtility::GuiStyle::SDI)
        if (docwindow::IDocumentWindow* active = ActiveForm())
            title += QStringLiteral(" - [") + active->Caption() + QLatin1Char(']');
    if (windowTitle() != title)
        setWindowTitle(title);
}

// ---- windows -----------------------------------------------------------

docwindow::IDocumentWindow* mdiScan::ActiveForm() const
{
    QMdiSubWindow* current = m_mdiArea->currentSubWindow();
    return current ? dynamic_cast<docwindow::IDocumentWindow*>(current->widget()) : nullptr;
}

QList<docwindow::IDocumentWindow*> mdiScan::Forms() const
{
    QList<docwindow::IDocumentWindow*> forms;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* form = dynamic_cast<docwindow::IDocumentWindow*>(w->widget()))
            forms << form;
    return forms;
}

void mdiScan::Arrange(int arrangement)
{
    const QSize area = m_mdiArea->viewport()->size();
    QMdiSubWindow* active = m_mdiArea->currentSubWindow();
    QList<QMdiSubWindow*> open;
    QList<QMdiSubWindow*> icons;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isVisible() && !w->isMinimized())
            continue;
        (w->isMinimized() ? icons : open) << w;
    }
    // The icons first, in their row along the bottom, which the other
    // arrangements leave free.
    QList<QSize> iconSizes;
    for (QMdiSubWindow* w : icons)
        iconSizes << w->size();
    int iconsTop = area.height();
    const QList<QRect> iconPlaces = modUtility::IconPlaces(area, iconSizes, &iconsTop);
    for (int i = 0; i < icons.size(); ++i)
        icons[i]->move(iconPlaces[i].topLeft());
    if (arrangement == 3 || open.isEmpty())
        return;
    const QSize free(area.width(), icons.isEmpty() ? area.height() : iconsTop);
    // Every window of the area is maximised with the one in front.  That
    // one is restored first: a window restored while it is still maximised
    // can take the focus, and the area maximises whatever it activates
    // after a maximised window, at whatever size the arrangement then gives.
    if (active && active->isMaximized())
        active->showNormal();
    for (QMdiSubWindow* w : open)
        if (w->isMaximized())
            w->showNormal();
    QList<QRect> places;
    if (arrangement == 0) {
        // Each at the size it opened with; the window in front stays in front.
        if (open.removeOne(active))
            open << active;
        QList<QSize> sizes;
        for (QMdiSubWindow* w : open) {
            const QSize own = w->property(kDefaultSizeProperty).toSize();
            sizes << (own.isValid() ? own : w->size()).expandedTo(w->minimumSizeHint());
        }
        places = modUtility::CascadePlaces(free, sizes,
                                           style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, open.first()));
    } else {
        // The smallest a window can be: its document's minimum in its frame.
        QSize minimum;
        for (QMdiSubWindow* w : open) {
            minimum = minimum.expandedTo(w->minimumSizeHint().expandedTo(w->minimumSize()));
            if (const QWidget* document = w->widget())
                minimum = minimum.expandedTo(document->minimumSize().expandedTo(document->minimumSizeHint()) + w->size()
                                             - document->size());
        }
        places = modUtility::TilePlaces(free, int(open.size()), minimum, arrangement == 1);
    }
    for (int i = 0; i < open.size(); ++i) {
        open[i]->setGeometry(places[i]);
        open[i]->raise();
    }
    // Restoring a window behind can activate it: the window in front stays
    // in front, with the keyboard.
    if (active && !active->isMinimized()) {
        m_mdiArea->setActiveSubWindow(active);
        active->raise();
    }
}

QSize mdiScan::ScaleSize() const
{
    return m_mdiArea->viewport()->size();
}

void mdiScan::onSubWindowActivated(QMdiSubWindow* window)
{
    if (!window && m_mdiArea->currentSubWindow())
        return;  // the program lost the focus; its current window stays
    refreshMenuBar();
    RefreshTitle();
    auto* form = window ? dynamic_cast<docwindow::DocumentWindowBase*>(window->widget()) : nullptr;
    if (form)
        form->Activated();
    else
        UpdateToolbarButtons(m_mnuViewToolbar->isChecked());
    RefreshMdiTab();
}

void mdiScan::RefreshMdiTab()
{
    if (m_style != modUtility::GuiStyle::TMDI)
        return;
    // The tabs carry the windows' captions, in the area's creation order.
    auto* tabs = m_mdiArea->findChild<QTabBar*>();
    if (!tabs)
        return;
    const auto windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (int i = 0; i < tabs->count() && i < windows.size(); ++i)
        if (auto* form = dynamic_cast<docwindow::IDocumentWindow*>(windows[i]->widget()))
            tabs->setTabText(i, form->Caption());
}

// ---- toolbar -----------------------------------------------------------

void mdiScan::UpdateToolbarButtons(bool visible)
{
    const auto states = docwindow::ActiveToolbarStates(ActiveForm(), m_mainStates);
    if (states) {
        const bool reportBar = docwindow::ApplyToolbarStates(*m_tlbMenu, *states, m_toolbarEnabled);
        m_fraReportAction->setVisible(reportBar);
    }
    // UpdateToolbar of the main window.
    m_toolbarVisible = visible;
    m_tlbMenu->setVisible(visible);
    m_mnuViewToolbar->setChecked(visible);
    if (m_tlbHelpSpacer)
        ArrangeToolbars();
}

bool mdiScan::ReportBarVisible() const
{
    return m_fraReportAction->isVisible();
}

void mdiScan::setToolbarEnabled(bool enabled)
{
    m_toolbarEnabled = enabled;
    UpdateToolbarButtons(m_toolbarVisible);
}

// ---- status panels -------------------------------------------------------

void mdiScan::setStatusPanelText(int index, const QString& text)
{
    if (index >= 1 && index <= 4) {
        m_panelPicture[index - 1] = false;
        m_panels[index - 1]->setText(text);
    }
}

QString mdiScan::StatusPanelText(int index) const
{
    return index >= 1 && index <= 4 && !m_panelPicture[index - 1] ? m_panels[index - 1]->text() : QString();
}

void mdiScan::setStatusPanelPicture(int index, bool shown)
{
    if (index < 1 || index > 4)
        return;
    m_panelPicture[index - 1] = shown;
    if (shown)
        m_panels[index - 1]->setPixmap(m_flash[2]);
    else if (!m_panels[index - 1]->pixmap().isNull())
        m_panels[index - 1]->clear();
}

bool mdiScan::StatusPanelPicture(int index) const
{
    return index >= 1 && index <= 4 && m_panelPicture[index - 1];
}

// ---- commands of the frame (options, help, about come with it) -----------


// ---- requests of other programs ------------------------------------------

bool mdiScan::ReportWindowActive() const
{
    return dynamic_cast<docwindow::IReportWindow*>(ActiveForm()) != nullptr;
}

void mdiScan::OnExecute(const QString& request)
{
    // A report window in front takes no documents; the sender was told yes.
    if (ReportWindowActive())
        return;
    OpenCommandLineFile(request);
}

void mdiScan::mnuFileExit_Click()
{
    close();
}
