#include "GridWidget.h"

#include "GridCore.h"
#include "MessageBoxService.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace corvana {

namespace {

bool isChecked(const QVariant& v)
{
    if (IsEmptyValue(v))
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0;
    }
    return v.toDouble() != 0;
}

// The classic key codes the windows compare against; -1 for keys they
// never see.
int vbKeyCode(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return -1;
    }
}

int vbShift(Qt::KeyboardModifiers m)
{
    int s = 0;
    if (m & Qt::ShiftModifier) s |= vbShiftMask;
    if (m & Qt::ControlModifier) s |= vbCtrlMask;
    if (m & Qt::AltModifier) s |= vbAltMask;
    return s;
}

int vbButtons(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton) r |= vbLeftButton;
    if (b & Qt::RightButton) r |= vbRightButton;
    if (b & Qt::MiddleButton) r |= vbMiddleButton;
    return r;
}

QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("..."));
    return QIcon(pm);
}

enum MouseKind { MouseDownKind, MouseUpKind, MouseMoveKind };

} // namespace

namespace gridimpl {

// ------------------------------------------------------------------ model
class Model : public QAbstractTableModel {
public:
    explicit Model(Grid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        GridCore& core = *m_grid->m_core;
        const long row = index.row() + 1;
        const int colIndex = index.column() + 1;
        if (colIndex > core.columns.Count())
            return {};
        const GridColumn& column = core.columns.Item(colIndex);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            if (column.IsCheckBox())
                return {};
            const GridRowData& d = core.rowData(row);
            return colIndex <= d.ColumnCount() ? QVariant(d.CellText(colIndex)) : QVariant();
        }
        case Qt::CheckStateRole: {
            if (!column.IsCheckBox() || core.isNewRow(row))
                return {};
            const GridRowData& d = core.rowData(row);
            return colIndex <= d.ColumnCount() && isChecked(d.Value(colIndex)) ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::ForegroundRole:
        case Qt::BackgroundRole:
        case Qt::FontRole: {
            const bool selected = m_grid->m_selected.count(row) != 0;
            if (selected && role == Qt::BackgroundRole)
                return m_grid->palette().brush(QPalette::Highlight);
            if (selected && role == Qt::ForegroundRole)
                return m_grid->palette().brush(QPalette::HighlightedText);
            QString styleName = column.FormatStyle();
            if (core.isRead(row) || core.bufferRow() == row) {
                const GridRowData& d = core.rowData(row);
                if (colIndex <= d.ColumnCount() && !d.CellStyle(colIndex).isEmpty())
                    styleName = d.CellStyle(colIndex);
            }
            if (role == Qt::BackgroundRole && core.isNewRow(row) && styleName.isEmpty())
                return m_grid->palette().brush(QPalette::AlternateBase);
            const GridFormatStyle* style = styleName.isEmpty() ? nullptr : core.styles.Find(styleName);
            if (!style)
                return {};
            if (role == Qt::ForegroundRole && style->foreColor.isValid())
                return QBrush(style->foreColor);
            if (role == Qt::BackgroundRole && style->backColor.isValid())
                return QBrush(style->backColor);
            if (role == Qt::FontRole && style->bold) {
                QFont f = m_grid->font();
                f.setBold(true);
                return f;
            }
            return {};
        }
        case Qt::TextAlignmentRole:
            return column.IsCheckBox() ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        GridCore& core = *m_grid->m_core;
        if (orientation == Qt::Horizontal) {
            if (section < 0 || section >= core.columns.Count())
                return {};
            const GridColumn& column = core.columns.Item(section + 1);
            if (role == Qt::DisplayRole)
                return column.Caption();
            if (role == Qt::ForegroundRole && !column.HeaderStyle().isEmpty())
                if (const GridFormatStyle* s = core.styles.Find(column.HeaderStyle()); s && s->foreColor.isValid())
                    return QBrush(s->foreColor);
            return {};
        }
        if (role == Qt::DisplayRole) {
            const long row = section + 1;
            if (core.bufferRow() == row && core.dirty())
                return QStringLiteral("\u270E");
            if (core.isNewRow(row))
                return QStringLiteral("*");
            if (row == m_grid->m_row)
                return QStringLiteral("\u25B6");
            return QString();
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }

    void resetAll(int rows, int columns)
    {
        ++m_grid->m_resets;
        beginResetModel();
        m_rows = rows;
        m_columns = columns;
        endResetModel();
    }
    void appendRows(int rows)
    {
        if (rows <= m_rows)
            return;
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    void rowChanged(int row)
    {
        if (row >= 0 && row < m_rows && m_columns > 0)
            emit dataChanged(index(row, 0), index(row, m_columns - 1));
        emit headerDataChanged(Qt::Vertical, std::max(0, row), std::max(0, row));
    }
    void allChanged()
    {
        if (m_rows > 0 && m_columns > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
        if (m_rows > 0)
            emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    }
    void headersChanged()
    {
        if (m_columns > 0)
            emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

private:
    Grid* m_grid;
    int m_rows = 0;
    int m_columns = 0;
};

// ------------------------------------------------------------------ delegate
class Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(Grid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        GridCore& core = *m_grid->m_core;
        const int colIndex = index.column() + 1;
        const GridColumn& column = core.columns.Item(colIndex);
        QWidget* editor = nullptr;
        if (column.EditType() == jgexEditCombo) {
            auto* combo = new QComboBox(parent);
            if (column.HasValueList()) {
                const GridValueList& list = column.ValueList();
                for (int i = 1; i <= list.Count(); ++i)
                    if (list.Item(i).Visible())
                        combo->addItem(list.Item(i).Text(), list.Item(i).Value());
            }
            QObject::connect(combo, qOverload<int>(&QComboBox::activated), m_grid, [g = m_grid] { g->endEdit(true); });
            editor = combo;
        } else if (column.EditType() == jgexEditDropDown) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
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

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        GridCore& core = *m_grid->m_core;
        const int colIndex = index.column() + 1;
        const GridRowData& d = core.rowData(index.row() + 1);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->isEditable()) {
                combo->setEditText(d.CellText(colIndex));
            } else {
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

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override
    {
        // The grid takes the edit over itself (Grid::endEdit).
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const int colIndex = index.column() + 1;
        GridCore& core = *m_grid->m_core;
        if (colIndex > core.columns.Count())
            return;
        const GridColumn& column = core.columns.Item(colIndex);
        if (column.ButtonStyle() == 1 && index.row() + 1 == m_grid->m_row && !m_grid->m_editor) {
            QStyleOptionButton button;
            button.rect = buttonRect(option.rect);
            button.text = QStringLiteral("...");
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
        }
    }

    static QRect buttonRect(const QRect& cell)
    {
        const int w = std::min(16, cell.width());
        return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (!editor || editor != m_grid->m_editor)
            return QStyledItemDelegate::eventFilter(object, event);
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (m_grid->m_keySeen != event) {
                m_grid->m_keySeen = event;
                const bool swallowed = m_grid->raiseKeyDown(key) || m_grid->raiseKeyPress(key);
                if (swallowed) {
                    m_grid->m_keySeen = nullptr;
                    return true;
                }
            }
            struct Done {
                Grid* g;
                ~Done() { g->m_keySeen = nullptr; }
            } done{m_grid};
            if (!m_grid->m_editor)
                return true;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                m_grid->endEdit(true);
                return true;
            case Qt::Key_Escape:
                m_grid->endEdit(false);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (m_grid->endEdit(true))
                    m_grid->forwardToView(event);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (qobject_cast<QLineEdit*>(editor)) {
                    if (m_grid->endEdit(true))
                        m_grid->forwardToView(event);
                    return true;
                }
                return false;
            default:
                return false;
            }
        }
        case QEvent::KeyRelease:
            m_grid->raiseKeyUp(static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::FocusOut: {
            QWidget* now = QApplication::focusWidget();
            if (!now || m_grid->inside(now))
                return true;   // stays within the grid: the current cell decides
            if (now->window() != m_grid->window())
                return true;   // a box or another window: the edit waits
            m_grid->endEdit(true);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            // The editor places its caret first; the window's handler may
            // then select the text again.
            auto* mouse = static_cast<QMouseEvent*>(event);
            static_cast<QObject*>(editor)->event(event);
            if (m_grid->m_editor == editor)
                m_grid->raiseMouse(event->type() == QEvent::MouseButtonPress ? MouseDownKind : MouseUpKind, editor,
                                   mouse);
            return true;
        }
        case QEvent::ShortcutOverride:
            return false;
        default:
            return QStyledItemDelegate::eventFilter(object, event);
        }
    }

private:
    Grid* m_grid;
};

// ------------------------------------------------------------------ view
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
    void showRow(const QModelIndex& index)
    {
        updateGeometries();   // the scroll range must know the new rows first
        scrollTo(index, EnsureVisible);
    }
    int visibleRowCount() const { return std::max(1, viewport()->height() / std::max(1, rowHeight(0))); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        // The table asks on every current-cell change and click; only the
        // triggers that open cells reach the grid's edit start.
        if (trigger != AllEditTriggers && !(editTriggers() & trigger))
            return QTableView::edit(index, trigger, event);
        return m_grid->startEdit(index, trigger, event);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        m_grid->onCurrentChanged(current, previous);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex cur = currentIndex();
        GridCore& core = *m_grid->m_core;
        const int rows = model()->rowCount();
        if (!cur.isValid() || rows == 0)
            return QTableView::moveCursor(action, modifiers);
        auto selectable = [&](int pos) {
            const GridColumn& c = core.columns.ItemByPosition(pos);
            return c.Visible() && c.Selectable();
        };
        const int count = core.columns.Count();
        const int pos = m_grid->positionOfIndex(cur.column() + 1);
        auto step = [&](int dir) -> int {
            for (int p = pos + dir; p >= 1 && p <= count; p += dir)
                if (selectable(p))
                    return p;
            return pos;
        };
        auto at = [&](int row, int position) {
            row = std::clamp(row, 0, rows - 1);
            return model()->index(row, core.columns.ItemByPosition(position).Index() - 1);
        };
        switch (action) {
        case MoveLeft: case MovePrevious: return at(cur.row(), step(-1));
        case MoveRight: case MoveNext: return at(cur.row(), step(+1));
        case MoveUp: return at(cur.row() - 1, pos);
        case MoveDown: return at(cur.row() + 1, pos);
        case MovePageUp: return at(cur.row() - visibleRowCount(), pos);
        case MovePageDown: return at(cur.row() + visibleRowCount(), pos);
        case MoveHome: {
            for (int p = 1; p <= count; ++p)
                if (selectable(p))
                    return at(modifiers & Qt::ControlModifier ? 0 : cur.row(), p);
            return cur;
        }
        case MoveEnd: {
            for (int p = count; p >= 1; --p)
                if (selectable(p))
                    return at(modifiers & Qt::ControlModifier ? rows - 1 : cur.row(), p);
            return cur;
        }
        }
        return cur;
    }

public:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        if (index.isValid())
            m_grid->ensureColumnVisible(index.column());
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(0);
    }

protected:
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        horizontalScrollBar()->setRange(0, 0);
        m_grid->updateColumnScroll();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // The same key reaches an editor the table opens for it: it is
        // raised once, here.
        const bool outer = m_grid->m_keySeen != event;
        struct Done {
            Grid* g;
            bool outer;
            ~Done()
            {
                if (outer)
                    g->m_keySeen = nullptr;
            }
        } done{m_grid, outer};
        if (outer) {
            m_grid->m_keySeen = event;
            if (m_grid->raiseKeyDown(event) || m_grid->raiseKeyPress(event)) {
                event->accept();
                return;
            }
        }
        const QModelIndex cur = currentIndex();
        GridCore& core = *m_grid->m_core;
        if (event->key() == Qt::Key_Delete && !m_grid->m_editor && m_grid->m_allowDelete && !m_grid->m_selected.empty()) {
            m_grid->Delete();
            return;
        }
        if (event->key() == Qt::Key_Space && cur.isValid() && core.columns.Item(cur.column() + 1).IsCheckBox()) {
            m_grid->toggleCheck(cur.row() + 1, cur.column() + 1);
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_grid->m_editor) {
            m_grid->commitRow();
            return;
        }
        if (cur.isValid() && core.columns.Item(cur.column() + 1).IsCheckBox() && !event->text().isEmpty() &&
            event->text().at(0).isPrint())
            return;   // a check box takes no typed text
        QTableView::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        m_grid->raiseKeyUp(event);
        QTableView::keyReleaseEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        m_grid->raiseMouse(MouseDownKind, viewport(), event);
        m_grid->viewMousePress(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_grid->raiseMouse(MouseUpKind, viewport(), event);
        QTableView::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_grid->raiseMouse(MouseMoveKind, viewport(), event);
        QTableView::mouseMoveEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_grid->raise([&] {
            if (m_grid->m_core->events.DblClick)
                m_grid->m_core->events.DblClick();
        });
        QTableView::mouseDoubleClickEvent(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QTableView::paintEvent(event);
        if (!m_grid->m_emptyRows)
            return;
        const int rows = model()->rowCount();
        const int h = std::max(1, verticalHeader()->defaultSectionSize());
        int y = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Mid));
        const int bottom = viewport()->height();
        std::vector<int> xs;
        for (int c = 0; c < model()->columnCount(); ++c)
            if (!isColumnHidden(c))
                xs.push_back(columnViewportPosition(c) + columnWidth(c) - 1);
        const int top = y;
        for (y += h - 1; y < bottom; y += h)
            p.drawLine(0, y, viewport()->width(), y);
        for (int x : xs)
            p.drawLine(x, top, x, bottom);
    }

private:
    Grid* m_grid;
};

} // namespace gridimpl

