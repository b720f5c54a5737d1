/*
 * Compares two scan setups value by value and tells the differences in one information box. A
 * single Report object travels through the trace, range and setup comparisons, which append their
 * lines to its text in that order. Each comparison runs as a guarded step, so an exception costs
 * at most the item at hand and not the rest of the report. Rows are matched by their 1-based
 * position, driven by the new setup, so a row that only the old setup has yields no line. The box
 * and then the new setup's data errors come last, after all text is collected.
 */
#include "modScanSetupCompare.h"

#include "MessageBoxService.h"
#include "modDataErrors.h"
#include "modDocTypes.h"
#include "modEnumTexts.h"
#include "modLanguage.h"
#include "modUnits.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace modUtility {

namespace {

using cvdata::CvPtr;
using cvdata::ICvRange;
using cvdata::ICvScanSetup;
using cvdata::ICvTraceSetup;

const QString kTraces = QStringLiteral("gexTraces");
const QString kRanges = QStringLiteral("gexMeasurement");

// Equal after rounding each to 15 significant digits.
bool sameTo15Digits(double a, double b)
{
    // The longest result, such as "-1.23456789012345e-300", has 22 characters, so 40 are ample. As
    // an example, 0.1 + 0.2 and 0.3 both print as 3.00000000000000e-01 and so count as equal,
    // although their bits differ.
    char x[40], y[40];
    std::snprintf(x, sizeof x, "%.14e", a);
    std::snprintf(y, sizeof y, "%.14e", b);
    return std::strtod(x, nullptr) == std::strtod(y, nullptr);
}

// Equal after rounding each to 12 decimal places.
bool sameTo12Places(double a, double b)
{
    // This limit is absolute, not relative to the size of the values: 1e-13 and 2e-13 both become
    // 0.000000000000 and count as equal, while sameTo15Digits would tell them apart.
    return QString::number(a, 'f', 12).toDouble() == QString::number(b, 'f', 12).toDouble();
}

// A template with its parameters put in one after the other, each into the
// first placeholder left of its number.  Values are put in as they are, so a
// "|" in a file or transducer name cannot shift the parameters.
QString fill(int32_t id, const QStringList& params)
{
    QString text = LoadResText(id, {}, false);
    // Parameters count from 1 in the template, so params[0] replaces "%1%". A number the template
    // lacks is skipped without an error, and its value then does not appear.
    for (qsizetype k = 0; k < params.size(); ++k) {
        const QString placeholder = QLatin1Char('%') + QString::number(k + 1) + QLatin1Char('%');
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0)
            text.replace(at, placeholder.size(), params[k]);
    }
    return text;
}

// Holds the report text together with the words of the line being built. The group, row and label
// stay set until overwritten, so a comparison has to set them before it calls rowLine.
class Report {
public:
    Report(const QString& controlName, int32_t row, int32_t column)
        : m_control(controlName), m_row(row), m_column(column)
    {
    }

    // Runs one step; a failure skips it and leaves what it would have set.
    template <class F>
    void step(F&& f)
    {
        // Steps may be nested: a failing inner step ends only itself and the outer one carries on
        // behind it. Whatever was assigned or appended before the exception stays.
        try {
            f();
        } catch (...) {
        }
    }

    cvdata::ICvUnits& units()
    {
        // Made on first use and kept for the whole report. Creation may throw, so call this from
        // inside a step; m_units then stays empty and the next call tries again.
        if (!m_units)
            m_units = CreateUnitsFormatter();
        return *m_units;
    }
    bool undefined(double v) { return v == units().UndefinedValue(); }
    // An undefined frequency becomes an empty text, so the marker value itself is never printed.
    QString hertz(double v) { return undefined(v) ? QString() : units().FormatValue(v, 10, QStringLiteral("Hz"), false); }

    bool leftOut(const QString& control) const { return m_control == control; }
    bool leftOut(const QString& grid, int32_t row, int32_t column) const
    {
        // All three must match, so an edit in row 2, column 1 silences that one cell while the
        // same column in row 3 is still reported.
        return m_control == grid && m_row == row && m_column == column;
    }

    void rowLine(const QString& oldText, const QString& newText)
    {
        text += fill(15020, {group, rowText, label, oldText, newText});
    }
    void setupLine(int32_t labelId, const QString& oldText, const QString& newText)
    {
        label = LoadResText(labelId, {}, false);
        text += fill(15022, {label, oldText, newText});
    }

