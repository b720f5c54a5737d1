#pragma once
// View > Y-Axis Scale...: a fixed level range or one of the measurement's
// two automatic modes.  The choice goes straight into the measurement; the
// chart follows through the measurement's YAxisChanged event.
#include <CvData.h>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace scangraph {

class frmYAxisScale : public QDialog {
public:
    explicit frmYAxisScale(QWidget* parent = nullptr);
    ~frmYAxisScale() override;

    // Keeps the measurement and its Y-axis maximum, minimum and mode as they
    // are now (what Cancel puts back).
    void setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement);

    QRadioButton* optMode(int index) const { return m_opt[index]; }
    QLineEdit* txtYMax() const { return m_max; }
    QLineEdit* txtYMin() const { return m_min; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }
    QPushButton* cmdApply() const { return m_apply; }

    // Handlers of the design.
    void Form_Activate();
    void optMode_Click(int index);
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void reject() override;   // Escape and the close box act as Cancel

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the choice was written; false after the invalid-range box.
    bool Apply();
    void Reformat(QLineEdit* box);
    // The text box key filter: true when the key is discarded.
    bool FilterKey(QLineEdit* box, class QKeyEvent* key);
    int SelectedMode() const;
    void FitTexts();

    cvdata::CvPtr<cvdata::ICvMeasurement> mobjMeasurement;
    cvdata::CvPtr<cvdata::ICvUnits> mobjUnits;
    double mdblSavedMax = 100;
    double mdblSavedMin = 0;
    int32_t mlngSavedMode = 0;
    bool mblnFirstActivate = true;
    QRadioButton* m_opt[3] = {nullptr, nullptr, nullptr};
    QLabel* m_lblMax = nullptr;
    QLabel* m_lblMin = nullptr;
    QLineEdit* m_max = nullptr;
    QLineEdit* m_min = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace scangraph
