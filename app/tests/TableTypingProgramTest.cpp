// Points typed into the three point tables as a test engineer types them,
// through the real program in each GUI style: values, Tab, Enter, Escape,
// Delete and Backspace typed into the grid, a detector picked from its cell's
// list; then Save As, the file opened again and every point compared with
// what was typed.  A refused point left with Escape, a row typed with Tab
// and Enter and a refused frequency of an existing row never cost a point or
// write it anywhere else.
#include "ProgramFixture.h"

#include <GridWidget.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

using namespace programtest;

namespace {

// One thing a user does.
struct Step {
    enum Kind { Click, Type, Key, Pick } kind;
    long row = 0;
    int col = 0;
    QString text;
    Qt::Key key = Qt::Key_unknown;
    int times = 1;
};

Step click(long row, int col) { return {Step::Click, row, col, {}, Qt::Key_unknown, 1}; }
Step type(const char* text) { return {Step::Type, 0, 0, QString::fromUtf8(text), Qt::Key_unknown, 1}; }
Step key(Qt::Key k, int times = 1) { return {Step::Key, 0, 0, {}, k, times}; }
// The entry of a cell's list, picked by clicks.
Step pick(long row, int col, const char* entry) { return {Step::Pick, row, col, QString::fromUtf8(entry), Qt::Key_unknown, 1}; }
const Step Tab = key(Qt::Key_Tab);
const Step Enter = key(Qt::Key_Return);
const Step Escape = key(Qt::Key_Escape);

struct TypingCase {
    const char* name;
    const char* kind;      // the New (or Open) dialog's item
    const char* opened;    // a demo file opened instead of a new document ("": File > New)
    const char* file;      // saved under this name in the data folder
    std::vector<Step> steps;
    std::vector<QStringList> points;   // what the reopened table shows
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

std::vector<QStringList> antennaWith(const QString& firstFactor)
{
    std::vector<QStringList> rows = {{"30 MHz", firstFactor}, {"50 MHz", "13.1"},  {"80 MHz", "8.9"},
                                     {"100 MHz", "10.4"},     {"150 MHz", "12.1"}, {"200 MHz", "12.6"},
                                     {"300 MHz", "15.8"},     {"400 MHz", "17.9"}, {"500 MHz", "19.8"},
                                     {"700 MHz", "22.6"},     {"800 MHz", "23.7"}, {"1 GHz", "25.8"}};
    return rows;
}

const TypingCase kCases[] = {
    // A whole table typed without the mouse: Tab from the title and the
    // unit into the grid, value, Tab, value, Enter row after row.
    {"LimitLineTypedWithoutTheMouse", "Limit Line", "", "typed.lim",
     {Tab, Tab, Tab, type("150 kHz"), Tab, type("66"), Enter, type("5 MHz"), Tab, type("56"), Enter, type("30 MHz"),
      Tab, type("60"), Enter},
     {{"150 kHz", "66"}, {"5 MHz", "56"}, {"30 MHz", "60"}}},
    // Tab in a row's last column goes on to the next row.
    {"TransducerFactorTypedWithTab", "Transducer Factor", "", "typed.tdf",
     {click(1, 1), type("9 kHz"), Tab, type("10"), Tab, type("150 kHz"), Tab, type("1"), Tab, type("30 MHz"), Tab,
      type("2"), Enter},
     {{"9 kHz", "10"}, {"150 kHz", "1"}, {"30 MHz", "2"}}},
    // A refused new point left with Escape; a detector then picked in row 1.
    {"FrequencyListRefusedPointLeftWithEscape", "Frequency List", "", "escape.pkl",
     {click(1, 1), type("1 MHz"), Enter, type("2 MHz"), Enter, type("3 MHz"), Enter, type("0.5 MHz"), Enter, Escape,
      pick(1, 2, "Peak"), pick(2, 2, "Average"), pick(3, 2, "Peak")},
     {{"1 MHz", "Peak"}, {"2 MHz", "Average"}, {"3 MHz", "Peak"}}},
    // The same in a limit line, row 1's level edited after it; a level the
    // program cannot read keeps the old one; Backspace edits a cell's text.
    {"LimitLineRefusedPointLeftWithEscape", "Limit Line", "", "escape.lim",
     {click(1, 1), type("150 kHz"), Tab, type("66"), Enter, type("5 MHz"), Tab, type("56"), Enter, type("1 kHz"),
      Enter, Escape, click(1, 2), type("71"), key(Qt::Key_Backspace), type("0"), Enter, click(2, 2), type("abc"),
      Enter},
     {{"150 kHz", "70"}, {"5 MHz", "56"}}},
    // The same in the demo antenna factor: the new-row line reached by the
    // keys, a point below the first one refused and left, row 1's factor set.
    {"TransducerFactorRefusedPointLeftWithEscape", "Transducer Factor", "Antenna with cable.tdf", "escape.tdf",
     {click(1, 1), key(Qt::Key_Down, 12), type("10 MHz"), Enter, Escape, key(Qt::Key_Up, 12), Tab, type("20"), Enter},
     antennaWith("20")},
    // A refused frequency of an existing row left with Escape: the point
    // keeps the frequency its cell shows.
    {"FrequencyListRefusedFrequencyLeftWithEscape", "Frequency List", "", "refused.pkl",
     {click(1, 1), type("1 MHz"), Enter, type("1.5 MHz"), Enter, type("2 MHz"), Enter, type("3 MHz"), Enter,
      pick(1, 2, "Peak"), pick(2, 2, "Peak"), pick(3, 2, "Peak"), pick(4, 2, "Peak"), click(3, 1),
      key(Qt::Key_Delete), Enter, Escape},
     {{"1 MHz", "Peak"}, {"1.5 MHz", "Peak"}, {"2 MHz", "Peak"}, {"3 MHz", "Peak"}}},
    {"LimitLineRefusedFrequencyLeftWithEscape", "Limit Line", "", "refused.lim",
     {click(1, 1), type("1 MHz"), Tab, type("60"), Enter, type("2 MHz"), Tab, type("50"), Enter, type("3 MHz"), Tab,
      type("40"), Enter, click(2, 1), type("5 MHz"), Enter, Escape, click(3, 2), type("45"), Enter},
     {{"1 MHz", "60"}, {"2 MHz", "50"}, {"3 MHz", "45"}}},
};

class TableProgram : public ProgramFixture {
protected:
    // File > Open: the kind asked first, then the file.
    QWidget* openDocument(const QString& kind, const QString& path)
    {
        expectModal([kind](ModalView& dialog) {
            EXPECT_TRUE(clickItem(visibleChild<QAbstractItemView>(dialog.widget), kind));
        });
        answerFileDialog(path);
        if (!clickMenu({"File", "Open"}) || !modalsAnswered())
            return nullptr;
        const QString name = QFileInfo(path).completeBaseName();
        if (!waitUntil([&] { return activeDocument() && activeDocument()->windowTitle().endsWith(" - " + name); })) {
            ADD_FAILURE() << "not opened: " << path.toStdString() << "; windows: "
                          << subWindowTitles().join(", ").toStdString();
            return nullptr;
        }
        return activeDocument();
    }

};

class TableTyping : public TableProgram, public ::testing::WithParamInterface<std::tuple<GuiStyle, TypingCase>> {
protected:
    GuiStyle style() const { return std::get<0>(GetParam()); }
    const TypingCase& typing() const { return std::get<1>(GetParam()); }

