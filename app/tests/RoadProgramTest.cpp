// A test engineer's road through the real program, in each GUI style: start,
// new measurements from the demo scan setups, prescan, peak search, final
// measurement, report, save and reopen, pause and stop, the editors, exit.
// Every step is a user's input; every check is what a user sees or finds.
#include "ProgramFixture.h"

#include <GridWidget.h>
#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSlider>
#include <QToolButton>

#include <iostream>

using namespace programtest;

namespace {

class Road : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {
protected:
    void start()
    {
        ASSERT_EQ(startProgram({GetParam()}), -1) << "start-up ended the program";
        ASSERT_TRUE(programRunning());
    }

    // The grid of the document in front, by its name.
    corvana::Grid* grid(const QString& name) const
    {
        return visibleChild<corvana::Grid>(activeDocument(), name);
    }

    // Every cell text of the peak list, row by row.
    QStringList peakListTexts() const
    {
        QStringList rows;
        if (corvana::Grid* list = grid("gexPeakList"))
            for (const QStringList& cells : gridRows(list, list->Columns().Count()))
                rows << cells.join('|');
        return rows;
    }

    // Scan > Start; the prescan runs to its end inside the click.
    void prescan()
    {
        ASSERT_TRUE(clickMenu({"Scan", "Start"}));
        ASSERT_TRUE(waitUntil([&] { return grid("gexPeakList") && grid("gexPeakList")->RowCount() > 0; }))
            << "no peaks after the prescan";
    }

    // The tuning page runs its own loop until Next: its steps are armed
    // before the click that enters it, and again for each entry it tunes.
    void tuneEachEntry(QPointer<QWidget> wizard)
    {
        const auto tuning = [wizard] { return wizard && visibleTexts(wizard).contains("Tuning"); };
        when([wizard, tuning] { return !wizard || tuning() || visibleTexts(wizard).contains("Complete"); },
             [this, wizard, tuning] {
                 if (!tuning())
                     return;
                 QSlider* jog = visibleChild<QSlider>(wizard);
                 ASSERT_TRUE(jog);
                 const int before = jog->value();
                 click(jog, jog->rect().center());
                 pressKey(Qt::Key_Right);
                 EXPECT_EQ(jog->value(), before + jog->singleStep()) << "one jog step";
                 ASSERT_TRUE(clickButton(wizard, "Goto Max"));
                 tuneEachEntry(wizard);
                 ASSERT_TRUE(clickButton(wizard, "Next >"));
             },
             30000);
    }

    // The final measurement wizard from Analyse > Final Measurement, page by
    // page: automatic for every incomplete entry, or user-assisted for the
    // current entry with one jog step of the tuner and Goto Max.
    void finalMeasurement(bool automatic)
    {
        const auto next = [](QWidget* wizard, const char* page) {
            ASSERT_TRUE(waitUntil([&] { return visibleTexts(wizard).contains(page); }))
                << "the wizard does not show " << page << "; it shows "
                << visibleTexts(wizard).join(" | ").toStdString();
            ASSERT_TRUE(clickButton(wizard, "Next >"));
        };
        expectModal([this, next, automatic](ModalView& view) {
            QPointer<QWidget> wizard = view.widget;
            EXPECT_EQ(view.title, "Final Measurement Wizard");
            next(wizard, "Introduction");
            ASSERT_TRUE(clickButton(wizard, automatic ? "All incomplete entries" : "Current entry only"));
            next(wizard, "Selection");
            ASSERT_TRUE(clickButton(wizard, automatic ? "Automatic Measurement" : "User Assisted Measurement"));
            if (!automatic)
                tuneEachEntry(wizard);
            next(wizard, "Configuration");
            ASSERT_TRUE(waitUntil([&] { return !wizard || visibleTexts(wizard).contains("Complete"); }, 60000))
                << "the wizard did not complete";
            if (wizard) {
                ASSERT_TRUE(clickButton(wizard, "Finish"));
            }
        });
        ASSERT_TRUE(clickMenu({"Analyse", "Final Measurement"}));
        ASSERT_TRUE(modalsAnswered(60000));
    }