// ====================================================================== Grid
Grid::Grid(QWidget* parent) : QWidget(parent), m_core(std::make_unique<GridCore>())
{
    m_model = new gridimpl::Model(this);
    m_view = new gridimpl::View(this);
    m_delegate = new gridimpl::Delegate(this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_hbar);
    setFocusProxy(m_view);
    setAcceptDrops(false);

    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setAcceptDrops(false);
    m_view->viewport()->setAcceptDrops(false);
    m_view->setDragEnabled(false);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(true);
    m_view->setMouseTracking(true);

    QHeaderView* hh = m_view->horizontalHeader();
    hh->setSectionsMovable(false);
    hh->setSectionsClickable(true);
    hh->setHighlightSections(false);
    hh->setMinimumSectionSize(1);
    hh->setStretchLastSection(false);
    hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHeaderView* vh = m_view->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setMinimumSectionSize(1);
    vh->setFixedWidth(18);
    vh->setSectionsClickable(true);
    vh->setHighlightSections(false);
    // Row and column selection are the grid's own (rows by their headers).
    disconnect(vh, &QHeaderView::sectionPressed, m_view, nullptr);
    disconnect(vh, &QHeaderView::sectionEntered, m_view, nullptr);
    disconnect(hh, &QHeaderView::sectionPressed, m_view, nullptr);
    disconnect(hh, &QHeaderView::sectionEntered, m_view, nullptr);
    hh->viewport()->installEventFilter(this);
    vh->viewport()->installEventFilter(this);

    connect(hh, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= m_core->columns.Count())
            return;
        GridColumn& column = m_core->columns.Item(section + 1);
        raise([&] {
            if (m_core->events.ColumnHeaderClick)
                m_core->events.ColumnHeaderClick(column);
        });
    });
    connect(hh, &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
        if (m_applying || !m_headerPressed || section < 0 || section >= m_core->columns.Count())
            return;
        GridColumn& column = m_core->columns.Item(section + 1);
        m_applying = true;
        column.setWidth(TwipsFromPixels(newSize));
        m_applying = false;
        updateColumnScroll();
        raise([&] {
            if (m_core->events.ColumnResized)
                m_core->events.ColumnResized(column);
        });
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_applying)
            setHorizontalColumnScroll(v);
    });
    connect(qApp, &QApplication::focusChanged, this, &Grid::onFocusChanged);

    m_core->onRowsReset = [this] { syncRows(true); };
    m_core->onRowAppended = [this] { syncRows(false); };
    m_core->onRowChanged = [this](long row) { refreshShownRow(row); };
    m_core->onColumnsChanged = [this](bool structure) { applyColumns(structure); };
    m_core->onShowError = [this](long, const QString& description) {
        MsgBox(description, vbExclamation, QString(), this);
    };

    setRowHeight(m_rowHeightTwips);
    setColumnHeaderHeight(m_headerHeightTwips);
}

