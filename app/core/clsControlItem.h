#pragma once
// One row of the control-row chain: the controls of one container that stood
// at the same Top when the editor was laid out, left to right, with links to
// the rows above and below.
//
// The rows hold controls through a small adapter, so the layout algorithms
// work on plain numbers (twips) and can be driven by tests without widgets;
// modControlLayout.h adapts real Qt widgets.
#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The kinds of control the layout tells apart.  Frames, scroll bars,
// toolbars, image lists and menus are never put in a row.
enum class ControlKind {
    Label,
    TabStrip,
    CheckBox,
    TextBox,
    ComboBox,
    CommandButton,
    Grid,
    Frame,
    FlatScrollBar,
    Toolbar,
    ImageList,
    Menu,
    Other,
};

// What the layout reads and writes of a control.  Positions and sizes are in
// twips, relative to the control's container.
class ILayoutControl {
public:
    virtual ~ILayoutControl() = default;

    virtual ControlKind Kind() const = 0;
    virtual QString Name() const = 0;
    virtual bool Enabled() const = 0;
    // The container's name and, when the container belongs to a control
    // array, its index (-1 when it has none).
    virtual QString ContainerName() const = 0;
    virtual int ContainerIndex() const = 0;

    virtual int Top() const = 0;
    virtual void setTop(int twips) = 0;
    virtual int Left() const = 0;
    virtual void setLeft(int twips) = 0;
    virtual int Width() const = 0;
    virtual void setWidth(int twips) = 0;
    virtual int Height() const = 0;
    virtual void setHeight(int twips) = 0;

    // Labels only.
    virtual double FontSize() const { return 0; }
    virtual void setBackStyle(int /*style*/) {}   // 0 transparent, 1 opaque
    virtual void setBackColor(const QColor&) {}
    virtual void setForeColor(const QColor&) {}

    // The position the control had when the layout was built.  Re-spacing
    // always starts from it, so running it twice changes nothing.
    void RecordDesignPosition()
    {
        m_designTop = Top();
        m_designLeft = Left();
        m_recorded = true;
    }
    bool HasDesignPosition() const { return m_recorded; }
    int DesignTop() const { return m_recorded ? m_designTop : Top(); }
    int DesignLeft() const { return m_recorded ? m_designLeft : Left(); }

private:
    int m_designTop = 0;
    int m_designLeft = 0;
    bool m_recorded = false;
};

using LayoutControlPtr = std::shared_ptr<ILayoutControl>;

class clsControlItem {
public:
    // Removes the controls one by one from position 1.
    void Clear();
    // Inserts before the first control with a greater Left (design Left once
    // recorded); a control whose Left equals others goes after them.
    void Add(const LayoutControlPtr& control);
    // The control at a position from 1 (left to right); CorvanaError 9 outside.
    const LayoutControlPtr& Control(int32_t index) const;
    int32_t count() const { return static_cast<int32_t>(m_controls.size()); }
    // CorvanaError 9 outside 1..count.
    void Remove(int32_t index);

    // The links do not own: the collection of the container owns its rows.
    void setPreviousControl(clsControlItem* row) { m_previous = row; }
    clsControlItem* PreviousControl() const { return m_previous; }
    void setNextControl(clsControlItem* row) { m_next = row; }
    clsControlItem* NextControl() const { return m_next; }

    // The row's Top: the design Top of its first control.
    int Top() const;

private:
    std::vector<LayoutControlPtr> m_controls;
    clsControlItem* m_previous = nullptr;
    clsControlItem* m_next = nullptr;
};