    QString text;
    QString group, rowText, label;
    // Empty until a unit change is found. They are kept from one range to the next, which is
    // harmless because the units belong to the setups and not to a row.
    QString oldUnitName, newUnitName;

private:
    QString m_control;
    int32_t m_row, m_column;
    CvPtr<cvdata::ICvUnits> m_units;
};

// The old setup's value of an item, or none when the old setup lacks that
// row.  (A plain pair rather than std::optional: the value is always
// initialised, which also keeps the optimiser's uninitialised-use warnings quiet.)
template <class T>
struct OldValue {
    bool present = false;
    T value{};
    explicit operator bool() const { return present; }
    const T& operator*() const { return value; }
};

// A null row gives an absent value without calling the getter, so the getters can dereference
// freely.
template <class T, class Row, class Get>
OldValue<T> oldValue(const Row* row, Get get)
{
    return row ? OldValue<T>{true, get(*row)} : OldValue<T>{};
}

// One item of a trace or range: the new value, the old one when the old
// setup has that row, and whether the item counts as changed.
template <class T, class Same>
bool changed(const T& now, const OldValue<T>& before, Same same)
{
    // The order matters: an absent old value counts as changed at once, and `same` never sees the
    // default value that stands in for it.
    return !before || !same(*before, now);
}

// Goes through the rows of the new setup and reports both detectors and the limit line files of
// each.
void compareTraces(Report& r, ICvScanSetup& now, ICvScanSetup& before)
{
    r.step([&] { r.group = LoadResText(12933, {}, false); });
    // Stays 0 when the count cannot be read, so the loop below then does nothing.
    int32_t count = 0;
    r.step([&] { count = now.Traces()->Count(); });
    for (int32_t n = 1; n <= count; ++n) {
        r.rowText = QStringLiteral("Row ") + QString::number(n);
        CvPtr<ICvTraceSetup> t;
        CvPtr<ICvTraceSetup> o;
        r.step([&] { t = now.Traces()->Item(n); });
        if (!t)
            continue;
        // An old row that is missing or fails to load leaves `o` null, and the new row is then
        // reported with empty old texts. A missing new row, in contrast, ends the pass above.
        r.step([&] { o = before.Traces()->Item(n); });

        // The same getter reads both setups, so the two values cannot come from different
        // properties. The column is the grid column used to recognise the user's own edit.
        const auto detectorItem = [&](int32_t labelId, auto get, int32_t column) {
            r.step([&] {
                r.label = LoadResText(labelId, {}, false);
                const int32_t nv = get(*t);
                const auto ov = oldValue<int32_t>(o.get(), get);
                if (!changed(nv, ov, [](int32_t a, int32_t b) { return a == b; }) || r.leftOut(kTraces, n, column))
                    return;
                r.rowLine(ov ? GetDetectorsText(*ov) : QString(), GetDetectorsText(nv));
            });
        };
        detectorItem(12934, [](const ICvTraceSetup& x) { return x.Detector(); }, 1);
        detectorItem(12935, [](const ICvTraceSetup& x) { return x.FinalDetector(); }, 2);

        // Limit lines: files added to the trace are not reported, files
        // removed neither; the remaining positions are compared.
        r.step([&] {
            const auto newFiles = t->LimitLineFiles();
            const int32_t a = newFiles->Count();
            const auto oldFiles = o ? o->LimitLineFiles() : nullptr;
            const int32_t b = oldFiles ? oldFiles->Count() : 0;
            // With 1 old and 2 new files the whole list is skipped, position 1 included. A trace
            // that only the new setup has counts 0 old files, so its limit lines yield no lines
            // either.
            if (a > b)
                return;
            for (int32_t k = 1; k <= b; ++k) {
                r.step([&] {
                    // The label ids run on from the final detector's: position 1 loads 12936,
                    // position 2 loads 12937.
                    r.label = LoadResText(12935 + k, {}, false);
                    if (k > a)
                        return;
                    // The comparison uses the complete FileName, the report only its base name.
                    // The first two grid columns are the detectors, so limit line k sits in column
                    // k + 2.
                    const QString nf = newFiles->Item(k)->FileName();
                    const QString of = oldFiles->Item(k)->FileName();
                    if (nf != of && !r.leftOut(kTraces, n, k + 2))
                        r.rowLine(GetFileBaseName(of), GetFileBaseName(nf));
                });
            }
        });
    }
}

