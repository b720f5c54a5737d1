// A seeded input monkey on the real program: random input as a user gives it
// (keys, clicks, double clicks, drags, wheel turns, right clicks) inside the
// program's visible windows, menus and dialogs for a set time.  Every choice
// is drawn from one std::mt19937 seeded at start, so a seed replays the same
// sequence as far as the program's timing allows.
//
// It fails on a crash or a sanitizer report (the process ends), an event
// loop that stops answering (a watchdog thread aborts), a message box without
// a title or a text, and a document file of the data folder that changed
// without being a whole document any more (truncated, half written).
//
// Guard rails keep it inside the program and the temporary folders: a modal
// open longer than a few seconds is answered with Escape; a file dialog only
// ever gets a path inside the temporary data folder typed into it (or
// Escape); a print dialog is cancelled (the fixture prints to a PDF file);
// File > Exit is never chosen; the working folder is the temporary one; a
// web address or folder the program hands the desktop opens nothing.
//
//   CORVANA_MONKEY_SEED=<n>     replay a seed (in every test that runs)
//   CORVANA_MONKEY_SECONDS=<s>  run that long (CI: a few seconds per test)
//   CORVANA_MONKEY_LOG=1        print every action as it is taken
//   CORVANA_MONKEY_LEAK_AT_EXIT=1  leave memory unfreed (the harness's own
//                               test: a report at exit must end the run fast)
//   scripts/monkey.sh           longer runs over many seeds and the three styles
#include "ProgramFixture.h"

#include <CvFactory.h>
#include <ICvDocument.h>
#include <ICvError.h>
#include <ICvErrors.h>
#include <GridWidget.h>
#include <mdiScan.h>

#include <QAbstractButton>
#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define MONKEY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define MONKEY_SANITIZER 1
#endif
#endif
#ifdef MONKEY_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif
#include <execinfo.h>

using namespace programtest;

namespace {

// What to print when the process dies (sanitizer report, hang): the seed and
// the last actions.  The printers run in a dying process: from a sanitizer
// report at exit (after static destruction), from the watchdog thread, or
// again inside themselves when the report came from within them.  So the
// actions are kept in fixed buffers that no destructor frees, written with
// write(2), without a lock a dying thread may hold (a slot being written
// while it is printed shows half a line at worst), and a second printer
// returns at once.
constexpr int kRecentActions = 40;
constexpr int kActionLength = 240;
char g_replay[512];
char g_recent[kRecentActions][kActionLength];
std::atomic<unsigned> g_recentCount{0};
std::atomic<bool> g_printing{false};

void writeText(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= std::size_t(n);
    }
}

void noteRecent(const std::string& line)
{
    const unsigned slot = g_recentCount.fetch_add(1) % kRecentActions;
    std::snprintf(g_recent[slot], kActionLength, "%s", line.c_str());
}

void printRecentAndReplay()
{
    if (g_printing.exchange(true))
        return;
    const unsigned count = g_recentCount.load();
    const unsigned shown = std::min<unsigned>(count, kRecentActions);
    char line[kActionLength + 32];
    std::snprintf(line, sizeof line, "monkey: the last %u actions, oldest first:\n", shown);
    writeText(line);
    for (unsigned i = count - shown; i < count; ++i) {
        writeText("monkey:   ");
        writeText(g_recent[i % kRecentActions]);
        writeText("\n");
    }
    writeText("\n");
    writeText(g_replay);
    writeText("\n");
    g_printing = false;
}

// Blocks nobody points to any more: the leak checker reports them at exit.
void leakForTheHarnessTest()
{
    static void* volatile last = nullptr;
    for (int i = 0; i < 16; ++i) {
        last = std::malloc(1024);
        std::memset(last, i, 1024);
    }
    last = nullptr;
}

#ifdef MONKEY_SANITIZER
void onSanitizerDeath()
{
    printRecentAndReplay();
}
#endif

// The GUI thread's stack, printed from inside it when the watchdog fires.
void onHangSignal(int)
{
#ifdef MONKEY_SANITIZER
    __sanitizer_print_stack_trace();
#else
    void* frames[128];
    backtrace_symbols_fd(frames, backtrace(frames, 128), STDERR_FILENO);
#endif
}

// Checks that the GUI thread answers a posted event; when it does not within
// the limit, prints where it hangs and the seed, and aborts the process.
// Ticks the run has taken: the watchdog also ends a run whose event loop
// answers but whose input has stopped (a loop that never lets the run's
// timers through, or a run that never ends).
std::atomic<long> g_ticks{0};

