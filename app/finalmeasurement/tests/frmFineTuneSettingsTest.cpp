// The fine-tune settings dialog on its own: the fallback selections in both
// measurement modes, the preamplifier list that follows the attenuation and
// the preselector, the time box's keys, and OK with a too small time.
#include "WizardFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>

class FineTune : public WizardFixture {
protected:
    std::unique_ptr<frmFineTuneSettings> dialog(int32_t mode)
    {
        auto d = std::make_unique<frmFineTuneSettings>();
        d->setMeasMode(mode);
        d->setData(measurement);
        d->setFrequency(measurement->PeakList()->Item(1)->Frequency());
        d->setPeakListDataIndex(1);
        return d;
    }
    static QList<int> values(const QComboBox* c)
    {
        QList<int> out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemData(i).toInt();
        return out;
    }
};

TEST_F(FineTune, FallbackSelectionsInBothModes)
{
    prepare("Electric Field Strength.set", 1);
    const struct {
        int32_t mode;
        int32_t attenuationFallback;
        bool attenuationAutoListed;
        bool preselectorEnabled;
    } cases[] = {{0, -1, true, false}, {1, 10, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto d = dialog(c.mode);
        EXPECT_EQ(values(d->cmbInputAttenuation).contains(-1), c.attenuationAutoListed);
        EXPECT_EQ(d->cmbPreselector->isEnabled(), c.preselectorEnabled);
        EXPECT_EQ(d->chkKeepSettings[2]->isEnabled(), c.preselectorEnabled);
        d->setInputAttenuation(25);
        EXPECT_EQ(d->InputAttenuation(), c.attenuationFallback);
        d->setPreselectorMode(7);
        EXPECT_EQ(d->PreselectorMode(), 1);
        d->setDemodulation(99);
        EXPECT_EQ(d->Demodulation(), 0);
        d->setFinalDetector(false);
        EXPECT_FALSE(d->FinalDetector());
        EXPECT_EQ(d->cmbFinalDetector->currentText(), modUtility::LoadResText(14430));
    }
}

TEST_F(FineTune, PreampListFollowsAttenuationAndPreselector)
{
    prepare("Electric Field Strength.set", 1);
    auto d = dialog(1);
    d->setInputAttenuation(0);
    d->setPreselectorMode(1);
    d->setPreampMode(1);
    EXPECT_EQ(d->PreampMode(), 1);
    // The user picks 30 dB: the preamplifier is no longer offered, 0 is taken.
    d->cmbInputAttenuation->setCurrentIndex(d->cmbInputAttenuation->findData(30));
    emit d->cmbInputAttenuation->activated(d->cmbInputAttenuation->currentIndex());
    EXPECT_EQ(values(d->cmbPreampSetting), QList<int>{0});
    EXPECT_EQ(d->PreampMode(), 0);
    // Set from the wizard instead, a value not listed stays unselected.
    d->setInputAttenuation(0);
    d->setPreampMode(1);
    d->setInputAttenuation(30);
    EXPECT_EQ(d->cmbPreampSetting->currentIndex(), -1);
    // Without the preselector only "off" is offered.
    d->setInputAttenuation(0);
    d->cmbPreselector->setCurrentIndex(d->cmbPreselector->findData(0));
    emit d->cmbPreselector->activated(d->cmbPreselector->currentIndex());
    EXPECT_EQ(values(d->cmbPreampSetting), QList<int>{0});
}

TEST_F(FineTune, TimeBoxKeysAndCommit)
{
    prepare("Electric Field Strength.set", 1);
    auto d = dialog(0);
    d->show();
    d->setMeasurementTime(0.0015);
    const QString shown = d->txtMeasurementTime->text();
    d->txtMeasurementTime->setFocus();
    QApplication::processEvents();
    d->txtMeasurementTime->selectAll();
    QTest::keyClick(d->txtMeasurementTime, Qt::Key_Period);   // the text holds "." already
    EXPECT_EQ(d->txtMeasurementTime->text(), shown);
    QTest::keyClick(d->txtMeasurementTime, Qt::Key_X);
    EXPECT_EQ(d->txtMeasurementTime->text(), shown);
    QTest::keyClicks(d->txtMeasurementTime, QStringLiteral("7mm"));   // the digit replaces the selection
    EXPECT_EQ(d->txtMeasurementTime->text(), QStringLiteral("7m"));
    QTest::keyClick(d->txtMeasurementTime, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(d->MeasurementTime(), 0.007);
    EXPECT_EQ(d->txtMeasurementTime->text(), units()->FormatValue(0.007, 2, QStringLiteral("s"), false));
    EXPECT_TRUE(d->isVisible());
}

// Tab and Shift+Tab leave the time box and store what it holds.
TEST_F(FineTune, TabLeavesTheTimeBox)
{
    prepare("Electric Field Strength.set", 1);
    auto d = dialog(0);
    d->show();
    QApplication::setActiveWindow(d.get());
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        d->setMeasurementTime(0.0015);
        d->txtMeasurementTime->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), d->txtMeasurementTime);
        d->txtMeasurementTime->setText(QStringLiteral("5m"));
        QTest::keyClick(d->txtMeasurementTime, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        EXPECT_NE(QApplication::focusWidget(), d->txtMeasurementTime);
        EXPECT_DOUBLE_EQ(d->MeasurementTime(), 0.005);
    }
}

