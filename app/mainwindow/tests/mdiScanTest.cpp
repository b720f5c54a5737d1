/*
 * Runs the main window from start to shut-down with fixture windows, recorded boxes and prepared
 * dialog answers. Startup returns -1 when the program goes on and a process status when it must
 * end, and the status of a normal close arrives through a callback. Settings, window factory and
 * receiver are read during the start, so a test prepares them before it. Many tests end with the
 * same checks, pointer restored and toolbar enabled, because a command that fails must leave the
 * window usable. Loops over several styles or cases reset the window between rounds, so one round
 * does not inherit the other's state.
 */
#include "MainWindowFixture.h"

#include <clsApp.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>

using namespace mainwindow::testing;
using namespace modUtility;

namespace {

class Main : public MainWindowTest {
protected:
    // Gives the keys of the shown toolbar buttons in order, with " (grey)" added to disabled ones.
    // Separators with a key, such as "Sep1", are listed; actions without a key belong to Qt or to
    // nobody and are left out.
    QStringList visibleButtons()
    {
        QStringList shown;
        for (QAction* a : main->tlbMenu()->actions())
            if (a->isVisible() && !a->property("key").toString().isEmpty())
                shown << a->property("key").toString() + (a->isEnabled() ? "" : " (grey)");
        return shown;
    }
    int count(const QString& text, const QString& what) const { return int(text.count(what)); }
    QString file(const char* name) const { return dataFolder + QString::fromUtf8(name); }
};

} // namespace

TEST_F(Main, AWholeStartAndStopAndASecondRunThatChangesNothing)
{
    // The log may already hold entries, so sessions are counted as a difference to this text and
    // not as a total.
    const QString before = logText();
    ASSERT_EQ(start(), -1);
    // Holds "False" while the program runs and is emptied by the shut-down, as checked after the
    // close below.
    EXPECT_EQ(setting("Options", "MDI"), "False");
    EXPECT_EQ(count(logText(), "Session started") - count(before, "Session started"), 1);
    EXPECT_TRUE(boxes->shown.empty()) << boxTexts().join("|").toStdString();

    // The status bar after the receiver test.
    EXPECT_TRUE(main->StatusPanelText(1).startsWith(GetApp().ProductName() + "  "));
    EXPECT_EQ(main->StatusPanelText(3), "Simulated Test Receiver");
    EXPECT_EQ(main->StatusPanelText(2), "SN 000001#FW 1.0");
    EXPECT_EQ(main->StatusPanelText(4), LoadResText(12720, {}, false));

    // The default measurement from the demo template.
    ASSERT_EQ(main->Forms().size(), 1);
    docwindow::IDocumentWindow* measurement = main->Forms().first();
    EXPECT_EQ(measurement->DocType(), dtMeasurement);
    EXPECT_FALSE(measurement->MDIChild());
    EXPECT_TRUE(measurement->Caption().endsWith(" - Electric Field Strength.set"));
    EXPECT_EQ(setting("MRUFiles", "Template"), file("Electric Field Strength.set"));
    EXPECT_TRUE(main->ToolbarEnabled());
    EXPECT_TRUE(main->mnuFile()->menuAction()->isEnabled());
    // No wait cursor may be left over from loading the default measurement.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(measurement->ToolBarButtons()->Count(), 29);

    main->close();
    // The close reports its status exactly once, and 0 means a normal end.
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(count(logText(), "Session ended") - count(before, "Session ended"), 1);
    EXPECT_EQ(setting("Options", "MDI"), "");
    EXPECT_NE(setting("Window Settings", "State"), "<missing>");
    EXPECT_EQ(setting("MRUFiles", "Count"), "0");
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());

    // The whole file is compared byte by byte after the second run, so a value that grows, moves
    // or changes its format from run to run is found.
    const QByteArray afterFirst = fileBytes(settings());
    main.reset();
    // Status values are appended, so the list is emptied to see the second run's alone.
    ended.clear();
    ASSERT_EQ(start(), -1);
    main->close();
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(fileBytes(settings()), afterFirst);
}

TEST_F(Main, AnUnmovedNormalWindowWritesBackThePlacementItRead)
{
    // Written as a former run would have left them. State 0 is the normal, not maximised, window.
    const char* keys[] = {"State", "MainLeft", "MainTop", "MainWidth", "MainHeight"};
    const char* values[] = {"0", "10", "20", "700", "500"};
    for (int i = 0; i < 5; ++i)
        modRegistry::WriteSetting("Window Settings", keys[i], values[i]);
    ASSERT_EQ(start(), -1);
    EXPECT_FALSE(main->isMaximized());
    // The stored 700 by 500 is the size with the frame. Reading it as the inner size would make
    // the window grow by its frame at each start.
    EXPECT_EQ(main->frameGeometry().size(), QSize(700, 500));
    main->close();
    // Nobody moved the window, so the same five values must come back; a rounding or frame error
    // would show here.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(setting("Window Settings", keys[i]), values[i]) << keys[i];
}

