// What the grid's parts show and do, split by concern over the files beside
// this one: GridPainting.cpp (what cells, headers and the filler rows show),
// GridEditing.cpp (cell editors and the edit of a row), GridInput.cpp (keys,
// mouse and focus), GridScrolling.cpp (sideways scrolling, frozen columns,
// cursor moves) and GridWidget.cpp (the grid itself: rows, current cell, hit
// tests, looks).  Private to the grid layer.
#pragma once
#include "GridCore.h"
#include "GridWidget.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace corvana {

namespace gridimpl {

// A check-box cell's value as checked or not.
bool isChecked(const QVariant& v);

enum MouseKind { MouseDownKind, MouseUpKind, MouseMoveKind };

class Model : public QAbstractTableModel {
public:
    explicit Model(Grid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void resetAll(int rows, int columns);
    void appendRows(int rows);
    void rowChanged(int row);
    void allChanged();
    void headersChanged();
    void rowHeaderChanged(int row);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

private:
    Grid* m_grid;
    int m_rows = 0;
    int m_columns = 0;
};

class Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(Grid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static QRect buttonRect(const QRect& cell);
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    Grid* m_grid;
};

// The column header: a caption wider than its column ends in "…" within
// the section's margins (the style's own eliding lets the margin cut the
// ellipsis off).
class Header : public QHeaderView {
public:
    explicit Header(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

class View : public QTableView {
public:
    explicit View(Grid* grid) : QTableView(grid), m_grid(grid) {}

    bool baseEdit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
    {
        return QTableView::edit(index, trigger, event);
    }
    void baseCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
    {
        QTableView::currentChanged(current, previous);
    }
    void baseKeyPress(QKeyEvent* event) { QTableView::keyPressEvent(event); }
    void baseMousePress(QMouseEvent* event) { QTableView::mousePressEvent(event); }
    void showRow(const QModelIndex& index);
    int visibleRowCount() const { return std::max(1, viewport()->height() / std::max(1, rowHeight(0))); }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Grid* m_grid;
};

} // namespace gridimpl

// Runs a window's event handler (guarded: a failure in it is reported).
template <class F>
bool Grid::raise(F&& f)
{
    ++m_handlerDepth;
    const bool ok = m_core->guarded(std::forward<F>(f));
    --m_handlerDepth;
    return ok;
}

} // namespace corvana
