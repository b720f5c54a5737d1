/*
 * Turns a classic style number into a QMessageBox and the pressed button back into a MsgBoxResult.
 * MsgBox packs its arguments into a request and hands it to the service held in one shared
 * pointer, which setMessageBoxService swaps. The dialog service and the recording one take their
 * buttons from the same table, so a test is answered from the list a user would see.
 */
#include "MessageBoxService.h"

#include <QApplication>
#include <QMessageBox>

namespace corvana {

namespace {
std::shared_ptr<IMessageBoxService>& current()
{
    static std::shared_ptr<IMessageBoxService> service = std::make_shared<QtMessageBoxService>();
    return service;
}

struct ButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, MsgBoxResult>> buttons;
};

// The order of a list matters: the default button is an index into it, and the recording service
// falls back on its first entry. A list is never empty, since the unnamed values 6 and 7 get a
// lone OK.
ButtonSet buttonsFor(int kind)
{
    using B = QMessageBox;
    switch (kind) {
    case vbOKCancel: return {{{B::Ok, vbOK}, {B::Cancel, vbCancel}}};
    case vbAbortRetryIgnore: return {{{B::Abort, vbAbort}, {B::Retry, vbRetry}, {B::Ignore, vbIgnore}}};
    case vbYesNoCancel: return {{{B::Yes, vbYes}, {B::No, vbNo}, {B::Cancel, vbCancel}}};
    case vbYesNo: return {{{B::Yes, vbYes}, {B::No, vbNo}}};
    case vbRetryCancel: return {{{B::Retry, vbRetry}, {B::Cancel, vbCancel}}};
    default: return {{{B::Ok, vbOK}}};
    }
}
} // namespace

MsgBoxResult QtMessageBoxService::show(const MessageBoxRequest& request, QWidget* parent)
{
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setText(request.text);
    box.setWindowTitle(request.title.isEmpty() ? QApplication::applicationName() : request.title);
    switch (request.icon()) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const ButtonSet set = buttonsFor(request.buttons());
    QMessageBox::StandardButtons all;
    for (const auto& b : set.buttons)
        all |= b.first;
    box.setStandardButtons(all);
    // The default button bits become a zero-based index: vbDefaultButton2 is 256, and 256 >> 8 =
    // 1, which is No in a vbYesNo box. vbDefaultButton3 gives 2 there, past the two buttons, and
    // the choice is left to Qt.
    const size_t defaultIndex = static_cast<size_t>(request.defaultButton() >> 8);
    if (defaultIndex < set.buttons.size())
        box.setDefaultButton(set.buttons[defaultIndex].first);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& b : set.buttons)
        if (b.first == pressed)
            return b.second;
    // Closed with Escape or the window's close button.
    return set.buttons.size() == 1 ? set.buttons.front().second
           : request.buttons() == vbYesNo ? vbNo : vbCancel;
}

MsgBoxResult RecordingMessageBoxService::show(const MessageBoxRequest& request, QWidget*)
{
    shown.push_back(request);
    // Queued answers go out in order and are not matched against the box's buttons. With the queue
    // empty, a vbYesNo box answers vbYes even if the style makes No the default.
    if (!answers.empty()) {
        MsgBoxResult a = answers.front();
        answers.pop_front();
        return a;
    }
    const ButtonSet set = buttonsFor(request.buttons());
    return set.buttons.front().second;
}

IMessageBoxService& messageBoxes()
{
    return *current();
}

std::shared_ptr<IMessageBoxService> setMessageBoxService(std::shared_ptr<IMessageBoxService> service)
{
    // Copied before the slot is overwritten, so the caller can put the previous service back
    // later. A null argument restores the real dialogs, which keeps the dereference in
    // messageBoxes() valid.
    std::shared_ptr<IMessageBoxService> old = current();
    current() = service ? std::move(service) : std::make_shared<QtMessageBoxService>();
    return old;
}

MsgBoxResult MsgBox(const QString& prompt, int style, const QString& title, QWidget* parent)
{
    return messageBoxes().show(MessageBoxRequest{prompt, title, style}, parent);
}

} // namespace corvana
