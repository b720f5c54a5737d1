/*
 * Clamps each new frequency to the limits; changed limits apply only from the next setFrequency.
 */
#include "clsTunerData.h"

void clsTunerData::setFrequency(double hz)
{
    if (hz < m_lower)
        m_frequency = m_lower;
    else if (hz > m_upper)
        m_frequency = m_upper;
    else
        m_frequency = hz;
}

void clsTunerData::SetFrequencyLimits(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
}