class Watchdog {
public:
    // `runSeconds`: the run's own length; past it and the time its end may
    // take, the run is stuck however its loop answers.
    Watchdog(int limitSeconds, int runSeconds)
        : m_limit(limitSeconds), m_runLimit(std::chrono::seconds(runSeconds + 120)), m_gui(pthread_self())
    {
        std::signal(SIGUSR2, onHangSignal);
        m_thread = std::thread([this] { run(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto started = clock::now();
        long ticks = g_ticks;
        auto lastTick = started;
        while (!m_stop) {
            if (g_ticks != ticks) {
                ticks = g_ticks;
                lastTick = clock::now();
            }
            const char* stuck = nullptr;
            if (clock::now() - lastTick > std::chrono::seconds(60))
                stuck = "no input for 60 s while its event loop answers";
            else if (clock::now() - started > m_runLimit)
                stuck = "the run has not ended two minutes past its time";
            if (stuck) {
                std::fprintf(stderr, "\nmonkey: %s; where the program is:\n", stuck);
                pthread_kill(m_gui, SIGUSR2);
                std::this_thread::sleep_for(std::chrono::seconds(2));
                printRecentAndReplay();
                std::abort();
            }
            m_answered = false;
            const auto posted = clock::now();
            QMetaObject::invokeMethod(&m_receiver, [this] { m_answered = true; }, Qt::QueuedConnection);
            while (!m_stop && !m_answered) {
                m_wake.wait_for(lock, std::chrono::milliseconds(200));
                if (!m_answered && clock::now() - posted > std::chrono::seconds(m_limit)) {
                    std::fprintf(stderr, "\nmonkey: the event loop has not answered for %d s; where it is:\n", m_limit);
                    pthread_kill(m_gui, SIGUSR2);
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                    printRecentAndReplay();
                    std::abort();
                }
            }
            m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; });
        }
    }

    const int m_limit;
    const std::chrono::seconds m_runLimit;
    const pthread_t m_gui;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_answered{false};
    // Takes the posted answer in the GUI thread; an answer still posted when
    // the watchdog goes is dropped with it instead of writing into it.
    QObject m_receiver;
};

const QStringList kDocumentPatterns{"*.dat", "*.set", "*.pkl", "*.lim", "*.tdf", "*.tds"};

cvdata::CvDocumentKind kindOf(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("dat"))
        return cvdata::CvDocumentKind::Measurement;
    if (ext == QLatin1String("set"))
        return cvdata::CvDocumentKind::ScanSetup;
    if (ext == QLatin1String("pkl"))
        return cvdata::CvDocumentKind::FrequencyList;
    if (ext == QLatin1String("lim"))
        return cvdata::CvDocumentKind::LimitLine;
    if (ext == QLatin1String("tdf"))
        return cvdata::CvDocumentKind::TransducerFactor;
    return cvdata::CvDocumentKind::TransducerSet;
}

QMap<QString, QByteArray> documentFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, kDocumentPatterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files[path] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return files;
}

struct MonkeyRun {
    GuiStyle style;
    std::uint32_t seed;
};

void PrintTo(const MonkeyRun& run, std::ostream* os)
{
    *os << styleName(run.style).toStdString() << " seed " << run.seed;
}

class MonkeyProgram : public ProgramFixture, public ::testing::WithParamInterface<MonkeyRun> {
protected:
    void TearDown() override
    {
        if (HasFailure()) {
            printRecentAndReplay();
        }
        ProgramFixture::TearDown();
        if (!m_oldFolder.isEmpty())
            QDir::setCurrent(m_oldFolder);
    }