// Rounds to one decimal: 2.25 becomes 22.5, then 22, and prints as 2.2. The 'g' format with 15
// digits drops trailing zeros, so 2.0 prints as 2, and hides the binary remainder of values like
// 2.2.
QString percentText(double v)
{
    const double rounded = std::nearbyint(v * 10.0) / 10.0;  // ties to even
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(rounded, 'g', 15) + QStringLiteral(" %");
}

// Follows the same row scheme as compareTraces. Most cells go through `item`; the step and the
// reference level have their own blocks because their texts also depend on setup-wide values.
void compareRanges(Report& r, ICvScanSetup& now, ICvScanSetup& before)
{
    r.step([&] { r.group = LoadResText(12939, {}, false); });
    int32_t count = 0;
    r.step([&] { count = now.Ranges()->Count(); });
    for (int32_t n = 1; n <= count; ++n) {
        r.rowText = QStringLiteral("Row ") + QString::number(n);
        CvPtr<ICvRange> nr;
        CvPtr<ICvRange> orr;
        r.step([&] { nr = now.Ranges()->Item(n); });
        if (!nr)
            continue;
        r.step([&] { orr = before.Ranges()->Item(n); });

        // One item: label, values, comparison, texts, line.
        const auto item = [&](auto labelOf, auto get, auto same, auto text, int32_t column, auto extra) {
            // The condition and the label id are passed as functions and called in here because
            // both may read a setup: an exception from that read then skips only this item.
            r.step([&] {
                if (!extra())
                    return;
                r.label = LoadResText(labelOf(), {}, false);
                const auto nv = get(*nr);
                using V = std::remove_cv_t<decltype(nv)>;
                // V is the getter's own result type without const, so one lambda serves both the
                // integer and the floating-point columns.
                const auto ov = oldValue<V>(orr.get(), get);
                if (!changed(nv, ov, same) || r.leftOut(kRanges, n, column))
                    return;
                r.rowLine(ov ? text(*ov) : QString(), text(nv));
            });
        };
        const auto always = [] { return true; };
        // The old setup's mode decides. When the mode has just changed from 0 to 1, the sweep
        // items are therefore left out for that comparison.
        const auto sweepMode = [&] { return before.MeasurementMode() == 1; };
        const auto id = [](int32_t v) { return [v] { return v; }; };
        const auto eqLong = [](int32_t a, int32_t b) { return a == b; };
        const auto eq15 = [](double a, double b) { return sameTo15Digits(a, b); };
        const auto hz = [&](double v) { return r.hertz(v); };
        const auto decimal = [](int32_t v) { return QString::number(v); };

        item(id(12940), [](const ICvRange& x) { return x.StartFrequency(); }, eq15, hz, 1, always);
        item(id(12941), [](const ICvRange& x) { return x.StopFrequency(); }, eq15, hz, 2, always);

        // The step: in percent for the logarithmic step mode, else in Hz.
        r.step([&] {
            r.label = LoadResText(12942, {}, false);
            const bool oldLog = before.StepMode() == 1;
            const bool newLog = now.StepMode() == 1;
            const auto value = [](const ICvRange& x, bool log) { return log ? x.StepPercent() : x.StepFrequency(); };
            const auto text = [&](double v, bool log) {
                return r.undefined(v) ? QString() : log ? percentText(v) : r.hertz(v);
            };
            const double nv = value(*nr, newLog);
            const auto ov = oldValue<double>(orr.get(), [&](const ICvRange& x) { return value(x, oldLog); });
            // A change of mode alone is enough: 4 percent turning into 4 Hz has equal numbers but
            // another meaning. Each side is read and printed in its own setup's mode.
            const bool due = !ov || !sameTo15Digits(*ov, nv) || oldLog != newLog;
            if (!due || r.leftOut(kRanges, n, 3))
                return;
            r.rowLine(ov ? text(*ov, oldLog) : QString(), text(nv, newLog));
        });

        item(id(12943), [](const ICvRange& x) { return x.ResolutionBandwidth(); }, eqLong,
             [](int32_t v) { return GetBandwidthText(v); }, 4, always);
        // The label follows the new setup's measurement mode, 12944 for mode 0 and 12979
        // otherwise, and is also used for the old value on the same line.
        item([&] { return now.MeasurementMode() == 0 ? 12944 : 12979; },
             [](const ICvRange& x) { return x.MeasurementTime(); },
             [](double a, double b) { return sameTo12Places(a, b); },
             [&](double v) { return r.undefined(v) ? QString() : GetMeasTimeText(v); }, 5, always);
        item(id(12945), [](const ICvRange& x) { return x.RfAttenuation(); }, eqLong,
             [](int32_t v) { return GetAttenuationText(v); }, 6, always);
        item(id(12947), [](const ICvRange& x) { return x.Preamp(); }, eqLong,
             [](int32_t v) { return GetPreampText(v); }, 7, always);
        item(id(12989), [](const ICvRange& x) { return x.Input(); }, eqLong, decimal, 8, always);
        // Shares column 3 with the step above, so an edit in that column leaves out both items of
        // the row.
        item(id(12980), [](const ICvRange& x) { return x.SweepPoints(); }, eqLong, decimal, 3, sweepMode);
        item(id(12981), [](const ICvRange& x) { return x.Preselector(); }, eqLong,
             [](int32_t v) { return GetPreselectorText(v); }, 9, sweepMode);

        // The reference level carries unit names only when the unit changed.
        r.step([&] {
            if (!sweepMode())
                return;
            r.label = LoadResText(12982, {}, false);
            const double nv = nr->RefLevel();
            const auto ov = oldValue<double>(orr.get(), [](const ICvRange& x) { return x.RefLevel(); });
            // Compared exactly, without rounding. An unchanged number ends the block here, so a
            // change of unit alone adds no reference level line.
            if (ov && *ov == nv)
                return;
            // A step of its own: if a unit cannot be read, the reference level line is still
            // written with the names known so far.
            r.step([&] {
                // A fixed unit of 0 means that Unit() applies on that side. With old Unit() 2 and
                // a new fixed unit 3 the names of 2 and 3 are set; had the old Unit() been 3
                // already, both names would stay as they are.
                const int32_t oF = before.FixedUnitText(), nF = now.FixedUnitText();
                if (oF == 0 && nF != 0) {
                    const int32_t oU = before.Unit();
                    if (oU != nF) {
                        r.oldUnitName = GetUnitText(oU);
                        r.newUnitName = GetUnitText(nF);
                    }
                } else if (oF != 0 && nF == 0) {
                    const int32_t nU = now.Unit();
                    if (oF != nU) {
                        r.oldUnitName = GetUnitText(oF);
                        r.newUnitName = GetUnitText(nU);
                    }
                } else if (oF != nF) {
                    r.oldUnitName = GetUnitText(oF);
                    r.newUnitName = GetUnitText(nF);
                } else {
                    const int32_t oU = before.Unit(), nU = now.Unit();
                    if (oU != nU) {
                        r.oldUnitName = GetUnitText(oU);
                        r.newUnitName = GetUnitText(nU);
                    }
                }
            });
            if (r.leftOut(kRanges, n, 10))
                return;
            const QString oldText = ov ? r.units().FormatValue(*ov, 0, r.oldUnitName, false) : QString();
            r.rowLine(oldText, r.units().FormatValue(nv, 0, r.newUnitName, false));
        });
    }
}

