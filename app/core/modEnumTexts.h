#pragma once
// Display texts of enumerated measurement settings.  A plain family forms
// the text id as its base plus the value and keeps each text it found in a
// cache of its own; the bit-set families join the texts of the set bits; the
// number families go through the units formatter.
#include "colListItems.h"

#include <QString>
#include <cstdint>

namespace modUtility {

// The cached text of `value` in `cache`, loaded by `id` when not cached yet;
// the missing-entry text (not cached) when the language has none.
QString GetCachedText(colListItems& cache, int32_t id, int32_t value);

QString GetInterpolationText(int32_t value);     // 15060 + value
QString GetDetectorsText(int32_t detectors);     // bits 0-9, 15080 + bit, joined by " + "
QString GetBooleanText(bool value);              // True 15150, False 15151
QString GetAttenuationText(double value);        // < 0: 15171 + value; else "dB" formatted
QString GetPreampText(int32_t value);            // 15181 + value
QString GetPreselectorText(int32_t value);       // 15190 + value
QString GetTuneToMarkerModeText(int32_t value);  // 15200 + value
QString GetStepModeText(int32_t value);          // 15211 + value
QString GetFreqListEnumText(int32_t value);      // 15239 + value
QString GetMarkerEnumText(int32_t value);        // 15269 + value
QString GetTriggerModeText(int32_t value);       // 15300 + value
QString GetXAxisTypeText(int32_t value);         // 15330 + value
QString GetTransducerTypeText(int32_t value);    // 15350 + value
QString GetBitListText(int32_t bits);            // bits 0-30, 15400 + bit, "/ " before bits 4 and up
QString GetSearchModeText(int32_t value);        // 15480 + value
QString GetDemodulationText(int32_t value);      // 15500 + value
QString GetRemoteMethodText(int32_t value);      // 15530 + value
QString GetPeakListEnumText(int32_t value);      // 15589 + value
QString GetYAxisModeText(int32_t value);         // 15805 + value, without "&"
QString GetBandwidthText(double hertz);          // |value| in Hz + " (6dB)" / " (3dB)" when negative
QString GetMeasTimeText(double seconds);         // -1: text 12987 with "Auto"; else in s
QString GetUnitText(int32_t unitCode);           // the formatter's unit name

// Drops every cache (shut-down).
void ReleaseEnumTextCaches();

} // namespace modUtility
