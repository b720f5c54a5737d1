/*
 * Shows one scan setup in a tabbed editor and keeps controls and document in step. The constructor
 * builds the widgets and holds an empty setup; setData then swaps in a document, fills the option
 * lists, settles the measurement mode and calls LoadData, which copies the values into the
 * controls. The setup's notifications come back through the Sink, which is advised on the setup
 * held at the time. mbLoading marks a running fill and keeps LoadData from re-entering itself.
 * Resize places the pages in twips and skips the row layout while the content width is unchanged.
 */
#include "frmScanSetup.h"

#include <IMainWindow.h>

#include <CorvanaError.h>
#include <CvFactory.h>
#include <GridWidget.h>
#include <MessageBoxService.h>
#include <UserServices.h>
#include <modDataErrors.h>
#include <modDocTypes.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modScanSetupCompare.h>
#include <modUtilityHelpers.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>
#include <cmath>

using namespace tables;
using modUtility::LoadResText;

namespace {

EditorKind ScanSetupKind()
{
    EditorKind kind;
    kind.docType = modUtility::dtScanSetup;
    kind.captionTextId = 10011;
    kind.saveQuestionTextId = 12975;
    kind.clearErrorsAfterInvalid = true;
    kind.saveWithOption = true;
    return kind;
}

constexpr int kLabelHeight = 17;
constexpr int kControlHeight = 23;

QLabel* NewLabel(QWidget* parent, const QString& name, int id, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    if (id)
        label->setProperty("tag", QString::number(id));
    label->setGeometry(x, y, 120, kLabelHeight);
    // Row captions are small plain labels (the layout turns larger ones
    // into heading bands).
    QFont font = label->font();
    font.setPointSizeF(8);
    label->setFont(font);
    return label;
}

QComboBox* NewCombo(QWidget* parent, const QString& name, int x, int y)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(x, y, 120, kControlHeight);
    return combo;
}

QLineEdit* NewText(QWidget* parent, const QString& name, int x, int y)
{
    auto* text = new QLineEdit(parent);
    text->setObjectName(name);
    text->setGeometry(x, y, 120, kControlHeight);
    return text;
}

QCheckBox* NewCheck(QWidget* parent, const QString& name, int id, int x, int y)
{
    auto* check = new QCheckBox(parent);
    check->setObjectName(name);
    check->setProperty("tag", QString::number(id));
    check->setGeometry(x, y, 120, kControlHeight);
    return check;
}

corvana::Grid* NewGrid(QWidget* parent, const QString& name, int y)
{
    auto* grid = new corvana::Grid(parent);
    grid->setObjectName(name);
    grid->setName(name);
    grid->setGeometry(20, y, 400, 120);
    grid->setRefusedCellBeep(false);
    return grid;
}

// The section tab strip: every tab of one fixed width (twips), which the
// resize fits to the strip.
class SectionTabs : public QTabBar {
public:
    using QTabBar::QTabBar;
    // The width is 0 until the first fit; until then the tabs keep their own size hint.
    int TabFixedWidth() const { return m_fixedWidth; }
    void setTabFixedWidth(int twips)
    {
        if (twips == m_fixedWidth)
            return;
        m_fixedWidth = twips;
        // The tabs are laid out again with their new width.
        QResizeEvent relayout(size(), size());
        // sendEvent delivers at once, so the tabs have their new places when the setter returns.
        // The strip's own size does not change.
        QApplication::sendEvent(this, &relayout);
        update();
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize hint = QTabBar::tabSizeHint(index);
        if (m_fixedWidth > 0)
            hint.setWidth(corvana::PixelsFromTwips(m_fixedWidth));
        return hint;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

private:
    int m_fixedWidth = 0;
};

// The rows of a section: a label row over a control row, y in pixels.
constexpr int kRow1 = 6, kRow2 = 24, kRow3 = 56, kRow4 = 74, kRow5 = 106, kRow6 = 124, kRow7 = 156, kRow8 = 174;

} // namespace

// Passes the setup's notifications on to the window. It keeps a plain reference to the window that
// owns it, so it must be unadvised before the window goes; Hold, ReleaseObjects and the destructor
// do this.
class frmScanSetup::Sink : public cvdata::ICvScanSetupEvents {
public:
    explicit Sink(frmScanSetup& window) : m_window(window) {}
    void Notify() override { m_window.mobjData_Notify(); }

private:
    frmScanSetup& m_window;
};

