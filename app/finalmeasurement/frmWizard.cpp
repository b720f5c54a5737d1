// The wizard's window: its controls and pages, load, Data, first
// activation, closing and unloading, the option and check box handlers, the
// banner.  The step machine, the measuring and the tuning loop live in the
// files beside it (frmWizardSteps.cpp, frmWizardMeasure.cpp,
// frmWizardTuning.cpp).
#include "frmWizard.h"

#include "WizardArt.h"
#include "WizardControls.h"
#include "WizardSettings.h"
#include "frmFineTuneSettings.h"

#include <CvFactory.h>
#include <EventLogWriter.h>
#include <GridWidget.h>
#include <IMainWindow.h>
#include <MessageBoxService.h>
#include <modLanguage.h>
#include <modUtilityHelpers.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace finalmeasurement;

namespace {

int px(int twips) { return corvana::PixelsFromTwips(twips); }
// Position and size are converted one by one, so the layout figures below can stay in twips.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
constexpr int kOutOfView = -10000;   // twips: where the pages not shown wait

// The tag is the id as text. UpdateBanner reads it back from the page frames to find the banner
// texts.
template <class W>
W* tagged(W* w, int id)
{
    w->setProperty("tag", QString::number(id));
    return w;
}

// A wrapped explanatory label; the text starts at the top left, so a short one does not float in
// the middle of its area.
QLabel* note(QWidget* parent, int id, const QRect& r)
{
    auto* l = tagged(new QLabel(parent), id);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(r);
    return l;
}

} // namespace

// The controls and their connections must exist before Form_Load, which sets options and relies on
// their handlers to run.
frmWizard::frmWizard(docwindow::IMainWindow& main, QWidget* parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("frmWizard"));
    setModal(true);
    buildControls();
    Form_Load();
}

frmWizard::~frmWizard()
{
    Form_Unload();
}

void frmWizard::buildControls()
{
    tagged(this, 15700);
    setWindowTitle(QStringLiteral("Final Measurement Wizard"));
    // The navigation bar's 705 twips follow below the 4770 that the banner and the pages share.
    setFixedSize(px(7455), px(4770 + 705));

    picBanner = new QWidget(this);
    picBanner->setObjectName(QStringLiteral("picBanner"));
    picBanner->setAutoFillBackground(true);
    QPalette white = picBanner->palette();
    white.setColor(QPalette::Window, Qt::white);
    picBanner->setPalette(white);
    picBanner->setGeometry(twipsRect(0, 0, 7455, 900));
    lblBanner[0] = new QLabel(picBanner);
    QFont bold = lblBanner[0]->font();
    bold.setBold(true);
    lblBanner[0]->setFont(bold);
    lblBanner[0]->setGeometry(twipsRect(240, 120, 7000, 255));
    lblBanner[1] = new QLabel(picBanner);
    lblBanner[1]->setWordWrap(true);
    lblBanner[1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblBanner[1]->setGeometry(twipsRect(480, 390, 6800, 480));

    // Must follow the banner: among siblings the later widget lies on top, and pages 0 and 5 have
    // to cover the banner.
    buildPages();

    picNav = new QWidget(this);
    picNav->setObjectName(QStringLiteral("picNav"));
    picNav->setGeometry(twipsRect(0, 4770, 7455, 705));
    auto* rule = new QFrame(picNav);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 0, px(7455), 2);
    cmdSettings = tagged(new QPushButton(QStringLiteral("&Settings..."), picNav), 15701);
    cmdSettings->setGeometry(twipsRect(108, 180, 1092, 345));
    cmdSettings->setAutoDefault(false);
    cmdSettings->setVisible(false);
    // Entry 0 is a filler, so that the index is the button number cmdNav_Click receives, from 1
    // for Cancel to 4 for Finish.
    const int lefts[5] = {0, 2520, 3780, 4905, 6180};
    const int ids[5] = {0, 15702, 15703, 15704, 15705};
    const char* captions[5] = {"", "Cancel", "< &Back", "&Next >", "&Finish"};
    for (int i = 1; i <= 4; ++i) {
        cmdNav[size_t(i)] = tagged(new QPushButton(QString::fromLatin1(captions[i]), picNav), ids[i]);
        cmdNav[size_t(i)]->setGeometry(twipsRect(lefts[i], 180, i == 1 ? 1092 : 1125, 345));
        // A button with auto-default would become the default when it gets the focus; switched off
        // on all four, it leaves that role to Next.
        cmdNav[size_t(i)]->setAutoDefault(false);
        connect(cmdNav[size_t(i)], &QPushButton::clicked, this, [this, i] { guarded([&] { cmdNav_Click(i); }); });
    }
    cmdNav[navNext]->setDefault(true);
    connect(cmdSettings, &QPushButton::clicked, this, [this] { guarded([&] { cmdSettings_Click(); }); });

    tmrTuner = new QTimer(this);
    // Five ticks a second once running; the timer is only set up here, not started.
    tmrTuner->setInterval(200);
    connect(tmrTuner, &QTimer::timeout, this, [this] { guarded([&] { tmrTuner_Timer(); }); });
}

