/*
 * Supplies what the forms have in common: helpers that create child controls from rectangles in
 * dialog units and mark them with a numeric id, by which control() finds them again. The units are
 * measured from the form font in the constructor, so a derived constructor can place its controls
 * at once. The wait cursor's scope guard is here too.
 */
#include "CQVIBTestFormView.h"

#include "CMainFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

namespace qvibtest {

namespace {
const char* const kIdProperty = "controlId";
}

CQVIBTestFormView::CQVIBTestFormView(int formId, int widthDu, int heightDu, CQVIBTestDoc* doc, CMainFrame* frame,
                                     QWidget* parent)
    : QWidget(parent), m_formId(formId), m_doc(doc), m_frame(frame), m_du(formFont())
{
    // Children inherit this font, so their text matches the units m_du was measured from.
    setFont(formFont());
    setFixedSize(m_du.x(widthDu), m_du.y(heightDu));
}

QWidget* CQVIBTestFormView::control(int id) const
{
    // Direct children only, which leaves out the inner widgets of a combo box. A child without the
    // property reads as 0, so 0 cannot serve as an id.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->property(kIdProperty).toInt() == id)
            return w;
    }
    return nullptr;
}

QGroupBox* CQVIBTestFormView::addGroup(const QString& caption, int l, int t, int w, int h)
{
    auto* g = new QGroupBox(caption, this);
    g->setGeometry(m_du.rect(l, t, w, h));
    // The controls inside the box are its siblings, not its children; at the back of the stacking
    // order it does not cover them.
    g->lower();
    return g;
}

QPushButton* CQVIBTestFormView::addButton(int id, const QString& caption, int l, int t, int w, int h)
{
    auto* b = new QPushButton(caption, this);
    b->setProperty(kIdProperty, id);
    b->setAutoDefault(false);
    b->setGeometry(m_du.rect(l, t, w, h));
    return b;
}

QComboBox* CQVIBTestFormView::addCombo(int id, int l, int t, int w, int h)
{
    auto* c = new QComboBox(this);
    c->setProperty(kIdProperty, id);
    c->setEditable(true);
    // Qt would otherwise add the text itself on Return; the views do that through addToHistory.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setDuplicatesEnabled(true);
    c->setCompleter(nullptr);
    // 14 units of h are taken off for the closed field, the rest becomes pixels and is divided by
    // the row height. With h 91, baseY 16 and rows of 20 pixels: 77 * 16 / 8 = 154, so 7 rows.
    c->setMaxVisibleItems(std::max(1, (h - 14) * m_du.baseY() / 8 / std::max(1, c->fontMetrics().height() + 2)));
    const int closedHeight = std::max(m_du.y(13), c->sizeHint().height());
    c->setGeometry(m_du.x(l), m_du.y(t), m_du.rect(l, t, w, h).width(), closedHeight);
    return c;
}

QLineEdit* CQVIBTestFormView::addEdit(int id, int l, int t, int w, int h, bool rightAligned)
{
    auto* e = new QLineEdit(this);
    e->setProperty(kIdProperty, id);
    if (rightAligned)
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setGeometry(m_du.rect(l, t, w, h));
    return e;
}

QLabel* CQVIBTestFormView::addStatic(int id, const QString& text, int l, int t, int w, int h, bool sunken,
                                     Qt::Alignment align)
{
    auto* s = new QLabel(text, this);
    if (id)
        s->setProperty(kIdProperty, id);
    // A reply holding '<' must not be rendered as rich text.
    s->setTextFormat(Qt::PlainText);
    s->setAlignment(align);
    if (sunken) {
        s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        s->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    s->setGeometry(m_du.rect(l, t, w, h));
    return s;
}

QRadioButton* CQVIBTestFormView::addOption(int id, const QString& caption, int l, int t, int w, int h)
{
    auto* r = new QRadioButton(caption, this);
    r->setProperty(kIdProperty, id);
    const QRect area = m_du.rect(l, t, w, h);
    const int height = std::max(area.height(), r->sizeHint().height());
    // Where the style needs more height than the form gives, the button grows about its centre and
    // stays in line with its row.
    r->setGeometry(area.x(), area.center().y() - height / 2, area.width(), height);
    return r;
}

void CQVIBTestFormView::ResizeParentToFit()
{
    if (m_frame)
        m_frame->RecalcLayoutAndFit(this);
}

CWaitCursor::CWaitCursor(bool on) : m_on(on)
{
    // Qt stacks override cursors, so each one set needs its own restore, and guards may nest.
    if (m_on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    if (m_on)
        QApplication::restoreOverrideCursor();
}

} // namespace qvibtest