// BuildControls comes first because the load step reaches into the frames and grids it creates.
// The sink exists even earlier, from the initialiser list, since Hold advises it during that step.
frmScanSetup::frmScanSetup(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : EditorWindow(main, ScanSetupKind(), mdiChild, formName, parent), m_sink(std::make_unique<Sink>(*this))
{
    BuildControls();
    EditorLoad([this] {
        if (windowState() == Qt::WindowNoState && MDIChild()) {
            const QSize inner = Main().ScaleSize();
            const QSize size = DefaultSize({corvana::TwipsFromPixels(inner.width()), corvana::TwipsFromPixels(inner.height())});
            resize(corvana::PixelsFromTwips(size.width()), corvana::PixelsFromTwips(size.height()));
        }
        auto setup = cvdata::NewScanSetup();
        setup->setUnit(0);
        Hold(setup);
        // -1 stands for no mode shown yet; setData tests for it to make sure the mode handler has
        // run once.
        m_rememberedMode = -1;
        for (QFrame* frame : m_fraScroll)
            frame->setVisible(false);
        FillInside();
        const int rangeWidths[] = {1590, 1590, 1065, 1005, 1005, 990, 990, 15};
        for (int c = 1; c <= std::min(8, m_gexMeasurement->Columns().Count()); ++c)
            m_gexMeasurement->Columns().Item(c).setWidth(rangeWidths[c - 1]);
        const int traceWidths[] = {1455, 1455, 2730, 2730, 2730, 15};
        for (int c = 1; c <= 6; ++c)
            m_gexTraces->Columns().Item(c).setWidth(traceWidths[c - 1]);
        m_gexLisnPhases->Columns().Item(1).setWidth(1560);
        for (int c = 2; c <= 9; ++c)
            m_gexLisnPhases->Columns().Item(c).setWidth(1200);
        m_gexLisnPhases->Columns().Item(10).setWidth(15);
        m_gexTraces->FitCaptions();
        m_gexLisnPhases->FitCaptions();
        auto& rowCaptions = m_gexLisnPhases->Columns().Item(1);
        for (int id : {12964, 12965})
            rowCaptions.setWidth(std::max(rowCaptions.Width(), m_gexLisnPhases->TextWidth(LoadResText(id))));
        modUtility::LoadGridSettings(*m_gexTraces);
        modUtility::LoadGridSettings(*m_gexLisnPhases);
    });
}

// The setup can outlive this window, so it must let go of the sink before the sink is destroyed.
// The grids are child widgets that Qt deletes after this body has run; their handlers are emptied
// here so that a late grid event cannot reach a window already half destroyed.
frmScanSetup::~frmScanSetup()
{
    if (mobjData)
        mobjData->Unadvise(m_sink.get());
    for (corvana::Grid* grid : {m_gexMeasurement, m_gexTraces, m_gexLisnPhases, m_gexInside})
        if (grid)
            grid->Events() = corvana::GridEvents();
}

// Frame 0 carries the tab strip and frames 1 to 4 the pages, in tab order. The signals are
// connected while the boxes are still empty, so code that fills them later must block signals or
// be ready for the handlers to run.
void frmScanSetup::BuildControls()
{
    for (int k = 0; k <= 4; ++k) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("fraScroll"));
        frame->setProperty("index", k);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setGeometry(0, 8, 600, 400);
        frame->installEventFilter(this);
        m_fraScroll[static_cast<size_t>(k)] = frame;
    }
    m_tbsSection = new SectionTabs(m_fraScroll[0]);
    m_tbsSection->setObjectName(QStringLiteral("tbsSection"));
    for (int id : {12950, 12955, 12960, 12976})
        m_tbsSection->addTab(LoadResText(id));
    m_tbsSection->setGeometry(20, 0, 560, 28);
    m_tbsSection->setExpanding(false);
    connect(m_tbsSection, &QTabBar::currentChanged, this, [this] { tbsSection_Click(); });
    m_fraMask = new QFrame(this);
    m_fraMask->setObjectName(QStringLiteral("fraMask"));
    m_fraMask->setFrameShape(QFrame::NoFrame);
    m_fraMask->setAutoFillBackground(true);

    // Measurement.
    QFrame* f = m_fraScroll[1];
    NewLabel(f, QStringLiteral("lblMeasurementMode"), 12983, 20, kRow1);
    NewLabel(f, QStringLiteral("lblStepMode"), 12949, 300, kRow1);
    m_cmbMeasurementMode = NewCombo(f, QStringLiteral("cmbMeasurementMode"), 20, kRow2);
    m_cmbStepMode = NewCombo(f, QStringLiteral("cmbStepMode"), 300, kRow2);
    NewLabel(f, QStringLiteral("lblAutoResBW"), 0, 20, kRow3);
    NewLabel(f, QStringLiteral("lblFinalMTime"), 12948, 300, kRow3);
    m_chkAutoResBW = NewCheck(f, QStringLiteral("chkAutoResBW"), 12952, 20, kRow4);
    m_txtFinalMTime = NewText(f, QStringLiteral("txtFinalMTime"), 300, kRow4);
    m_gexMeasurement = NewGrid(f, QStringLiteral("gexMeasurement"), kRow5);

    // Hardware Setup.
    f = m_fraScroll[2];
    NewLabel(f, QStringLiteral("lblProtectAttenuate"), 12953, 20, kRow1);
    NewLabel(f, QStringLiteral("lblTriggerMode"), 12954, 300, kRow1);
    m_cmbProtectAttenuate = NewCombo(f, QStringLiteral("cmbProtectAttenuate"), 20, kRow2);
    m_cmbTriggerMode = NewCombo(f, QStringLiteral("cmbTriggerMode"), 300, kRow2);
    // The check box takes a row without a caption above it, so the controls below it are shifted
    // by 34 pixels: the next label lands at 56 + 34 = 90.
    m_chkDbMin = NewCheck(f, QStringLiteral("chkDbMin"), 12951, 20, kRow3);
    NewLabel(f, QStringLiteral("lblTransType"), 12961, 20, kRow3 + 34);
    m_cmbTransType = NewCombo(f, QStringLiteral("cmbTransType"), 20, kRow4 + 34);
    NewLabel(f, QStringLiteral("lblTransFact"), 12974, 20, kRow5 + 34);
    m_txtTransFact = NewText(f, QStringLiteral("txtTransFact"), 20, kRow6 + 34);
    m_txtTransFact->setReadOnly(true);
    m_btnAddFileTF = new QPushButton(QStringLiteral("..."), f);
    m_btnAddFileTF->setObjectName(QStringLiteral("btnAddFileTF"));
    m_btnAddFileTF->setGeometry(300, kRow6 + 34, 30, kControlHeight);
    connect(m_btnAddFileTF, &QPushButton::clicked, this, [this] { btnAddFileTF_Click(); });
    m_lblLISNPhases = NewLabel(f, QStringLiteral("lblLISNPhases"), 12962, 20, kRow7 + 34);
    m_gexLisnPhases = NewGrid(f, QStringLiteral("gexLisnPhases"), kRow8 + 34);

    // Traces.
    m_gexTraces = NewGrid(m_fraScroll[3], QStringLiteral("gexTraces"), kRow1);

    // Display Settings.
    f = m_fraScroll[4];
    NewLabel(f, QStringLiteral("lblXAxisType"), 12956, 20, kRow1);
    NewLabel(f, QStringLiteral("lblYAxisMode"), 12978, 300, kRow1);
    m_cmbXAxisType = NewCombo(f, QStringLiteral("cmbXAxisType"), 20, kRow2);
    m_cmbYAxisMode = NewCombo(f, QStringLiteral("cmbYAxisMode"), 300, kRow2);
    NewLabel(f, QStringLiteral("lblYMin"), 12957, 20, kRow3);
    NewLabel(f, QStringLiteral("lblYMax"), 12958, 300, kRow3);
    m_txtYMin = NewText(f, QStringLiteral("txtYMin"), 20, kRow4);
    m_txtYMax = NewText(f, QStringLiteral("txtYMax"), 300, kRow4);
    NewLabel(f, QStringLiteral("lblUnit"), 12959, 20, kRow5);
    m_cmbUnit = NewCombo(f, QStringLiteral("cmbUnit"), 20, kRow6);
    NewLabel(f, QStringLiteral("lblTestStandard"), 12990, 20, kRow7);
    m_txtTestStandard = NewText(f, QStringLiteral("txtTestStandard"), 20, kRow8);
    // txtUnit lies on cmbUnit (the resize puts it there); it stands in no row.
    m_txtUnit = new QLineEdit(this);
    m_txtUnit->setObjectName(QStringLiteral("txtUnit"));
    m_txtUnit->setReadOnly(true);
    m_txtUnit->setVisible(false);

    for (QLineEdit* box : {m_txtFinalMTime, m_txtYMin, m_txtYMax, m_txtTestStandard, m_txtTransFact})
        box->installEventFilter(this);
    for (QComboBox* combo : {m_cmbStepMode, m_cmbProtectAttenuate, m_cmbTriggerMode, m_cmbTransType, m_cmbXAxisType,
                             m_cmbYAxisMode, m_cmbUnit})
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { ComboClick(combo); });
    connect(m_cmbMeasurementMode, &QComboBox::currentIndexChanged, this, [this] { cmbMeasurementMode_Click(); });
    for (QCheckBox* check : {m_chkAutoResBW, m_chkDbMin})
        connect(check, &QCheckBox::stateChanged, this, [this, check] { CheckClick(check); });

    m_gexInside = new corvana::Grid(this);
    m_gexInside->setObjectName(QStringLiteral("gexInside"));
    m_gexInside->setName(QStringLiteral("gexInside"));
    m_gexInside->setEnabled(false);
    m_gexInside->setVisible(false);
    BuildGrids();
}

