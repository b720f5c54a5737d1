/*
 * Turns text into numbers and booleans, and numbers and dates into text by pattern. Val takes the
 * leading number, with a point as decimal mark, and gives 0 when there is none; IsNumeric demands
 * that the whole text is a number, and BooleanOfText builds on it. For number output a pattern is
 * split into sections, then tokens, which are counted into a Shape cached per thread;
 * formatSection then fills the digits in. Date patterns are walked directly in one pass.
 * Separators and names come from the default QLocale, so the output changes with it.
 */
#include "modValueText.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <limits>
#include <vector>

namespace modUtility {

namespace {

bool isIgnoredInNumber(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// "&H" / "&O" numbers: 16-bit values with the top bit set read as negative,
// as do 32-bit ones.
double radixValue(const QString& text, int from, int radix)
{
    uint64_t v = 0;
    bool any = false;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isIgnoredInNumber(c))
            continue;
        const int d = c.isDigit() ? c.digitValue()
                      : (radix == 16 && c.toUpper() >= u'A' && c.toUpper() <= u'F') ? c.toUpper().unicode() - 'A' + 10
                                                                                      : -1;
        // The first character that is no digit of the radix ends the number, so "&O18" reads as 1.
        if (d < 0 || d >= radix)
            break;
        v = v * uint64_t(radix) + uint64_t(d);
        any = true;
        if (v > 0xFFFFFFFFull)
            return 0; // overflows the reading: no number
    }
    if (!any)
        return 0;
    // The value, not the number of digits typed, decides the width: &H8000 and &H08000 both give
    // -32768, &H10000 gives 65536 and &HFFFFFFFF gives -1.
    if (v <= 0xFFFF)
        return v >= 0x8000 ? double(int16_t(uint16_t(v))) : double(v);
    return double(int32_t(uint32_t(v)));
}

} // namespace

// Reads as far as the text makes a number and drops blanks inside it: "1 2.5 kg" gives 12.5, "abc"
// gives 0. The result does not tell a written 0 from a text without a number; IsNumeric does.
double Val(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && isIgnoredInNumber(text.at(i)))
        ++i;
    if (i + 1 < n && text.at(i) == u'&') {
        const QChar r = text.at(i + 1).toUpper();
        if (r == u'H')
            return radixValue(text, i + 2, 16);
        if (r == u'O')
            return radixValue(text, i + 2, 8);
        return 0;
    }
    // Collect the characters of the number, dropping what is ignored inside.
    std::string s;
    auto skip = [&] {
        while (i < n && isIgnoredInNumber(text.at(i)))
            ++i;
    };
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        s += char(text.at(i).unicode());
        ++i;
        skip();
    }
    bool digits = false, point = false;
    while (i < n) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            s += char(c.unicode());
            digits = true;
        } else if (c == u'.' && !point) {
            s += '.';
            point = true;
        } else if (!isIgnoredInNumber(c)) {
            // A second point lands here too, so "1.2.3" gives 1.2.
            break;
        }
        ++i;
    }
    if (!digits)
        return 0;
    // D marks an exponent as E does, so "1D3" gives 1000. The exponent is collected apart from the
    // mantissa: "5E" or "5E+" has no exponent digits, so it is dropped and the 5 stands alone.
    if (i < n && (text.at(i).toUpper() == u'E' || text.at(i).toUpper() == u'D')) {
        std::string e = "e";
        int j = i + 1;
        while (j < n && isIgnoredInNumber(text.at(j)))
            ++j;
        if (j < n && (text.at(j) == u'-' || text.at(j) == u'+'))
            e += char(text.at(j++).unicode());
        bool expDigits = false;
        while (j < n) {
            const QChar c = text.at(j);
            if (c >= u'0' && c <= u'9') {
                e += char(c.unicode());
                expDigits = true;
            } else if (!isIgnoredInNumber(c)) {
                break;
            }
            ++j;
        }
        if (expDigits)
            s += e;
    }
    // Too large a number, such as "1E999", makes strtod return infinity, which becomes 0.
    const double v = std::strtod(s.c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

// On false, *value is left as it was; a null pointer is allowed and asks for the test alone.
bool IsNumeric(const QString& text, double* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.startsWith(u'&')) {
        if (t.size() < 3)
            return false;
        const QChar r = t.at(1).toUpper();
        const int radix = r == u'H' ? 16 : r == u'O' ? 8 : 0;
        if (radix == 0)
            return false;
        for (int i = 2; i < t.size(); ++i) {
            const int d = t.at(i).isDigit() ? t.at(i).digitValue()
                          : (radix == 16 && t.at(i).toUpper() >= u'A' && t.at(i).toUpper() <= u'F') ? 10 : -1;
            if (d < 0 || d >= radix)
                return false;
        }
        if (value)
            *value = Val(t);
        return true;
    }
    // Only what a number is written with: the reader below would also take
    // "inf" and "nan".
    for (QChar c : t)
        if (c.isLetter() && c.toUpper() != u'E')
            return false;
    bool ok = false;
    // The locale's marks count: with English settings "1,234" is 1234 here, while Val stops at the
    // comma and gives 1.
    const double v = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

// Accepts the English words in either case, then whatever IsNumeric takes: "-1" is true, "0" is
// false. ok must not be null; a false result with *ok false means the text is neither.
bool BooleanOfText(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double v = 0;
    if (IsNumeric(t, &v))
        return v != 0;
    *ok = false;
    return false;
}

double RoundHalfEven(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, digits);
    const double x = value * scale;
    if (!std::isfinite(x) || std::fabs(x) >= 4503599627370496.0) // 2^52: already whole
        return value;
    // Exact halves go to the even neighbour: with 0 digits, 2.5 gives 2 and 3.5 gives 4. For -2.5
    // the floor is -3, which is odd, so adding 1 gives -2.
    const double whole = std::floor(x);
    // The test sees the scaled double, not the decimal text: 1.005 with 2 digits scales to just
    // under 100.5 and gives 1.
    const double diff = x - whole;
    double r = whole;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(whole, 2.0) != 0.0))
        r = whole + 1.0;
    return r / scale;
}

