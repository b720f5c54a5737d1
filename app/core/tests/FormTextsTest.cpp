// A fixture window walked through LoadFormTexts in every text display mode.
#include "LanguageFixture.h"

#include "CommonDialog.h"
#include "CorvanaError.h"
#include "ToolbarButtons.h"
#include "modRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include "GridWidget.h"
#include <QToolBar>
#include <QVBoxLayout>

using namespace modUtility;

namespace {

// A grid with columns of the given tags and widths (twips).
corvana::Grid* makeGrid(QWidget* parent, const std::vector<QString>& tags, const std::vector<int>& widths)
{
    // With a parent the grid is deleted along with it; a caller that passes nullptr has to own the
    // result.
    auto* grid = new corvana::Grid(parent);
    // widths is read at the positions of tags, so it needs at least as many entries.
    for (size_t i = 0; i < tags.size(); ++i) {
        corvana::GridColumn& c = grid->Columns().Add("design");
        c.setTag(tags[i]);
        c.setWidth(widths[i]);
    }
    return grid;
}

std::vector<int> widths(corvana::IGrid& grid)
{
    // Columns count from 1. Hidden ones are included, which the test of equal widths relies on.
    std::vector<int> out;
    for (int c = 1; c <= grid.Columns().Count(); ++c)
        out.push_back(grid.Columns().Item(c).Width());
    return out;
}

QString caption(corvana::IGrid& grid, int column)
{
    return grid.Columns().Item(column).Caption();
}

// A window with one or more controls of each kind the walk treats, plus some it must leave alone.
// Almost all of them start with a design text, so a caption that was not loaded stands out. The
// pointers do not own anything: the objects belong to form, directly or through their menu,
// toolbar or list.
struct Fixture {
    QWidget form;
    QMenu* mnuFile;
    QAction *mnuOpen, *mnuSep, *mnuDash, *mnuNoId;
    QLabel* lblTitle;
    QCheckBox* chkBreak;
    QRadioButton* optA;
    QPushButton* cmdOK;
    QGroupBox* fraScroll;
    QGroupBox* fraNoTag;
    CommonDialog* dlgFile;
    QTabWidget* tabs;
    QToolBar* tlbMenu;
    QAction *btnNew, *btnHelp, *btnSep, *btnDrop, *btnPlace, *itemA, *itemB;
    QComboBox* cmbUnit;
    QListWidget* lstChoice;
    corvana::Grid* gexPeakList;
    QDialog* childWindow;
    QLabel* lblChild;
    QLabel* lblWord;
    QLabel* lblAfter;

