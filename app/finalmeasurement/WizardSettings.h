#pragma once
// The settings of section "Final Measurement Wizard": one getter and one
// setter per key.  Whole numbers are stored as decimal text and read back
// as the leading number of the text, rounded; Booleans as "True"/"False",
// and a text that is no Boolean reads as False whatever the default.
#include <QString>
#include <cstdint>

namespace finalmeasurement {

inline const QString kWizardSection = QStringLiteral("Final Measurement Wizard");

// The readings of a stored text.  A number beyond the 32-bit range reads as 0.
int32_t LongOfSetting(const QString& text);
bool BooleanOfSetting(const QString& text);

int32_t GetWizardSelection();          // 0 all incomplete, 1 current only, 2 re-measure all
void SetWizardSelection(int32_t value);
int32_t GetWizardConfiguration();      // 0 user assisted, 1 automatic
void SetWizardConfiguration(int32_t value);
int32_t GetWizardMeasurementMode();    // 0 receiver, 1 analyzer
void SetWizardMeasurementMode(int32_t value);
bool GetAddComments();
void SetAddComments(bool value);
bool GetSkipIntro();
void SetSkipIntro(bool value);
bool GetShowComplete();
void SetShowComplete(bool value);

} // namespace finalmeasurement
