/*
 * Edits a transducer set: name, unit and break mode sit in plain controls, the ranges in a grid
 * run by TransSetGrid. The constructor builds the controls, then loads an empty set; setData later
 * swaps in another document. Hold is where the document, its event sink and the grid's binding
 * change together. Edits go straight to the document, and its events come back through the sink to
 * Notify, which shows any errors and reloads the rows.
 */
#include "frmTransSet.h"
#include "TableHelpers.h"

#include <IMainWindow.h>

#include <CorvanaError.h>
#include <CvFactory.h>
#include <GridWidget.h>
#include <MessageBoxService.h>
#include <UserServices.h>
#include <modDocTypes.h>
#include <modEnumTexts.h>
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

#include <algorithm>

using namespace tables;

namespace {

EditorKind TransSetKind()
{
    EditorKind kind;
    kind.docType = modUtility::dtTransducerSet;
    kind.captionTextId = 10015;
    kind.saveQuestionTextId = 13870;
    kind.validateFlag = true;
    return kind;
}

constexpr int kGridWidthCap = 14580;

} // namespace

// The set's events reach the window through this sink.
class frmTransSet::Sink : public cvdata::ICvTransducerSetEvents {
public:
    explicit Sink(frmTransSet& window) : m_window(window) {}
    void Notify() override { m_window.Notify(); }

private:
    // A plain reference is enough: the window owns the sink and unadvises it before either is
    // destroyed.
    frmTransSet& m_window;
};

frmTransSet::frmTransSet(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent)
    : EditorWindow(main, TransSetKind(), mdiChild, formName, parent), m_sink(std::make_unique<Sink>(*this))
{
    // The controls must exist first, because the load steps fill them and Hold binds through
    // m_ranges.
    BuildControls();
    EditorLoad([this] {
        // A maximized or minimized window keeps its state. Otherwise an MDI child takes the
        // default size, worked out in twips: a main area of 12000 by 9000 gives 9420 by 5235,
        // while 8000 by 4000 is kept.
        if (windowState() == Qt::WindowNoState) {
            const QSize inner = Main().ScaleSize();
            const QSize size = DefaultSize({corvana::TwipsFromPixels(inner.width()), corvana::TwipsFromPixels(inner.height())});
            if (MDIChild())
                resize(corvana::PixelsFromTwips(size.width()), corvana::PixelsFromTwips(size.height()));
        }
        // The new set is emptied before Hold advises the sink, so these changes raise no events in
        // the window.
        auto set = cvdata::NewTransducerSet();
        set->setName(QString());
        set->setUnit(0);
        set->setBreakMode(0);
        set->Ranges()->Clear();
        Hold(set);
        LoadData();
        // The frame stays hidden during the load; ActivateWindow shows it.
        m_fraScroll->setVisible(false);
        // Widths are in twips and add up to 13965, which fits under the grid's cap of 14580.
        // Columns count from 1, the array from 0.
        const int widths[] = {1455, 1455, 2760, 2760, 2760, 2760, 15};
        for (int c = 1; c <= 7; ++c)
            m_grid->Columns().Item(c).setWidth(widths[c - 1]);
        m_grid->FitCaptions();
        modUtility::LoadGridSettings(*m_grid);
    });
}

frmTransSet::~frmTransSet()
{
    // The focus leaves the name box while the widgets go: no commit then.
    if (m_nameBox)
        m_txtTransSet->removeEventFilter(m_nameBox);
    // After ReleaseObjects the pointer is null and the sink is already unadvised.
    if (mobjData)
        mobjData->Unadvise(m_sink.get());
    // The grid is a child widget, deleted by the Qt base class after this class's members are
    // gone. Empty handlers keep it from calling into them.
    if (m_grid)
        m_grid->Events() = corvana::GridEvents();
}

