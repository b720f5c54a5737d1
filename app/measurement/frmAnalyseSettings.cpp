/*
 * Lets the user edit a measurement's peak search and marker tuning settings in a dialog with two
 * tabs. setData has to come before OK: it loads the settings into m_work, keeps a copy in
 * m_initial and fills the controls, whose handlers then keep m_work up to date. OK writes m_work
 * to the measurement, reads back what it kept and closes only if nothing was adjusted. Cancel,
 * Escape and the close box write m_initial back. The switch to the final measurement is kept in
 * the registry instead, and the "tag" property tells the caller how the dialog ended.
 */
#include "frmAnalyseSettings.h"

#include "AnalyseSettingsLogic.h"
#include "MeasurementLogic.h"
#include "MessageBoxService.h"
#include "UserServices.h"

#include <CvFactory.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modUtilityHelpers.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

using namespace measurement;

namespace {

// Holds the function that RunModal calls in place of exec(). It is empty until SetRunnerForTests
// fills it, and every dialog shares it.
std::function<void(frmAnalyseSettings&)>& runner()
{
    static std::function<void(frmAnalyseSettings&)> r;
    return r;
}

// At 96 dpi a pixel is 15 twips (1440 per inch). The division drops the remainder: 5300 twips give
// 353 pixels.
int px(int twips)
{
    return twips / 15;
}

// controlTop is the top of the control the caption belongs to, in twips; the caption sits just
// above it. For 420 the control starts at pixel 28, and the label covers 10 to 27. A tag of 0 sets
// no text id.
QLabel* label(QWidget* page, const char* name, int tag, const QString& caption, int controlTop)
{
    auto* l = new QLabel(caption, page);
    l->setObjectName(QString::fromLatin1(name));
    if (tag)
        l->setProperty("tag", QString::number(tag));
    l->setGeometry(px(180), px(controlTop) - 18, px(5300), 17);
    return l;
}

// The limit of 9 characters holds for setText as well as for typing, so a formatted value with its
// unit has to fit into it or its end is cut off.
QLineEdit* box(QWidget* page, const char* name, int top)
{
    auto* b = new QLineEdit(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setMaxLength(9);
    b->setGeometry(px(180), px(top), px(5300), 22);
    return b;
}

QComboBox* combo(QWidget* page, const char* name, int top, int width)
{
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(px(180), px(top), px(width), 22);
    return c;
}

// Section and key of the one option stored in the registry; setData reads it and cmdOK_Click
// writes it under the same names.
const QString kSettings = QStringLiteral("Measurement Settings");
const QString kAutoFinal = QStringLiteral("Auto Final Meas");

} // namespace

// Builds the controls and connects them, but fills in no settings; that is left to setData. The
// steps at the end depend on their order: FitTexts measures the captions, so the texts must be
// loaded first, and the dialog is centred last because FitTexts may widen it.
frmAnalyseSettings::frmAnalyseSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAnalyseSettings"));
    setWindowTitle(tr("Options"));
    setFixedSize(px(6150), px(5280) + 10);
    m_units = cvdata::NewUnits();