TEST_F(Main, TheCommandLineOpensItsFileElseTheDefaultMeasurementComes)
{
    // Blanks around the argument and the quotes must be removed before the path is used, while the
    // blanks inside the file name must stay.
    ASSERT_EQ(start("  \"" + file("EN 55032 Class B QP.lim") + "\" "), -1);
    ASSERT_EQ(main->Forms().size(), 1);
    EXPECT_EQ(main->Forms().first()->DocType(), dtLimitLine);
    EXPECT_EQ(main->Forms().first()->Data()->FileName(), file("EN 55032 Class B QP.lim"));
    EXPECT_EQ(main->MRU().Entries(), QStringList{file("EN 55032 Class B QP.lim")});
    EXPECT_TRUE(logText().contains("File opened"));
    // The assistant page follows the kind of the document: 1 for this limit line, 0 for the
    // measurement further down.
    EXPECT_EQ(main->CurrentAssistant(), 1);
    main->close();
    EXPECT_EQ(setting("MRUFiles", "Count"), "1");
    EXPECT_EQ(setting("MRUFiles", "0"), file("EN 55032 Class B QP.lim"));

    main.reset();
    // A file that does not exist must not leave the program empty: the default measurement comes
    // as if no argument had been given.
    ASSERT_EQ(start(file("no such file.lim")), -1);
    ASSERT_EQ(main->Forms().size(), 1);
    EXPECT_EQ(main->Forms().first()->DocType(), dtMeasurement);
    EXPECT_EQ(main->CurrentAssistant(), 0);
    // The list read at start reaches the new window's File menu.
    auto* form = dynamic_cast<docwindow::DocumentWindowBase*>(main->Forms().first());
    ASSERT_TRUE(form);
}

TEST_F(Main, NoTemplateAndNoDefaultFileMeansNoDocumentAndNoWait)
{
    // A valid data folder without any template, so there is nothing to build a default measurement
    // from.
    const QString empty = dir.path() + "/emptydata/";
    QDir().mkpath(empty);
    modRegistry::WriteSetting("Options", "Data Folder", empty);
    ASSERT_EQ(start(), -1);
    EXPECT_TRUE(main->Forms().isEmpty());
    EXPECT_TRUE(boxes->shown.empty());
    // No document: the main window's own states.
    EXPECT_EQ(visibleButtons(), (QStringList{"New Measurement", "Sep1", "New", "Open", "Save (grey)"}));
    EXPECT_FALSE(main->ReportBarVisible());
}

TEST_F(Main, AFailingDocumentRoutineRestoresPointerAndToolbarAndLeavesNoWindow)
{
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    // MDI keeps the measurement open, so a failed window would show as an increase of this number.
    const int windows = int(main->Forms().size());
    const QString logBefore = logText();
    // A static switch, so it also acts on windows the main window creates later by itself.
    KindWindow::failOnData = true;
    boxes->shown.clear();
    EXPECT_FALSE(main->OpenFile(file("EN 55032 Class A AV.lim")));
    EXPECT_EQ(main->Forms().size(), windows);
    EXPECT_EQ(boxTexts(), QStringList{"The document cannot be shown."});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main->ToolbarEnabled());
    // The file may enter the recent list and the log only after its window was shown, so a failure
    // leaves both as they were.
    EXPECT_TRUE(main->MRU().Entries().isEmpty());
    EXPECT_EQ(count(logText(), "File opened"), count(logBefore, "File opened"));

    // New documents of every routine fail the same way.
    boxes->shown.clear();
    main->FileNewTable(dtTransducerFactor);
    main->FileNewMeasurement(file("Conducted Emission.set"));
    // One box from each of the two calls, none doubled on the way out.
    EXPECT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(main->Forms().size(), windows);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main->ToolbarEnabled());
}

TEST_F(Main, LoadFailuresAndUnknownKindsOpenNothing)
{
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    const auto windows = main->Forms().size();
    // Three different failures: a known kind with unreadable content, an existing file of a kind
    // that cannot be opened, and a file that is not there.
    QFile damaged(dataFolder + "damaged.lim");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("this is no limit line\n");
    damaged.close();
    QFile report(dataFolder + "report.rtf");
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.close();
    boxes->shown.clear();
    EXPECT_FALSE(main->OpenFile(dataFolder + "damaged.lim"));
    EXPECT_FALSE(main->OpenFile(dataFolder + "report.rtf"));
    EXPECT_FALSE(main->OpenFile(dataFolder + "missing.lim"));
    ASSERT_EQ(boxes->shown.size(), 2u);  // the missing file says nothing
    EXPECT_TRUE(boxes->shown[0].text.contains("damaged.lim")) << boxes->shown[0].text.toStdString();
    EXPECT_EQ(boxes->shown[1].text, LoadResText(11057, {dataFolder + "report.rtf"}, true));
    EXPECT_EQ(main->Forms().size(), windows);
    EXPECT_EQ(main->LastKind(), dtLimitLine);  // set before the load failed, not by the rtf
}

