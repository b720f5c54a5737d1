/*
 * Holds the wizard's decisions as free functions that keep no state between calls. Row search and
 * navigation work together: the search's result tells NextTarget whether to go on measuring or to
 * finish. Slider handling is a chain from mouse x to position to frequency step. Readings update a
 * current and a peak record, whose levels and frequencies become cell texts here.
 */
#include "WizardLogic.h"

#include "clsTunerData.h"

#include <Grid.h>
#include <ICvUnits.h>
#include <modValueText.h>

#include <algorithm>
#include <cmath>

namespace finalmeasurement {

bool FamilyForcesReceiverMode(const QString& family)
{
    for (const char* name : {"TAMO", "VALO", "KIV", "ZUJ"})
        if (family.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

long FindNextIncompleteEntry(corvana::IGrid& grid, bool selectRow)
{
    const long count = grid.ItemCount();
    long row = 1;
    for (; row <= count; ++row)
        if (grid.GetRowData(row).Text(3).isEmpty())
            break;
    // When no row has an empty column 3 the loop ends at count + 1, which marks "none"; an empty
    // grid ends here too, with row 1.
    if (row > grid.ItemCount())
        return 0;
    if (selectRow)
        grid.setRow(row);
    return row;
}

int16_t BackTarget(int16_t step)
{
    if (step == pgSelect)
        return pgIntro;
    if (step == pgComplete)
        return pgSelect;
    // Pages are numbered in order, so Result (4) leads to Tune (3). The intro has no page before
    // it and must not be passed in.
    return int16_t(step - 1);
}

int16_t NextTarget(int16_t step, int32_t configuration, bool entryFound)
{
    // Tuning leads to the result page whatever entryFound says, since the entry just tuned still
    // has to be measured.
    if (step == pgTune)
        return pgResult;
    const int16_t work = configuration == 0 ? int16_t(pgTune) : int16_t(pgResult);
    return entryFound ? work : int16_t(pgComplete);
}

double TunerStep(int position)
{
    if (position == 0)
        return 0;
    // Position 3 gives 100 Hz and -1 gives -1 Hz. Zero is handled above, as the formula would
    // yield 0.1 for it.
    const double step = std::pow(10.0, std::abs(position) - 1);
    return position < 0 ? -step : step;
}

int SliderPositionFromX(double x, double width)
{
    // A slider narrower than ten twips has no scale to map onto: keep it
    // from dividing by zero.
    const double w = std::max(1.0, modUtility::RoundHalfEven(width / 10.0));
    // Width 3000 gives w = 300: x = 1500 becomes 5 - 5 = 0, and x = 450 becomes 1.5, rounded to 2,
    // so -3. A drag past either end is held by the clamp.
    const double q = modUtility::RoundHalfEven(x / w) - 5.0;
    return int(std::clamp(q, -5.0, 5.0));
}

// The current frequency must be set before this call, because a raise copies it into the peak.
bool ApplyTuningReadings(const QVariant& readings, clsTunerData& peak, clsTunerData& current)
{
    if (!readings.isValid() || readings.isNull())
        return false;
    const QVariantList r = readings.toList();
    if (r.size() < 2)
        return false;
    bool changed = false;
    current.setPrescanDetectorLevel(r.at(1).toDouble());
    if (current.PrescanDetectorLevel() > peak.PrescanDetectorLevel()) {
        peak.setPrescanDetectorLevel(current.PrescanDetectorLevel());
        peak.setFrequency(current.Frequency());
        changed = true;
    }
    // True from three elements on, so element 2 exists. Without it the final level keeps its
    // earlier value.
    if (r.size() - 1 > 1) {
        current.setFinalDetectorLevel(r.at(2).toDouble());
        if (current.FinalDetectorLevel() > peak.FinalDetectorLevel()) {
            peak.setFinalDetectorLevel(current.FinalDetectorLevel());
            peak.setFrequency(current.Frequency());
            changed = true;
        }
    }
    return changed;
}

QString TunerLevelText(const cvdata::ICvUnits& units, double level, const QString& levelUnit)
{
    // An exact comparison works because the marker is a stored constant, not a computed value.
    if (level == clsTunerData::kNoReading)
        return {};
    return units.FormatValue(level, 2, levelUnit, true);
}

QString FrequencyText(const cvdata::ICvUnits& units, double hz)
{
    if (hz == units.UndefinedValue())
        return {};
    return units.FormatValue(units.ConvertValue(hz, 9), 9, QStringLiteral("Hz"), false);
}

} // namespace finalmeasurement
