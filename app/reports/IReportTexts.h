#pragma once
// What the template merge needs besides the data source and the units
// formatter: the display texts of the enumerated scan settings, the texts of
// its own failures, and today's date.  The program passes CoreReportTexts
// (the application core's texts); tests and the fuzz target pass their own.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace reports {

// Text ids of the merge's failures.
enum ReportMessage : int32_t {
    msgTemplateUnreadable = 12442, // %1% the template's path
    msgMergeFailed = 12443,        // %1% the placeholder, %2% the reason
    msgIndexNotNumber = 12444,     // %1% the value
    msgParameterWithoutValue = 12445, // %1% the parameter key
    msgConditionNotBoolean = 12446,   // %1% the condition, %2% what it gave
    msgValueNotNumber = 12447,     // %1% the value, %2% the key
    msgValueNull = 12448,          // %1% the key
    msgValueOutOfRange = 12449,    // %1% the value, %2% the key
    msgNestedTooDeeply = 12450,
    msgReportTooLarge = 12451,
};

class IReportTexts {
public:
    virtual ~IReportTexts() = default;
    virtual QString AttenuationText(double value) const = 0;
    virtual QString BandwidthText(double value) const = 0;
    virtual QString PreampText(int32_t value) const = 0;
    virtual QString PreselectorText(int32_t value) const = 0;
    virtual QString StepModeText(int32_t value) const = 0;
    virtual QString DetectorsText(int32_t bits) const = 0;
    // The measurement time's automatic value (text 12987).
    virtual QString AutoMeasTimeText() const = 0;
    // A text of ReportMessage with its parameters (each kept whole).
    virtual QString Message(int32_t id, const QStringList& parameters) const = 0;
    virtual QDate Today() const = 0;
};

} // namespace reports