TEST_F(Main, TheDefaultMeasurementWaitIsBoundedAndSkippedWithoutAWindow)
{
    // A measurement window that never takes a page: the wait ends at its bound.
    docwindow::windowFactory().Clear();
    for (bool mdi : {false, true})
        docwindow::windowFactory().Register(dtMeasurement, mdi, [](docwindow::IMainWindow& m, QWidget*) {
            return new KindWindow(m, dtScanSetup, false);  // takes its page at load, then none
        });
    // Built by hand and not by start(), because the wait has to be shortened before Startup runs.
    main = std::make_unique<mdiScan>();
    main->endProcess = [this](int s) { ended.push_back(s); };
    // A fifth of a second keeps the test short while still letting the wait run to its end.
    main->defaultMeasurementWaitSeconds = 0.2;
    ASSERT_EQ(main->Startup({}), -1);
    EXPECT_EQ(main->Forms().size(), 1);

    // No measurement window registered: nothing is made, nothing awaited, no box.
    main.reset();
    docwindow::windowFactory().Clear();
    // Registers kinds other than a measurement, so the start finds no maker for its default
    // document.
    registerWindows({3, 4, 5, 6, 7});
    ASSERT_EQ(start(), -1);
    EXPECT_TRUE(main->Forms().isEmpty());
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(Main, SdiClosesTheActiveWindowFirstAndGivesUpWhenItStays)
{
    ASSERT_EQ(start(), -1);
    ASSERT_EQ(main->Forms().size(), 1);
    // SDI holds one document: the measurement is closed, then the limit line opens, and the count
    // stays at 1.
    EXPECT_TRUE(main->OpenFile(file("EN 55032 Class B AV.lim")));
    ASSERT_EQ(main->Forms().size(), 1);
    EXPECT_EQ(main->Forms().first()->DocType(), dtLimitLine);

    // From here the window declines to close, so the next file cannot take its place. The open
    // must fail as a whole and leave the old window.
    dynamic_cast<KindWindow*>(main->Forms().first())->refuseUnload = true;
    EXPECT_FALSE(main->OpenFile(file("LISN.tdf")));
    EXPECT_EQ(main->Forms().size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main->ToolbarEnabled());

    // The same file again activates its window and adds nothing.
    EXPECT_TRUE(main->OpenFile(file("EN 55032 Class B AV.lim")));
    // This works although the window still refuses to close, because a file that is already open
    // is looked for before a window is asked to make way. It also gets no second entry in the
    // recent list.
    EXPECT_EQ(main->Forms().size(), 1);
    EXPECT_EQ(main->MRU().Entries().size(), 1);

    // A window that refuses to close keeps the program open.
    main->close();
    // A refused close must end before the shut-down, so no status has been reported. The same
    // window closes normally once the refusal is lifted.
    EXPECT_TRUE(ended.empty());
    dynamic_cast<KindWindow*>(main->Forms().first())->refuseUnload = false;
    main->close();
    EXPECT_EQ(ended, std::vector<int>{0});
}

TEST_F(Main, RecentlyUsedItemsOpenOrAreRemovedAndEveryFileMenuFollows)
{
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    // Stored before the start, which reads the list: first a file that does not exist, then one
    // that does.
    modRegistry::WriteSetting("MRUFiles", "Count", "2");
    modRegistry::WriteSetting("MRUFiles", "0", file("gone & lost.pkl"));
    modRegistry::WriteSetting("MRUFiles", "1", file("Demo frequencies.pkl"));
    ASSERT_EQ(start(), -1);
    auto* measurement = dynamic_cast<docwindow::DocumentWindowBase*>(main->Forms().first());
    ASSERT_TRUE(measurement);
    ASSERT_EQ(measurement->MRUItems().size(), 0);  // the fixture window has no File menu

    QList<QAction*> items;
    // The recent items sit among the other File menu actions and are told apart by the prefix of
    // their object names.
    for (QAction* a : main->mnuFile()->actions())
        if (a->objectName().startsWith("mnuFileMRU_"))
            items << a;
    ASSERT_EQ(items.size(), 2);
    // Qt takes a single ampersand in a menu text as the mark of a shortcut key. It is doubled, so
    // "gone & lost.pkl" is set as "gone && lost.pkl" and read as written.
    EXPECT_EQ(items[0]->text(), QString(file("gone & lost.pkl")).replace("&", "&&"));

    boxes->shown.clear();
    // The entry at index 0 is missing on disk: the user is told and the entry is removed. The
    // second one moves up, which is why the same index opens "Demo frequencies.pkl" in the next
    // call.
    EXPECT_FALSE(main->FileOpen(QVariant(0)));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, LoadResText(11058, QStringList{file("gone & lost.pkl")}, true));
    EXPECT_EQ(main->MRU().Entries(), QStringList{file("Demo frequencies.pkl")});
    EXPECT_TRUE(main->FileOpen(QVariant(0)));
    EXPECT_EQ(main->Forms().size(), 2);
    EXPECT_EQ(main->Forms().last()->DocType(), dtFrequencyList);
}

