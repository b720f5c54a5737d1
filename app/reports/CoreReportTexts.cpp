/*
 * Implements the merge's text interface by forwarding its calls to modUtility and the date to the
 * system clock, holding no state of its own.
 */
#include "CoreReportTexts.h"

#include <modEnumTexts.h>
#include <modLanguage.h>

namespace reports {

QString CoreReportTexts::AttenuationText(double value) const { return modUtility::GetAttenuationText(value); }
QString CoreReportTexts::BandwidthText(double value) const { return modUtility::GetBandwidthText(value); }
QString CoreReportTexts::PreampText(int32_t value) const { return modUtility::GetPreampText(value); }
QString CoreReportTexts::PreselectorText(int32_t value) const { return modUtility::GetPreselectorText(value); }
QString CoreReportTexts::StepModeText(int32_t value) const { return modUtility::GetStepModeText(value); }
QString CoreReportTexts::DetectorsText(int32_t bits) const { return modUtility::GetDetectorsText(bits); }

QString CoreReportTexts::AutoMeasTimeText() const
{
    return modUtility::LoadResText(12987, QString(), false);
}

QString CoreReportTexts::Message(int32_t id, const QStringList& parameters) const
{
    return modUtility::LoadResText(id, parameters, true);
}

QDate CoreReportTexts::Today() const
{
    // This is the local date, read anew at each call, so a merge that runs past midnight can print
    // two different report dates.
    return QDate::currentDate();
}

} // namespace reports
