/*
 * Recognises the report of a failed automation call among message-box requests and shows it as a
 * two-column form. A request enters at ComErrorBoxService::show, where splitComErrorText takes the
 * text apart; a match goes to a ComErrorDialog, and everything else goes on to the wrapped
 * service. The markers searched for must equal, character for character, those the report was
 * joined with, or the report falls back to the ordinary box. installComErrorDialog has to run
 * before the first report for any of this to take effect.
 */
#include "ComErrorDialog.h"

#include "QvibTestCommon.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qvibtest {

namespace {

const QString kMessage = QStringLiteral("\n\nMessage:\t\t");
const QString kDescription = QStringLiteral("\nDescription:\t");
const QString kHelpHint = QStringLiteral("\n\n(Press 'Cancel' to launch online help.)");

QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Without this, Qt guesses the format and could render a server's description holding tags as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    // Not wrapped: a wrapped label in a box of fixed size gets cut short;
    // the box grows to the longest line, as the ordinary box does.
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

std::optional<ComErrorPieces> splitComErrorText(const QString& text)
{
    if (!text.startsWith(QStringLiteral("Function '")))
        return std::nullopt;
    const qsizetype message = text.indexOf(kMessage);
    if (message < 0)
        return std::nullopt;
    // The search starts behind the first marker, so the order is fixed, and an empty message is
    // accepted. Only the first match splits the text: a later "Description:" line stays part of
    // the description.
    const qsizetype description = text.indexOf(kDescription, message + kMessage.size());
    if (description < 0)
        return std::nullopt;
    ComErrorPieces pieces;
    pieces.head = text.left(message);
    pieces.message = text.mid(message + kMessage.size(), description - message - kMessage.size());
    QString rest = text.mid(description + kDescription.size());
    // The hint counts only at the very end; the same words inside the description are left there.
    // The flag later decides both the Cancel button and which buttons a request must have.
    if (rest.endsWith(kHelpHint)) {
        pieces.helpHint = true;
        rest.chop(kHelpHint.size());
    }
    pieces.description = rest;
    return pieces;
}

ComErrorDialog::ComErrorDialog(const ComErrorPieces& pieces, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_messageLabel = new QLabel(QStringLiteral("Message:"), this);
    m_messageText = textLabel(pieces.message, this);
    m_descriptionLabel = new QLabel(QStringLiteral("Description:"), this);
    m_descriptionText = textLabel(pieces.description, this);
    form->addRow(m_messageLabel, m_messageText);
    form->addRow(m_descriptionLabel, m_descriptionText);

    auto* texts = new QVBoxLayout;
    texts->addWidget(textLabel(pieces.head, this));
    texts->addSpacing(fontMetrics().height());
    texts->addLayout(form);
    if (pieces.helpHint) {
        texts->addSpacing(fontMetrics().height());
        // Trimming drops the hint's two leading line feeds, since the spacing above already makes
        // the gap.
        texts->addWidget(textLabel(kHelpHint.trimmed(), this));
    }

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    if (pieces.helpHint)
        buttons->addButton(QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Ties the dialog's size to its layout, so unwrapped lines widen it and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

corvana::MsgBoxResult ComErrorBoxService::show(const corvana::MessageBoxRequest& request, QWidget* parent)
{
    const std::optional<ComErrorPieces> pieces = splitComErrorText(request.text);
    // Only the program's own error box (its caption, OK or OK and Cancel) is
    // laid out anew; anything else keeps the ordinary box.
    if (!pieces || request.title != QString::fromLatin1(kAppName) ||
        request.buttons() != (pieces->helpHint ? corvana::vbOKCancel : corvana::vbOKOnly))
        return m_next->show(request, parent);
    ComErrorDialog dialog(*pieces, request.title, parent ? parent : QApplication::activeWindow());
    // Escape and the window's close button mean Cancel where there is one.
    if (dialog.exec() == QDialog::Accepted || !pieces->helpHint)
        return corvana::vbOK;
    return corvana::vbCancel;
}

void installComErrorDialog()
{
    // The setter hands back the service it replaces, so the Qt service is put in just to get hold
    // of the current one, and the next statement replaces it with the wrapper. A second call would
    // wrap the first wrapper.
    std::shared_ptr<corvana::IMessageBoxService> previous =
        corvana::setMessageBoxService(std::make_shared<corvana::QtMessageBoxService>());
    corvana::setMessageBoxService(std::make_shared<ComErrorBoxService>(std::move(previous)));
}

} // namespace qvibtest
