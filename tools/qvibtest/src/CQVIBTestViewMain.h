#pragma once
// The Main view (form 131): creates a new QvibObj each time it is shown and
// hands its IControl to the document; opens the instrument named in a server
// name history with "ibfind" and switches it on or off line with "ibonl".
#include "CQVIBTestFormView.h"

class QComboBox;
class QPushButton;
class QRadioButton;

namespace qvibtest {

class CQVIBTestViewMain : public CQVIBTestFormView {
    Q_OBJECT
public:
    enum Id { IDC_IBFIND = 1000, IDC_IBONL = 1001, IDC_TRUE = 1015, IDC_FALSE = 1016, IDC_SERVERNAME = 1030 };
    static constexpr int kWidthDu = 302;
    static constexpr int kHeightDu = 278;

    CQVIBTestViewMain(CQVIBTestDoc* doc, CMainFrame* frame, QWidget* parent = nullptr);
    ~CQVIBTestViewMain() override;

    void OnInitialUpdate() override;
    void OnIbfind();
    void OnIbonl();

    QComboBox* m_ctrlServerName;

private:
    void SaveHistory();
    QPushButton* m_ibonl;
    QRadioButton* m_true;
    QRadioButton* m_false;
};

} // namespace qvibtest
