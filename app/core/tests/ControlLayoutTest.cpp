// The control-row chain and the two layout algorithms, on plain controls and
// on real widgets.
#include "CorvanaError.h"
#include "modControlLayout.h"

#include "GridWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

using namespace modUtility;

namespace {

// Stands in for a real control, so the layout code can be tested without widgets. State is public:
// tests preset the inputs, run the layout and read back what the setters stored. The setters store
// values without clamping or rounding, so a test sees exactly the numbers the algorithm produced.
struct FakeControl : ILayoutControl {
    // The defaults put a control in container "frm" with index -1, which yields the plain key
    // "frm". An index of 0 or more adds a suffix, as in "fraPage(0)".
    FakeControl(QString name, ControlKind kind, int top, int left, int height = 300, QString container = "frm",
                int index = -1)
        : name(std::move(name)), kind(kind), top(top), left(left), height(height), container(std::move(container)),
          index(index)
    {
    }
    ControlKind Kind() const override { return kind; }
    QString Name() const override { return name; }
    bool Enabled() const override
    {
        // Of the getters only Enabled() counts as a read, so propertyReads at zero means the
        // layout never asked whether the control was enabled. The counter is mutable because this
        // method is const.
        ++propertyReads;
        return enabled;
    }
    QString ContainerName() const override { return container; }
    int ContainerIndex() const override { return index; }
    int Top() const override { return top; }
    void setTop(int t) override
    {
        top = t;
        // Counts calls, not changes: writing back the same Top still adds one. A test can
        // therefore tell a control that was never touched from one that was put back where it
        // stood.
        ++moves;
    }
    int Left() const override { return left; }
    void setLeft(int l) override
    {
        left = l;
        ++moves;
    }
    int Width() const override { return width; }
    void setWidth(int w) override
    {
        width = w;
        ++moves;
    }
    int Height() const override { return height; }
    void setHeight(int h) override
    {
        height = h;
        ++moves;
    }
    double FontSize() const override { return fontSize; }
    void setBackStyle(int s) override { backStyle = s; }
    void setBackColor(const QColor& c) override { back = c; }
    void setForeColor(const QColor& c) override { fore = c; }