    // ---- choices, every one drawn from the seed ----
    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }
    template <class T>
    T pickOf(const QList<T>& list) { return list.at(pick(int(list.size()))); }

    void note(const QString& action)
    {
        const QString line = QStringLiteral("%1 ms: %2").arg(m_clock.elapsed()).arg(action);
        if (m_log)
            std::cout << "monkey: " << line.toStdString() << std::endl;
        noteRecent(line.toStdString());
    }
    static QString nameOf(const QWidget* w)
    {
        if (!w)
            return QStringLiteral("(none)");
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            name += QLatin1Char(' ') + w->objectName();
        if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(b->text());
        return name;
    }

    // ---- the run ----
    void run()
    {
        const MonkeyRun given = GetParam();
        m_seed = given.seed;
        if (qEnvironmentVariableIsSet("CORVANA_MONKEY_SEED"))
            m_seed = std::uint32_t(qEnvironmentVariable("CORVANA_MONKEY_SEED").toULong());
        int seconds = 10;
        if (qEnvironmentVariableIsSet("CORVANA_MONKEY_SECONDS"))
            seconds = qMax(1, qEnvironmentVariableIntValue("CORVANA_MONKEY_SECONDS"));
        m_log = qEnvironmentVariableIntValue("CORVANA_MONKEY_LOG") == 1;
        const int watchdogSeconds = qEnvironmentVariableIsSet("CORVANA_MONKEY_WATCHDOG_SECONDS")
                                        ? qEnvironmentVariableIntValue("CORVANA_MONKEY_WATCHDOG_SECONDS")
                                        : 15;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::snprintf(g_replay, sizeof g_replay,
                      "monkey: seed %u, style %s, %d s; replay: CORVANA_MONKEY_SEED=%u CORVANA_MONKEY_SECONDS=%d "
                      "program_MonkeyProgramTest --gtest_filter='%s.%s'",
                      m_seed, styleName(given.style).toUtf8().constData(), seconds, m_seed, seconds,
                      info->test_suite_name(), info->name());
        std::cout << g_replay << std::endl;
#ifdef MONKEY_SANITIZER
        __sanitizer_set_death_callback(onSanitizerDeath);
#endif
        m_random.seed(m_seed);
        if (qEnvironmentVariableIntValue("CORVANA_MONKEY_LEAK_AT_EXIT") == 1)
            leakForTheHarnessTest();

        // A web address or folder handed to the desktop opens nothing.
        const QString bin = tempRoot() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        for (const char* tool : {"xdg-open", "gio", "kde-open", "kde-open5", "gvfs-open", "sensible-browser"}) {
            QFile stub(bin + QLatin1Char('/') + QLatin1String(tool));
            ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
            stub.write("#!/bin/sh\nexit 0\n");
            stub.close();
            stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        qputenv("BROWSER", "true");

        // The monkey answers every modal itself.
        unexpectedModalMs = std::numeric_limits<int>::max();
        ASSERT_EQ(startProgram({given.style}), -1) << "start-up ended the program";
        mainWindow().openExternal = [this](const QUrl& url) { note(QStringLiteral("(web address %1 not opened)").arg(url.toString())); };
        // Relative paths a user types anywhere land in the temporary folders.
        m_oldFolder = QDir::currentPath();
        QDir::setCurrent(tempRoot());
        ASSERT_TRUE(waitUntil([&] { return !mainWindow().StartingUp() && mainWindow().ToolbarEnabled(); }, 30000))
            << "start-up did not end";
        const auto before = documentFiles(dataFolder());

        {
            Watchdog watchdog(watchdogSeconds, seconds);
            m_clock.start();
            m_deadline = QDeadlineTimer(std::chrono::seconds(seconds));
            scheduleTick();
            // Each tick schedules the next before it acts, so ticks go on
            // inside every modal's loop; the last one ends the run.
            while (!m_done)
                QTest::qWait(50);
            m_finished = true;
        }
        std::cout << "monkey: " << m_actions << " actions in " << m_clock.elapsed() / 1000 << " s" << std::endl;
        if (!programRunning()) {
            std::cout << "monkey: the program ended (File > Exit reached); the run stops early" << std::endl;
            return;
        }
        checkDocuments(before, documentFiles(dataFolder()));
    }

    void scheduleTick()
    {
        QTimer::singleShot(20 + pick(100), &m_ticks, [this] { tick(); });
    }

    void tick()
    {
        if (m_finished)
            return;
        ++g_ticks;
        if (!programRunning()) {
            m_done = true;
            return;
        }
        if (m_deadline.hasExpired()) {
            // Ticks go on until the run's own loop has returned: a scan's
            // loop may still hold it when every dialog is closed.
            if (closeEverything()) {
                m_done = true;
                endScan();
            }
            scheduleTick();
            return;
        }
        scheduleTick();
        checkBoxes();
        if (watchModal())
            return;
        if (m_depth > 6)
            return;
        ++m_depth;
        ++m_actions;
        act();
        --m_depth;
    }

    // Popups, modals and dialogs closed at the end of the run, the top one
    // first: true when none is left.  A program that keeps one open for half
    // a minute, through fifty tries to close it, is stuck as a hang is (on a
    // loaded machine a sanitizer build can take seconds for a tick).
    bool closeEverything()
    {
        if (!m_ending.isValid())
            m_ending.start();
        if (m_ending.elapsed() > 30000 && m_closeTries > 50
            && (QApplication::activePopupWidget() || QApplication::activeModalWidget())) {
            std::fprintf(stderr, "\nmonkey: the dialogs did not close within 30 s of the end\n");
            printRecentAndReplay();
            std::abort();
        }
        ++m_closeTries;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            note(QStringLiteral("end: closing popup %1").arg(nameOf(popup)));
            popup->close();
            return false;
        }
        QWidget* open = QApplication::activeModalWidget();
        if (!open)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &mainWindow() && w->isVisible() && qobject_cast<QDialog*>(w))
                    open = w;
        if (!open)
            return true;
        note(QStringLiteral("end: closing %1 \"%2\"").arg(nameOf(open), open->windowTitle()));
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->reject();
        else
            open->close();
        return false;
    }

    // A scan the monkey started runs its own loop until it ends; the run
    // ends it as a user does: the measurement that measures is brought to
    // the front (a report, an editor or another measurement may have come in
    // front of it while it measured; its End is not theirs), the main window
    // takes the keys, then Scan > End (F8).
    void endScan()
    {
        QList<QMdiSubWindow*> measuring;
        for (QMdiSubWindow* sub : mdiArea()->subWindowList())
            if (QWidget* document = sub->widget())
                for (QAction* a : document->findChildren<QAction*>(QStringLiteral("mnuScanStop")))
                    if (a->isEnabled())
                        measuring << sub;
        if (measuring.isEmpty())
            return;
        QMdiSubWindow* front = mdiArea()->currentSubWindow();
        if (!measuring.contains(front)) {
            // As its tab, its title bar or the Window menu's list brings it.
            QMdiSubWindow* sub = pickOf(measuring);
            note(QStringLiteral("end: \"%1\" brought to the front").arg(sub->windowTitle()));
            mdiArea()->setActiveSubWindow(sub);
            return;
        }
        // Keys reach a menu's shortcut only in the active window: with a
        // help or tool window active, or none at all (the last dialog closed
        // and no window manager gave the focus back), F8 did nothing however
        // often it came.  The main window is clicked first.
        if (QApplication::activeWindow() != &mainWindow()) {
            note(QStringLiteral("end: the main window brought to the front"));
            mainWindow().activateWindow();
            QApplication::setActiveWindow(&mainWindow());
            return;
        }
        note(QStringLiteral("end: Scan > End (F8)"));
        if (QWindow* w = keyWindow())
            QTest::keyClick(w, Qt::Key_F8);
    }

    // Every message box shown has a title and a text.
    void checkBoxes()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || m_checked.contains(box))
                continue;
            m_checked.push_back(box);
            const ModalView view = viewOf(box);
            note(QStringLiteral("box \"%1\": %2 [%3]").arg(view.title, view.text, view.buttons.join(QLatin1Char('|'))));
            if (!view.check())
                ADD_FAILURE() << "seed " << m_seed << ": a box without its text or title";
        }
        m_checked.removeIf([](const QPointer<QMessageBox>& b) { return b.isNull(); });
    }

    // A modal open longer than a few seconds is answered with Escape, then
    // closed; true when the tick went to that.
    bool watchModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            m_modal = nullptr;
            return false;
        }
        if (modal != m_modal) {
            m_modal = modal;
            m_modalSince.start();
            m_modalEscaped = false;
            note(QStringLiteral("modal %1 \"%2\"").arg(nameOf(modal), modal->windowTitle()));
            if (auto* files = qobject_cast<QFileDialog*>(modal))
                confine(files);
        }
        if (m_modalSince.elapsed() < 3000)
            return false;
        if (QApplication::activePopupWidget()) {
            note(QStringLiteral("guard: popup closed"));
            QApplication::activePopupWidget()->close();
            return true;
        }
        if (!m_modalEscaped) {
            m_modalEscaped = true;
            note(QStringLiteral("guard: Escape to \"%1\"").arg(modal->windowTitle()));
            if (QWindow* w = modal->windowHandle())
                QTest::keyClick(w, Qt::Key_Escape);
            return true;
        }
        if (m_modalSince.elapsed() > 6000) {
            note(QStringLiteral("guard: closing \"%1\"").arg(modal->windowTitle()));
            m_modalSince.start();
            m_modalEscaped = false;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return true;
        }
        return false;
    }

    void act()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(popup))
                actInMenu(menu);
            else
                actAnywhere(popup, false);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            actInFileDialog(files);
            return;
        }
        if (qobject_cast<QAbstractPrintDialog*>(modal)) {
            note(QStringLiteral("print dialog: Escape"));
            QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
            return;
        }
        // Without a modal: the main window, now and then another window of
        // the program that shows (a help window, a tool window).
        QWidget* scope = modal;
        if (!scope) {
            QList<QWidget*> others;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &mainWindow() && w->isVisible() && !(w->windowFlags() & Qt::Popup) && w->width() > 10)
                    others << w;
            scope = !others.isEmpty() && chance(15) ? pickOf(others) : &mainWindow();
        }
        actAnywhere(scope, scope == &mainWindow());
    }

    // A drop-down or context menu: an item (never File > Exit), a key.
    void actInMenu(QMenu* menu)
    {
        QList<QAction*> items;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator() && !isExit(a) && !menu->actionGeometry(a).isEmpty())
                items << a;
        const int what = pick(100);
        if (what < 60 && !items.isEmpty()) {
            QAction* a = pickOf(items);
            note(QStringLiteral("menu item \"%1\"").arg(a->text()));
            click(menu, menu->actionGeometry(a).center());
        } else if (what < 85) {
            const Qt::Key key = pickOf(QList<Qt::Key>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right});
            note(QStringLiteral("menu key %1").arg(QKeySequence(key).toString()));
            QTest::keyClick(menu->windowHandle(), key);
        } else if (what < 93) {
            note(QStringLiteral("menu Escape"));
            QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        } else if (!menu->activeAction() || !isExit(menu->activeAction())) {
            note(QStringLiteral("menu Enter on \"%1\"").arg(menu->activeAction() ? menu->activeAction()->text() : QString()));
            QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
        }
    }

    static bool isExit(const QAction* a)
    {
        return a->objectName() == QLatin1String("mnuFileExit");
    }

    // A file dialog stays inside the temporary folders whatever is clicked in
    // it: its side bar shows the data folder only, and a folder entered
    // outside them (by the folder list, the way back, a completion) is left
    // at once (as root, a file under /proc can block the dialog's reading of
    // the folder for ever).
    void confine(QFileDialog* dialog)
    {
        dialog->setSidebarUrls({QUrl::fromLocalFile(dataFolder())});
        const QString root = QDir(tempRoot()).canonicalPath();
        QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [this, dialog, root](const QString& entered) {
            const QString path = QDir(entered).canonicalPath();
            if (path != root && !path.startsWith(root + QLatin1Char('/'))) {
                note(QStringLiteral("guard: file dialog back from %1").arg(entered));
                dialog->setDirectory(dataFolder());
            }
        });
    }

    // A file dialog sees only paths inside the temporary data folder: one of
    // its files, a new name, a subfolder; or Escape.
    void actInFileDialog(QFileDialog* dialog)
    {
        QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name || !name->isVisible() || chance(25)) {
            note(QStringLiteral("file dialog: Escape"));
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            return;
        }
        QString path;
        const QStringList existing = QDir(dataFolder()).entryList(QDir::Files);
        const int what = pick(100);
        if (what < 45 && !existing.isEmpty()) {
            path = dataFolder() + pickOf(existing);
        } else if (what < 90) {
            const QStringList ext{"dat", "set", "pkl", "lim", "tdf", "tds", "rtf", "txt", ""};
            const QString e = pickOf(ext);
            path = dataFolder() + QStringLiteral("monkey %1").arg(pick(20)) + (e.isEmpty() ? e : QLatin1Char('.') + e);
        } else {
            path = dataFolder() + QStringLiteral("Monkey folder/");
            QDir().mkpath(path);
            if (chance(50))
                path += QStringLiteral("inner %1.dat").arg(pick(5));
        }
        note(QStringLiteral("file dialog \"%1\": %2").arg(dialog->windowTitle(), path));
        typePath(dialog, name, path);
    }

    // The path typed over the file name, then Enter: each step only while
    // the dialog is still there to take it (a tick inside the typing may
    // have closed it; keys sent to its hidden window reached it still, and
    // its "File not found" box came up long after it had gone).
    void typePath(QFileDialog* dialog, QLineEdit* name, const QString& path)
    {
        const QPointer<QFileDialog> guard = dialog;
        const auto facing = [&] { return acting() && guard && guard->isVisible(); };
        click(name);
        if (facing())
            QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        if (facing())
            typeChars(path);
        if (facing())
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    }

    // Visible, enabled widgets inside a window a user could point at.
    static QList<QWidget*> targets(QWidget* scope)
    {
        QList<QWidget*> list;
        for (QWidget* w : scope->findChildren<QWidget*>())
            if (shown(w) && w->isEnabled() && !w->isWindow() && w->width() > 2 && w->height() > 2 &&
                w->window() == scope->window())
                list << w;
        return list;
    }

    QPoint randomPoint(const QWidget* w) { return QPoint(pick(qMax(1, w->width())), pick(qMax(1, w->height()))); }

    void actAnywhere(QWidget* scope, bool mainWindowScope)
    {
        // Where: a widget of the window, or a point of the window and the
        // widget under it.
        QWidget* target = nullptr;
        QPoint at;
        const QList<QWidget*> list = targets(scope);
        if (!list.isEmpty() && chance(60)) {
            target = pickOf(list);
            at = randomPoint(target);
        } else {
            const QPoint p = randomPoint(scope);
            target = scope->childAt(p);
            if (!target)
                target = scope;
            at = target->mapFrom(scope, p);
        }
        if (mainWindowScope && chance(12)) {
            QMenuBar* bar = mainWindow().menuBar();
            QList<QAction*> titles;
            for (QAction* a : bar->actions())
                if (a->isVisible() && a->isEnabled() && !bar->actionGeometry(a).isEmpty())
                    titles << a;
            if (!titles.isEmpty()) {
                QAction* t = pickOf(titles);
                note(QStringLiteral("menu bar \"%1\"").arg(t->text()));
                click(bar, bar->actionGeometry(t).center());
                return;
            }
        }
        const int what = pick(100);
        const QString where = QStringLiteral("%1 at %2,%3").arg(nameOf(target)).arg(at.x()).arg(at.y());
        QPointer<QWidget> guard = target;
        if (what < 30) {
            note(QStringLiteral("click %1").arg(where));
            click(target, at);
        } else if (what < 38) {
            note(QStringLiteral("double click %1").arg(where));
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            if (guard && guard->isVisible() && acting())
                QTest::mouseDClick(target, Qt::LeftButton, {}, at);
            if (guard && guard->isVisible() && acting())
                QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        } else if (what < 44) {
            note(QStringLiteral("right click %1").arg(where));
            QTest::mousePress(target, Qt::RightButton, {}, at);
            if (guard)
                QTest::mouseRelease(target, Qt::RightButton, {}, at);
            if (guard && guard->isVisible() && acting()) {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
                QApplication::sendEvent(target, &menu);
            }
        } else if (what < 50) {
            const QPoint to = randomPoint(target);
            note(QStringLiteral("drag %1 to %2,%3").arg(where).arg(to.x()).arg(to.y()));
            QTest::mousePress(target, Qt::LeftButton, {}, at);
            for (int i = 1; i <= 4 && guard && guard->isVisible() && acting(); ++i)
                QTest::mouseMove(target, at + (to - at) * i / 4);
            if (guard)
                QTest::mouseRelease(target, Qt::LeftButton, {}, to);
        } else if (what < 56) {
            const int delta = chance(50) ? 120 : -120;
            note(QStringLiteral("wheel %1 %2").arg(delta).arg(where));
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        } else if (what < 66) {
            QString text;
            const QString letters = QStringLiteral("abcxyzABQZ0123456789.-,+e ");
            for (int i = pick(6) + 1; i > 0; --i)
                text += letters.at(pick(int(letters.size())));
            if (!keysGoSomewhere())
                return;
            note(QStringLiteral("type \"%1\"").arg(text));
            typeChars(text);
        } else {
            pressRandomKey();
        }
    }

    // With no window active (a popup just closed), the user first brings
    // the main window to the front, as a click on its frame does.
    bool keysGoSomewhere()
    {
        if (keyWindow())
            return true;
        note(QStringLiteral("no active window: the main window brought to the front"));
        mainWindow().activateWindow();
        QApplication::setActiveWindow(&mainWindow());
        return keyWindow() != nullptr;
    }

    // The run goes on: false from its end.  Every key and click lets the
    // event loop turn, so a tick can act inside an action that has not
    // finished (close the dialog it types into, open another, reach the
    // run's end), and the action resumes later in a program that changed.
    // After the end a resumed action gives no more input: the end closes
    // every window, and input left from before opened them again.
    bool acting() const { return !m_finished && !m_deadline.hasExpired(); }

    // The top-level widget whose window keyWindow() is.
    static QWidget* keyWidget()
    {
        const QWindow* window = keyWindow();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (window && w->windowHandle() == window)
                return w;
        return nullptr;
    }

    // Typed as the fixture types, each character into the window keys go to
    // (a list dropped down by the typing takes them, as a user's keys reach
    // it).  The typing ends where a user's would: when the window it began
    // in closed (a character or a tick inside the typing closed it), when no
    // window takes keys, at the run's end.
    void typeChars(const QString& text)
    {
        const QPointer<QWidget> into = keyWidget();
        for (const QChar c : text) {
            QWindow* window = keyWindow();
            if (!window || !into || !into->isVisible() || !acting())
                return;
            const int code = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
            const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::simulateEvent(window, true, code, mods, QString(c), false);
            QTest::simulateEvent(window, false, code, mods, QString(c), false);
        }
    }

    // A held key as X delivers it: release + press pairs, flagged as
    // auto-repeat or not; ends where the window goes away or stops taking
    // the keys, and at the run's end.
    void holdKeyDown(Qt::Key key, int repeats, bool flagged)
    {
        QPointer<QWindow> window = keyWindow();
        if (!window)
            return;
        QTest::simulateEvent(window, true, key, {}, QString(), false);
        for (int i = 0; i < repeats && window; ++i) {
            QTest::qWait(20);
            if (!window || window != keyWindow() || !acting())
                break;
            QTest::simulateEvent(window, false, key, {}, QString(), flagged);
            QTest::simulateEvent(window, true, key, {}, QString(), flagged);
        }
        if (window)
            QTest::simulateEvent(window, false, key, {}, QString(), false);
    }

    void pressRandomKey()
    {
        static const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
            {Qt::Key_Tab, {}},          {Qt::Key_Tab, {}},           {Qt::Key_Backtab, Qt::ShiftModifier},
            {Qt::Key_Return, {}},       {Qt::Key_Return, {}},        {Qt::Key_Enter, Qt::KeypadModifier},
            {Qt::Key_Escape, {}},       {Qt::Key_Delete, {}},        {Qt::Key_Delete, {}},
            {Qt::Key_Backspace, {}},    {Qt::Key_Up, {}},            {Qt::Key_Down, {}},
            {Qt::Key_Left, {}},         {Qt::Key_Right, {}},         {Qt::Key_Home, {}},
            {Qt::Key_End, {}},          {Qt::Key_PageUp, {}},        {Qt::Key_PageDown, {}},
            {Qt::Key_Space, {}},        {Qt::Key_F2, {}},            {Qt::Key_Insert, {}},
            {Qt::Key_Tab, Qt::ControlModifier},                     {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_C, Qt::ControlModifier},                       {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},                       {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_S, Qt::ControlModifier},                       {Qt::Key_N, Qt::ControlModifier},
            {Qt::Key_O, Qt::ControlModifier},                       {Qt::Key_P, Qt::ControlModifier},
            {Qt::Key_Up, Qt::ShiftModifier},                        {Qt::Key_Down, Qt::ShiftModifier},
        };
        const auto& [key, modifiers] = keys.at(pick(int(keys.size())));
        if (!keysGoSomewhere())
            return;
        QWindow* window = keyWindow();
        note(QStringLiteral("key %1").arg(QKeySequence(int(key) | int(modifiers)).toString()));
        QTest::keyClick(window, key, modifiers);
        // Held now and then, as X delivers a held key.
        if (chance(5) && keyWindow() == window && (key == Qt::Key_Down || key == Qt::Key_Right || key == Qt::Key_Up))
            holdKeyDown(key, 2 + pick(10), chance(50));
    }

    // A document file that changed must still be a whole document of its kind.
    void checkDocuments(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
    {
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key()))
                ADD_FAILURE() << "seed " << m_seed << ": " << it.key().toStdString() << " vanished";
        for (auto it = after.begin(); it != after.end(); ++it) {
            const bool existed = before.contains(it.key());
            if (existed && before.value(it.key()) == it.value())
                continue;
            // A document saved under another kind's extension (a measurement
            // typed as "x.pkl") is whole too: any kind that reads it will do.
            QString why;
            bool whole = false;
            const cvdata::CvDocumentKind own = kindOf(it.key());
            for (const auto kind : {own, cvdata::CvDocumentKind::Measurement, cvdata::CvDocumentKind::ScanSetup,
                                    cvdata::CvDocumentKind::FrequencyList, cvdata::CvDocumentKind::LimitLine,
                                    cvdata::CvDocumentKind::TransducerFactor, cvdata::CvDocumentKind::TransducerSet}) {
                auto document = cvdata::NewDocument(kind);
                if (document->Load(it.key())) {
                    whole = true;
                    break;
                }
                const auto errors = document->Errors();
                if (kind == own && errors->Count() > 0)
                    why = errors->Item(1)->Description();
            }
            // A report saved over the file (the user typed its name into the
            // report's Save As): a whole report, written at once.
            if (!whole && it.value().startsWith("{\\rtf") && it.value().trimmed().endsWith('}'))
                whole = true;
            if (whole)
                continue;
            ADD_FAILURE() << "seed " << m_seed << ": " << it.key().toStdString()
                          << (existed ? QStringLiteral(" (was %1 bytes, now %2)").arg(before.value(it.key()).size())
                                            .arg(it.value().size())
                                      : QStringLiteral(" (new, %1 bytes)").arg(it.value().size()))
                                 .toStdString()
                          << " no longer reads as a document: " << why.toStdString();
        }
    }

    std::mt19937 m_random;
    std::uint32_t m_seed = 0;
    bool m_log = false;
    bool m_done = false;
    bool m_finished = false;
    QObject m_ticks;   // the context of pending ticks: they die with the test
    int m_depth = 0;
    long m_actions = 0;
    QElapsedTimer m_clock;
    QElapsedTimer m_ending;
    int m_closeTries = 0;
    QDeadlineTimer m_deadline;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_modalSince;
    bool m_modalEscaped = false;
    QList<QPointer<QMessageBox>> m_checked;
    QString m_oldFolder;
};

