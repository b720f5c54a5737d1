/*
 * Sorts a window's controls into rows and spaces those rows again, working in twips. The widget
 * tree is walked into a flat list of adapters; each usable one has its design position recorded
 * and is then filed, by container, into a chain of rows ordered by top. AdjustControlLayout later
 * walks each chain from the first row down, gives labels, tab strips and check boxes fixed
 * heights, and moves the controls. ControlLayout carries the rows between the two steps, so
 * building has to come first.
 */
#include "modControlLayout.h"

#include <algorithm>

#include "CorvanaError.h"
#include "Grid.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

ControlLayout::~ControlLayout() = default;

colControlItems& ControlLayout::Item(int32_t index) const
{
    // Positions count from 1, so index 1 reads element 0. Zero and negative values are refused
    // before the cast to size_t could turn them into huge indexes.
    if (index < 1 || index > count())
        throw corvana::CorvanaError(9, QStringLiteral("Subscript out of range"), QStringLiteral("ControlLayout.Item"));
    return *m_containers[static_cast<size_t>(index - 1)].second;
}

colControlItems& ControlLayout::Item(const QString& key) const
{
    for (const auto& [k, rows] : m_containers)
        if (k == key)
            return *rows;
    throw corvana::CorvanaError(5, QStringLiteral("Invalid procedure call or argument"),
                                QStringLiteral("ControlLayout.Item"));
}

bool ControlLayout::Contains(const QString& key) const
{
    for (const auto& entry : m_containers)
        if (entry.first == key)
            return true;
    return false;
}

QString ControlLayout::Key(int32_t index) const
{
    if (index < 1 || index > count())
        throw corvana::CorvanaError(9, QStringLiteral("Subscript out of range"), QStringLiteral("ControlLayout.Key"));
    return m_containers[static_cast<size_t>(index - 1)].first;
}

// A linear search by exact, case-sensitive key. The rows sit behind a unique_ptr, so references
// handed out earlier stay valid when the vector grows.
colControlItems& ControlLayout::ItemOrAdd(const QString& key)
{
    for (const auto& [k, rows] : m_containers)
        if (k == key)
            return *rows;
    m_containers.emplace_back(key, std::make_unique<colControlItems>());
    return *m_containers.back().second;
}

// The entries and their keys stay, so count() does not change and the keys can still be looked up.
void ControlLayout::Clear()
{
    for (auto& entry : m_containers)
        entry.second->Clear();
}

namespace modUtility {

namespace {

bool neverInRows(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Frame:
    case ControlKind::FlatScrollBar:
    case ControlKind::Toolbar:
    case ControlKind::ImageList:
    case ControlKind::Menu:
        return true;
    default:
        return false;
    }
}

// Places one control into its container's rows.
void placeControl(colControlItems& rows, const LayoutControlPtr& control)
{
    if (rows.count() == 0) {
        rows.Add(nullptr, nullptr, control, -1);
        return;
    }
    const int top = control->DesignTop();
    clsControlItem* row = rows.Item(1);
    // The walk relies on the rows being ordered by top. With rows at 120 and 600, a control at 360
    // first stops at 600, then steps back to 120 and is inserted after it.
    while (top > row->Top() && row->NextControl())
        row = row->NextControl();
    while (top < row->Top() && row->PreviousControl())
        row = row->PreviousControl();

    if (top > row->Top()) {
        clsControlItem* below = row->NextControl();
        clsControlItem* added = rows.Add(below, row, control, -1);
        // Add is told the new row's neighbours, but their links to it are set here; without them a
        // walk along the chain would pass the row by.
        row->setNextControl(added);
        if (below)
            below->setPreviousControl(added);
    } else if (top < row->Top()) {
        // The upward walk ends below the control only at the head, so this is a new first row.
        // AdjustControlLayout starts at Item(1), which therefore has to be the head.
        clsControlItem* above = row->PreviousControl();
        // A new head takes position 1.
        clsControlItem* added = rows.Add(row, above, control, above ? -1 : 1);
        row->setPreviousControl(added);
        if (above)
            above->setNextControl(added);
    } else {
        row->Add(control);
    }
}

enum class LabelBand { Small, Heading, Title };

// Sizes are in points: 8.25 is Small, 9 up to just under 11 is Heading, 11 is Title.
LabelBand labelBand(double size)
{
    if (size < 9)
        return LabelBand::Small;
    if (size < 11)
        return LabelBand::Heading;
    // 11 pt and larger: the title bar.
    return LabelBand::Title;
}

// Sets the control's height for its kind; returns the height it occupies.
int heightStep(ILayoutControl& c)
{
    switch (c.Kind()) {
    case ControlKind::Label:
        switch (labelBand(c.FontSize())) {
        case LabelBand::Small:
            c.setHeight(195);
            c.setBackStyle(0);
            return 195;
        case LabelBand::Heading:
            c.setHeight(330);
            c.setBackStyle(1);
            c.setBackColor(QColor(187, 201, 214));
            c.setForeColor(Qt::white);
            return 330;
        case LabelBand::Title:
            c.setHeight(480);
            c.setBackStyle(1);
            c.setBackColor(QColor(67, 123, 194));
            c.setForeColor(Qt::white);
            return 480;
        }
        return 0;
    case ControlKind::TabStrip:
        c.setHeight(330);
        return 330;
    case ControlKind::CheckBox:
        // The box is made three times as tall as the 285 it counts for. AdjustControlLayout sets
        // it 285 higher, so its middle third covers the row.
        c.setHeight(855);
        return 285;
    default:
        return c.Height();
    }
}

// The distance a row opened by this control keeps from the one above, on
// top of the height of the row above.
int rowStep(const ILayoutControl& c)
{
    switch (c.Kind()) {
    case ControlKind::Label:
        switch (labelBand(c.FontSize())) {
        case LabelBand::Small:
            return 150;
        case LabelBand::Heading:
            return 330;
        case LabelBand::Title:
            // Negative, so the bar moves up: below a row of height 480 it starts only 240 under
            // that row's top.
            return -240;
        }
        return 0;
    case ControlKind::TabStrip:
        return 180;
    case ControlKind::TextBox:
    case ControlKind::ComboBox:
    case ControlKind::CommandButton:
    case ControlKind::Grid:
        return 60;
    case ControlKind::CheckBox:
        return 120;
    default:
        return 0;
    }
}

// The QPointer turns null when the widget is destroyed. The methods test it, so after that the
// getters return neutral values and the setters do nothing.
class QtLayoutControl final : public ILayoutControl {
public:
    explicit QtLayoutControl(QWidget* w) : m_w(w) {}