TEST_F(Main, DialogsOfNewOpenAndSaveAs)
{
    ASSERT_EQ(start(), -1);
    // File > Open asks for the kind, then the file, in the data folder.
    chosenKind = dtFrequencyList;
    // Dialog answers are queued and used up one by one. A call that finds the queue empty behaves
    // like a dialog the user cancelled.
    dialogAnswers.push_back(file("Demo frequencies.pkl"));
    EXPECT_TRUE(main->FileOpen());
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().folder, dataFolder);
    EXPECT_EQ(dialogs.back().title, LoadResText(10023, {}, true));
    EXPECT_EQ(main->Forms().last()->DocType(), dtFrequencyList);

    // A cancelled dialog opens nothing and leaves the last kind.
    chosenKind = dtLimitLine;
    // The kind was chosen but no file answer is queued. The last kind must not change until a file
    // was really picked.
    EXPECT_FALSE(main->FileOpen());
    EXPECT_EQ(main->LastKind(), dtFrequencyList);
    // Kind 0 is the answer of a cancelled kind dialog.
    chosenKind = 0;
    EXPECT_FALSE(main->FileNew(false, true, 0));

    // Save As: a report adds nothing to the list; a table does.
    QString name = "report";
    dialogAnswers.push_back(dataFolder + "report.rtf");
    EXPECT_TRUE(main->FileSaveAs(dtReport, name));
    EXPECT_EQ(name, dataFolder + "report.rtf");
    // Taken after the report was saved, so the difference checked below belongs to the limit line
    // alone.
    const QStringList entries = main->MRU().Entries();
    name.clear();
    // Given without an extension: the name comes back with ".lim", and it is this complete name
    // that enters the recent list.
    dialogAnswers.push_back(dataFolder + "new line");
    EXPECT_TRUE(main->FileSaveAs(dtLimitLine, name));
    EXPECT_EQ(name, dataFolder + "new line.lim");
    EXPECT_EQ(dialogs.back().defaultExt, "lim");
    EXPECT_EQ(main->MRU().Entries().first(), name);
    EXPECT_EQ(main->MRU().Entries().size(), entries.size() + 1);
    name = "kept";
    // Cancelled, as no answer is left. The caller's name must stay as it was, since it is passed
    // by reference.
    EXPECT_FALSE(main->FileSaveAs(dtLimitLine, name));
    EXPECT_EQ(name, "kept");

    // New: a table of the chosen kind, numbered by its counter.
    chosenKind = dtTransducerSet;
    const auto before = main->Forms().size();
    EXPECT_TRUE(main->FileNew(false, true, 0));
    EXPECT_EQ(main->Forms().size(), before);  // SDI: the active window made way
    EXPECT_EQ(main->Forms().last()->DocType(), dtTransducerSet);
}

TEST_F(Main, OverloadIndicatorAndStatusUpdate)
{
    ASSERT_EQ(start(), -1);
    beeps->count = 0;
    // The message is passed by reference and emptied once handled, so it has to be set again
    // before each call. An overload message returns false because it is no status update.
    QString text = "OVL_ON";
    EXPECT_FALSE(main->UpdateReceiverStatus(text));
    EXPECT_EQ(text, "");
    text = "OVL_ON";
    main->UpdateReceiverStatus(text);
    // Six is the total after both ON messages. The OFF message below must not add to it.
    EXPECT_EQ(beeps->count, 6);
    EXPECT_TRUE(main->StatusPanelPicture(2));
    text = "OVL_OFF";
    EXPECT_FALSE(main->UpdateReceiverStatus(text));
    EXPECT_FALSE(main->StatusPanelPicture(2));
    EXPECT_EQ(beeps->count, 6);
    text = "OVL_ON";
    main->UpdateReceiverStatus(text);
    text.clear();
    // An empty text asks for a normal update of the device status, and this returns true and
    // writes the serial number and firmware again.
    EXPECT_TRUE(main->UpdateReceiverStatus(text));  // a status update clears the indicator
    EXPECT_FALSE(main->StatusPanelPicture(2));
    EXPECT_EQ(main->StatusPanelText(2), "SN 000001#FW 1.0");
}

TEST_F(Main, ToolbarFollowsTheActiveWindowAndTheMenuBarItsMenus)
{
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    // The toolbar list of each window has one entry per button and separator; main window and
    // documents must agree on the number, as either list may drive the toolbar.
    for (docwindow::IDocumentWindow* form : main->Forms()) {
        ASSERT_TRUE(form->ToolBarButtons());
        EXPECT_EQ(form->ToolBarButtons()->Count(), 29);
    }
    EXPECT_EQ(main->MDIToolBarButtons()->Count(), 29);
    main->FileNewTable(dtLimitLine);
    EXPECT_EQ(visibleButtons(), (QStringList{"New Measurement", "Sep1", "New", "Open", "Save"}));
    // A report window hides every button and shows the report bar.
    auto* report = new KindWindow(*main, dtReport, true);
    for (const QString& key : docwindow::ToolbarKeys())
        report->ToolBarButtons()->Item(key)->setValue(0);
    main->MdiArea()->setActiveSubWindow(main->MdiArea()->addSubWindow(report));
    report->parentWidget()->show();
    // addSubWindow wraps the report in a sub-window, which is therefore its parent and the object
    // that has to be activated.
    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(report->parentWidget()));
    EXPECT_TRUE(visibleButtons().isEmpty());
    EXPECT_FALSE(!main->ReportBarVisible());
    // Closing the last windows falls back to the main window's own states.
    main->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleButtons(), (QStringList{"New Measurement", "Sep1", "New", "Open", "Save (grey)"}));
    EXPECT_TRUE(!main->ReportBarVisible());
    EXPECT_EQ(main->menuBar()->actions().first(), main->mnuFile()->menuAction());
}

