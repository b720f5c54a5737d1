/*
 * Edits the Y axis of a measurement: one of three modes, plus a minimum and maximum for mode 0.
 * setData takes the measurement and saves its mode and range, and has to run before the dialog
 * shows, because Form_Activate fills the controls from them on the first show. Apply writes
 * straight into the measurement for both Preview and OK, so Cancel has to write the saved state
 * back. An event filter on the two boxes limits what can be typed, reformats the text and switches
 * to mode 0 as soon as a value is edited.
 */
#include "frmYAxisScale.h"

#include <MessageBoxService.h>
#include <modLanguage.h>
#include <modUtilityHelpers.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace scangraph {

namespace {

// Converts twips to pixels at 15 to the pixel and drops the remainder: a width of 1400 becomes 93.
QRect Twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

} // namespace

frmYAxisScale::frmYAxisScale(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmYAxisScale"));
    setWindowTitle(QStringLiteral("Y-Axis Scale"));
    setProperty("tag", 10034);
    setModal(true);
    setFixedSize(4530 / 15, 3585 / 15);

    const char* modes[] = {"&Fixed Scale", "Optimised for &Traces Only", "Optimised for Traces and &Limits"};
    const QRect places[] = {Twips(240, 270, 2430, 450), Twips(240, 2130, 2430, 450), Twips(240, 2805, 2430, 450)};
    // The index of a button is also the mode number given to the measurement, so the order of
    // these texts can't change without changing the modes.
    for (int i = 0; i < 3; ++i) {
        m_opt[i] = new QRadioButton(QString::fromUtf8(modes[i]), this);
        m_opt[i]->setObjectName(QStringLiteral("optMode(%1)").arg(i));
        m_opt[i]->setProperty("tag", 15805 + i);
        m_opt[i]->setGeometry(places[i]);
        connect(m_opt[i], &QRadioButton::clicked, this, [this, i] { optMode_Click(i); });
    }
    m_lblMax = new QLabel(QStringLiteral("Ma&ximum"), this);
    m_lblMax->setObjectName(QStringLiteral("lblMaxValue"));
    m_lblMax->setProperty("tag", 15803);
    m_lblMax->setGeometry(Twips(615, 735, 2055, 225));
    m_max = new QLineEdit(this);
    m_max->setObjectName(QStringLiteral("txtYMax"));
    m_max->setGeometry(Twips(615, 975, 1400, 315));
    m_lblMin = new QLabel(QStringLiteral("&Minimum"), this);
    m_lblMin->setObjectName(QStringLiteral("lblMinValue"));
    m_lblMin->setProperty("tag", 15804);
    m_lblMin->setGeometry(Twips(615, 1380, 2055, 225));
    m_min = new QLineEdit(this);
    m_min->setObjectName(QStringLiteral("txtYMin"));
    m_min->setGeometry(Twips(615, 1605, 1400, 315));
    m_lblMax->setBuddy(m_max);
    m_lblMin->setBuddy(m_min);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setProperty("tag", 15802);
    m_ok->setGeometry(Twips(3000, 165, 1215, 375));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setProperty("tag", 15801);
    m_cancel->setGeometry(Twips(3000, 660, 1215, 375));
    m_apply = new QPushButton(QStringLiteral("&Preview"), this);
    m_apply->setObjectName(QStringLiteral("cmdApply"));
    m_apply->setProperty("tag", 15800);
    m_apply->setGeometry(Twips(3000, 1425, 1215, 375));
    // Otherwise Preview would become the button that Enter presses while it has the focus.
    m_apply->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });

    QWidget* order[] = {m_opt[0], m_max, m_min, m_opt[1], m_opt[2], m_ok, m_cancel, m_apply};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QLineEdit* box : {m_max, m_min})
        box->installEventFilter(this);

    // Load.
    modUtility::LoadFormTexts(this);
    // Has to follow the loading of the texts, since the size hints depend on them.
    FitTexts();
    mobjUnits = cvdata::NewUnits();
    mdblSavedMax = 100;
    mdblSavedMin = 0;
    mlngSavedMode = 0;
    mblnFirstActivate = true;
}