// Creates all seven frames first and then fills them one by one. They are placed side by side in
// the same area, and Form_Load later moves each out of view.
void frmWizard::buildPages()
{
    for (int i = 0; i <= 6; ++i) {
        fraStep[size_t(i)] = new QFrame(this);
        fraStep[size_t(i)]->setObjectName(QStringLiteral("fraStep%1").arg(i));
        // The first and the last page lie over the banner.
        fraStep[size_t(i)]->setAutoFillBackground(true);
    }
    // Each tag is the text id of the page's banner title, and the id after it is the banner's
    // second text: page 1 has 15743 and 15744.
    const int frameTags[7] = {15736, 15743, 15728, 15714, 15706, 15741, 15736};
    for (int i = 0; i <= 6; ++i)
        tagged(fraStep[size_t(i)], frameTags[i]);

    // Page 0: introduction, over the banner.
    QFrame* page = fraStep[0];
    page->setGeometry(twipsRect(0, 120, 7455, 4695));
    imgStep[0] = new QLabel(page);
    imgStep[0]->setPixmap(WizardArt(px(2400), px(4455)));
    imgStep[0]->setGeometry(twipsRect(120, 0, 2400, 4455));
    lblStep[0] = note(page, 15737, twipsRect(2760, 120, 4560, 3600));
    chkSkipIntro = tagged(new QCheckBox(QStringLiteral("&Skip this screen in the future."), page), 15738);
    chkSkipIntro->setGeometry(twipsRect(2760, 4080, 4560, 300));
    // toggled also fires when code changes the box, so a setChecked that changes the state stores
    // the setting as well.
    connect(chkSkipIntro, &QCheckBox::toggled, this, [this] { guarded([&] { chkSkipIntro_Click(); }); });

    // Page 1: which entries.
    page = fraStep[1];
    page->setGeometry(twipsRect(0, 900, 7455, 3795));
    const int selectIds[3] = {15745, 15747, 15749};
    const char* selectCaptions[3] = {"&All incomplete entries", "&Current entry only", "&Re-measure all entries"};
    for (int i = 0; i < 3; ++i) {
        // Radio buttons with the same parent exclude one another, so the page frame is what makes
        // these three a group.
        optSelect[size_t(i)] = tagged(new QRadioButton(QString::fromLatin1(selectCaptions[i]), page), selectIds[i]);
        optSelect[size_t(i)]->setGeometry(twipsRect(600, 240 + i * 1140, 6600, 300));
        // The explanation's text id is one above its option's: 15745 goes with 15746.
        lblSelect[size_t(i)] = note(page, selectIds[i] + 1, twipsRect(960, 540 + i * 1140, 6240, 720));
        // A change of choice sends toggled twice, once for the option going off and once for the
        // one coming on. Without the test, the option going off would store its index too.
        connect(optSelect[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                guarded([&] { optSelect_Click(i); });
        });
    }

    // Page 2: how.
    page = fraStep[2];
    page->setGeometry(twipsRect(0, 900, 7455, 3795));
    const int modeIds[2] = {15730, 15732};
    const char* modeCaptions[2] = {"&User Assisted Measurement", "&Automatic Measurement"};
    for (int i = 0; i < 2; ++i) {
        optMode[size_t(i)] = tagged(new QRadioButton(QString::fromLatin1(modeCaptions[i]), page), modeIds[i]);
        optMode[size_t(i)]->setGeometry(twipsRect(600, 120 + i * 840, 6600, 300));
        lblMode[size_t(i)] = note(page, modeIds[i] + 1, twipsRect(960, 420 + i * 840, 6240, 480));
        connect(optMode[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                guarded([&] { optMode_Click(i); });
        });
    }
    chkAddComments = tagged(new QCheckBox(QStringLiteral("&Enter a comment with each measurement result"), page), 15734);
    chkAddComments->setGeometry(twipsRect(600, 1860, 6600, 300));
    lblAddComments = note(page, 15735, twipsRect(960, 2160, 6240, 480));
    chkShowComplete = tagged(new QCheckBox(QStringLiteral("&Show 'Complete' page"), page), 15739);
    chkShowComplete->setGeometry(twipsRect(600, 2700, 6600, 300));
    Label1 = note(page, 15740, twipsRect(960, 3000, 6240, 720));
    connect(chkAddComments, &QCheckBox::toggled, this, [this] { guarded([&] { chkAddComments_Click(); }); });
    connect(chkShowComplete, &QCheckBox::toggled, this, [this] { guarded([&] { chkShowComplete_Click(); }); });

    buildTuningPage(fraStep[3]);
    buildResultPage(fraStep[4]);

    // Page 5: complete, over the banner.
    page = fraStep[5];
    page->setGeometry(twipsRect(0, 0, 7455, 4695));
    imgStep[5] = new QLabel(page);
    imgStep[5]->setPixmap(WizardArt(px(2400), px(4455)));
    imgStep[5]->setGeometry(twipsRect(120, 120, 2400, 4455));
    lblStep[5] = note(page, 15742, twipsRect(2760, 240, 4560, 4200));

    // Page 6: measurement mode (never shown; its options hold the mode).
    page = fraStep[6];
    page->setGeometry(twipsRect(0, 960, 7455, 3735));
    const int measIds[2] = {15753, 15754};
    const char* measCaptions[2] = {"Receiver", "Analyzer"};
    for (int i = 0; i < 2; ++i) {
        optMeasMode[size_t(i)] = tagged(new QRadioButton(QString::fromLatin1(measCaptions[i]), page), measIds[i]);
        optMeasMode[size_t(i)]->setGeometry(twipsRect(600, 240 + i * 1140, 6600, 300));
        // The two option ids are consecutive here, so the explanations cannot use id + 1 as on the
        // other pages; they have 15756 and 15757.
        lblMeasMode[size_t(i)] = note(page, 15756 + i, twipsRect(960, 540 + i * 1140, 6240, 720));
        connect(optMeasMode[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                guarded([&] { optMeasMode_Click(i); });
        });
    }
}

