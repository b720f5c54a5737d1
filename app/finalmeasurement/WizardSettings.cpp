/*
 * Maps typed getters and setters onto text entries in one registry section. Each getter passes its
 * default as text too, so a default and a stored value go through the same conversion. Nothing is
 * cached: every get reads and every set writes at once.
 */
#include "WizardSettings.h"

#include <modRegistry.h>
#include <modValueText.h>

#include <cmath>
#include <limits>

namespace finalmeasurement {

namespace {

int32_t readLong(const char* key, const char* def)
{
    return LongOfSetting(modRegistry::ReadSetting(kWizardSection, QString::fromLatin1(key), QString::fromLatin1(def)));
}
void writeLong(const char* key, int32_t value)
{
    modRegistry::WriteSetting(kWizardSection, QString::fromLatin1(key), QString::number(value));
}
bool readBool(const char* key, const char* def)
{
    return BooleanOfSetting(modRegistry::ReadSetting(kWizardSection, QString::fromLatin1(key), QString::fromLatin1(def)));
}
void writeBool(const char* key, bool value)
{
    modRegistry::WriteSetting(kWizardSection, QString::fromLatin1(key),
                              value ? QStringLiteral("True") : QStringLiteral("False"));
}

} // namespace

int32_t LongOfSetting(const QString& text)
{
    // Halves go to the even neighbour: "2.5" reads as 2 and "3.5" as 4.
    const double v = modUtility::RoundHalfEven(modUtility::Val(text));
    // Must come before the cast, since converting a double outside the int32_t range is undefined
    // behaviour in C++.
    if (!std::isfinite(v) || v < double(std::numeric_limits<int32_t>::min()) ||
        v > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(v);
}

bool BooleanOfSetting(const QString& text)
{
    bool ok = false;
    const bool value = modUtility::BooleanOfText(text, &ok);
    // Needs both: text that cannot be read gives False, even for Add Comments, whose default of
    // "True" applies only through ReadSetting.
    return ok && value;
}

// No check against the known choices is made here: a stored 7 comes back as 7.
int32_t GetWizardSelection() { return readLong("Selection", "0"); }
void SetWizardSelection(int32_t value) { writeLong("Selection", value); }
int32_t GetWizardConfiguration() { return readLong("Configuration", "0"); }
void SetWizardConfiguration(int32_t value) { writeLong("Configuration", value); }
int32_t GetWizardMeasurementMode() { return readLong("Measurement Mode", "0"); }
void SetWizardMeasurementMode(int32_t value) { writeLong("Measurement Mode", value); }
bool GetAddComments() { return readBool("Add Comments", "True"); }
void SetAddComments(bool value) { writeBool("Add Comments", value); }
bool GetSkipIntro() { return readBool("Skip Intro", "False"); }
void SetSkipIntro(bool value) { writeBool("Skip Intro", value); }
bool GetShowComplete() { return readBool("Show Complete", "True"); }
void SetShowComplete(bool value) { writeBool("Show Complete", value); }

} // namespace finalmeasurement