TEST_P(MonkeyProgram, Run)
{
    run();
}

// The CI seeds: a few seconds each in every style.  Seeds that once found a
// fault join this list when it is mended.
INSTANTIATE_TEST_SUITE_P(Ci, MonkeyProgram,
                         ::testing::Values(MonkeyRun{GuiStyle::SDI, 1}, MonkeyRun{GuiStyle::SDI, 2},
                                           MonkeyRun{GuiStyle::TMDI, 1}, MonkeyRun{GuiStyle::TMDI, 2},
                                           MonkeyRun{GuiStyle::MDI, 1}, MonkeyRun{GuiStyle::MDI, 2},
                                           // A refused edit and a new window fought over the focus.
                                           MonkeyRun{GuiStyle::TMDI, 12}),
                         [](const ::testing::TestParamInfo<MonkeyRun>& info) {
                             return styleName(info.param.style).toStdString() + "_seed" +
                                    std::to_string(info.param.seed);
                         });

// An action resumed after a tick inside it closed its dialog (SDI, seed
// 626086774, 120 s).  A path was being typed into "Select a Scan Setup
// Template" when a tick inside the typing gave the dialog Escape; the rest of
// the path went on into the main window (its menus, Options) and Enter to the
// hidden dialog, whose "File not found" box came up.  Five such actions, one
// inside the other, kept the run's end closing what they opened until it gave
// up.  The typing ends with its dialog: no key reaches another window, no box.
class MonkeyResumedAction : public MonkeyProgram {};