frmYAxisScale::~frmYAxisScale() = default;

// The option texts in this font can be wider than the design's boxes: the
// boxes grow to their texts and the buttons move right by as much, so no
// caption is cut.
void frmYAxisScale::FitTexts()
{
    int need = 0;
    for (QRadioButton* o : m_opt)
        need = std::max(need, o->sizeHint().width());
    // Leaves 8 pixels between the widest option and the buttons: options at x = 16, a need of 190
    // and OK at 200 give 16 + 190 + 8 - 200 = 14.
    const int grow = std::max(0, m_opt[0]->x() + need + 8 - m_ok->x());
    if (grow == 0)
        return;
    for (QRadioButton* o : m_opt)
        o->resize(need, o->height());
    for (QPushButton* b : {m_ok, m_cancel, m_apply})
        b->move(b->x() + grow, b->y());
    setFixedSize(width() + grow, height());
}

// The measurement must not be null, as it is read at once. The values saved here are those Cancel
// goes back to, so they are taken before a Preview can change them.
void frmYAxisScale::setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement)
{
    mobjMeasurement = std::move(measurement);
    mdblSavedMax = mobjMeasurement->YAxisMaximum();
    mdblSavedMin = mobjMeasurement->YAxisMinimum();
    mlngSavedMode = mobjMeasurement->YAxisMode();
}

void frmYAxisScale::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void frmYAxisScale::Form_Activate()
{
    // Later shows keep what the user has typed. The flag drops only after the boxes are filled, so
    // a show without a measurement doesn't use it up.
    if (!mblnFirstActivate || !mobjMeasurement)
        return;
    const QString unit = mobjMeasurement->LevelUnit();
    m_min->setText(mobjUnits->FormatValue(mdblSavedMin, 1, unit, false));
    m_max->setText(mobjUnits->FormatValue(mdblSavedMax, 1, unit, false));
    const int mode = mobjMeasurement->YAxisMode();
    if (mode >= 0 && mode <= 2) {
        m_opt[mode]->setChecked(true);
        // setChecked doesn't emit clicked, so the handler is called by hand; FilterKey does the
        // same.
        optMode_Click(mode);
    }
    mblnFirstActivate = false;
}

void frmYAxisScale::optMode_Click(int index)
{
    if (index == 0)
        m_max->setFocus(Qt::OtherFocusReason);
}

int frmYAxisScale::SelectedMode() const
{
    for (int i = 0; i < 3; ++i)
        if (m_opt[i]->isChecked())
            return i;
    // No option is checked when the measurement's mode was outside 0 to 2. Apply then changes
    // nothing and returns true, so OK still closes the dialog.
    return -1;
}

// Goes from text to number and back, so the box shows the value as it was understood. Needs the
// measurement for its level unit.
void frmYAxisScale::Reformat(QLineEdit* box)
{
    const QString unit = mobjMeasurement->LevelUnit();
    const double v = mobjUnits->ParseValue(box->text(), unit);
    box->setText(mobjUnits->FormatValue(v, 1, unit, false));
}

