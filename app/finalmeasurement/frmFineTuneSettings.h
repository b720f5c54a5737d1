/*
 * Declares a modal dialog that its owner loads through setters, shows, and then reads through
 * getters. The getters for the combo boxes take their answer from the boxes at the moment of the
 * call, while time, frequency, mode and keep flags have fields of their own. The boxes therefore
 * have to be filled by setData before a setter can select anything in them.
 */
#pragma once
// The fine-tune settings of the wizard's tuning page: demodulation, input
// attenuation, preselector, preamplifier, measurement time and final
// detector, each with a keep box.  The wizard keeps one hidden instance and
// reads the settings back after OK (Tag() "OK"); Cancel leaves "Cancel".
#include <CvData.h>

#include <QDialog>
#include <QVariant>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmFineTuneSettings : public QDialog {
public:
    explicit frmFineTuneSettings(QWidget* parent = nullptr);
    ~frmFineTuneSettings() override;

    // Properties in their declared order.
    int32_t MeasMode() const { return mlngMeasMode; }
    void setMeasMode(int32_t mode);
    void setPeakListDataIndex(int32_t index) { mlngPeakListDataIndex = index; }
    void setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement);
    int32_t Demodulation() const;
    void setDemodulation(int32_t value);
    int32_t InputAttenuation() const;
    void setInputAttenuation(int32_t value);
    bool FinalDetector() const;
    void setFinalDetector(bool on);
    int32_t PreselectorMode() const;
    void setPreselectorMode(int32_t value);
    int32_t PreampMode() const;
    void setPreampMode(int32_t value);
    double Frequency() const { return mdblFrequency; }
    // Stores the number only and refills no list, so it belongs before the attenuation and
    // preamplifier setters.
    void setFrequency(double hz) { mdblFrequency = hz; }
    double MeasurementTime() const { return mdblMeasurementTime; }
    void setMeasurementTime(double seconds);
    std::vector<QVariant> KeepSettings() const { return std::vector<QVariant>(mvarKeepSettings.begin(), mvarKeepSettings.end()); }
    void setKeepSettings(const std::vector<QVariant>& flags);
    double MinMeasurementTime() const;

    // "OK", "Cancel", or "" while open.
    const QString& Tag() const { return m_tag; }

    // The controls are children of the dialog, which deletes them; these pointers own nothing.
    QLabel* lblDemodulation = nullptr;
    QLabel* lblInputAttenuation = nullptr;
    QLabel* lblPreselector = nullptr;
    QLabel* lblPreampSetting = nullptr;
    QLabel* lblMeasurementTime = nullptr;
    QLabel* lblFinalDetecor = nullptr;
    QComboBox* cmbDemodulation = nullptr;
    QComboBox* cmbInputAttenuation = nullptr;
    QComboBox* cmbPreselector = nullptr;
    QComboBox* cmbPreampSetting = nullptr;
    QLineEdit* txtMeasurementTime = nullptr;
    QComboBox* cmbFinalDetector = nullptr;
    // In row order: demodulation, attenuation, preselector, preamplifier, time, detector.
    // mvarKeepSettings uses the same indexes.
    std::array<QCheckBox*, 6> chkKeepSettings{};
    QLabel* lblKeepSettings = nullptr;
    QLabel* lblValueTooSmall = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // QDialog calls this for Escape, which thereby counts as Cancel. closeEvent goes round it to
    // leave the tag empty.
    void reject() override { cmdCancel_Click(); }

private:
    void cmbInputAttenuation_Click();
    void cmbPreselector_Click();
    void RefreshPreampList(int32_t value);
    void CommitMeasurementTime();
    void chkKeepSettings_Click();
    void fillPreamps(const cvdata::CvPtr<cvdata::ICvList>& list);

    cvdata::CvPtr<cvdata::ICvMeasurement> mobjMeasurement;
    cvdata::CvPtr<cvdata::ICvUnits> mobjUnits;
    // In seconds and exact; the text box shows it with two decimals.
    double mdblMeasurementTime = 0;
    double mdblFrequency = 0;
    std::array<QVariant, 6> mvarKeepSettings{};
    int32_t mlngMeasMode = 0;
    // Picks the peak list item whose trace goes into the minimum time.
    int32_t mlngPeakListDataIndex = 0;
    QString m_tag;
};