TEST_P(MonkeyResumedAction, TypingIntoAFileDialogEndsWhenTheDialogCloses)
{
    ASSERT_EQ(startProgram({GetParam().style}), -1);
    ASSERT_TRUE(waitUntil([&] { return !mainWindow().StartingUp() && mainWindow().ToolbarEnabled(); }, 30000));
    m_clock.start();
    m_deadline = QDeadlineTimer(QDeadlineTimer::Forever);

    // Keys that reach a widget outside the file dialog once it was given Escape.
    struct KeysElsewhere : QObject {
        QPointer<QWidget> dialog;
        bool escaped = false;
        QStringList seen;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* w = qobject_cast<QWidget*>(watched);
            if (escaped && event->type() == QEvent::KeyPress && w && w->window() != dialog)
                seen << QStringLiteral("%1 \"%2\"").arg(nameOf(w), static_cast<QKeyEvent*>(event)->text());
            return false;
        }
    } elsewhere;
    qApp->installEventFilter(&elsewhere);

    expectModal([&](ModalView& view) {
        auto* dialog = qobject_cast<QFileDialog*>(view.widget);
        ASSERT_NE(dialog, nullptr) << view.title.toStdString();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        elsewhere.dialog = dialog;
        // The tick inside the typing: Escape once a few characters are in
        // (a first one closes the list of names the typing dropped down).
        QObject::connect(name, &QLineEdit::textChanged, dialog, [&elsewhere, dialog](const QString& text) {
            if (text.size() == 5)
                QTimer::singleShot(0, dialog, [&elsewhere, dialog] {
                    for (int i = 0; i < 3 && dialog->isVisible(); ++i)
                        QTest::keyClick(keyWindow(), Qt::Key_Escape);
                    elsewhere.escaped = !dialog->isVisible();
                });
        });
        typePath(dialog, name, dataFolder() + QStringLiteral("monkey 6"));
    });
    ASSERT_TRUE(clickToolButton(QStringLiteral("New Measurement")));
    ASSERT_TRUE(modalsAnswered());
    qApp->removeEventFilter(&elsewhere);
    EXPECT_TRUE(elsewhere.escaped) << "the dialog was not given Escape while the path was typed";
    EXPECT_TRUE(elsewhere.seen.isEmpty()) << "keys after the dialog closed: " << elsewhere.seen.join(", ").toStdString();
    QStringList titles;
    for (const ModalView& m : modalsSeen())
        titles << QStringLiteral("%1: %2").arg(m.title, m.text);
    EXPECT_EQ(modalsSeen().size(), 1u) << "modals: " << titles.join(" | ").toStdString();
    m_finished = true;
}

