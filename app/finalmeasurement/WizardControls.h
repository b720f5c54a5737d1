#pragma once
// The two drawn controls of the tuning page: the jog slider, whose mouse
// handling is the wizard's own (no page steps of the toolkit), and a level
// bar that shows the current level as a filled box and the peak as a line.
#include <QSlider>
#include <QWidget>

#include <functional>

namespace finalmeasurement {

class TunerSlider : public QSlider {
public:
    explicit TunerSlider(QWidget* parent = nullptr);
    // Button (1 left, 2 right, 4 middle), shift state, x and y in twips of
    // the slider's own coordinates.
    std::function<void(int button, int shift, double x, double y)> MouseDown, MouseMove, MouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class LevelBar : public QWidget {
public:
    explicit LevelBar(QWidget* parent = nullptr);
    // The scale: left end and width in level units.
    void setScale(double left, double width);
    double scaleLeft() const { return m_left; }
    double scaleWidth() const { return m_width; }
    // Draws a box from the left end to `current` and a line at `peak`.
    void setLevels(double current, double peak);
    double current() const { return m_current; }
    double peak() const { return m_peak; }
    // Cleared: nothing drawn until setLevels.
    void clear();
    bool drawn() const { return m_drawn; }
    static QColor barColour() { return QColor(0, 0, 192); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_left = 0, m_width = 80, m_current = 0, m_peak = 0;
    bool m_drawn = false;
};

} // namespace finalmeasurement