void frmScanSetup::ShowErrors(const QString& text)
{
    corvana::MsgBox(text, corvana::vbExclamation, windowTitle(), this);
}

// The setup's own errors in one box, then cleared.
void frmScanSetup::ShowSetupErrors()
{
    if (!mobjData || mobjData->Errors()->Count() == 0)
        return;
    const QString text = DataErrorsText(*mobjData->Errors());
    ShowErrors(text);
    mobjData->Errors()->Clear();
}

// Compares the setup with a snapshot taken before a change, for the given control or cell. The
// active control is noted first and gets the focus back after the comparison. The snapshot's edit
// is ended here, so the caller need not do it; a null snapshot does nothing.
void frmScanSetup::Report(const cvdata::CvPtr<cvdata::ICvScanSetup>& snapshot, const QString& control, int row, int col)
{
    if (!snapshot)
        return;
    QWidget* active = ActiveControl();
    modUtility::CompareScanSetups(windowTitle(), mobjData, snapshot, control, row, col);
    if (active)
        active->setFocus();
    snapshot->EndEdit();
}

// Makes the given setup the current one and moves the sink along, so that one setup at a time
// notifies the window. The old one is unadvised before the pointer is replaced, because that may
// drop the last reference. Null just lets go. Attach and Detach are left to the caller.
void frmScanSetup::Hold(cvdata::CvPtr<cvdata::ICvScanSetup> setup)
{
    if (mobjData)
        mobjData->Unadvise(m_sink.get());
    mobjData = std::move(setup);
    if (mobjData)
        mobjData->Advise(m_sink.get());
}