// Builds the page for tuning by hand: a read-only grid, the slider with its scale and two level
// bars. The grid holds no values itself but asks ReadTuningRow for a row when it needs one.
void frmWizard::buildTuningPage(QFrame* page)
{
    page->setGeometry(twipsRect(0, 900, 7455, 3795));
    lblReadings[0] = note(page, 15716, twipsRect(120, 60, 5400, 255));
    auto* grid = new corvana::Grid(page);
    grid->setObjectName(QStringLiteral("gexReadings0"));
    gexReadings[0] = grid;
    grid->setName(QStringLiteral("gexReadings0"));
    grid->setGeometry(twipsRect(120, 330, 5610, 1170));
    grid->setRowHeaders(false);
    grid->setAllowEdit(false);
    grid->setColumnHeaderHeight(285);
    grid->setRowHeight(285);
    const char* keys[5] = {"Description", "Prescan Detector", "Final Detector", "Frequency", "Peak Hold"};
    // Both detector columns start with the same text id, 15717, which the labels over the two
    // level bars use as well.
    const int tags[5] = {15718, 15717, 15717, 15719, 15727};
    for (int c = 0; c < 5; ++c) {
        corvana::GridColumn& col = grid->Columns().Add({}, corvana::jgexText, corvana::jgexEditNone, QString::fromLatin1(keys[c]));
        col.setTag(QString::number(tags[c]));
    }
    // Two rows, matching the two readings, 1 and 2, that Form_Load and setData prepare.
    grid->setItemCount(2);
    grid->Events().UnboundReadData = [this](long row, corvana::GridRowData& values) { ReadTuningRow(row, values); };

    cmdGotoMax = tagged(new QPushButton(QStringLiteral("&Goto Max"), page), 15726);
    cmdGotoMax->setGeometry(twipsRect(5820, 330, 1500, 345));
    cmdReset = tagged(new QPushButton(QStringLiteral("&Reset"), page), 15725);
    cmdReset->setGeometry(twipsRect(5820, 825, 1500, 345));
    for (QPushButton* b : {cmdGotoMax, cmdReset})
        b->setAutoDefault(false);
    connect(cmdGotoMax, &QPushButton::clicked, this, [this] { guarded([&] { cmdGotoMax_Click(); }); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { guarded([&] { cmdReset_Click(); }); });

    lblFrequencyAdjustment = note(page, 15722, twipsRect(120, 1560, 7200, 255));
    sldTuner = new TunerSlider(page);
    sldTuner->setObjectName(QStringLiteral("sldTuner"));
    sldTuner->setGeometry(twipsRect(360, 1830, 6735, 390));
    // valueChanged fires for changes made by code as well as by the user, so sldTuner_Change also
    // runs when the wizard moves the slider itself.
    connect(sldTuner, &QSlider::valueChanged, this, [this] { guarded([&] { sldTuner_Change(); }); });
    // The mouse callbacks come in addition to the value change, so the handlers can tell when a
    // drag begins and ends.
    sldTuner->MouseDown = [this](int b, int s, double x, double y) { guarded([&] { sldTuner_MouseDown(b, s, x, y); }); };
    sldTuner->MouseMove = [this](int b, int s, double x, double y) { guarded([&] { sldTuner_MouseMove(b, s, x, y); }); };
    sldTuner->MouseUp = [this](int b, int s, double x, double y) { guarded([&] { sldTuner_MouseUp(b, s, x, y); }); };
    // Eleven marks in equal steps with 0 in the middle; the offsets grow tenfold from mark to mark
    // on either side.
    const char* scale[11] = {"-10k", "-1k", "-100", "-10", "-1", "0", "+1", "+10", "+100", "+1k", "+10k"};
    // Under the ticks: the slider's handle runs its groove less one handle
    // length, so the ticks stand that far in from either end.
    const int sliderLeft = px(360), sliderWidth = px(6735);
    const int scaleTop = px(2220);
    const int handle = 11;
    for (int i = 0; i < 11; ++i) {
        lblScale[size_t(i)] = new QLabel(QString::fromLatin1(scale[i]), page);
        lblScale[size_t(i)]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // At 15 twips to the pixel the slider starts at 24 and is 449 wide: mark 0 is centred on
        // 29, mark 5 on 248 and mark 10 on 467. Multiplying before dividing matters, as 438 / 10
        // cut to 43 would put the last mark 8 pixels short.
        const int centre = sliderLeft + handle / 2 + (sliderWidth - handle) * i / 10;
        lblScale[size_t(i)]->setGeometry(centre - 20, scaleTop, 40, px(255));
    }

    lblPrescanDetector = note(page, 15717, twipsRect(120, 2640, 3480, 255));
    picPrescanDetector = new LevelBar(page);
    picPrescanDetector->setObjectName(QStringLiteral("picPrescanDetector"));
    picPrescanDetector->setGeometry(twipsRect(120, 2910, 3480, 330));
    lblFinalDetector = note(page, 15717, twipsRect(3840, 2640, 3480, 255));
    picFinalDetector = new LevelBar(page);
    picFinalDetector->setObjectName(QStringLiteral("picFinalDetector"));
    picFinalDetector->setGeometry(twipsRect(3840, 2910, 3480, 330));
}

// Builds the page for a finished result. The grid is unbound like the tuning grid, but it also
// passes edits back through UpdateResultRow.
void frmWizard::buildResultPage(QFrame* page)
{
    page->setGeometry(twipsRect(0, 900, 7455, 3795));
    lblReadings[1] = note(page, 15712, twipsRect(120, 60, 7200, 255));
    auto* grid = new corvana::Grid(page);
    grid->setObjectName(QStringLiteral("gexReadings1"));
    gexReadings[1] = grid;
    grid->setName(QStringLiteral("gexReadings1"));
    // A height of 630 holds the header and one row of 285 each.
    grid->setGeometry(twipsRect(120, 330, 7200, 630));
    grid->setRowHeaders(false);
    grid->setColumnHeaderHeight(285);
    grid->setRowHeight(285);
    const char* keys[3] = {"Frequency", "Level", "Comment"};
    for (int c = 0; c < 3; ++c) {
        // Only the third column, the comment, can be edited; frequency and level are for display.
        corvana::GridColumn& col = grid->Columns().Add({}, corvana::jgexText,
                                                       c == 2 ? corvana::jgexEditTextBox : corvana::jgexEditNone,
                                                       QString::fromLatin1(keys[c]));
        col.setTag(QString::number(15709 + c));
    }
    grid->Events().UnboundReadData = [this](long row, corvana::GridRowData& values) { ReadResultRow(row, values); };
    grid->Events().UnboundUpdate = [this](long row, corvana::GridRowData& values) { UpdateResultRow(row, values); };
    grid->Events().KeyDown = [this](int& keyCode, int shift) { ResultKeyDown(keyCode, shift); };
    // Built without note(), so it has no text id of its own.
    lblComment = new QLabel(page);
    lblComment->setWordWrap(true);
    lblComment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblComment->setGeometry(twipsRect(120, 1200, 7200, 480));
}

// Grid widths after the language texts, which share a grid's width out evenly.
static void setReadingWidths(corvana::Grid* tuning, corvana::Grid* result)
{
    // The four visible columns add up to 5550, just under the tuning grid's width of 5610. Columns
    // are counted from 1, the array from 0.
    const int widths[5] = {1050, 1500, 1500, 1500, 0};
    for (int c = 1; c <= 5; ++c)
        tuning->Columns().Item(c).setWidth(widths[c - 1]);
    // The Peak Hold column stays in the grid, so the column numbers hold, but it is not displayed.
    tuning->Columns().Item(5).setVisible(false);
    result->Columns().Item(1).setWidth(1650);
    result->Columns().Item(2).setWidth(1500);
    result->Columns().Item(3).setWidth(3960);
}

// Brings the controls to their stored state. The page frames only move sideways and keep their
// height, so showing one needs just a new left edge. LoadFormTexts has to run before the widths
// are set, and the options come last, as choosing one runs its handler and writes the setting
// back.
void frmWizard::Form_Load()
{
    // 1, 2
    mblnFirstActivate = true;
    mobjUnits = cvdata::NewUnits();
    mobjTunerData[1].setDescription(modUtility::LoadResText(15723));
    mobjTunerData[2].setDescription(modUtility::LoadResText(15724));
    // 3
    for (QFrame* frame : fraStep)
        frame->move(px(kOutOfView), frame->y());
    // 4
    modUtility::LoadFormTexts(this);
    setReadingWidths(gexReadings[0], gexReadings[1]);
    // 5: a stored mode outside the options reads as the first.
    setOptionsOf(optMeasMode.data(), 2, GetWizardMeasurementMode());
    // 6
    const QString family = m_main.Receiver()->Family();
    if (FamilyForcesReceiverMode(family)) {
        // Checking the option runs optMeasMode_Click, so this also stores mode 0 in place of
        // whatever was stored before. The other option is disabled to keep the mode from being
        // changed.
        setOptionsOf(optMeasMode.data(), 2, 0);
        optMeasMode[1]->setEnabled(false);
    } else {
        // Any other family gets the reverse: mode 1 is chosen and stored, and the first option is
        // locked.
        setOptionsOf(optMeasMode.data(), 2, 1);
        optMeasMode[0]->setEnabled(false);
    }
    // 7
    setOptionsOf(optMode.data(), 2, GetWizardConfiguration());
    // 8
    if (GetWizardSelection() == 2)
        SetWizardSelection(0);
    // Selection 2, re-measuring all entries, is not carried over from an earlier run. Choosing it
    // here would also run optSelect_Click(2) and put its question on the screen during loading.
    setOptionsOf(optSelect.data(), 3, GetWizardSelection());
    // 9
    chkShowComplete->setChecked(GetShowComplete());
}

// Selects one option of a group and makes sure its handler runs even if it was selected before:
// everything is unchecked first, so the last line is a real change. An index outside the group
// becomes 0.
void frmWizard::setOptionsOf(QRadioButton* const* options, int count, int selected)
{
    if (selected < 0 || selected >= count)
        selected = 0;
    for (int i = 0; i < count; ++i) {
        // An exclusive group does not let its checked button be unchecked by code, so exclusivity
        // is lifted while the group is cleared.
        options[i]->setAutoExclusive(false);
        options[i]->setChecked(false);
    }
    // Restored for the whole group before one is checked, so that the user's next click again
    // releases the old choice.
    for (int i = 0; i < count; ++i)
        options[i]->setAutoExclusive(true);
    options[selected]->setChecked(true);
}

// Swaps the measurement and moves the event subscription with it: the old one is left before the
// pointer is replaced. Null only detaches the wizard and leaves its other fields as they were.
void frmWizard::setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement)
{
    // 1
    if (mobjData)
        mobjData->Unadvise(this);
    mobjData = std::move(measurement);
    if (!mobjData)
        return;
    // The measurement now knows this window, so each Advise needs its Unadvise, either here at the
    // next change or in Form_Unload.
    mobjData->Advise(this);
    // 2
    if (mobjData->IsLisnMeasurement()) {
        // On and then off, so that the box changes at least once and its handler stores the
        // setting as off. An already empty box that was merely unchecked would send nothing and
        // leave the old setting standing.
        chkAddComments->setChecked(true);
        chkAddComments->setChecked(false);
        chkAddComments->setEnabled(false);
    } else {
        chkAddComments->setChecked(GetAddComments());
    }
    // 3
    for (int i = 1; i <= 2; ++i)
        mobjTunerData[size_t(i)].SetFrequencyLimits(mobjData->StartFrequency(), mobjData->StopFrequency());
    // 4
    mlngDemodulation = mobjData->AnalysisSettings()->TuneDemodulation();
    mintFinalDetector = 0;
    // 5
    const auto modes = mobjData->MeasurementModeList();
    mintModeCount = modes->Count();
    // Exactly one mode leaves no choice, so it is stored at once. An empty list changes nothing,
    // and Item(1) is not touched then.
    if (mintModeCount < 2 && mintModeCount > 0)
        SetWizardMeasurementMode(modes->Item(1)->Value().toInt());
}

void frmWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first activation runs once the show has returned to the event
    // loop, as a window's activation follows its showing.
    if (mblnFirstActivate && !m_activationQueued) {
        // A second showing before the event loop gets its turn would otherwise queue the
        // activation twice.
        m_activationQueued = true;
        // With this as context, Qt drops the call if the wizard is destroyed before it comes due.
        QTimer::singleShot(0, this, [this] { guarded([&] { Form_Activate(); }); });
    }
}

// Picks the first page: the selection page if the introduction is to be skipped, otherwise the
// introduction. The check box is set to match and changes the setting only to the value it already
// has.
void frmWizard::Form_Activate()
{
    if (!mblnFirstActivate)
        return;
    // SetStep may run nested loops; the flag falls first so that nothing
    // they let in activates the wizard a second time.
    mblnFirstActivate = false;
    if (GetSkipIntro()) {
        chkSkipIntro->setChecked(true);
        int16_t step = pgSelect;
        SetStep(step, 2);
    } else {
        chkSkipIntro->setChecked(false);
        int16_t step = pgIntro;
        SetStep(step, 0);
    }
}

// While a step is busy the window must survive, as code further up the stack still uses it. The
// wish to close is noted in mblnCloseRequested and the event refused.
void frmWizard::closeEvent(QCloseEvent* event)
{
    if (mblnBusy) {
        mblnCloseRequested = true;
        event->ignore();
        return;
    }
    event->accept();
    // The base class version is called because the override would turn the close into a press of
    // Cancel.
    QDialog::reject();
}