    Fixture()
    {
        // 10013 is the form tag of measurements, so the window title is built from that kind's
        // name and its document counter.
        form.setProperty("tag", "10013");
        auto* bar = new QMenuBar(&form);
        mnuFile = bar->addMenu("File");
        // Menus and their entries carry the text id in helpContextId, the other controls in their
        // tag or item data.
        mnuFile->setProperty("helpContextId", 100);
        mnuOpen = mnuFile->addAction("Open");
        mnuOpen->setProperty("helpContextId", 101);
        mnuSep = mnuFile->addSeparator();
        // The language has a text for 199, so an empty caption proves that separators are skipped
        // and not merely without a text.
        mnuSep->setProperty("helpContextId", 199);
        mnuDash = mnuFile->addAction("-");
        // Here too a text exists, yet a caption of "-" has to stay as it is.
        mnuDash->setProperty("helpContextId", 102);
        mnuNoId = mnuFile->addAction("Design");
        // An id of 0 counts as none, and the entry keeps its design caption.
        mnuNoId->setProperty("helpContextId", 0);

        auto* layout = new QVBoxLayout(&form);
        lblTitle = new QLabel("design", &form);
        lblTitle->setProperty("tag", "200");
        chkBreak = new QCheckBox("design", &form);
        chkBreak->setProperty("tag", "201");
        optA = new QRadioButton("design", &form);
        // Blanks around the number are accepted.
        optA->setProperty("tag", " 202 ");
        cmdOK = new QPushButton("design", &form);
        cmdOK->setProperty("tag", "203");  // no text in the language
        fraScroll = new QGroupBox("design", &form);
        fraScroll->setProperty("tag", "204");  // no text: a frame shows it empty
        fraNoTag = new QGroupBox("keep", &form);
        dlgFile = new CommonDialog(&form);

        tabs = new QTabWidget(&form);
        tabs->addTab(new QWidget, "design");
        tabs->addTab(new QWidget, "design");
        tabs->tabBar()->setTabData(0, "300");
        tabs->tabBar()->setTabData(1, "301");

        tlbMenu = new QToolBar(&form);
        // A button uses its tag for the text and the next id for the tooltip, here 400 and 401.
        btnNew = AddToolbarButton(tlbMenu, "New", "400");
        btnHelp = AddToolbarButton(tlbMenu, "Show Help", "410", tbrCheck);
        // Pressed before the texts are loaded, so the pair 412 and 413 is expected in place of 410
        // and 411.
        btnHelp->setChecked(true);
        btnSep = AddToolbarButton(tlbMenu, "", "", tbrSeparator);
        btnDrop = AddToolbarButton(tlbMenu, "Continue", "420", tbrDropdown);
        itemA = AddButtonMenu(btnDrop, "from Pause", "425");
        itemB = AddButtonMenu(btnDrop, "from Frequency", "426");
        // The tag would raise an error on an ordinary button; a placeholder must be passed over
        // before its tag is read.
        btnPlace = AddToolbarButton(tlbMenu, "Gap", "not a number", tbrPlaceholder);

        cmbUnit = new QComboBox(&form);
        // Filled on purpose: loading the texts has to leave the box empty.
        cmbUnit->addItems({"dBuV", "dBm"});
        lstChoice = new QListWidget(&form);
        for (int id : {500, 501}) {
            auto* item = new QListWidgetItem("design", lstChoice);
            item->setData(Qt::UserRole, id);
        }
        // The third tag is no number. In a grid this only empties the caption, while the same kind
        // of tag on a label ends the walk.
        gexPeakList = makeGrid(&form, {"600", "601", "abc"}, {1000, 1000, 1001});

        // The label inside has a valid tag with a text, so it would change to T200 if the walk
        // entered this window.
        childWindow = new QDialog(&form);  // a window of its own: not walked
        lblChild = new QLabel("child", childWindow);
        lblChild->setProperty("tag", "200");

        lblWord = new QLabel("word", &form);
        // Has to be created before lblAfter, whose unchanged text shows that the walk ended here.
        lblWord->setProperty("tag", "Caption");  // not a number: the walk stops here
        lblAfter = new QLabel("after", &form);
        lblAfter->setProperty("tag", "200");
        for (QWidget* w : std::initializer_list<QWidget*>{lblTitle, chkBreak, optA, cmdOK, fraScroll, fraNoTag, tabs,
                                                          tlbMenu, cmbUnit, lstChoice, gexPeakList, lblWord, lblAfter})
            layout->addWidget(w);
    }
};

class FormTexts : public LanguageTest {
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        auto& t = lib->texts[2057];
        // Every id in use has a text except 203 and 204. Those two stay out so that a button and a
        // frame without a text can be compared.
        for (int id : {100, 101, 102, 199, 200, 201, 202, 300, 301, 400, 401, 410, 411, 412, 413, 420, 421, 425, 426,
                       500, 501})
            t[id] = std::string("T").append(std::to_string(id));
        // The colon separates the caption from what follows it, so this column shows only
        // "Frequency". The next text starts with a colon, and in mode 1 it is shown whole.
        t[600] = "Frequency:Hz;kHz;MHz;";
        t[601] = ":Level";
        for (int i = 0; i < 3; ++i)
            IncrementDocCounter(dtMeasurement);
        // The list of missing ids outlives a single test, so it is emptied to hold only what this
        // test adds.
        clsNlsSupport::ClearMissingTextIds();
    }
};