    tbsOptions = new QTabWidget(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions->setGeometry(8, 6, px(6150) - 16, px(480 + 4140) + 6);
    // The pages are created without a parent because addTab makes the tab widget their owner.
    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("picOptions(0)"));
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("picOptions(1)"));
    tbsOptions->addTab(page0, tr("&Peak Search"));
    tbsOptions->addTab(page1, tr("Tune to Mar&ker"));
    // Tabs are not widgets and cannot carry a "tag" property, so their text ids go into the tab
    // data.
    tbsOptions->tabBar()->setTabData(0, QStringLiteral("14499"));
    tbsOptions->tabBar()->setTabData(1, QStringLiteral("14500"));

    lblPeakSearchMode = label(page0, "lblPeakSearchMode", 14490, tr("Peak &Search Mode"), 420);
    cmbSearchMode = combo(page0, "cmbSearchMode", 420, 5300);
    // The buddy makes the label's Alt shortcut move the focus to the control; the other captions
    // work the same way.
    lblPeakSearchMode->setBuddy(cmbSearchMode);
    lblMaxPeaks = label(page0, "lblMaxPeaks", 14491, tr("Maximum &Number of Peaks or Sub-ranges"), 1080);
    txtMaxPeaks = box(page0, "txtMaxPeaks", 1080);
    lblMaxPeaks->setBuddy(txtMaxPeaks);
    lblPeakExcursion = label(page0, "lblPeakExcursion", 14492, tr("Peak &Excursion"), 1740);
    txtPeakExcursion = box(page0, "txtPeakExcursion", 1740);
    lblPeakExcursion->setBuddy(txtPeakExcursion);
    lblAcceptanceMargin = label(page0, "lblAcceptanceMargin", 14493, tr("Acceptance &Margin"), 2400);
    txtAcceptanceMargin = box(page0, "txtAcceptanceMargin", 2400);
    lblAcceptanceMargin->setBuddy(txtAcceptanceMargin);
    chkAutoPeakSearch = new QCheckBox(tr("&Automatic Peak Search after Prescan"), page0);
    chkAutoPeakSearch->setObjectName(QStringLiteral("chkAutoPeakSearch"));
    chkAutoPeakSearch->setProperty("tag", QStringLiteral("14494"));
    chkAutoPeakSearch->setGeometry(px(180), px(2940), px(5300), 22);
    chkAutoFinalMeas = new QCheckBox(QStringLiteral("After automatic Peak Search: Switch to &Final Meas if possible"), page0);
    chkAutoFinalMeas->setObjectName(QStringLiteral("chkAutoFinalMeas"));
    chkAutoFinalMeas->setGeometry(px(420), px(3360), px(5300) - px(240), 22);
    // This label and the next stay hidden. They only hold the two sentences that cmdOK_Click
    // builds its message from, loaded by text id like the visible captions.
    lblValueTooSmall = new QLabel(page0);
    lblValueTooSmall->setObjectName(QStringLiteral("lblValueTooSmall"));
    lblValueTooSmall->setProperty("tag", QStringLiteral("14498"));
    lblValueTooSmall->hide();
    lblValueTooLarge = new QLabel(page0);
    lblValueTooLarge->setObjectName(QStringLiteral("lblValueTooLarge"));
    lblValueTooLarge->setProperty("tag", QStringLiteral("14497"));
    lblValueTooLarge->hide();

    lblMeasurementTime = label(page1, "lblMeasurementTime", 14501, tr("Measurement &Time"), 420);
    txtMeasurementTime = box(page1, "txtMeasurementTime", 420);
    lblMeasurementTime->setBuddy(txtMeasurementTime);
    lblDemodulation = label(page1, "lblDemodulation", 14502, tr("&Demodulation"), 1080);
    cmbDemodulation = combo(page1, "cmbDemodulation", 1080, 5295);
    lblDemodulation->setBuddy(cmbDemodulation);
    lblTuneToMarkerMode = label(page1, "lblTuneToMarkerMode", 14503, tr("Label1"), 1740);
    cmbTuneToMarkerMode = combo(page1, "cmbTuneToMarkerMode", 1740, 5295);
    lblTuneToMarkerMode->setBuddy(cmbTuneToMarkerMode);

    cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setProperty("tag", QStringLiteral("14496"));
    cmdOK->setGeometry(px(3690), px(4815), px(1095), px(375));
    // Return presses OK, even while Cancel has the focus, since Cancel is not an auto-default
    // button. Return in an edit box does not move the focus, which is why cmdOK_Click commits the
    // focused box itself.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setProperty("tag", QStringLiteral("14495"));
    cmdCancel->setGeometry(px(4920), px(4815), px(1095), px(375));
    cmdCancel->setAutoDefault(false);

    // The filter selects, checks and commits the text of these four boxes. eventFilter relies on
    // this list: it takes a box that is none of the first three for the measurement time.
    for (QLineEdit* b : {txtMaxPeaks, txtPeakExcursion, txtAcceptanceMargin, txtMeasurementTime})
        b->installEventFilter(this);

    // Clearing the list or selecting -1 reports a negative index, which must not reach m_work: the
    // missing item data would read as mode 0. The peak excursion can be edited in mode 0 only.
    connect(cmbSearchMode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i < 0)
            return;
        m_work.searchMode = cmbSearchMode->itemData(i).toInt();
        lblPeakExcursion->setEnabled(m_work.searchMode == 0);
        txtPeakExcursion->setEnabled(m_work.searchMode == 0);
    });
    // activated also fires when the user picks the entry already shown, where currentIndexChanged
    // stays silent.
    connect(cmbDemodulation, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { m_work.demodulation = cmbDemodulation->itemData(i).toInt(); });
    connect(cmbDemodulation, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i >= 0)
            m_work.demodulation = cmbDemodulation->itemData(i).toInt();
    });
    connect(cmbTuneToMarkerMode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i >= 0)
            m_work.tuneMode = cmbTuneToMarkerMode->itemData(i).toInt();
    });
    // The final measurement depends on the automatic peak search: switching the search off also
    // clears that choice and greys its box. Switching it on again enables the box but does not
    // bring the tick back.
    connect(chkAutoPeakSearch, &QCheckBox::toggled, this, [this](bool on) {
        m_work.autoPeak = on;
        if (!on) {
            m_autoFinal = false;
            chkAutoFinalMeas->setChecked(false);
        }
        chkAutoFinalMeas->setEnabled(on);
    });
    connect(chkAutoFinalMeas, &QCheckBox::toggled, this, [this](bool on) { m_autoFinal = on; });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    modUtility::LoadFormTexts(this, false);
    // The caption comes from its text id; the tag then carries the result.
    setWindowTitle(modUtility::LoadResText(10028, QString(), true));
    setProperty("tag", QString());
    FitTexts();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
}

