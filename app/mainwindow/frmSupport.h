#pragma once
// The support dialog of Help > Technical Support: how to reach the maker's
// support, and a button that opens the folder of the event log files.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;

class frmSupport : public QDialog {
public:
    explicit frmSupport(QWidget* parent = nullptr);

    // Opens a folder in the file manager (tests record it instead).
    std::function<void(const QUrl&)> openFolder;

    void cmdEventLog_Click();

    // The contacts: settings of section "Support" (the machine-wide file can set them).
    static QString Contact(int index);

    QLabel* Label1 = nullptr;
    QLabel* Label2[3] = {};
    QLineEdit* txtSupport[4] = {};  // 1 telephone, 2 fax, 3 e-mail
    QPushButton* cmdEventLog = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