// Escape arrives here through QDialog and takes the same path as the Cancel button, including
// whatever cmdNav_Click does first.
void frmWizard::reject()
{
    guarded([&] { cmdNav_Click(navCancel); });
}

// Called by the destructor. The timer stops first, so that no tick meets a wizard without its
// measurement.
void frmWizard::Form_Unload()
{
    tmrTuner->stop();
    if (mobjData) {
        // An exception that left the destructor would end the program, so a failing Unadvise is
        // swallowed and the rest is still released.
        try {
            mobjData->Unadvise(this);
        } catch (...) {
        }
    }
    mobjData.reset();
    mobjUnits.reset();
    // Deleting null does nothing, so a settings dialog that was never opened needs no test.
    delete m_settingsDialog;
}

// Options 0 and 1 are stored at once; option 2 is stored only after a Yes.
void frmWizard::optSelect_Click(int index)
{
    // On No the stored choice is put back. With 1 stored, setOptionsOf checks option 1, whose
    // handler calls this method again and stores 1 once more; it asks nothing, so the nesting ends
    // there.
    if (index == 2) {
        if (corvana::MsgBox(modUtility::LoadResText(15751), corvana::vbYesNo | corvana::vbQuestion, {}, this) ==
            corvana::vbYes)
            SetWizardSelection(2);
        else
            setOptionsOf(optSelect.data(), 3, GetWizardSelection());
        return;
    }
    SetWizardSelection(index);
}

