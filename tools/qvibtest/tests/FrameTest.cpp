// The frame: start state, the commands of the view shown, keys, the view
// switch, the fixed size, help and the About box.
#include "QvibTestFixture.h"
#include "CQVIBTestApp.h"
#include "LockKeys.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace qvibtest;
using namespace qvibtest::testing;

namespace {
// Drives the frame as a user would, through keys, menu commands and view switches, and reads the
// result from the view, the document and the bars. The frame shows one view at a time, while the
// document outlives the switches and carries the automation object and the instrument handle from
// view to view. The fixture supplies the running program and records boxes and help pages. The
// Version and Application tests stand apart: one runs the built program as a process, the other
// makes its own CQVIBTestApp on a temporary store.
class FrameTest : public QvibTestFixture {
protected:
    void SetUp() override
    {
        QvibTestFixture::SetUp();
        startProgram();
        m_frame->activateWindow();
        // Shortcuts act in the active window, so keys sent earlier could be lost. A failure here
        // keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    // Finds the button the tool bar made for a command; null if that command is not on the bar.
    QToolButton* toolButton(int command)
    {
        return qobject_cast<QToolButton*>(m_frame->toolBar()->widgetForAction(m_frame->action(command)));
    }
};
} // namespace

TEST_F(FrameTest, StartsOnTheMainViewWithItsCommandGreyed)
{
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("QVIB-COM-Wrapper - QVIBTest"));
    ASSERT_TRUE(mainView());
    // The command of the view on show is disabled, and its tool button has to follow the action.
    EXPECT_FALSE(m_frame->action(ID_VIEW_MAIN)->isEnabled());
    EXPECT_TRUE(m_frame->action(ID_VIEW_FUNCTEST)->isEnabled());
    EXPECT_FALSE(toolButton(ID_VIEW_MAIN)->isEnabled());
    EXPECT_TRUE(toolButton(ID_VIEW_FUNCTEST)->isEnabled());
    EXPECT_EQ(m_frame->action(ID_VIEW_MAIN)->statusTip(), QStringLiteral("Main"));
    EXPECT_EQ(m_frame->action(ID_HELP_CONTENTS)->statusTip(), QStringLiteral("Show help."));
    EXPECT_TRUE(m_doc->m_pControl) << "the Main view made a QvibObj";
    // -1 is the handle while no instrument is open.
    EXPECT_EQ(m_doc->m_hInstrument, -1);
    EXPECT_TRUE(m_boxes->shown.empty());
    for (const char* pane : {"CAP", "NUM", "SCRL"})
        EXPECT_TRUE(m_frame->statusBar()->findChild<QLabel*>(QString::fromLatin1(pane))) << pane;

    // F2 does nothing on the Main view; F3 shows the Function Test view.
    QPointer<CQVIBTestFormView> first = m_frame->GetActiveView();
    QTest::keyClick(m_frame.get(), Qt::Key_F2);
    EXPECT_EQ(m_frame->GetActiveView(), first.data());
    QTest::keyClick(m_frame.get(), Qt::Key_F3);
    ASSERT_TRUE(functView());
    // The QPointer becomes null when its view is destroyed, so the test can ask without touching
    // freed memory.
    EXPECT_TRUE(first.isNull()) << "the old view is destroyed";
    EXPECT_TRUE(m_frame->action(ID_VIEW_MAIN)->isEnabled());
    EXPECT_FALSE(m_frame->action(ID_VIEW_FUNCTEST)->isEnabled());
    QTest::keyClick(m_frame.get(), Qt::Key_F3);
    EXPECT_TRUE(functView());
    QTest::keyClick(m_frame.get(), Qt::Key_F2);
    EXPECT_TRUE(mainView());
}

