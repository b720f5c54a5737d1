#pragma once
// The about box of Help > About: program title and version, description,
// copyright, and a button that starts a system information program named
// in the machine-wide settings.
#include <modRegistry.h>

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
public:
    // `machine` is where the system information program is looked up
    // (nullptr: the machine-wide settings file).
    explicit frmAbout(std::shared_ptr<modRegistry::IMachineSettings> machine = nullptr, QWidget* parent = nullptr);

    // Starts a program without a shell; false when it could not be started.
    std::function<bool(const QString& program)> startProgram;

    void StartSysInfo();
    // The value `name` of the machine settings' section `keyPath`; false
    // (and "") when it is missing or empty.
    bool GetKeyValue(const QString& keyPath, const QString& name, QString& value) const;

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblCopyright = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

private:
    std::shared_ptr<modRegistry::IMachineSettings> m_machine;
};
