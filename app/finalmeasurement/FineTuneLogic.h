#pragma once
// The key filter of the fine-tune dialog's measurement-time box.
#include <QString>

namespace finalmeasurement {

// Whether a typed character goes into the box, judged on the box's whole
// text (selected or not): digits and Backspace always; ".", the unit letters
// "u", "m", "s" (either case) and the micro signs U+00B5 and U+03BC only
// when the text does not hold that character yet (letter case aside);
// nothing else.
bool MeasurementTimeKeyPasses(const QString& text, QChar key);

} // namespace finalmeasurement