    ControlKind Kind() const override { return m_w ? QtControlKind(m_w) : ControlKind::Other; }
    QString Name() const override { return m_w ? m_w->objectName() : QString(); }
    // WA_ForceDisabled marks a widget disabled by its own setEnabled(false). isEnabled() would
    // also be false for the children of a disabled frame and would drop them from the rows.
    bool Enabled() const override { return m_w && !m_w->testAttribute(Qt::WA_ForceDisabled); }
    QString ContainerName() const override
    {
        return m_w && m_w->parentWidget() ? m_w->parentWidget()->objectName() : QString();
    }
    int ContainerIndex() const override
    {
        if (!m_w || !m_w->parentWidget())
            return -1;
        // A missing or non-numeric property gives -1, meaning no index; 0 is a real index and
        // appears in the container key.
        const QVariant index = m_w->parentWidget()->property("index");
        bool ok = false;
        const int i = index.toInt(&ok);
        return index.isValid() && ok ? i : -1;
    }
    int Top() const override { return m_w ? corvana::TwipsFromPixels(m_w->y()) : 0; }
    void setTop(int twips) override
    {
        if (m_w)
            m_w->move(m_w->x(), corvana::PixelsFromTwips(twips));
    }
    int Left() const override { return m_w ? corvana::TwipsFromPixels(m_w->x()) : 0; }
    void setLeft(int twips) override
    {
        if (m_w)
            m_w->move(corvana::PixelsFromTwips(twips), m_w->y());
    }
    int Width() const override { return m_w ? corvana::TwipsFromPixels(m_w->width()) : 0; }
    void setWidth(int twips) override
    {
        // A negative width is no size a widget can take.
        if (m_w)
            m_w->resize(std::max(0, corvana::PixelsFromTwips(twips)), m_w->height());
    }
    int Height() const override { return m_w ? corvana::TwipsFromPixels(m_w->height()) : 0; }
    void setHeight(int twips) override
    {
        if (m_w)
            m_w->resize(m_w->width(), corvana::PixelsFromTwips(twips));
    }
    double FontSize() const override
    {
        if (!m_w)
            return 0;
        const QFont f = m_w->font();
        // pointSizeF() is -1 for a font set in pixels. Such sizes are converted at 96 pixels an
        // inch: 12 pixels give 9 points, which labelBand takes as Heading.
        if (f.pointSizeF() > 0)
            return f.pointSizeF();
        return f.pixelSize() * 72.0 / 96.0;
    }
    void setBackStyle(int style) override
    {
        // A label lets its parent show through unless it fills its background, so the colour from
        // setBackColor needs style 1 to be seen.
        if (m_w)
            m_w->setAutoFillBackground(style == 1);
    }
    void setBackColor(const QColor& colour) override { setColour(QPalette::Window, colour); }
    void setForeColor(const QColor& colour) override { setColour(QPalette::WindowText, colour); }

private:
    void setColour(QPalette::ColorRole role, const QColor& colour)
    {
        if (!m_w)
            return;
        QPalette p = m_w->palette();
        p.setColor(role, colour);
        m_w->setPalette(p);
    }
    QPointer<QWidget> m_w;
};

// qobject_cast would also accept subclasses, and a QLabel is a QFrame too. Comparing meta-objects
// admits only the class itself, or a subclass declared without Q_OBJECT, which shares its base's
// meta-object.
bool isExactly(const QWidget* w, const QMetaObject& meta)
{
    return w->metaObject() == &meta;
}

// Works depth first in child order, so a container is listed before its contents. Child windows
// are left out with everything in them.
void collect(QWidget* parent, std::vector<LayoutControlPtr>& out)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        out.push_back(MakeQtLayoutControl(w));
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // The content widget is entered directly, since the area's own children are its
            // viewport and scroll bars. It gets no adapter, and its name, not the area's, becomes
            // the container name of its direct children.
            if (area->widget())
                collect(area->widget(), out);
        } else if (qobject_cast<QGroupBox*>(w) || isExactly(w, QFrame::staticMetaObject)
                   || isExactly(w, QWidget::staticMetaObject)) {
            collect(w, out);
        }
    }
}

} // namespace