    QString name;
    ControlKind kind;
    int top, left, height;
    int width = 1200;
    QString container;
    int index;
    bool enabled = true;
    double fontSize = 8;
    // No test expects -1, so an expected 0 or 1 can only have come from a setBackStyle call. In
    // the same way, back and fore start as invalid colours and match no real colour until they are
    // set.
    int backStyle = -1;
    QColor back, fore;
    int moves = 0;
    mutable int propertyReads = 0;
};

using Fake = std::shared_ptr<FakeControl>;

Fake control(const QString& name, ControlKind kind, int top, int left, int height = 300)
{
    return std::make_shared<FakeControl>(name, kind, top, left, height);
}

// The font size is what tells labels apart in these tests: 8 is a small label, 9.75 a heading, 12
// and 14 titles. The starting height of 200 equals none of the expected results (195, 330, 480),
// so a label whose height was never set fails its check.
Fake label(const QString& name, double size, int top, int left = 100)
{
    auto c = control(name, ControlKind::Label, top, left, 200);
    c->fontSize = size;
    return c;
}

// The returned pointers refer to the same objects as the test's own handles, so the test can
// inspect each fake after the layout has moved it.
std::vector<LayoutControlPtr> all(std::initializer_list<Fake> controls)
{
    return std::vector<LayoutControlPtr>(controls.begin(), controls.end());
}

QStringList names(const clsControlItem& row)
{
    QStringList out;
    // Controls within a row are numbered from 1 to count() inclusive; a number past the end
    // throws.
    for (int32_t i = 1; i <= row.count(); ++i)
        out << row.Control(i)->Name();
    return out;
}

// The rows of a container from the head down, each as its names.
std::vector<QStringList> chain(const colControlItems& rows)
{
    std::vector<QStringList> out;
    // Item(1) throws on an empty collection, hence the count check first. The walk follows
    // NextControl links rather than positions, so a row left out of the chain is missing from the
    // result even though the collection still holds it.
    for (clsControlItem* r = rows.count() ? rows.Item(1) : nullptr; r; r = r->NextControl())
        out.push_back(names(*r));
    return out;
}

// All four share Top 500, so they form one row. c and d tie at Left 200, and d, which is added
// later, must come after c.
TEST(ControlRows, SortedByLeftAndEqualLeftGoesAfter)
{
    auto a = control("a", ControlKind::TextBox, 500, 300);
    auto b = control("b", ControlKind::TextBox, 500, 100);
    auto c = control("c", ControlKind::TextBox, 500, 200);
    auto d = control("d", ControlKind::ComboBox, 500, 200);
    ControlLayout layout = BuildControlLayout(all({a, b, c, d}));
    ASSERT_EQ(layout.count(), 1);
    // The extra parentheses around the vector are needed: the preprocessor does not treat braces
    // as grouping and would split the macro's arguments at the commas.
    EXPECT_EQ(chain(layout.Item("frm")), (std::vector<QStringList>{{"b", "c", "d", "a"}}));
}

// The input order covers each way of inserting a row: mid (900) starts the chain, low (1500) is
// appended, top (300) replaces the head, between (1200) goes between mid and low, and higher (100)
// replaces the head again.
TEST(ControlRows, RowsInTopOrderWithNewHeadAtPositionOne)
{
    auto mid = control("mid", ControlKind::TextBox, 900, 100);
    auto low = control("low", ControlKind::TextBox, 1500, 100);
    auto top = control("top", ControlKind::Label, 300, 100);
    auto between = control("between", ControlKind::TextBox, 1200, 100);
    auto higher = control("higher", ControlKind::Label, 100, 100);
    ControlLayout layout = BuildControlLayout(all({mid, low, top, between, higher}));
    colControlItems& rows = layout.Item("frm");
    ASSERT_EQ(rows.count(), 5);
    EXPECT_EQ(chain(rows), (std::vector<QStringList>{{"higher"}, {"top"}, {"mid"}, {"between"}, {"low"}}));
    // The newest head stands at position 1 and the old head points up to it.
    clsControlItem* head = rows.Item(1);
    EXPECT_EQ(names(*head), QStringList{"higher"});
    EXPECT_EQ(head->PreviousControl(), nullptr);
    EXPECT_EQ(head->NextControl()->PreviousControl(), head);
    // Links both ways along the whole chain.
    for (clsControlItem* r = head; r->NextControl(); r = r->NextControl())
        EXPECT_EQ(r->NextControl()->PreviousControl(), r);
}

// All four controls have the same Top and Left, so only the container name and index can separate
// them. Keys are numbered from 1 in the order in which the containers first appear.
TEST(ControlRows, ContainersAndControlArraysAreKeptApart)
{
    auto onForm = control("txtA", ControlKind::TextBox, 120, 100);
    auto inFrame = std::make_shared<FakeControl>("txtB", ControlKind::TextBox, 120, 100, 300, "fraMain");
    auto inArray0 = std::make_shared<FakeControl>("txtC", ControlKind::TextBox, 120, 100, 300, "fraPage", 0);
    auto inArray1 = std::make_shared<FakeControl>("txtD", ControlKind::TextBox, 120, 100, 300, "fraPage", 1);
    ControlLayout layout = BuildControlLayout(all({onForm, inFrame, inArray0, inArray1}));
    ASSERT_EQ(layout.count(), 4);
    EXPECT_EQ(layout.Key(1), "frm");
    EXPECT_EQ(layout.Key(2), "fraMain");
    EXPECT_EQ(layout.Key(3), "fraPage(0)");
    EXPECT_EQ(layout.Key(4), "fraPage(1)");
    EXPECT_EQ(names(*layout.Item("fraPage(1)").Item(1)), QStringList{"txtD"});
}

TEST(ControlRows, SkippedKindsAndDisabledControlsAreLeftAlone)
{
    auto frame = control("fraMain", ControlKind::Frame, 100, 0);
    auto bar = control("fsbScroll", ControlKind::FlatScrollBar, 100, 0);
    auto toolbar = control("tbrMain", ControlKind::Toolbar, 100, 0);
    auto menu = control("mnuFile", ControlKind::Menu, 100, 0);
    auto images = control("ilsImages", ControlKind::ImageList, 100, 0);
    // Shares Top 600 with txtOn, so it would show up in that row if disabled controls were not
    // left out.
    auto disabled = control("cmdOff", ControlKind::CommandButton, 600, 0, 345);
    disabled->enabled = false;
    auto kept = control("txtOn", ControlKind::TextBox, 600, 100);
    ControlLayout layout = BuildControlLayout(all({frame, bar, toolbar, menu, images, disabled, kept}));
    AdjustControlLayout(layout);
    EXPECT_EQ(chain(layout.Item("frm")), (std::vector<QStringList>{{"txtOn"}}));
    // Skipped kinds are recognised by kind before anything else is read.
    for (const Fake& f : {frame, bar, toolbar, menu, images})
        EXPECT_EQ(f->propertyReads, 0) << f->name.toStdString();
    EXPECT_EQ(disabled->moves, 0);
    EXPECT_EQ(disabled->top, 600);
    EXPECT_EQ(disabled->height, 345);
}

// Builds the chain by hand, without BuildControlLayout, to test the collection alone. The forward
// link of the preceding row is set separately after each Add.
TEST(ControlRows, CollectionErrorsAndRemoveRelinks)
{
    colControlItems rows;
    auto a = control("a", ControlKind::TextBox, 1, 1);
    auto b = control("b", ControlKind::TextBox, 2, 1);
    auto c = control("c", ControlKind::TextBox, 3, 1);
    clsControlItem* ra = rows.Add(nullptr, nullptr, a);
    clsControlItem* rb = rows.Add(nullptr, ra, b);
    ra->setNextControl(rb);
    clsControlItem* rc = rows.Add(nullptr, rb, c);
    rb->setNextControl(rc);
    // Positions count from 1, so this removes rb. Its neighbours must then point at each other,
    // and the pointers ra and rc must still be valid.
    rows.Remove(2);
    EXPECT_EQ(ra->NextControl(), rc);
    EXPECT_EQ(rc->PreviousControl(), ra);
    EXPECT_EQ(rows.count(), 2);
    // A try block is used instead of EXPECT_THROW because the error number has to be read. Two
    // rows remain, so 3 is the first position past the end, and FAIL() ends the test if nothing is
    // thrown.
    try {
        rows.Item(3);
        FAIL();
    } catch (const corvana::CorvanaError& e) {
        EXPECT_EQ(e.number(), 9);
    }
    EXPECT_THROW(rows.Remove(0), corvana::CorvanaError);
    // The row ra holds a single control, so 2 is out of range here as well.
    EXPECT_THROW(ra->Control(2), corvana::CorvanaError);
    rows.Clear();
    EXPECT_EQ(rows.count(), 0);
}

// The position and height a control should have after the layout ran, in the same units as the
// fake's top and height.
struct Expect {
    Fake control;
    int top;
    int height;
};

void expectPlaced(const std::vector<Expect>& expected)
{
    for (const Expect& e : expected) {
        EXPECT_EQ(e.control->top, e.top) << e.control->name.toStdString();
        EXPECT_EQ(e.control->height, e.height) << e.control->name.toStdString();
    }
}

TEST(ControlRowsAdjust, SmallLabelThenTextBox)
{
    // The label keeps Top 120 only when it was designed there.
    struct Case {
        int labelTop, labelY, textY;
    };
    // A label designed at 120 stays there and the text box goes to 120 + 195 + 60 = 375. One
    // designed at 300 moves to 270, and the text box follows at 270 + 195 + 60 = 525. The designed
    // Top of the text box sets only its place in the order.
    for (const Case& k : {Case{120, 120, 120 + 195 + 60}, Case{300, 270, 525}}) {
        auto lbl = label("lblA", 8, k.labelTop);
        auto txt = control("txtA", ControlKind::TextBox, k.labelTop + 400, 100, 315);
        ControlLayout layout = BuildControlLayout(all({lbl, txt}));
        AdjustControlLayout(layout);
        expectPlaced({{lbl, k.labelY, 195}, {txt, k.textY, 315}});
        EXPECT_EQ(lbl->backStyle, 0);
    }
}

// Runs one control of each kind down a single chain, so every expected Top builds on the row
// before it. An error in one step therefore shows up in all the rows below it as well.
TEST(ControlRowsAdjust, CheckBoxRowAndHeadings)
{
    auto pic = control("picA", ControlKind::Other, 120, 100, 320);
    auto txt = control("txtA", ControlKind::TextBox, 700, 100, 315);
    auto chk = control("chkA", ControlKind::CheckBox, 1100, 100, 255);
    auto chkSame = control("txtBeside", ControlKind::TextBox, 1100, 2000, 315);
    auto heading = label("lblHeading", 9.75, 1600);
    auto title = label("lblTitle", 12, 2100);
    auto big = label("lblBig", 14, 2600);
    auto tabs = control("tabA", ControlKind::TabStrip, 3100, 100, 600);
    auto grid = control("gexA", ControlKind::Grid, 3800, 100, 2000);
    ControlLayout layout = BuildControlLayout(all({pic, txt, chk, chkSame, heading, title, big, tabs, grid}));
    AdjustControlLayout(layout);
    // picture at 120 (no step), text box 120+320+60, check box row 500+315+120
    // (the box itself 285 higher), then heading, title, 14 pt like a title,
    // tab strip, grid.
    const int yCheck = 500 + 315 + 120;
    // Controls in a row are ordered by Left, so txtBeside (2000) is last, after chkA (100). The
    // step uses its 315 height: 935 + 315 + 330 = 1580. Measuring from the check box, with top 650
    // and height 855, would give 1835 instead.
    const int yHeading = yCheck + 315 + 330;  // the row's last control is the text box
    const int yTitle = yHeading + 330 - 240;
    const int yBig = yTitle + 480 - 240;
    const int yTabs = yBig + 480 + 180;
    const int yGrid = yTabs + 330 + 60;
    // In numbers, the tops are 120, 500, 650 for the check box beside 935 for its text box, 1580,
    // 1670, 1910, 2570 and 2960. The picture, text boxes and grid keep their heights; the check
    // box, labels and tab strip get new ones.
    expectPlaced({{pic, 120, 320},
                  {txt, 500, 315},
                  {chk, yCheck - 285, 855},
                  {chkSame, yCheck, 315},
                  {heading, yHeading, 330},
                  {title, yTitle, 480},
                  {big, yBig, 480},
                  {tabs, yTabs, 330},
                  {grid, yGrid, 2000}});
    EXPECT_EQ(heading->back, QColor(187, 201, 214));
    EXPECT_EQ(title->back, QColor(67, 123, 194));
    EXPECT_EQ(big->back, QColor(67, 123, 194));
    EXPECT_EQ(big->fore, QColor(Qt::white));
    EXPECT_EQ(big->backStyle, 1);
}

// The layout is built once and adjusted three times, so the rows stay as grouped from the designed
// positions, even after a check box has been shifted away from the text box beside it.
TEST(ControlRowsAdjust, SecondRunChangesNothing)
{
    auto lbl = label("lblA", 8, 300);
    auto chk = control("chkA", ControlKind::CheckBox, 700, 100, 255);
    auto txt = control("txtA", ControlKind::TextBox, 700, 1500, 315);
    auto chk2 = control("chkB", ControlKind::CheckBox, 1100, 100, 255);
    auto title = label("lblTitle", 12, 1500);
    auto cmb = control("cmbA", ControlKind::ComboBox, 1900, 100, 315);
    auto all6 = all({lbl, chk, txt, chk2, title, cmb});
    ControlLayout layout = BuildControlLayout(all6);
    AdjustControlLayout(layout);
    // Keyed by control name, so the names in this test must be unique or one control's result
    // would overwrite another's.
    std::map<QString, std::pair<int, int>> first;
    for (const auto& c : all6)
        first[c->Name()] = {c->Top(), c->Height()};
    AdjustControlLayout(layout);
    AdjustControlLayout(layout);
    for (const auto& c : all6)
        EXPECT_EQ((std::pair<int, int>{c->Top(), c->Height()}), first[c->Name()]) << c->Name().toStdString();
}

// Real widgets: twips at 15 per pixel, frames as containers, disabled
// controls untouched, and a second run that leaves everything in place.
TEST(ControlRowsQt, WidgetsAreLaidOutInTwips)
{
    // Qt requires a QApplication to exist before any QWidget is created. The child widgets belong
    // to this window and are deleted with it; layout is declared later and so is destroyed first.
    QWidget window;
    window.setObjectName("frmEditor");
    window.resize(600, 400);
    auto* lbl = new QLabel("Heading", &window);
    lbl->setObjectName("lblHeading");
    // font() returns a constant reference, so the size is changed on a copy and handed back with
    // setFont. At 10 pt the label is treated as a heading.
    QFont f = lbl->font();
    f.setPointSizeF(10);
    lbl->setFont(f);
    lbl->setGeometry(10, 30, 200, 15);
    auto* txt = new QLineEdit(&window);
    txt->setObjectName("txtName");
    txt->setGeometry(10, 60, 150, 21);
    auto* chk = new QCheckBox("On", &window);
    chk->setObjectName("chkOn");
    chk->setGeometry(200, 60, 100, 17);
    auto* off = new QPushButton("Off", &window);
    off->setObjectName("cmdOff");
    off->setGeometry(400, 60, 75, 23);
    off->setEnabled(false);
    auto* frame = new QGroupBox("Frame", &window);
    frame->setObjectName("fraOptions");
    // This dynamic property plays the part of the control array index and produces the "(1)" in
    // the key "fraOptions(1)".
    frame->setProperty("index", 1);
    frame->setGeometry(10, 100, 400, 200);
    auto* inner = new QLineEdit(frame);
    inner->setObjectName("txtInner");
    inner->setGeometry(10, 30, 100, 21);

    ControlLayout layout = BuildControlLayout(&window);
    ASSERT_EQ(layout.count(), 2);
    EXPECT_EQ(layout.Key(1), "frmEditor");
    EXPECT_EQ(layout.Key(2), "fraOptions(1)");
    // The group box appears as a container key but not as a row entry, and the disabled cmdOff is
    // missing although it has the same y as txtName.
    EXPECT_EQ(chain(layout.Item("frmEditor")), (std::vector<QStringList>{{"lblHeading"}, {"txtName", "chkOn"}}));

    AdjustControlLayout(layout);
    // Heading (10 pt): 120 + 330 = 450 twips = 30 px, 330 twips = 22 px high.
    EXPECT_EQ(lbl->geometry(), QRect(10, 30, 200, 22));
    EXPECT_TRUE(lbl->autoFillBackground());
    EXPECT_EQ(lbl->palette().color(QPalette::Window), QColor(187, 201, 214));
    // The row: 450 + 330 + 60 = 840 twips = 56 px; the check box 285 above.
    EXPECT_EQ(txt->y(), 56);
    // Worked out in pixels: (840 - 285) / 15 = 37 for the top and 855 / 15 = 57 for the height.
    // Left and width keep their designed values.
    EXPECT_EQ(chk->geometry(), QRect(200, 37, 100, 57));
    EXPECT_EQ(off->geometry(), QRect(400, 60, 75, 23));
    // The top is relative to the group box, not the window, so each container starts its own
    // count: (120 + 60) / 15 = 12.
    EXPECT_EQ(inner->y(), 12);  // 120 + 60 twips in its frame

    const QRect t = txt->geometry(), c = chk->geometry(), l = lbl->geometry();
    AdjustControlLayout(layout);
    EXPECT_EQ(txt->geometry(), t);
    EXPECT_EQ(chk->geometry(), c);
    EXPECT_EQ(lbl->geometry(), l);

    layout.Clear();
    // After Clear the key can still be looked up and gives an empty collection instead of an
    // error.
    EXPECT_EQ(layout.Item("frmEditor").count(), 0);
}

// The kinds the editors rely on, as real widgets report them.
TEST(ControlRowsQt, WidgetKinds)
{
    QWidget window;
    // Class relationships matter here: QLabel and QScrollArea both derive from QFrame, yet a label
    // must report Label and not Frame. A change to the kind checks must keep the more specific
    // class ahead of its base.
    const std::pair<QWidget*, ControlKind> cases[] = {
        {new QLabel(&window), ControlKind::Label},
        {new QTabBar(&window), ControlKind::TabStrip},
        {new QCheckBox(&window), ControlKind::CheckBox},
        {new QLineEdit(&window), ControlKind::TextBox},
        {new QSpinBox(&window), ControlKind::TextBox},
        {new QComboBox(&window), ControlKind::ComboBox},
        {new QPushButton(&window), ControlKind::CommandButton},
        {new corvana::Grid(&window), ControlKind::Grid},
        {new QScrollBar(&window), ControlKind::FlatScrollBar},
        {new QToolBar(&window), ControlKind::Toolbar},
        {new QMenuBar(&window), ControlKind::Menu},
        {new QGroupBox(&window), ControlKind::Frame},
        {new QFrame(&window), ControlKind::Frame},
        {new QScrollArea(&window), ControlKind::Frame},
        {new QWidget(&window), ControlKind::Other},
    };
    for (const auto& [widget, kind] : cases)
        EXPECT_EQ(QtControlKind(widget), kind) << widget->metaObject()->className();

    // Only the controls themselves go into rows, not the parts they are built of.
    ControlLayout layout = BuildControlLayout(&window);
    int controls = 0;
    for (int32_t k = 1; k <= layout.count(); ++k)
        for (clsControlItem* row : layout.Item(k).NewEnum())
            controls += row->count();
    // Of the 15 widgets, the scroll bar, tool bar, menu bar and three frame kinds stay out of the
    // rows, which leaves 9. A spin box contains a line edit of its own, which would raise the
    // total if inner parts were collected.
    EXPECT_EQ(controls, 9);  // label, tab strip, check box, two text boxes, combo, button, grid, plain widget
}

} // namespace

