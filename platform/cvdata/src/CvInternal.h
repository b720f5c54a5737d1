#pragma once
// Creators of the implementation classes, one per source file.
#include "CvFactory.h"

namespace cvdata::detail {
CvPtr<ICvApplication> makeApplication();
CvPtr<ICvReceiver> makeReceiver();
CvPtr<ICvUnits> makeUnits();
CvPtr<ICvScanSetup> makeScanSetup();
CvPtr<ICvFrequencyList> makeFrequencyList();
CvPtr<ICvLimitLine> makeLimitLine();
CvPtr<ICvTransducerFactor> makeTransducerFactor();
CvPtr<ICvTransducerSet> makeTransducerSet();

// A value in a notice, shown as the rest of the program shows that quantity:
// frequencies and times with their prefix ("30 MHz", "2.5 s"), bandwidths
// with the level they are taken at ("9 kHz (6dB)"; negative: 3 dB), dB and
// level values with their unit and the decimals they need ("10 dB",
// "80.5 dBµV"), the attenuation -1 as "auto", per cent with its sign,
// plain numbers as they are.  No value (9E+99) gives the empty text.
enum class Quantity { Frequency, Bandwidth, Time, Attenuation, Level, Percent, Number };
QString QuantityText(double value, Quantity quantity, const QString& levelUnit = QString());

// Whether a referenced file loads as the given (new) document; when not, the
// reasons are appended to `into` (a list refuses the file then).
inline bool FileLoadsAs(ICvDocument& doc, const QString& path, ICvErrors& into) {
    if (doc.Load(path)) return true;
    into.Append(*doc.Errors());
    return false;
}
} // namespace cvdata::detail