INSTANTIATE_TEST_SUITE_P(Styles, MonkeyResumedAction,
                         ::testing::Values(MonkeyRun{GuiStyle::SDI, 0}, MonkeyRun{GuiStyle::TMDI, 0},
                                           MonkeyRun{GuiStyle::MDI, 0}),
                         [](const ::testing::TestParamInfo<MonkeyRun>& info) {
                             return styleName(info.param.style).toStdString();
                         });

} // namespace

// The harness itself: a sanitizer report at exit (here a leak the run is
// told to leave) ends the run within moments, with the report, the last
// actions and the seed to replay, instead of hanging until CTest's limit.
TEST(MonkeyHarness, AReportAtExitEndsTheRunFastWithTheSeed)
{
#ifndef MONKEY_SANITIZER
    GTEST_SKIP() << "only a sanitizer build reports leaks";
#else
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANA_MONKEY_LEAK_AT_EXIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("CORVANA_MONKEY_SECONDS"), QStringLiteral("2"));
    env.remove(QStringLiteral("CORVANA_MONKEY_SEED"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Ci/MonkeyProgram.Run/SDI_seed1")});
    ASSERT_TRUE(run.waitForStarted());
    // Start-up and two seconds of input take well under a minute on a
    // loaded machine; the hang this guards against lasted until the limit.
    const bool ended = run.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (!ended) {
        run.kill();
        run.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the run hung after its report:\n" << output.right(4000).toStdString();
    EXPECT_NE(run.exitCode(), 0) << output.right(4000).toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("LeakSanitizer"))) << output.right(4000).toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("monkey: the last ")));
    EXPECT_TRUE(output.contains(QStringLiteral("replay: CORVANA_MONKEY_SEED=1 ")));
    EXPECT_FALSE(output.contains(QStringLiteral("heap-use-after-free"))) << output.right(4000).toStdString();
