#pragma once
// The control-row layout of the editor windows.  BuildControlLayout groups a
// window's controls into rows, one colControlItems per container;
// AdjustControlLayout re-spaces the rows to suit the label fonts (section
// headings become coloured bars of fixed height).  The editors keep absolute
// positions: no Qt layout manages these controls.
//
// Each control's design position is recorded when the layout is built, and
// re-spacing always works from it: calling AdjustControlLayout again (the
// scan setup editor does on every reload) leaves every control where the
// first call put it.
#include "colControlItems.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QWidget;

// The layout of one window: a colControlItems per container, keyed by the
// container's name, or by "name(index)" for a container of a control array.
// It owns the control adapters its rows refer to.
class ControlLayout {
public:
    ControlLayout() = default;
    ControlLayout(const ControlLayout&) = delete;
    ControlLayout& operator=(const ControlLayout&) = delete;
    ControlLayout(ControlLayout&&) = default;
    ControlLayout& operator=(ControlLayout&&) = default;
    ~ControlLayout();

    int32_t count() const { return static_cast<int32_t>(m_containers.size()); }
    // By position from 1 or by key; CorvanaError 9 / 5 when there is none.
    colControlItems& Item(int32_t index) const;
    colControlItems& Item(const QString& key) const;
    bool Contains(const QString& key) const;
    QString Key(int32_t index) const;
    // The container's rows, made empty on first use.
    colControlItems& ItemOrAdd(const QString& key);
    // What an unloading window does: clears every container's rows.
    void Clear();

private:
    std::vector<std::pair<QString, std::unique_ptr<colControlItems>>> m_containers;
};

namespace modUtility {

// The container key of a control: its container's name, followed by
// "(" index ")" when the container has an index.
QString ControlContainerKey(const ILayoutControl& control);

// Builds the rows from controls in the order the window enumerates them.
ControlLayout BuildControlLayout(const std::vector<LayoutControlPtr>& controls);
// The same for a window: every control below it (frames and plain container
// widgets are entered, other controls are leaves), wrapped in Qt adapters.
ControlLayout BuildControlLayout(QWidget* window);

// Re-spaces every container's rows.
void AdjustControlLayout(ControlLayout& layout);

// Adapter of a real widget: twips at 15 per pixel, the container is the
// parent widget (its dynamic property "index" marks a control array), a
// control is Enabled unless it was disabled itself.
LayoutControlPtr MakeQtLayoutControl(QWidget* widget);
ControlKind QtControlKind(const QWidget* widget);

} // namespace modUtility