frmAnalyseSettings::~frmAnalyseSettings() = default;

void frmAnalyseSettings::FitTexts()
{
    // The design's sizes were made for a smaller system font: where a
    // caption would be cut, the dialog grows so that every text stays whole.
    int extra = 0;
    // The widest overflow counts for all controls: a label 353 pixels wide whose text needs 380
    // gives 27. A second call finds nothing left to add.
    for (QWidget* w : std::initializer_list<QWidget*>{lblPeakSearchMode, lblMaxPeaks, lblPeakExcursion,
                                                      lblAcceptanceMargin, chkAutoPeakSearch, chkAutoFinalMeas,
                                                      lblMeasurementTime, lblDemodulation, lblTuneToMarkerMode})
        extra = std::max(extra, w->sizeHint().width() - w->width());
    if (extra <= 0)
        return;
    // The edit and combo boxes were not measured but grow by the same amount, so the right edges
    // stay in line. The tab widget, the buttons and the fixed dialog size then have to follow.
    for (QWidget* w : std::initializer_list<QWidget*>{lblPeakSearchMode, lblMaxPeaks, lblPeakExcursion,
                                                      lblAcceptanceMargin, chkAutoPeakSearch, chkAutoFinalMeas,
                                                      lblMeasurementTime, lblDemodulation, lblTuneToMarkerMode,
                                                      cmbSearchMode, txtMaxPeaks, txtPeakExcursion,
                                                      txtAcceptanceMargin, txtMeasurementTime, cmbDemodulation,
                                                      cmbTuneToMarkerMode})
        w->resize(w->width() + extra, w->height());
    tbsOptions->resize(tbsOptions->width() + extra, tbsOptions->height());
    cmdOK->move(cmdOK->x() + extra, cmdOK->y());
    cmdCancel->move(cmdCancel->x() + extra, cmdCancel->y());
    setFixedSize(width() + extra, height());
}

// Loading, Commit and the read-back after OK all format through here, so a dB box looks the same
// however its value arrived. FormatTime does this for the time.
QString frmAnalyseSettings::FormatDb(double value) const
{
    return m_units->FormatValue(value, 1, QStringLiteral("dB"), false);
}

