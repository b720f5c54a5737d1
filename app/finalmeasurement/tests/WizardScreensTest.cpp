// Every page of the wizard and its settings dialog on real data: no text is
// cut off (a label's or button's text needs no more room than it has), and
// the level bars show a reading.  With CORVANA_SCREENSHOT_DIR set, each page
// is saved there as a picture to look at.
#include "WizardFixture.h"

#include <GridWidget.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace finalmeasurement;

namespace {

// The texts of a window that do not fit their controls.
// `covered`: a part that a page lies over.
QStringList clipped(QWidget* window, QWidget* covered = nullptr)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show with its window, so the check does not
        // depend on the window being on screen. A control whose left edge lies left of the window
        // is passed over.
        if (!w->isVisibleTo(window) || w->mapTo(window, QPoint(0, 0)).x() < 0)
            continue;
        if (covered && (w == covered || covered->isAncestorOf(w)))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            // A wrapped label has its width fixed, so its height decides; a single-line label is
            // judged by width, with one pixel of tolerance.
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->sizeHint().width() <= label->width() + 1;
            if (!fits)
                out << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            QString text = button->text();
            // The ampersand marks the shortcut key and is not drawn as a character, so it must not
            // count in the width.
            text.remove(QLatin1Char('&'));
            if (text.isEmpty())
                continue;
            // Part of the width is not for text: a push button 80 pixels wide leaves 72, a check
            // box or radio button of that width 58. A text of exactly that width still fits.
            const int room = qobject_cast<QPushButton*>(w) ? button->width() - 8 : button->width() - 22;
            if (button->fontMetrics().horizontalAdvance(text) > room)
                out << text;
        }
    }
    return out;
}

void save(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("CORVANA_SCREENSHOT_DIR");
    // The folder must exist already, since saving does not create it.
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class Screens : public WizardFixture {};

TEST_F(Screens, EveryPageShowsItsTextsWhole)
{
    for (const char* setup : {"Electric Field Strength.set", "Conducted Emission.set"}) {
        SCOPED_TRACE(setup);
        // Two entries are needed: after the first is measured, the second still leads from page 4
        // back to tuning.
        prepare(setup, 2);
        // Configuration 0 leads from page 2 to the tuning page while an entry is unmeasured;
        // configuration 1 would go straight to page 4.
        SetWizardConfiguration(0);
        SetWizardSelection(0);
        SetAddComments(true);
        SetShowComplete(true);
        SetSkipIntro(false);
        open();
        const bool lisn = measurement->IsLisnMeasurement();
        int tunes = 0;
        // The hook refers to locals of this pass, so the measurement must be released before the
        // pass ends. Its 20 ms run the event loop, which lets the step timer fire during tuning.
        measurement->beforeTune = [&](double) {
            ++tunes;
            spendWallTime(20);
        };
        // "Electric Field Strength.set" gives "Electric-page", so its first picture is
        // Electric-page0.png.
        const QString prefix = QString::fromLatin1(setup).section(QLatin1Char(' '), 0, 0) + QStringLiteral("-page");
        QMap<int, QStringList> cut;
        bool barsDrawn = false;
        // Returns an action for one page; the steps call it at once, before the click that leaves
        // the page.
        const auto look = [&](int page) {
            return [&, page] {
                cut[page] = clipped(wizard.get(), page == 0 ? wizard->picBanner : nullptr);
                save(wizard.get(), prefix + QString::number(page));
            };
        };
        run({{settled(pgIntro), [&] { look(0)(); wizard->cmdNav[navNext]->click(); }},
             {settled(pgSelect), [&] { look(1)(); wizard->cmdNav[navNext]->click(); }},
             {settled(pgConfigure), [&] { look(2)(); wizard->cmdNav[navNext]->click(); }},
             {[&] { return wizard->Step() == pgTune && tunes >= 5; }, [&] {
                  look(3)();
                  // The hook counts before it forwards, so at the fifth count earlier tuning calls
                  // have already gone through to the receiver.
                  barsDrawn = wizard->picPrescanDetector->drawn();
                  wizard->cmdSettings->click();
              }},
             {[&] { return wizard->FineTuneSettings() && wizard->FineTuneSettings()->isVisible(); }, [&] {
                  // Key 6 stands for the settings dialog, as 5 is the number of the complete page.
                  cut[6] = clipped(wizard->FineTuneSettings());
                  save(wizard->FineTuneSettings(), QStringLiteral("settings"));
                  wizard->FineTuneSettings()->cmdCancel->click();
              }},
             {[&] { return wizard->Step() == pgTune && !wizard->FineTuneSettings()->isVisible(); },
              [&] { wizard->cmdNav[navNext]->click(); }},
             // Without comments (a LISN measurement) the wizard goes on by
             // itself a second after the rows are measured.
             {[&] { return measured() && (lisn || !wizard->Busy()); }, [&] {
                  if (!lisn)
                      wizard->gexReadings[1]->setValue(3, QStringLiteral("near the cable"));
                  look(4)();
                  // Back leads from page 4 to tuning. A LISN measurement gets there by itself
                  // through the unmeasured second entry, so both cases meet in the next step.
                  if (!lisn)
                      wizard->cmdNav[navBack]->click();
              }},
             {[&] { return wizard->Step() == pgTune && wizard->Busy(); }, [&] { wizard->cmdNav[navCancel]->click(); }}});
        for (auto it = cut.begin(); it != cut.end(); ++it)
            EXPECT_TRUE(it.value().isEmpty()) << "page " << it.key() << ": " << it.value().join(QStringLiteral(" | ")).toStdString();
        // Pages 0 to 4 and the dialog make six keys; a look that never ran would be missing here.
        EXPECT_EQ(cut.size(), 6);
        EXPECT_TRUE(barsDrawn);

        // The complete page.
        wizard.reset();
        // The entries get 41 and 42, so none is incomplete and page 4 is followed by page 5.
        measureAllEntries();
        open();
        QStringList completeCut;
        run({{settled(pgIntro), [&] { wizard->cmdNav[navNext]->click(); }},
             {settled(pgSelect), [&] {
                  wizard->optSelect[1]->setChecked(true);
                  wizard->cmdNav[navNext]->click();
              }},
             {settled(pgConfigure), [&] {
                  wizard->optMode[1]->setChecked(true);
                  wizard->cmdNav[navNext]->click();
              }},
             // With comments Next is the user's; without, the wizard's own.
             {[&] { return (measured() && !wizard->Busy()) || wizard->Step() == pgComplete; }, [&] {
                  // The action runs in a later event than its condition, and page 5 also meets
                  // that condition, so the page is checked again before Next is pressed.
                  if (wizard->Step() == pgResult)
                      wizard->cmdNav[navNext]->click();
              }},
             {[&] { return wizard->Step() == pgComplete && wizard->cmdNav[navFinish]->isEnabled(); }, [&] {
                  completeCut = clipped(wizard.get(), wizard->picBanner);
                  save(wizard.get(), prefix + QStringLiteral("5"));
                  wizard->cmdNav[navFinish]->click();
              }}});
        EXPECT_TRUE(completeCut.isEmpty()) << completeCut.join(QStringLiteral(" | ")).toStdString();
        wizard.reset();
        // The refresher is taken off while the measurement is still held; TearDown then finds no
        // measurement and does not repeat it.
        measurement->real()->Unadvise(&refresher);
        measurement.reset();
        // prepare adds three columns each time; without this the second setup would have six.
        peakList.Columns().Clear();
    }
}