QString ControlContainerKey(const ILayoutControl& control)
{
    const int index = control.ContainerIndex();
    if (index < 0)
        return control.ContainerName();
    return control.ContainerName() + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

ControlLayout BuildControlLayout(const std::vector<LayoutControlPtr>& controls)
{
    ControlLayout layout;
    for (const LayoutControlPtr& control : controls) {
        // The kind is read first: the skipped kinds need not offer the rest.
        if (!control || neverInRows(control->Kind()) || !control->Enabled())
            continue;
        // Has to precede placeControl, which sorts by the recorded top.
        control->RecordDesignPosition();
        placeControl(layout.ItemOrAdd(ControlContainerKey(*control)), control);
    }
    return layout;
}

ControlLayout BuildControlLayout(QWidget* window)
{
    std::vector<LayoutControlPtr> controls;
    if (window)
        collect(window, controls);
    return BuildControlLayout(controls);
}

void AdjustControlLayout(ControlLayout& layout)
{
    for (int32_t k = 1; k <= layout.count(); ++k) {
        colControlItems& rows = layout.Item(k);
        if (rows.count() == 0)
            continue;
        // Tops are relative to the parent widget, so each container starts afresh at 120. A first
        // row designed at 120 stays there, while a text box designed at 200 goes to 120 + 0 + 60 =
        // 180.
        int y = 120;
        int lastTop = 120;
        int previousHeight = 0;
        for (clsControlItem* row = rows.Item(1); row; row = row->NextControl()) {
            const int32_t n = row->count();
            for (int32_t i = 1; i <= n; ++i) {
                ILayoutControl& c = *row->Control(i);
                const int h = heightStep(c);
                // Rows are told apart by where the controls were designed, not
                // by where an earlier run moved them.
                if (c.DesignTop() != lastTop) {
                    // With a heading label at 120 and a text box designed at 600 below it, 120 +
                    // 330 + 60 puts the text box at 510. The first control of a row decides its
                    // distance.
                    y += previousHeight + rowStep(c);
                    lastTop = c.DesignTop();
                }
                c.setTop(c.Kind() == ControlKind::CheckBox ? y - 285 : y);
                // Ends up as the height of the row's last control, and the next row is placed
                // below that.
                previousHeight = h;
            }
        }
    }
}

LayoutControlPtr MakeQtLayoutControl(QWidget* widget)
{
    return std::make_shared<QtLayoutControl>(widget);
}

ControlKind QtControlKind(const QWidget* w)
{
    if (!w)
        return ControlKind::Other;
    if (qobject_cast<const QLabel*>(w))
        return ControlKind::Label;
    if (qobject_cast<const QTabBar*>(w) || qobject_cast<const QTabWidget*>(w))
        return ControlKind::TabStrip;
    if (qobject_cast<const QCheckBox*>(w))
        return ControlKind::CheckBox;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return ControlKind::TextBox;
    if (qobject_cast<const QComboBox*>(w))
        return ControlKind::ComboBox;
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w))
        return ControlKind::CommandButton;
    if (dynamic_cast<const corvana::IGrid*>(w))
        return ControlKind::Grid;
    if (qobject_cast<const QScrollBar*>(w))
        return ControlKind::FlatScrollBar;
    if (qobject_cast<const QToolBar*>(w))
        return ControlKind::Toolbar;
    if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w))
        return ControlKind::Menu;
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QScrollArea*>(w)
        || isExactly(w, QFrame::staticMetaObject))
        return ControlKind::Frame;
    // A plain QWidget ends here too. It takes a place in the rows with its height unchanged and no
    // extra distance, while collect also enters it.
    return ControlKind::Other;
}

} // namespace modUtility