QString GeneralNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen digits hide binary noise: 0.1 + 0.2 prints as 0.3. From 1e15 up, and below 0.0001,
    // the 'g' format switches to an exponent.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        // "1e+20" -> "1E+20", "1e-7" -> "1E-07"
        QString mant = s.left(e);
        const QChar sign = s.at(e + 1);
        QString exp = s.mid(e + 2);
        while (exp.size() < 2)
            exp.prepend(u'0');
        s = mant + u'E' + sign + exp;
    }
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        s.replace(u'.', point);
    return s;
}

namespace {

// One element of a number pattern.
struct Tok {
    enum Kind { Lit, Zero, Hash, Point, Comma, Percent, Exp } kind;
    QString text;      // Lit: the text; Exp: "E+", "e-" ...
    bool exponentDigit = false;
};

// Cuts at semicolons outside quotes. Quotes and backslashes stay in the pieces because tokenize
// still needs them; a trailing semicolon adds an empty section, which FormatNumber passes over in
// favour of the first.
std::vector<QString> splitSections(const QString& pattern)
{
    std::vector<QString> out(1);
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'"')
            quoted = !quoted;
        // The escaped character is copied without being looked at, so an escaped semicolon does
        // not split and an escaped quote does not open a quotation.
        if (!quoted && c == u'\\' && i + 1 < pattern.size()) {
            out.back() += c;
            out.back() += pattern.at(++i);
            continue;
        }
        if (!quoted && c == u';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// What has no role at its place becomes literal text: a second point, a point or comma after the
// exponent mark, an E without a sign behind it. Neighbouring literals are merged into one token.
std::vector<Tok> tokenize(const QString& section)
{
    std::vector<Tok> toks;
    bool point = false, exponent = false;
    auto lit = [&](const QString& s) {
        if (!toks.empty() && toks.back().kind == Tok::Lit)
            toks.back().text += s;
        else
            toks.push_back({Tok::Lit, s});
    };
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            lit(section.mid(i + 1, stop - i - 1));
            i = int(stop);
        } else if (c == u'\\') {
            if (i + 1 < section.size())
                lit(QString(section.at(++i)));
        } else if (c == u'0' || c == u'#') {
            Tok t{c == u'0' ? Tok::Zero : Tok::Hash, {}};
            t.exponentDigit = exponent;
            toks.push_back(t);
        } else if (c == u'.' && !point && !exponent) {
            point = true;
            toks.push_back({Tok::Point, {}});
        } else if (c == u',' && !exponent) {
            toks.push_back({Tok::Comma, {}});
        } else if (c == u'%') {
            toks.push_back({Tok::Percent, {}});
        } else if ((c == u'E' || c == u'e') && !exponent && i + 1 < section.size() &&
                   (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            exponent = true;
            toks.push_back({Tok::Exp, section.mid(i, 2)});
            ++i;
        } else {
            lit(QString(c));
        }
    }
    return toks;
}

// Digits of a whole number, rounded from v >= 0 (halves away from zero).
QString wholeDigits(double v)
{
    if (v < 1e15)
        return QString::number(std::floor(v + 0.5), 'f', 0);
    return QString::number(v, 'f', 0);
}

// What a pattern section asks for, worked out once per section text.
struct Shape {
    std::vector<Tok> toks;
    int intCount = 0, firstZero = -1, fracCount = 0, fracZeros = 0, expZeros = 0, scaleCommas = 0;
    bool grouping = false, percent = false, hasPoint = false, hasExp = false;
};

// A comma's meaning depends on what follows: before another integer digit it asks for grouping;
// before the point, the exponent or the end it divides by 1000. So "#,##0" groups, and "0,," shows
// 1234567 as 1. Commas are therefore held in pendingCommas until a later token or the end settles
// them.
Shape analyse(const QString& section)
{
    Shape s;
    s.toks = tokenize(section);
    bool inFraction = false;
    int pendingCommas = 0;
    for (const Tok& t : s.toks) {
        switch (t.kind) {
        case Tok::Zero:
        case Tok::Hash:
            if (t.exponentDigit) {
                if (t.kind == Tok::Zero)
                    ++s.expZeros;
            } else if (inFraction) {
                ++s.fracCount;
                // Records the place of the last 0, since decimals up to it must be kept even when
                // they are zero: "0.#0" keeps two.
                if (t.kind == Tok::Zero)
                    s.fracZeros = s.fracCount;
            } else {
                if (pendingCommas > 0 && s.intCount > 0)
                    s.grouping = true;
                pendingCommas = 0;
                if (t.kind == Tok::Zero && s.firstZero < 0)
                    s.firstZero = s.intCount;
                ++s.intCount;
            }
            break;
        case Tok::Point:
            s.hasPoint = inFraction = true;
            s.scaleCommas += pendingCommas;
            pendingCommas = 0;
            break;
        case Tok::Comma:
            if (!inFraction && s.intCount > 0)
                ++pendingCommas;
            break;
        case Tok::Percent:
            s.percent = true;
            break;
        case Tok::Exp:
            s.hasExp = true;
            if (!inFraction)
                s.scaleCommas += pendingCommas;
            pendingCommas = 0;
            inFraction = true; // digits after the exponent are counted apart
            break;
        case Tok::Lit:
            break;
        }
    }
    if (!s.hasPoint && !s.hasExp)
        s.scaleCommas += pendingCommas;
    return s;
}

// The sections of a pattern, analysed; reports format the same few patterns
// over and over.
const std::vector<Shape>& shapesOf(const QString& pattern)
{
    // One cache per thread needs no lock. The returned reference should be used only until the
    // next call on the same thread, which may clear or regrow the table.
    thread_local QHash<QString, std::vector<Shape>> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 256)
        cache.clear();
    std::vector<Shape> shapes;
    for (const QString& section : splitSections(pattern))
        shapes.push_back(analyse(section));
    return *cache.insert(pattern, std::move(shapes));
}