TEST_F(FrameTest, EveryMainViewMakesANewObjectAndTheHandleStays)
{
    // This reference keeps the old object alive, so the new one cannot reappear at the same
    // address and pass for it.
    const ComPtr<IControl> first = m_doc->m_pControl;
    // Not a handle the server gave out, just a value to recognise after the switches.
    m_doc->m_hInstrument = 7;
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    EXPECT_TRUE(functView()->m_pControl.get() == first.get()) << "the Function Test view takes the document's object";
    m_frame->SwitchToView(IDD_QVIBTEST_MAIN);
    ASSERT_TRUE(m_doc->m_pControl);
    // One COM object can have several interface pointers, so identity is asked for instead of
    // comparing addresses.
    EXPECT_FALSE(corvana::com::sameObject(m_doc->m_pControl.get(), first.get()));
    EXPECT_EQ(m_doc->m_hInstrument, 7);
    // The new view takes its button states from the document's handle, and 7 counts as open.
    EXPECT_TRUE(mainView()->control(CQVIBTestViewMain::IDC_IBONL)->isEnabled());
    // Back to no instrument, so that nothing later in the test takes 7 for an open handle.
    m_doc->m_hInstrument = -1;

    // Any other form changes nothing.
    CQVIBTestFormView* shown = m_frame->GetActiveView();
    m_frame->SwitchToView(4711);
    EXPECT_EQ(m_frame->GetActiveView(), shown);
}

TEST_F(FrameTest, SizeIsFixedAndFollowsTheForm)
{
    const QSize mainSize = m_frame->size();
    EXPECT_EQ(m_frame->minimumSize(), m_frame->maximumSize()) << "no resizing by the user";
    const DialogUnits du(formFont());
    // Form sizes are in dialog units of the form font, where 8 vertical units are one font height.
    // The expected pixels therefore follow the font of the machine.
    EXPECT_EQ(mainView()->size(), QSize(du.x(302), du.y(278)));
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    // Lets the layout settle before the new sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(functView()->size(), QSize(du.x(302), du.y(268)));
    EXPECT_EQ(m_frame->minimumSize(), m_frame->maximumSize());
    EXPECT_EQ(m_frame->width(), mainSize.width());
    // The forms differ by 10 units, which is 1.25 font heights. Both heights are converted before
    // subtracting, because converting 10 alone may round differently.
    EXPECT_EQ(mainSize.height() - m_frame->height(), du.y(278) - du.y(268));
    // The view fits inside the frame's client area.
    EXPECT_TRUE(m_frame->centralWidget()->geometry().contains(
        QRect(m_frame->centralWidget()->pos(), functView()->size())));
}

TEST_F(FrameTest, CopyAndPasteKeysDoNothingInTheFields)
{
    // With all of "abc" selected, a working Shift+Insert would replace it by "clip".
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    QComboBox* box = mainView()->m_ctrlServerName;
    box->lineEdit()->setText(QStringLiteral("abc"));
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(box->currentText(), QStringLiteral("abc"));
    // A working Ctrl+Insert would put the selected "abc" in place of this text.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(FrameTest, HelpOpensTheContentsPageAndAboutShowsItsTexts)
{
    QTest::keyClick(m_frame.get(), Qt::Key_F1);
    m_frame->action(ID_HELP_CONTENTS)->trigger();
    // F1 and the menu command must each open the page, without a fragment and so at its top.
    ASSERT_EQ(m_helpOpened.size(), 2u);
    for (const QUrl& url : m_helpOpened) {
        EXPECT_TRUE(url.toLocalFile().endsWith(QStringLiteral("/help/QvibCom.html")));
        EXPECT_TRUE(url.fragment().isEmpty());
    }

    QStringList texts;
    QString title;
    // The About box runs its own event loop inside trigger(), so the reader has to be queued
    // first. It fills texts and title by reference, which is sound because trigger() returns only
    // after the box has closed.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        title = dlg->windowTitle();
        for (auto* l : dlg->findChildren<QLabel*>())
            texts << l->text();
        // Without this the box would stay open and trigger() would not return.
        dlg->accept();
    });
    m_frame->action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(title, QStringLiteral("About QVIBTest"));
    EXPECT_TRUE(texts.contains(QStringLiteral("QVIB-COM-Wrapper Testutility")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 1.1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("File version 1.1.0.1, product version 1.0.3.0")));
}

