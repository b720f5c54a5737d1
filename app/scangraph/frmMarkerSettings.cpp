/*
 * Builds a dialog around an unbound grid: the read callback fills each row from the collection
 * behind Markers(), and the update callback writes edited rows back to it. Changes end in
 * AfterChange, which commits the row, applies the rule that ties marker 1 to the others and
 * refetches. Presses go through MouseDown, which keeps the current cell off marker 1's last three
 * columns. The markers have to be in the collection before the dialog shows, because showing it
 * takes the row count from there. OK and Cancel leave their outcome in m_tag for the caller.
 */
#include "frmMarkerSettings.h"

#include <GridWidget.h>
#include <modLanguage.h>

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace scangraph {

namespace {

// Converts twips to pixels at 15 to the pixel, so the grid's 4830 by 1215 becomes 322 by 81.
QRect Twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

} // namespace

frmMarkerSettings::frmMarkerSettings(QWidget* parent, corvana::IGrid* grid) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMarkerSettings"));
    setWindowTitle(QStringLiteral("Marker Settings"));
    setProperty("tag", 10030);
    setModal(true);
    setFixedSize(6720 / 15, 1935 / 15);

    m_lblMarkers = new QLabel(QStringLiteral("&Markers"), this);
    m_lblMarkers->setObjectName(QStringLiteral("lblMarkers"));
    m_lblMarkers->setProperty("tag", 14620);
    m_lblMarkers->setGeometry(Twips(210, 210, 4035, 255));

    if (grid) {
        m_grid = grid;
    } else {
        m_ownGrid = std::make_unique<corvana::Grid>();
        m_grid = m_ownGrid.get();
    }
    QWidget* g = m_grid->widget();
    // From here on the dialog is the Qt parent of the grid's widget, even when the grid was handed
    // in; the destructor has to undo that.
    g->setParent(this);
    g->setObjectName(QStringLiteral("gexSettings"));
    g->setGeometry(Twips(210, 480, 4830, 1215));
    m_lblMarkers->setBuddy(g);

    // The places follow from the grid: left 210 + three columns of 795 + 30 = 2625, and top 480 +
    // header 285 + 30 = 795. The second mask lies one column, 795, further right.
    const QRect masks[2] = {Twips(2625, 795, 780, 270), Twips(3420, 795, 780, 270)};
    for (int i = 0; i < 2; ++i) {
        m_mask[i] = new QWidget(this);
        m_mask[i]->setObjectName(QStringLiteral("picMask(%1)").arg(i));
        m_mask[i]->setGeometry(masks[i]);
        m_mask[i]->setAutoFillBackground(true);
        m_mask[i]->setFocusPolicy(Qt::ClickFocus);
        m_mask[i]->installEventFilter(this);
        m_mask[i]->raise();
    }

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setProperty("tag", 14627);
    m_ok->setGeometry(Twips(5340, 120, 1215, 375));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setProperty("tag", 14628);
    m_cancel->setGeometry(Twips(5340, 600, 1215, 375));
    connect(m_ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    SetUpGrid();

    // Load: texts, no result yet, centred on the screen.
    modUtility::LoadFormTexts(this);
    // Has to follow the loading of the texts, since it measures the captions, and come before the
    // centring, which needs the final size.
    FitColumns();
    m_tag.clear();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
    }
}

// A QWidget deletes its children, so without the detaching the caller's grid would lose its widget
// along with the dialog. An own grid is released earlier, as members are destroyed before the base
// class.
frmMarkerSettings::~frmMarkerSettings()
{
    // A grid handed in belongs to the caller.
    if (!m_ownGrid && m_grid)
        m_grid->widget()->setParent(nullptr);
}