#endif
}

// Finds of the monkey, each as the steps that show it.
namespace {

class MonkeyFinding : public ProgramFixture {};

// TMDI, seed 12: a limit line with a frequency being typed that the editor
// refuses, then File > New: the editor's grid took the focus back from the
// new window, the area gave it to the new window again, and so on until the
// stack overflowed.  The new window opens, and the program answers.
TEST_F(MonkeyFinding, NewWindowBesideAnEditorWithARefusedEdit)
{
    ASSERT_EQ(startProgram({GuiStyle::TMDI}), -1);
    expectModal([](ModalView& dialog) { clickItem(visibleChild<QAbstractItemView>(dialog.widget), "Limit Line"); });
    ASSERT_TRUE(clickMenu({"File", "New"}));
    ASSERT_TRUE(modalsAnswered());
    QWidget* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = activeDocument();
        return editor && editor->windowTitle().startsWith(QStringLiteral("Limit Line"));
    }));
    auto* grid = visibleChild<corvana::Grid>(editor);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(clickGridCell(grid, 1, 1));
    typeText(QStringLiteral("abc"));
    expectModal([](ModalView& dialog) { clickItem(visibleChild<QAbstractItemView>(dialog.widget), "Frequency List"); });
    ASSERT_TRUE(clickMenu({"File", "New"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().startsWith("Frequency List"); }))
        << "windows: " << subWindowTitles().join(", ").toStdString();
    EXPECT_TRUE(subWindowTitles().filter(QStringLiteral("Limit Line")).size() == 1);
    EXPECT_FALSE(menuItems(QStringLiteral("File")).empty()) << "the program no longer answers";
}

