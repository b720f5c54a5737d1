#include "FineTuneLogic.h"

#include <ICvUnits.h>
#include <modValueText.h>

#include <cmath>

namespace finalmeasurement {

bool MeasurementTimeKeyPasses(const QString& text, QChar key)
{
    if (key.isDigit() && key.unicode() < 128)
        return true;
    if (key == QChar(8))
        return true;
    const char16_t c = key.unicode();
    const bool once = c == u'.' || c == u'u' || c == u'U' || c == u'm' || c == u'M' || c == u's' || c == u'S' ||
                      c == 0x00B5 || c == 0x03BC;
    return once && !text.contains(key, Qt::CaseInsensitive);
}

double TimeNotBelowAsShown(const cvdata::ICvUnits& units, double seconds, int decimals)
{
    const QString unit = QStringLiteral("s");
    const auto shownValue = [&](double t) { return units.ParseValue(units.FormatValue(t, decimals, unit, false), unit); };
    const double shown = shownValue(seconds);
    if (!(shown < units.UndefinedValue()) || shown >= seconds)
        return shown < units.UndefinedValue() ? shown : seconds;
    // The text rounded down: one step of its last decimal up, in the
    // prefix it is written in (the number it shows against what it means).
    const double number = modUtility::Val(units.FormatValue(seconds, decimals, unit, false));
    if (!(number > 0))
        return seconds;
    const double step = shown / number * std::pow(10.0, -decimals);
    const double up = std::ceil(seconds / step * (1 - 1e-12)) * step;
    const double upShown = shownValue(up);
    return upShown >= seconds ? upShown : up;
}

} // namespace finalmeasurement
