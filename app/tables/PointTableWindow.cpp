/*
 * Builds the editor from a PointTableConfig: a scroll frame with the points grid and, for a level
 * table, title, unit and interpolation controls above it. The window reaches the document through
 * the functions in m_doc, so one code path serves documents with different interfaces. Bind puts
 * the window and the grid on the same document, and LoadData then copies its values into the
 * controls. The control handlers write a change back to the document at once, and m_filling keeps
 * them quiet while the combo boxes are filled.
 */
#include "PointTableWindow.h"
#include "TableHelpers.h"

#include <IMainWindow.h>

#include <CorvanaError.h>
#include <GridWidget.h>
#include <MessageBoxService.h>
#include <UserServices.h>
#include <modEnumTexts.h>
#include <modLanguage.h>
#include <modStartup.h>
#include <modUtilityHelpers.h>

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>

namespace tables {

// The flag validateFlag is set for both level tables alike; the other values come from ids, and a
// field of EditorKind not named here keeps its default.
EditorKind LevelTableKind(const LevelTableIds& ids)
{
    EditorKind kind;
    kind.docType = ids.docType;
    kind.captionTextId = ids.captionTextId;
    kind.saveQuestionTextId = ids.saveQuestionTextId;
    kind.validateFlag = true;
    kind.shiftLevel = ids.shiftLevel;
    return kind;
}

namespace {

// The characters a title must not hold (it names files and sections).
bool HasRefusedTitleCharacter(const QString& text)
{
    static const QString refused = QStringLiteral("|\\/><?*][=;,+");
    for (QChar c : text)
        if (refused.contains(c))
            return true;
    return false;
}

} // namespace

// The controls have to exist before the load step runs, since that step fills the interpolation
// box, binds a new document and sets the column widths.
PointTableWindow::PointTableWindow(docwindow::IMainWindow& main, const EditorKind& kind, const PointTableConfig& config,
                                   bool mdiChild, const QString& formName, QWidget* parent)
    : EditorWindow(main, kind, mdiChild, formName, parent), m_config(config)
{
    BuildControls();
    EditorLoad([this] {
        if (m_cmbInterpolation) {
            // The first item added to an empty combo box becomes current and raises
            // currentIndexChanged; the flag keeps cmbInterpolation_Click from taking that for a
            // choice.
            m_filling = true;
            // The texts must stay in code order, because cmbInterpolation_Click stores the item's
            // index as the interpolation: the first item is 0, the second 1.
            m_cmbInterpolation->addItem(modUtility::GetInterpolationText(0));
            m_cmbInterpolation->addItem(modUtility::GetInterpolationText(1));
            m_cmbInterpolation->setCurrentIndex(-1);
            m_filling = false;
        }
        Bind(m_config.newDocument());
        LoadData();
        m_fraScroll->setVisible(false);
        // Default widths, set before LoadGridSettings so that stored settings are applied over
        // them and not the other way round.
        m_grid->Columns().Item(1).setWidth(1590);
        m_grid->Columns().Item(2).setWidth(1590);
        m_grid->FitCaptions();
        modUtility::LoadGridSettings(*m_grid);
    });
}

// The members are destroyed before QWidget deletes the child widgets, so m_points is already gone
// while the grid still exists and could raise events.
PointTableWindow::~PointTableWindow()
{
    // The focus leaves the title box while the widgets go: no commit then.
    if (m_titleBox)
        m_txtTitle->removeEventFilter(m_titleBox);
    // The grid's handlers point into m_points: they go first.
    if (m_grid)
        m_grid->Events() = corvana::GridEvents();
}

// The variable y carries the layout downwards. Without a header the data label sits at 8 and the
// grid at 28; the header adds 100, which puts them at 108 and 128.
void PointTableWindow::BuildControls()
{
    m_fraScroll = new QFrame(this);
    m_fraScroll->setObjectName(QStringLiteral("fraScroll"));
    m_fraScroll->setFrameShape(QFrame::NoFrame);
    m_fraScroll->installEventFilter(this);
    int y = 8;
    if (m_config.header) {
        NewLabel(m_fraScroll, m_config.titleLabelName, m_config.titleLabelId, 20, y, 150);
        m_txtTitle = new QLineEdit(m_fraScroll);
        m_txtTitle->setObjectName(QStringLiteral("txtTitle"));
        m_txtTitle->setGeometry(20, y + 20, 320, 21);
        // The helper is a child of the line edit and is deleted with it, so the window keeps only
        // a plain pointer.
        m_titleBox = new CommitTextBox(m_txtTitle, [this] { txtTitle_LostFocus(); });
        NewLabel(m_fraScroll, QStringLiteral("lblUnit"), m_config.unitLabelId, 20, y + 50, 150);
        NewLabel(m_fraScroll, QStringLiteral("lblInterpolation"), m_config.interpolationLabelId, 200, y + 50, 150);
        m_cmbUnit = new QComboBox(m_fraScroll);
        m_cmbUnit->setObjectName(QStringLiteral("cmbUnit"));
        m_cmbUnit->setGeometry(20, y + 70, 150, 21);
        m_cmbInterpolation = new QComboBox(m_fraScroll);
        m_cmbInterpolation->setObjectName(QStringLiteral("cmbInterpolation"));
        m_cmbInterpolation->setGeometry(200, y + 70, 150, 21);
        connect(m_cmbUnit, &QComboBox::currentIndexChanged, this, [this] { cmbUnit_Click(); });
        connect(m_cmbInterpolation, &QComboBox::currentIndexChanged, this, [this] { cmbInterpolation_Click(); });
        y += 100;
    }
    m_lblData = NewLabel(m_fraScroll, QStringLiteral("lblData"), m_config.dataLabelId, 20, y, 150);
    m_grid = new corvana::Grid(m_fraScroll);
    m_grid->setObjectName(m_config.gridName);
    m_grid->setGeometry(20, y + 20, 320, 200);
    m_points = std::make_unique<PointGrid>(*m_grid, m_config.valueKind, m_config.gridName, m_config.freqCaptionId,
                                           m_config.valueKey, m_config.valueCaptionId);
    m_points->setPopupMenu([this] {
        mnuEdit_Click();
        mnuEdit()->popup(QCursor::pos());
    });
    // Asked for at the time of use, so a changed unit shows without binding again; a document
    // without a unit function gives an empty text.
    m_points->setLevelUnitText([this] { return m_doc.unit ? modUtility::GetUnitText(m_doc.unit()) : QString(); });
    m_grid->installEventFilter(this);
}

void PointTableWindow::Bind(const PointDocument& doc)
{
    m_doc = doc;
    m_points->Bind(doc.document, doc.points, Units());
}

// Rules 15 and L2.
void PointTableWindow::setData(cvdata::CvPtr<cvdata::ICvDocument> document)
{
    // This throws for a document of another kind, so it comes before anything is changed: the
    // window then keeps the document it had.
    PointDocument doc = m_config.fromDocument(document);
    m_doc = PointDocument();
    Bind(doc);
    doc.document->Attach();
    if (m_config.valueKind == PointValueKind::Detector) {
        m_points->SetDetectorCodes(doc.detectorCodes);
    } else if (m_cmbUnit) {
        // The new document is already bound here. Without the flag, the first unit added to the
        // box would become current and cmbUnit_Click would store it in that document.
        Busy filling(m_filling);
        FillUnitBox(m_cmbUnit, doc.allowedUnits());
    }
    LoadData();
}

// Rules 14 and L1.
void PointTableWindow::LoadData()
{
    if (!m_doc.document)
        return;
    try {
        if (m_config.header) {
            m_txtTitle->setText(m_doc.title());
            // The unit is found by the code FillUnitBox stored as item data, so the box must be
            // filled before the load; the interpolation is its own index.
            m_cmbUnit->setCurrentIndex(modUtility::GetComboIndexByItemData(m_cmbUnit, m_doc.unit()));
            m_cmbInterpolation->setCurrentIndex(m_doc.interpolation());
        }
        m_points->LoadRows();
        ShowFileName(m_doc.document->FileName());
    } catch (...) {
        // A failing read ends the load of the controls quietly.
    }
}

// L3: the level unit; the level numbers are not converted.
void PointTableWindow::cmbUnit_Click()
{
    if (m_filling || !m_doc.document || m_cmbUnit->currentIndex() < 0)
        return;
    try {
        // The allowed units are looked up by unit name, so the shown text goes to a code, the code
        // to a name, and the value stored is the one the list holds under that name.
        const int32_t code = Units()->UnitCode(m_cmbUnit->currentText());
        const QString name = Units()->UnitName(code);
        m_doc.setUnit(m_doc.allowedUnits()->Item(name)->Value().toInt());
        m_points->LoadRows(true);
    } catch (...) {
        // A unit the document does not allow stays unchosen.
    }
}

// L4.
void PointTableWindow::cmbInterpolation_Click()
{
    if (m_filling || !m_doc.document || m_cmbInterpolation->currentIndex() < 0)
        return;
    try {
        m_doc.setInterpolation(m_cmbInterpolation->currentIndex());
    } catch (...) {
    }
}

void PointTableWindow::txtTitle_GotFocus()
{
    m_titleBox->GotFocus();
}

// L5.4: a title with a refused character is never stored.
void PointTableWindow::txtTitle_LostFocus()
{
    if (!m_doc.document)
        return;
    const QString text = m_txtTitle->text();
    if (HasRefusedTitleCharacter(text)) {
        corvana::Beep();
        modUtility::Wait(0.2f);
        corvana::Beep();
        // The document still holds the last accepted title, so the box is put back from there and
        // its text selected for another try.
        m_txtTitle->setText(m_doc.title());
        txtTitle_GotFocus();
    } else {
        m_doc.setTitle(text);
        // A stored title ends the reselecting, so a mouse release that follows leaves the cursor
        // where the user put it.
        m_titleBox->setReselect(false);
    }
}

// Receives the events of the scroll frame and the grid, on which BuildControls installs the window
// as filter; what is not a drag or drop goes on to the base class.
bool PointTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        event->ignore();   // nothing can be dropped on an editor
        return true;
    }
    return EditorWindow::eventFilter(watched, event);
}

