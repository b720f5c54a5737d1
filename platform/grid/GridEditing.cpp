// Editing: the cell editors and the edit of a row, from its start to its
// commit or cancel.
#include "GridImpl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QIcon>
#include <QPixmap>

namespace corvana {

namespace {

// Opens cell editors, fills them and carries the result into the row's edit buffer in GridCore.
// View::edit hands a start to Grid::startEdit, which asks BeforeColEdit, notes row, column and old
// text, and lets the table call Delegate::createEditor; editorCreated then records the open
// editor. endEdit is the way back: it asks BeforeColUpdate, writes value and text to the buffer,
// closes the editor and raises AfterColEdit. toggleCheck and setValue can write the buffer without
// an editor. Rows and columns count from 1 here and from 0 in model indexes.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("..."));
    return QIcon(pm);
}

} // namespace

namespace gridimpl {

QWidget* Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    GridCore& core = *m_grid->m_core;
    const int colIndex = index.column() + 1;
    const GridColumn& column = core.columns.Item(colIndex);
    QWidget* editor = nullptr;
    if (column.EditType() == jgexEditCombo) {
        auto* combo = new QComboBox(parent);
        // Visible entries carry their value as item data: setEditorData finds the entry by that
        // value and editorValue returns it.
        if (column.HasValueList()) {
            const GridValueList& list = column.ValueList();
            for (int i = 1; i <= list.Count(); ++i)
                if (list.Item(i).Visible())
                    combo->addItem(list.Item(i).Text(), list.Item(i).Value());
        }
        // Qt emits activated for a choice by the user and not for setCurrentIndex, so filling the
        // combo does not end the edit.
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), m_grid, [g = m_grid] { g->endEdit(true); });
        editor = combo;
    } else if (column.EditType() == jgexEditDropDown) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // One entry per row of the other grid, with the text of its column 1. No item data is set,
        // since editorValue takes the text of an editable combo.
        if (IGrid* drop = column.DropDown()) {
            for (long r = 1; r <= drop->ItemCount(); ++r) {
                const GridRowData d = drop->GetRowData(r);
                combo->addItem(d.ColumnCount() >= 1 ? d.Text(1) : QString());
            }
        }
        QObject::connect(combo, qOverload<int>(&QComboBox::activated), m_grid, [g = m_grid] { g->endEdit(true); });
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        if (column.ButtonStyle() == 1) {
            QAction* action = line->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
            QObject::connect(action, &QAction::triggered, m_grid, [g = m_grid, colIndex] {
                g->raise([&] {
                    if (g->m_core->events.ColButtonClick)
                        g->m_core->events.ColButtonClick(colIndex);
                });
            });
        }
        editor = line;
    }
    m_grid->editorCreated(editor, colIndex);
    return editor;
}

void Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    GridCore& core = *m_grid->m_core;
    const int colIndex = index.column() + 1;
    const GridRowData& d = core.rowData(index.row() + 1);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            combo->setEditText(d.CellText(colIndex));
        } else {
            // The first entry with the cell's value wins; without one, index -1 leaves the combo
            // with no choice.
            int found = -1;
            for (int i = 0; i < combo->count(); ++i)
                if (SameValue(combo->itemData(i), d.Value(colIndex))) {
                    found = i;
                    break;
                }
            combo->setCurrentIndex(found);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(d.CellText(colIndex));
        line->selectAll();
    }
}

void Delegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    // The grid takes the edit over itself (Grid::endEdit).
}

// The public edit(index), which setEditMode calls, passes AllEditTriggers; it is let through even
// when editTriggers() is narrower.
bool View::edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, QEvent* event)
{
    // The table asks on every current-cell change and click; only the
    // triggers that open cells reach the grid's edit start.
    if (trigger != AllEditTriggers && !(editTriggers() & trigger))
        return QTableView::edit(index, trigger, event);
    return m_grid->startEdit(index, trigger, event);
}

} // namespace gridimpl

// ------------------------------------------------------------------ editing
// Asks BeforeColEdit; a refused cell is remembered for the beep on its next click.
bool Grid::editRefused(long row, int colIndex)
{
    GridRetBoolean cancel;
    raise([&] {
        if (m_core->events.BeforeColEdit)
            m_core->events.BeforeColEdit(colIndex, cancel);
    });
    // Zero matches no cell, as rows and columns count from 1, so an accepted start also wipes an
    // earlier refusal.
    m_refusedRow = cancel.Value ? row : 0;
    m_refusedCol = cancel.Value ? colIndex : 0;
    return cancel.Value;
}

