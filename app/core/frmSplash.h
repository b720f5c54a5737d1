#pragma once
// The splash window shown while the program starts: the program title,
// version, copyright line and description, with the logo.  A click or a key
// press closes it.
#include <QWidget>

class QLabel;

class frmSplash : public QWidget {
public:
    explicit frmSplash(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* lblCompanyProduct = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblDescription = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillTexts();
    bool m_filling = false;
};