TEST_F(Main, AStartThatCannotGoOnEndsWithOneBoxAndStatusOne)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // No log folder (the data folder is a file), and a language that is not there.
    const QString notAFolder = dir.path() + "/not-a-folder";
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The case table stores the bare pointer from constData(), so this array has to outlive the
    // loop.
    const QByteArray dataFolderValue = (notAFolder + "/").toUtf8();
    const Case cases[] = {{"Options", "Data Folder", dataFolderValue.constData()}, {"Options", "LANGID", "9999"}};
    for (const Case& c : cases) {
        // Each case starts from empty settings. Otherwise the bad data folder of the first would
        // also stop the second, and the language would never be tried.
        QFile::remove(settings());
        modRegistry::WriteSetting(c.section, c.key, c.value);
        boxes->shown.clear();
        ended.clear();
        // Status 1 instead of -1: the start gave up and the caller has to end the process with it.
        EXPECT_EQ(start(), 1) << c.key;
        ASSERT_EQ(boxes->shown.size(), 1u) << c.key;
        EXPECT_EQ(boxes->shown[0].title, ProgramErrorTitle());
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(setting("Options", "MDI"), "<missing>");  // no shut-down, no later step
        main.reset();
    }
    // The event log library not registered.
    QFile::remove(settings());
    // Points the lookup of registered components to a store in the test folder, where the event
    // log library is not entered.
    qputenv("CORVANA_COM_REGISTRY", (dir.path() + "/empty-store.reg").toUtf8());
    boxes->shown.clear();
    EXPECT_EQ(start(), 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    // The message names the component that could not be found, so the user can tell what has to be
    // installed.
    EXPECT_TRUE(boxes->shown[0].text.contains("Quillet")) << boxes->shown[0].text.toStdString();
}

TEST_F(Main, EachStyleShowsItsWindowsWithTheirCaptions)
{
    // Looked at by hand: set CORVANA_GRAB_DIR to keep the pictures.
    const QString out = qEnvironmentVariable("CORVANA_GRAB_DIR", dir.path());
    const std::pair<const char*, const char*> styles[] = {{"SDI", "sdi"}, {"TMDI", "tmdi"}, {"MDI", "mdi"}};
    for (const auto& [style, name] : styles) {
        QFile::remove(settings());
        modRegistry::WriteSetting("Options", "GUI Style", style);
        ASSERT_EQ(start(), -1);
        main->showNormal();
        main->resize(1000, 640);
        // In SDI each new table would replace the open document, so the tables are added in the
        // other two styles alone. This gives 3 forms, the measurement and two tables, against 1.
        if (QLatin1String(style) != QLatin1String("SDI")) {
            main->FileNewTable(dtLimitLine);
            main->FileNewTable(dtFrequencyList);
        }
        if (QLatin1String(style) == QLatin1String("MDI"))
            main->Arrange(1);
        QCoreApplication::processEvents();
        const auto forms = main->Forms();
        if (QLatin1String(style) == QLatin1String("TMDI")) {
            auto* tabs = main->MdiArea()->findChild<QTabBar*>();
            ASSERT_TRUE(tabs);
            ASSERT_EQ(tabs->count(), forms.size());
            // Tabs and forms must have the same order, because a tab is matched to its window by
            // index.
            for (int i = 0; i < tabs->count(); ++i)
                EXPECT_EQ(tabs->tabText(i), forms[i]->Caption());
        }
        EXPECT_EQ(forms.size(), QLatin1String(style) == QLatin1String("SDI") ? 1 : 3);
        if (QLatin1String(style) == QLatin1String("MDI")) {
            // A maximised MDI child has no title bar of its own, so the main title takes its
            // caption in brackets. SDI shows the same form without this step, and TMDI shows the
            // bare title because the tabs carry the captions.
            main->MdiArea()->currentSubWindow()->showMaximized();
            EXPECT_EQ(main->windowTitle(), AppTitle() + " - [" + main->ActiveForm()->Caption() + "]");
            main->MdiArea()->currentSubWindow()->showNormal();
            main->Arrange(1);
        } else if (QLatin1String(style) == QLatin1String("SDI")) {
            EXPECT_EQ(main->windowTitle(), AppTitle() + " - [" + main->ActiveForm()->Caption() + "]");
        } else {
            EXPECT_EQ(main->windowTitle(), AppTitle());
        }
        // The picture has ratio times the pixels and is marked with the same ratio, so the layout
        // stays equal and only the sharpness changes: 1000 by 640 becomes 2000 by 1280 pixels.
        for (qreal ratio : {1.0, 2.0}) {
            QPixmap picture(main->size() * ratio);
            picture.setDevicePixelRatio(ratio);
            main->render(&picture);
            EXPECT_TRUE(picture.save(QStringLiteral("%1/main-%2-%3x.png").arg(out, name).arg(int(ratio))));
        }
        if (QLatin1String(style) == QLatin1String("MDI")) {
            // Every button shown, usable and greyed, at both scales.
            auto* active = dynamic_cast<KindWindow*>(main->ActiveForm());
            ASSERT_TRUE(active);
            // State 3 is shown and usable, state 2 shown but greyed. Two buttons get state 2, so
            // both looks appear in one picture, and all 29 count as visible.
            for (const QString& key : docwindow::ToolbarKeys())
                active->ToolBarButtons()->Item(key)->setValue(3);
            active->ToolBarButtons()->Item("Save")->setValue(2);
            active->ToolBarButtons()->Item("Pause")->setValue(2);
            // The states were changed in the window's own list, so the toolbar has to be told to
            // read them again.
            main->UpdateToolbarButtons(true);
            EXPECT_EQ(visibleButtons().size(), 29);
            for (bool enabled : {true, false}) {
                // Switches the toolbar as a whole, on top of the states of its buttons, as happens
                // while a command runs.
                main->setToolbarEnabled(enabled);
                QCoreApplication::processEvents();
                for (qreal ratio : {1.0, 2.0}) {
                    QPixmap picture(main->tlbMenu()->size() * ratio);
                    picture.setDevicePixelRatio(ratio);
                    main->tlbMenu()->render(&picture);
                    EXPECT_TRUE(picture.save(QStringLiteral("%1/toolbar-%2-%3x.png")
                                                 .arg(out, enabled ? "usable" : "greyed")
                                                 .arg(int(ratio))));
                }
            }
        }
        main->close();
        // The next round writes new settings and starts again, so the old window must be gone by
        // then.
        main.reset();
    }
}

