/*
 * Sends beeps and text prompts through replaceable services. Beep and InputBox fetch the current
 * service from a static slot, which is filled with the Qt version on first use, and the two set
 * functions swap what it holds. The recording input box stands in for the dialog and plays back
 * queued answers.
 */
#include "UserServices.h"

#include <QApplication>
#include <QInputDialog>

namespace corvana {

namespace {
// The static belongs to the pair of template arguments, so an interface must be named with the
// same Default everywhere; another Default would open a second, separate slot.
template <class Service, class Default>
std::shared_ptr<Service>& slot()
{
    static std::shared_ptr<Service> service = std::make_shared<Default>();
    return service;
}
// The caller becomes an owner of the previous service. The new one must not be null, because the
// accessors dereference the slot; both setters put the Qt service in place of null.
template <class Service>
std::shared_ptr<Service> replace(std::shared_ptr<Service>& current, std::shared_ptr<Service> next)
{
    auto previous = std::move(current);
    current = std::move(next);
    return previous;
}
} // namespace

void QtBeepService::beep() { QApplication::beep(); }

IBeepService& beeper() { return *slot<IBeepService, QtBeepService>(); }

std::shared_ptr<IBeepService> setBeepService(std::shared_ptr<IBeepService> service)
{
    return replace(slot<IBeepService, QtBeepService>(), service ? std::move(service) : std::make_shared<QtBeepService>());
}

void Beep() { beeper().beep(); }

std::optional<QString> QtInputBoxService::show(const InputBoxRequest& request, QWidget* parent)
{
    bool ok = false;
    const QString title = request.title.isEmpty() ? QApplication::applicationName() : request.title;
    QString text = QInputDialog::getText(parent ? parent : QApplication::activeWindow(), title, request.prompt,
                                         QLineEdit::Normal, request.defaultText, &ok);
    // Qt returns an empty string on cancel, so the flag is what tells it from an empty text that
    // was confirmed.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> RecordingInputBoxService::show(const InputBoxRequest& request, QWidget*)
{
    shown.push_back(request);
    // With nothing queued, this acts like a user who confirms the default text unchanged. A queued
    // nullopt plays a cancel.
    if (answers.empty())
        return request.defaultText;
    // Taken apart rather than copied whole: the optimiser cannot follow an
    // optional QString copied out of a deque and warns about it.
    const bool confirmed = answers.front().has_value();
    const QString text = confirmed ? *answers.front() : QString();
    answers.pop_front();
    if (!confirmed)
        return std::nullopt;
    return text;
}

IInputBoxService& inputBoxes() { return *slot<IInputBoxService, QtInputBoxService>(); }

std::shared_ptr<IInputBoxService> setInputBoxService(std::shared_ptr<IInputBoxService> service)
{
    return replace(slot<IInputBoxService, QtInputBoxService>(),
                   service ? std::move(service) : std::make_shared<QtInputBoxService>());
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText, QWidget* parent)
{
    // Cancel and a confirmed empty text both come out as an empty string; a caller that must tell
    // them apart uses inputBoxes().show().
    return inputBoxes().show({prompt, title, defaultText}, parent).value_or(QString());
}

} // namespace corvana
