// The editors' geometry on fake controls: the row passes of both styles,
// the content width and its cap, the snapped and default sizes, the grid
// height and the tab strip's width loop.
#include "EditorLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace tables;

namespace {

struct Fake : ILayoutControl {
    Fake(QString n, ControlKind k, int top, int left, int width = 1000) : name(n), kind(k), top(top), left(left), width(width) {}
    ControlKind Kind() const override { return kind; }
    QString Name() const override { return name; }
    bool Enabled() const override { return true; }
    QString ContainerName() const override { return QStringLiteral("fraScroll"); }
    int ContainerIndex() const override { return -1; }
    int Top() const override { return top; }
    void setTop(int t) override { top = t; }
    int Left() const override { return left; }
    void setLeft(int l) override
    {
        if (refuse)
            throw std::runtime_error("refused");
        left = l;
    }
    int Width() const override { return width; }
    void setWidth(int w) override { width = w; }
    int Height() const override { return 300; }
    void setHeight(int) override {}
    void setBackColor(const QColor& c) override { back = c; }
    QString name;
    ControlKind kind;
    int top, left, width;
    bool refuse = false;
    QColor back;
};

struct Form {
    std::map<QString, std::shared_ptr<Fake>> c;
    ControlLayout layout;
    explicit Form(std::vector<std::shared_ptr<Fake>> controls)
    {
        std::vector<LayoutControlPtr> all;
        for (auto& f : controls) {
            c[f->name] = f;
            all.push_back(f);
        }
        layout = modUtility::BuildControlLayout(all);
    }
    std::pair<int, int> at(const QString& n) { return {c[n]->left, c[n]->width}; }
};

Form limitLineForm()
{
    return Form({std::make_shared<Fake>("lblTitle", ControlKind::Label, 120, 300),
                 std::make_shared<Fake>("txtTitle", ControlKind::TextBox, 420, 300),
                 std::make_shared<Fake>("lblUnit", ControlKind::Label, 800, 300),
                 std::make_shared<Fake>("lblInterpolation", ControlKind::Label, 800, 3000),
                 std::make_shared<Fake>("cmbUnit", ControlKind::ComboBox, 1100, 300),
                 std::make_shared<Fake>("chkBreak", ControlKind::CheckBox, 1100, 3000),
                 std::make_shared<Fake>("btnFile", ControlKind::CommandButton, 1100, 6000, 375),
                 std::make_shared<Fake>("gexLimitLine", ControlKind::Grid, 1500, 300)});
}

} // namespace

TEST(EditorLayout, ContentWidthRoundsToEvenAndStopsAt9120)
{
    struct Case {
        double inner;
        RowStyle style;
        int content;
    } cases[] = {
        {6300, RowStyle::PointTable, 6000}, {6600, RowStyle::ScanSetup, 6000},
        {6300.5, RowStyle::PointTable, 6000}, {6301.5, RowStyle::PointTable, 6002},
        {9420, RowStyle::PointTable, 9120}, {20000, RowStyle::PointTable, 9120}, {20000, RowStyle::ScanSetup, 9120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentWidth(c.inner, c.style), c.content) << c.inner;
    EXPECT_EQ(ColumnWidth(6000, 1), 6000);
    EXPECT_EQ(ColumnWidth(6000, 2), 2850);
    EXPECT_EQ(ColumnWidth(6001, 2), 2850);   // 2850.5 to even
    EXPECT_EQ(ColumnWidth(6003, 2), 2852);   // 2851.5 to even
    EXPECT_EQ(ColumnWidth(6000, 3), 1800);
}

// One control spans 300 to the content width; two share it with 600
// between them (point tables) or 300 (scan setup, controls as wide as
// their column); buttons stay at the right edge.
TEST(EditorLayout, RowPassOfBothStyles)
{
    Form f = limitLineForm();
    RowPass(f.layout, 6000, RowStyle::PointTable, QColor(Qt::red));
    EXPECT_EQ(f.at("txtTitle"), std::make_pair(300, 5700));
    EXPECT_EQ(f.at("gexLimitLine"), std::make_pair(300, 5700));
    EXPECT_EQ(f.at("lblUnit"), std::make_pair(300, 2550));
    EXPECT_EQ(f.at("lblInterpolation"), std::make_pair(3450, 2550));
    // Three in a row: column 1800.
    EXPECT_EQ(f.at("cmbUnit"), std::make_pair(300, 1500));
    EXPECT_EQ(f.at("chkBreak"), std::make_pair(2400, 1500));
    EXPECT_EQ(f.c["chkBreak"]->back, QColor(Qt::red));
    EXPECT_EQ(f.at("btnFile"), std::make_pair(6000 - 375, 375));

    Form s = limitLineForm();
    RowPass(s.layout, 6000, RowStyle::ScanSetup, QColor(Qt::red));
    EXPECT_EQ(s.at("txtTitle"), std::make_pair(300, 6000));
    EXPECT_EQ(s.at("lblUnit"), std::make_pair(300, 2850));
    EXPECT_EQ(s.at("lblInterpolation"), std::make_pair(3450, 2850));
    EXPECT_EQ(s.at("btnFile"), std::make_pair(6000 - 375 + 300, 375));
}

// A control that refuses a value keeps its old one; the pass goes on, and
// the hook sees every control.
TEST(EditorLayout, RefusingControlDoesNotStopThePass)
{
    Form f = limitLineForm();
    f.c["lblUnit"]->refuse = true;
    QStringList seen;
    RowPass(f.layout, 6000, RowStyle::PointTable, QColor(), [&](ILayoutControl& c) { seen << c.Name(); });
    EXPECT_EQ(f.c["lblUnit"]->left, 300);
    EXPECT_EQ(f.at("lblInterpolation"), std::make_pair(3450, 2550));
    EXPECT_EQ(seen.size(), 8);
}

TEST(EditorLayout, SizesAndGridHeight)
{
    EXPECT_EQ(SnapToMinimum({3000, 9000}), QSize(5745, 9000));
    EXPECT_EQ(SnapToMinimum({8000, 2000}), QSize(8000, 5235));
    EXPECT_EQ(DefaultSize({8000, 4000}), QSize(8000, 4000));
    EXPECT_EQ(DefaultSize({12000, 9000}), QSize(9420, 5235));
    EXPECT_EQ(DefaultSize({-15, -30}), QSize(0, 0));
    EXPECT_EQ(GridHeight(5235, 1500), 2985);
    EXPECT_EQ(GridHeight(1000, 1500), 0);
}

// The fixed tab width: the strip's width shared out, lowered by 15 until the
// fourth tab stands on the first one's line, never below 300.
TEST(EditorLayout, TabWidthLoopAndMask)
{
    EXPECT_EQ(FitTabWidth(8000, 4, [](int) { return true; }), 2000);
    EXPECT_EQ(FitTabWidth(8000, 4, [](int w) { return w <= 1955; }), 1955);
    EXPECT_EQ(FitTabWidth(8000, 4, [](int) { return false; }), 305);
    EXPECT_EQ(FitTabWidth(600, 4, [](int) { return false; }), 300);
    // Int((2000 - 7.5) / 15) * 15 + 45 = 2025 per tab.
    EXPECT_EQ(MaskLeft(300, 4, 2000), 300 + 4 * 2025 + 15);
}