// What a control shows for an id in a mode: "T<id>" is the language's text.
QString shown(int mode, int id, bool hasText, bool showMissing)
{
    // Mode 1 shows the text, 2 the id, 3 the id followed by the text, and 0 nothing. The
    // missing-entry message depends on the result being empty: id 203 in mode 3 gives "(203)" and
    // no message, while mode 0 gives the message even for an id that has a text.
    const QString text = hasText ? QStringLiteral("T%1").arg(id) : QString();
    QString r = mode == 1 ? text : mode == 2 ? QStringLiteral("(%1)").arg(id) : mode == 3 ? QStringLiteral("(%1)").arg(id) + text : QString();
    if (r.isEmpty() && showMissing)
        r = QStringLiteral("Missing language file entry ( Resource ID:%1 )").arg(id);
    return r;
}

TEST_F(FormTexts, EveryModeSetsEveryKindOfControl)
{
    for (int mode : {1, 2, 3, 0}) {
        SCOPED_TRACE(mode);
        SetTextDisplayMode(mode);
        // A new window for each mode, because loading overwrites the design captions and empties
        // the combo box.
        Fixture f;
        LoadFormTexts(&f.form, false);

        EXPECT_EQ(f.form.windowTitle(), mode == 1 ? "Measurement 3" : mode == 2 ? "(10013)" : mode == 3 ? "(10013)Measurement 3" : "");
        EXPECT_EQ(f.mnuFile->title(), shown(mode, 100, true, true));
        EXPECT_EQ(f.mnuOpen->text(), shown(mode, 101, true, true));
        EXPECT_TRUE(f.mnuSep->text().isEmpty());
        EXPECT_EQ(f.mnuDash->text(), "-");
        EXPECT_EQ(f.mnuNoId->text(), "Design");
        EXPECT_EQ(f.lblTitle->text(), shown(mode, 200, true, true));
        EXPECT_EQ(f.chkBreak->text(), shown(mode, 201, true, true));
        EXPECT_EQ(f.optA->text(), shown(mode, 202, true, true));
        EXPECT_EQ(f.cmdOK->text(), shown(mode, 203, false, true));
        // A frame without a text stays empty where a push button shows the missing-entry message.
        EXPECT_EQ(f.fraScroll->title(), shown(mode, 204, false, false));
        EXPECT_EQ(f.fraNoTag->title(), "keep");
        EXPECT_EQ(f.dlgFile->InitDir, modRegistry::GetDataFolder());
        EXPECT_EQ(f.tabs->tabText(0), shown(mode, 300, true, true));
        EXPECT_EQ(f.tabs->tabText(1), shown(mode, 301, true, true));

        // Toolbar buttons do not show that message either, so in mode 0 they are simply empty.
        EXPECT_EQ(f.btnNew->text(), shown(mode, 400, true, false));
        EXPECT_EQ(f.btnNew->toolTip(), shown(mode, 401, true, false));
        EXPECT_EQ(f.btnHelp->text(), shown(mode, 412, true, false));  // pressed: tag + 2, tag + 3
        EXPECT_EQ(f.btnHelp->toolTip(), shown(mode, 413, true, false));
        EXPECT_EQ(f.btnDrop->text(), shown(mode, 420, true, false));
        EXPECT_EQ(f.itemA->text(), shown(mode, 425, true, false));
        EXPECT_EQ(f.itemB->text(), shown(mode, 426, true, false));
        EXPECT_EQ(f.btnPlace->text(), "Gap");

        EXPECT_EQ(f.cmbUnit->count(), 0);
        EXPECT_EQ(f.lstChoice->item(0)->text(), shown(mode, 500, true, true));
        EXPECT_EQ(f.lstChoice->item(1)->text(), shown(mode, 501, true, true));

        // The caption is cut at the first colon unless the text begins with it. In mode 3 the id
        // comes first, so "(601):Level" is cut to "(601)", although mode 1 shows ":Level" in full.
        const QString col0 = mode == 1 ? "Frequency" : mode == 2 ? "(600)" : mode == 3 ? "(600)Frequency" : "";
        const QString col1 = mode == 1 ? ":Level" : mode == 2 ? "(601)" : mode == 3 ? "(601)" : "";
        EXPECT_EQ(caption(*f.gexPeakList, 1), col0);
        EXPECT_EQ(caption(*f.gexPeakList, 2), col1);
        EXPECT_EQ(caption(*f.gexPeakList, 3), "");  // a tag that is not a number
        // The widths add up to 3001; a third of that, rounded, is 1000 for each column.
        EXPECT_EQ(widths(*f.gexPeakList), (std::vector<int>{1000, 1000, 1000}));

        EXPECT_EQ(f.lblChild->text(), "child");
        EXPECT_EQ(f.lblWord->text(), "word");
        EXPECT_EQ(f.lblAfter->text(), "after");  // not reached
    }
    // Only the two ids without text were recorded as missing.
    EXPECT_EQ(clsNlsSupport::MissingTextIds(), (std::vector<int32_t>{203, 204}));
}