Grid::~Grid()
{
    disconnect(qApp, nullptr, this, nullptr);
    m_core->onRowsReset = nullptr;
    m_core->onRowAppended = nullptr;
    m_core->onRowChanged = nullptr;
    m_core->onColumnsChanged = nullptr;
    m_core->onShowError = nullptr;
    // The table goes first: its last events still reach the grid's state.
    auto* view = m_view;
    m_view = nullptr;
    delete view;
}

template <class F>
bool Grid::raise(F&& f)
{
    ++m_handlerDepth;
    const bool ok = m_core->guarded(std::forward<F>(f));
    --m_handlerDepth;
    return ok;
}

GridEvents& Grid::Events() { return m_core->events; }
GridColumns& Grid::Columns() { return m_core->columns; }
GridSortKeys& Grid::SortKeys() { return m_core->sortKeys; }
GridFormatStyles& Grid::FormatStyles() { return m_core->styles; }
QTableView* Grid::tableView() const { return m_view; }
long Grid::readCalls() const { return m_core->readCalls; }

// ------------------------------------------------------------------ rows
long Grid::ItemCount() const { return m_core->itemCount(); }
long Grid::RowCount() const { return m_core->itemCount(); }
bool Grid::AllowAddNew() const { return m_core->allowAddNew; }