TEST(Version, ShownByTheProgramAndCarriedByTheDesktopFile)
{
    QProcess program;
    // Starts the real program whose path the environment gives, so this test needs it built.
    program.start(QString::fromLocal8Bit(qgetenv("QVIBTEST_PROGRAM")), {QStringLiteral("--version")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    // The whole output is compared, down to the last line break.
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()),
              QStringLiteral("QVIBTest 1.1.0.1 (product version 1.0.3.0)\nQVIB test utility\n"
                             "Test utility for connection tests using the QVIB COM-Wrapper for QVIB32.DLL.\n"));

    // Desktop files have the INI form, so QSettings can read them; the file is looked for beside
    // the program.
    QSettings desktop(QFileInfo(QString::fromLocal8Bit(qgetenv("QVIBTEST_PROGRAM"))).dir().filePath(
                          QStringLiteral("qvibtest.desktop")),
                      QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value("Name").toString(), QStringLiteral("QVIBTest"));
    EXPECT_EQ(desktop.value("GenericName").toString(), QStringLiteral("QVIB test utility"));
    // QSettings reads an unquoted comma in an INI value as a list separator, and toString() would
    // then come back empty. The text must stay free of commas for this check.
    EXPECT_EQ(desktop.value("Comment").toString(),
              QStringLiteral("Test utility for connection tests using the QVIB COM-Wrapper for QVIB32.DLL."));
    // The same two version numbers stand in the --version output and the About box, so a new
    // version has to change all of them.
    EXPECT_EQ(desktop.value("X-Brenmark-FileVersion").toString(), QStringLiteral("1.1.0.1"));
    EXPECT_EQ(desktop.value("X-Brenmark-ProductVersion").toString(), QStringLiteral("1.0.3.0"));
}

TEST_F(FrameTest, ToolbarHasAGripperButStaysOnTop)
{
    // Being movable is what gives the bar its gripper; the next two settings keep it from leaving
    // the top.
    EXPECT_TRUE(m_frame->toolBar()->isMovable());
    EXPECT_FALSE(m_frame->toolBar()->isFloatable());
    EXPECT_EQ(m_frame->toolBar()->allowedAreas(), Qt::TopToolBarArea);
}

TEST_F(FrameTest, KeyIndicatorsShowTheLockKeysWhereThePlatformTellsThem)
{
    auto indicator = [&](const char* name) { return m_frame->statusBar()->findChild<QLabel*>(QLatin1String(name)); };
    // A platform that does not tell the states (the offscreen one, Wayland):
    // all three greyed.
    const LockKeyReader previous = setLockKeyReader([] { return std::optional<LockKeys>(); });
    m_frame->UpdateIndicators();
    for (const char* name : {"CAP", "NUM", "SCRL"}) {
        ASSERT_TRUE(indicator(name));
        EXPECT_FALSE(indicator(name)->isEnabled()) << name;
        EXPECT_EQ(indicator(name)->text(), QLatin1String(name));
    }
    // The values stand for CAP, NUM and SCRL in this order: on, off, on.
    setLockKeyReader([] { return std::optional<LockKeys>({true, false, true}); });
    // There is no call of UpdateIndicators here: the key press itself must make the frame read the
    // states again.
    QTest::keyClick(m_frame.get(), Qt::Key_CapsLock);
    EXPECT_TRUE(indicator("CAP")->isEnabled());
    EXPECT_EQ(indicator("CAP")->text(), QStringLiteral("CAP"));
    EXPECT_TRUE(indicator("NUM")->isEnabled());
    EXPECT_TRUE(indicator("NUM")->text().isEmpty());  // off: an empty pane
    EXPECT_EQ(indicator("SCRL")->text(), QStringLiteral("SCRL"));
    setLockKeyReader(previous);
}

