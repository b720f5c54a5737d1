#pragma once
// Every message box of the program goes through this one service, so that a
// test reads what a user would see (text, title, icon, buttons) and answers.
// The style and result values are those of the classic MsgBox call, because
// the windows compare against them.
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QWidget;

namespace corvana {

enum MsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbMsgBoxHelpButton = 16384,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct MessageBoxRequest {
    QString text;
    QString title;
    int style = vbOKOnly;          // buttons | icon | default button
    int buttons() const { return style & 7; }
    int icon() const { return style & 0x70; }
    int defaultButton() const { return style & 0x300; }
};

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    virtual MsgBoxResult show(const MessageBoxRequest& request, QWidget* parent) = 0;
};

// Shows real QMessageBox dialogs.
class QtMessageBoxService : public IMessageBoxService {
public:
    MsgBoxResult show(const MessageBoxRequest& request, QWidget* parent) override;
};

// For tests: records every box and answers from a queue (default: the first
// button of the box, which is what Enter would choose without a default).
class RecordingMessageBoxService : public IMessageBoxService {
public:
    MsgBoxResult show(const MessageBoxRequest& request, QWidget* parent) override;
    void queueAnswer(MsgBoxResult answer) { answers.push_back(answer); }
    std::vector<MessageBoxRequest> shown;
    std::deque<MsgBoxResult> answers;
};

// The service in use (a QtMessageBoxService until replaced).
IMessageBoxService& messageBoxes();
// Replaces the service; returns the previous one.
std::shared_ptr<IMessageBoxService> setMessageBoxService(std::shared_ptr<IMessageBoxService> service);

// The classic call: MsgBox(prompt, buttons, title).
MsgBoxResult MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = {},
                    QWidget* parent = nullptr);

} // namespace corvana
