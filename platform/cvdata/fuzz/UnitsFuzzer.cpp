// Feeds arbitrary typed text to the units parser.  A text that reads as a
// value must format and read back to the same value (within the formatter's
// resolution) in every unit the windows use.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CvFactory.h"

using namespace cvdata;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto units = NewUnits();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* unitText : {"Hz", "s", "dB", "dBuV", "V", "%", "cm", "MHz", ""}) {
        const QString unit = QString::fromLatin1(unitText);
        for (const QString& t : {text, text.toUpper(), text.toLower()}) {
            const double v = units->ParseValue(t, unit);
            if (std::isnan(v) || std::isinf(v)) abort();   // never anything but a number or the mark
            if (IsUndefined(v)) continue;
            const double mag = std::fabs(v);
            if (mag < 1e-6 || mag > 1e12) continue;     // outside what a window shows
            // A prefixed unit text shows a base-unit value in that unit.
            const double scale = unit == u"MHz" ? 1e6 : 1.0;
            const QString shown = units->FormatValue(v * scale, 10, unit, false);
            const double back = units->ParseValue(shown, unit);
            if (IsUndefined(back) || std::fabs(back - v) > 1e-9 * mag + 1e-10) abort();
        }
    }
    return 0;
}
