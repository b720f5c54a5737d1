#pragma once
// The options dialog of View > Options: language, receiver, remote control,
// application style and data folder.  It works on the main window's
// receiver object directly; every way of closing it but OK puts the
// receiver values back it opened with.
#include "OptionsLogic.h"

#include <IMainWindow.h>

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

class frmOptions : public QDialog {
public:
    explicit frmOptions(docwindow::IMainWindow& main, QWidget* parent = nullptr);
    ~frmOptions() override;

    void setReceiver(cvdata::CvPtr<cvdata::ICvReceiver> receiver);
    // Shows the help topic of a context id (empty: the help contents).
    std::function<void(int32_t)> showHelp;
    // The first activation's steps (run by the first show).
    void FirstActivation();

    void cmdTest_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdChange_Click();
    void cmdData_Click();

    // The lamp's colour and the test text.
    QColor TestLamp() const;
    QString TestText() const;
    bool Changed() const { return m_changed; }

    QTabWidget* tabStrip = nullptr;
    QListWidget* lstLanguage = nullptr;
    QCheckBox* chkMikro = nullptr;
    QComboBox* cmbFamily = nullptr;
    QComboBox* cmbModel = nullptr;
    QComboBox* cmbRCMethod = nullptr;
    QStackedWidget* picRCMethod = nullptr;
    QLabel* lblFullComputerName = nullptr;
    QPushButton* cmdChange = nullptr;
    QLineEdit* txtGPIBBoard = nullptr;
    QLineEdit* txtGPIBAddress = nullptr;
    QLineEdit* txtIPAddress = nullptr;
    QLineEdit* txtSerialPort = nullptr;
    QPushButton* cmdTest = nullptr;
    QLabel* lblTest[2] = {};
    QRadioButton* optGuiStyle[3] = {};
    QLineEdit* txtData = nullptr;
    QPushButton* cmdData = nullptr;
    QLabel* lblBrowse = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void cmbFamily_Click();
    void cmbRCMethod_Click();
    void UpdateTestState();
    void setComputerName(const QString& name);
    void showNotice();
    void setLamp(const QColor& colour, int textId);
    modUtility::ReceiverValues shownValues() const;
    QString errorTitle() const;

    docwindow::IMainWindow& m_main;
    cvdata::CvPtr<cvdata::ICvReceiver> m_receiver;
    std::unique_ptr<modUtility::OptionsLogic> m_logic;
    int32_t m_guiStyle = 0;
    int32_t m_langId = 2057;
    bool m_changed = false;
    bool m_initPending = true;
    bool m_mikroMode = false;
    bool m_closing = false;
    QColor m_lamp = Qt::white;
};
