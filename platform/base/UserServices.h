#pragma once
// The beep and the input box, beside the message boxes: one injectable
// service each, so that a test counts the beeps and answers the prompts a
// user would see.
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace corvana {

class IBeepService {
public:
    virtual ~IBeepService() = default;
    virtual void beep() = 0;
};

class QtBeepService : public IBeepService {
public:
    void beep() override;
};

class RecordingBeepService : public IBeepService {
public:
    void beep() override { ++count; }
    int count = 0;
};

IBeepService& beeper();
std::shared_ptr<IBeepService> setBeepService(std::shared_ptr<IBeepService> service);
// The classic call.
void Beep();

struct InputBoxRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

class IInputBoxService {
public:
    virtual ~IInputBoxService() = default;
    // The text the user confirmed, or std::nullopt when the box was cancelled.
    virtual std::optional<QString> show(const InputBoxRequest& request, QWidget* parent) = 0;
};

class QtInputBoxService : public IInputBoxService {
public:
    std::optional<QString> show(const InputBoxRequest& request, QWidget* parent) override;
};

// For tests: records every prompt and answers from a queue (an empty queue
// confirms the default text).
class RecordingInputBoxService : public IInputBoxService {
public:
    std::optional<QString> show(const InputBoxRequest& request, QWidget* parent) override;
    std::vector<InputBoxRequest> shown;
    std::deque<std::optional<QString>> answers;
};

IInputBoxService& inputBoxes();
std::shared_ptr<IInputBoxService> setInputBoxService(std::shared_ptr<IInputBoxService> service);
// The classic call: the confirmed text, "" when cancelled.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {},
                 QWidget* parent = nullptr);

} // namespace corvana