// Sizes the range and trace grids for the largest number of entries the setup allows plus one row,
// not for the rows now present. With rows and header of 240 twips and 10 entries that is 240 * 11
// + 240 + 60 = 2940 twips. Resize replaces the measurement grid's height, so this must run before
// it.
void frmScanSetup::SetGridHeights()
{
    auto height = [](corvana::Grid* grid, int rows) {
        grid->resize(grid->width(),
                     corvana::PixelsFromTwips(grid->RowHeight() * rows + grid->ColumnHeaderHeight() + 60));
    };
    height(m_gexMeasurement, mobjData->Ranges()->EntryCount() + 1);
    height(m_gexTraces, mobjData->Traces()->EntryCount() + 1);
    height(m_gexLisnPhases, 3);
}

// Binding.
void frmScanSetup::setData(cvdata::CvPtr<cvdata::ICvDocument> document)
{
    // The type is checked before anything is changed, so a wrong or null document throws and
    // leaves the window with the setup it had.
    auto setup = std::dynamic_pointer_cast<cvdata::ICvScanSetup>(document);
    if (!setup)
        throw corvana::CorvanaError(13, QStringLiteral("Type mismatch"), QStringLiteral("frmScanSetup"));
    // 1. Detach the old object, attach the new one.
    if (mobjData)
        mobjData->Detach();
    // The old setup is released and the sink advised on the new one before Attach, so a
    // notification raised by Attach reaches the window.
    Hold(nullptr);
    Hold(setup);
    setup->Attach();
    // 2.-5. Heights, rows, the unit box, the default size.
    SetGridHeights();
    modUtility::AdjustControlLayout(Layout());
    m_rememberedContentWidth = 0;
    Resize();
    // 6. Option lists into the grids' value lists.
    const auto detectors = setup->DetectorList();
    for (int c = 1; c <= 2; ++c) {
        auto& column = m_gexTraces->Columns().Item(c);
        column.setHasValueList(true);
        column.ValueList().Clear();
        for (int32_t i = 1; i <= detectors->Count(); ++i) {
            const int32_t v = detectors->Item(i)->Value().toInt();
            column.ValueList().Add(v, modUtility::GetDetectorsText(v));
        }
        column.setEditType(corvana::jgexEditCombo);
    }
    m_gexTraces->FitCaptions();
    // 7. Option lists into the combo boxes.
    mbLoading = true;
    // Filling a box selects nothing, so it runs no handler: the first entry
    // added must not be taken for a choice.
    auto fill = [](QComboBox* combo, const cvdata::CvPtr<cvdata::ICvList>& list, QString (*text)(int32_t)) {
        const QSignalBlocker filling(combo);
        combo->clear();
        for (int32_t i = 1; i <= list->Count(); ++i) {
            const int32_t v = list->Item(i)->Value().toInt();
            combo->addItem(text(v), v);
        }
        combo->setCurrentIndex(-1);
    };
    fill(m_cmbStepMode, setup->StepModeList(), &modUtility::GetStepModeText);
    fill(m_cmbTriggerMode, setup->TriggerModeList(), &modUtility::GetTriggerModeText);
    fill(m_cmbXAxisType, setup->XAxisTypeList(), &modUtility::GetXAxisTypeText);
    fill(m_cmbYAxisMode, setup->YAxisModeList(), &modUtility::GetYAxisModeText);
    fill(m_cmbUnit, setup->UnitList(), &modUtility::GetUnitText);
    fill(m_cmbTransType, setup->TransducerTypeList(), &modUtility::GetTransducerTypeText);
    // 8. The measurement modes.
    const auto modes = setup->MeasurementModeList();
    {
    const QSignalBlocker filling(m_cmbMeasurementMode);
    m_cmbMeasurementMode->clear();
    for (int32_t i = 1; i <= modes->Count(); ++i) {
        const int32_t v = modes->Item(i)->Value().toInt();
        // Values other than 0 and 1 are not offered, so the box can have fewer entries than the
        // list. The entries carry no item data, which is why the code below finds them by their
        // text.
        if (v == 0)
            m_cmbMeasurementMode->addItem(LoadResText(12984));
        else if (v == 1)
            m_cmbMeasurementMode->addItem(LoadResText(12985));
    }
    m_cmbMeasurementMode->setCurrentIndex(-1);
    }
    mbLoading = false;
    // 9. No usable mode: the columns are built once for the stored mode and
    // the box stays empty and disabled.
    if (m_cmbMeasurementMode->count() == 0) {
        m_cmbMeasurementMode->setEnabled(false);
        SetupMeasurementColumns();
        m_rememberedMode = setup->MeasurementMode() == 0 ? 0 : 1;
    }
    // 10. The mode loop.
    bool adjusted = false;
    // Usable modes are selected in turn until one equals the setup's mode, which is read afresh
    // because selecting runs the mode handler. With modes 0 and 1 and a stored 1, the pass for 0
    // takes a clone and selects 0; if the setup still says 1, the pass for 1 selects it, clears
    // adjusted and stops. With mode 0 alone and a stored 1, adjusted stays true and the change is
    // reported below.
    cvdata::CvPtr<cvdata::ICvScanSetup> snapshot;
    for (int32_t i = 1; i <= modes->Count(); ++i) {
        const int32_t v = modes->Item(i)->Value().toInt();
        if (v != 0 && v != 1)
            continue;
        const QString text = LoadResText(v == 0 ? 12984 : 12985);
        if (v == setup->MeasurementMode()) {
            m_cmbMeasurementMode->setCurrentIndex(m_cmbMeasurementMode->findText(text));
            // Still -1 after the selection means no mode has been taken up yet, so the handler is
            // called directly.
            if (m_rememberedMode == -1)
                cmbMeasurementMode_Click();
            adjusted = false;
            break;
        }
        // The clone must come before the selection, so that it holds the values as they were
        // before the handler can change them.
        snapshot = setup->Clone();
        adjusted = true;
        m_cmbMeasurementMode->setCurrentIndex(m_cmbMeasurementMode->findText(text));
    }
    // The loop can end with the document in a mode the box does not show
    // (the first selection after load does not write): write the shown one.
    if (adjusted && m_cmbMeasurementMode->currentIndex() >= 0) {
        const int32_t shown = m_cmbMeasurementMode->currentText() == LoadResText(12984) ? 0 : 1;
        if (setup->MeasurementMode() != shown) {
            setup->setMeasurementMode(shown);
            SetupMeasurementColumns();
        }
    }
    // 11.
    if (modes->Count() == 1)
        m_cmbMeasurementMode->setEnabled(false);
    // 12.-13.
    LoadData();
    QCoreApplication::processEvents();
    // 14.-16.
    if (adjusted && snapshot) {
        modUtility::CompareScanSetups(windowTitle(), setup, snapshot, QStringLiteral("frmScanSetup"), 0, 0);
        IsValid();
        snapshot->EndEdit();
    }
    if (!setup->FileName().isEmpty()) {
        if (auto stored = setup->StoredSetup())
            modUtility::CompareScanSetups(windowTitle(), setup, stored, QString(), 0, 0);
    }
}

