#pragma once
// What the options dialog does with the receiver object, apart from its
// controls: the values it opened with, whether the shown values differ from
// them, applying the shown values (the errors the receiver collects come
// back as the text of one box) and putting the opening values back.
#include <ICvReceiver.h>

#include <QString>

namespace modUtility {

struct ReceiverValues {
    QString family;
    QString model;
    int32_t method = 0;
    int16_t board = 0;
    int16_t address = 0;
    QString ip;
    QString computerName;
};

class OptionsLogic {
public:
    explicit OptionsLogic(cvdata::CvPtr<cvdata::ICvReceiver> receiver);

    // Takes the opening values from the receiver.
    void TakeOpening();
    const ReceiverValues& Opening() const { return m_opening; }
    // A compared value (all but the computer name) differs from the opening one.
    bool Differs(const ReceiverValues& shown) const;
    // Sets the shown values on the receiver; the text of the error box when
    // the receiver refused any of them, else "".
    QString Apply(const ReceiverValues& shown);
    // Puts the opening values back, in the order the dialog opened them.
    void Restore();

    // The decimal value of a number field; empty (or unreadable) gives 0.
    static int16_t FieldNumber(const QString& text);

private:
    cvdata::CvPtr<cvdata::ICvReceiver> m_receiver;
    ReceiverValues m_opening;
};

} // namespace modUtility