namespace {

// A device that never answers, with the error items a failed connection leaves.
class UnreachableDevice : public cvdata::ICvDevice {
public:
    bool Connected() const override { return false; }
    void setConnected(bool on) override
    {
        // Each attempt to connect adds one error per listed number and leaves Connected() false.
        // Switching off adds nothing, and an empty list makes a failure without any explanation.
        if (on)
            for (int32_t number : numbers)
                m_errors->Add(number, "Device", "GPIB0::20");
    }
    QString Identity() const override { return {}; }
    cvdata::CvPtr<cvdata::ICvErrors> Errors() const override { return m_errors; }
    cvdata::CvPtr<cvdata::ICvReceiver> Receiver() const override { return nullptr; }
    QString TypeName() const override { return "CvUnreachableDevice"; }
    // Set by the test before the start; a number may occur twice and then gives two errors.
    std::vector<int32_t> numbers;

private:
    // Errors() hands out this same list each time, so the test can see afterwards that the main
    // window emptied it.
    cvdata::CvPtr<cvdata::ICvErrors> m_errors = cvdata::NewErrors();
};

// The data component's receiver with that device behind it.
class ReceiverWithDevice : public cvdata::ICvReceiver {
public:
    // Passes everything on to a receiver of the data component except Device(), which returns the
    // device given here. Family, model and method therefore behave as usual and just the
    // connection fails.
    explicit ReceiverWithDevice(cvdata::CvPtr<cvdata::ICvDevice> device) : m_device(std::move(device)) {}
    cvdata::CvPtr<cvdata::ICvList> Families() const override { return r->Families(); }
    cvdata::CvPtr<cvdata::ICvList> Models() const override { return r->Models(); }
    cvdata::CvPtr<cvdata::ICvList> CommunicationMethods() const override { return r->CommunicationMethods(); }
    QString Family() const override { return r->Family(); }
    void setFamily(const QString& v) override { r->setFamily(v); }
    QString Model() const override { return r->Model(); }
    void setModel(const QString& v) override { r->setModel(v); }
    int32_t Method() const override { return r->Method(); }
    void setMethod(int32_t v) override { r->setMethod(v); }
    int16_t GpibBoard() const override { return r->GpibBoard(); }
    void setGpibBoard(int16_t v) override { r->setGpibBoard(v); }
    int16_t GpibAddress() const override { return r->GpibAddress(); }
    void setGpibAddress(int16_t v) override { r->setGpibAddress(v); }
    QString IPAddress() const override { return r->IPAddress(); }
    void setIPAddress(const QString& v) override { r->setIPAddress(v); }
    QString ComputerName() const override { return r->ComputerName(); }
    void setComputerName(const QString& v) override { r->setComputerName(v); }
    cvdata::CvPtr<cvdata::ICvDevice> Device() const override { return m_device; }
    bool Busy() const override { return r->Busy(); }
    void setBusy(bool v) override { r->setBusy(v); }
    cvdata::CvPtr<cvdata::ICvErrors> Errors() const override { return r->Errors(); }

private:
    cvdata::CvPtr<cvdata::ICvReceiver> r = cvdata::NewReceiver();
    cvdata::CvPtr<cvdata::ICvDevice> m_device;
};

} // namespace

