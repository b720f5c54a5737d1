// The analysis settings dialog: key filters, OK with values the data
// component adjusted, Cancel writing the opening values back, the switches.
#include "AnalyseSettingsLogic.h"
#include "MeasurementFixture.h"
#include "MeasurementTexts.h"
#include "frmAnalyseSettings.h"

#include <CvFactory.h>
#include <CvForwarding.h>
#include <MeasurementLibrary.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace measurement;

namespace {

// Needs no fixture: the answer depends only on the box, its text, the selected part, the key and
// the decimal separator.
TEST(AnalyseKeys, FilterPerBox)
{
    const QString sep = QStringLiteral(".");
    struct Case {
        AnalyseBox box;
        const char* text;
        // The part of the text that the key would replace.
        const char* selected;
        char key;
        bool accepted;
    };
    // A separator, a minus or a unit letter may stand in the text once. '.' is refused after "6.5"
    // but accepted when ".5" is selected, since the old separator goes with the selection. In the
    // time box the repeat is caught whatever its case, so 'M' is refused after "1ms".
    const Case cases[] = {
        {AnalyseBox::MaxPeaks, "12", "", '3', true},
        {AnalyseBox::MaxPeaks, "12", "", '.', false},
        {AnalyseBox::MaxPeaks, "12", "", '-', false},
        {AnalyseBox::PeakExcursion, "6", "", '.', true},
        {AnalyseBox::PeakExcursion, "6.5", "", '.', false},
        {AnalyseBox::PeakExcursion, "6.5", ".5", '.', true},
        {AnalyseBox::PeakExcursion, "6", "", '-', false},
        {AnalyseBox::AcceptanceMargin, "6", "", '-', true},
        {AnalyseBox::AcceptanceMargin, "-6", "", '-', false},
        {AnalyseBox::AcceptanceMargin, "-6", "-", '-', true},
        {AnalyseBox::AcceptanceMargin, "-6.1", "", '.', false},
        {AnalyseBox::AcceptanceMargin, "6", "", 'd', false},
        {AnalyseBox::MeasurementTime, "1", "", 'm', true},
        {AnalyseBox::MeasurementTime, "1m", "", 's', true},
        {AnalyseBox::MeasurementTime, "1ms", "", 'M', false},
        {AnalyseBox::MeasurementTime, "1m", "", 'm', false},
        {AnalyseBox::MeasurementTime, "1", "", 'u', true},
        {AnalyseBox::MeasurementTime, "1", "", 'x', false},
        {AnalyseBox::MeasurementTime, "1.5", "", '.', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptAnalyseKey(c.box, c.text, c.selected, QChar(c.key), sep), c.accepted)
            << int(c.box) << " '" << c.text << "' + " << c.key;
    // The micro sign and the Greek small mu look alike and can both come from a keyboard, so each
    // passes just as 'u' does.
    EXPECT_TRUE(AcceptAnalyseKey(AnalyseBox::MeasurementTime, "1", "", QChar(181), sep));
    EXPECT_TRUE(AcceptAnalyseKey(AnalyseBox::MeasurementTime, "1", "", QChar(956), sep));
    // Backspace arrives as a character too and has to pass even in a box that takes digits only.
    EXPECT_TRUE(AcceptAnalyseKey(AnalyseBox::MaxPeaks, "12", "", QChar(8), sep));
    // The accepted separator is the one handed in, not a fixed point.
    EXPECT_TRUE(AcceptAnalyseKey(AnalyseBox::PeakExcursion, "6", "", ',', QStringLiteral(",")));
}

TEST(AnalyseKeys, MaxPeaksRoundsHalfToEven)
{
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. The flag tells whether
    // the number differs from the typed one: "7" leaves it false, and so does an empty text, which
    // gives 0.
    const std::tuple<const char*, int, bool> cases[] = {
        {"2.5", 2, true}, {"3.5", 4, true}, {"7", 7, false}, {"", 0, false}, {"4.2", 4, true}};
    for (const auto& [text, value, changed] : cases) {
        bool c = false;
        EXPECT_EQ(MaxPeaksFromText(text, ".", c), value) << text;
        EXPECT_EQ(c, changed) << text;
    }
}

// The dialog and the tests share one settings object: s belongs to the measurement the dialog is
// bound to, so what OK or Cancel writes can be read through s at once.
class Dialog : public MeasurementFixture {
protected:
    void SetUp() override
    {
        MeasurementFixture::SetUp();
        cvdata::installMeasurementLibrary();
        m = cvdata::NewMeasurement();
        m->setDevice(cvdata::NewReceiver()->Device());
        ASSERT_TRUE(m->LoadScanSetup(QStringLiteral(MEASUREMENT_DEMO_DIR "/Conducted Emission.set")));
        s = m->AnalysisSettings();
        // These values are set before setData because the dialog takes its opening values there,
        // and Cancel is expected to bring back exactly those.
        s->setPeakSearchMode(0);
        s->setMaxPeaks(20);
        s->setPeakExcursion(6);
        s->setAcceptanceMargin(-10);
        s->setAutoPeakSearch(true);
        s->setTuneMeasurementTime(0.1);
        dialog = std::make_unique<frmAnalyseSettings>();
        dialog->setData(m);
        dialog->show();
        // A widget gets the keyboard focus only in an active window, and the commit on leaving a
        // box as well as the focus checks depend on it.
        dialog->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        dialog.reset();
        MeasurementFixture::TearDown();
    }
    // Types into a box the way a user would. Cancel is just a place for the focus to go and is not
    // pressed.
    void enter(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->setText(text);
        // Leaving the box commits it.
        dialog->cmdCancel->setFocus();
        QApplication::processEvents();
    }
    // Builds the expected message line from the dialog's own labels, so the tests hold whatever
    // wording the catalogue has.
    QString line(bool tooSmall, QLabel* label, const QString& kept)
    {
        return AdjustedValueLine(dialog->lblValueTooSmall->text(), dialog->lblValueTooLarge->text(), tooSmall,
                                 label->text(), kept);
    }
    cvdata::CvPtr<cvdata::ICvMeasurement> m;
    cvdata::CvPtr<cvdata::ICvAnalysisSettings> s;
    std::unique_ptr<frmAnalyseSettings> dialog;
};

TEST_F(Dialog, ShowsTheSettingsOnTwoTabs)
{
    EXPECT_EQ(dialog->windowTitle(), ResText(10028));
    EXPECT_EQ(dialog->tbsOptions->count(), 2);
    EXPECT_EQ(dialog->tbsOptions->tabText(0), ResText(14499));
    EXPECT_EQ(dialog->tbsOptions->currentIndex(), 0);
    EXPECT_EQ(dialog->txtMaxPeaks->text(), "20");
    EXPECT_EQ(dialog->txtMaxPeaks->maxLength(), 9);
    EXPECT_EQ(dialog->cmbSearchMode->currentData().toInt(), 0);
    EXPECT_TRUE(dialog->chkAutoPeakSearch->isChecked());
    EXPECT_EQ(dialog->lblValueTooSmall->text(), ResText(14498));
    EXPECT_FALSE(dialog->lblValueTooSmall->isVisible());
    EXPECT_EQ(dialog->chkAutoFinalMeas->text(), "After automatic Peak Search: Switch to &Final Meas if possible");
    EXPECT_EQ(dialog->Tag(), QString());
    // Every caption whole, every label a mnemonic for its box.
    for (QWidget* w : {static_cast<QWidget*>(dialog->lblMaxPeaks), static_cast<QWidget*>(dialog->chkAutoFinalMeas),
                       static_cast<QWidget*>(dialog->chkAutoPeakSearch), static_cast<QWidget*>(dialog->lblTuneToMarkerMode)})
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    // The buddy is what makes the label's mnemonic jump to the box.
    EXPECT_EQ(dialog->lblMaxPeaks->buddy(), dialog->txtMaxPeaks);
    EXPECT_LE(dialog->cmdCancel->geometry().right(), dialog->width());
    // Ctrl+Tab steps through the tabs.
    QTest::keyClick(dialog->txtMaxPeaks, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialog->tbsOptions->currentIndex(), 1);
}

TEST_F(Dialog, ModeOneDisablesPeakExcursionAndTheSwitchesAreCoupled)
{
    dialog->cmbSearchMode->setCurrentIndex(1);
    EXPECT_FALSE(dialog->txtPeakExcursion->isEnabled());
    EXPECT_FALSE(dialog->lblPeakExcursion->isEnabled());
    dialog->cmbSearchMode->setCurrentIndex(0);
    EXPECT_TRUE(dialog->txtPeakExcursion->isEnabled());

    dialog->chkAutoFinalMeas->setChecked(true);
    dialog->chkAutoPeakSearch->setChecked(false);
    EXPECT_FALSE(dialog->chkAutoFinalMeas->isChecked());
    EXPECT_FALSE(dialog->chkAutoFinalMeas->isEnabled());
    // Switching the peak search on again only enables the final measurement box. The tick it lost
    // before does not come back.
    dialog->chkAutoPeakSearch->setChecked(true);
    EXPECT_TRUE(dialog->chkAutoFinalMeas->isEnabled());
    EXPECT_FALSE(dialog->chkAutoFinalMeas->isChecked());
}

TEST_F(Dialog, MaxPeaksRoundsWithABeep)
{
    enter(dialog->txtMaxPeaks, "2.5");
    EXPECT_EQ(dialog->txtMaxPeaks->text(), "2");
    EXPECT_EQ(beeps->count, 1);
    // A whole number needs no rounding, so the beep count stays at 1.
    enter(dialog->txtMaxPeaks, "12");
    EXPECT_EQ(beeps->count, 1);
}

TEST_F(Dialog, OkWithOneAdjustedValue)
{
    // The component does not take 0 and keeps a value of its own. The test reads that value back
    // instead of naming it, so the component's limit can change without breaking the test.
    enter(dialog->txtMaxPeaks, "0");
    dialog->cmdOK_Click();
    ASSERT_EQ(boxes->shown.size(), 1u);
    const int kept = s->MaxPeaks();
    EXPECT_GT(kept, 0);
    EXPECT_EQ(boxes->shown[0].text, line(true, dialog->lblMaxPeaks, QString::number(kept)) + "\n");
    // The label's text has an '&' for its mnemonic, which must not reach the message.
    EXPECT_FALSE(boxes->shown[0].text.contains('&'));
    EXPECT_EQ(boxes->shown[0].title, dialog->windowTitle());
    EXPECT_EQ(dialog->tbsOptions->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), dialog->txtMaxPeaks);
    EXPECT_EQ(dialog->txtMaxPeaks->text(), QString::number(kept));
    // An empty Tag means that the dialog is not finished: an OK with an adjusted value leaves it
    // open for another look.
    EXPECT_EQ(dialog->Tag(), QString());
    // A second OK applies what is shown.
    dialog->cmdOK_Click();
    EXPECT_EQ(dialog->Tag(), "OK");
}

TEST_F(Dialog, OkWithTwoAdjustedValuesAndCancelRestoresAllEight)
{
    // The dialog opens on automatic peak search off, demodulation and
    // tune-to-marker mode on their first entries; the test changes all eight.
    modRegistry::WriteSetting("Measurement Settings", "Auto Final Meas", "False");
    s->setAutoPeakSearch(false);
    // The lists count from 1 and the combo boxes from 0, so Item(1) is the entry at index 0.
    // Choosing index 1 further down is then a real change.
    const int32_t demodulation = m->DemodulationList()->Item(1)->Value().toInt();
    const int32_t tuneMode = m->TuneToMarkerModeList()->Item(1)->Value().toInt();
    s->setTuneDemodulation(demodulation);
    s->setTuneToMarkerMode(tuneMode);
    // Index 1 in the two boxes exists only if each list has at least two entries.
    ASSERT_GE(m->DemodulationList()->Count(), 2);
    ASSERT_GE(m->TuneToMarkerModeList()->Count(), 2);
    // The dialog from SetUp took its opening values before the changes above, so a new one has to
    // replace it.
    dialog = std::make_unique<frmAnalyseSettings>();
    dialog->setData(m);
    dialog->show();
    dialog->activateWindow();
    QApplication::processEvents();
    dialog->cmbSearchMode->setCurrentIndex(1);
    dialog->chkAutoPeakSearch->setChecked(true);
    dialog->chkAutoFinalMeas->setChecked(true);
    dialog->cmbDemodulation->setCurrentIndex(1);
    dialog->cmbTuneToMarkerMode->setCurrentIndex(1);
    // Mode 1 disables the peak excursion box, and a disabled box cannot take the focus. The mode
    // goes back to 0 while 9 is entered and then to 1 again.
    dialog->cmbSearchMode->setCurrentIndex(0);
    enter(dialog->txtPeakExcursion, "9");
    dialog->cmbSearchMode->setCurrentIndex(1);
    enter(dialog->txtAcceptanceMargin, "-3");
    // 5000 peaks and 1000 s are both beyond what the component accepts, which gives the two lines
    // of the message.
    enter(dialog->txtMaxPeaks, "5000");
    enter(dialog->txtMeasurementTime, "1000 s");
    dialog->cmdOK_Click();
    ASSERT_EQ(boxes->shown.size(), 1u);
    const QStringList lines = boxes->shown[0].text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], line(false, dialog->lblMaxPeaks, QString::number(s->MaxPeaks())));
    EXPECT_TRUE(lines[1].startsWith(QString(dialog->lblMeasurementTime->text()).remove('&')));
    // With several adjusted values the dialog goes to the last one: the first line is about the
    // peak count on tab 0, yet tab 1 and the time box are shown.
    EXPECT_EQ(dialog->tbsOptions->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dialog->txtMeasurementTime);
    EXPECT_EQ(modRegistry::ReadSetting("Measurement Settings", "Auto Final Meas", ""), "True");
    // OK applied every value (two of them adjusted).
    EXPECT_EQ(s->PeakSearchMode(), 1);
    EXPECT_NE(s->MaxPeaks(), 20);
    EXPECT_EQ(s->PeakExcursion(), 9);
    EXPECT_EQ(s->AcceptanceMargin(), -3);
    EXPECT_TRUE(s->AutoPeakSearch());
    EXPECT_NE(s->TuneMeasurementTime(), 0.1);
    EXPECT_NE(s->TuneDemodulation(), demodulation);
    EXPECT_NE(s->TuneToMarkerMode(), tuneMode);

    // OK has already written the new values to the settings, so Cancel has to write the opening
    // values back; dropping the edits would not be enough.
    dialog->cmdCancel_Click();
    EXPECT_EQ(dialog->Tag(), "Cancel");
    EXPECT_EQ(s->PeakSearchMode(), 0);
    EXPECT_EQ(s->MaxPeaks(), 20);
    EXPECT_EQ(s->PeakExcursion(), 6);
    EXPECT_EQ(s->AcceptanceMargin(), -10);
    EXPECT_FALSE(s->AutoPeakSearch());
    EXPECT_DOUBLE_EQ(s->TuneMeasurementTime(), 0.1);
    EXPECT_EQ(s->TuneDemodulation(), demodulation);
    EXPECT_EQ(s->TuneToMarkerMode(), tuneMode);
    // The final measurement switch lives in the registry and is not among the eight restored
    // values. It was False before, OK wrote True, and True stays.
    EXPECT_EQ(modRegistry::ReadSetting("Measurement Settings", "Auto Final Meas", ""), "True");
}

