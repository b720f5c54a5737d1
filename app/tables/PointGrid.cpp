#include "PointGrid.h"
#include "TableHelpers.h"

#include <UserServices.h>
#include <modEnumTexts.h>
#include <modUtilityHelpers.h>

namespace tables {

namespace {

const QString kHz = QStringLiteral("Hz");
const QString kDb = QStringLiteral("dB");

} // namespace

PointGrid::PointGrid(corvana::IGrid& grid, PointValueKind kind, const QString& name, int freqCaptionId,
                     const QString& valueKey, int valueCaptionId)
    : m_grid(grid), m_kind(kind)
{
    SetUpTableGrid(m_grid, name);
    AddTextColumn(m_grid, QStringLiteral("Freq"), freqCaptionId, 1590);
    AddTextColumn(m_grid, valueKey, valueCaptionId, 1590);
    // Points are typed row after row: value, Tab, value, Enter.
    m_grid.setRowWrapKeys(true);

    corvana::GridEvents& e = m_grid.Events();
    e.UnboundReadData = [this](long row, corvana::GridRowData& values) { ReadData(row, values); };
    e.UnboundUpdate = [this](long row, corvana::GridRowData& values) { StoreData(row, values); };
    e.UnboundAddNew = [this](corvana::GridRowData& values) { AddNew(values); };
    e.UnboundDelete = [this](long row) {
        if (m_points)
            quietly([&] { m_points->Remove(static_cast<int32_t>(row)); });
    };
    e.BeforeColEdit = [this](int col, corvana::GridRetBoolean& cancel) { BeforeColEdit(col, cancel); };
    e.BeforeColUpdate = [this](long row, int col, const QString& oldText, corvana::GridRetBoolean& cancel) {
        // The grid raises the store for every ended edit; a cell left as it
        // was (a new-row line only passed through) stores nothing.
        if (m_grid.Value(col).toString() == oldText)
            return;
        BeforeColUpdate(row, col, cancel);
    };
    e.AfterColEdit = [this](int) { AfterColEdit(); };
    e.RowColChange = [this](long, int) { OpenCurrentCell(); };
    e.GotFocus = [this] {
        m_grid.setEditMode(0);
        OpenCurrentCell();
    };
    e.LostFocus = [this] { LostFocus(); };
    e.ColumnResized = [this](corvana::GridColumn&) { m_widthsChanged = true; };
    e.MouseMove = [this](int button, int, int, int) {
        if (button == 0 && m_widthsChanged) {
            m_widthsChanged = false;
            modUtility::SaveGridSettings(m_grid);
        }
    };
    e.MouseDown = [this](int button, int, int, int) {
        if (button == corvana::vbRightButton && m_popup)
            m_popup();
    };
    e.Error = [](long, const QString&, bool& show) { show = false; };
}

void PointGrid::Bind(cvdata::CvPtr<cvdata::ICvDocument> document, cvdata::CvPtr<cvdata::ICvPointList> points,
                     cvdata::CvPtr<cvdata::ICvUnits> units)
{
    m_document = std::move(document);
    m_points = std::move(points);
    m_units = std::move(units);
}

void PointGrid::Release()
{
    m_document.reset();
    m_points.reset();
    m_units.reset();
}

double PointGrid::Undefined() const
{
    return m_units ? m_units->UndefinedValue() : 1e100;
}

double PointGrid::ParseFrequency(const QString& text) const
{
    return ParseCell(m_units, text, kHz, Undefined());
}

double PointGrid::ParseLevel(const QString& text) const
{
    return ParseCell(m_units, text, kDb, Undefined());
}

void PointGrid::SetDetectorCodes(int highest)
{
    corvana::GridColumn& column = m_grid.Columns().Item(2);
    column.setHasValueList(true);
    column.ValueList().Clear();
    for (int c = 0; c <= highest; ++c)
        column.ValueList().Add(static_cast<double>(c), modUtility::GetFreqListEnumText(c));
    column.setEditType(corvana::jgexEditCombo);
    column.ValueListChanged();
}

void PointGrid::LoadRows(bool resetCount)
{
    Busy busy(m_busy);
    ReloadRows(m_grid, m_points ? m_points->Count() : 0, resetCount);
}

// Rule 1: one point's cells.
void PointGrid::ReadData(long row, corvana::GridRowData& values)
{
    if (!m_points || !m_units)
        return;
    quietly([&] {
        const int32_t count = m_points->Count();
        if (row > count || count < 1)
            return;
        const cvdata::CvPtr<cvdata::ICvPoint> p = m_points->Item(static_cast<int32_t>(row));
        const double undefined = Undefined();
        const double f = p->Frequency();
        values.setValue(1, f == undefined ? QString() : m_units->FormatValue(f, 10, kHz, false));
        const double v = p->Value();
        if (m_kind == PointValueKind::Detector) {
            // A point without detector shows an empty cell.
            values.setValue(2, v == undefined ? QVariant() : QVariant(v));
        } else {
            const QString unit = m_levelUnitText ? m_levelUnitText() : QString();
            values.setValue(2, v == undefined ? QString() : m_units->FormatValue(v, 2, unit, false));
        }
    });
}

// Rule 2: a changed row back into its point; nothing is validated here.
void PointGrid::StoreData(long row, corvana::GridRowData& values)
{
    if (!m_points || !m_units)
        return;
    quietly([&] {
        const cvdata::CvPtr<cvdata::ICvPoint> p = m_points->Item(static_cast<int32_t>(row));
        const double undefined = Undefined();
        const QString freqText = values.Value(1).toString();
        const double f = ParseFrequency(freqText);
        // A text the formatter cannot read leaves the point as it was.
        if (!freqText.isEmpty() && f == undefined)
            return;
        p->setFrequency(f);
        const QVariant cell = values.Value(2);
        if (m_kind == PointValueKind::Detector) {
            if (corvana::IsEmptyValue(cell)) {
                p->setValue(undefined);
                return;
            }
            bool ok = false;
            const double code = cell.toDouble(&ok);
            if (ok)
                p->setValue(code);
        } else {
            const QString text = cell.toString();
            const double level = ParseLevel(text);
            if (!text.isEmpty() && level == undefined)
                return;
            p->setValue(level);
        }
    });
}

// Rule 3: whether a cell may be edited.
void PointGrid::BeforeColEdit(int col, corvana::GridRetBoolean& cancel)
{
    auto refuse = [&] {
        corvana::Beep();
        cancel.Value = true;
    };
    if (!m_points)
        return;
    const long row = m_grid.Row();
    if (row > m_points->MaxCount())
        return refuse();   // the list is full
    if (col == 2 && m_rowInserted)
        return refuse();   // an inserted point needs its frequency first
    if (m_rowInserted && row != m_insertedRow)
        return refuse();   // only the inserted row may be edited
    if (col <= 1)
        return;
    // A row's frequency comes before its second column.
    if (m_grid.Value(col - 1).toString().isEmpty())
        refuse();
}

bool PointGrid::Validate()
{
    return m_document && m_document->Validate(false);
}

// Rule 5: a typed frequency goes into its point and is validated there.  A
// refused frequency does not stay in the document: a refused new point is
// removed at once and an existing point gets its old frequency back, so that
// however the edit then ends (Escape, a better value) the grid shows what the
// document holds and no other row is touched.
void PointGrid::BeforeColUpdate(long row, int col, corvana::GridRetBoolean& cancel)
{
    if (col != 1 || !m_points || !m_units)
        return;
    const QString text = m_grid.Value(col).toString();
    const double f = ParseFrequency(text);
    const bool unreadable = !text.isEmpty() && f == Undefined();
    bool ok = false;
    if (row > m_points->Count()) {
        // The grid's new row: the point is added now, and the add-new request
        // that follows must not add it again.
        if (!unreadable) {
            m_points->Add(f, Undefined());
            ok = Validate();
            if (!ok)
                quietly([&] { m_points->Remove(m_points->Count()); });
        }
        m_pointAdded = ok;
    } else if (!unreadable) {
        const cvdata::CvPtr<cvdata::ICvPoint> p = m_points->Item(static_cast<int32_t>(row));
        const double old = p->Frequency();
        p->setFrequency(f);
        ok = Validate();
        if (!ok)
            p->setFrequency(old);
    }
    if (ok) {
        m_rowInserted = false;
    } else {
        corvana::Beep();
        cancel.Value = true;
        m_grid.SetFocus();
    }
}

// Rule 6: the edit is written through.
void PointGrid::AfterColEdit()
{
    m_grid.Update();
}

// Rule 7: the grid's new row becomes a point (unless rule 5 added it).
void PointGrid::AddNew(corvana::GridRowData& values)
{
    if (m_pointAdded) {
        m_pointAdded = false;
        return;
    }
    if (!m_points)
        return;
    quietly([&] { m_points->Add(ParseFrequency(values.Value(1).toString()), Undefined()); });
}

// Rule 9: the current cell opens for editing with its whole text selected.
void PointGrid::OpenCurrentCell()
{
    if (m_busy || !m_points)
        return;
    if (m_grid.Row() > m_points->MaxCount() || m_grid.Col() == 0 || m_grid.EditMode() != 0)
        return;
    m_grid.setEditMode(1);
    if (m_grid.EditMode() == 0)
        return;   // the edit was refused
    SelectCellText(m_grid);
}

void PointGrid::LostFocus()
{
    m_grid.Update();
}

// Rule 12.
void PointGrid::InsertRow()
{
    if (!m_points)
        return;
    if (m_points->Count() >= m_points->MaxCount()) {
        corvana::Beep();
        return;
    }
    Busy busy(m_busy);
    m_grid.Update();
    const long r = m_grid.Row();
    const int c = m_grid.Col();
    // A row outside the list (no current row) has no place to insert at.
    if (r < 1 || r > m_points->Count() + 1)
        return;
    m_grid.setRowSelected(r, false);
    m_points->Insert(Undefined(), Undefined(), static_cast<int32_t>(r));
    m_grid.setItemCount(0);
    m_grid.setItemCount(m_points->Count());
    m_grid.Refetch();
    m_grid.setRow(r);
    m_grid.setRowSelected(r, true);
    m_grid.setCol(c);
    m_grid.SetFocus();
    m_rowInserted = true;
    m_insertedRow = static_cast<int>(r);
}

void PointGrid::ShiftValues(double shift)
{
    if (!m_points)
        return;
    // Moving the current row must not open each cell on the way.
    Busy busy(m_busy);
    const long r = m_grid.Row();
    m_grid.Update();
    m_grid.setRowSelected(r, false);
    // The grid paints once, after the last point.
    const bool redraw = m_grid.Redraw();
    m_grid.setRedraw(false);
    quietly([&] {
        const double undefined = Undefined();
        const int32_t count = m_points->Count();
        for (int32_t i = 1; i <= count; ++i) {
            const cvdata::CvPtr<cvdata::ICvPoint> p = m_points->Item(i);
            if (p->Value() != undefined)
                p->setValue(p->Value() + shift);
        }
    });
    // The current row ends on the last point, as if it had followed each
    // one: nothing is painted in between, and the grid's header work for
    // every single move would cost more than the shift itself.
    if (m_points->Count() >= 1)
        m_grid.setRow(m_points->Count());
    m_grid.setRedraw(redraw);
    m_grid.Refetch();
    if (r >= 1)
        m_grid.setRowSelected(r, true);
}

// Rule 13.
void PointGrid::DeleteRow()
{
    long r = m_grid.Row();
    const int c = m_grid.Col();
    if (r < 1)
        return;
    {
        Busy busy(m_busy);
        m_grid.setRowSelected(r, true);
        m_grid.Delete();
    }
    if (m_rowInserted && r == m_insertedRow)
        m_rowInserted = false;
    if (r > 1 && r > m_grid.RowCount())
        r = r - 1;
    m_grid.setRowSelected(r, true);
    m_grid.setCol(c);
}

} // namespace tables
