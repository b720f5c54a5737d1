// Keys, mouse and focus: what the grid passes on to the window's handlers
// and what it does itself.
#include "GridImpl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace corvana {

using gridimpl::MouseDownKind;
using gridimpl::MouseMoveKind;
using gridimpl::MouseUpKind;

namespace {

// Translates Qt key, mouse and focus events into the codes the window's handlers expect, raises
// them, and then does the grid's own work. A key reaches the handlers through View::keyPressEvent
// or, while an editor is open, Delegate::eventFilter; KeyDown comes before KeyPress, and a handler
// that sets the code to 0 swallows the key. m_keySeen marks the event already raised, since one
// event can pass through both. Mouse events from cells, headers and editors meet in raiseMouse.
// onFocusChanged ends an open edit and commits the row when another control of the window takes
// the focus.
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

} // namespace

// Qt's codes for letters and digits are their ASCII codes and go out unchanged; function keys are
// shifted, so F5 becomes vbKeyF1 + 4. A key outside the table gives -1, for which raiseKeyDown and
// raiseKeyUp raise nothing.
int GridKeyCodeOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return vbKeyF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return vbKeyBack;
    // Qt reports Shift+Tab as Backtab; the handler gets Tab and sees Shift in the shift mask.
    case Qt::Key_Tab: case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return: case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    default: return -1;
    }
}

namespace gridimpl {

// Returning true consumes the event, false lets the editor have it. Keys, focus loss and mouse
// clicks of the open editor are settled here instead of in the base delegate, which would commit
// or close on its own, past endEdit.
bool Delegate::eventFilter(QObject* object, QEvent* event)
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
        // Clears the mark on the way out, after forwardToView, so the view still recognises the
        // forwarded event. Just the address is compared, and a later event may have the same one;
        // a mark left behind would silence that key.
        struct Done {
            Grid* g;
            ~Done() { g->m_keySeen = nullptr; }
        } done{m_grid};
        if (!m_grid->m_editor)
            return true;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_grid->enterPressed();
            return true;
        case Qt::Key_Escape:
            m_grid->endEdit(false);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // A refused update keeps the editor open, and the key must then not move the current
            // cell.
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
        if (m_grid->elsewhere(now))
            return true;   // a box or another window: the edit waits
        m_grid->endEdit(true);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // The editor places its caret first; the window's handler may
        // then select the text again.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Called on the object directly: this does not pass through event filters again, and the
        // cast reaches event(), which is protected in QWidget.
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

void View::keyPressEvent(QKeyEvent* event)
{
    // The same key reaches an editor the table opens for it: it is
    // raised once, here.
    const bool outer = m_grid->m_keySeen != event;
    // A nested call, as when the editor forwards Tab, leaves the mark alone; the call that set it
    // clears it.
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
        m_grid->enterPressed();
        return;
    }
    if (cur.isValid() && core.columns.Item(cur.column() + 1).IsCheckBox() && !event->text().isEmpty() &&
        event->text().at(0).isPrint())
        return;   // a check box takes no typed text
    QTableView::keyPressEvent(event);
}

void View::keyReleaseEvent(QKeyEvent* event)
{
    m_grid->raiseKeyUp(event);
    QTableView::keyReleaseEvent(event);
}

// The handler runs before the click acts, so it still finds the old current cell; its outcome does
// not hold the click back.
void View::mousePressEvent(QMouseEvent* event)
{
    m_grid->raiseMouse(MouseDownKind, viewport(), event);
    m_grid->viewMousePress(event);
}

void View::mouseReleaseEvent(QMouseEvent* event)
{
    m_grid->raiseMouse(MouseUpKind, viewport(), event);
    QTableView::mouseReleaseEvent(event);
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    m_grid->raiseMouse(MouseMoveKind, viewport(), event);
    QTableView::mouseMoveEvent(event);
}

// The second press of a double click arrives here, so it raises DblClick and no second MouseDown;
// its release still raises MouseUp.
void View::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_grid->raise([&] {
        if (m_grid->m_core->events.DblClick)
            m_grid->m_core->events.DblClick();
    });
    QTableView::mouseDoubleClickEvent(event);
}

} // namespace gridimpl

// ------------------------------------------------------------------ keys, mouse, focus
void Grid::forwardToView(QEvent* event) { QApplication::sendEvent(m_view, event); }