void Grid::setItemCount(long count)
{
    if (m_editor)
        endEdit(false);
    std::set<long>().swap(m_selected);
    m_core->setItemCount(count);
}

void Grid::setAllowAddNew(bool allow)
{
    m_core->allowAddNew = allow;
    syncRows(true);
}

void Grid::syncRows(bool reset)
{
    const int rows = static_cast<int>(m_core->shownRows());
    const int columns = m_core->columns.Count();
    if (!reset && columns == m_model->columns() && rows >= m_model->rows()) {
        m_model->appendRows(rows);
        m_model->allChanged();
        // The new-row line stays where the user can reach it.
        if (m_core->allowAddNew && rows > 0)
            m_view->showRow(m_model->index(rows - 1, std::max(0, m_view->currentIndex().column())));
        return;
    }
    if (m_editor && !m_inEndEdit)
        m_editor->deleteLater();
    m_editor = nullptr;
    m_restoring = true;
    m_model->resetAll(rows, columns);
    applyColumns(true);
    m_restoring = false;
    updateSortIndicator();
    if (m_row > rows)
        m_row = rows;
    if (m_row >= 1)
        setCurrent(m_row, currentColIndex());
}

void Grid::readShownRows()
{
    const int rows = m_model->rows();
    if (rows == 0 || !m_view->isVisible())
        return;
    int first = m_view->rowAt(0);
    int last = m_view->rowAt(m_view->viewport()->height() - 1);
    if (first < 0)
        return;
    if (last < 0)
        last = rows - 1;
    for (int r = first; r <= last; ++r)
        m_core->rowData(r + 1);
}

void Grid::Refetch()
{
    // A pending edit of a row is kept (the window commits it with Update);
    // everything else is read again.
    if (!m_editor && !m_core->dirty())
        m_core->discard();
    m_core->dropRows();
    if (!m_core->sortKeys.keys().empty())
        m_core->resort();
    readShownRows();
    m_model->allChanged();
    m_view->viewport()->update();
}

void Grid::RefreshRow(long row)
{
    if (row < 1 || row > m_core->itemCount())
        return;
    if (m_core->bufferRow() != row)
        m_core->dropRow(row);
    m_core->rowData(row);
    refreshShownRow(row);
}

void Grid::refreshShownRow(long row)
{
    if (row == 0)
        m_model->allChanged();
    else
        m_model->rowChanged(static_cast<int>(row - 1));
}

GridRowData Grid::GetRowData(long row)
{
    if (row < 1 || row > m_core->shownRows())
        throw CorvanaError(9, QStringLiteral("Subscript out of range (row)"), QStringLiteral("Grid"));
    return m_core->rowData(row);
}

void Grid::Update()
{
    if (m_editor)
        endEdit(true);
    commitRow();
}

void Grid::commitRow()
{
    if (m_core->bufferRow() == 0)
        return;
    const long row = m_core->bufferRow();
    m_core->commit();
    refreshShownRow(row);
}

void Grid::Delete()
{
    if (m_selected.empty())
        return;
    if (m_editor)
        endEdit(false);
    std::vector<long> rows(m_selected.begin(), m_selected.end());
    m_selected.clear();
    m_core->deleteRows(rows);
}

// ------------------------------------------------------------------ current cell
int Grid::firstSelectableIndex() const
{
    for (int p = 1; p <= m_core->columns.Count(); ++p) {
        const GridColumn& c = m_core->columns.ItemByPosition(p);
        if (c.Visible() && c.Selectable())
            return c.Index();
    }
    return m_core->columns.Count() > 0 ? m_core->columns.ItemByPosition(1).Index() : 0;
}