void frmTransSet::BuildControls()
{
    m_fraScroll = new QFrame(this);
    m_fraScroll->setObjectName(QStringLiteral("fraScroll"));
    m_fraScroll->setFrameShape(QFrame::NoFrame);
    m_fraScroll->installEventFilter(this);
    NewLabel(m_fraScroll, QStringLiteral("lblTransSet"), 13850, 20, 4, 120);
    NewLabel(m_fraScroll, QStringLiteral("lblUnit"), 13851, 160, 4, 120);
    NewLabel(m_fraScroll, QStringLiteral("Label1"), 0, 300, 4, 120);
    m_txtTransSet = new QLineEdit(m_fraScroll);
    m_txtTransSet->setObjectName(QStringLiteral("txtTransSet"));
    m_txtTransSet->setGeometry(20, 20, 130, 21);
    m_nameBox = new CommitTextBox(m_txtTransSet, [this] { txtTransSet_LostFocus(); });
    m_cmbUnit = new QComboBox(m_fraScroll);
    m_cmbUnit->setObjectName(QStringLiteral("cmbUnit"));
    m_cmbUnit->setGeometry(160, 20, 130, 21);
    // The handler can run before a document or m_ranges exists; it returns early while mobjData is
    // null.
    connect(m_cmbUnit, &QComboBox::currentIndexChanged, this, [this] { cmbUnit_Click(); });
    m_chkBreakMode = new QCheckBox(m_fraScroll);
    m_chkBreakMode->setObjectName(QStringLiteral("chkBreakMode"));
    m_chkBreakMode->setProperty("tag", QStringLiteral("13852"));
    m_chkBreakMode->setGeometry(300, 20, 130, 21);
    connect(m_chkBreakMode, &QCheckBox::stateChanged, this, [this] {
        if (mobjData && !m_filling)
            mobjData->setBreakMode(m_chkBreakMode->isChecked() ? 1 : 0);
    });
    NewLabel(m_fraScroll, QStringLiteral("lblData"), 13869, 20, 54, 120);
    m_grid = new corvana::Grid(m_fraScroll);
    m_grid->setObjectName(QStringLiteral("gexTransSet"));
    m_grid->setGeometry(20, 70, 400, 200);
    m_grid->installEventFilter(this);

    TransSetGrid::Window w;
    w.dialog = [this]() -> CommonDialog& { return Main().dlgCommon(); };
    w.showErrors = [this](const QString& text) { ShowErrors(text); };
    w.errors = [this] { return Errors(); };
    // The enabled states are set first, so the popup shows them for the control that is active
    // now.
    w.popupMenu = [this] {
        mnuEdit_Click();
        mnuEdit()->popup(QCursor::pos());
    };
    w.restoreFocus = [this] {
        if (QWidget* active = ActiveControl())
            active->setFocus();
    };
    // Override cursors stack in Qt, so each busyCursor call needs one normalCursor call.
    // Processing events makes the change visible before the work goes on.
    w.busyCursor = [] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
    };
    w.normalCursor = [] {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    };
    m_ranges = std::make_unique<TransSetGrid>(*m_grid, std::move(w));
}

void frmTransSet::ShowErrors(const QString& text)
{
    corvana::MsgBox(text, corvana::vbExclamation, windowTitle(), this);
}

// The old set is unadvised before it is replaced, or it would go on notifying this window. Null is
// allowed and leaves the grid bound to no set.
void frmTransSet::Hold(cvdata::CvPtr<cvdata::ICvTransducerSet> set)
{
    if (mobjData)
        mobjData->Unadvise(m_sink.get());
    mobjData = std::move(set);
    if (mobjData)
        mobjData->Advise(m_sink.get());
    m_ranges->Bind(mobjData, Units());
}

// Binding.
void frmTransSet::setData(cvdata::CvPtr<cvdata::ICvDocument> document)
{
    // The conversion comes before the held set is touched, so an exception here leaves the window
    // as it was.
    auto set = DocumentAs<cvdata::ICvTransducerSet>(document, QStringLiteral("frmTransSet"));
    if (mobjData)
        mobjData->Reset();
    Hold(nullptr);
    Hold(set);
    set->Attach();
    {
        // Adding the first entry to an empty combo box selects it and signals a change. With
        // m_filling set, cmbUnit_Click ignores that instead of writing the unit into the new set.
        Busy filling(m_filling);
        FillUnitBox(m_cmbUnit, set->AllowedUnits());
        // A set may fix no unit (its factors then keep their own): that
        // choice must stay at hand once another unit was picked.
        if (m_cmbUnit->findData(cvdata::unit::None) < 0)
            m_cmbUnit->insertItem(0, modUtility::GetUnitText(cvdata::unit::None), cvdata::unit::None);
        m_cmbUnit->setCurrentIndex(-1);
    }
    LoadData();
}

void frmTransSet::LoadData()
{
    if (!mobjData)
        return;
    // The first read that throws skips the rest: if Unit() fails, the name is already shown, but
    // the rows and the caption keep their old content.
    try {
        m_txtTransSet->setText(mobjData->Name());
        m_cmbUnit->setCurrentIndex(modUtility::GetComboIndexByItemData(m_cmbUnit, mobjData->Unit()));
        m_chkBreakMode->setChecked(mobjData->BreakMode() != 0);
        m_ranges->LoadRows();
        ShowFileName(mobjData->FileName());
    } catch (...) {
        // A failing read ends the filling quietly.
    }
}