// Expects v without its sign, because log10 is taken of it and the digits are cut from its text;
// negative alone decides the sign. The value is rounded as one whole number and split afterwards,
// so a carry runs from the decimals into the integer part: 9.996 with "0.00" becomes 1000, then 10
// and 00.
QString formatSection(double v, bool negative, const Shape& shape)
{
    const std::vector<Tok>& toks = shape.toks;
    const QLocale locale;
    const int intCount = shape.intCount, firstZero = shape.firstZero, fracCount = shape.fracCount,
              fracZeros = shape.fracZeros, expZeros = shape.expZeros, scaleCommas = shape.scaleCommas;
    const bool grouping = shape.grouping, percent = shape.percent, hasExp = shape.hasExp;
    if (percent)
        v *= 100.0;
    for (int i = 0; i < scaleCommas; ++i)
        v /= 1000.0;

    QString intDigits, fracDigits;
    int exponent = 0;
    const double fracScale = std::pow(10.0, fracCount);
    if (hasExp) {
        // With "0.00E+00", 1234 gives exponent 3 and r = floor(123.4 + 0.5) = 123, split into 1
        // and 23: "1.23E+03". More integer places lower the exponent to match.
        const int mantInt = std::max(1, intCount);
        if (v != 0) {
            exponent = int(std::floor(std::log10(v))) - (mantInt - 1);
            double m = v / std::pow(10.0, exponent);
            double r = std::floor(m * fracScale + 0.5);
            // Rounding may add a digit: 9.999 with two decimals gives r = 1000, so the exponent
            // goes up by one and the mantissa is worked out anew as 1.00.
            if (r >= std::pow(10.0, mantInt) * fracScale) {
                ++exponent;
                m = v / std::pow(10.0, exponent);
                r = std::floor(m * fracScale + 0.5);
            }
            const QString all = QString::number(r, 'f', 0);
            intDigits = all.left(std::max<qsizetype>(0, all.size() - fracCount));
            fracDigits = all.right(std::min<qsizetype>(all.size(), fracCount));
        }
    } else {
        const double scaled = v * fracScale;
        QString all = std::isfinite(scaled) ? wholeDigits(scaled) : QString::number(v, 'f', fracCount).remove(u'.');
        if (all.size() > fracCount) {
            intDigits = all.left(all.size() - fracCount);
            fracDigits = all.right(fracCount);
        } else {
            // Fewer digits than decimals: 0.05 with "0.00" gives "5", which the loop below pads to
            // "05".
            fracDigits = all;
        }
    }
    while (fracDigits.size() < fracCount)
        fracDigits.prepend(u'0');
    // A zero integer part is written only where the pattern has a 0: 0.5 gives ".5" with "#.#" and
    // "0.5" with "0.#".
    if (intDigits == QLatin1String("0") || intDigits.isEmpty())
        intDigits.clear();
    // Optional trailing decimals drop their zeros.
    while (fracDigits.size() > fracZeros && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // Counts the places from the first 0 to the end: "#000" has four places with the first 0 at
    // index 1, so 7 becomes "007".
    const int minInt = firstZero < 0 ? 0 : intCount - firstZero;
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');
    // Done after the padding so that filled zeros are grouped too: with English settings, 7 with
    // "0,000" gives "0,007".
    if (grouping && intDigits.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString g;
        const int n = int(intDigits.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                g += sep;
            g += intDigits.at(i);
        }
        intDigits = g;
    }

    QString out;
    // The sign goes before the literals: -5 with "$0" gives "-$5".
    if (negative)
        out += locale.negativeSign();
    bool intWritten = false;
    int fracIndex = 0;
    for (const Tok& t : toks) {
        switch (t.kind) {
        case Tok::Lit:
            out += t.text;
            break;
        case Tok::Zero:
        case Tok::Hash:
            if (t.exponentDigit)
                break;
            if (fracIndex > 0)
                break; // fraction digits were written with the point
            if (!intWritten) {
                out += intDigits;
                intWritten = true;
            }
            break;
        case Tok::Point:
            if (!intWritten) {
                out += intDigits;
                intWritten = true;
            }
            out += locale.decimalPoint();
            out += fracDigits;
            fracIndex = 1;
            break;
        case Tok::Comma:
            break;
        case Tok::Percent:
            out += u'%';
            break;
        case Tok::Exp: {
            if (!intWritten) {
                out += intDigits;
                intWritten = true;
            }
            QString e = QString::number(std::abs(exponent));
            while (e.size() < std::max(1, expZeros))
                e.prepend(u'0');
            out += QString(t.text.at(0));
            if (exponent < 0)
                out += u'-';
            else if (t.text.at(1) == u'+')
                out += u'+';
            out += e;
            break;
        }
        }
    }
    return out;
}

} // namespace

