/*
 * Builds the fine-tune dialog, fills its boxes from the lists of the measurement given to setData
 * and turns each selection back into a number. The preamplifier list depends on the attenuation,
 * so a change there refills it and looks the old choice up again by value. The measurement time
 * works differently: the exact number sits in mdblMeasurementTime, and the text is a two-decimal
 * view that is parsed when the box loses the focus, on Enter and on OK. setMeasMode must come
 * before setData, and setData and setFrequency before the attenuation and preamplifier setters.
 */
#include "frmFineTuneSettings.h"

#include "FineTuneLogic.h"

#include <CvFactory.h>
#include <MessageBoxService.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modUtilityHelpers.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

using namespace finalmeasurement;

namespace {

// Returns the pointer it was given, so a widget can be created, tagged and assigned in one
// expression.
template <class W>
W* tagged(W* w, int id)
{
    w->setProperty("tag", QString::number(id));
    return w;
}

// An unselected box reads as 0, and so does an item without data; the caller cannot tell either
// from a real value of 0.
int32_t selectedData(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

// A value that is not in the list clears the selection.
void selectData(QComboBox* combo, int32_t value)
{
    combo->setCurrentIndex(modUtility::GetComboIndexByItemData(combo, value));
}

} // namespace

frmFineTuneSettings::frmFineTuneSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFineTuneSettings"));
    setModal(true);
    tagged(this, 10029);
    setWindowTitle(QStringLiteral("Fine Tune Settings"));
    // One entry per row, top to bottom. It holds the address of the label member, so the loop can
    // store the new label there. The row number also indexes the keep boxes.
    const struct {
        QLabel** label;
        int id;
        const char* name;
    } rows[6] = {{&lblDemodulation, 14420, "lblDemodulation"},       {&lblInputAttenuation, 14421, "lblInputAttenuation"},
                 {&lblPreselector, 14427, "lblPreselector"},         {&lblPreampSetting, 14422, "lblPreampSetting"},
                 {&lblMeasurementTime, 14423, "lblMeasurementTime"}, {&lblFinalDetecor, 14428, "lblFinalDetecor"}};
    // Row r starts at 12 + 30 r: row 4, the measurement time, has its box at 132 and its label at
    // 135.
    constexpr int rowHeight = 30, top = 12;
    for (int r = 0; r < 6; ++r) {
        *rows[r].label = tagged(new QLabel(this), rows[r].id);
        (*rows[r].label)->setObjectName(QString::fromLatin1(rows[r].name));
        (*rows[r].label)->setGeometry(12, top + r * rowHeight + 3, 150, 20);
        chkKeepSettings[size_t(r)] = new QCheckBox(this);
        chkKeepSettings[size_t(r)]->setGeometry(352, top + r * rowHeight + 3, 20, 20);
        connect(chkKeepSettings[size_t(r)], &QCheckBox::clicked, this, [this] { chkKeepSettings_Click(); });
    }
    cmbDemodulation = new QComboBox(this);
    cmbInputAttenuation = new QComboBox(this);
    cmbPreselector = new QComboBox(this);
    cmbPreampSetting = new QComboBox(this);
    txtMeasurementTime = new QLineEdit(this);
    txtMeasurementTime->setObjectName(QStringLiteral("txtMeasurementTime"));
    cmbFinalDetector = new QComboBox(this);
    QWidget* controls[6] = {cmbDemodulation, cmbPreselector, cmbPreselector, cmbPreampSetting, txtMeasurementTime,
                            cmbFinalDetector};
    controls[1] = cmbInputAttenuation;
    for (int r = 0; r < 6; ++r) {
        controls[r]->setGeometry(166, top + r * rowHeight, 176, 24);
        (*rows[r].label)->setBuddy(controls[r]);   // the label's "&" letter reaches its control
    }
    // The dialog gets the edit's focus and key events before the edit does, which is how
    // eventFilter can refuse a key.
    txtMeasurementTime->installEventFilter(this);
    // activated is sent only for a choice made by the user. The setters use setCurrentIndex and so
    // set off no refill in the middle of their own work.
    connect(cmbInputAttenuation, &QComboBox::activated, this, [this] { cmbInputAttenuation_Click(); });
    connect(cmbPreselector, &QComboBox::activated, this, [this] { cmbPreselector_Click(); });