// Copies the setup's values into the controls in a fixed order, since later steps use what earlier
// ones set. It does nothing while mbLoading is set, which stops both calls made during setData's
// filling and the call that comes back from UpdateUnitControls. The flag is lowered after the
// catch, so a failed read does not block later fills.
void frmScanSetup::LoadData()
{
    if (mbLoading || !mobjData)
        return;
    mbLoading = true;
    const auto setup = mobjData;
    try {
        // 2. Attenuations.
        auto& atten = m_gexMeasurement->Columns().Item(6);
        atten.setHasValueList(true);
        atten.ValueList().Clear();
        const auto attenuations = setup->AttenuationList();
        {
            const QSignalBlocker filling(m_cmbProtectAttenuate);
            m_cmbProtectAttenuate->clear();
            for (int32_t i = 1; i <= attenuations->Count(); ++i) {
                const int32_t v = attenuations->Item(i)->Value().toInt();
                const QString text = modUtility::GetAttenuationText(v);
                m_cmbProtectAttenuate->addItem(text, v);
                atten.ValueList().Add(v, text);
            }
            m_cmbProtectAttenuate->setCurrentIndex(-1);
        }
        atten.setEditType(corvana::jgexEditCombo);
        // 3.-4. The grids' rows.
        m_gexTraces->setItemCount(0);
        m_gexTraces->setItemCount(setup->Traces()->Count());
        m_gexTraces->Refetch();
        const long row = m_gexMeasurement->Row();
        m_gexMeasurement->setItemCount(0);
        m_gexMeasurement->setItemCount(setup->Ranges()->Count());
        // The current row comes back if it still exists, counting the line below the last range as
        // a row: with 3 ranges, rows 1 to 4 are restored and row 5 is not.
        if (row >= 1 && row <= m_gexMeasurement->ItemCount() + 1)
            m_gexMeasurement->setRow(row);
        m_gexMeasurement->Refetch();
        m_gexMeasurement->setEditMode(0);
        // 5.-11.
        m_txtFinalMTime->setText(FinalTimeText(setup->FinalMeasurementTime()));
        auto select = [](QComboBox* combo, int32_t value) {
            combo->setCurrentIndex(modUtility::GetComboIndexByItemData(combo, value));
        };
        select(m_cmbStepMode, setup->StepMode());
        m_chkDbMin->setChecked(setup->MinAttenuation10dB());
        m_chkAutoResBW->setChecked(setup->AutoResolutionBandwidth());
        select(m_cmbProtectAttenuate, setup->ProtectiveAttenuation());
        select(m_cmbTriggerMode, setup->TriggerMode());
        select(m_cmbTransType, setup->TransducerType());
        // 12.-14. LISN phases.
        const bool lisn = setup->TransducerType() != 0;
        m_lblLISNPhases->setEnabled(lisn);
        m_gexLisnPhases->setAllowEdit(lisn);
        m_gexLisnPhases->Columns().Item(1).setFormatStyle(lisn ? QString() : QStringLiteral("Disabled Row"));
        auto& columns = m_gexLisnPhases->Columns();
        // The phase columns are hidden first and those whose key the setup lists are shown again,
        // so the order of the list does not matter and an unknown key shows nothing. Column 1
        // stays as it is, and column 10 is shown whatever the list holds.
        for (int c = 2; c <= columns.Count(); ++c)
            columns.Item(c).setVisible(false);
        const auto shown = setup->LisnPhaseColumns();
        for (int32_t i = 1; i <= shown->Count(); ++i) {
            const QString key = shown->Item(i)->Value().toString();
            for (int c = 2; c <= columns.Count(); ++c)
                if (columns.Item(c).Key() == key)
                    columns.Item(c).setVisible(true);
        }
        columns.Item(10).setVisible(true);
        m_gexLisnPhases->setItemCount(0);
        m_gexLisnPhases->setItemCount(2);
        m_gexLisnPhases->Refetch();
        // 15.-23.
        m_txtTransFact->setText(modUtility::GetFileBaseName(setup->TransducerFile()));
        // The file name must stand in its box before this call, which tests that box for text. The
        // Y limits must come after it, because they are formatted with the mstrUnitText it sets.
        UpdateUnitControls();
        select(m_cmbXAxisType, setup->XAxisType());
        select(m_cmbYAxisMode, setup->YAxisMode());
        m_txtYMin->setText(Units()->FormatValue(setup->YMinimum(), 1, mstrUnitText, false));
        m_txtYMax->setText(Units()->FormatValue(setup->YMaximum(), 1, mstrUnitText, false));
        const bool fixedLimits = setup->YAxisMode() == 0;
        m_txtYMin->setEnabled(fixedLimits);
        m_txtYMax->setEnabled(fixedLimits);
        select(m_cmbUnit, setup->Unit());
        m_txtUnit->setText(modUtility::GetUnitText(setup->FixedUnit()));
        m_txtTestStandard->setText(setup->TestStandard());
        // 24.-27.
        SetCaptionFromFile(setup->FileName());
        setProperty("tag", setup->FileName());
        Main().RefreshMdiTab();
    } catch (...) {
        // A failing read ends the filling quietly; the controls filled so far
        // keep their values.
    }
    mbLoading = false;
}

