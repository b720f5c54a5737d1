#pragma once
#include "CvTypes.h"

namespace cvdata {

// The units formatter: numbers with units to text and back.
//
// FormatValue(value, precision, unit, flag):
//  - prefixable units ("Hz", "s", "V", "A", "W", "m", "cm" ...) are scaled to
//    an SI prefix (p n µ m - k M G T); "s" uses m/µ/n only below 1 s;
//  - precision: for "Hz" and "s" the most decimals shown after scaling, trailing
//    zeros dropped (9 and 10 give the full resolution of a frequency); for every
//    other unit the fixed number of decimals (levels: 2, dB values: 1);
//  - flag True marks a level in a dB unit: a sign is always kept and no prefix
//    is applied; flag False formats plainly.  The callers pass 0, -1, True and
//    False; any non-zero value counts as True.
//  - a unit text with a prefix ("MHz", "ms", "uV") shows a value given in the
//    base unit in that unit with `precision` decimals (2.5E6 with "MHz" and 3
//    gives "2.500 MHz"); ParseValue with such a unit text answers in it;
//  - the unit text "**PCT**" (a report's per cent request) gives "<value> %";
//  - an undefined value (>= 9E+99) or no number gives the empty text.
// Both call forms of the callers are served: the function form returns the
// text; the out-parameter form (precision by reference, result by reference)
// writes it.  One C++ form of each is declared below; the second is an alias.
class ICvUnits {
public:
    virtual ~ICvUnits() = default;

    virtual double UndefinedValue() const = 0;

    virtual QString FormatValue(double value, int32_t precision, const QString& unitText, bool flag) const = 0;
    void FormatValue(double value, int16_t& precision, const QString& unitText, bool flag, QString& result) const {
        result = FormatValue(value, int32_t(precision), unitText, flag);
    }

    // Text with or without unit and prefix, read in the given unit: "1.5 MHz"
    // with "Hz" gives 1.5E6, "150k" gives 150000, "10 uV", "10 µV" and "10 μV"
    // alike.  Both "." and the locale's decimal separator are accepted.  A
    // text that is no number gives UndefinedValue, never an exception.
    virtual double ParseValue(const QString& text, const QString& unitText) const = 0;

    // Unit name (as UnitName gives it, "dBµV", "dBuV" ...) to code; 0 when unknown.
    virtual int32_t UnitCode(const QString& unitName) const = 0;
    // Code to name; the empty text for an unknown code.  Honours MicroMode and
    // UnicodeMode for the micro sign.
    virtual QString UnitName(int32_t unitCode) const = 0;
    void UnitName(int32_t unitCode, QString& result) const { result = UnitName(unitCode); }

    // Rounds a value to `digits` significant digits (the callers pass 9).
    virtual double ConvertValue(double value, int32_t digits) const = 0;
    // Axis value of a frequency on a logarithmic axis: log10(f).
    virtual double AxisValue(double value) const = 0;

    // MicroMode True writes the micro prefix as a plain "u", else as the micro
    // sign U+00B5.  UnicodeMode (default True) tells whether the system shows
    // Unicode; every text the formatter writes is Latin-1, so it is kept and
    // reported but changes no output.  Reading accepts "u", U+00B5 and U+03BC.
    virtual bool MicroMode() const = 0;
    virtual void setMicroMode(bool on) = 0;
    virtual bool UnicodeMode() const = 0;
    virtual void setUnicodeMode(bool on) = 0;
};

// Unit codes of levels and factors (ICvScanSetup.Unit, ICvLimitLine.Unit ...).
namespace unit {
inline constexpr int32_t None = 0;
inline constexpr int32_t dB = 1;
inline constexpr int32_t dBuV = 2;
inline constexpr int32_t dBuV_m = 3;
inline constexpr int32_t dBuA = 4;
inline constexpr int32_t dBuA_m = 5;
inline constexpr int32_t dBpT = 6;
inline constexpr int32_t dBm = 7;
inline constexpr int32_t dB_m = 8;       // antenna factor
inline constexpr int32_t dBuV_MHz = 9;
inline constexpr int32_t dBuV_m_MHz = 10;
inline constexpr int32_t dBOhm = 11;     // current probe transfer impedance
inline constexpr int32_t Last = 11;
} // namespace unit

} // namespace cvdata
