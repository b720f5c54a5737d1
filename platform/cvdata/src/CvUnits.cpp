// The units formatter.
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "CvInternal.h"

namespace cvdata::detail {
namespace {

const QChar kMicroSign(0x00B5);   // MICRO SIGN
const QChar kGreekMu(0x03BC);     // GREEK SMALL LETTER MU
const QChar kGreekCapitalMu(0x039C);   // what upper-casing makes of both

// Unit names by code, written with "u" for micro; the formatter swaps in the
// micro sign the modes ask for.
const char* const kUnitNames[] = {
    "", "dB", "dBuV", "dBuV/m", "dBuA", "dBuA/m", "dBpT", "dBm", "dB/m", "dBuV/MHz", "dBuV/m/MHz", "dBOhm",
};
static_assert(sizeof(kUnitNames) / sizeof(kUnitNames[0]) == unit::Last + 1);

// Base units that take SI prefixes.
bool isPrefixable(const QString& u) {
    return u == u"Hz" || u == u"s" || u == u"V" || u == u"A" || u == u"W";
}

// Micro written any of the three ways becomes "u".
QString normaliseMicro(QString s) {
    s.replace(kMicroSign, QLatin1Char('u'));
    s.replace(kGreekMu, QLatin1Char('u'));
    s.replace(kGreekCapitalMu, QLatin1Char('u'));
    return s;
}

struct Prefix {
    QChar symbol;   // as written on output ('u' = micro)
    double factor;
};
const Prefix kPrefixes[] = {
    {QChar('p'), 1e-12}, {QChar('n'), 1e-9}, {QChar('u'), 1e-6}, {QChar('m'), 1e-3},
    {QChar(), 1.0},      {QChar('k'), 1e3},  {QChar('M'), 1e6},  {QChar('G'), 1e9}, {QChar('T'), 1e12},
};

// The factor of a prefix letter as typed, for a given base unit.  Frequency
// texts arrive upper-cased and time texts lower-cased, so for "Hz" both m and
// M mean mega and for "s" both mean milli (nobody types millihertz or
// megaseconds).
double prefixFactor(QChar c, const QString& base, bool* ok) {
    *ok = true;
    switch (c.unicode()) {
    case 'p': return 1e-12;
    case 'n': case 'N': return 1e-9;
    case 'u': case 'U': case 0x00B5: case 0x03BC: case 0x039C: return 1e-6;
    case 'm': return base == u"Hz" ? 1e6 : 1e-3;
    case 'M': return base == u"s" ? 1e-3 : 1e6;
    case 'k': case 'K': return 1e3;
    case 'g': case 'G': return 1e9;
    case 'T': return 1e12;
    default: *ok = false; return 1.0;
    }
}

QString trimZeros(QString s, QChar point) {
    if (!s.contains(point)) return s;
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(point)) s.chop(1);
    return s;
}

class CvUnits final : public ICvUnits {
public:
    double UndefinedValue() const override { return kUndefinedValue; }