    cmdOK = tagged(new QPushButton(QStringLiteral("OK"), this), 14424);
    cmdOK->setGeometry(390, top, 96, 26);
    cmdOK->setDefault(true);
    cmdCancel = tagged(new QPushButton(QStringLiteral("Cancel"), this), 14425);
    cmdCancel->setGeometry(390, top + 34, 96, 26);
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    lblKeepSettings = tagged(new QLabel(this), 14431);
    lblKeepSettings->setWordWrap(true);
    lblKeepSettings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblKeepSettings->setGeometry(390, top + 76, 100, 100);
    // Stays hidden: it only holds the message text that cmdOK_Click reads and completes.
    lblValueTooSmall = tagged(new QLabel(QStringLiteral("%1 too small, minimum value is %2"), this), 14426);
    lblValueTooSmall->setVisible(false);
    setFixedSize(500, top + 6 * rowHeight + 10);

    // Load.
    mobjUnits = cvdata::NewUnits();
    modUtility::LoadFormTexts(this);
    m_tag.clear();
    // Centres the dialog: on an available area of 1920 x 1080 at the origin, the centres (959,
    // 539) and (249, 100) put its corner at (710, 439).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmFineTuneSettings::~frmFineTuneSettings()
{
    mobjUnits.reset();
    mobjMeasurement.reset();
}

// Mode 0 locks the preselector and its keep box, index 2. The mode has to be known before setData,
// which filters the attenuation list by it.
void frmFineTuneSettings::setMeasMode(int32_t mode)
{
    mlngMeasMode = mode;
    cmbPreselector->setEnabled(mode != 0);
    chkKeepSettings[2]->setEnabled(mode != 0);
}

// Uses the measurement at once, so it must not be null. The preamplifier box is not filled here,
// as its list needs an attenuation and a frequency. addItem makes the first entry of an empty box
// current, so until the setters run the boxes stand on first entries.
void frmFineTuneSettings::setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement)
{
    mobjMeasurement = std::move(measurement);
    // 1
    cmbDemodulation->clear();
    auto list = mobjMeasurement->DemodulationList();
    // The lists count from 1, the boxes from 0. The value travels as item data, so the getters do
    // not depend on the position.
    for (int32_t i = 1; i <= list->Count(); ++i) {
        const int32_t v = list->Item(i)->Value().toInt();
        cmbDemodulation->addItem(modUtility::GetDemodulationText(v), v);
    }
    // 2
    cmbInputAttenuation->clear();
    list = mobjMeasurement->InputAttenuationList();
    for (int32_t i = 1; i <= list->Count(); ++i) {
        const int32_t v = list->Item(i)->Value().toInt();
        // Mode 1 does not offer -1; mode 0 needs it as the fallback in setInputAttenuation.
        if (mlngMeasMode == 1 && v == -1)
            continue;
        cmbInputAttenuation->addItem(modUtility::GetAttenuationText(double(v)), v);
    }
    // 3
    cmbPreselector->clear();
    list = mobjMeasurement->PreselectorModeList();
    for (int32_t i = 1; i <= list->Count(); ++i) {
        const int32_t v = list->Item(i)->Value().toInt();
        cmbPreselector->addItem(modUtility::GetPreselectorText(v), v);
    }
    // 4
    cmbFinalDetector->clear();
    // These two carry no item data: their position is the value, index 0 meaning on.
    cmbFinalDetector->addItem(modUtility::LoadResText(14429));
    cmbFinalDetector->addItem(modUtility::LoadResText(14430));
    // 5
    list->Clear();
}

int32_t frmFineTuneSettings::Demodulation() const { return selectedData(cmbDemodulation); }

// A value not offered falls back to the entry of value 0; if that is missing too, nothing is
// selected.
void frmFineTuneSettings::setDemodulation(int32_t value)
{
    int i = modUtility::GetComboIndexByItemData(cmbDemodulation, value);
    if (i < 0)
        i = modUtility::GetComboIndexByItemData(cmbDemodulation, 0);
    cmbDemodulation->setCurrentIndex(i);
}

int32_t frmFineTuneSettings::InputAttenuation() const { return selectedData(cmbInputAttenuation); }

// Refilling loses the selection and makes the first entry current, so callers read the old
// preamplifier value before the call and select it again afterwards.
void frmFineTuneSettings::fillPreamps(const cvdata::CvPtr<cvdata::ICvList>& list)
{
    cmbPreampSetting->clear();
    for (int32_t i = 1; i <= list->Count(); ++i) {
        const int32_t v = list->Item(i)->Value().toInt();
        cmbPreampSetting->addItem(modUtility::GetPreampText(v), v);
    }
}