QString frmAnalyseSettings::FormatTime(double value) const
{
    return m_units->FormatValue(value, 0, QStringLiteral("s"), false);
}

// Needs a measurement that is not null. The order matters because filling the controls fires the
// handlers, which write to m_work: the values are read first, copied to m_initial for Cancel, and
// copied again into locals from which the controls are set.
void frmAnalyseSettings::setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement)
{
    m_data = std::move(measurement);
    const auto s = m_data->AnalysisSettings();
    m_work.searchMode = s->PeakSearchMode();
    m_work.maxPeaks = s->MaxPeaks();
    m_work.excursion = s->PeakExcursion();
    m_work.margin = s->AcceptanceMargin();
    m_work.autoPeak = s->AutoPeakSearch();
    // A text that is neither a Boolean nor a number counts as off.
    m_autoFinal = SettingToBool(modRegistry::ReadSetting(kSettings, kAutoFinal, QStringLiteral("False"))).value_or(false);
    chkAutoFinalMeas->setChecked(m_autoFinal);
    m_work.time = s->TuneMeasurementTime();
    m_work.demodulation = s->TuneDemodulation();
    m_initial = m_work;
    m_initial.tuneMode = s->TuneToMarkerMode();
    m_work.tuneMode = m_initial.tuneMode;

    // The first addItem on an empty combo box selects index 0 and fires its handler, which would
    // turn a stored search mode of 1 into 0 in m_work. The locals keep the stored values until the
    // right entries are selected.
    const int32_t searchMode = m_work.searchMode;
    const int32_t demodulation = m_work.demodulation;
    const int32_t tuneMode = m_work.tuneMode;
    const bool autoPeak = m_work.autoPeak;
    cmbSearchMode->clear();
    cmbSearchMode->addItem(modUtility::GetSearchModeText(0), 0);
    cmbSearchMode->addItem(modUtility::GetSearchModeText(1), 1);
    cmbDemodulation->clear();
    const auto demodulations = m_data->DemodulationList();
    for (int32_t i = 1; i <= demodulations->Count(); ++i) {
        const int32_t v = demodulations->Item(i)->Value().toInt();
        cmbDemodulation->addItem(modUtility::GetDemodulationText(v), v);
    }
    // With the signals blocked, filling this list cannot change m_work.tuneMode. If the stored
    // mode is not in the list, nothing is selected, and OK writes the stored mode back unless the
    // user picks another.
    cmbTuneToMarkerMode->blockSignals(true);
    cmbTuneToMarkerMode->clear();
    int tuneIndex = -1;
    const auto modes = m_data->TuneToMarkerModeList();
    for (int32_t i = 1; i <= modes->Count(); ++i) {
        const int32_t v = modes->Item(i)->Value().toInt();
        cmbTuneToMarkerMode->addItem(modUtility::GetTuneToMarkerModeText(v), v);
        if (v == tuneMode)
            tuneIndex = cmbTuneToMarkerMode->count() - 1;
    }
    cmbTuneToMarkerMode->setCurrentIndex(tuneIndex);
    cmbTuneToMarkerMode->blockSignals(false);
    m_work.tuneMode = tuneMode;
    // Going to -1 first makes the next call a real change, so the handler runs even if the wanted
    // entry was already selected. The two modes were added in the order 0, 1, so the value serves
    // as the index.
    cmbSearchMode->setCurrentIndex(-1);
    cmbSearchMode->setCurrentIndex(searchMode);
    cmbDemodulation->setCurrentIndex(-1);
    // The value is used as an index; 3, a negative value or one at or above the entry count
    // selects the first entry. With four entries, 5 gives index 0. The handler then puts that
    // entry's own value into m_work, while m_initial keeps the stored one.
    cmbDemodulation->setCurrentIndex(demodulation == 3 || demodulation >= cmbDemodulation->count() || demodulation < 0
                                         ? 0
                                         : demodulation);
    txtMaxPeaks->setText(QString::number(m_work.maxPeaks));
    txtPeakExcursion->setText(FormatDb(m_work.excursion));
    txtAcceptanceMargin->setText(FormatDb(m_work.margin));
    // toggled fires only on a change. Setting the opposite first ensures that the second call is
    // one, so the handler always runs for the wanted state.
    chkAutoPeakSearch->setChecked(!autoPeak);
    chkAutoPeakSearch->setChecked(autoPeak);
    // The tick shows only together with the automatic peak search, whatever the registry says.
    chkAutoFinalMeas->setChecked(m_autoFinal && autoPeak);
    txtMeasurementTime->setText(FormatTime(m_work.time));
    chkAutoFinalMeas->setEnabled(autoPeak);
}

