#include "FineTuneLogic.h"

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

} // namespace finalmeasurement