QString FormatNumber(double value, const QString& pattern)
{
    if (pattern.isEmpty())
        return GeneralNumber(value);
    if (!std::isfinite(value))
        return GeneralNumber(value);
    const std::vector<Shape>& sections = shapesOf(pattern);
    // A section of its own takes the value without its sign, so -2.5 with "0.0;(0.0)" gives
    // "(2.5)". When that section is empty, as in "0;", the first one is used and a minus is added.
    if (value < 0 && sections.size() >= 2 && !sections[1].toks.empty())
        return formatSection(-value, false, sections[1]);
    if (value == 0 && sections.size() >= 3 && !sections[2].toks.empty())
        return formatSection(0, false, sections[2]);
    return formatSection(std::fabs(value), value < 0, sections[0]);
}

QString FormatDateTime(const QDateTime& value, const QString& pattern)
{
    const QLocale locale;
    const QDate d = value.date();
    const QTime t = value.time();
    // Midnight counts as no time of day and leaves the date alone.
    if (pattern.isEmpty()) {
        QString s = locale.toString(d, QLocale::ShortFormat);
        if (t.isValid() && t != QTime(0, 0))
            s += u' ' + locale.toString(t, QStringLiteral("HH:mm:ss"));
        return s;
    }
    // Looked up before the walk because the marker usually follows the hour it changes.
    const bool twelveHour = pattern.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive) ||
                            pattern.contains(QLatin1String("A/P"), Qt::CaseInsensitive);
    QString out;
    bool afterHour = false; // an "m" right after an hour means minutes
    const int n = int(pattern.size());
    auto run = [&](int i, QChar c) {
        int k = i;
        while (k < n && pattern.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    for (int i = 0; i < n;) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == u'"') {
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = int(stop) + 1;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < n)
                out += pattern.at(i + 1);
            i += 2;
            continue;
        }
        // Must come before the letter runs; otherwise the A would be copied and the M read as a
        // month.
        if (pattern.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            const bool am = t.hour() < 12;
            out += pattern.at(i).isUpper() ? (am ? QStringLiteral("AM") : QStringLiteral("PM"))
                                           : (am ? QStringLiteral("am") : QStringLiteral("pm"));
            i += 5;
            continue;
        }
        if (pattern.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            const bool am = t.hour() < 12;
            out += pattern.at(i).isUpper() ? QString(am ? u'A' : u'P') : QString(am ? u'a' : u'p');
            i += 3;
            continue;
        }
        const int len = run(i, lc);
        if (lc == u'd') {
            if (len == 1)
                out += QString::number(d.day());
            else if (len == 2)
                out += two(d.day());
            else if (len == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
        } else if (lc == u'm') {
            // "hh:mm" gives minutes and "dd.mm" the month; after an hour, three or more m still
            // give the month's name. The hour's claim is used up at once, so a further m means the
            // month again.
            if (afterHour && len <= 2) {
                out += len == 1 ? QString::number(t.minute()) : two(t.minute());
            } else if (len == 1) {
                out += QString::number(d.month());
            } else if (len == 2) {
                out += two(d.month());
            } else if (len == 3) {
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += locale.monthName(d.month(), QLocale::LongFormat);
            }
            afterHour = false;
        } else if (lc == u'y') {
            if (len <= 2)
                out += two(d.year() % 100);
            else
                out += QString::number(d.year()).rightJustified(4, u'0');
            afterHour = false;
        } else if (lc == u'h') {
            int h = t.hour();
            if (twelveHour) {
                // 0 and 12 both show as 12, and 13 as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += len == 1 ? QString::number(h) : two(h);
            afterHour = true;
        } else if (lc == u'n') {
            // Minutes whatever stands before, unlike m.
            out += len == 1 ? QString::number(t.minute()) : two(t.minute());
            afterHour = false;
        } else if (lc == u's') {
            out += len == 1 ? QString::number(t.second()) : two(t.second());
            afterHour = false;
        } else {
            out += c;
            i += 1;
            continue; // separators keep an hour's claim on a following "m"
        }
        i += len;
    }
    return out;
}

} // namespace modUtility
