// What the data component and its simulated receiver do, as a test engineer
// meets it in the real program, in each GUI style: steps typed into a scan
// setup that the receiver cannot measure, a receiver lost during a prescan,
// a scan beyond the transducer's coverage and the adjustments a measurement
// reports about its setup.
#include "ProgramFixture.h"

#include <GridWidget.h>
#include <frmScanSetup.h>

#include <QAbstractItemView>
#include <QFile>
#include <QList>
#include <QPair>

#include <algorithm>

using namespace programtest;

namespace {

class DataComponentProgram : public ProgramFixture, public ::testing::WithParamInterface<GuiStyle> {
protected:
    void TearDown() override
    {
        qunsetenv("CORVANA_SIM_LOST_AFTER");
        ProgramFixture::TearDown();
    }
    // A step typed into a range's step cell and Enter.
    static void typeIntoCell(corvana::Grid* grid, long row, int col, const QString& text)
    {
        ASSERT_TRUE(clickGridCell(grid, row, col));
        typeText(text);
        pressKey(Qt::Key_Return);
    }
    bool menuItemEnabled(const QString& menu, const QString& item)
    {
        const auto items = menuItems(menu);
        const auto it = std::find_if(items.begin(), items.end(), [&](const MenuItem& m) { return m.text == item; });
        if (it == items.end()) {
            ADD_FAILURE() << menu.toStdString() << " has no " << item.toStdString();
            return false;
        }
        return it->enabled;
    }
    void writeSetup(const QString& name, const QList<QPair<QByteArray, QByteArray>>& changes);
};

// A new setup's first range (150 kHz to 30 MHz, step 4 kHz): a negative and
// a zero step are refused with a box and the range keeps its step; a step
// that would give the range more points than the receiver measures in one
// range (1 Hz: 29.85 million) is raised to the smallest that it measures.
TEST_P(DataComponentProgram, StepsTheReceiverCannotMeasure)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    auto* editor = dynamic_cast<frmScanSetup*>(newDocument(QStringLiteral("Scan Setup")));
    ASSERT_NE(editor, nullptr);
    corvana::Grid* ranges = editor->gexMeasurement();
    ASSERT_EQ(gridCellText(ranges, 1, 3), "4 kHz");

    for (const QString& typed : {QStringLiteral("-5 kHz"), QStringLiteral("0 Hz")}) {
        ModalView refused;
        answerModal("OK", &refused);
        ASSERT_NO_FATAL_FAILURE(typeIntoCell(ranges, 1, 3, typed));
        ASSERT_TRUE(modalsAnswered());
        EXPECT_TRUE(refused.text.contains("Step frequency of range 1: " + typed + " is not possible"))
            << refused.text.toStdString();
        EXPECT_FALSE(refused.text.contains("adjusted")) << refused.text.toStdString();
        ASSERT_TRUE(waitUntil([&] { return gridCellText(ranges, 1, 3) == "4 kHz"; }))
            << typed.toStdString() << ": the step shows " << gridCellText(ranges, 1, 3).toStdString();
    }

    ModalView adjusted;
    answerModal("OK", &adjusted);
    ASSERT_NO_FATAL_FAILURE(typeIntoCell(ranges, 1, 3, "1 Hz"));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(adjusted.text.contains("Step frequency of range 1 adjusted from 1 Hz to 30 Hz"))
        << adjusted.text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return gridCellText(ranges, 1, 3) == "30 Hz"; }))
        << "the step shows " << gridCellText(ranges, 1, 3).toStdString();
}

// The receiver stops answering during the prescan of the measurement opened
// at start: once the lost connection is told and the partial result saved,
// the receiver is no longer held and View > Options opens again.
TEST_P(DataComponentProgram, ALostReceiverLeavesTheOptionsOpen)
{
    qputenv("CORVANA_SIM_LOST_AFTER", "500");
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_TRUE(waitUntil([&] { return activeDocument() != nullptr; })) << "no measurement at start";
    EXPECT_TRUE(menuItemEnabled("View", "Options"));
    ModalView lost, rescued;
    answerModal("OK", &lost);
    answerModal("OK", &rescued);
    ASSERT_TRUE(runPrescan());
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(lost.text.contains("connection", Qt::CaseInsensitive)) << lost.text.toStdString();
    EXPECT_TRUE(rescued.text.contains(dataFolder() + "Log/")) << rescued.text.toStdString();
    EXPECT_TRUE(menuItemEnabled("View", "Options"));
}