// The column of the current position, or the first one a user can reach.
int Grid::currentColIndex() const
{
    if (m_col >= 1 && m_col <= m_core->columns.Count())
        return m_core->columns.ItemByPosition(m_col).Index();
    return firstSelectableIndex();
}

int Grid::positionOfIndex(int colIndex) const
{
    if (colIndex < 1 || colIndex > m_core->columns.Count())
        return 0;
    return m_core->columns.Item(colIndex).Position();
}

void Grid::setCurrent(long row, int colIndex)
{
    if (row < 1 || colIndex < 1 || row > m_model->rows() || colIndex > m_model->columns())
        return;
    m_view->selectionModel()->setCurrentIndex(m_model->index(static_cast<int>(row - 1), colIndex - 1),
                                              QItemSelectionModel::NoUpdate);
}

void Grid::setRow(long row)
{
    const long rows = m_core->shownRows();
    if (rows == 0)
        return;
    row = std::clamp(row, 1L, rows);
    if (m_view->currentIndex().isValid() && m_view->currentIndex().row() == row - 1)
        return;
    setCurrent(row, currentColIndex());
}

void Grid::setCol(int position)
{
    if (position < 1 || position > m_core->columns.Count())
        return;
    if (m_row < 1) {
        m_col = position;
        return;
    }
    setCurrent(m_row, m_core->columns.ItemByPosition(position).Index());
}

void Grid::setRowSelected(long row, bool selected)
{
    if (selected) {
        clearSelectedRows();
        setRow(row);
        if (row >= 1 && row <= m_core->shownRows())
            m_selected.insert(row);
    } else {
        m_selected.erase(row);
    }
    refreshShownRow(row);
}

void Grid::clearSelectedRows()
{
    std::set<long> old;
    old.swap(m_selected);
    for (long r : old)
        refreshShownRow(r);
}

void Grid::EnsureRowVisible(long row)
{
    if (row < 1 || row > m_model->rows())
        return;
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : firstSelectableIndex() - 1;
    m_view->scrollTo(m_model->index(static_cast<int>(row - 1), std::max(0, column)));
}

void Grid::onCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_restoring) {
        m_view->baseCurrentChanged(current, previous);
        if (current.isValid()) {
            m_row = current.row() + 1;
            m_col = positionOfIndex(current.column() + 1);
        }
        return;
    }
    const long lastRow = m_row;
    const int lastCol = m_col;
    long newRow = current.isValid() ? current.row() + 1 : 0;
    const int newColIndex = current.isValid() ? current.column() + 1 : 0;
    const long resets = m_resets;
    if (m_editor && !endEdit(true) && m_resets == resets) {
        // The edit was refused: the cell stays current.
        m_restoring = true;
        m_view->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::NoUpdate);
        m_restoring = false;
        return;
    }
    if (m_core->bufferRow() != 0 && m_core->bufferRow() != newRow) {
        const long committed = m_core->bufferRow();
        m_core->commit();
        refreshShownRow(committed);
    }
    if (m_resets != resets) {
        // A handler counted the rows anew meanwhile: the target cell is
        // set again on the new rows.
        newRow = std::min<long>(newRow, m_model->rows());
        if (newRow >= 1 && newColIndex >= 1) {
            m_restoring = true;
            setCurrent(newRow, newColIndex);
            m_restoring = false;
        }
    } else {
        const QModelIndex now = m_view->currentIndex();
        if (newRow >= 1 && (!now.isValid() || now.row() != newRow - 1 || now.column() != newColIndex - 1)) {
            m_restoring = true;
            setCurrent(newRow, newColIndex);
            m_restoring = false;
        } else {
            m_view->baseCurrentChanged(current, previous);
        }
    }
    m_row = newRow;
    m_col = positionOfIndex(newColIndex);
    if (lastRow >= 1)
        m_model->rowChanged(static_cast<int>(lastRow - 1));
    if (m_row >= 1)
        m_model->rowChanged(static_cast<int>(m_row - 1));
    if (lastRow != m_row || lastCol != m_col)
        raise([&] {
            if (m_core->events.RowColChange)
                m_core->events.RowColChange(lastRow, lastCol);
        });
}

// ------------------------------------------------------------------ editing
// Asks BeforeColEdit; a refused cell is remembered for the beep on its next click.
bool Grid::editRefused(long row, int colIndex)
{
    GridRetBoolean cancel;
    raise([&] {
        if (m_core->events.BeforeColEdit)
            m_core->events.BeforeColEdit(colIndex, cancel);
    });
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
    if (colIndex > m_core->columns.Count() || m_core->columns.Item(colIndex).EditType() == jgexEditNone ||
        m_view->currentIndex() != index)
        return false;
    m_editRow = row;
    m_editCol = colIndex;
    m_oldText = m_core->rowData(row).CellText(colIndex);
    return m_view->baseEdit(index, static_cast<QAbstractItemView::EditTrigger>(trigger), event);
}

void Grid::editorCreated(QWidget* editor, int /*colIndex*/)
{
    m_editor = editor;
}

QString Grid::editorText() const
{
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
        return combo->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()))
        return line->text();
    return {};
}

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
        const QVariant value = editorValue();
        const QString text = editorText();
        if (row >= 1 && row <= m_core->shownRows() && colIndex <= m_core->columns.Count()) {
            const GridRowData& before = m_core->rowData(row);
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
    buffer.setValue(colIndex, !isChecked(old));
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
    return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
}