// An attenuation not offered becomes -1 in mode 0 and 10 in the other modes. The preamplifier
// value is kept if the new list has it; otherwise that box is left without a selection.
void frmFineTuneSettings::setInputAttenuation(int32_t value)
{
    // 1
    int i = modUtility::GetComboIndexByItemData(cmbInputAttenuation, value);
    if (i < 0)
        i = modUtility::GetComboIndexByItemData(cmbInputAttenuation, mlngMeasMode == 0 ? -1 : 10);
    cmbInputAttenuation->setCurrentIndex(i);
    // 2
    const int32_t preamp = selectedData(cmbPreampSetting);
    // 3
    fillPreamps(mobjMeasurement->PreampModeList(value, mdblFrequency));
    // 4
    selectData(cmbPreampSetting, preamp);
}

// Unlike the setter, this ends on the entry of value 0 when the old preamplifier value is gone:
// with 20 chosen and a new list of 0 and 10, the box shows 0.
void frmFineTuneSettings::cmbInputAttenuation_Click()
{
    const int32_t preamp = selectedData(cmbPreampSetting);
    const int32_t attenuation = selectedData(cmbInputAttenuation);
    fillPreamps(mobjMeasurement->PreampModeList(attenuation, mdblFrequency));
    int i = modUtility::GetComboIndexByItemData(cmbPreampSetting, preamp);
    if (i < 0)
        i = modUtility::GetComboIndexByItemData(cmbPreampSetting, 0);
    cmbPreampSetting->setCurrentIndex(i);
}

bool frmFineTuneSettings::FinalDetector() const { return cmbFinalDetector->currentIndex() == 0; }

void frmFineTuneSettings::setFinalDetector(bool on) { cmbFinalDetector->setCurrentIndex(on ? 0 : 1); }

int32_t frmFineTuneSettings::PreselectorMode() const { return selectedData(cmbPreselector); }

// Rebuilds the list first; an unknown value falls back to the entry of value 1. The preamplifier
// list is left alone until setPreampMode is called.
void frmFineTuneSettings::setPreselectorMode(int32_t value)
{
    cmbPreselector->clear();
    const auto list = mobjMeasurement->PreselectorModeList();
    for (int32_t i = 1; i <= list->Count(); ++i) {
        const int32_t v = list->Item(i)->Value().toInt();
        cmbPreselector->addItem(modUtility::GetPreselectorText(v), v);
    }
    int i = modUtility::GetComboIndexByItemData(cmbPreselector, value);
    if (i < 0)
        i = modUtility::GetComboIndexByItemData(cmbPreselector, 1);
    cmbPreselector->setCurrentIndex(i);
}

// Does nothing while the preamplifier box is still empty. PreampMode() is evaluated before the
// refill clears the box, so the choice can be restored.
void frmFineTuneSettings::cmbPreselector_Click()
{
    if (cmbPreampSetting->count() >= 1)
        RefreshPreampList(PreampMode());
}

int32_t frmFineTuneSettings::PreampMode() const { return selectedData(cmbPreampSetting); }

void frmFineTuneSettings::setPreampMode(int32_t value) { RefreshPreampList(value); }

// Asks by attenuation, preselector and frequency together, whereas the attenuation handlers leave
// the preselector out.
void frmFineTuneSettings::RefreshPreampList(int32_t value)
{
    const int32_t attenuation = InputAttenuation();
    const int32_t preselector = PreselectorMode();
    const double frequency = Frequency();
    auto list = mobjMeasurement->PreampModeListAt(attenuation, preselector, frequency);
    fillPreamps(list);
    list->Clear();
    int i = modUtility::GetComboIndexByItemData(cmbPreampSetting, value);
    if (i < 0)
        i = modUtility::GetComboIndexByItemData(cmbPreampSetting, 0);
    cmbPreampSetting->setCurrentIndex(i);
}

// The format arguments must match those in CommitMeasurementTime, which recognises an unedited box
// by comparing the two texts.
void frmFineTuneSettings::setMeasurementTime(double seconds)
{
    mdblMeasurementTime = seconds;
    txtMeasurementTime->setText(mobjUnits->FormatValue(seconds, 2, QStringLiteral("s"), false));
}

// Flags beyond the sixth are ignored; a shorter list leaves the remaining flags as they were.
void frmFineTuneSettings::setKeepSettings(const std::vector<QVariant>& flags)
{
    for (size_t k = 0; k < flags.size() && k < mvarKeepSettings.size(); ++k)
        mvarKeepSettings[k] = flags[k];
}

