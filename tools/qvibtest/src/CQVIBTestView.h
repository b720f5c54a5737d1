#pragma once
// The Function Test view (form 101): one button per method of IIo, IConfig,
// IControl and ISync, applied to the instrument the Main view opened; write
// histories and the chooser folders are kept in the profile.
#include "CQVIBTestFormView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qvibtest {

class CQVIBTestView : public CQVIBTestFormView {
    Q_OBJECT
public:
    enum Id {
        IDC_IBWRT = 1002, IDC_IBWRTF = 1003, IDC_IBRD = 1004, IDC_IBRDF = 1005, IDC_TESTSRQ = 1006,
        IDC_WAITSRQ = 1007, IDC_IBRSP = 1008, IDC_IBSRE = 1009, IDC_IBLOC = 1010, IDC_IBEOT = 1011,
        IDC_IBCLR = 1013, IDC_WRTFILE = 1017, IDC_RDFILE = 1018, IDC_BROWSE_WRT = 1019, IDC_BROWSE_RD = 1020,
        IDC_IBTMO = 1021, IDC_TIMEOUT = 1022, IDC_LOCAL = 1023, IDC_REMOTE = 1024, IDC_TESTSRQ_RESULT = 1025,
        IDC_IBRD_RESULT = 1026, IDC_EOT = 1028, IDC_WRT_TEXT = 1029, IDC_WAITSRQ_RESULT = 1031,
        IDC_ILRD = 1032, IDC_ILWRT = 1033, IDC_ILRD_RESULT = 1034, IDC_ILWRT_TEXT = 1035, IDC_IBRSP_RESULT = 1036,
    };
    static constexpr int kWidthDu = 302;
    static constexpr int kHeightDu = 268;

    CQVIBTestView(CQVIBTestDoc* doc, CMainFrame* frame, QWidget* parent = nullptr);
    ~CQVIBTestView() override;

    void OnInitialUpdate() override;

    void OnIbwrt();
    void OnIlwrt();
    void OnIbwrtf();
    void OnIbrdf();
    void OnIbrd();
    void OnIlrd();
    void OnTestSrq();
    void OnWaitSrq();
    void OnIbrsp();
    void OnIbsre();
    void OnIbloc();
    void OnIbclr();
    void OnIbtmo();
    void OnIbeot();
    void OnBrowseWrt();
    void OnBrowseRd();

    // The controls bound to the view, in the order the form declares them.
    QLabel* m_ctrlIbrspResult;
    QComboBox* m_ctrlIlwrtText;
    QLabel* m_ctrlIlrdResult;
    QLabel* m_ctrlWaitSrqResult;
    QLabel* m_ctrlTestSrqResult;
    QLabel* m_ctrlIbrdResult;
    QLineEdit* m_ctrlEot;
    QComboBox* m_ctrlWrtText;
    QLineEdit* m_ctrlTimeout;
    QLineEdit* m_ctrlRdFile;
    QLineEdit* m_ctrlWrtFile;

    // The interfaces of the document's automation object, taken when shown.
    ComPtr<IIo> m_pIo;
    ComPtr<IControl> m_pControl;
    ComPtr<IConfig> m_pConfig;
    ComPtr<ISync> m_pSync;

private:
    void LoadHistory(QComboBox* box, const QString& prefix);
    void SaveHistory();
    void Browse(QLineEdit* target, const QString& key);
    SHORT handle() const;
    // Reports a failed call; hr from `object` through `iid` (E_POINTER when
    // the reference is empty carries no error information).
    void Report(const char* name, HRESULT hr, IUnknown* object, const IID& iid);
    void SrqCall(bool wait);

    QRadioButton* m_local;
};

} // namespace qvibtest
