/*
 * Implements the steps the table grids and header boxes have in common: parsing a cell, recounting
 * rows, setting up columns, filling the unit box and handling the title box. The grid functions
 * keep no state and work on the grid passed in. CommitTextBox does keep state: its event filter
 * turns focus, mouse and key events into selecting the text and calling the commit function.
 */
#include "TableHelpers.h"

#include <modEnumTexts.h>

#include <QComboBox>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

namespace tables {

double ParseCell(const cvdata::CvPtr<cvdata::ICvUnits>& units, const QString& text, const QString& unitText,
                 double undefined)
{
    if (text.isEmpty() || !units)
        return undefined;
    return units->ParseValue(text.toUpper(), unitText);
}

void ReloadRows(corvana::IGrid& grid, long count, bool resetCount)
{
    if (resetCount)
        grid.setItemCount(0);
    grid.setItemCount(count);
    grid.Refetch();
}

void SetUpTableGrid(corvana::IGrid& grid, const QString& name)
{
    grid.setName(name);
    grid.setAllowAddNew(true);
    grid.setAllowDelete(true);
    grid.setAllowEdit(true);
    grid.setRowHeaders(true);
    grid.setColumnHeaderHeight(285);
    // Has to run before AddTextColumn, as clearing later would remove the columns already added.
    grid.Columns().Clear();
}

corvana::GridColumn& AddTextColumn(corvana::IGrid& grid, const QString& key, int captionId, int width)
{
    corvana::GridColumn& c = grid.Columns().Add(QString(), corvana::jgexText, corvana::jgexEditTextBox, key);
    if (captionId)
        c.setTag(QString::number(captionId));
    c.setWidth(width);
    return c;
}

int CellTextLength(corvana::IGrid& grid)
{
    if (grid.Col() < 1)
        return 0;
    // Col is a display position while Value wants the column's index. The two differ once a column
    // is moved, as with column 7 of the transducer set grid, shown at position 2.
    return static_cast<int>(grid.Value(grid.Columns().ItemByPosition(grid.Col()).Index()).toString().size());
}

void SelectCellText(corvana::IGrid& grid)
{
    grid.setSelStart(0);
    grid.setSelLength(CellTextLength(grid));
}

void FillUnitBox(QComboBox* box, const cvdata::CvPtr<cvdata::ICvList>& units)
{
    box->clear();
    // The list counts from 1, so the last unit is at Count itself.
    for (int32_t i = 1; i <= units->Count(); ++i) {
        const int32_t code = units->Item(i)->Value().toInt();
        box->addItem(modUtility::GetUnitText(code), code);
    }
    // The first item added became current by itself; this undoes it. Both changes raise
    // currentIndexChanged, so a caller with a connected handler must block it.
    box->setCurrentIndex(-1);
}

QLabel* NewLabel(QWidget* parent, const QString& name, int id, int x, int y, int width)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    if (id)
        label->setProperty("tag", QString::number(id));
    label->setGeometry(x, y, width, 17);
    return label;
}

CommitTextBox::CommitTextBox(QLineEdit* box, std::function<void()> commit)
    : QObject(box), m_box(box), m_commit(std::move(commit))
{
    box->installEventFilter(this);
}

void CommitTextBox::GotFocus()
{
    m_box->selectAll();
    m_reselect = true;
}

bool CommitTextBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // Qt places the cursor after the focus arrives: select afterwards.
        QMetaObject::invokeMethod(this, [this] { GotFocus(); }, Qt::QueuedConnection);
        break;
    case QEvent::FocusOut:
        m_commit();
        break;
    // On a click that brings the focus, FocusIn comes first and its queued GotFocus sets the flag
    // after this press cleared it, so the release selects the text again. A later click finds the
    // flag cleared and just places the cursor.
    case QEvent::MouseButtonPress:
        m_reselect = false;
        break;
    case QEvent::MouseButtonRelease:
        if (m_reselect) {
            m_reselect = false;
            QMetaObject::invokeMethod(this, [this] { m_box->selectAll(); }, Qt::QueuedConnection);
        }
        break;
    case QEvent::KeyPress: {
        m_reselect = false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_commit();
            GotFocus();
            return true;   // the key produces no character
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace tables