// The radiated demo setup changed and saved beside it under another name.
void DataComponentProgram::writeSetup(const QString& name, const QList<QPair<QByteArray, QByteArray>>& changes)
{
    QByteArray text = fileBytes(dataFolder() + "Electric Field Strength.set");
    ASSERT_FALSE(text.isEmpty());
    for (const auto& [from, to] : changes) {
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    QFile out(dataFolder() + name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
}

// A setup leaving attenuation and measurement time to the receiver: the
// receiver takes automatic attenuation as it is and chooses the time, which
// the first prescan reports once; the next prescan reports nothing again.
TEST_P(DataComponentProgram, AnAdjustmentIsToldOnce)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_NO_FATAL_FAILURE(writeSetup("Auto.set", {{"range 30000000 1000000000 60000 0.5 120000 0.0001 10 ",
                                                     "range 30000000 1000000000 60000 0.5 120000 -1 -1 "}}));
    ASSERT_NO_FATAL_FAILURE(newMeasurement("Auto.set"));
    ModalView adjusted;
    answerModal("OK", &adjusted);
    ASSERT_TRUE(runPrescan());
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(adjusted.text.contains("adjusted to suit the receiver")) << adjusted.text.toStdString();
    EXPECT_TRUE(adjusted.text.contains("Meas Time")) << adjusted.text.toStdString();
    EXPECT_FALSE(adjusted.text.contains("Attenuation")) << adjusted.text.toStdString();
    // Nothing new to tell: the next runs ask to overwrite the scan data and
    // show no box at their start or end.
    const size_t seen = modalsSeen().size();
    for (int run = 2; run <= 3; ++run) {
        ModalView overwrite;
        answerModal("Yes", &overwrite);
        ASSERT_TRUE(runPrescan());
        ASSERT_TRUE(modalsAnswered());
        EXPECT_TRUE(overwrite.text.contains("overwrite")) << overwrite.text.toStdString();
    }
    EXPECT_EQ(modalsSeen().size(), seen + 2) << modalsSeen().back().text.toStdString();
}

// Damaged files opened by File > Open as a user opens them: the box names the
// damage in the words every reader uses, at its line, a number in the
// shortest form that reads back, and another kind as the user knows it.
TEST_P(DataComponentProgram, ADamagedFileIsNamedAtItsLine)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    const QByteArray limitLine = "CorvanaData 1 lim\n# damaged on the next line\n%1\nunit \"dBuV\"\ninterpolation 0\n"
                                 "point 150000 66\n%2\nend\n";
    const struct {
        const char* file;
        const char* kind;
        QByteArray bytes;
        const char* told;
    } cases[] = {
        {"nul.lim", "Limit Line", QByteArray(limitLine).replace("%1", QByteArray("title \"Class\0B\"", 15)).replace("%2", ""),
         "line 3: control character 0"},
        {"utf8.lim", "Limit Line", QByteArray(limitLine).replace("%1", "title \"Gr\xfc\xdf" "e\"").replace("%2", ""),
         "line 3: not UTF-8 text"},
        {"typed.lim", "Limit Line", QByteArray(limitLine).replace("%1", "title \"x\"").replace("%2", "point 200000 1e99"),
         "line 7: point value 2 (1e+99) out of range"},
        {"measured.pkl", "Frequency List", "CorvanaData 1 dat\nscanmode 0\nend\n", "line 1: file holds a measurement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dataFolder() + c.file;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        expectModal([kind = QString::fromLatin1(c.kind)](ModalView& dialog) {
            EXPECT_TRUE(clickItem(visibleChild<QAbstractItemView>(dialog.widget), kind));
        });
        answerFileDialog(path);
        ModalView box;
        answerModal("OK", &box);
        ASSERT_TRUE(clickMenu({"File", "Open"}));
        ASSERT_TRUE(modalsAnswered());
        EXPECT_TRUE(box.text.contains(path + ", " + c.told)) << box.text.toStdString();
    }
}

// A limit line typed and saved: its numbers written in the shortest form
// that reads back exactly, as the user typed them.
TEST_P(DataComponentProgram, ASavedTableHoldsTheNumbersAsTyped)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    QWidget* window = newDocument(QStringLiteral("Limit Line"));
    ASSERT_NE(window, nullptr);
    auto* grid = visibleChild<corvana::Grid>(window);
    ASSERT_NE(grid, nullptr);
    const QStringList rows[] = {{"30 MHz", "19.3"}, {"50 MHz", "11.2"}};
    for (long r = 1; r <= 2; ++r) {
        ASSERT_TRUE(clickGridCell(grid, r, 1));
        typeText(rows[r - 1][0]);
        pressKey(Qt::Key_Tab);
        typeText(rows[r - 1][1]);
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == r; })) << "rows: " << grid->RowCount();
    }
    const QString path = dataFolder() + "typed.lim";
    answerFileDialog(path);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return fileBytes(path).contains("\nend\n"); })) << "nothing saved";
    const QByteArray saved = fileBytes(path);
    EXPECT_TRUE(saved.contains("\npoint 30000000 19.3\npoint 50000000 11.2\n")) << saved.toStdString();
}

// A scan to 2 GHz through an antenna factor that ends at 1 GHz: the receiver
// stops at the end of the factor with a transducer break; OK goes on and the
// run completes, Cancel stops it there (the partial result saved).
TEST_P(DataComponentProgram, TheEndOfTheTransducerIsATransducerBreak)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_NO_FATAL_FAILURE(writeSetup("Wide.set", {{"range 30000000 1000000000 ", "range 30000000 2000000000 "}}));
    ASSERT_NO_FATAL_FAILURE(newMeasurement("Wide.set"));
    const QString told = "Transducer break: Hybrid antenna with 10 m cable covers up to 1 GHz";
    ModalView goOn;
    answerModal("OK", &goOn);
    ASSERT_TRUE(runPrescan());
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(goOn.text.startsWith(told)) << goOn.text.toStdString();

    ModalView overwrite, stop, rescued;
    answerModal("Yes", &overwrite);
    answerModal("Cancel", &stop);
    answerModal("OK", &rescued);
    ASSERT_TRUE(runPrescan());
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(stop.text.startsWith(told)) << stop.text.toStdString();
    EXPECT_TRUE(rescued.text.contains("did not complete")) << rescued.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Style, DataComponentProgram, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const ::testing::TestParamInfo<GuiStyle>& info) {
                             return styleName(info.param).toStdString();
                         });

} // namespace
