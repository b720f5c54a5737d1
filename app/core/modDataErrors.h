#pragma once
// The texts of the data component's error items and the shared error-list
// box of a scan setup.
#include "ICvError.h"
#include "ICvScanSetup.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace modUtility {

// The base of the error codes an automation interface defines (0x80040000).
constexpr int32_t kObjectErrorBase = -2147221504;

// The text id of an error number: 20000 + number for a positive number,
// 17999 + (number - base) for any other.  Throws CorvanaError 6 when a
// positive number's id would not fit in 32 bits.  Empty when the id would
// not be positive (ordinary system error numbers): such an item has no text.
std::optional<int32_t> DataErrorTextId(int32_t number);

// The text the user reads for an item: the language text of its id with the
// description's ","-separated pieces as %1%, %2% ..., or the description
// itself when there is no text.
QString GetDataErrorText(const cvdata::ICvError& item);

// Shows every error the setup collected in one exclamation box titled with
// the program's error title, " - " and `text`, after emptying the collection.
// Nothing is shown when there are none.
void ShowDataErrors(const QString& text, cvdata::ICvScanSetup& setup);

} // namespace modUtility
