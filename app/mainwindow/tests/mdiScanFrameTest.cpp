/*
 * Checks the frame of the main window: dropped files, execute requests, the help sidebar, the
 * report bar, the status bar and the web link. Drops are tested twice, first as plain decisions by
 * DragAccepted and FilesToDrop, then as real Qt events sent to the window. Report windows are
 * replaced by one that records its calls, so a test can tell which of two reports got a command.
 * The GUI style is written to the settings before start(), because the window reads it there.
 */
#include "FrameLogic.h"
#include "MainWindowFixture.h"

#include <modUtilityHelpers.h>

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

using namespace mainwindow::testing;
using namespace modUtility;

namespace {

// A report window that records zoom, save, print and close.
class ZoomReport : public KindWindow, public docwindow::IReportWindow {
public:
    // Registers itself as a report whatever style it is made for; the tests cast the main window's
    // forms to this type to find it.
    explicit ZoomReport(docwindow::IMainWindow& main) : KindWindow(main, dtReport, true) {}
    // A report window hides every main toolbar button: the report bar shows.
    cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override { return m_states; }
    void setSource(docwindow::IMeasurementWindow*) override {}
    docwindow::IMeasurementWindow* Source() const override { return nullptr; }
    bool FileOpen(const QString&) override { return true; }
    void FilePrint() override { calls << "print"; }
    bool FileSave(bool saveAs) override
    {
        // Records which form of saving was asked for, so a button that saves without asking for a
        // name would be noticed.
        calls << (saveAs ? "save as" : "save");
        return true;
    }
    void FileClose() override { calls << "close"; }
    void setZoom(int16_t index) override { calls << QStringLiteral("zoom %1").arg(index); }
    QStringList calls;

private:
    cvdata::CvPtr<cvdata::ICvList> m_states = docwindow::NewToolbarStateList(docwindow::ToolbarStates{});
};

class Frame : public MainWindowTest {
protected:
    void registerReports()
    {
        // The factory keeps its makers by kind and by the MDI flag, so the same maker is
        // registered for both.
        for (bool mdi : {false, true})
            docwindow::windowFactory().Register(dtReport, mdi, [](docwindow::IMainWindow& m, QWidget*) {
                return new ZoomReport(m);
            });
    }
    QList<ZoomReport*> reports() const
    {
        QList<ZoomReport*> r;
        // Keeps the order of Forms(), so reports()[0] is the report opened first; the zoom test
        // depends on that.
        for (docwindow::IDocumentWindow* f : main->Forms())
            if (auto* z = dynamic_cast<ZoomReport*>(f))
                r << z;
        return r;
    }
    QString file(const char* name) const { return dataFolder + QString::fromUtf8(name); }
    QList<QUrl> urls(std::initializer_list<const char*> names) const
    {
        QList<QUrl> u;
        for (const char* n : names)
            u << QUrl::fromLocalFile(file(n));
        return u;
    }
    // A drag-over and a drop at the free middle of the document area (or at `at`).
    bool drop(const QList<QUrl>& files, QPoint at = {})
    {
        QMimeData data;
        data.setUrls(files);
        // A null point means the middle of the document area, mapped to main window coordinates
        // because the events go to that window. QPoint(0, 0) is also null, so the top left corner
        // cannot be asked for.
        if (at.isNull())
            at = main->MdiArea()->viewport()->mapTo(main.get(), main->MdiArea()->viewport()->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main.get(), &enter);
        // Read before the drop is sent, and returned as the result. The drop follows even after a
        // refusal, so a caller can check that a refused drop opens nothing either.
        const bool accepted = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main.get(), &dropped);
        QCoreApplication::processEvents();
        return accepted;
    }
    QStringList openFiles() const
    {
        QStringList names;
        // Windows without data have no file name and are skipped, so the result can be shorter
        // than Forms().
        for (docwindow::IDocumentWindow* f : main->Forms())
            if (f->Data())
                names << QFileInfo(f->Data()->FileName()).fileName();
        return names;
    }
};

} // namespace