void PointTableWindow::CommitControl(QWidget* control)
{
    // Without a header m_txtTitle is null and would equal a null control, hence the second test:
    // it keeps the title step from running without a title box.
    if (control == m_txtTitle && m_txtTitle)
        txtTitle_LostFocus();
    else if (control == m_grid)
        m_points->LostFocus();
}

// The Edit menu's items by the active control.
void PointTableWindow::EditMenuRule(QWidget* active)
{
    const bool gridActive = active == m_grid;
    // With no point list or a failing count both stay 0, which disables inserting (0 < 0) and
    // deleting (0 > 1). If only MaxCount fails after a count of 5, deleting stays possible and
    // inserting does not.
    int32_t count = 0, maxCount = 0;
    try {
        if (m_doc.points) {
            count = m_doc.points->Count();
            maxCount = m_doc.points->MaxCount();
        }
    } catch (...) {
    }
    if (QAction* insert = MenuItem(QStringLiteral("mnuEditInsertRow")))
        insert->setEnabled(gridActive && !RowInserted() && count < maxCount);
    // The last remaining point cannot be deleted from the menu: the item needs at least two
    // points.
    if (QAction* remove = MenuItem(QStringLiteral("mnuEditDeleteRow")))
        remove->setEnabled(gridActive && count > 1);
    if (QAction* shift = MenuItem(QStringLiteral("mnuEditShiftLevel")))
        shift->setEnabled(gridActive && !RowInserted());
}

