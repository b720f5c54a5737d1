// The program's file dialogs and its last guard against an error no handler
// caught, in the real program.
//
// One file dialog serves the whole program, so each caller prepares it
// whole: no dialog proposes a file another window chose last, and a cancel
// answers as its own caller asked even when another caller used the dialog
// while it was open.  An error that reaches the event dispatch is logged and
// shown, and the program goes on.
#include "ProgramFixture.h"

#include <CorvanaError.h>
#include <GridWidget.h>
#include <frmScanSetup.h>
#include <mdiScan.h>
#include <modUtilityHelpers.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace programtest;

namespace {

// Allocations made while it lives are not reported as leaks.
struct LeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
    LeaksIgnored() { __lsan_disable(); }
    ~LeaksIgnored() { __lsan_enable(); }
#endif
};

// What a file dialog proposed when it showed, as a user reads it.
struct Proposed {
    QString title;
    QString name;     // the file name box
    QString filter;   // the chosen file type
};

class FileDialogFixture : public ProgramFixture {
protected:
    // Arms the answer of the next modal, a file dialog: what it proposes is
    // kept, then it is left with Escape (or, when `inside` is given, that
    // runs first, in the dialog's own loop).
    void cancelFileDialog(Proposed* seen, std::function<void()> inside = {})
    {
        expectModal([seen, inside](ModalView& view) {
            auto* dialog = qobject_cast<QFileDialog*>(view.widget.data());
            if (!dialog) {
                ADD_FAILURE() << "expected a file dialog, saw \"" << view.title.toStdString() << "\": "
                              << view.text.toStdString();
                pressKey(Qt::Key_Escape);
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            *seen = {view.title, name ? name->text() : QString(), dialog->selectedNameFilter()};
            if (inside)
                inside();
            pressKey(Qt::Key_Escape);
        });
    }

    // The toolbar's New Measurement from a demo setup: its window in front.
    void measurementFromTheToolbar()
    {
        answerFileDialog(dataFolder() + QStringLiteral("Conducted Emission.set"));
        ASSERT_TRUE(clickToolButton(QStringLiteral("New Measurement")));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().startsWith("Measurement"); }));
    }

    frmScanSetup* newScanSetup() { return dynamic_cast<frmScanSetup*>(newDocument(QStringLiteral("Scan Setup"))); }

    // A scan setup section brought forward by a click on its tab.
    static void showSection(frmScanSetup* editor, int tab)
    {
        QTabBar* tabs = editor->tbsSection();
        click(tabs, tabs->tabRect(tab).center());
        ASSERT_TRUE(waitUntil([&] { return editor->fraScroll(tab + 1)->isVisible(); })) << tab;
    }
};

class FileDialogs : public FileDialogFixture, public ::testing::WithParamInterface<GuiStyle> {};
class SaveAs : public FileDialogFixture {};

// A dialog may propose a file of its own kind or none, never one of
// another kind that another window chose last.
void expectNothingOfAnotherKind(const Proposed& seen, const QString& ownExtension)
{
    const QString suffix = QFileInfo(seen.name).suffix().toLower();
    EXPECT_TRUE(suffix.isEmpty() || suffix == ownExtension)
        << "\"" << seen.title.toStdString() << "\" proposed \"" << seen.name.toStdString() << "\"";
    EXPECT_TRUE(seen.filter.contains(QStringLiteral("*.") + ownExtension))
        << "\"" << seen.title.toStdString() << "\" offered " << seen.filter.toStdString();
}