void frmTransSet::cmbUnit_Click()
{
    if (m_filling || !mobjData || m_cmbUnit->currentIndex() < 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    try {
        // Clearing first means that the count tested below reflects this choice alone.
        mobjData->Errors()->Clear();
        if (m_cmbUnit->currentData().toInt() == cvdata::unit::None) {
            mobjData->setUnit(cvdata::unit::None);
        } else {
            // The shown text is turned into a unit code, the code into a name, and the name finds
            // the entry among the allowed units. None skips this lookup, since setData may have
            // added it without the set listing it.
            const int32_t code = Units()->UnitCode(m_cmbUnit->currentText());
            mobjData->setUnit(mobjData->AllowedUnits()->Item(Units()->UnitName(code))->Value().toInt());
        }
    } catch (...) {
        // A unit the set does not know stays unchosen; its errors tell why.
    }
    QApplication::restoreOverrideCursor();
    QApplication::processEvents();
    if (mobjData->Errors()->Count() > 0) {
        const QString text = DataErrorsText(*mobjData->Errors());
        m_ranges->LoadRows(true);
        ShowErrors(text);
    }
}

void frmTransSet::Notify()
{
    if (!mobjData || mobjData->Errors()->Count() == 0)
        return;
    // The text is taken before the rows reload, so the message does not depend on what the reload
    // does to the errors.
    const QString text = DataErrorsText(*mobjData->Errors());
    m_ranges->LoadRows(true);
    ShowErrors(text);
}

// InsertRow: a range between its neighbours, or after the last one.
void frmTransSet::InsertRow()
{
    if (!mobjData)
        return;
    const auto ranges = mobjData->Ranges();
    if (ranges->Count() >= ranges->MaxCount()) {
        corvana::Beep();
        return;
    }
    m_grid->Update();
    const long r = m_grid->Row();
    const int c = m_grid->Col();
    // With no range to take the frequencies from, or no row to insert at,
    // there is nothing to insert.
    if (ranges->Count() == 0 || r < 1 || r > ranges->Count() + 1)
        return;
    m_grid->setRowSelected(r, false);
    double start, stop;
    // The new range fills the space between its neighbours. With ranges 30 to 200 and 300 to 1000,
    // row 2 gives 200 to 300, row 1 gives an undefined start and stop 30, and row 3, past the end,
    // gives 1000 to 1000.
    if (r > ranges->Count()) {
        start = stop = ranges->Item(static_cast<int32_t>(r - 1))->StopFrequency();
    } else {
        const auto cur = ranges->Item(static_cast<int32_t>(r));
        start = r <= 1 ? Units()->UndefinedValue() : ranges->Item(static_cast<int32_t>(r - 1))->StopFrequency();
        stop = cur->StartFrequency();
    }
    ranges->Insert(start, stop, static_cast<int32_t>(r));
    m_ranges->LoadRows(true);
    m_grid->setRow(r);
    m_grid->setRowSelected(r, true);
    m_grid->setCol(c);
    m_grid->SetFocus();
}

void frmTransSet::DeleteRow()
{
    long r = m_grid->Row();
    const int c = m_grid->Col();
    if (r < 1)
        return;
    m_grid->setRowSelected(r, true);
    m_grid->Delete();
    // Deleting the last of three rows moves the selection to row 2; deleting row 1 leaves it on
    // row 1, now the next range.
    if (r > 1 && r > m_grid->RowCount())
        r = r - 1;
    m_grid->setRowSelected(r, true);
    m_grid->setCol(c);
}

void frmTransSet::txtTransSet_GotFocus()
{
    m_nameBox->GotFocus();
}

// Runs both when the box loses the focus and from CommitControl, so a save or close also takes a
// name still being typed.
void frmTransSet::txtTransSet_LostFocus()
{
    if (mobjData)
        mobjData->setName(m_txtTransSet->text());
    m_nameBox->setReselect(false);
}

bool frmTransSet::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Returning true stops the drag event before the frame or the grid sees it, and ignoring it
    // refuses the drop.
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        event->ignore();
        return true;
    }
    return EditorWindow::eventFilter(watched, event);
}

// The unit box and the check box write each change at once, so only the name and the grid can hold
// an uncommitted edit.
void frmTransSet::CommitControl(QWidget* control)
{
    if (control == m_txtTransSet)
        txtTransSet_LostFocus();
    else if (control == m_grid)
        m_ranges->LostFocus();
}

void frmTransSet::EditMenuRule(QWidget* active)
{
    const bool gridActive = active == m_grid;
    // Without a document both counts stay 0, which disables both items. Deleting needs two ranges,
    // so the menu does not offer to remove the last one.
    int32_t count = 0, maxCount = 0;
    if (mobjData) {
        count = mobjData->Ranges()->Count();
        maxCount = mobjData->Ranges()->MaxCount();
    }
    if (QAction* insert = MenuItem(QStringLiteral("mnuEditInsertRow")))
        insert->setEnabled(gridActive && count < maxCount);
    if (QAction* remove = MenuItem(QStringLiteral("mnuEditDeleteRow")))
        remove->setEnabled(gridActive && count >= 2);
}

// The point-table editors' resize with the scan setup editor's rows and a
// grid as wide as the window allows (at most 14580 twips).
void frmTransSet::Resize()
{
    const int inner = InnerWidthTwips();
    ResizeTableRows(m_grid, m_fraScroll, RowStyle::ScanSetup, [&](ILayoutControl& c) {
        // This overrides the row pass, whose content width stops at 9120. An inner width of 12000
        // gives a grid of 11400; from 15180 on it stays at 14580.
        if (c.Kind() == ControlKind::Grid)
            c.setWidth(std::min(RoundTwips(inner - 600.0), kGridWidthCap));
    });
}

void frmTransSet::ActivateWindow()
{
    m_fraScroll->setVisible(true);
}

void frmTransSet::ReleaseObjects()
{
    // Hold still calls Bind on m_ranges, so the object must outlive its Release. The base class
    // releases its own objects last.
    m_ranges->Release();
    Hold(nullptr);
    EditorWindow::ReleaseObjects();
}