// The minimum also depends on the detector chosen in the box, so it is asked for at each OK and
// not stored. It needs the measurement, the peak index and the frequency.
double frmFineTuneSettings::MinMeasurementTime() const
{
    const auto point = mobjMeasurement->PeakList()->Item(mlngPeakListDataIndex);
    return mobjMeasurement->MinMeasurementTime(point->Trace(), mdblFrequency, FinalDetector() ? 1 : 0);
}

void frmFineTuneSettings::CommitMeasurementTime()
{
    // An unedited box keeps the exact time behind it: read back, its two
    // decimals would put a time of 2.5037 s at 2.5 s, below a minimum of
    // 2.5037 s that OK then asks for again and again.
    const QString shown = mobjUnits->FormatValue(mdblMeasurementTime, 2, QStringLiteral("s"), false);
    if (txtMeasurementTime->text() == shown)
        return;
    const double seconds = mobjUnits->ParseValue(txtMeasurementTime->text(), QStringLiteral("s"));
    // A text that is no time keeps the time there was, rather than sending
    // the formatter's "no value" to the receiver as a time.
    if (seconds < mobjUnits->UndefinedValue())
        mdblMeasurementTime = seconds;
    // Text and value agree again after this, so the FocusOut that follows an Enter returns at the
    // comparison above.
    txtMeasurementTime->setText(mobjUnits->FormatValue(mdblMeasurementTime, 2, QStringLiteral("s"), false));
}

bool frmFineTuneSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtMeasurementTime) {
        if (event->type() == QEvent::FocusIn) {
            modUtility::SelectAllText(txtMeasurementTime);
        } else if (event->type() == QEvent::FocusOut) {
            CommitMeasurementTime();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter takes the text over and is swallowed; passed on, it would reach the
                // default button and press OK.
                CommitMeasurementTime();
                modUtility::SelectAllText(txtMeasurementTime);
                return true;
            }
            // Keys that type nothing (Tab, arrows, Delete ...) move or edit
            // as usual, and so does Backspace.
            const QChar typed = modUtility::TypedCharacter(*key);
            if (typed.isNull() || typed == QChar(8))
                return false;
            if (!MeasurementTimeKeyPasses(txtMeasurementTime->text(), typed))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Hides the dialog only if the time is not below the minimum. Otherwise the time is raised and the
// dialog stays open for another OK: with a minimum of 2.5037 s, an entry of 1 s becomes 2.51 s,
// which the next OK accepts.
void frmFineTuneSettings::cmdOK_Click()
{
    // 1
    if (QApplication::focusWidget() == txtMeasurementTime)
        CommitMeasurementTime();
    // 2
    QString message;
    const double minimum = MinMeasurementTime();
    if (mdblMeasurementTime < minimum) {
        // The minimum as the box then shows it, rounded up at its precision:
        // the value the message names is one OK accepts when typed, and the
        // time taken is the one the box shows.
        mdblMeasurementTime = TimeNotBelowAsShown(*mobjUnits, minimum, 2);
        QString line = lblValueTooSmall->text();
        line.replace(QLatin1String("%1%"), lblMeasurementTime->text().remove(QLatin1Char('&')));
        const QString shown = mobjUnits->FormatValue(mdblMeasurementTime, 2, QStringLiteral("s"), false);
        line.replace(QLatin1String("%2%"), shown);
        message += line + QLatin1Char('\n');
        txtMeasurementTime->setText(shown);
        txtMeasurementTime->setFocus();
    }
    // 3
    if (message.isEmpty()) {
        // Set before hide(), so that whoever waits for the dialog to disappear finds the answer
        // ready.
        m_tag = QStringLiteral("OK");
        hide();
    } else {
        corvana::MsgBox(message, corvana::vbExclamation, windowTitle(), this);
    }
}

void frmFineTuneSettings::cmdCancel_Click()
{
    m_tag = QStringLiteral("Cancel");
    hide();
}

void frmFineTuneSettings::closeEvent(QCloseEvent* event)
{
    // The close box discards the dialog: nothing is taken over, and the
    // next use makes a fresh one.
    m_tag.clear();
    event->accept();
    // Calls the base class directly, because the override of reject would set the tag to "Cancel".
    // The deletion is deferred since this handler still runs inside the object.
    QDialog::reject();
    deleteLater();
}

void frmFineTuneSettings::chkKeepSettings_Click()
{
    for (size_t k = 0; k < chkKeepSettings.size(); ++k)
        mvarKeepSettings[k] = chkKeepSettings[k]->isChecked() ? 1 : 0;
}