// Chooses between the unit box and the read-only unit text. The box is shown when no transducer
// file is named or the fixed unit is 0; otherwise the text takes its place and the fixed unit
// becomes the current one. Outside a fill, a changed unit text or a setup that asks for it reloads
// the controls; inside LoadData that call returns at once.
void frmScanSetup::UpdateUnitControls()
{
    if (!mobjData)
        return;
    const QString old = mstrUnitText;
    const bool showCombo = m_txtTransFact->text().isEmpty() || mobjData->FixedUnit() == 0;
    m_cmbUnit->setVisible(showCombo && m_cmbUnit->parentWidget()->isVisible() ? true : showCombo);
    m_cmbUnit->setHidden(!showCombo);
    // A change of parent hides a widget in Qt, so the visibility is set afterwards. With the same
    // parent, the geometry of both controls counts from the same origin.
    m_txtUnit->setParent(m_cmbUnit->parentWidget());
    m_txtUnit->setGeometry(m_cmbUnit->geometry());
    m_txtUnit->setHidden(showCombo);
    mstrUnitText = modUtility::GetUnitText(showCombo ? mobjData->Unit() : mobjData->FixedUnit());
    if (mstrUnitText != old || mobjData->ReloadRequired())
        LoadData();
}

// The level unit of the reference level: the unit box's when the unit is "dB".
QString frmScanSetup::LevelUnit() const
{
    return mstrUnitText == QStringLiteral("dB") ? m_cmbUnit->currentText() : mstrUnitText;
}