// Compares the values that exist once per setup. Here the control name alone identifies the user's
// edit, so row and column play no part.
void compareSetup(Report& r, ICvScanSetup& now, ICvScanSetup& before)
{
    const auto item = [&](int32_t labelId, auto get, auto same, auto text, const QString& control) {
        r.step([&] {
            const auto nv = get(now);
            const auto ov = get(before);
            if (same(ov, nv) || r.leftOut(control))
                return;
            r.setupLine(labelId, text(ov), text(nv));
        });
    };
    // Exact equality, also for the floating-point times and Y limits; the rounding used for the
    // ranges does not apply here.
    const auto eq = [](auto a, auto b) { return a == b; };
    const auto boolText = [](bool v) { return GetBooleanText(v); };
    const auto dB = [&](double v) { return r.units().FormatValue(v, 1, QStringLiteral("dB"), false); };

    item(12948, [](const ICvScanSetup& s) { return s.FinalMeasurementTime(); }, eq,
         [&](double v) { return r.units().FormatValue(v, 0, QStringLiteral("s"), false); },
         QStringLiteral("txtFinalMTime"));
    item(12949, [](const ICvScanSetup& s) { return s.StepMode(); }, eq, [](int32_t v) { return GetStepModeText(v); },
         QStringLiteral("cmbStepMode"));
    item(12951, [](const ICvScanSetup& s) { return s.MinAttenuation10dB(); }, eq, boolText, QStringLiteral("chkDbMin"));
    item(12952, [](const ICvScanSetup& s) { return s.AutoResolutionBandwidth(); }, eq, boolText,
         QStringLiteral("chkAutoResBW"));
    item(12953, [](const ICvScanSetup& s) { return s.ProtectiveAttenuation(); }, eq,
         [](int32_t v) { return GetAttenuationText(v); }, QStringLiteral("cmbProtectAttenuate"));
    item(12954, [](const ICvScanSetup& s) { return s.TriggerMode(); }, eq,
         [](int32_t v) { return GetTriggerModeText(v); }, QStringLiteral("cmbTriggerMode"));
    item(12956, [](const ICvScanSetup& s) { return s.XAxisType(); }, eq,
         [](int32_t v) { return GetXAxisTypeText(v); }, QStringLiteral("cmbXAxisType"));
    item(12957, [](const ICvScanSetup& s) { return s.YMinimum(); }, eq, dB, QStringLiteral("txtYMin"));
    item(12958, [](const ICvScanSetup& s) { return s.YMaximum(); }, eq, dB, QStringLiteral("txtYMax"));

    // The unit: a unit a transducer fixes is always told; a plain change of
    // the unit only when the user did not make it.
    r.step([&] {
        // Works out the unit in effect on each side, as for the reference level. A transducer that
        // fixes the unit already in use, say fixed unit 5 with Unit() 5 before, changes nothing
        // for the user and adds no line.
        const int32_t oF = before.FixedUnitText(), nF = now.FixedUnitText();
        const auto fixed = [&](int32_t from, int32_t to) {
            r.text += fill(15023, {GetUnitText(from), GetUnitText(to)});
        };
        if (oF == 0 && nF != 0) {
            if (before.Unit() != nF)
                fixed(before.Unit(), nF);
        } else if (oF != 0 && nF == 0) {
            if (oF != now.Unit())
                fixed(oF, now.Unit());
        } else if (oF != nF) {
            fixed(oF, nF);
        } else if (before.Unit() != now.Unit() && !r.leftOut(QStringLiteral("cmbUnit"))) {
            r.setupLine(12959, GetUnitText(before.Unit()), GetUnitText(now.Unit()));
        }
    });

    item(12961, [](const ICvScanSetup& s) { return s.TransducerType(); }, eq,
         [](int32_t v) { return GetTransducerTypeText(v); }, QStringLiteral("cmbTransType"));
    item(12974, [](const ICvScanSetup& s) { return s.TransducerName(); }, eq, [](const QString& v) { return v; },
         QStringLiteral("txtTransFact"));
}

} // namespace