    // File > Exit; each document with unsaved changes asks (a question with
    // its text), answered No; the program ends with status 0 and logs the end.
    void exitProgram(int unsaved = 0)
    {
        std::vector<ModalView> questions(size_t(unsaved), ModalView{});
        for (ModalView& question : questions)
            answerModal("No", &question);
        ASSERT_TRUE(clickMenu({"File", "Exit"}));
        ASSERT_TRUE(modalsAnswered());
        for (const ModalView& question : questions)
            EXPECT_TRUE(question.text.startsWith("Do you want to save the changes to")) << question.text.toStdString();
        ASSERT_TRUE(waitUntil([&] { return endStatus() >= 0; })) << "File > Exit did not end the program";
        EXPECT_EQ(endStatus(), 0);
        EXPECT_TRUE(eventLogLines().filter("Session ended").size() == 1) << eventLogLines().join("\n").toStdString();
    }
};

TEST_P(Road, StartsAndExits)
{
    // Nothing on the main toolbar or a document window's toolbar can be
    // clicked before start-up ends (its last step lets the user in): every
    // such button a user sees meanwhile is greyed.  The help toolbar's
    // button only shows or hides the assistant pane and stays live.
    QStringList clickable;
    ProgramSettings settings(GetParam());
    settings.duringStartup = [&] {
        const QWidget* helpBar = mainWindow().findChild<QWidget*>(QStringLiteral("tlbHelp"));
        for (QToolButton* b : mainWindow().findChildren<QToolButton*>())
            if (shown(b) && b->isEnabled() && b->defaultAction() && !b->defaultAction()->text().isEmpty()
                && !(helpBar && helpBar->isAncestorOf(b)) && !clickable.contains(b->defaultAction()->text()))
                clickable << b->defaultAction()->text();
    };
    ASSERT_EQ(startProgram(settings), -1);
    ASSERT_TRUE(programRunning());
    EXPECT_TRUE(clickable.isEmpty()) << "clickable during start-up: " << clickable.join(", ").toStdString();
    EXPECT_EQ(mainTitle().left(7), QStringLiteral("Corvana"));
    EXPECT_TRUE(eventLogLines().filter("Session started").size() == 1);
    screenshot(&mainWindow(), "start-" + styleName(GetParam()));
    exitProgram();
}

TEST_P(Road, NewMeasurementFromEachDemoScanSetup)
{
    start();
    const QStringList setups = QDir(dataFolder()).entryList({"*.set"}, QDir::Files, QDir::Name);
    ASSERT_GE(setups.size(), 2);
    for (const QString& setup : setups)
        newMeasurement(setup);
    screenshot(&mainWindow(), "measurements-" + styleName(GetParam()));
    if (GetParam() == GuiStyle::SDI)
        EXPECT_EQ(subWindowTitles().size(), 1) << subWindowTitles().join(", ").toStdString();
    else
        EXPECT_GE(subWindowTitles().size(), setups.size()) << subWindowTitles().join(", ").toStdString();
    exitProgram();
}

TEST_P(Road, MeasurementFromPrescanToReport)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(newMeasurement("Conducted Emission.set"));
    ASSERT_NO_FATAL_FAILURE(prescan());