void Grid::setSelStart(int start)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(m_editor.data());
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
        line = combo->lineEdit();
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
    line->setSelection(start, std::clamp(length, 0, static_cast<int>(line->text().size()) - start));
}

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

// ------------------------------------------------------------------ keys, mouse, focus
void Grid::forwardToView(QEvent* event) { QApplication::sendEvent(m_view, event); }

bool Grid::raiseKeyDown(QKeyEvent* event)
{
    const int code = vbKeyCode(event->key());
    if (code < 0 || !m_core->events.KeyDown)
        return false;
    int k = code;
    raise([&] { m_core->events.KeyDown(k, vbShift(event->modifiers())); });
    return k == 0;
}

bool Grid::raiseKeyPress(QKeyEvent* event)
{
    if (!m_core->events.KeyPress)
        return false;
    int ascii = 0;
    const QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        ascii = 13;
    else if (event->key() == Qt::Key_Backspace)
        ascii = 8;
    else if (event->key() == Qt::Key_Escape)
        ascii = 27;
    else if (!text.isEmpty() && text.at(0).isPrint())
        ascii = text.at(0).unicode();
    if (ascii == 0)
        return false;
    raise([&] { m_core->events.KeyPress(ascii); });
    return ascii == 0;
}

void Grid::raiseKeyUp(QKeyEvent* event)
{
    const int code = vbKeyCode(event->key());
    if (code < 0 || !m_core->events.KeyUp)
        return;
    int k = code;
    raise([&] { m_core->events.KeyUp(k, vbShift(event->modifiers())); });
}

QPoint Grid::toGrid(const QWidget* from, const QPoint& p) const { return from->mapTo(this, p); }

void Grid::raiseMouse(int kind, QWidget* source, QMouseEvent* event)
{
    const QPoint p = toGrid(source, event->position().toPoint());
    const int x = TwipsFromPixels(p.x()), y = TwipsFromPixels(p.y());
    const int shift = vbShift(event->modifiers());
    int button = kind == MouseMoveKind ? vbButtons(event->buttons()) : vbButtons(event->button());
    const auto& handler = kind == MouseDownKind ? m_core->events.MouseDown
                          : kind == MouseUpKind ? m_core->events.MouseUp
                                                : m_core->events.MouseMove;
    if (handler)
        raise([&] { handler(button, shift, x, y); });
}

void Grid::viewMousePress(QMouseEvent* event)
{
    const QPoint vp = event->position().toPoint();
    const QModelIndex index = m_view->indexAt(vp);
    const long row = index.isValid() ? index.row() + 1 : 0;
    const int colIndex = index.isValid() ? index.column() + 1 : 0;
    if (index.isValid() && m_refusedBeep && row == m_refusedRow && colIndex == m_refusedCol)
        gridBeeper()();
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const GridColumn& column = m_core->columns.Item(colIndex);
        if (!column.Selectable())
            return;   // a column that cannot be current takes no click
        // A click in a cell of another row ends the selection of rows.
        clearSelectedRows();
        const QRect button = gridimpl::Delegate::buttonRect(m_view->visualRect(index));
        const bool onButton = column.ButtonStyle() == 1 && button.contains(vp);
        if (column.IsCheckBox() || onButton) {
            if (m_view->currentIndex() != index)
                setCurrent(row, colIndex);
            if (m_view->currentIndex() != index)
                return;   // the move was refused
            m_view->setFocus();
            if (column.IsCheckBox())
                toggleCheck(row, colIndex);
            else
                raise([&] {
                    if (m_core->events.ColButtonClick)
                        m_core->events.ColButtonClick(colIndex);
                });
            return;
        }
    }
    static_cast<QAbstractItemView*>(m_view)->setFocus();
    if (event->button() == Qt::RightButton) {
        if (index.isValid() && m_core->columns.Item(colIndex).Selectable() && m_view->currentIndex() != index)
            setCurrent(row, colIndex);
        return;
    }
    // Let the table move the current cell and open editors.
    m_view->baseMousePress(event);
}

void Grid::selectFromRowHeader(long row, bool add)
{
    if (row < 1 || row > m_core->shownRows())
        return;
    if (!add)
        clearSelectedRows();
    m_view->setFocus();
    setRow(row);
    if (m_row == row && !m_core->isNewRow(row)) {
        m_selected.insert(row);
        refreshShownRow(row);
    }
}