bool frmYAxisScale::FilterKey(QLineEdit* box, QKeyEvent* key)
{
    // Enter confirms the value and is used up here; passed on, it would press the default button
    // OK.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        Reformat(box);
        modUtility::SelectAllText(box);
        return true;
    }
    // Keys that type nothing (arrows, Delete, Tab, Escape ...) are the box's
    // or the dialog's own; Backspace is the one control key the filter takes.
    const QChar typed = modUtility::TypedCharacter(*key);
    // Combinations with Ctrl or Alt go through untouched, which keeps copy, paste and the
    // captions' shortcuts working.
    if (typed.isNull() || (typed != QChar(8) && !typed.isPrint()) ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QString text = key->text();
    bool accept;
    const QString d = modUtility::GetDecimalSeparator().left(1);
    // A minus or a decimal separator may occur once, unless the one present is selected and about
    // to be replaced: in "-5" a further minus is refused with the caret at the end, but taken with
    // the whole text selected.
    if (text == QLatin1String("-") || text == d)
        accept = !(box->text().contains(text) && !box->selectedText().contains(text));
    else if (key->key() == Qt::Key_Backspace)
        accept = true;
    else
        accept = text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
    if (accept && !m_opt[0]->isChecked()) {
        if (box != m_max) {
            // Fixed Scale takes the focus to the maximum: the key's edit
            // lands in this box first (Backspace deletes, a character
            // replaces the selection), and leaving the box reformats it.
            if (key->key() == Qt::Key_Backspace)
                box->backspace();
            else
                box->insert(text);
            m_opt[0]->setChecked(true);
            optMode_Click(0);
            return true;
        }
        // In the maximum box the focus stays where it is, so the key isn't inserted here but
        // reaches the box through the false returned below.
        m_opt[0]->setChecked(true);
        optMode_Click(0);
    }
    // True stops the event in eventFilter, so a refused key never gets to the box.
    return !accept;
}

bool frmYAxisScale::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Until setData has run there is no level unit to parse or format with, so the boxes get their
    // events unfiltered.
    if (box && mobjMeasurement) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // After the focus change settles, or the click's own caret
            // placement would undo the selection.
            QMetaObject::invokeMethod(box, [box] { modUtility::SelectAllText(box); }, Qt::QueuedConnection);
            modUtility::SelectAllText(box);
            break;
        case QEvent::FocusOut:
            Reformat(box);
            break;
        case QEvent::KeyPress:
            if (FilterKey(box, static_cast<QKeyEvent*>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmYAxisScale::Apply()
{
    const int mode = SelectedMode();
    if (mode == 0) {
        const QString unit = mobjMeasurement->LevelUnit();
        const double min = mobjUnits->ParseValue(m_min->text(), unit);
        const double max = mobjUnits->ParseValue(m_max->text(), unit);
        const double undefined = mobjUnits->UndefinedValue();
        // Both texts must parse, and the maximum must lie more than 0.1 above the minimum: 0 and
        // 0.2 pass, 0 and 0.1 don't, nor does a reversed pair. Nothing is written before this
        // test, so a refusal leaves the measurement as it was.
        if (min != undefined && max != undefined && max - min > 0.1) {
            mobjMeasurement->setYAxisMode(0);
            mobjMeasurement->SetYAxisRange(min, max);
            return true;
        }
        corvana::MsgBox(modUtility::LoadResText(20380), corvana::vbExclamation | corvana::vbOKOnly, windowTitle(), this);
        return false;
    }
    if (mode == 1 || mode == 2)
        mobjMeasurement->setYAxisMode(mode);
    return true;
}

// The result can be dropped: the dialog stays open either way, and Apply has already shown its
// message on a refusal.
void frmYAxisScale::cmdApply_Click() { Apply(); }

void frmYAxisScale::cmdOK_Click()
{
    // A refused range keeps the dialog open for correction.
    if (Apply())
        QDialog::accept();
}

void frmYAxisScale::cmdCancel_Click()
{
    // Takes back what earlier previews wrote. The range is restored only for a saved mode 0, the
    // one mode for which Apply sets a range.
    if (mobjMeasurement) {
        mobjMeasurement->setYAxisMode(mlngSavedMode);
        if (mlngSavedMode == 0)
            mobjMeasurement->SetYAxisRange(mdblSavedMin, mdblSavedMax);
    }
    // Names the base version, since this class's reject() leads back here.
    QDialog::reject();
}

void frmYAxisScale::reject() { cmdCancel_Click(); }

} // namespace scangraph