// Inserts a range or a trace at the current row of whichever grid has the focus; with another
// control active it does nothing. A full list beeps and stays as it is. Update is called before
// the row is read and a neighbour copied.
void frmScanSetup::InsertRow()
{
    if (!mobjData)
        return;
    QWidget* active = ActiveControl();
    if (active == m_gexMeasurement) {
        const auto ranges = mobjData->Ranges();
        if (ranges->Count() >= ranges->EntryCount()) {
            corvana::Beep();
            return;
        }
        m_gexMeasurement->Update();
        const long row = m_gexMeasurement->Row();
        const int col = m_gexMeasurement->Col();
        // With no range to copy from, or no current row, nothing is inserted.
        if (ranges->Count() == 0 || row < 1)
            return;
        m_gexMeasurement->setRowSelected(row, false);
        // The current row can be the line below the last range. With 3 ranges and row 4, the new
        // range copies range 3 and both starts and stops at its stop frequency. With row 2 it
        // copies range 2 and runs from the stop of range 1 to the start of range 2. Row 1 has no
        // range before it, so its start is undefined.
        const bool below = row > ranges->Count();
        const auto from = ranges->Item(static_cast<int32_t>(below ? row - 1 : row));
        double start, stop;
        if (below) {
            start = stop = from->StopFrequency();
        } else {
            start = row == 1 ? Units()->UndefinedValue() : ranges->Item(static_cast<int32_t>(row - 1))->StopFrequency();
            stop = from->StartFrequency();
        }
        ranges->Insert(start, stop, from->StepFrequency(), from->StepPercent(), from->ResolutionBandwidth(),
                       from->MeasurementTime(), from->RfAttenuation(), from->Preamp(), from->SweepPoints(),
                       from->CopiedValue(), from->RefLevel(), from->Preselector(), from->Input(),
                       static_cast<int32_t>(row));
        m_gexMeasurement->setItemCount(0);
        m_gexMeasurement->setItemCount(ranges->Count());
        m_gexMeasurement->setRowSelected(row + 1, true);
        m_gexMeasurement->setRowSelected(row, true);
        m_gexMeasurement->setCol(col);
        m_gexMeasurement->SetFocus();
    } else if (active == m_gexTraces) {
        const auto traces = mobjData->Traces();
        if (traces->Count() >= traces->EntryCount()) {
            corvana::Beep();
            return;
        }
        m_gexTraces->Update();
        const long row = m_gexTraces->Row();
        const int col = m_gexTraces->Col();
        if (row < 1)
            return;
        m_gexTraces->setRowSelected(row, false);
        const int32_t none = cvdata::ToLong(Units()->UndefinedValue());
        // The position is held to at most one past the last trace: with 2 traces, row 5 becomes 3.
        traces->Insert(none, none, static_cast<int32_t>(std::min<long>(row, traces->Count() + 1)));
        m_gexTraces->setItemCount(0);
        m_gexTraces->setItemCount(traces->Count());
        m_gexTraces->Refetch();
        m_gexTraces->setRowSelected(row, true);
        m_gexTraces->setCol(col);
        m_gexTraces->SetFocus();
        // While this mark is set, EditMenuRule keeps the insert item disabled in both grids;
        // DeleteRow clears it when the row with this number goes.
        m_rowInserted = true;
        mintInsertedRow = static_cast<int>(row);
    }
}

// Deletes through the focused grid rather than the setup. Afterwards the same row number is
// selected, so the row that moved up becomes current.
void frmScanSetup::DeleteRow()
{
    QWidget* active = ActiveControl();
    corvana::Grid* grid = active == m_gexMeasurement ? m_gexMeasurement : active == m_gexTraces ? m_gexTraces : nullptr;
    if (!grid)
        return;
    long row = grid->Row();
    const int col = grid->Col();
    if (row < 1)
        return;
    grid->setRowSelected(row, true);
    grid->Delete();
    if (m_rowInserted && row == mintInsertedRow)
        m_rowInserted = false;
    // After the last row is deleted its number no longer exists: deleting row 4 of 4 moves to row
    // 3. Row 1 is kept even when the grid is empty.
    if (row > grid->RowCount() && row > 1)
        row = row - 1;
    grid->setRowSelected(row, true);
    grid->setCol(col);
}

// Sets the insert and delete menu items for the focused grid. Inserting needs room in the list and
// no marked row; deleting needs at least two entries, so the menu does not offer to remove the
// last one.
void frmScanSetup::EditMenuRule(QWidget* active)
{
    if (!active || !mobjData)
        return;
    QAction* insert = MenuItem(QStringLiteral("mnuEditInsertRow"));
    QAction* remove = MenuItem(QStringLiteral("mnuEditDeleteRow"));
    if (!insert || !remove)
        return;
    // Any other control, the LISN grid too, keeps the items as they were.
    if (active == m_gexTraces) {
        const auto traces = mobjData->Traces();
        insert->setEnabled(traces->Count() < traces->EntryCount() && !m_rowInserted);
        remove->setEnabled(traces->Count() > 1);
    } else if (active == m_gexMeasurement) {
        const auto ranges = mobjData->Ranges();
        insert->setEnabled(ranges->Count() < ranges->EntryCount() && !m_rowInserted);
        remove->setEnabled(ranges->Count() > 1);
    }
}