void frmMarkerSettings::SetUpGrid()
{
    corvana::IGrid& grid = *m_grid;
    grid.setRowHeaders(false);
    grid.setColumnHeaderHeight(285);
    grid.setAllowAddNew(false);
    grid.setAllowDelete(false);
    corvana::GridColumns& cols = grid.Columns();
    struct ColumnDef {
        const char* key;
        int tag;
        int type;
        int edit;
    };
    // The order fixes the column numbers 1 to 6 that the callbacks use as plain figures. A column
    // put in between would shift them, and with them the tests for col > 3 here and in MouseDown.
    const ColumnDef columns[] = {
        {"Marker", 14621, corvana::jgexText, corvana::jgexEditNone},
        {"Enabled", 14622, corvana::jgexCheckBox, corvana::jgexEditCheckBox},
        {"Trace", 14623, corvana::jgexText, corvana::jgexEditCombo},
        {"Delta", 14624, corvana::jgexCheckBox, corvana::jgexEditCheckBox},
        {"Coupled", 14625, corvana::jgexCheckBox, corvana::jgexEditCheckBox},
        {"Locked", 14626, corvana::jgexCheckBox, corvana::jgexEditCheckBox},
    };
    for (const ColumnDef& s : columns) {
        corvana::GridColumn& c = cols.Add(QString::fromLatin1(s.key), s.type, s.edit, QString::fromLatin1(s.key));
        c.setTag(QString::number(s.tag));
        c.setWidth(53 * 15);
        c.setSizable(false);
    }
    corvana::GridColumn& marker = cols.Item(1);
    marker.setSelectable(false);
    marker.setFormatStyle(QStringLiteral("RowGroup"));

    corvana::GridEvents& ev = grid.Events();
    // Row numbers and marker positions both start at 1, so the row is used directly as the
    // marker's position and shown as its name.
    ev.UnboundReadData = [this](long row, corvana::GridRowData& values) {
        const clsMarker& m = Markers().Item(int(row));
        values.setValue(1, qlonglong(row));
        values.setValue(2, m.Enabled());
        values.setValue(3, int(m.Trace()));
        values.setValue(4, m.Delta());
        values.setValue(5, m.Coupled());
        // Locked goes out as -1 or 0 and not as a bool like the other switches, which is why the
        // update below tests it for non-zero.
        values.setValue(6, m.Locked() ? -1 : 0);
    };
    ev.UnboundUpdate = [this](long row, corvana::GridRowData& values) {
        clsMarker& m = Markers().Item(int(row));
        // A cell may come back as a bool or as a number; any number but 0 counts as true, so -1
        // does too.
        auto truth = [&](int col) {
            const QVariant v = values.Value(col);
            return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
        };
        m.setEnabled(truth(2));
        m.setTrace(int16_t(values.Value(3).toInt()));
        m.setDelta(truth(4));
        m.setCoupled(truth(5));
        m.setLocked(values.Value(6).toInt() != 0 || (values.Value(6).typeId() == QMetaType::Bool && values.Value(6).toBool()));
    };
    ev.BeforeColEdit = [this](int col, corvana::GridRetBoolean& cancel) {
        // Marker 1 has no Delta, Coupled or Locked to edit: its masked cells
        // and its Locked check box take no click and no Space.
        if (m_grid->Row() == 1 && col > 3) {
            cancel.Value = true;
            return;
        }
        if (col != 3)
            return;
        corvana::GridColumn& trace = m_grid->Columns().Item(3);
        trace.setHasValueList(true);
        // Rebuilt at each edit, so a trace count set after construction still takes effect: 3
        // offers 1, 2 and 3, and 0 leaves the list empty.
        trace.ValueList().Clear();
        for (int i = 1; i <= m_traceCount; ++i)
            trace.ValueList().Add(i, QString::number(i));
        trace.ValueListChanged();
        trace.setEditType(corvana::jgexEditCombo);
    };
    ev.CellValueChanged = [this] { AfterChange(); };
    ev.AfterColEdit = [this](int) { AfterChange(); };
    ev.MouseDown = [this](int, int, int x, int y) { MouseDown(x, y); };
}

// The design's 53-pixel columns cut captions such as "Enabled" in this
// font: every column takes the widest caption's width, and the grid, the
// masks over marker 1's Delta and Coupled cells, the buttons and the dialog
// follow.
void frmMarkerSettings::FitColumns()
{
    corvana::GridColumns& cols = m_grid->Columns();
    const QFontMetrics fm(m_grid->widget()->font());
    int px = 53;
    for (int c = 1; c <= cols.Count(); ++c)
        px = std::max(px, fm.horizontalAdvance(cols.Item(c).Caption()) + 14);
    if (px == 53)
        return;
    // A widest caption of 50 pixels gives px = 64 and grow = 11 * 6 = 66. The growth is added to
    // the current sizes, so a second call would add it again.
    const int grow = (px - 53) * cols.Count();
    for (int c = 1; c <= cols.Count(); ++c)
        cols.Item(c).setWidth(px * 15);
    QWidget* g = m_grid->widget();
    g->resize(g->width() + grow, g->height());
    // Three columns lie left of the first mask: with the grid at x = 14 and px = 64 it starts at
    // 14 + 192 + 2 = 208.
    for (int i = 0; i < 2; ++i)
        m_mask[i]->setGeometry(g->x() + (3 + i) * px + 2, m_mask[i]->y(), px - 2, m_mask[i]->height());
    for (QPushButton* b : {m_ok, m_cancel})
        b->move(b->x() + grow, b->y());
    setFixedSize(width() + grow, height());
}