    QString FormatValue(double value, int32_t precision, const QString& unitText, bool flag) const override {
        if (IsUndefined(value) || !std::isfinite(value)) return {};
        const QChar point = QLocale().decimalPoint().at(0);
        precision = std::clamp(precision, 0, 15);
        // A report's "siunit" value PCT asks for a per cent sign.
        if (unitText == u"**PCT**") return formatPlain(value, precision, QStringLiteral("%"), point);
        const QString unitShown = spell(unitText);
        auto fixed = [&](double v, int dec) {
            QString s = QString::number(v, 'f', dec);
            if (point != QLatin1Char('.')) s.replace(QLatin1Char('.'), point);
            if (s.startsWith(QLatin1Char('-')) && QString(s).replace(point, QLatin1Char('.')).toDouble() == 0)
                s.remove(0, 1);   // no "-0.00"
            return s;
        };
        auto join = [](const QString& number, const QString& unitPart) {
            return unitPart.isEmpty() ? number : number + QLatin1Char(' ') + unitPart;
        };
        const QString base = normaliseMicro(unitText);
        if (!flag && isPrefixable(base)) {
            // Best prefix for the magnitude; times never go above s.
            const double mag = std::fabs(value);
            const Prefix* best = &kPrefixes[4];
            if (mag > 0) {
                for (const Prefix& p : kPrefixes) {
                    if (base == u"s" && p.factor > 1.0) break;
                    if (base == u"Hz" && p.factor < 1.0) continue;
                    if (mag >= p.factor * 0.9999999999995) best = &p;
                }
                if (mag < best->factor) best = base == u"Hz" ? &kPrefixes[4] : &kPrefixes[0];
            }
            const double scaled = value / best->factor;
            const int intDigits = scaled == 0 ? 1 : std::max(1, int(std::floor(std::log10(std::fabs(scaled)))) + 1);
            const int dec = std::clamp(std::min(precision, 15 - intDigits), 0, 15);
            QString number = trimZeros(fixed(scaled, dec), point);
            QString prefix = best->symbol.isNull() ? QString() : QString(best->symbol);
            return join(number, spell(prefix + base));
        }
        if (!flag && base.size() >= 2 && isPrefixable(base.mid(1))) {
            bool ok = false;
            const double f = prefixFactor(base.at(0), base.mid(1) == u"Hz" ? QStringLiteral("V") : base.mid(1), &ok);
            if (ok) return join(fixed(value / f, precision), unitShown);
        }
        return join(fixed(value, precision), unitShown);
    }

    static QString formatPlain(double value, int32_t precision, const QString& unitText, QChar point) {
        QString s = QString::number(value, 'f', precision);
        if (point != QLatin1Char('.')) s.replace(QLatin1Char('.'), point);
        return s + QLatin1Char(' ') + unitText;
    }

    double ParseValue(const QString& text, const QString& unitText) const override {
        const QString t = text.trimmed();
        const QChar localPoint = QLocale().decimalPoint().at(0);
        int i = 0;
        const int n = int(t.size());
        QString number;
        if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) number += t[i++];
        int digits = 0;
        bool seenPoint = false;
        while (i < n) {
            const QChar c = t[i];
            if (c.isDigit() && c.unicode() < 128) { number += c; ++digits; ++i; }
            else if (!seenPoint && (c == QLatin1Char('.') || c == localPoint)) { number += QLatin1Char('.'); seenPoint = true; ++i; }
            else break;
        }
        if (digits == 0) return kUndefinedValue;
        // Exponent: e/E followed by an optional sign and at least one digit.
        if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
            int j = i + 1;
            QString exp = QStringLiteral("e");
            if (j < n && (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+'))) exp += t[j++];
            int expDigits = 0;
            while (j < n && t[j].isDigit() && t[j].unicode() < 128) { exp += t[j++]; ++expDigits; }
            if (expDigits > 0) { number += exp; i = j; }
        }
        bool ok = false;
        double v = number.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return kUndefinedValue;
        QString rest = t.mid(i).trimmed();
        if (rest.isEmpty()) return v;

        const QString unitN = normaliseMicro(unitText);
        const QString restN = normaliseMicro(rest);
        if (restN.compare(unitN, Qt::CaseInsensitive) == 0) return v;
        if (unitN.startsWith(QLatin1String("dB"), Qt::CaseInsensitive) || unitN.isEmpty() || unitN == u"%")
            return kUndefinedValue;   // no prefixes on levels, plain numbers or percent
        // The unit's own prefix ("MHz" as the unit text) is part of the unit.
        QString base = unitN;
        double unitFactor = 1.0;
        if (!isPrefixable(base) && base.size() >= 2 && isPrefixable(base.mid(1))) {
            bool pok = false;
            unitFactor = prefixFactor(base.at(0), QStringLiteral("V"), &pok);
            if (!pok) return kUndefinedValue;
            base = base.mid(1);
        }
        bool pok = false;
        const double f = prefixFactor(rest.at(0), base, &pok);
        if (!pok) return kUndefinedValue;
        const QString after = normaliseMicro(rest.mid(1)).trimmed();
        if (!after.isEmpty() && after.compare(base, Qt::CaseInsensitive) != 0) return kUndefinedValue;
        // A value beyond the range of a double is no readable value either.
        const double scaled = v * f / unitFactor;
        return std::isfinite(scaled) ? scaled : kUndefinedValue;
    }