bool Grid::startEdit(const QModelIndex& index, int trigger, QEvent* event)
{
    if (!index.isValid() || m_editor || !m_allowEdit || !isEnabled())
        return false;
    const long row = index.row() + 1;
    const int colIndex = index.column() + 1;
    const GridColumn& column = m_core->columns.Item(colIndex);
    if (column.IsCheckBox() || !column.Selectable())
        return false;
    if (m_view->currentIndex() != index)
        setCurrent(row, colIndex);
    // Asked also of a column that cannot be edited now: the handler may set
    // its edit type (or value list) for this very cell.
    if (editRefused(row, colIndex))
        return false;
    // Looked up afresh because setCurrent and the handler may have changed things: columns may be
    // gone, the edit type may be none, or the current cell may not be the one asked for.
    if (colIndex > m_core->columns.Count() || m_core->columns.Item(colIndex).EditType() == jgexEditNone ||
        m_view->currentIndex() != index)
        return false;
    // Set before baseEdit, which creates the editor within the call: editorCreated uses m_editRow,
    // and endEdit later hands m_oldText to BeforeColUpdate.
    m_editRow = row;
    m_editCol = colIndex;
    m_oldText = m_core->rowData(row).CellText(colIndex);
    return m_view->baseEdit(index, static_cast<QAbstractItemView::EditTrigger>(trigger), event);
}

void Grid::editorCreated(QWidget* editor, int /*colIndex*/)
{
    m_editor = editor;
    m_model->rowHeaderChanged(static_cast<int>(m_editRow - 1)); // the pencil
}

QString Grid::editorText() const
{
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
        return combo->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()))
        return line->text();
    return {};
}

// A list combo yields the value behind the chosen entry, or an empty QVariant with none chosen.
// The other editors yield their text as a string; no conversion to a number takes place here.
QVariant Grid::editorValue() const
{
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data())) {
        if (combo->isEditable())
            return combo->currentText();
        return combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    }
    return editorText();
}

void Grid::setEditorText(const QString& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data())) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            int found = -1;
            for (int i = 0; i < combo->count(); ++i)
                if (SameValue(combo->itemData(i), text) || combo->itemText(i) == text)
                    found = i;
            combo->setCurrentIndex(found);
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(m_editor.data())) {
        line->setText(text);
    }
}

// Returns true when no editor is left open, false when it stays open; the Tab handling, for one,
// moves on only after true. With accept false the typed text is dropped, but earlier changes in
// the row's buffer remain. A call made while another is running just reports that state.
bool Grid::endEdit(bool accept)
{
    if (!m_editor || m_inEndEdit)
        return !m_editor;
    m_inEndEdit = true;
    const long row = m_editRow;
    const int colIndex = m_editCol;
    QWidget* editor = m_editor;
    if (accept) {
        GridRetBoolean cancel;
        raise([&] {
            if (m_core->events.BeforeColUpdate)
                m_core->events.BeforeColUpdate(row, colIndex, m_oldText, cancel);
        });
        if (cancel.Value) {
            m_inEndEdit = false;
            if (m_editor)
                m_editor->setFocus();
            return false;
        }
        if (!m_editor) {   // the handler ended the edit itself
            m_inEndEdit = false;
            return true;
        }
        // Read after BeforeColUpdate, so a text the handler puts into the editor through setValue
        // is the one stored.
        const QVariant value = editorValue();
        const QString text = editorText();
        // The handler may have shortened the rows or columns; the edit then closes without storing
        // anything.
        if (row >= 1 && row <= m_core->shownRows() && colIndex <= m_core->columns.Count()) {
            const GridRowData& before = m_core->rowData(row);
            // Decided before the buffer is written, as the comparison needs the old content. An
            // unchanged edit does not mark the row dirty.
            const bool changed = !SameValue(before.Value(colIndex), value) || before.CellText(colIndex) != text;
            GridRowData& buffer = m_core->buffer(row);
            if (changed) {
                buffer.setValue(colIndex, value);
                const GridColumn& column = m_core->columns.Item(colIndex);
                buffer.setCellText(colIndex, column.EditType() == jgexEditCombo ? column.TextFor(value) : text);
                m_core->markDirty();
            }
        }
    }
    // Cleared before closeEditor, so that focus changes and calls set off by the closing find no
    // open edit; the local pointer still names the widget to close.
    m_editor = nullptr;
    emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_inEndEdit = false;
    refreshShownRow(row);
    if (accept)
        raise([&] {
            if (m_core->events.AfterColEdit)
                m_core->events.AfterColEdit(colIndex);
        });
    return true;
}

