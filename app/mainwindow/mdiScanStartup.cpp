// Start-up and shut-down of the main window.
#include "mdiScan.h"


#include <CorvanaError.h>
#include <CvFactory.h>
#include <EventLogWriter.h>
#include <MainToolbar.h>
#include <MessageBoxService.h>
#include <Paths.h>
#include <clsApp.h>
#include <frmSplash.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modStartup.h>
#include <modUtilityHelpers.h>
#include <modValueText.h>
#include <WindowFrame.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <QTabBar>
#include <QToolBar>

namespace {

QDateTime clockNow()
{
    // The injected clock of seconds since midnight moves the time of day, so
    // tests of a whole start see one consistent "now".
    const double seconds = modUtility::Timer();
    return QDateTime(QDate::currentDate(), QTime(0, 0).addMSecs(qint64(seconds * 1000) % 86400000));
}

void processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace

_EventLog* mdiScan::EventLogObject() const
{
    return m_eventLog ? &m_eventLog->Log() : nullptr;
}

int32_t mdiScan::SetLanguage(QString& message)
{
    m_languageId = int32_t(modRegistry::ReadSetting(QStringLiteral("Options"), QStringLiteral("LANGID"),
                                                    QStringLiteral("2057"))
                               .toDouble());
    const QString program = corvana::Paths::programFolder();
    const int32_t result = modUtility::SetLanguageOptions(m_languageId, program, message);
    m_helpFolder = corvana::Paths::join({program, QStringLiteral("Help"), QString::number(m_languageId),
                                         QStringLiteral("Corvana/")});
    return result;
}

void mdiScan::showStartupError(const QString& text)
{
    corvana::MsgBox(text, corvana::vbExclamation, modUtility::ProgramErrorTitle(), this);
}

void mdiScan::startupStepsBeforeShow()
{
    // 2: the event log, its folder first.
    auto log = modUtility::CreateEventLog();
    modUtility::InitEventLog(*log.get(), modRegistry::GetDataFolder(), clockNow());
    m_eventLog = std::make_shared<modUtility::QuilletEventLogWriter>(log);
    docwindow::setEventLog(m_eventLog);
    docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.mdiScan.MDIForm_Load"),
                                 QStringLiteral("Session started"));

    // 3: the language.
    QString message;
    if (SetLanguage(message) != 0)
        throw corvana::CorvanaError(0, message);

    // 6: the help pane as it was left; an unreadable setting keeps the pane shown.
    try {
        bool readable = false;
        const bool shown = modUtility::BooleanOfText(
            modRegistry::ReadSetting(QStringLiteral("Options"), QStringLiteral("Show Help"), QStringLiteral("True")),
            &readable);
        if (readable)
            m_tlbHelpButton->setChecked(shown);
        ShowHelpSidebar(m_tlbHelpButton);
    } catch (const std::exception&) {
        // The pane is a help, not a reason to stop the start.
    }

    // 7: the main window's own assistant page.
    m_currentAssistant = 0;
    m_currentAssistant = SetAssistant(0);

    // 9: the GUI style, which every document window reads when it loads.
    m_style = modUtility::ReadGuiStyle();
    modRegistry::WriteSetting(QStringLiteral("Options"), QStringLiteral("MDI"),
                              MDIFlag() ? QStringLiteral("True") : QStringLiteral("False"));
    if (m_style == modUtility::GuiStyle::TMDI) {
        m_mdiArea->setViewMode(QMdiArea::TabbedView);
        m_mdiArea->setTabsClosable(true);
        m_mdiArea->setDocumentMode(true);
    }

    // 10: the main window's own toolbar states.
    m_mainStates = docwindow::NewToolbarStateList(docwindow::MainWindowToolbarStates());

    // 11: old log files.
    modUtility::DeleteOldEventLogs(*log.get(), clockNow().date());

    // 12: texts; the report bar's zoom list.
    modUtility::LoadFormTexts(this, false);
    setWindowTitle(modUtility::AppTitle());
    for (QAction* button : m_tlbMenu->actions())
        if (!button->property("tag").toString().isEmpty())
            modUtility::LoadButtonTexts(button);
    m_cmbReport->clear();
    m_cmbReport->addItems({modUtility::LoadResText(11046, {}, false), modUtility::LoadResText(11048, {}, false),
                           QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                           QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                           QStringLiteral("200%")});
    setProperty("tag", QString());

    // 13, 14: the splash on top.
    m_startingUp = true;
    m_startTime = modUtility::Timer();
    m_splash = new frmSplash();
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->adjustSize();
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        m_splash->move(primary->availableGeometry().center() - m_splash->rect().center());
    m_splash->show();
    modUtility::MakeTopMost(m_splash);
    processEvents();

