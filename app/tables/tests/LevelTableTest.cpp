// The limit line and transducer factor windows: binding, the unit and
// interpolation combos, the title box and Shift Level.
#include "frmLimitLine.h"
#include "frmTransFactor.h"
#include "TablesFixture.h"

#include <CorvanaError.h>
#include <GridWidget.h>
#include <modEnumTexts.h>
#include <modUtilityHelpers.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cmath>

using namespace tables;
using namespace tables::testing;

namespace {

class LevelTableTest : public TablesTest {
protected:
    void TearDown() override
    {
        modUtility::SetTimerClockForTests({});
        TablesTest::TearDown();
    }
    cvdata::CvPtr<cvdata::ICvLimitLine> limitLine(std::initializer_list<std::pair<double, double>> points)
    {
        auto d = cvdata::NewLimitLine();
        d->setTitle("EN 55032");
        d->setUnit(cvdata::unit::dBuV);
        for (auto [f, v] : points)
            d->Points()->Add(f, v);
        return d;
    }
    QString cell(frmLimitLine& w, long row, int col) { return w.Grid()->GetRowData(row).Value(col).toString(); }
    docwindow::MainWindowDouble main;
};

} // namespace

TEST_F(LevelTableTest, BindingFillsHeaderAndGrid)
{
    frmLimitLineMDI w(main);
    ASSERT_FALSE(w.LoadFailed()) << w.LoadError().toStdString();
    EXPECT_EQ(w.cmbUnit()->count(), 0);
    EXPECT_EQ(w.cmbInterpolation()->count(), 2);
    auto d = limitLine({{150e3, 66}, {500e3, 56}});
    ASSERT_TRUE(d->Save(path("Class B.lim")));
    w.setData(d);
    EXPECT_EQ(d->AttachCount(), 1);
    EXPECT_EQ(w.txtTitle()->text(), "EN 55032");
    EXPECT_EQ(w.cmbUnit()->count(), d->AllowedUnits()->Count());
    EXPECT_EQ(w.cmbUnit()->currentData().toInt(), cvdata::unit::dBuV);
    EXPECT_EQ(w.cmbInterpolation()->currentIndex(), 0);
    EXPECT_EQ(w.Grid()->ItemCount(), 2);
    EXPECT_EQ(cell(w, 2, 2), w.Units()->FormatValue(56, 2, modUtility::GetUnitText(cvdata::unit::dBuV), false));
    // Binding changes nothing in the document; the window is named after its file.
    EXPECT_FALSE(d->Modified());
    EXPECT_TRUE(w.windowTitle().endsWith(" - Class B"));
    EXPECT_EQ(w.property("tag").toString(), path("Class B.lim"));
}

// A new unit shows the same numbers with the new unit's name; the
// interpolation goes in at once.
TEST_F(LevelTableTest, UnitAndInterpolationChoices)
{
    frmLimitLineMDI w(main);
    auto d = limitLine({{150e3, 66}});
    w.setData(d);
    const int dBm = modUtility::GetComboIndexByItemData(w.cmbUnit(), cvdata::unit::dBm);
    ASSERT_GE(dBm, 0);
    w.cmbUnit()->setCurrentIndex(dBm);
    EXPECT_EQ(d->Unit(), cvdata::unit::dBm);
    EXPECT_DOUBLE_EQ(d->Points()->Item(1)->Value(), 66);
    EXPECT_EQ(cell(w, 1, 2), w.Units()->FormatValue(66, 2, modUtility::GetUnitText(cvdata::unit::dBm), false));
    w.cmbInterpolation()->setCurrentIndex(1);
    EXPECT_EQ(d->Interpolation(), 1);
}

// A title with a refused character: two beeps 0.2 s apart, the stored title
// back; Enter stores a good one and selects it again.
TEST_F(LevelTableTest, TitleBox)
{
    frmTransFactorMDI w(main);
    auto d = cvdata::NewTransducerFactor();
    d->setTitle("Antenna");
    w.setData(d);
    double now = 1000;
    std::vector<double> beepTimes;
    modUtility::SetTimerClockForTests([&] { return now += 0.05; });
    struct TimedBeeps : corvana::IBeepService {
        std::function<void()> f;
        void beep() override { f(); }
    };
    auto timed = std::make_shared<TimedBeeps>();
    timed->f = [&] { beepTimes.push_back(now); };
    corvana::setBeepService(timed);

    for (const char* bad : {"A,B", "x|y", "a\\b", "c/d", "e>f", "g<h", "i?j", "k*l", "m]n", "o[p", "q=r", "s;t", "u+v"}) {
        beepTimes.clear();
        w.txtTitle()->setText(bad);
        w.txtTitle_LostFocus();
        EXPECT_EQ(d->Title(), "Antenna") << bad;
        EXPECT_EQ(w.txtTitle()->text(), "Antenna");
        EXPECT_EQ(w.txtTitle()->selectedText(), "Antenna");
        ASSERT_EQ(beepTimes.size(), 2u) << bad;
        EXPECT_GT(beepTimes[1] - beepTimes[0], 0.2);
    }
    beepTimes.clear();
    w.show();
    w.txtTitle()->setText(" Antenna (new) ");
    QTest::keyClick(w.txtTitle(), Qt::Key_Return);
    EXPECT_EQ(d->Title(), " Antenna (new) ");
    EXPECT_EQ(w.txtTitle()->selectedText(), " Antenna (new) ");
    EXPECT_EQ(w.txtTitle()->text(), " Antenna (new) ");
    EXPECT_TRUE(beepTimes.empty());
}

