#pragma once
// The wizard's rules that need no window: the receiver family forcing, the
// search for the next unmeasured peak-list row, the navigation targets, the
// jog slider's mapping and the peak hold of the tuning readings.
#include <QString>
#include <QVariant>
#include <cstdint>

class clsTunerData;
namespace corvana { class IGrid; }
namespace cvdata { class ICvUnits; }

namespace finalmeasurement {

// Pages of the wizard.
enum WizardPage : int16_t { pgIntro = 0, pgSelect = 1, pgConfigure = 2, pgTune = 3, pgResult = 4, pgComplete = 5 };
// Navigation buttons (cmdNav indexes).
enum NavButton : int16_t { navCancel = 1, navBack = 2, navNext = 3, navFinish = 4 };

// True when the family name contains "TAMO", "VALO", "KIV" or "ZUJ" (any
// case): the receiver measurement mode is forced; else the analyzer mode.
bool FamilyForcesReceiverMode(const QString& family);

// The first row (from 1) of the grid whose column 3 (the final result) is
// empty, 0 when there is none.  With selectRow the row becomes current.
long FindNextIncompleteEntry(corvana::IGrid& grid, bool selectRow);

// The page Back leads to from a page.
int16_t BackTarget(int16_t step);
// The page Next leads to from page 2, 3 or 4 once the work of the page is
// done: configuration 0 user assisted, 1 automatic; entryFound tells whether
// an entry is left to measure (mlngEntry not 0).
int16_t NextTarget(int16_t step, int32_t configuration, bool entryFound);

// Jog speed of a slider position: 0, or Sgn(p) * 10^(|p| - 1) Hz.
double TunerStep(int position);
// The slider position under a mouse x (twips, the slider's own coordinates)
// on a slider `width` twips wide: nearest(x / nearest(width / 10)) - 5, a
// half to the even neighbour, kept within -5..+5.
int SliderPositionFromX(double x, double width);

// Takes tuning readings (empty, or a list whose element 1 is the prescan
// and element 2, when present, the final-detector level) into the current
// reading and raises the peak hold where a level is strictly higher; the
// peak frequency follows the last raise.  True when the peak changed.
bool ApplyTuningReadings(const QVariant& readings, clsTunerData& peak, clsTunerData& current);

// A level cell of the tuning grid: empty for no reading (-1000).
QString TunerLevelText(const cvdata::ICvUnits& units, double level, const QString& levelUnit);
// A frequency cell: empty for the undefined value.
QString FrequencyText(const cvdata::ICvUnits& units, double hz);

} // namespace finalmeasurement