    // 15, 16: placement in logical pixels of the primary screen.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    const modUtility::Placement placement = modUtility::ReadPlacement(screen);
    // Left, top, width and height are the outer frame's: the title bar stays
    // on the screen.  The frame's size is known once the window shows.
    create();
    windowHandle()->installEventFilter(this);
    m_placedFrame = placement.geometry;
    m_placementPending = true;
    m_placementTries = 0;
    placeFrame(m_placedFrame);
    if (placement.state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (placement.state == 1)
        setWindowState(Qt::WindowMinimized);

    // 17: the data component's application object.
    {
        const clsApp& app = modUtility::GetApp();
        auto application = cvdata::NewApplication();
        application->setAppTitle(modUtility::AppTitle());
        application->setAppVersion(QStringLiteral("%1.%2.%3").arg(app.Major()).arg(app.Minor()).arg(app.Revision()));
    }

    // 18, 19: recently used files; the receiver.
    m_mru.Load();
    UpdateMRUMenu();
    m_lastKind = 2;
    modUtility::ConfigureReceiver(*Receiver());

    // 20: the splash stays on top for two seconds at least.
    modUtility::Wait(2, float(m_startTime));
}

void mdiScan::placeFrame(const QRect& outer)
{
    // The client inside the frame, placed as such: a move by the frame's
    // corner goes through the widget's own idea of the frame, which can lag
    // behind the window manager's.
    setGeometry(outer.marginsRemoved(currentFrame()));
}

QMargins mdiScan::currentFrame() const
{
    if (!windowHandle())
        return {};
    // The window manager's own word where it gives one; the toolkit's copy
    // kept the maximised frame after a restore.
    return corvana::managerFrame(*windowHandle()).value_or(windowHandle()->frameMargins());
}

void mdiScan::followPlacement()
{
    // The window manager frames the window only once it shows, and a window
    // that starts maximised or minimised meets its normal place only when it
    // is restored: the stored frame is placed again, in the normal state, as
    // soon as the frame around it is known, until the screen shows it there;
    // then it is left to the user.
    if (!m_placementPending || !windowHandle() || !isVisible())
        return;
    const QWindow& window = *windowHandle();
    if (!corvana::windowManagerRuns(window)) {
        // Nothing frames or moves the window: it stands where it was placed.
        m_placementPending = false;
        return;
    }
    // While the window manager builds the frame, the frame read can be none
    // yet, one not yet sized (negative sides) or the window not yet moved
    // inside it (all of the frame right and below); placed by it, the window
    // came up larger than the screen or a title bar off its place.  Such a
    // frame is passed over: the real one follows.
    const std::optional<QMargins> frame = corvana::managerFrame(window);
    if (!frame || frame->left() < 0 || frame->top() < 0 || frame->right() < 0 || frame->bottom() < 0
        || (frame->left() == 0 && frame->top() == 0 && !frame->isNull()))
        return;
    const std::optional<QRect> shown = corvana::managerFrameGeometry(window);
    // The toolkit takes a restore for done as soon as it asks for it; the
    // window manager restores later, first to where the window stood before
    // it was maximised (for a window that started maximised, the client at
    // the stored frame's corner).  Until the window manager says the window
    // is normal, the frame read is the maximised one.
    if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        || corvana::managerMaximised(window).value_or(false)) {
        if (!(windowState() & Qt::WindowMinimized)) {
            m_maximisedMargins = *frame;
            m_maximisedFrame = shown.value_or(QRect());
        }
        return;
    }
    // Openbox says the window is normal a moment before it takes the
    // maximised frame down: a frame with the maximised sides at the
    // maximised place is still that one (where nothing is stored yet, the
    // normal frame is the whole screen too).
    if (*frame == m_maximisedMargins && shown == m_maximisedFrame)
        return;
    if (shown == m_placedFrame) {
        m_placementPending = false;
        return;
    }
    // The toolkit already holds the window where it was asked to be: that
    // placement is still on its way to the screen.
    if (geometry() == m_placedFrame.marginsRemoved(*frame))
        return;
    // A window manager that keeps the window elsewhere (one that keeps every
    // frame whole on the screen) has the last word after a few tries.
    constexpr int kPlacementTries = 3;
    if (++m_placementTries > kPlacementTries) {
        m_placementPending = false;
        return;
    }
    placeFrame(m_placedFrame);
}