void frmWizard::optMode_Click(int index) { SetWizardConfiguration(index); }
void frmWizard::optMeasMode_Click(int index) { SetWizardMeasurementMode(index); }
// Compared with Unchecked, so a partly checked state would count as on.
void frmWizard::chkAddComments_Click() { SetAddComments(chkAddComments->checkState() != Qt::Unchecked); }
void frmWizard::chkSkipIntro_Click() { SetSkipIntro(chkSkipIntro->checkState() != Qt::Unchecked); }
void frmWizard::chkShowComplete_Click() { SetShowComplete(chkShowComplete->checkState() != Qt::Unchecked); }

// Takes the text ids from the page's tag: step 3 with tag 15714 shows texts 15714 and 15715. A
// step outside 0 to 6 or a tag that is no number leaves the banner as it is.
void frmWizard::UpdateBanner(int16_t step)
{
    if (step < 0 || step > 6)
        return;
    bool ok = false;
    const int t = fraStep[size_t(step)]->property("tag").toString().toInt(&ok);
    if (!ok)
        return;
    lblBanner[0]->setText(modUtility::LoadResText(t));
    lblBanner[1]->setText(modUtility::LoadResText(t + 1));
}

// Writes an informational entry with the procedure as its name and the value as its data; it shows
// nothing to the user.
void frmWizard::logTrace(const char* procedure, const QString& value)
{
    docwindow::eventLog().Append(docwindow::etInfo, QStringLiteral("XCVGUI.frmWizard"), QString::fromLatin1(procedure),
                                 QVariant(value));
}

void frmWizard::showError(const std::exception& error)
{
    QString text;
    // The pointer form of dynamic_cast gives null for other exception types and does not throw.
    // The program's own errors bring their text as description(); for the rest, what() is read in
    // the local 8-bit encoding.
    if (const auto* e = dynamic_cast<const corvana::CorvanaError*>(&error))
        text = e->description();
    else
        text = QString::fromLocal8Bit(error.what());
    corvana::MsgBox(text, corvana::vbCritical, modUtility::ProgramErrorTitle(), this);
}
