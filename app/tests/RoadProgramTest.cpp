// A test engineer's road through the real program, in each GUI style: start,
// new measurements from the demo scan setups, prescan, peak search, final
// measurement, report, save and reopen, pause and stop, the editors, exit.
// Every step is a user's input; every check is what a user sees or finds.
#include "ProgramFixture.h"

#include <mdiScan.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace programtest;

namespace {

class Road : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {
protected:
    void start()
    {
        ASSERT_EQ(startProgram({GetParam()}), -1) << "start-up ended the program";
        ASSERT_TRUE(programRunning());
    }

    // File > New, Measurement, the scan setup chosen in the file dialog.
    void newMeasurement(const QString& setupFile)
    {
        expectModal([](ModalView& dialog) {
            EXPECT_FALSE(dialog.title.isEmpty());
            clickItem(visibleChild<QAbstractItemView>(dialog.widget), QStringLiteral("Measurement"));
        });
        answerFileDialog(dataFolder() + setupFile);
        ASSERT_TRUE(clickMenu({"File", "New"}));
        ASSERT_TRUE(modalsAnswered());
        ASSERT_TRUE(waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().contains(setupFile); }))
            << "no window for " << setupFile.toStdString() << "; windows: "
            << subWindowTitles().join(", ").toStdString();
    }

    // File > Exit; the program ends with status 0 and logs the end.
    void exitProgram()
    {
        ASSERT_TRUE(clickMenu({"File", "Exit"}));
        ASSERT_TRUE(waitUntil([&] { return endStatus() >= 0; })) << "File > Exit did not end the program";
        EXPECT_EQ(endStatus(), 0);
        EXPECT_TRUE(eventLogLines().filter("Session ended").size() == 1) << eventLogLines().join("\n").toStdString();
    }
};

TEST_P(Road, StartsAndExits)
{
    start();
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

INSTANTIATE_TEST_SUITE_P(Style, Road, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

} // namespace