TEST_F(Dialog, EnterInTheTimeBoxAppliesIt)
{
    dialog->tbsOptions->setCurrentIndex(1);
    dialog->txtMeasurementTime->setFocus();
    dialog->txtMeasurementTime->selectAll();
    // Sent as key presses so that the box's key filter takes part. The time is stored in seconds,
    // so "2ms" becomes 0.002.
    QTest::keyClicks(dialog->txtMeasurementTime, "2ms");
    QTest::keyClick(dialog->txtMeasurementTime, Qt::Key_Return);
    EXPECT_EQ(dialog->Tag(), "OK");
    EXPECT_NEAR(s->TuneMeasurementTime(), 0.002, 1e-9);
}

TEST_F(Dialog, TheCloseBoxIsCancel)
{
    // Moves the setting from 20 to 33 before the second dialog opens, so the check at the end
    // shows that closing restores what that dialog opened on and not an older value.
    enter(dialog->txtMaxPeaks, "33");
    dialog->cmdOK_Click();
    ASSERT_EQ(s->MaxPeaks(), 33);
    auto again = std::make_unique<frmAnalyseSettings>();
    again->setData(m);
    again->show();
    QApplication::setActiveWindow(again.get());
    again->cmbSearchMode->setCurrentIndex(1);
    // An OK whose value the component adjusted has applied the values and
    // keeps the dialog open; the close box then puts back what it opened on.
    again->txtMaxPeaks->setFocus();
    again->txtMaxPeaks->setText("5000");
    QApplication::processEvents();
    again->cmdOK_Click();
    ASSERT_EQ(boxes->shown.size(), 1u);
    // Without these two checks the test could pass although OK had changed nothing that closing
    // would have to undo.
    ASSERT_EQ(s->PeakSearchMode(), 1);
    ASSERT_NE(s->MaxPeaks(), 33);
    again->close();
    EXPECT_EQ(again->Tag(), "Cancel");
    EXPECT_EQ(s->MaxPeaks(), 33);
    EXPECT_EQ(s->PeakSearchMode(), 0);
}

TEST_F(Dialog, ADemodulationBeyondTheListSelectsTheFirst)
{
    // Value 2 in a list of two (the component keeps the value below 3).
    for (const auto& [count, value] : {std::pair{2, 2}}) {
        // The list holds 0 and 1, so the stored 2 matches no entry. The forwarding measurement
        // hands it out in place of the real list.
        auto list = cvdata::NewList();
        for (int v = 0; v < count; ++v)
            list->Add(v);
        auto fm = std::make_shared<cvdata::testing::ForwardingMeasurement>(m);
        fm->setAnswer("DemodulationList", list);
        s->setTuneDemodulation(value);
        // Makes sure the component has kept the 2; had it adjusted the value, the dialog would not
        // meet the case under test.
        ASSERT_EQ(s->TuneDemodulation(), value);
        frmAnalyseSettings d;
        d.setData(fm);
        EXPECT_EQ(d.cmbDemodulation->currentIndex(), 0) << value;
        d.cmdOK_Click();
        // OK writes the value of the selected entry, so the 2 that had no entry is replaced by the
        // first one's 0.
        EXPECT_EQ(s->TuneDemodulation(), 0);
    }
}

} // namespace