// The adapter places and widens a widget in twips (15 per pixel, ties to
// even) and never gives it a negative width; its height and top stay.
TEST(ControlRowsQt, LeftAndWidthInTwips)
{
    QWidget window;
    auto* txt = new QLineEdit(&window);
    txt->setGeometry(10, 60, 150, 21);
    LayoutControlPtr c = MakeQtLayoutControl(txt);
    // 150 px * 15 = 2250 twips.
    EXPECT_EQ(c->Width(), 2250);
    c->setLeft(300);
    c->setWidth(2550);
    // 300 / 15 = 20 and 2550 / 15 = 170 divide evenly, so no rounding is involved yet.
    EXPECT_EQ(txt->geometry(), QRect(20, 60, 170, 21));
    c->setWidth(2557);   // 170.47 px
    EXPECT_EQ(txt->width(), 170);
    c->setLeft(22);      // 1.47 px
    EXPECT_EQ(txt->x(), 1);
    c->setWidth(-300);
    EXPECT_EQ(txt->width(), 0);
    // Reading back gives the rounded pixel position, not the value that was set: 22 twips became 1
    // px, which reads as 15. Top is still 60 * 15 = 900.
    EXPECT_EQ(c->Left(), 15);
    EXPECT_EQ(c->Top(), 900);
}
