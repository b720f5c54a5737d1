#pragma once
// One tuner reading of the final measurement wizard: a frequency held within
// the measurement's range, the levels of the prescan and the final detector
// and a description.  -1000 is the level of no reading.
#include <QString>

class clsTunerData {
public:
    static constexpr double kNoReading = -1000.0;

    double Frequency() const { return m_frequency; }
    // Clamped to the limits; until SetFrequencyLimits both limits are 0.
    void setFrequency(double hz);
    double FinalDetectorLevel() const { return m_finalLevel; }
    void setFinalDetectorLevel(double level) { m_finalLevel = level; }
    double PrescanDetectorLevel() const { return m_prescanLevel; }
    void setPrescanDetectorLevel(double level) { m_prescanLevel = level; }
    const QString& Description() const { return m_description; }
    void setDescription(const QString& text) { m_description = text; }
    // Stores the limits only: a frequency already held stays as it is.
    void SetFrequencyLimits(double lower, double upper);

private:
    QString m_description;
    double m_prescanLevel = 0;
    double m_finalLevel = 0;
    double m_frequency = 0;
    double m_lower = 0;
    double m_upper = 0;
};
