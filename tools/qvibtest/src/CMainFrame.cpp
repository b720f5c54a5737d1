#include "CMainFrame.h"

#include "CQVIBTestDoc.h"
#include "CQVIBTestView.h"
#include "CQVIBTestViewMain.h"
#include "LockKeys.h"
#include "QvibTestVersion.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace qvibtest {

namespace {

// A 16 by 15 toolbar picture: a small form with a letter on it.
QIcon viewIcon(const QString& letter, const QColor& colour)
{
    QPixmap pm(16, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(0, 0, 15, 14);
    p.fillRect(1, 1, 14, 3, colour);
    QFont f = formFont();
    f.setBold(true);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(colour.darker(150));
    p.drawText(QRect(1, 4, 14, 11), Qt::AlignCenter, letter);
    return QIcon(pm);
}

bool isCopyPasteKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return key->key() == Qt::Key_Insert && (mods == Qt::ControlModifier || mods == Qt::ShiftModifier);
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About QVIBTest"));
    const QFont font = formFont();
    setFont(font);
    const DialogUnits du(font);
    setFixedSize(du.x(235), du.y(71));
    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    icon->setGeometry(du.rect(11, 17, 20, 20));
    const struct {
        const char* text;
        int top;
    } lines[] = {
        {"QVIB-COM-Wrapper Testutility", 10},
        {"Version 1.1", 26},
        {"Copyright (c) Brenmark", 42},
    };
    for (const auto& line : lines) {
        auto* l = new QLabel(QString::fromLatin1(line.text), this);
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(du.rect(40, line.top, 130, 10));
    }
    // The version information under the notice, the description and the
    // comment as its tip.
    auto* version = new QLabel(versionLine(), this);
    version->setObjectName(QStringLiteral("versionInfo"));
    version->setTextFormat(Qt::PlainText);
    version->setToolTip(QString::fromLatin1(kFileDescription) + QLatin1Char('\n') + QString::fromLatin1(kComments));
    version->setGeometry(du.rect(40, 56, 188, 10));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setProperty("controlId", 1);
    ok->setDefault(true);
    ok->setGeometry(du.rect(178, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CMainFrame::CMainFrame(CQVIBTestDoc* doc, QWidget* parent) : QMainWindow(parent), m_doc(doc)
{
    // No sizing border: the size follows the form shown.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    createActions();

    // The toolbar: two flat buttons with tooltips and status prompts; no docking.
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    // Its gripper lets it move along the top edge only: no docking elsewhere.
    m_toolBar->setMovable(true);
    m_toolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->addAction(action(ID_VIEW_MAIN));
    m_toolBar->addAction(action(ID_VIEW_FUNCTEST));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    action(ID_VIEW_TOOLBAR)->setChecked(true);
    connect(action(ID_VIEW_TOOLBAR), &QAction::toggled, m_toolBar, &QToolBar::setVisible);
    connect(m_toolBar, &QToolBar::visibilityChanged, action(ID_VIEW_TOOLBAR), &QAction::setChecked);

    // The status bar: the message pane, then the CAP, NUM and SCRL indicators.
    m_messagePane = new QLabel(QStringLiteral("Ready"));
    statusBar()->addWidget(m_messagePane, 1);
    int pane = 0;
    for (const char* key : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromLatin1(key));
        indicator->setObjectName(QString::fromLatin1(key));
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        statusBar()->addPermanentWidget(indicator);
        m_indicators[pane++] = indicator;
    }
    UpdateIndicators();
    // A key may change its state while another window has the focus.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
    poll->start(500);
    statusBar()->setSizeGripEnabled(false);
    action(ID_VIEW_STATUS_BAR)->setChecked(true);
    connect(action(ID_VIEW_STATUS_BAR), &QAction::toggled, statusBar(), &QStatusBar::setVisible);

    m_client = new QWidget(this);
    setCentralWidget(m_client);

    UpdateTitle();
    qApp->installEventFilter(this);

    // The first view: the Main view.
    SwitchToView(IDD_QVIBTEST_MAIN);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // The view goes first: it saves its histories and lets go of its interfaces.
    delete std::exchange(m_activeView, nullptr);
}

void CMainFrame::createActions()
{
    auto make = [this](int id, const QString& text, const QString& tip, const QKeySequence& key = {}) {
        auto* a = new QAction(text, this);
        a->setData(id);
        if (!tip.isEmpty()) {
            a->setStatusTip(tip);
            a->setToolTip(tip);
        }
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        m_actions[id] = a;
        addAction(a);
        return a;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(make(ID_APP_EXIT, QStringLiteral("E&xit"), QStringLiteral("Ends the program")));
    connect(action(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* main = make(ID_VIEW_MAIN, QStringLiteral("Main"), QStringLiteral("Main"), Qt::Key_F2);
    main->setIcon(viewIcon(QStringLiteral("M"), QColor(0, 0, 160)));
    QAction* funct = make(ID_VIEW_FUNCTEST, QStringLiteral("Function Test"), QStringLiteral("Function Test"), Qt::Key_F3);
    funct->setIcon(viewIcon(QStringLiteral("F"), QColor(0, 120, 0)));
    view->addAction(main);
    view->addAction(funct);
    view->addSeparator();
    QAction* toolbar = make(ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"), QStringLiteral("Shows or hides the toolbar"));
    toolbar->setCheckable(true);
    QAction* status = make(ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"), QStringLiteral("Shows or hides the status bar"));
    status->setCheckable(true);
    view->addAction(toolbar);
    view->addAction(status);
    connect(main, &QAction::triggered, this, [this] { SwitchToView(IDD_QVIBTEST_MAIN); });
    connect(funct, &QAction::triggered, this, [this] { SwitchToView(IDD_QVIBTEST_FORM); });
    // Opening the menu asks for the commands' state again.
    connect(view, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandState);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(make(ID_HELP_CONTENTS, QStringLiteral("&Help"), QStringLiteral("Show help.")));
    help->addAction(make(ID_APP_ABOUT, QStringLiteral("&About QVIBTest..."),
                         QStringLiteral("Shows the program's version")));
    make(ID_HELP, QString(), QString(), Qt::Key_F1);
    connect(action(ID_HELP_CONTENTS), &QAction::triggered, this, &CMainFrame::OnHelp);
    connect(action(ID_HELP), &QAction::triggered, this, &CMainFrame::OnHelp);
    connect(action(ID_APP_ABOUT), &QAction::triggered, this, &CMainFrame::OnAbout);
}

QAction* CMainFrame::action(int command) const
{
    const auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::UpdateCommandState()
{
    action(ID_VIEW_MAIN)->setEnabled(!qobject_cast<CQVIBTestViewMain*>(m_activeView));
    action(ID_VIEW_FUNCTEST)->setEnabled(!qobject_cast<CQVIBTestView*>(m_activeView));
}

void CMainFrame::UpdateTitle()
{
    setWindowTitle(m_doc->title() + QStringLiteral(" - ") + QString::fromLatin1(kAppName));
}

void CMainFrame::SwitchToView(int form)
{
    CQVIBTestFormView* old = m_activeView;
    CQVIBTestFormView* view = nullptr;
    if (form == IDD_QVIBTEST_FORM)
        view = new CQVIBTestView(m_doc, this, m_client);
    else if (form == IDD_QVIBTEST_MAIN)
        view = new CQVIBTestViewMain(m_doc, this, m_client);
    else
        return;
    view->move(0, 0);
    view->show();
    if (old)
        old->hide();
    m_activeView = view;
    UpdateCommandState();
    // The new view starts (and makes its automation object) before the old
    // one goes and saves its histories.
    view->OnInitialUpdate();
    delete old;
}

void CMainFrame::RecalcLayoutAndFit(CQVIBTestFormView* view)
{
    m_client->setFixedSize(view->size());
    if (layout())
        layout()->activate();
    const QSize fit = layout() ? layout()->totalSizeHint() : sizeHint();
    // The user cannot resize the frame; its size follows the form shown.
    setFixedSize(fit);
}

void CMainFrame::UpdateIndicators()
{
    // A key that is on shows its name, one that is off an empty pane; where
    // the states are not known, the names stay greyed.
    static const char* const names[3] = {"CAP", "NUM", "SCRL"};
    const std::optional<LockKeys> keys = readLockKeys();
    const bool on[3] = {keys && keys->caps, keys && keys->num, keys && keys->scroll};
    for (int i = 0; i < 3; ++i) {
        m_indicators[i]->setEnabled(keys.has_value());
        m_indicators[i]->setText(!keys || on[i] ? QString::fromLatin1(names[i]) : QString());
    }
}

void CMainFrame::OnHelp()
{
    showHelp(QString::fromLatin1(kHelpFile));
}

void CMainFrame::OnAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Insert and Shift+Insert belong to the frame's copy and paste
    // commands, which nothing handles: the edit fields do not see them.
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType())
        UpdateIndicators();
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched->isWidgetType() &&
        isCopyPasteKey(static_cast<QKeyEvent*>(event))) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == this || isAncestorOf(w))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qvibtest