// Does nothing without a new setup. Without an old one it can still report surplus ranges and show
// the data errors.
void CompareScanSetups(const QString& title, const CvPtr<ICvScanSetup>& newSetup,
                       const CvPtr<ICvScanSetup>& oldSetup, const QString& controlName, int32_t row, int32_t column,
                       QString* reported)
{
    if (!newSetup)
        return;
    Report r(controlName, row, column);
    r.step([&] {
        const auto ranges = newSetup->Ranges();
        // Runs before the comparisons so that this notice heads the text. With a Count of 12 and
        // an EntryCount of 10, the message names 10.
        if (ranges->Count() > ranges->EntryCount())
            r.text += fill(12988, {QString::number(ranges->EntryCount())});
    });
    if (oldSetup) {
        compareTraces(r, *newSetup, *oldSetup);
        r.step([&] {
            const int32_t nv = newSetup->MeasurementMode();
            const int32_t ov = oldSetup->MeasurementMode();
            if (nv == ov || r.leftOut(QStringLiteral("cmbMeasurementMode")))
                return;
            const auto modeText = [](int32_t mode) { return LoadResText(mode == 0 ? 12984 : 12985, {}, false); };
            r.setupLine(12983, modeText(ov), modeText(nv));
        });
        compareRanges(r, *newSetup, *oldSetup);
        compareSetup(r, *newSetup, *oldSetup);
    }
    r.step([&] {
        // An empty report leaves *reported untouched, so the same differences coming back after a
        // run without any are still treated as already told.
        if (r.text.isEmpty() || (reported && *reported == r.text))
            return;
        // Stored before the box opens, so the text counts as told even if showing it fails.
        if (reported)
            *reported = r.text;
        corvana::MsgBox(fill(12977, {r.text}), corvana::vbOKOnly | corvana::vbInformation, title);
    });
    // A separate step, so the data errors are shown even when there was nothing to report or the
    // box above failed.
    r.step([&] { ShowDataErrors(title, *newSetup); });
}

} // namespace modUtility
