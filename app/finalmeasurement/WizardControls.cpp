/*
 * Turns mouse events on the slider into callbacks with button and shift bits and twip coordinates,
 * and paints a level bar from stored numbers. The slider never moves itself on a mouse event;
 * whoever sets the callbacks decides the position. The bar's setters only store values and request
 * a repaint, and paintEvent does the drawing.
 */
#include "WizardControls.h"

#include <Grid.h>

#include <QMouseEvent>
#include <QPainter>

namespace finalmeasurement {

namespace {

// The bits add up, so a move with left and right held gives 1 + 2 = 3.
int buttonOf(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton) r |= 1;
    if (b & Qt::RightButton) r |= 2;
    if (b & Qt::MiddleButton) r |= 4;
    return r;
}
int shiftOf(Qt::KeyboardModifiers m)
{
    int s = 0;
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::ControlModifier) s |= 2;
    if (m & Qt::AltModifier) s |= 4;
    return s;
}

} // namespace

TunerSlider::TunerSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(-5, 5);
    setSingleStep(1);
    setPageStep(1);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setValue(0);
}

// The base class is not called, so a press neither jumps nor pages the slider.
void TunerSlider::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Calling an empty std::function would throw, so an unset callback is skipped.
    if (MouseDown)
        MouseDown(buttonOf(event->button()), shiftOf(event->modifiers()),
                  corvana::TwipsFromPixels(1) * event->position().x(), corvana::TwipsFromPixels(1) * event->position().y());
    event->accept();
}

void TunerSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (MouseMove)
        MouseMove(buttonOf(event->buttons()), shiftOf(event->modifiers()),
                  corvana::TwipsFromPixels(1) * event->position().x(), corvana::TwipsFromPixels(1) * event->position().y());
    event->accept();
}

void TunerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (MouseUp)
        MouseUp(buttonOf(event->button()), shiftOf(event->modifiers()),
                corvana::TwipsFromPixels(1) * event->position().x(), corvana::TwipsFromPixels(1) * event->position().y());
    event->accept();
}

LevelBar::LevelBar(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void LevelBar::setScale(double left, double width)
{
    m_left = left;
    m_width = width;
    update();
}

void LevelBar::setLevels(double current, double peak)
{
    m_current = current;
    m_peak = peak;
    m_drawn = true;
    update();
}

void LevelBar::clear()
{
    m_drawn = false;
    update();
}

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Also keeps the mapping below from dividing by a zero scale width.
    if (!m_drawn || m_width == 0)
        return;
    // With scale 0 to 80 on a widget 200 pixels wide, level 20 lands at pixel 50.
    const auto xOf = [this](double level) { return (level - m_left) / m_width * width(); };
    // A level off the scale gives an empty or full bar, while a peak off the scale is left out
    // altogether.
    const double x = std::clamp(xOf(m_current), 0.0, double(width()));
    p.fillRect(QRectF(0, 0, x, height()), barColour());
    const double peakX = xOf(m_peak);
    if (peakX >= 0 && peakX <= width()) {
        p.setPen(QPen(barColour(), 2));
        p.drawLine(QPointF(peakX, 0), QPointF(peakX, height()));
    }
}

} // namespace finalmeasurement