    void run(corvana::Grid* grid, const Step& step)
    {
        switch (step.kind) {
        case Step::Click:
            ASSERT_TRUE(clickGridCell(grid, step.row, step.col)) << "cell " << step.row << ", " << step.col;
            break;
        case Step::Type:
            typeText(step.text);
            break;
        case Step::Key:
            for (int i = 0; i < step.times; ++i)
                pressKey(step.key);
            break;
        case Step::Pick: {
            ASSERT_TRUE(clickGridCell(grid, step.row, step.col)) << "cell " << step.row << ", " << step.col;
            QComboBox* box = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (box = qobject_cast<QComboBox*>(grid->editorWidget())) != nullptr; }))
                << "cell " << step.row << ", " << step.col << " shows no list";
            ASSERT_TRUE(pickFromList(box, step.text));
            ASSERT_TRUE(waitUntil([&] { return gridCellText(grid, step.row, step.col) == step.text; }))
                << "cell " << step.row << ", " << step.col << " shows \""
                << gridCellText(grid, step.row, step.col).toStdString() << "\" after picking " << step.text.toStdString();
            break;
        }
        }
    }

    void expectPoints(corvana::Grid* grid, const char* when)
    {
        const std::vector<QStringList>& want = typing().points;
        const auto shown = gridRows(grid, 2);
        EXPECT_EQ(shown.size(), want.size()) << when;
        for (size_t r = 0; r < std::min(shown.size(), want.size()); ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE(sameValue(want[r][c], shown[r][c]))
                    << when << ": row " << r + 1 << ", column " << c + 1 << " shows \"" << shown[r][c].toStdString()
                    << "\", typed \"" << want[r][c].toStdString() << "\"";
    }
};