// TMDI, seed 1197661260: a grid's editor that lost the focus to another
// document window of the area ended its edit; a refused value took the focus
// back, and the grids took it from each other until the program stopped
// answering.  In MDI a click on the other window's title bar did not bring it
// to the front.  Two limit lines, each with a frequency typed that it
// refuses: each comes to the front when its tab or title bar is clicked, and
// its edit takes the click.
class MonkeyFindingInArea : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {};

TEST_P(MonkeyFindingInArea, TwoEditorsWithRefusedEditsTakeTurnsAtTheFront)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    QStringList captions;
    QList<corvana::Grid*> grids;
    for (int i = 0; i < 2; ++i) {
        QWidget* editor = newDocument(QStringLiteral("Limit Line"));
        ASSERT_NE(editor, nullptr);
        captions << editor->windowTitle();
        grids << visibleChild<corvana::Grid>(editor);
        ASSERT_NE(grids.last(), nullptr);
        ASSERT_TRUE(clickGridCell(grids.last(), 1, 1));
        typeText(QStringLiteral("abc"));
    }
    // Each to the front, then a click into its open edit.
    for (const int i : {0, 1, 0}) {
        ASSERT_TRUE(activateDocument(captions[i])) << captions[i].toStdString();
        ASSERT_TRUE(clickGridCell(grids[i], 1, 1));
        EXPECT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle() == captions[i]; }))
            << captions[i].toStdString();
    }
    EXPECT_FALSE(menuItems(QStringLiteral("File")).empty()) << "the program no longer answers";
}

INSTANTIATE_TEST_SUITE_P(Styles, MonkeyFindingInArea, ::testing::Values(GuiStyle::TMDI, GuiStyle::MDI),
                         [](const ::testing::TestParamInfo<GuiStyle>& info) {
                             return styleName(info.param).toStdString();
                         });

} // namespace