TEST_F(FrameTest, ToolbarAndStatusBarCanBeHidden)
{
    // One command both hides and shows: the first trigger takes the bar away, the second brings it
    // back.
    m_frame->action(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_FALSE(m_frame->toolBar()->isVisible());
    m_frame->action(ID_VIEW_TOOLBAR)->trigger();
    EXPECT_TRUE(m_frame->toolBar()->isVisible());
    m_frame->action(ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_FALSE(m_frame->statusBar()->isVisible());
}

TEST(Application, ADocumentOnTheCommandLineNamesTheCaptionAndAMissingOneEndsTheProgram)
{
    auto boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    auto previous = corvana::setMessageBoxService(boxes);
    QTemporaryDir dir;
    // The path applies to QSettings objects made afterwards, so it is set before the first
    // application object.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    ::setenv("CORVANA_COM_REGISTRY", dir.filePath(QStringLiteral("Classes.reg")).toLocal8Bit().constData(), 1);
    {
        // The block destroys this application before the second one is made.
        CQVIBTestApp app;
        EXPECT_FALSE(app.InitInstance({dir.filePath(QStringLiteral("missing.txt"))}));
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_TRUE(boxes->shown[0].text.contains(QStringLiteral("missing.txt")));
        // A missing document ends the start before there is a frame.
        EXPECT_FALSE(app.frame());
    }
    boxes->shown.clear();
    // The file stays empty; for the caption it need only exist.
    QFile file(dir.filePath(QStringLiteral("bench.qvt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    {
        CQVIBTestApp app;
        ASSERT_TRUE(app.InitInstance({file.fileName()}));
        EXPECT_EQ(app.frame()->windowTitle(), QStringLiteral("bench.qvt - QVIBTest"));
        // The spelling differs from the page's name, which does no harm because helpUrl ignores
        // case.
        EXPECT_EQ(app.helpFile(), QStringLiteral("Qvibcom.hlp"));
        // The store is empty: the Main view reports that the class is not registered.
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_TRUE(boxes->shown[0].text.contains(QStringLiteral("Class not registered")));
    }
    ::unsetenv("CORVANA_COM_REGISTRY");
    corvana::setMessageBoxService(previous);
}

namespace {
// Notes, for each box shown, whether a watched view still existed then.
class WatchingBoxes : public corvana::IMessageBoxService {
public:
    corvana::MsgBoxResult show(const corvana::MessageBoxRequest& request, QWidget*) override
    {
        texts.push_back(request.text);
        // Noted at the moment of the box, since after the switch the old view is gone either way.
        // It goes in step with texts, so the same index belongs to the same box.
        watchedAlive.push_back(!watched.isNull());
        return corvana::vbOK;
    }
    // Does not own the view, and has to be set before the switch that is to be watched.
    QPointer<QWidget> watched;
    std::vector<QString> texts;
    std::vector<bool> watchedAlive;
};
} // namespace

TEST_F(FrameTest, TheNewViewStartsBeforeTheOldOneGoes)
{
    m_frame->SwitchToView(IDD_QVIBTEST_FORM);
    // The text is typed but not sent, so it can reach the settings only as the content of the edit
    // field.
    functView()->m_ctrlWrtText->lineEdit()->setText(QStringLiteral("ATT?"));
    // The next Main view cannot create its object: its report comes from its
    // initial update, while the Function Test view is still there.
    ASSERT_EQ(corvana::com::unregisterServer(std::getenv("QVIBCOM_LIBRARY")), S_OK);
    auto boxes = std::make_shared<WatchingBoxes>();
    // From here until the end of the test this service takes the boxes in place of m_boxes.
    boxes->watched = functView();
    corvana::setMessageBoxService(boxes);
    m_frame->SwitchToView(IDD_QVIBTEST_MAIN);
    ASSERT_EQ(boxes->texts.size(), 1u);
    EXPECT_TRUE(boxes->texts[0].contains(QStringLiteral("Class not registered")));
    EXPECT_TRUE(boxes->watchedAlive[0]);
    EXPECT_TRUE(boxes->watched.isNull()) << "the old view is gone after the switch";
    EXPECT_EQ(settings().value("Funct/ibwrt").toString(), QStringLiteral("ATT?")) << "and saved its histories";
    // The fixture's own service is put back before its clean-up runs.
    corvana::setMessageBoxService(m_boxes);
}