colMarkers& frmMarkerSettings::Markers()
{
    // Created on first use, so the caller can fill the collection before the dialog shows and the
    // grid callbacks find one in any case.
    if (!m_markers)
        m_markers = std::make_unique<colMarkers>();
    return *m_markers;
}

void frmMarkerSettings::Form_Activate()
{
    Markers();
    m_grid->setItemCount(Markers().count());
    m_grid->Refetch();
}

void frmMarkerSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void frmMarkerSettings::AfterChange()
{
    corvana::IGrid& grid = *m_grid;
    // The edit still pending in the current row has to reach the markers before the rules below
    // read them.
    grid.CommitRow();
    colMarkers& ms = Markers();
    bool anyOther = false;
    for (int i = 2; i <= ms.count(); ++i)
        anyOther = anyOther || ms.Item(i).Enabled();
    // The current row tells which side gives way. Switching marker 2 on in its own row switches
    // marker 1 on too; switching marker 1 off in row 1 skips this step, and the next one switches
    // the others off.
    if (grid.Row() != 1 && anyOther)
        ms.Item(1).setEnabled(true);
    if (!ms.Item(1).Enabled())
        for (int i = 2; i <= ms.count(); ++i)
            ms.Item(i).setEnabled(false);
    // Taken before the count drops to 0, when there is no row left to stand on, and set again
    // after the refetch so the user stays in the same cell.
    const long row = grid.Row();
    const int col = grid.Col();
    grid.setItemCount(0);
    grid.setItemCount(3);
    grid.Refetch();
    grid.setRow(row);
    grid.setCol(col);
}

void frmMarkerSettings::MouseDown(int x, int y)
{
    corvana::IGrid& grid = *m_grid;
    const long r = grid.RowFromPoint(x, y);
    const corvana::GridColumn* column = grid.ColFromPoint(x, y);
    // A press beside the columns gives a null column and c = 0, so the branch for c > 3 can use
    // column without a test of its own.
    const int c = column ? column->Index() : 0;
    if (r == 1 && c > 3) {
        // Marker 1 has no Delta, Coupled or Locked to edit: back to the
        // cell accepted last, also after the grid's own handling of the press.
        // Before any cell was accepted the frame goes on to the next cell
        // that takes an edit (marker 2's first switch) instead of staying on
        // one that takes none.
        if (m_lastCell.row == 0)
            m_lastCell = NextEditableCell(r, column->Position());
        // A copy, so the queued restore returns to the cell that held at this press even if
        // m_lastCell changes before it runs.
        const Cell last = m_lastCell;
        auto restore = [this, last] {
            if (last.row > 0) {
                m_grid->setRow(last.row);
                m_grid->setCol(last.col);
            }
        };
        restore();
        QTimer::singleShot(0, this, restore);
    } else if (r > 0 && column) {
        m_lastCell = {r, column->Position()};
    }
}

// The first cell after (row, position), row by row, that takes an edit:
// a selectable column, and none of marker 1's Delta, Coupled and Locked.
frmMarkerSettings::Cell frmMarkerSettings::NextEditableCell(long row, int position) const
{
    const corvana::GridColumns& cols = m_grid->Columns();
    for (long r = row; r <= m_grid->ItemCount(); ++r) {
        // With the columns in their first order, a start at (1, 4) passes over 5 and 6 as marker
        // 1's, then over the unselectable Marker column in row 2, and ends at (2, 2).
        for (int p = r == row ? position + 1 : 1; p <= cols.Count(); ++p) {
            const corvana::GridColumn& column = cols.ItemByPosition(p);
            if (column.Selectable() && column.EditType() != corvana::jgexEditNone && !(r == 1 && column.Index() > 3))
                return {r, p};
        }
    }
    // Row 0 means no such cell, and the restore in MouseDown then moves nothing.
    return {};
}

bool frmMarkerSettings::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a mask gives it the focus, which is handed to the grid at once so that the
    // keyboard keeps working there.
    if (event->type() == QEvent::FocusIn && (watched == m_mask[0] || watched == m_mask[1]))
        m_grid->SetFocus();
    return QDialog::eventFilter(watched, event);
}

void frmMarkerSettings::cmdOK_Click()
{
    // Comes first so that a cell still being edited is in the markers when the caller reads them
    // after OK.
    m_grid->CommitRow();
    m_tag = QStringLiteral("OK");
    QDialog::accept();
}

void frmMarkerSettings::cmdCancel_Click()
{
    m_tag = QStringLiteral("Cancel");
    // The base version is named because this class's reject() calls cmdCancel_Click and would
    // recurse without end.
    QDialog::reject();
}

void frmMarkerSettings::reject() { cmdCancel_Click(); }

} // namespace scangraph