TEST_F(Frame, DragOverIsJudgedByTheFirstFileAndADropOpensByStyle)
{
    const QString folder = dataFolder;
    // A copy with an upper-case extension, to show that the kind is recognised without regard to
    // case.
    QFile::copy(file("Electric Field Strength.set"), file("UPPER.SET"));
    QFile unknown(file("notes.txt"));
    ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
    unknown.close();
    // Only the first file counts: "UPPER.SET" before "notes.txt" is accepted, the same kind of
    // pair the other way round is not. A folder, a missing file, a web address, data without a
    // file list and an active report are each refused.
    const struct {
        bool report, list;
        QList<QUrl> files;
        bool accepted;
    } cases[] = {
        {false, true, urls({"Electric Field Strength.set"}), true},
        {false, true, urls({"UPPER.SET", "notes.txt"}), true},
        {false, true, urls({"notes.txt", "Electric Field Strength.set"}), false},
        {false, true, {QUrl::fromLocalFile(folder)}, false},
        {false, true, urls({"missing.set"}), false},
        {false, false, urls({"Electric Field Strength.set"}), false},
        {false, true, {QUrl("https://brenmark.example/a.set")}, false},
        {true, true, urls({"Electric Field Strength.set"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragAccepted(c.report, c.list, c.files), c.accepted) << c.files.first().toString().toStdString();

    // With the second argument true just the first of the three files is kept; with false all
    // three are, even "notes.txt", so files are not sorted out by kind here. An active report
    // leaves none.
    const QList<QUrl> three = urls({"EN 55032 Class B QP.lim", "UPPER.SET", "notes.txt"});
    EXPECT_EQ(FilesToDrop(false, true, three), QStringList{file("EN 55032 Class B QP.lim")});
    EXPECT_EQ(FilesToDrop(false, false, three).size(), 3);
    EXPECT_TRUE(FilesToDrop(true, false, three).isEmpty());
}

TEST_F(Frame, DropsInTheThreeStyles)
{
    // The default measurement closed, the document area is free.
    const struct {
        const char* style;
        QStringList opened;
    } cases[] = {
        {"SDI", {"EN 55032 Class B QP.lim"}},
        {"TMDI", {"EN 55032 Class B QP.lim", "Conducted Emission.set"}},
        {"MDI", {"EN 55032 Class B QP.lim", "Conducted Emission.set"}},
    };
    for (const auto& c : cases) {
        modRegistry::WriteSetting("Options", "GUI Style", c.style);
        ASSERT_EQ(start(), -1);
        // The start brings a default measurement, which would cover the place of the drop, so its
        // window is closed first.
        for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
            w->close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(main->Forms().isEmpty());
        // In SDI the drop of two files is accepted but opens the first alone, because that style
        // holds one document.
        EXPECT_TRUE(drop(urls({"EN 55032 Class B QP.lim", "Conducted Emission.set"}))) << c.style;
        EXPECT_EQ(openFiles(), c.opened) << c.style;
        main->close();
        main.reset();
    }
}

TEST_F(Frame, DropsOverWindowsToolbarsOrWhileAReportIsActiveOpenNothing)
{
    registerReports();
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    ASSERT_EQ(main->Forms().size(), 1);
    main->Arrange(1);
    QCoreApplication::processEvents();
    QWidget* window = main->Forms().first()->Widget();
    // Measured after the windows were arranged and events processed, so the point lies over the
    // window as it is then placed.
    const QPoint overWindow = window->mapTo(main.get(), window->rect().center());
    EXPECT_FALSE(drop(urls({"EN 55032 Class B QP.lim"}), overWindow));
    const QPoint overToolbar = main->tlbMenu()->mapTo(main.get(), QPoint(4, 4));
    EXPECT_FALSE(drop(urls({"EN 55032 Class B QP.lim"}), overToolbar));
    const QPoint overHelp = main->tlbHelp()->mapTo(main.get(), QPoint(4, 4));
    EXPECT_FALSE(drop(urls({"EN 55032 Class B QP.lim"}), overHelp));
    EXPECT_EQ(main->Forms().size(), 1);

    // A report in front: drops and execute requests open nothing.
    main->FileNewReport(main->Forms().first(), 0);
    ASSERT_TRUE(main->ReportWindowActive());
    // The path is quoted as it comes on a command line. It names a valid file, so the active
    // report is what keeps it from opening.
    main->ExecuteRequest("\"" + file("EN 55032 Class B QP.lim") + "\"");
    QCoreApplication::processEvents();
    // The measurement and its report, nothing more.
    EXPECT_EQ(main->Forms().size(), 2);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(Frame, AnExecuteRequestOpensTheFileWithOrWithoutAWindow)
{
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    main->ExecuteRequest("\"" + file("EN 55032 Class B QP.lim") + "\"");
    EXPECT_EQ(openFiles().last(), "EN 55032 Class B QP.lim");
    // The request must also work when no window is left to receive it, so all are closed and
    // ActiveForm() is checked to be null.
    for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
        w->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(main->ActiveForm(), nullptr);
    // This time without quotes, which must be accepted too.
    main->ExecuteRequest(file("Conducted Emission.set"));
    EXPECT_EQ(openFiles(), QStringList{"Conducted Emission.set"});
}

TEST_F(Frame, SidebarToggleWritesTheSettingEveryTime)
{
    // Written before the start because the sidebar takes its first state from it.
    modRegistry::WriteSetting("Options", "Show Help", "False");
    ASSERT_EQ(start(), -1);
    EXPECT_FALSE(main->HelpSidebarVisible());
    EXPECT_FALSE(main->picAssistant()->isVisible());
    EXPECT_FALSE(main->mnuHelpSidebar()->isChecked());
    QAction* button = main->tlbHelp()->actions().last();
    EXPECT_EQ(button->text(), LoadResText(12000, {}, false));

    button->trigger();  // the toolbar toggles, then the click runs
    EXPECT_TRUE(main->HelpSidebarVisible());
    EXPECT_TRUE(main->picAssistant()->isVisible());
    EXPECT_TRUE(main->mnuHelpSidebar()->isChecked());
    EXPECT_EQ(button->toolTip(), LoadResText(12003, {}, false));
    EXPECT_EQ(setting("Options", "Show Help"), "True");

    main->mnuHelpSidebar()->trigger();
    EXPECT_FALSE(main->HelpSidebarVisible());
    EXPECT_EQ(setting("Options", "Show Help"), "False");

    // The key is removed so that the next write can be seen at all: the value asked for is the one
    // the window already has.
    modRegistry::RemoveSetting("Options", "Show Help");
    main->setHelpSidebarVisible(false);  // the same value again still writes it
    EXPECT_EQ(setting("Options", "Show Help"), "False");
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}

TEST_F(Frame, UnreadableShowHelpKeepsThePaneShown)
{
    // Neither True nor False, so the pane falls back to being shown and the setting is repaired to
    // "True".
    modRegistry::WriteSetting("Options", "Show Help", "perhaps");
    ASSERT_EQ(start(), -1);
    EXPECT_TRUE(main->HelpSidebarVisible());
    EXPECT_EQ(setting("Options", "Show Help"), "True");
}

TEST_F(Frame, ReportBarZoomGoesToTheFirstReportAndButtonsToTheActiveOne)
{
    registerReports();
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    docwindow::IDocumentWindow* source = main->Forms().first();
    main->FileNewReport(source, 0);
    // The second report becomes the active one, while the first stays the first in the list; the
    // two roles are needed apart below.
    main->FileNewReport(source, 0);
    ASSERT_EQ(reports().size(), 2);
    ZoomReport* first = reports()[0];
    ZoomReport* second = reports()[1];
    ASSERT_EQ(main->ActiveForm(), static_cast<docwindow::IDocumentWindow*>(second));
    EXPECT_TRUE(main->ReportBarVisible());
    // Opening a report may already have recorded calls, so both lists start empty.
    first->calls.clear();
    second->calls.clear();
    // The zoom goes to the first report although the second is active; the buttons below go to the
    // active one.
    main->cmbReport()->setCurrentIndex(6);
    EXPECT_EQ(first->calls, QStringList{"zoom 6"});
    EXPECT_TRUE(second->calls.isEmpty());

    SetPrinterCountForTests([] { return 0; });
    boxes->shown.clear();
    // With no printer, button 0 records "save as", button 1 shows the box with text 11060 instead
    // of printing, and button 2 records "close". That leaves two calls and one box.
    for (int i = 0; i < 3; ++i)
        main->cmdReport(i)->click();
    EXPECT_EQ(second->calls, (QStringList{"save as", "close"}));
    EXPECT_EQ(boxTexts(), QStringList{LoadResText(11060, {}, true)});
    SetPrinterCountForTests([] { return 1; });
    main->cmdReport(1)->click();
    // The third entry, after "save as" and "close". value() gives an empty string when it is
    // absent, so the check fails cleanly instead of going out of range.
    EXPECT_EQ(second->calls.value(2), "print");
    // The printer count is process-wide, so the replacement is removed for the tests that follow.
    SetPrinterCountForTests({});
    EXPECT_EQ(main->cmdReport(0)->text(), LoadResText(11050, {}, false));
}

TEST_F(Frame, StatusBarClickClearsTheOverloadPictureAndHelpMenuRecaptionsAbout)
{
    ASSERT_EQ(start(), -1);
    main->setStatusPanelPicture(2, true);
    // Sent straight to the label with the overload picture, with no need for the window to be on
    // screen.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(main->statusBar()->findChild<QLabel*>("Device Status"), &press);
    EXPECT_FALSE(main->StatusPanelPicture(2));
    // Clicking again with no overload shown does no harm.
    QCoreApplication::sendEvent(main->statusBar(), &press);
    EXPECT_FALSE(main->StatusPanelPicture(2));

    QAction* about = main->findChild<QAction*>("mnuHelpAbout");
    // A text that is surely wrong, so the check proves that opening the Help menu sets the caption
    // anew.
    about->setText("stale");
    main->mnuHelp_Click();
    EXPECT_EQ(about->text(), LoadResText(3395, QStringList{AppTitle()}, false));
    EXPECT_EQ(main->minimumSize(), QSize(640, 450));
}

TEST_F(Frame, OnlyWebAddressesLeaveTheProgram)
{
    const struct {
        const char* stored;
        bool opened;
    } cases[] = {
        {nullptr, true},
        {"http://support.brenmark.example/corvana", true},
        {"HTTPS://brenmark.example", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"\" & rm -rf ~ & \"", false},
        {"http://", false},
    };
    ASSERT_EQ(start(), -1);
    QList<QUrl> opened;
    main->openExternal = [&opened](const QUrl& url) { opened << url; };
    for (const auto& c : cases) {
        opened.clear();
        // The row without an address leaves the setting untouched, so it must stay ahead of the
        // rows that store one.
        if (c.stored)
            modRegistry::WriteSetting("Support", "Web Address", c.stored);
        main->OnTheWeb();
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0) << (c.stored ? c.stored : "default");
        if (c.opened && !opened.isEmpty()) {
            EXPECT_TRUE(opened.first().scheme().startsWith("http"));
        }
    }
    modRegistry::RemoveSetting("Support", "Web Address");
    EXPECT_EQ(WebAddress(), "https://www.brenmark.example/");
}