bool Grid::inside(const QWidget* w) const
{
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void Grid::onFocusChanged(QWidget* old, QWidget* now)
{
    if (!m_view)
        return;
    const bool wasIn = inside(old) || m_focusInside;
    const bool isIn = inside(now);
    if (!wasIn && isIn) {
        m_focusInside = true;
        raise([&] {
            if (m_core->events.GotFocus)
                m_core->events.GotFocus();
        });
        return;
    }
    if (wasIn && !isIn) {
        // A message box or another window takes the focus for a while;
        // only a control of the same window takes it from the grid.
        if (!now || now->window() != window())
            return;
        m_focusInside = false;
        if (m_editor && !endEdit(true))
            return;
        commitRow();
        raise([&] {
            if (m_core->events.LostFocus)
                m_core->events.LostFocus();
        });
    }
}

void Grid::SetFocus()
{
    if (m_editor)
        m_editor->setFocus();
    else
        m_view->setFocus();
}

bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_view)
        return QWidget::eventFilter(watched, event);
    QHeaderView* hh = m_view->horizontalHeader();
    QHeaderView* vh = m_view->verticalHeader();
    if (watched == hh->viewport() || watched == vh->viewport()) {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (watched == hh->viewport())
                m_headerPressed = true;
            raiseMouse(MouseDownKind, w, mouse);
            if (watched == vh->viewport() && mouse->button() == Qt::LeftButton) {
                selectFromRowHeader(vh->logicalIndexAt(mouse->position().toPoint().y()) + 1,
                                    mouse->modifiers() & Qt::ControlModifier);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            raiseMouse(MouseUpKind, w, static_cast<QMouseEvent*>(event));
            m_headerPressed = false;
            break;
        case QEvent::MouseMove:
            raiseMouse(MouseMoveKind, w, static_cast<QMouseEvent*>(event));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ hit tests
int Grid::HitTest(int x, int y) const
{
    const QPoint p(x / kTwipsPerPixel, y / kTwipsPerPixel);
    QHeaderView* hh = m_view->horizontalHeader();
    QHeaderView* vh = m_view->verticalHeader();
    if (hh->isVisible() && hh->rect().contains(hh->mapFrom(this, p)))
        return hh->logicalIndexAt(hh->mapFrom(this, p).x()) >= 0 ? jgexHTColumnHeader : jgexHTNowhere;
    QWidget* vp = m_view->viewport();
    const QPoint inView = vp->mapFrom(this, p);
    if (vh->isVisible() && vh->rect().contains(vh->mapFrom(this, p)))
        return vh->logicalIndexAt(vh->mapFrom(this, p).y()) >= 0 ? jgexHTRowHeader : jgexHTEmptyRows;
    if (!vp->rect().contains(inView))
        return jgexHTNowhere;
    const int row = m_view->rowAt(inView.y());
    const int col = m_view->columnAt(inView.x());
    if (row < 0)
        return jgexHTEmptyRows;
    return col >= 0 ? jgexHTCell : jgexHTNowhere;
}

long Grid::RowFromPoint(int x, int y) const
{
    const QPoint p(x / kTwipsPerPixel, y / kTwipsPerPixel);
    QHeaderView* vh = m_view->verticalHeader();
    if (vh->isVisible() && vh->rect().contains(vh->mapFrom(this, p)))
        return vh->logicalIndexAt(vh->mapFrom(this, p).y()) + 1;
    QWidget* vp = m_view->viewport();
    const QPoint inView = vp->mapFrom(this, p);
    if (!vp->rect().contains(inView))
        return 0;
    return m_view->rowAt(inView.y()) + 1;
}

GridColumn* Grid::ColFromPoint(int x, int y)
{
    const QPoint p(x / kTwipsPerPixel, y / kTwipsPerPixel);
    QHeaderView* hh = m_view->horizontalHeader();
    int section = -1;
    if (hh->isVisible() && hh->rect().contains(hh->mapFrom(this, p)))
        section = hh->logicalIndexAt(hh->mapFrom(this, p).x());
    else {
        QWidget* vp = m_view->viewport();
        const QPoint inView = vp->mapFrom(this, p);
        if (vp->rect().contains(inView))
            section = m_view->columnAt(inView.x());
    }
    if (section < 0 || section >= m_core->columns.Count())
        return nullptr;
    return &m_core->columns.Item(section + 1);
}

QRect Grid::cellRect(long row, int colIndex) const
{
    if (row < 1 || row > m_model->rows() || colIndex < 1 || colIndex > m_model->columns())
        return {};
    const QRect r = m_view->visualRect(m_model->index(static_cast<int>(row - 1), colIndex - 1));
    if (!r.isValid())
        return {};
    return QRect(m_view->viewport()->mapTo(this, r.topLeft()), r.size());
}

QRect Grid::buttonRect(long row, int colIndex) const
{
    const QRect cell = cellRect(row, colIndex);
    return cell.isValid() ? gridimpl::Delegate::buttonRect(cell) : QRect();
}

// ------------------------------------------------------------------ looks and columns
void Grid::setAllowEdit(bool allow)
{
    if (!allow && m_editor)
        endEdit(true);
    m_allowEdit = allow;
}

void Grid::setRowHeaders(bool on)
{
    m_rowHeaders = on;
    m_view->verticalHeader()->setVisible(on);
}

void Grid::setColumnHeaders(bool on)
{
    m_columnHeaders = on;
    m_view->horizontalHeader()->setVisible(on);
}

void Grid::setEmptyRows(bool on)
{
    m_emptyRows = on;
    m_view->viewport()->update();
}

void Grid::setFrozenColumns(int count)
{
    m_frozen = std::max(0, count);
    m_hscroll = 0;
    applyColumns(true);
}

void Grid::setRowHeight(int twips)
{
    m_rowHeightTwips = std::max(15, twips);
    m_view->verticalHeader()->setDefaultSectionSize(PixelsFromTwips(m_rowHeightTwips));
    updateColumnScroll();
}

void Grid::setColumnHeaderHeight(int twips)
{
    m_headerHeightTwips = std::max(15, twips);
    m_view->horizontalHeader()->setFixedHeight(PixelsFromTwips(m_headerHeightTwips));
}

void Grid::setRedraw(bool on)
{
    m_redraw = on;
    m_view->setUpdatesEnabled(on);
    if (on)
        m_view->viewport()->update();
}

void Grid::applyColumns(bool structure)
{
    if (m_applying && structure)
        return;
    GridColumns& columns = m_core->columns;
    if (columns.Count() != m_model->columns()) {
        if (m_editor && !m_inEndEdit)
            m_editor->deleteLater();
        m_editor = nullptr;
        m_restoring = true;
        m_model->resetAll(static_cast<int>(m_core->shownRows()), columns.Count());
        m_restoring = false;
        if (m_col > columns.Count())
            m_col = 0;
    }
    if (!structure) {
        m_model->headersChanged();
        m_model->allChanged();
        m_view->viewport()->update();
        return;
    }
    m_applying = true;
    QHeaderView* hh = m_view->horizontalHeader();
    for (int p = 1; p <= columns.Count(); ++p) {
        const GridColumn& c = columns.ItemByPosition(p);
        const int logical = c.Index() - 1;
        const int visual = hh->visualIndex(logical);
        if (visual != p - 1)
            hh->moveSection(visual, p - 1);
        hh->setSectionResizeMode(logical, c.Sizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
        if (hh->sectionSize(logical) != PixelsFromTwips(c.Width()) && !hh->isSectionHidden(logical))
            hh->resizeSection(logical, PixelsFromTwips(c.Width()));
    }
    m_applying = false;
    updateColumnScroll();
    m_model->headersChanged();
}

void Grid::updateSortIndicator()
{
    // One column shows the direction: the first sort key's.
    QHeaderView* hh = m_view->horizontalHeader();
    const auto& keys = m_core->sortKeys.keys();
    if (keys.empty() || keys.front().column < 1 || keys.front().column > m_core->columns.Count()) {
        hh->setSortIndicatorShown(false);
        return;
    }
    hh->setSortIndicatorShown(true);
    hh->setSortIndicator(keys.front().column - 1,
                         keys.front().direction < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

namespace {
// The visible columns right of the frozen ones, left to right, and the width
// the frozen ones take: what scrolls sideways and what stays.
struct ScrollColumns {
    int frozenWidth = 0;
    std::vector<int> logical;   // sections of the model
    std::vector<int> widths;    // in pixels
};

ScrollColumns scrollColumns(const GridColumns& columns, int frozen)
{
    ScrollColumns out;
    for (int p = 1; p <= columns.Count(); ++p) {
        const GridColumn& c = columns.ItemByPosition(p);
        if (!c.Visible())
            continue;
        if (p <= frozen) {
            out.frozenWidth += PixelsFromTwips(c.Width());
            continue;
        }
        out.logical.push_back(c.Index() - 1);
        out.widths.push_back(PixelsFromTwips(c.Width()));
    }
    return out;
}
} // namespace

void Grid::updateColumnScroll()
{
    if (m_applying || !m_view)
        return;
    m_applying = true;
    GridColumns& columns = m_core->columns;
    QHeaderView* hh = m_view->horizontalHeader();
    const int width = m_view->viewport()->width();
    const ScrollColumns sc = scrollColumns(columns, m_frozen);
    int maxScroll = 0;
    if (!sc.logical.empty()) {
        int tail = 0;
        maxScroll = static_cast<int>(sc.logical.size()) - 1;
        for (int k = static_cast<int>(sc.logical.size()) - 1; k >= 0; --k) {
            tail += sc.widths[static_cast<size_t>(k)];
            if (sc.frozenWidth + tail <= width)
                maxScroll = k;
            else
                break;
        }
    }
    m_hscroll = std::clamp(m_hscroll, 0, maxScroll);
    for (int p = 1; p <= columns.Count(); ++p) {
        const GridColumn& c = columns.ItemByPosition(p);
        const int logical = c.Index() - 1;
        bool hidden = !c.Visible();
        if (!hidden && p > m_frozen) {
            const auto it = std::find(sc.logical.begin(), sc.logical.end(), logical);
            hidden = (it - sc.logical.begin()) < m_hscroll;
        }
        if (hh->isSectionHidden(logical) != hidden)
            hh->setSectionHidden(logical, hidden);
        if (!hidden && hh->sectionSize(logical) != PixelsFromTwips(c.Width()))
            hh->resizeSection(logical, PixelsFromTwips(c.Width()));
    }
    m_hbar->setRange(0, maxScroll);
    m_hbar->setPageStep(1);
    m_hbar->setValue(m_hscroll);
    m_hbar->setVisible(maxScroll > 0);
    m_applying = false;
}

void Grid::setHorizontalColumnScroll(int columns)
{
    m_hscroll = std::max(0, columns);
    updateColumnScroll();
    m_view->viewport()->update();
}

void Grid::ensureColumnVisible(int modelColumn)
{
    GridColumns& columns = m_core->columns;
    if (modelColumn < 0 || modelColumn >= columns.Count())
        return;
    const ScrollColumns sc = scrollColumns(columns, m_frozen);
    const auto found = std::find(sc.logical.begin(), sc.logical.end(), modelColumn);
    if (found == sc.logical.end())
        return; // frozen or hidden: it never scrolls
    const int rank = static_cast<int>(found - sc.logical.begin());
    int scroll = std::min(m_hscroll, rank);
    const int width = m_view->viewport()->width();
    auto shown = [&](int from) {
        int sum = sc.frozenWidth;
        for (int k = from; k <= rank; ++k)
            sum += sc.widths[static_cast<size_t>(k)];
        return sum;
    };
    while (scroll < rank && shown(scroll) > width)
        ++scroll;
    if (scroll != m_hscroll) {
        m_hscroll = scroll;
        updateColumnScroll();
    }
}

void Grid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateColumnScroll();
}

} // namespace corvana
