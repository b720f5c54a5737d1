/*
 * The class keeps a snapshot of the receiver's values and moves values between the dialog and the
 * receiver. TakeOpening must run first: until then Differs compares with, and Restore writes, the
 * defaults of ReceiverValues. Refusals are gathered from the receiver's own error list, which
 * Apply reads after all its setters have run.
 */
#include "OptionsLogic.h"

#include <ICvError.h>
#include <ICvErrors.h>
#include <modDataErrors.h>

namespace modUtility {

OptionsLogic::OptionsLogic(cvdata::CvPtr<cvdata::ICvReceiver> receiver) : m_receiver(std::move(receiver)) {}

void OptionsLogic::TakeOpening()
{
    m_opening.family = m_receiver->Family();
    m_opening.model = m_receiver->Model();
    m_opening.method = m_receiver->Method();
    m_opening.board = m_receiver->GpibBoard();
    m_opening.address = m_receiver->GpibAddress();
    m_opening.ip = m_receiver->IPAddress();
    m_opening.computerName = m_receiver->ComputerName();
}

bool OptionsLogic::Differs(const ReceiverValues& shown) const
{
    return shown.method != m_opening.method || shown.board != m_opening.board || shown.address != m_opening.address
           || shown.family != m_opening.family || shown.model != m_opening.model || shown.ip != m_opening.ip;
}

QString OptionsLogic::Apply(const ReceiverValues& shown)
{
    cvdata::CvPtr<cvdata::ICvErrors> errors = m_receiver->Errors();
    // Emptying the list first keeps errors from earlier calls out of the returned text.
    errors->Clear();
    m_receiver->setFamily(shown.family);
    m_receiver->setModel(shown.model);
    m_receiver->setMethod(shown.method);
    // The method is read back from the receiver, not taken from `shown`, so the connection fields
    // written are those of the method it actually holds. Fields of the other methods keep their
    // values.
    switch (m_receiver->Method()) {
    case 1:
        m_receiver->setComputerName(shown.computerName);
        break;
    case 2:
        m_receiver->setGpibBoard(shown.board);
        m_receiver->setGpibAddress(shown.address);
        break;
    case 3:
        m_receiver->setIPAddress(shown.ip);
        break;
    default:
        break;
    }
    QString text;
    // The error collection counts from 1, so the loop runs up to and including Count().
    for (int32_t i = 1; i <= errors->Count(); ++i)
        text += GetDataErrorText(*errors->Item(i)) + QStringLiteral("\n\n");
    return text;
}

void OptionsLogic::Restore()
{
    // Unlike Apply, this writes the connection fields of every method, and it neither clears nor
    // reads the error list.
    m_receiver->setFamily(m_opening.family);
    m_receiver->setModel(m_opening.model);
    m_receiver->setMethod(m_opening.method);
    m_receiver->setGpibBoard(m_opening.board);
    m_receiver->setGpibAddress(m_opening.address);
    m_receiver->setIPAddress(m_opening.ip);
    m_receiver->setComputerName(m_opening.computerName);
}

int16_t OptionsLogic::FieldNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Values outside 16 bits give 0 instead of wrapping: "40000" gives 0, and " 7 " gives 7.
    return ok && v >= INT16_MIN && v <= INT16_MAX ? int16_t(v) : int16_t(0);
}

} // namespace modUtility