// Reads a box into m_work and writes the result back as formatted text, so the user sees the value
// that was understood. It runs when a box loses the focus and from OK. Only the peak count is
// corrected here, with a beep; limits on the other values show up when OK reads them back from the
// measurement.
void frmAnalyseSettings::Commit(QLineEdit* b)
{
    if (b == txtMaxPeaks) {
        bool changed = false;
        m_work.maxPeaks = MaxPeaksFromText(b->text(), modUtility::GetDecimalSeparator(), changed);
        if (changed)
            corvana::Beep();
        b->setText(QString::number(m_work.maxPeaks));
    } else if (b == txtPeakExcursion) {
        m_work.excursion = m_units->ParseValue(b->text(), QStringLiteral("dB"));
        b->setText(FormatDb(m_work.excursion));
    } else if (b == txtAcceptanceMargin) {
        m_work.margin = m_units->ParseValue(b->text(), QStringLiteral("dB"));
        b->setText(FormatDb(m_work.margin));
    } else if (b == txtMeasurementTime) {
        m_work.time = m_units->ParseValue(b->text(), QStringLiteral("s"));
        b->setText(FormatTime(m_work.time));
    }
}

bool frmAnalyseSettings::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QLineEdit*>(watched);
    if (!b)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        modUtility::SelectAllText(b);
    } else if (event->type() == QEvent::FocusOut) {
        Commit(b);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only single printable characters are checked. Backspace, arrow keys and shortcuts such
        // as paste go through, so pasted text is first examined in Commit.
        if (text.size() == 1 && text.at(0).isPrint()) {
            const AnalyseBox kind = b == txtMaxPeaks         ? AnalyseBox::MaxPeaks
                                    : b == txtPeakExcursion  ? AnalyseBox::PeakExcursion
                                    : b == txtAcceptanceMargin ? AnalyseBox::AcceptanceMargin
                                                               : AnalyseBox::MeasurementTime;
            // The selection is passed along because the typed character replaces it. Returning
            // true swallows a refused key before the edit box sees it.
            if (!AcceptAnalyseKey(kind, b->text(), b->selectedText(), text.at(0), modUtility::GetDecimalSeparator()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAnalyseSettings::keyPressEvent(QKeyEvent* event)
{
    // Escape has to take the same way as the Cancel button; the base class would reject the dialog
    // without a call to cmdCancel_Click, which restores the measurement's values.
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Writes all settings first and then compares each number with what the measurement kept. If one
// was adjusted, the dialog stays open with the kept values in place, and Cancel can still bring
// back the initial ones.
void frmAnalyseSettings::cmdOK_Click()
{
    for (QLineEdit* b : {txtMaxPeaks, txtPeakExcursion, txtAcceptanceMargin, txtMeasurementTime})
        if (b->hasFocus())
            Commit(b);
    const auto s = m_data->AnalysisSettings();
    s->setPeakSearchMode(m_work.searchMode);
    s->setMaxPeaks(m_work.maxPeaks);
    s->setPeakExcursion(m_work.excursion);
    s->setAcceptanceMargin(m_work.margin);
    s->setAutoPeakSearch(m_work.autoPeak);
    // Stored as "True" or "False", the words SettingToBool reads in setData.
    modRegistry::WriteSetting(kSettings, kAutoFinal, m_autoFinal ? QStringLiteral("True") : QStringLiteral("False"));
    s->setTuneDemodulation(m_work.demodulation);
    s->setTuneMeasurementTime(m_work.time);
    s->setTuneToMarkerMode(m_work.tuneMode);

    QString message;
    const QString tooSmall = lblValueTooSmall->text();
    const QString tooLarge = lblValueTooLarge->text();
    // Compares exactly and adds one line per adjusted value: asked 0 and kept 1 uses the "too
    // small" sentence. Each call moves the tab and the focus, so after several adjustments the
    // last adjusted box has the focus.
    auto check = [&](double asked, double kept, QLabel* lbl, QLineEdit* b, const QString& keptText, int tab) {
        if (kept == asked)
            return;
        message += AdjustedValueLine(tooSmall, tooLarge, kept > asked, lbl->text(), keptText) + QLatin1Char('\n');
        b->setText(keptText);
        tbsOptions->setCurrentIndex(tab);
        b->setFocus();
    };
    const int32_t peaks = s->MaxPeaks();
    check(m_work.maxPeaks, peaks, lblMaxPeaks, txtMaxPeaks, QString::number(peaks), 0);
    // Taking over the kept value means that the next OK asks for something the measurement has
    // already accepted.
    m_work.maxPeaks = peaks;
    const double excursion = s->PeakExcursion();
    check(m_work.excursion, excursion, lblPeakExcursion, txtPeakExcursion, FormatDb(excursion), 0);
    m_work.excursion = excursion;
    const double margin = s->AcceptanceMargin();
    check(m_work.margin, margin, lblAcceptanceMargin, txtAcceptanceMargin, FormatDb(margin), 0);
    m_work.margin = margin;
    const double time = s->TuneMeasurementTime();
    check(m_work.time, time, lblMeasurementTime, txtMeasurementTime, FormatTime(time), 1);
    m_work.time = time;
    if (message.isEmpty()) {
        setProperty("tag", QStringLiteral("OK"));
        m_finished = true;
        done(QDialog::Accepted);
        return;
    }
    corvana::MsgBox(message, corvana::vbOKOnly | corvana::vbExclamation, windowTitle(), this);
}

// Puts the values from setData back through the same setters OK uses. They came from the
// measurement itself, so nothing is read back or compared.
void frmAnalyseSettings::WriteBack(const Values& v)
{
    const auto s = m_data->AnalysisSettings();
    s->setPeakSearchMode(v.searchMode);
    s->setMaxPeaks(v.maxPeaks);
    s->setPeakExcursion(v.excursion);
    s->setAcceptanceMargin(v.margin);
    s->setAutoPeakSearch(v.autoPeak);
    s->setTuneDemodulation(v.demodulation);
    s->setTuneMeasurementTime(v.time);
    s->setTuneToMarkerMode(v.tuneMode);
}

void frmAnalyseSettings::cmdCancel_Click()
{
    // Without a measurement there is nothing to restore; this covers a dialog closed before
    // setData.
    if (m_data)
        WriteBack(m_initial);
    setProperty("tag", QStringLiteral("Cancel"));
    m_finished = true;
    done(QDialog::Rejected);
}

// m_finished keeps a close event that follows OK or Cancel from running Cancel, which after OK
// would overwrite the accepted values with the initial ones.
void frmAnalyseSettings::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel.
    if (!m_finished)
        cmdCancel_Click();
    event->accept();
}

// Returns when the dialog has ended or, with a runner set, when the runner returns; exec() is then
// not called, so the runner has to operate the controls itself.
void frmAnalyseSettings::RunModal(frmAnalyseSettings& dialog)
{
    if (runner())
        runner()(dialog);
    else
        dialog.exec();
}

// Passing an empty function brings exec() back. The runner stays set for later dialogs until then.
void frmAnalyseSettings::SetRunnerForTests(std::function<void(frmAnalyseSettings&)> r)
{
    runner() = std::move(r);
}