    // Analyse > Peak Search asks for its settings, then searches again.
    answerModal("OK");
    ASSERT_TRUE(clickMenu({"Analyse", "Peak Search"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_GT(grid("gexPeakList")->RowCount(), 0);

    ASSERT_NO_FATAL_FAILURE(finalMeasurement(true));
    screenshot(&mainWindow(), "final-auto-" + styleName(GetParam()));
    ASSERT_NO_FATAL_FAILURE(finalMeasurement(false));
    screenshot(&mainWindow(), "final-assisted-" + styleName(GetParam()));
    const QStringList results = peakListTexts();

    // File > Print Preview: the report in a window of its own; saved as RTF,
    // printed (to the PDF file) and closed by the report bar's buttons.
    ASSERT_TRUE(clickMenu({"File", "Print Preview"}));
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().startsWith("Report"); }))
        << "no report window; windows: " << subWindowTitles().join(", ").toStdString();
    screenshot(&mainWindow(), "report-" + styleName(GetParam()));
    const QString rtf = dataFolder() + "Road report.rtf";
    answerFileDialog(rtf);
    ASSERT_TRUE(clickButton(&mainWindow(), "Save As"));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return fileBytes(rtf).startsWith("{\\rtf"); })) << "no RTF file saved";
    ASSERT_TRUE(clickButton(&mainWindow(), "Print"));
    ASSERT_TRUE(waitUntil([&] { return fileBytes(pdfFile()).startsWith("%PDF"); })) << "nothing printed";
    ASSERT_TRUE(clickButton(&mainWindow(), "Close"));
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().startsWith("Measurement"); }));
    ASSERT_TRUE(activateDocument("Conducted Emission.set")) << "windows: " << subWindowTitles().join(", ").toStdString()
                                                            << "; in front: " << activeDocument()->windowTitle().toStdString();

    // File > Save As; the window stays and the File menu answers afterwards.
    const QString saved = dataFolder() + "Road measurement.dat";
    answerFileDialog(saved);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(saved).size() > 0; })) << "nothing saved";
    EXPECT_EQ(eventLogLines().filter("File saved").filter("Road measurement.dat").size(), 1);
    const QString caption = activeDocument()->windowTitle();
    EXPECT_TRUE(caption.contains("Road measurement")) << caption.toStdString();
    const auto fileMenu = menuItems("File");
    ASSERT_TRUE(activeDocument()) << "the window vanished after the File menu was opened";
    EXPECT_EQ(activeDocument()->windowTitle(), caption);
    QString recent;
    for (const auto& item : fileMenu)
        if (item.text.contains("Road measurement.dat"))
            recent = item.text;
    ASSERT_FALSE(recent.isEmpty()) << "the saved file is not among the recently used files";

    // Closed, reopened from the recently used files, the same results.
    ASSERT_TRUE(closeDocumentAndWait());
    ASSERT_TRUE(clickMenu({"File", recent}));
    ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().contains("Road measurement"); }))
        << "not reopened; windows: " << subWindowTitles().join(", ").toStdString();
    EXPECT_EQ(peakListTexts(), results);
    exitProgram();
}

TEST_P(Road, PauseContinueAndStopKeepARescueFile)
{
    // At the simulated receiver's own pace a prescan takes a few seconds.
    ProgramSettings settings(GetParam());
    settings.simSpeed = -1;
    ASSERT_EQ(startProgram(settings), -1);
    ASSERT_NO_FATAL_FAILURE(newMeasurement("Conducted Emission.set"));

    // The prescan runs inside the Start click: Pause, Continue from the
    // pause and End are given while it runs.
    bool stopped = false;
    ModalView told;
    when([&] { return toolButton("Pause the prescan") && toolButton("Pause the prescan")->isEnabled(); }, [&] {
        ASSERT_TRUE(clickMenu({"Scan", "Pause"}));
        QTest::qWait(300);
        ASSERT_TRUE(clickMenu({"Scan", "Continue", "from Pause"}));
        QTest::qWait(300);
        answerModal("OK", &told);
        ASSERT_TRUE(clickMenu({"Scan", "End"}));
        stopped = true;
    });
    ASSERT_TRUE(clickMenu({"Scan", "Start"}));
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 30000)) << "the prescan never ran long enough to pause";
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(told.text.startsWith("The prescan did not complete.")) << told.text.toStdString();
    const QRegularExpression folder("saved in the folder (.+)\\.");
    const auto match = folder.match(told.text);
    ASSERT_TRUE(match.hasMatch()) << told.text.toStdString();
    const QString rescue = match.captured(1).trimmed();
    const QStringList files = QDir(rescue).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << "no rescue file in " << rescue.toStdString();
    EXPECT_GT(QFileInfo(rescue + "/" + files.first()).size(), 0);
    ASSERT_NO_FATAL_FAILURE(exitProgram(1));
}

INSTANTIATE_TEST_SUITE_P(Style, Road, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
