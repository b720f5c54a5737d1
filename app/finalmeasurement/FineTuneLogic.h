#pragma once
// The key filter of the fine-tune dialog's measurement-time box, and the
// minimum time as that box shows it.
#include <QString>

namespace cvdata {
class ICvUnits;
}

namespace finalmeasurement {

// Whether a typed character goes into the box, judged on the box's whole
// text (selected or not): digits and Backspace always; ".", the unit letters
// "u", "m", "s" (either case) and the micro signs U+00B5 and U+03BC only
// when the text does not hold that character yet (letter case aside);
// nothing else.
bool MeasurementTimeKeyPasses(const QString& text, QChar key);

// The least time of at least `seconds` that the box's text, `decimals`
// decimals in the prefix the formatter chooses, names exactly: `seconds`
// rounded up in the text's last decimal.  Rounded to the nearest instead,
// a minimum of 2.5045 s would read "2.5 s", and 2.5 s typed back is below it.
double TimeNotBelowAsShown(const cvdata::ICvUnits& units, double seconds, int decimals);

} // namespace finalmeasurement
