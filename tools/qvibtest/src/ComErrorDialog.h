#pragma once
// The box of a failed automation call.  The report's text lines up its
// "Message:" and "Description:" labels with tab characters, which Windows
// boxes expand to fixed stops; Qt's boxes have no such stops, so the box
// lays the two labels and their texts out in a two-column form instead.
// The text itself goes through the message-box service unchanged (tests
// read it there); the service below only changes how it is shown.
#include "MessageBoxService.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class QLabel;

namespace qvibtest {

// The pieces of a report text as comErrorText() joins them.
struct ComErrorPieces {
    QString head;        // "Function '…' failed."
    QString message;     // the result code's text
    QString description; // the server's description (may be empty)
    bool helpHint = false;
};

// Splits a report text into its pieces; nullopt for any other text.
std::optional<ComErrorPieces> splitComErrorText(const QString& text);

class ComErrorDialog : public QDialog {
    Q_OBJECT
public:
    // Buttons: OK, and Cancel as well when the pieces carry the help hint.
    ComErrorDialog(const ComErrorPieces& pieces, const QString& title, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_messageLabel; }
    QLabel* messageText() const { return m_messageText; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    QLabel* descriptionText() const { return m_descriptionText; }

private:
    QLabel* m_messageLabel = nullptr;
    QLabel* m_messageText = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_descriptionText = nullptr;
};

// Shows the program's error reports in a ComErrorDialog and passes every
// other box to the service it wraps.
class ComErrorBoxService : public corvana::IMessageBoxService {
public:
    explicit ComErrorBoxService(std::shared_ptr<corvana::IMessageBoxService> next) : m_next(std::move(next)) {}
    corvana::MsgBoxResult show(const corvana::MessageBoxRequest& request, QWidget* parent) override;

private:
    std::shared_ptr<corvana::IMessageBoxService> m_next;
};

// Puts a ComErrorBoxService in front of the service in use (main() does).
void installComErrorDialog();

} // namespace qvibtest