bool Grid::raiseKeyDown(QKeyEvent* event)
{
    const int code = GridKeyCodeOf(event->key());
    if (code < 0 || !m_core->events.KeyDown)
        return false;
    int k = code;
    raise([&] { m_core->events.KeyDown(k, vbShift(event->modifiers())); });
    return k == 0;
}

// Reports a character as its UTF-16 code, 'a' as 97; Enter, Backspace and Escape get fixed codes,
// chosen by the key and not by its text. Keys such as the arrows yield no character and raise
// nothing.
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
    // Must stand before the call: a 0 from here would otherwise look like a key swallowed by the
    // handler.
    if (ascii == 0)
        return false;
    raise([&] { m_core->events.KeyPress(ascii); });
    return ascii == 0;
}

void Grid::raiseKeyUp(QKeyEvent* event)
{
    const int code = GridKeyCodeOf(event->key());
    if (code < 0 || !m_core->events.KeyUp)
        return;
    int k = code;
    raise([&] { m_core->events.KeyUp(k, vbShift(event->modifiers())); });
}

QPoint Grid::toGrid(const QWidget* from, const QPoint& p) const { return from->mapTo(this, p); }

// Positions are converted to the grid's own corner and to twips, so handlers get the same
// coordinates whichever part was hit.
void Grid::raiseMouse(int kind, QWidget* source, QMouseEvent* event)
{
    const QPoint p = toGrid(source, event->position().toPoint());
    const int x = TwipsFromPixels(p.x()), y = TwipsFromPixels(p.y());
    const int shift = vbShift(event->modifiers());
    // In a move event Qt's button() is empty, so the held buttons are used; on a release buttons()
    // no longer holds the one let go, so button() is.
    int button = kind == MouseMoveKind ? vbButtons(event->buttons()) : vbButtons(event->button());
    const auto& handler = kind == MouseDownKind ? m_core->events.MouseDown
                          : kind == MouseUpKind ? m_core->events.MouseUp
                                                : m_core->events.MouseMove;
    if (handler)
        raise([&] { handler(button, shift, x, y); });
}

// Decides what a press does after MouseDown was raised: check boxes and cell buttons act at once
// without opening an editor, a right click at most moves the current cell, and other presses go to
// the table.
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
            // setCurrent gives no result here, so the current index is compared again to learn
            // whether the move took place.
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

// Selection follows the current row: if setRow is refused, m_row differs and nothing is added. The
// new-row line can become current but is not selected, as it is no row yet.
void Grid::selectFromRowHeader(long row, bool add)
{
    // A click below the last row gives section -1, thus row 0, and ends here.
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

namespace {
// The document window of a multi-document area a widget lies in, if any.
const QWidget* subWindowOf(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(w))
            return w;
    return nullptr;
}
} // namespace

bool Grid::inside(const QWidget* w) const
{
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

// Without a focus widget, as when the application loses the focus, the answer is true. Outside a
// multi-document area both subWindowOf calls give null and the window alone decides.
bool Grid::elsewhere(const QWidget* w) const
{
    // A document window beside this one in a multi-document area is another
    // window too: taking the focus back from it with a refused edit would
    // make the two windows take it from each other for ever.
    return !w || w->window() != window() || subWindowOf(w) != subWindowOf(this);
}

void Grid::onFocusChanged(QWidget* old, QWidget* now)
{
    if (!m_view)
        return;
    // m_focusInside outlives a message box: the focus left without LostFocus, so its return raises
    // no second GotFocus, and a move from there to another control of the window still counts as
    // leaving the grid.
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
        if (elsewhere(now))
            return;
        // Off before endEdit: when the update is refused, the editor takes the focus back and that
        // change turns it on again.
        m_focusInside = false;
        if (m_editor && !endEdit(true))
            return;
        // Comes after endEdit, since that puts the last cell into the buffer the commit hands
        // over.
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
            // Set before the MouseDown handler runs and reset after MouseUp, so it holds during
            // both.
            if (watched == hh->viewport())
                m_headerPressed = true;
            raiseMouse(MouseDownKind, w, mouse);
            if (watched == vh->viewport() && mouse->button() == Qt::LeftButton) {
                // Section 0 is row 1; Ctrl adds the row to the selection instead of replacing it.
                selectFromRowHeader(vh->logicalIndexAt(mouse->position().toPoint().y()) + 1,
                                    mouse->modifiers() & Qt::ControlModifier);
                // Keeps the header from also making its own selection for this click.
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

} // namespace corvana