TEST_F(FineTune, TimeBelowTheMinimumIsCorrectedOnce)
{
    prepare("Electric Field Strength.set", 1);
    auto d = dialog(0);
    d->setFinalDetector(true);
    d->show();
    d->setMeasurementTime(1e-6);
    const double minimum = d->MinMeasurementTime();
    ASSERT_GT(minimum, 1e-6);
    d->cmdOK->click();
    ASSERT_EQ(boxes->shown.size(), 1u);
    // The message names the minimum the box then holds, at the box's two
    // decimals (the demo's quasi-peak minimum has decimals: rounded to whole
    // seconds it would read otherwise), never less than the minimum.
    const QString shown = d->txtMeasurementTime->text();
    const double named = units()->ParseValue(shown, QStringLiteral("s"));
    EXPECT_GE(named, minimum);
    EXPECT_LT(named, minimum + 0.01);
    EXPECT_NE(shown, units()->FormatValue(minimum, 0, QStringLiteral("s"), false));
    const QString expected = modUtility::LoadResText(14426)
                                 .replace(QLatin1String("%1%"), d->lblMeasurementTime->text().remove(QLatin1Char('&')))
                                 .replace(QLatin1String("%2%"), shown);
    EXPECT_EQ(boxes->shown[0].text, expected + QLatin1Char('\n'));
    EXPECT_EQ(boxes->shown[0].style, corvana::vbExclamation);
    EXPECT_EQ(boxes->shown[0].title, d->windowTitle());
    EXPECT_TRUE(d->Tag().isEmpty());
    EXPECT_TRUE(d->isVisible());
    // The box has the focus again when the user presses OK a second time:
    // the minimum it shows is committed first and must not read as less.
    QApplication::setActiveWindow(d.get());
    d->txtMeasurementTime->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), d->txtMeasurementTime);
    d->cmdOK->click();
    EXPECT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(d->Tag(), QStringLiteral("OK"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_DOUBLE_EQ(d->MeasurementTime(), named);
}

// The message names the minimum at the box's precision, rounded up: typing
// the value it names (as a user reads it, blank and all) and pressing OK is
// accepted, and the time taken is the one the box shows.
TEST_F(FineTune, TheMinimumTheMessageNamesIsAccepted)
{
    prepare("Electric Field Strength.set", 1);
    auto d = dialog(0);
    d->setFinalDetector(true);
    d->show();
    QApplication::setActiveWindow(d.get());
    d->setMeasurementTime(1e-6);
    const double minimum = d->MinMeasurementTime();
    // The demo's quasi-peak minimum lies between two values of the box's
    // precision: rounded to the nearest it would read below the minimum.
    const QString nearest = units()->FormatValue(minimum, 2, QStringLiteral("s"), false);
    ASSERT_LT(units()->ParseValue(nearest, QStringLiteral("s")), minimum) << nearest.toStdString();

    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    ASSERT_EQ(boxes->shown.size(), 1u);
    const QString message = boxes->shown[0].text.trimmed();
    const QString named = message.mid(message.lastIndexOf(QStringLiteral("is ")) + 3);
    EXPECT_EQ(d->txtMeasurementTime->text().toStdString(), named.toStdString());
    EXPECT_GE(units()->ParseValue(named, QStringLiteral("s")), minimum) << named.toStdString();

    d->txtMeasurementTime->setFocus();
    QApplication::processEvents();
    d->txtMeasurementTime->selectAll();
    QTest::keyClicks(d->txtMeasurementTime, named);
    QTest::keyClick(d->txtMeasurementTime, Qt::Key_Return);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(boxes->shown.size(), 1u) << boxes->shown.back().text.toStdString();
    EXPECT_EQ(d->Tag(), QStringLiteral("OK"));
    EXPECT_DOUBLE_EQ(d->MeasurementTime(), units()->ParseValue(named, QStringLiteral("s")));
}
