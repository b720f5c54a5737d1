#pragma once
// A form view: a fixed-size child form laid out in dialog units of its font,
// whose controls carry their numeric ids (property "controlId"), shown in the
// frame's client area.  Each time a view is shown the frame runs its initial
// update; when it goes its window is destroyed.
#include "QvibTestCommon.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qvibtest {

class CMainFrame;
class CQVIBTestDoc;

class CQVIBTestFormView : public QWidget {
    Q_OBJECT
public:
    // frame may be null (a view shown on its own).
    CQVIBTestFormView(int formId, int widthDu, int heightDu, CQVIBTestDoc* doc, CMainFrame* frame,
                      QWidget* parent = nullptr);

    int formId() const { return m_formId; }
    CQVIBTestDoc* GetDocument() const { return m_doc; }
    const DialogUnits& dialogUnits() const { return m_du; }

    // Runs each time the view is shown.
    virtual void OnInitialUpdate() = 0;

    // The control with that id (null when none).
    QWidget* control(int id) const;
    template <class T>
    T* control(int id) const { return qobject_cast<T*>(control(id)); }

protected:
    QGroupBox* addGroup(const QString& caption, int l, int t, int w, int h);
    QPushButton* addButton(int id, const QString& caption, int l, int t, int w, int h);
    // An edit field with a drop-down list (sorted, with a vertical scroll bar);
    // h is the height of the open list.
    QComboBox* addCombo(int id, int l, int t, int w, int h);
    QLineEdit* addEdit(int id, int l, int t, int w, int h, bool rightAligned = false);
    // Static text; sunken: a read-only result field.
    QLabel* addStatic(int id, const QString& text, int l, int t, int w, int h, bool sunken,
                      Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    QRadioButton* addOption(int id, const QString& caption, int l, int t, int w, int h);

    // Lets the frame lay itself out again and fit its size to this form.
    void ResizeParentToFit();

private:
    int m_formId;
    CQVIBTestDoc* m_doc;
    CMainFrame* m_frame;
    DialogUnits m_du;
};

// Shows the wait cursor while it lives.
class CWaitCursor {
public:
    explicit CWaitCursor(bool on = true);
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_on;
};

} // namespace qvibtest