// Shift Level: every level moves by the answer (read in the system's
// format); points without level stay without; "abc" only tells; an empty
// answer does nothing.
TEST_F(LevelTableTest, ShiftLevel)
{
    frmLimitLineMDI w(main);
    auto d = limitLine({{150e3, 66}, {500e3, 56}, {5e6, 60}});
    d->Points()->Item(2)->setValue(w.Units()->UndefinedValue());
    w.setData(d);
    struct Case {
        std::optional<QString> answer;
        double first;
        int boxes;
    } cases[] = {
        {QLocale::system().toString(-3.5), 62.5, 0},
        {QStringLiteral("0"), 62.5, 0},
        {QStringLiteral("abc"), 62.5, 1},
        {QStringLiteral(""), 62.5, 0},
        {std::nullopt, 62.5, 0},
        {QStringLiteral("10"), 72.5, 0},
    };
    for (const Case& c : cases) {
        boxes->shown.clear();
        inputs->answers.push_back(c.answer);
        w.ShiftLevel();
        EXPECT_DOUBLE_EQ(d->Points()->Item(1)->Value(), c.first) << c.answer.value_or("(cancel)").toStdString();
        EXPECT_EQ(d->Points()->Item(2)->Value(), w.Units()->UndefinedValue());
        ASSERT_EQ(static_cast<int>(boxes->shown.size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes->shown[0].text, modUtility::LoadResText(13661));
        }
    }
    EXPECT_EQ(inputs->shown.back().prompt, modUtility::LoadResText(13660));
    EXPECT_EQ(inputs->shown.back().title, modUtility::LoadResText(10032));
    EXPECT_DOUBLE_EQ(d->Points()->Item(3)->Value(), 66.5);

    // An empty list: nothing to shift, nothing fails.
    frmLimitLineMDI e(main);
    e.setData(cvdata::NewLimitLine());
    inputs->answers.push_back(QStringLiteral("-3"));
    e.ShiftLevel();
    EXPECT_EQ(e.Grid()->ItemCount(), 0);
}

// Each level table starts on a new, empty document of its kind and binds
// only that kind: another kind is a type mismatch named after the window,
// and the window keeps what it had.
TEST_F(LevelTableTest, OwnKindOnly)
{
    const auto check = [](auto& window, auto own, cvdata::CvPtr<cvdata::ICvDocument> other, const char* source) {
        const auto first = std::dynamic_pointer_cast<typename decltype(own)::element_type>(window.Data());
        ASSERT_NE(first, nullptr) << source;
        EXPECT_EQ(first->Title(), "");
        EXPECT_EQ(first->Interpolation(), 0);
        EXPECT_EQ(first->Points()->Count(), 0);
        try {
            window.setData(other);
            ADD_FAILURE() << source << " took a document of another kind";
        } catch (const corvana::CorvanaError& e) {
            EXPECT_EQ(e.number(), 13);
            EXPECT_EQ(e.source(), source);
        }
        EXPECT_EQ(window.Data(), first);
        EXPECT_EQ(other->AttachCount(), 0);
    };
    frmLimitLine limit(main);
    check(limit, cvdata::CvPtr<cvdata::ICvLimitLine>(), cvdata::NewTransducerFactor(), "frmLimitLine");
    frmTransFactorMDI factor(main);
    check(factor, cvdata::CvPtr<cvdata::ICvTransducerFactor>(), cvdata::NewLimitLine(), "frmTransFactor");
}

// The interpolation box says what the limit line does between its points:
// the demo lines (mode 0) read "Logarithmic" and their level between two
// points follows the logarithm of the frequency; the user's choice of
// "Linear" makes it follow the frequency, and both survive a save.
TEST_F(LevelTableTest, InterpolationLabelsSayWhatTheLineDoes)
{
    frmLimitLineMDI w(main);
    auto d = cvdata::NewLimitLine();
    ASSERT_TRUE(d->Load(demo("EN 55032 Class B QP.lim")));
    ASSERT_EQ(d->Interpolation(), 0);
    w.setData(d);
    w.show();
    w.Activated();
    QComboBox* box = w.cmbInterpolation();
    EXPECT_EQ(box->itemText(0), "Logarithmic");
    EXPECT_EQ(box->itemText(1), "Linear");
    EXPECT_EQ(box->currentText(), "Logarithmic");
    // EN 55032 class B QP falls from 66 dB at 150 kHz to 56 dB at 500 kHz.
    const double logf = 66 - 10 * std::log10(300e3 / 150e3) / std::log10(500e3 / 150e3);
    const double linf = 66 - 10 * (300e3 - 150e3) / (500e3 - 150e3);
    EXPECT_NEAR(d->LevelAt(300e3), logf, 1e-6);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentText(), "Linear");
    EXPECT_EQ(d->Interpolation(), 1);
    EXPECT_NEAR(d->LevelAt(300e3), linf, 1e-6);
    ASSERT_TRUE(d->Save(path("Linear.lim")));
    auto reopened = cvdata::NewLimitLine();
    ASSERT_TRUE(reopened->Load(path("Linear.lim")));
    EXPECT_EQ(reopened->Interpolation(), 1);
    EXPECT_NEAR(reopened->LevelAt(300e3), linf, 1e-6);
}