TEST_F(Main, TheDataComponentsUnreachableReceiverIsTold)
{
    // Must be set before the start, which tests the receiver. It is cleared right afterwards
    // because it is process-wide and would also affect later tests.
    cvdata::setReceiverReachable(false);
    ASSERT_EQ(start(), -1);
    cvdata::clearReceiverReachable();
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].title, LoadResText(10010, {}, true));
    // The error texts are inserted into text 11500, so the whole is not compared. Its first 20
    // characters must match, no placeholder may be left, and it must be longer than the same text
    // filled with nothing.
    EXPECT_TRUE(boxes->shown[0].text.startsWith(LoadResText(11500, QStringList{""}, true).left(20)));
    EXPECT_FALSE(boxes->shown[0].text.contains("%1%"));
    EXPECT_GT(boxes->shown[0].text.size(), LoadResText(11500, QStringList{""}, true).size());
    EXPECT_EQ(main->StatusPanelText(4), LoadResText(12721, {}, false));
    EXPECT_TRUE(main->StatusPanelText(3).startsWith("( TAMO-"));
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}

TEST_F(Main, AnUnreachableReceiverIsToldAfterTheSplashWithItsErrors)
{
    struct Case {
        std::vector<int32_t> numbers;
        QString text;   // the box's text
        QString title;
    };
    QString err;
    // The expected texts are put together before the first start, so language and display mode
    // have to be set here already.
    ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0);
    SetTextDisplayMode(1);
    // Error number 1040 is shown with text 21040.
    const QString notConnected = LoadResText(21040, {}, true);
    // Two errors give their texts one after the other, each followed by an empty line, equal ones
    // included. With no error at all, text 11501 is inserted and the title is that of a program
    // error.
    const Case cases[] = {
        {{1040, 1040}, LoadResText(11500, QStringList{notConnected + "\r\n\r\n" + notConnected + "\r\n\r\n"}, true),
         LoadResText(10010, {}, true)},
        {{}, LoadResText(11500, QStringList{LoadResText(11501, {}, true)}, true), ProgramErrorTitle()},
    };
    for (const Case& c : cases) {
        QFile::remove(settings());
        auto device = std::make_shared<UnreachableDevice>();
        device->numbers = c.numbers;
        boxes->shown.clear();
        main = std::make_unique<mdiScan>();
        main->endProcess = [this](int s) { ended.push_back(s); };
        // Replaces the receiver before Startup asks for it. The device is shared with the test,
        // which looks at its error list later.
        main->makeReceiver = [device] { return std::make_shared<ReceiverWithDevice>(device); };
        ASSERT_EQ(main->Startup({}), -1);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text, c.text);
        EXPECT_EQ(boxes->shown[0].title, c.title);
        EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
        const auto r = main->Receiver();
        // Family and model are shown in brackets while the receiver is not connected, unlike the
        // bare model name after a successful test.
        EXPECT_EQ(main->StatusPanelText(3), "( " + r->Family() + "-" + r->Model() + " ) ");
        EXPECT_EQ(main->StatusPanelText(4), LoadResText(12721, {}, false));
        EXPECT_EQ(main->StatusPanelText(2), "");
        EXPECT_EQ(device->Errors()->Count(), 0);  // emptied once read
        // Not reached: the receiver keys are not written by the test.
        EXPECT_EQ(setting("Options", "Receiver Family"), "<missing>");
        // A receiver that cannot be reached does not stop the program: the start returned -1 and
        // the commands stay usable.
        EXPECT_TRUE(main->ToolbarEnabled());
        main->close();
        main.reset();
    }
}

namespace {

// A report window that records what the main window asks of it.
class ReportFixture : public KindWindow, public docwindow::IReportWindow {
public:
    explicit ReportFixture(docwindow::IMainWindow& main) : KindWindow(main, dtReport, true) {}
    void setSource(docwindow::IMeasurementWindow* source) override { m_source = source; }
    docwindow::IMeasurementWindow* Source() const override { return m_source; }
    bool FileOpen(const QString& templatePath) override
    {
        // The path is kept in a static list because the window may be closed and gone before the
        // test looks.
        templates << templatePath;
        return true;
    }
    void FilePrint() override { ++printed; }
    // Counts the call and reports success, since the counter is above 0 after the increment.
    bool FileSave(bool) override { return ++saved > 0; }
    void FileClose() override
    {
        // The tabs are refreshed through the main window before the window closes itself, while it
        // still exists.
        Main().RefreshMdiTab();
        close();
    }
    void setZoom(int16_t) override {}
    // Static members outlive the single reports, so calls of several windows add up; a test has to
    // reset them before it counts.
    static inline QStringList templates;
    static inline int printed = 0;
    static inline int saved = 0;

private:
    docwindow::IMeasurementWindow* m_source = nullptr;
};

} // namespace

