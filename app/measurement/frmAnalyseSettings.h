#pragma once
// The modal dialog "Options" in which the user edits a measurement's
// analysis settings: peak search on one tab, tune to marker on the other.
// OK applies the values and reads them back; a value the data component
// adjusted is reported and the dialog stays open.  Cancel (and the close
// box) writes back the values the dialog opened with.
#include <CvData.h>

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class frmAnalyseSettings : public QDialog {
public:
    explicit frmAnalyseSettings(QWidget* parent = nullptr);
    ~frmAnalyseSettings() override;

    void setData(cvdata::CvPtr<cvdata::ICvMeasurement> measurement);
    cvdata::CvPtr<cvdata::ICvMeasurement> Data() const { return m_data; }
    // "" after loading, "OK" after an accepted OK, "Cancel" after Cancel.
    QString Tag() const { return property("tag").toString(); }

    // Shows the dialog modally (tests: through the runner).
    static void RunModal(frmAnalyseSettings& dialog);
    static void SetRunnerForTests(std::function<void(frmAnalyseSettings&)> runner);

    // Controls under the design's names.
    QTabWidget* tbsOptions = nullptr;
    QComboBox* cmbSearchMode = nullptr;
    QLineEdit* txtMaxPeaks = nullptr;
    QLineEdit* txtPeakExcursion = nullptr;
    QLineEdit* txtAcceptanceMargin = nullptr;
    QCheckBox* chkAutoPeakSearch = nullptr;
    QCheckBox* chkAutoFinalMeas = nullptr;
    QLineEdit* txtMeasurementTime = nullptr;
    QComboBox* cmbDemodulation = nullptr;
    QComboBox* cmbTuneToMarkerMode = nullptr;
    QLabel* lblPeakSearchMode = nullptr;
    QLabel* lblMaxPeaks = nullptr;
    QLabel* lblPeakExcursion = nullptr;
    QLabel* lblAcceptanceMargin = nullptr;
    QLabel* lblMeasurementTime = nullptr;
    QLabel* lblDemodulation = nullptr;
    QLabel* lblTuneToMarkerMode = nullptr;
    QLabel* lblValueTooSmall = nullptr;
    QLabel* lblValueTooLarge = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Values {
        int32_t searchMode = 0;
        int32_t maxPeaks = 0;
        double excursion = 0;
        double margin = 0;
        bool autoPeak = false;
        double time = 0;
        int32_t demodulation = 0;
        int32_t tuneMode = 0;
    };
    void FitTexts();
    void Commit(QLineEdit* box);
    QString FormatDb(double value) const;
    QString FormatTime(double value) const;
    void WriteBack(const Values& v);

    cvdata::CvPtr<cvdata::ICvMeasurement> m_data;
    cvdata::CvPtr<cvdata::ICvUnits> m_units;
    Values m_work;
    Values m_initial;
    bool m_autoFinal = false;
    bool m_finished = false;
};