    int32_t UnitCode(const QString& unitName) const override {
        const QString n = normaliseMicro(unitName.trimmed());
        if (n.isEmpty()) return unit::None;
        for (int32_t c = 1; c <= unit::Last; ++c)
            if (n.compare(QLatin1String(kUnitNames[c]), Qt::CaseInsensitive) == 0) return c;
        if (n.compare(QStringLiteral("dB") + QChar(0x03A9), Qt::CaseInsensitive) == 0) return unit::dBOhm;
        return unit::None;
    }

    QString UnitName(int32_t unitCode) const override {
        if (unitCode < 1 || unitCode > unit::Last) return {};
        return spell(QLatin1String(kUnitNames[unitCode]));
    }

    double ConvertValue(double value, int32_t digits) const override {
        if (IsUndefined(value) || value == 0 || !std::isfinite(value)) return value;
        digits = std::clamp(digits, 1, 17);
        return QString::number(value, 'g', digits).toDouble();
    }

    double AxisValue(double value) const override {
        return value > 0 ? std::log10(value) : kUndefinedValue;
    }

    bool MicroMode() const override { return m_micro; }
    void setMicroMode(bool on) override { m_micro = on; }
    bool UnicodeMode() const override { return m_unicode; }
    void setUnicodeMode(bool on) override { m_unicode = on; }

private:
    // Writes micro in a unit text as the modes ask.
    QString spell(const QString& unitText) const {
        QString s = normaliseMicro(unitText);
        if (m_micro) return s;
        const QChar mu = kMicroSign;   // Latin-1 as well, so the same in both modes
        // Only a "u" that is a prefix: before V, A, s, W or at "dBu".
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] != QLatin1Char('u')) continue;
            const bool afterDb = i >= 2 && s.mid(i - 2, 2) == u"dB";
            const bool atStart = i == 0;
            const bool beforeBase = i + 1 < s.size() && QStringLiteral("VAsW").contains(s[i + 1]);
            if ((afterDb || atStart) && beforeBase) s[i] = mu;
        }
        return s;
    }
    bool m_micro = false;
    bool m_unicode = true;
};

} // namespace

CvPtr<ICvUnits> makeUnits() { return std::make_shared<CvUnits>(); }

QString QuantityText(double value, Quantity quantity, const QString& levelUnit) {
    if (IsUndefined(value) || std::isnan(value)) return {};
    static const CvUnits units;
    // The fewest decimals (up to `most`) that show the value as it is.
    auto decimals = [value](int most) {
        for (int d = 0; d < most; ++d) {
            const double scale = std::pow(10.0, d);
            if (std::fabs(std::nearbyint(value * scale) / scale - value) <= 1e-9 * std::max(1.0, std::fabs(value)))
                return d;
        }
        return most;
    };
    switch (quantity) {
    case Quantity::Frequency:
        return units.FormatValue(value, 10, QStringLiteral("Hz"), false);
    case Quantity::Bandwidth:
        return units.FormatValue(std::fabs(value), 10, QStringLiteral("Hz"), false) +
               (value >= 0 ? QStringLiteral(" (6dB)") : QStringLiteral(" (3dB)"));
    case Quantity::Time:
        return units.FormatValue(value, 10, QStringLiteral("s"), false);
    case Quantity::Attenuation:
        if (value == -1) return QStringLiteral("auto");
        return units.FormatValue(value, decimals(2), QStringLiteral("dB"), false);
    case Quantity::Level:
        return units.FormatValue(value, decimals(2), levelUnit, false);
    case Quantity::Percent:
        return units.FormatValue(value, decimals(3), QStringLiteral("**PCT**"), false);
    case Quantity::Number:
        break;
    }
    return QString::number(value, 'g', 12);
}

} // namespace cvdata::detail