TEST_P(TableTyping, EveryTypedPointIsSavedAsTyped)
{
    ASSERT_EQ(startProgram({style()}), -1);
    const TypingCase& c = typing();
    const QString kind = QString::fromLatin1(c.kind);
    QWidget* window = *c.opened ? openDocument(kind, dataFolder() + c.opened) : newDocument(kind);
    ASSERT_TRUE(window);
    auto* grid = visibleChild<corvana::Grid>(window);
    ASSERT_TRUE(grid);
    auto* title = visibleChild<QLineEdit>(window, QStringLiteral("txtTitle"));
    const QString titleBefore = title ? title->text() : QString();

    for (size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(run(grid, c.steps[i]));
    }
    // What was typed went into the table, nowhere else.
    if (title) {
        EXPECT_EQ(title->text().toStdString(), titleBefore.toStdString());
    }
    ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == long(c.points.size()); }))
        << "rows: " << grid->RowCount();
    expectPoints(grid, "typed");

    const QString path = dataFolder() + c.file;
    answerFileDialog(path);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; })) << "nothing saved in " << path.toStdString();
    ASSERT_TRUE(closeDocumentAndWait());

    window = openDocument(kind, path);
    ASSERT_TRUE(window);
    grid = visibleChild<corvana::Grid>(window);
    ASSERT_TRUE(grid);
    expectPoints(grid, "reopened");
}