void mdiScan::runShownStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const corvana::CorvanaError& e) {
        corvana::MsgBox(e.description(), corvana::vbExclamation, modUtility::ProgramErrorTitle(), this);
    } catch (const std::exception& e) {
        corvana::MsgBox(QString::fromLocal8Bit(e.what()), corvana::vbExclamation, modUtility::ProgramErrorTitle(),
                        this);
    }
}

int mdiScan::Startup(const QString& commandLine)
{
    try {
        startupStepsBeforeShow();
    } catch (const std::exception& e) {
        if (m_splash)
            m_splash->close();
        const auto* own = dynamic_cast<const corvana::CorvanaError*>(&e);
        showStartupError(own ? own->description() : QString::fromLocal8Bit(e.what()));
        return 1;
    }

    // From here the window is shown: a failing step is told and the next runs.
    bool reachable = true;
    QString receiverText;
    bool fromCommandLine = false;
    runShownStep([&] {
        RefreshMdiTab();
        show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        processEvents();
        followPlacement();
    });
    runShownStep([&] { reachable = UpdateReceiverStatus(receiverText); });
    runShownStep([&] {
        UpdateToolbarButtons(m_mnuViewToolbar->isChecked());
        for (QMenu* m : {m_mnuFile, m_mnuView, m_mnuHelp})
            m->menuAction()->setEnabled(true);
    });
    runShownStep([&] {
        m_assistantPageLoaded = false;
        modUtility::InitReportDefaults();
        modUtility::HandReportDefaults();
    });
    runShownStep([&] {
        fromCommandLine = OpenCommandLineFile(commandLine);
        if (!fromCommandLine)
            OpenDefaultMeasurement();
    });
    runShownStep([&] { SelectAssistant(0); });
    runShownStep([&] { modUtility::Wait(4, float(m_startTime)); });
    runShownStep([&] {
        if (m_splash) {
            modUtility::MakeNotTopMost(m_splash);
            m_splash->close();
        }
    });
    m_startingUp = false;
    if (fromCommandLine)
        runShownStep([&] { SelectAssistant(1); });
    if (!reachable) {
        if (!receiverText.isEmpty())
            corvana::MsgBox(modUtility::LoadResText(11500, QStringList{receiverText}, true), corvana::vbExclamation,
                            modUtility::LoadResText(10010, {}, true), this);
        else
            corvana::MsgBox(modUtility::LoadResText(11500, QStringList{modUtility::LoadResText(11501, {}, true)}, true),
                            corvana::vbExclamation, modUtility::ProgramErrorTitle(), this);
    }
    runShownStep([&] { setToolbarEnabled(true); });
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    processEvents();
    return -1;
}

void mdiScan::closeEvent(QCloseEvent* event)
{
    if (m_endAtOnce || m_shutDown) {
        event->accept();
        if (m_endAtOnce && endProcess)
            endProcess(0);
        return;
    }
    // The document windows close first, each with its own question.
    m_mdiArea->closeAllSubWindows();
    if (!m_mdiArea->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    ShutDown();
    event->accept();
    if (endProcess)
        endProcess(0);
}

void mdiScan::ShutDown()
{
    m_shutDown = true;
    const auto quietly = [](auto&& step) {
        try {
            step();
        } catch (...) {
            // Shut-down has nobody to tell; the remaining steps still run.
        }
    };
    quietly([&] { m_mru.Save(); });
    quietly([&] {
        const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        // The outer frame, as start-up places it (only the normal state's is written).
        // The frame where the screen shows it: the toolkit's own copy of the
        // window's place can lag behind the window manager's last move.  A
        // frame still being placed (a restore the window manager has only
        // begun, or not yet followed) shows a passing place: the place it is
        // going to is the window's.
        const std::optional<QRect> shown =
            windowHandle() ? corvana::managerFrameGeometry(*windowHandle()) : std::nullopt;
        QRect frame = shown.value_or(geometry().marginsAdded(currentFrame()));
        if (m_placementPending && shown)
            frame = m_placedFrame;
        modUtility::WritePlacement(state, frame);
    });
    quietly([&] {
        if (m_receiver)
            modUtility::WriteReceiverSettings(*m_receiver);
    });
    quietly([&] {
        if (m_eventLog)
            modUtility::SaveEventLogSettings(m_eventLog->Log());
    });
    quietly([&] { modRegistry::RemoveSetting(QStringLiteral("Options"), QStringLiteral("MDI")); });
    docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCvGui.mdiScan.MDIForm_Unload"),
                                 QStringLiteral("Session ended"));
    ReleaseAssistant(0);
    m_receiver.reset();
    if (m_mainStates)
        m_mainStates->Clear();
    m_mainStates.reset();
    modUtility::ReleaseUtilityGlobals();
}