// Flips a check box without an editor. Unlike endEdit it writes the buffer first and asks
// BeforeColUpdate afterwards, so the handlers already see the new value and a refusal has to put
// the old one back.
void Grid::toggleCheck(long row, int colIndex)
{
    const GridColumn& column = m_core->columns.Item(colIndex);
    if (!m_allowEdit || !isEnabled() || column.EditType() == jgexEditNone || !column.Selectable() ||
        m_core->isNewRow(row))
        return;
    if (editRefused(row, colIndex))
        return;
    const QVariant old = m_core->rowData(row).Value(colIndex);
    const QString oldText = old.toString();
    GridRowData& buffer = m_core->buffer(row);
    buffer.setValue(colIndex, !gridimpl::isChecked(old));
    m_core->markDirty();
    refreshShownRow(row);
    raise([&] {
        if (m_core->events.CellValueChanged)
            m_core->events.CellValueChanged();
    });
    GridRetBoolean cancel;
    raise([&] {
        if (m_core->events.BeforeColUpdate)
            m_core->events.BeforeColUpdate(row, colIndex, oldText, cancel);
    });
    if (cancel.Value) {
        // A handler may have committed or dropped the buffer; calling buffer(row) would then start
        // a new one, so the old value goes back just while this row is still the buffered one.
        if (m_core->bufferRow() == row)
            m_core->buffer(row).setValue(colIndex, old);
        refreshShownRow(row);
        return;
    }
    raise([&] {
        if (m_core->events.AfterColEdit)
            m_core->events.AfterColEdit(colIndex);
    });
}

// A nonzero mode opens the current cell; 0 ends the edit by accepting it, so BeforeColUpdate can
// still refuse and keep the editor open.
void Grid::setEditMode(int mode)
{
    if (mode != 0) {
        if (!m_editor && m_view->currentIndex().isValid())
            static_cast<QAbstractItemView*>(m_view)->edit(m_view->currentIndex());
    } else if (m_editor) {
        endEdit(true);
    }
}

int Grid::SelStart() const
{
    QLineEdit* line = qobject_cast<QLineEdit*>(m_editor.data());
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
        line = combo->lineEdit();
    if (!line)
        return 0;
    // selectionStart() is -1 without a selection, hence the cursor position.
    return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
}

void Grid::setSelStart(int start)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(m_editor.data());
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
        line = combo->lineEdit();
    // Moving the cursor drops a selection, so the start has to be set before the length.
    if (line)
        line->setCursorPosition(std::clamp(start, 0, static_cast<int>(line->text().size())));
}

int Grid::SelLength() const
{
    QLineEdit* line = qobject_cast<QLineEdit*>(m_editor.data());
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
        line = combo->lineEdit();
    return line ? static_cast<int>(line->selectedText().size()) : 0;
}

void Grid::setSelLength(int length)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(m_editor.data());
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
        line = combo->lineEdit();
    if (!line)
        return;
    const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    // Cut off at the end of the text: with 8 characters and start 5, a length of 10 becomes 3.
    line->setSelection(start, std::clamp(length, 0, static_cast<int>(line->text().size()) - start));
}

// While the column is being edited this is the editor's content, not yet stored; otherwise the
// current row's value, or an empty one when no row is current. A column out of range throws error
// 9, which guarded() reports when a handler made the call.
QVariant Grid::Value(int colIndex) const
{
    if (colIndex < 1 || colIndex > m_core->columns.Count())
        throw CorvanaError(9, QStringLiteral("Subscript out of range (column)"), QStringLiteral("Grid"));
    if (m_editor && colIndex == m_editCol)
        return editorValue();
    if (m_row < 1)
        return {};
    return m_core->rowData(m_row).Value(colIndex);
}

// On the column being edited just the editor changes, and endEdit stores it later. Elsewhere the
// value goes straight into the current row's buffer and marks it dirty, without BeforeColUpdate or
// AfterColEdit; with no current row nothing happens.
void Grid::setValue(int colIndex, const QVariant& value)
{
    if (colIndex < 1 || colIndex > m_core->columns.Count())
        throw CorvanaError(9, QStringLiteral("Subscript out of range (column)"), QStringLiteral("Grid"));
    if (m_editor && colIndex == m_editCol) {
        setEditorText(value.toString());
        return;
    }
    if (m_row < 1)
        return;
    GridRowData& buffer = m_core->buffer(m_row);
    buffer.setValue(colIndex, value);
    buffer.setCellText(colIndex, m_core->columns.Item(colIndex).TextFor(value));
    m_core->markDirty();
    refreshShownRow(m_row);
}

} // namespace corvana