// A radiated path is an antenna factor and a cable loss (and maybe a
// preamplifier) in one range: factors in dB add to the set's unit; only a
// factor of another absolute unit is refused, and the box names both units.
class TransducerSetUnits : public TableProgram, public ::testing::WithParamInterface<GuiStyle> {
protected:
    void writeFile(const QString& name, const QByteArray& text)
    {
        QFile file(dataFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_P(TransducerSetUnits, FactorsInDecibelsAddToTheSetsUnit)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    ASSERT_NO_FATAL_FAILURE(writeFile("Cable.tdf", "CorvanaData 1 tdf\ntitle \"Cable\"\nunit \"dB\"\ninterpolation 0\n"
                                                   "point 9000 0.1\npoint 1000000000 2.5\nend\n"));
    ASSERT_NO_FATAL_FAILURE(writeFile("Probe.tdf", "CorvanaData 1 tdf\ntitle \"Probe\"\nunit \"dBuA/m\"\n"
                                                   "interpolation 0\npoint 9000 10\npoint 1000000000 20\nend\n"));
    ASSERT_NO_FATAL_FAILURE(writeFile("Radiated.tds", "CorvanaData 1 tds\nname \"Radiated\"\nunit \"dBuV/m\"\n"
                                                      "breakmode 0\nrange 30000000 1000000000 \"Antenna with cable.tdf\" "
                                                      "\"Cable.tdf\"\nend\n"));
    ASSERT_NO_FATAL_FAILURE(writeFile("Mixed.tds", "CorvanaData 1 tds\nname \"Mixed\"\nunit \"dBuV/m\"\n"
                                                   "breakmode 0\nrange 30000000 1000000000 \"Cable.tdf\" "
                                                   "\"Probe.tdf\"\nend\n"));
    const QString kind = QStringLiteral("Transducer Set");

    // Antenna + cable: saved, and read back with both factors.
    ASSERT_TRUE(openDocument(kind, dataFolder() + "Radiated.tds"));
    const QString saved = dataFolder() + "Radiated again.tds";
    answerFileDialog(saved);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(saved).size() > 0; }));
    const QByteArray bytes = fileBytes(saved);
    EXPECT_TRUE(bytes.contains("Antenna with cable.tdf") && bytes.contains("Cable.tdf")) << bytes.toStdString();
    ASSERT_TRUE(closeDocumentAndWait());

    // A current probe's factor in a set of field strength: refused, naming
    // the factor's unit and the one the set expects.
    ASSERT_TRUE(openDocument(kind, dataFolder() + "Mixed.tds"));
    ModalView box;
    answerModal("OK", &box);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(box.text.contains("Probe.tdf")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8("dBµA/m instead of dBµV/m"))) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains("Cable.tdf")) << box.text.toStdString();
}

// A range typed into the new-row line that overlaps the last one: the set
// moves the neighbour's stop, shown in a box and in its row; deleting the
// new range sets the neighbour back, as the box says, and the file keeps it.
TEST_P(TransducerSetUnits, ANeighbourMovedForADeletedRangeGetsItsEdgeBack)
{
    ASSERT_EQ(startProgram({GetParam()}), -1);
    const QString kind = QStringLiteral("Transducer Set");
    QWidget* window = openDocument(kind, dataFolder() + "LISN and antenna.tds");
    ASSERT_TRUE(window);
    auto* grid = visibleChild<corvana::Grid>(window);
    ASSERT_TRUE(grid);
    const std::vector<QStringList> before = gridRows(grid, 3);
    ASSERT_EQ(before.size(), 2u);
    ModalView moved, restored;
    answerModal("OK", &moved);
    ASSERT_TRUE(clickGridCell(grid, 3, 1));
    typeText("500 MHz");
    pressKey(Qt::Key_Tab);
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(moved.text.contains("Stop frequency of range 2 adjusted from 1 GHz to 500 MHz")) << moved.text.toStdString();
    EXPECT_EQ(gridCellText(grid, 2, 2), "500 MHz");

    answerModal("OK", &restored);
    ASSERT_TRUE(clickGridCell(grid, 3, 1));
    ASSERT_TRUE(clickMenu({"Edit", "Delete Row"}));
    ASSERT_TRUE(modalsAnswered());
    EXPECT_TRUE(restored.text.contains("Stop frequency of range 2 adjusted from 500 MHz to 1 GHz"))
        << restored.text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return gridRows(grid, 3) == before; }));

    const QString path = dataFolder() + "neighbour.tds";
    answerFileDialog(path);
    ASSERT_TRUE(clickMenu({"File", "Save As"}));
    ASSERT_TRUE(modalsAnswered());
    ASSERT_TRUE(closeDocumentAndWait());
    window = openDocument(kind, path);
    ASSERT_TRUE(window);
    EXPECT_EQ(gridRows(visibleChild<corvana::Grid>(window), 3), before);
}

INSTANTIATE_TEST_SUITE_P(Style, TransducerSetUnits, ::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                         [](const auto& info) { return styleName(info.param).toStdString(); });

INSTANTIATE_TEST_SUITE_P(Style, TableTyping,
                         ::testing::Combine(::testing::Values(GuiStyle::SDI, GuiStyle::TMDI, GuiStyle::MDI),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return (styleName(std::get<0>(info.param)) + std::get<1>(info.param).name).toStdString();
                         });

} // namespace
