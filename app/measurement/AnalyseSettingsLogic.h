#pragma once
// The rules of the analysis settings dialog without its widgets: which keys
// each box accepts, the rounding of the peak count and the message about
// values the data component adjusted.
#include <QString>

#include <cstdint>

namespace measurement {

enum class AnalyseBox { MaxPeaks, PeakExcursion, AcceptanceMargin, MeasurementTime };

// Whether a typed character may go into a box holding `text` whose selected
// part (replaced by the character) is `selected`.  Backspace always passes.
bool AcceptAnalyseKey(AnalyseBox box, const QString& text, const QString& selected, QChar key,
                      const QString& decimalSeparator);

// The peak count a text means: the number rounded half to even (an empty
// text gives 0); `changed` tells whether rounding changed it.
int32_t MaxPeaksFromText(const QString& text, const QString& decimalSeparator, bool& changed);

// One line of the adjusted-values message: the template (too small when the
// kept value is greater than the one asked for), %1% the label's caption
// without "&", %2% the kept value as text.
QString AdjustedValueLine(const QString& tooSmall, const QString& tooLarge, bool keptGreater,
                          const QString& labelCaption, const QString& keptText);

} // namespace measurement