void PointTableWindow::InsertRow()
{
    m_points->InsertRow();
}

void PointTableWindow::DeleteRow()
{
    m_points->DeleteRow();
}

// L6: every level moved by the same number of dB.
void PointTableWindow::ShiftLevel()
{
    if (!m_doc.points)
        return;
    const QString title = modUtility::LoadResText(10032);
    const QString answer = corvana::InputBox(modUtility::LoadResText(13660), title, QString(), this).trimmed();
    if (answer.isEmpty())
        return;
    bool numeric = false;
    // The system's number format is tried first, then the C format. Under a locale with a decimal
    // comma, "1,5" is read by the first and "2.5" by the second.
    double shift = QLocale::system().toDouble(answer, &numeric);
    if (!numeric)
        shift = QLocale::c().toDouble(answer, &numeric);
    if (!numeric) {
        corvana::MsgBox(modUtility::LoadResText(13661), corvana::vbOKOnly, title, this);
        return;
    }
    m_points->ShiftValues(shift);
    m_grid->SetFocus();
}

// The resize rules of the point-table editors, in twips.
void PointTableWindow::Resize()
{
    ResizeTableRows(m_grid, m_fraScroll, RowStyle::PointTable);
}

// Shows the frame that the load step in the constructor hid.
void PointTableWindow::ActivateWindow()
{
    m_fraScroll->setAutoFillBackground(false);
    m_fraScroll->setVisible(true);
}

// The functions in m_doc hold the document as well, so the whole structure is replaced; resetting
// only its document pointer would keep the document alive.
void PointTableWindow::ReleaseObjects()
{
    m_points->Release();
    m_doc = PointDocument();
    EditorWindow::ReleaseObjects();
}

} // namespace tables
