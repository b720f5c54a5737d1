/*
 * Hands ids and parameter lists on to modUtility::LoadResText without joining the parameters.
 */
#include "MeasurementTexts.h"

#include "modLanguage.h"

namespace measurement {

QString ResText(int32_t id, const QStringList& params)
{
    return modUtility::LoadResText(id, params, false);
}

} // namespace measurement