TEST_P(FileDialogs, NoDialogProposesWhatAnotherWindowChoseAndNoneThrows)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);

    // A scan setup with a limit line chosen by its Traces cell's button.
    frmScanSetup* editor = newScanSetup();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(showSection(editor, 2));
    corvana::Grid* traces = editor->gexTraces();
    const QString limitLine = QStringLiteral("EN 55032 Class B QP.lim");
    answerFileDialog(dataFolder() + limitLine);
    ASSERT_TRUE(clickGridCellButton(traces, 1, 3));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return gridCellText(traces, 1, 3) == QFileInfo(limitLine).completeBaseName(); }));

    // The toolbar's New Measurement asks for a scan setup template.
    Proposed newMeasurement;
    cancelFileDialog(&newMeasurement);
    ASSERT_TRUE(clickToolButton(QStringLiteral("New Measurement")));
    ASSERT_TRUE(modalsAnswered());
    expectNothingOfAnotherKind(newMeasurement, QStringLiteral("set"));

    // The setup's transducer button used and left.
    int transducerTab = -1;
    for (int tab = 0; tab < editor->tbsSection()->count() && transducerTab < 0; ++tab)
        if (editor->fraScroll(tab + 1)->isAncestorOf(editor->btnAddFileTF()))
            transducerTab = tab;
    ASSERT_GE(transducerTab, 0);
    ASSERT_NO_FATAL_FAILURE(showSection(editor, transducerTab));
    Proposed transducer;
    cancelFileDialog(&transducer);
    click(editor->btnAddFileTF());
    ASSERT_TRUE(modalsAnswered());
    EXPECT_FALSE(transducer.name.endsWith(QStringLiteral(".lim"))) << transducer.name.toStdString();

    // A measurement from a demo setup, whose Analyse > Import is left, then
    // File > Save As left.  (SDI shows one document: the setup goes first,
    // unsaved.)
    answerFileDialog(dataFolder() + QStringLiteral("Conducted Emission.set"));
    if (GetParam() == GuiStyle::SDI)
        answerModal(QStringLiteral("No"));
    ASSERT_TRUE(clickToolButton(QStringLiteral("New Measurement")));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().startsWith("Measurement"); }))
        << "windows: " << subWindowTitles().join(", ").toStdString();
    Proposed import;
    cancelFileDialog(&import);
    ASSERT_TRUE(clickMenu({"Analyse", "Import from Frequency List"}));
    ASSERT_TRUE(modalsAnswered());
    expectNothingOfAnotherKind(import, QStringLiteral("pkl"));
    Proposed saveAs;
    cancelFileDialog(&saveAs);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    expectNothingOfAnotherKind(saveAs, QStringLiteral("dat"));

    // File > Open (the kind asked first) proposes no earlier choice either.
    const QStringList windows = subWindowTitles();
    expectModal([](ModalView& dialog) {
        clickItem(visibleChild<QAbstractItemView>(dialog.widget), QStringLiteral("Transducer Set"));
    });
    Proposed open;
    cancelFileDialog(&open);
    ASSERT_TRUE(clickMenu({"File", "Open"}));
    ASSERT_TRUE(modalsAnswered());
    expectNothingOfAnotherKind(open, QStringLiteral("tds"));
    EXPECT_EQ(subWindowTitles(), windows) << "a left dialog opened or closed a window";
}

// The input monkey met this: Analyse > Import chosen while File > Save As
// was open (input reaching the window behind a dialog), both left.  The
// import's dialog, which reports a cancel by an error it catches itself,
// made the Save As dialog's cancel an error that no one caught.
TEST_P(FileDialogs, ACancelAnswersItsOwnCallerWhenAnotherUsedTheDialogMeanwhile)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_NO_FATAL_FAILURE(measurementFromTheToolbar());
    const QString caption = activeDocument()->windowTitle();

    Proposed saveAs, import;
    cancelFileDialog(&saveAs, [&] {
        // The import's dialog runs its loop inside this click and is left
        // there by its own handler.
        cancelFileDialog(&import);
        EXPECT_TRUE(clickMenu({"Analyse", "Import from Frequency List"}));
    });
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_FALSE(import.title.isEmpty()) << "the import's dialog did not show";
    // Nothing was saved and the measurement stays, unsaved, in front.
    EXPECT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle() == caption; }));
    EXPECT_FALSE(menuItems(QStringLiteral("File")).empty()) << "the program no longer answers";
}

INSTANTIATE_TEST_SUITE_P(Styles, FileDialogs, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const ::testing::TestParamInfo<GuiStyle>& info) {
                             return styleName(info.param).toStdString();
                         });

// Save As keeps a document's own extension: a measurement named like a
// frequency list is refused with a box and the dialog asked again; a name
// without the extension gets it.
TEST_F(SaveAs, KeepsTheKindsOwnExtension)
{
    ASSERT_EQ(startProgram({GuiStyle::MDI}), -1);
    ASSERT_NO_FATAL_FAILURE(measurementFromTheToolbar());

    const QString list = dataFolder() + QStringLiteral("Run 1.pkl");
    const QString saved = dataFolder() + QStringLiteral("Run 1.2");
    ModalView refusal;
    answerFileDialog(list);
    answerModal(QStringLiteral("OK"), &refusal);
    answerFileDialog(saved);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_EQ(refusal.text.toStdString(),
              "The name Run 1.pkl ends in the extension of a Frequency List file.\n"
              "Save the Measurement under a name ending in .dat.");
    EXPECT_FALSE(QFileInfo::exists(list));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(saved + QStringLiteral(".dat")).size() > 0; }))
        << "nothing saved as " << saved.toStdString() << ".dat";
    EXPECT_FALSE(QFileInfo::exists(saved));
}