// Tabs count from 0 and pages from 1, so tab 2 shows frame 3 and hides the other pages. With no
// current tab the index is -1, the sum 0, and no page is shown.
void frmScanSetup::tbsSection_Click()
{
    m_fraScroll[0]->setVisible(true);
    const int selected = m_tbsSection->currentIndex() + 1;
    for (int k = 1; k <= 4; ++k)
        m_fraScroll[static_cast<size_t>(k)]->setVisible(k == selected);
}

void frmScanSetup::ActivateWindow()
{
    // Done once, so a later activation leaves the user on the tab chosen. setCurrentIndex raises
    // no signal when tab 0 is already current, hence the direct call.
    if (!m_firstActivation) {
        m_firstActivation = true;
        m_tbsSection->setCurrentIndex(0);
        tbsSection_Click();
    }
}

// Places the frames first, then the rows, then what depends on the rows: mask, file box, grids and
// unit text. Sizes are worked out in twips and converted by px, which stops at 0 so that a very
// small window gives no negative size.
void frmScanSetup::Resize()
{
    if (isMinimized())
        return;
    const int innerW = InnerWidthTwips();
    const int innerH = InnerHeightTwips();
    auto px = [](int twips) { return corvana::PixelsFromTwips(std::max(0, twips)); };
    m_fraScroll[0]->setGeometry(0, px(120), px(innerW), px(innerH - 120));
    const int sectionTop = 120 + corvana::TwipsFromPixels(m_tbsSection->y() + m_tbsSection->height());
    for (int k = 1; k <= 4; ++k)
        m_fraScroll[static_cast<size_t>(k)]->setGeometry(0, px(sectionTop), px(innerW), px(innerH - sectionTop));
    const int content = ContentWidth(innerW, RowStyle::ScanSetup);
    // The rows depend on the width alone, so a change of height skips this part. setData sets the
    // remembered width to 0 to force it.
    if (content != m_rememberedContentWidth) {
        auto* tabs = static_cast<SectionTabs*>(m_tbsSection);
        RowPass(Layout(), content, RowStyle::ScanSetup, palette().color(QPalette::Window), [&](ILayoutControl& c) {
            if (c.Kind() != ControlKind::TabStrip || c.Name() != tabs->objectName())
                return;
            // Four tabs on one line: the fixed width is lowered until the
            // fourth stands beside the first.
            const int count = tabs->count();
            // The test is made in pixels because each tab is converted, and rounded, by itself.
            // Four tabs of 2100 twips at 15 twips to the pixel are 140 pixels each and need a
            // strip of 560.
            tabs->setTabFixedWidth(FitTabWidth(c.Width(), count, [&](int tabWidth) {
                return count * corvana::PixelsFromTwips(tabWidth) <= tabs->width();
            }));
        });
        // The mask covers the strip's line right of the last tab.
        const int stripLeft = corvana::TwipsFromPixels(m_tbsSection->x());
        // The mask is a child of the window and the strip a child of frame 0, so the frame's
        // offset is added; the frame's left edge is at 0 and needs none.
        const int stripTop = corvana::TwipsFromPixels(m_tbsSection->y() + m_fraScroll[0]->y());
        m_fraMask->setGeometry(px(MaskLeft(stripLeft, tabs->count(), tabs->TabFixedWidth())), px(stripTop), px(200),
                               m_tbsSection->height());
        m_fraMask->setPalette(palette());
        m_fraMask->raise();
        // The file box reaches the file button, which the row pass put at the right edge.
        m_txtTransFact->resize(std::max(0, m_btnAddFileTF->x() - 4 - m_txtTransFact->x()), m_txtTransFact->height());
        m_rememberedContentWidth = content;
    }
    // The grids take the room the window has beside them, also beyond the
    // rows' widest (their columns need not scroll while there is room).
    for (corvana::Grid* grid : {m_gexMeasurement, m_gexTraces, m_gexLisnPhases})
        grid->resize(std::max(px(content), px(innerW - kRowMargin) - grid->x()), grid->height());
    m_txtUnit->setGeometry(m_cmbUnit->geometry());
    const int gridTop = corvana::TwipsFromPixels(m_gexMeasurement->y());
    // The measurement grid takes the page's remaining height, with 300 twips left free below. With
    // an inner height of 6000, a page top of 540 and a grid top of 1590 that is 6000 - 540 - 1590
    // - 300 = 3570 twips.
    m_gexMeasurement->resize(m_gexMeasurement->width(), px(innerH - sectionTop - gridTop - 300));
}

// Cuts the ways back into the window, grid handlers and sink, before the base class releases its
// own part, so that neither can call in while it does.
void frmScanSetup::ReleaseObjects()
{
    for (corvana::Grid* grid : {m_gexMeasurement, m_gexTraces, m_gexLisnPhases})
        grid->Events() = corvana::GridEvents();
    if (mobjData)
        mobjData->Unadvise(m_sink.get());
    EditorWindow::ReleaseObjects();
}
