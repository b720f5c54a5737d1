/*
 * Turns setting values into display texts. Most public functions pass a base id and a value
 * through plain() to GetCachedText, which looks in the family's own cache before asking
 * LoadResText for the language text. The two bit-set functions build their ids bit by bit, and the
 * number functions hand their value to the units formatter. Texts once cached outlive a change of
 * language or display mode, so ReleaseEnumTextCaches must run before new ones can appear.
 */
#include "modEnumTexts.h"

#include "CorvanaError.h"
#include "modUnits.h"
#include "modLanguage.h"

#include <array>
#include <cmath>
#include <limits>

namespace modUtility {

namespace {

// kFamilies must stay last: it is the size of g_caches.
enum Family {
    fInterpolation, fDetectors, fBoolean, fAttenuation, fPreamp, fPreselector, fTuneToMarker, fStepMode,
    fFreqList, fMarker, fTriggerMode, fXAxisType, fTransducerType, fBitList, fSearchMode, fDemodulation,
    fRemoteMethod, fPeakList, fYAxisMode, kFamilies
};

// Entries are keyed by value, not by text id, so families that share a value such as 1 need
// separate caches.
std::array<std::unique_ptr<colListItems>, kFamilies> g_caches;

// Creates the family's cache on first use, and again after ReleaseEnumTextCaches.
colListItems& cache(Family f)
{
    if (!g_caches[f])
        g_caches[f] = std::make_unique<colListItems>();
    return *g_caches[f];
}

[[noreturn]] void overflow()
{
    throw corvana::CorvanaError(6, QStringLiteral("Overflow"), QStringLiteral("modUtility.EnumTexts"));
}

// Adds in 64 bits so that a sum outside the 32-bit range is seen and raises error 6 instead of
// wrapping.
int32_t textId(int64_t base, int64_t value)
{
    const int64_t id = base + value;
    if (id > std::numeric_limits<int32_t>::max() || id < std::numeric_limits<int32_t>::min())
        overflow();
    return static_cast<int32_t>(id);
}

QString plain(Family f, int32_t base, int32_t value)
{
    const int32_t id = textId(base, value);
    return GetCachedText(cache(f), id, value);
}

QString format(double value, int precision, const QString& unit)
{
    return CreateUnitsFormatter()->FormatValue(value, precision, unit, false);
}

QString GetBitText(int32_t bit)
{
    // Finds the bit's position by logarithm; lround absorbs the floating-point error. Bit 16 gives
    // 4, so text 15404, and being above 8 it gets "/ " in front.
    const int n = static_cast<int>(std::lround(std::log(static_cast<double>(bit)) / std::log(2.0)));
    const QString text = GetCachedText(cache(fBitList), 15400 + n, bit);
    return bit > 8 ? QStringLiteral("/ ") + text : text;
}

} // namespace

QString GetCachedText(colListItems& items, int32_t id, int32_t value)
{
    const QString key = QString::number(value);
    QString text;
    if (const clsListItem* item = items.Item(key))
        text = item->DisplayValue();
    if (text.isEmpty()) {
        try {
            // Loaded without the missing-entry text, so the cache never holds that and the message
            // below can name the value too.
            const QString loaded = LoadResText(id, {}, false);
            text = items.Add(loaded, key)->DisplayValue();
        } catch (const std::exception&) {
            // Already cached (as an empty text): it is never replaced.
        }
    }
    if (text.isEmpty())
        text = QStringLiteral("Missing language file entry ( Resource ID:%1, Value:%2 )").arg(id).arg(value);
    return text;
}

QString GetInterpolationText(int32_t value) { return plain(fInterpolation, 15060, value); }
QString GetPreampText(int32_t value) { return plain(fPreamp, 15181, value); }
QString GetPreselectorText(int32_t value) { return plain(fPreselector, 15190, value); }
QString GetTuneToMarkerModeText(int32_t value) { return plain(fTuneToMarker, 15200, value); }
QString GetStepModeText(int32_t value) { return plain(fStepMode, 15211, value); }
QString GetFreqListEnumText(int32_t value) { return plain(fFreqList, 15239, value); }
QString GetMarkerEnumText(int32_t value) { return plain(fMarker, 15269, value); }
QString GetTriggerModeText(int32_t value) { return plain(fTriggerMode, 15300, value); }
QString GetXAxisTypeText(int32_t value) { return plain(fXAxisType, 15330, value); }
QString GetTransducerTypeText(int32_t value) { return plain(fTransducerType, 15350, value); }
QString GetSearchModeText(int32_t value) { return plain(fSearchMode, 15480, value); }
QString GetDemodulationText(int32_t value) { return plain(fDemodulation, 15500, value); }
QString GetRemoteMethodText(int32_t value) { return plain(fRemoteMethod, 15530, value); }
QString GetPeakListEnumText(int32_t value) { return plain(fPeakList, 15589, value); }

QString GetBooleanText(bool value)
{
    // True counts as -1, which puts its text (15150) just below that of False (15151).
    return plain(fBoolean, 15151, value ? -1 : 0);
}

QString GetYAxisModeText(int32_t value)
{
    return plain(fYAxisMode, 15805, value).remove(QLatin1Char('&'));
}

// Detectors 5 has bits 0 and 2 set and joins texts 15080 and 15082. Bits above 9 are ignored, and
// 0 gives an empty text.
QString GetDetectorsText(int32_t detectors)
{
    QString text;
    for (int n = 0; n <= 9; ++n) {
        const int32_t b = int32_t(1) << n;
        if (detectors & b) {
            if (!text.isEmpty())
                text += QStringLiteral(" + ");
            text += GetCachedText(cache(fDetectors), 15080 + n, b);
        }
    }
    return text;
}

QString GetBitListText(int32_t bits)
{
    QString text;
    // Stops at 30 because bit 31 is the sign bit, whose negative value has no logarithm for
    // GetBitText.
    for (int n = 0; n <= 30; ++n) {
        const int32_t b = int32_t(1) << n;
        if (bits & b)
            text += QLatin1Char(' ') + GetBitText(b);
    }
    // Drops the blank that the loop puts before the first text.
    return text.mid(1);
}

QString GetAttenuationText(double value)
{
    if (value < 0) {
        const double v = std::nearbyint(value);  // halves to even
        // Checked before the cast, since converting a double outside the int32_t range is
        // undefined. A value of -2.5 rounds to -2 and takes text 15169.
        if (v < std::numeric_limits<int32_t>::min())
            overflow();
        const auto whole = static_cast<int32_t>(v);
        return GetCachedText(cache(fAttenuation), textId(15171, whole), whole);
    }
    return format(value, 0, QStringLiteral("dB"));
}

QString GetBandwidthText(double hertz)
{
    // The sign only selects the suffix; the size is formatted without it. Zero counts as 6dB.
    const QString suffix = hertz >= 0 ? QStringLiteral(" (6dB)") : QStringLiteral(" (3dB)");
    return format(std::fabs(hertz), 0, QStringLiteral("Hz")) + suffix;
}

QString GetMeasTimeText(double seconds)
{
    // "Auto" fills %1% in text 12987; it is not a fallback for a missing text.
    if (seconds == -1.0)
        return LoadResText(12987, QStringLiteral("Auto"), false);
    return format(seconds, 3, QStringLiteral("s"));
}

QString GetUnitText(int32_t unitCode)
{
    return CreateUnitsFormatter()->UnitName(unitCode);
}

void ReleaseEnumTextCaches()
{
    for (auto& c : g_caches)
        c.reset();
}

} // namespace modUtility