// The input monkey met this (TMDI, seed 1): the measurement's close
// clicked while its Save As dialog was open deleted the window under its own
// save (a heap-use-after-free when the save returned).  The close is refused
// while the save runs; the file is saved and the window stays.
TEST_P(FileDialogs, ACloseClickedWhileSaveAsIsOpenLeavesTheWindow)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_NO_FATAL_FAILURE(measurementFromTheToolbar());
    const QPointer<QWidget> measurement = activeDocument();
    const QString saved = dataFolder() + QStringLiteral("closed while saving.dat");
    expectModal([&](ModalView& view) {
        EXPECT_TRUE(closeDocument());
        auto* dialog = qobject_cast<QFileDialog*>(view.widget.data());
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        click(name);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeText(saved);
        pressKey(Qt::Key_Return);
    });
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(saved).size() > 0; })) << "nothing saved";
    ASSERT_FALSE(measurement.isNull()) << "the measurement window was closed under its save";
    EXPECT_TRUE(waitUntil([&] { return activeDocument() == measurement.data(); }));
}

// The program's last guard: an error thrown inside a real handler (here a
// menu command's, through a handler the test adds to it) that no handler
// caught is written to the event log and shown in the program's error box,
// and the program goes on.
class EventDispatchGuard : public ProgramFixture {};

TEST_F(EventDispatchGuard, AnErrorNoHandlerCaughtIsLoggedShownAndTheProgramGoesOn)
{
    // Qt's widgets are built without exception handling: what their frames
    // held when the error passed through them is never freed (a few hundred
    // bytes, some of it shared counts of objects made at start-up), which
    // the leak checker would report at exit.  Other tests check these paths.
    auto leaksIgnored = std::make_unique<LeaksIgnored>();
    ASSERT_EQ(startProgram({GuiStyle::MDI}), -1);
    // The item the menu bar shows: the main window's, or the document
    // window's in front where its menus stand in the bar.
    QAction* toolbar = nullptr;
    for (QAction* item : mainWindow().menuBar()->actions())
        if (item->menu() && QString(item->text()).remove(QLatin1Char('&')) == QStringLiteral("View"))
            for (QAction* sub : item->menu()->actions())
                if (sub->objectName() == QStringLiteral("mnuViewToolbar"))
                    toolbar = sub;
    ASSERT_NE(toolbar, nullptr) << "no View > Toolbar in the menu bar";
    const QString source = QStringLiteral("XCvGui.mdiScan.mnuViewToolbar");
    const QString description = QStringLiteral("A handler failed on purpose");
    auto failing = QObject::connect(toolbar, &QAction::triggered, [&] {
        throw corvana::CorvanaError(5, description, source);
    });
    expectedCaughtErrors = 1;
    ModalView box;
    answerModal(QStringLiteral("OK"), &box);
    ASSERT_TRUE(clickMenu({"View", "Toolbar"}));
    leaksIgnored.reset();
    ASSERT_TRUE(modalsAnswered());
    QObject::disconnect(failing);
    EXPECT_EQ(box.title, modUtility::ProgramErrorTitle());
    EXPECT_EQ(box.text, description);
    EXPECT_TRUE(waitUntil([&] {
        return !eventLogLines().filter(source).filter(description).isEmpty();
    })) << "no log line; the log's last lines:\n"
        << eventLogLines().mid(eventLogLines().size() - 5).join("\n").toStdString();

    // The program answers: File > New shows its dialog.
    ModalView newDialog;
    expectModal([&](ModalView& dialog) {
        newDialog = dialog;
        pressKey(Qt::Key_Escape);
    });
    ASSERT_TRUE(clickMenu({"File", "New"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_EQ(newDialog.title, QStringLiteral("New"));
    EXPECT_TRUE(programRunning());
}

} // namespace