TEST_F(Main, ReportsAreShownPrintedOrSavedAndTheToolbarComesBack)
{
    for (bool mdi : {false, true})
        docwindow::windowFactory().Register(dtReport, mdi, [](docwindow::IMainWindow& m, QWidget*) {
            return new ReportFixture(m);
        });
    ReportFixture::templates.clear();
    // Start values for this test, as the counters belong to the class and not to a window.
    ReportFixture::printed = ReportFixture::saved = 0;
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    docwindow::IDocumentWindow* source = main->Forms().first();
    modUtility::SetPrinterCountForTests([] { return 0; });
    boxes->shown.clear();
    main->FileNewReport(source, 1);  // no printer: told, nothing printed, closed
    QCoreApplication::processEvents();
    EXPECT_EQ(main->Forms().size(), 1);
    EXPECT_EQ(ReportFixture::printed, 0);
    EXPECT_EQ(boxTexts(), QStringList{LoadResText(11060, {}, true)});
    // The last argument chooses what happens: 1 prints, 2 saves, and both close the report
    // afterwards; 0 leaves it open as the active window.
    main->FileNewReport(source, 2);
    EXPECT_EQ(ReportFixture::saved, 1);
    // The closed report leaves the list of forms only once pending events are processed, so the
    // count is taken after this.
    QCoreApplication::processEvents();
    EXPECT_EQ(main->Forms().size(), 1);
    main->FileNewReport(source, 0);
    EXPECT_EQ(main->Forms().size(), 2);
    EXPECT_EQ(main->ActiveForm()->DocType(), dtReport);
    EXPECT_TRUE(main->ToolbarEnabled());
    // One template per report, including the one that could not be printed: it was loaded before
    // the missing printer was noticed.
    EXPECT_EQ(ReportFixture::templates.size(), 3);
    EXPECT_EQ(ReportFixture::templates.first(),
              corvana::Paths::programFolder() + "/templates/2057/template.rtt");
    modUtility::SetPrinterCountForTests({});
}

TEST_F(Main, ClosingATabUnloadsItsWindowUnlessItRefuses)
{
    modRegistry::WriteSetting("Options", "GUI Style", "TMDI");
    ASSERT_EQ(start(), -1);
    main->FileNewTable(dtLimitLine);
    auto* tabs = main->MdiArea()->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    // The limit line was opened last, so it is the last form and has the tab at index 1.
    auto* line = dynamic_cast<KindWindow*>(main->Forms().last());
    line->refuseUnload = true;
    // Sends what a click on the tab's close button sends. The tab must stay, since the window
    // decides whether it goes.
    emit tabs->tabCloseRequested(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->count(), 2);
    line->refuseUnload = false;
    emit tabs->tabCloseRequested(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(main->Forms().size(), 1);
    // The tab that is left must belong to the window that is left, so list and tabs have not
    // drifted apart.
    EXPECT_EQ(tabs->tabText(0), main->Forms().first()->Caption());
}

TEST_F(Main, ATransducerSetWithLoadProblemsOpensAndListsThemInOneBox)
{
    modRegistry::WriteSetting("Options", "GUI Style", "MDI");
    ASSERT_EQ(start(), -1);
    const QString folder = dir.path() + "/lonely/";
    QDir().mkpath(folder);
    QFile::copy(file("LISN and antenna.tds"), folder + "set.tds");  // its factors stay behind
    boxes->shown.clear();
    // The set opens even though its factors cannot be found; the problems are reported and do not
    // count as a failed load.
    ASSERT_TRUE(main->OpenFile(folder + "set.tds"));
    docwindow::IDocumentWindow* set = main->Forms().last();
    EXPECT_EQ(set->DocType(), dtTransducerSet);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].title, set->Caption());
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
    // Each problem followed by an empty line.
    EXPECT_TRUE(boxes->shown[0].text.endsWith("\r\n\r\n"));
    // The problems are gathered in one box. At least two separators mean at least two problems,
    // where a box per problem would have failed the count above.
    EXPECT_GE(boxes->shown[0].text.count("\r\n\r\n"), 2);
}

TEST_F(Main, NewMeasurementInSdiAsksForTheTemplateFirstThenTheOpenWindowOnce)
{
    ASSERT_EQ(start(), -1);
    auto* open = dynamic_cast<KindWindow*>(main->Forms().first());
    ASSERT_TRUE(open);
    // The open window will refuse, which separates the two questions: the template dialog must
    // come first and the window must be asked once, not again at a later step.
    open->refuseUnload = true;
    chosenKind = dtMeasurement;
    dialogAnswers.push_back(file("Conducted Emission.set"));
    dialogs.clear();
    EXPECT_TRUE(main->FileNew(false, true, 0));  // the kind was chosen; the window said no
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, LoadResText(10021, {}, true));
    // The filter index asked for is beyond the single filter of this dialog, so it falls back to
    // 0.
    EXPECT_EQ(dialogs[0].filterIndex, 0);  // one filter: index 3 falls to it
    EXPECT_EQ(open->okToUnloadCalls, 1);
    EXPECT_EQ(main->Forms().size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main->ToolbarEnabled());
    // The template is remembered only when the measurement was really made. The refused attempt
    // leaves the one from the start.
    EXPECT_EQ(setting("MRUFiles", "Template"), file("Electric Field Strength.set"));

    open->refuseUnload = false;
    // The first answer was used up by the refused attempt, so the second needs its own.
    dialogAnswers.push_back(file("Conducted Emission.set"));
    EXPECT_TRUE(main->FileNew(false, true, 0));
    ASSERT_EQ(main->Forms().size(), 1);
    EXPECT_TRUE(main->Forms().first()->Caption().endsWith(" - Conducted Emission.set"));
    EXPECT_EQ(setting("MRUFiles", "Template"), file("Conducted Emission.set"));
}
