#pragma once
// The merge's texts from the application core: the enum texts, text 12987
// and the failure messages of the current language, and the system date.
#include "IReportTexts.h"

namespace reports {

class CoreReportTexts : public IReportTexts {
public:
    QString AttenuationText(double value) const override;
    QString BandwidthText(double value) const override;
    QString PreampText(int32_t value) const override;
    QString PreselectorText(int32_t value) const override;
    QString StepModeText(int32_t value) const override;
    QString DetectorsText(int32_t bits) const override;
    QString AutoMeasTimeText() const override;
    QString Message(int32_t id, const QStringList& parameters) const override;
    QDate Today() const override;
};

} // namespace reports