TEST_F(FormTexts, CheckButtonFollowsItsState)
{
    Fixture f;
    // Works on a single button without a walk over the window. T412 is the plain text of mode 1,
    // so the mode must not carry over from the test above, which ends in mode 0.
    LoadButtonTexts(f.btnHelp);
    EXPECT_EQ(f.btnHelp->text(), "T412");
    EXPECT_EQ(f.btnHelp->toolTip(), "T413");
    // The state is read when the texts are loaded, so a change is followed by another call.
    f.btnHelp->setChecked(false);
    LoadButtonTexts(f.btnHelp);
    EXPECT_EQ(f.btnHelp->text(), "T410");
    EXPECT_EQ(f.btnHelp->toolTip(), "T411");
    LoadButtonTexts(f.btnSep);  // separators are left alone
    QAction* bad = AddToolbarButton(f.tlbMenu, "Bad", "x1");
    EXPECT_THROW(LoadButtonTexts(bad), corvana::CorvanaError);
}

TEST_F(FormTexts, WindowWithoutTagKeepsItsCaptionAndEqualWidthsRound)
{
    // Has no tag, so there is no kind to build a title from. The controls inside are still loaded.
    QWidget plain;
    plain.setWindowTitle("Options");
    auto* lbl = new QLabel("design", &plain);
    lbl->setProperty("tag", "200");
    LoadFormTexts(&plain);
    EXPECT_EQ(plain.windowTitle(), "Options");
    EXPECT_EQ(lbl->text(), "T200");

    struct Case {
        std::vector<int> in;
        int each;
    };
    // Every column gets the mean width, with halves rounded to the even number: 1 and 2 give 1.5
    // and so 2, 1 and 4 give 2.5 and also 2, 3 and 4 give 3.5 and so 4.
    for (const Case& c : {Case{{1000, 1000, 1001}, 1000}, Case{{1, 2}, 2}, Case{{1, 4}, 2}, Case{{3, 4}, 4}, Case{{0}, 0}}) {
        std::unique_ptr<corvana::Grid> g(makeGrid(nullptr, std::vector<QString>(c.in.size()), c.in));
        g->Columns().Item(1).setVisible(false);  // hidden columns share too
        EqualizeGridColumns(*g);
        EXPECT_EQ(widths(*g), std::vector<int>(c.in.size(), c.each));
    }
    corvana::Grid empty;
    EqualizeGridColumns(empty);  // nothing to share
    EXPECT_EQ(empty.Columns().Count(), 0);
}

} // namespace
