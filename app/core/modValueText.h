#pragma once
// Readings of texts as numbers and Booleans, rounding, and the number and
// date patterns that report templates and the page setup use.  "The system
// format" is QLocale() (the default locale, which follows the user's unless
// a test sets another).
#include <QDateTime>
#include <QString>

namespace modUtility {

// The number a text begins with, read with "." as the decimal point;
// blanks, tabs and line feeds inside it are ignored; "&H" and "&O" start a
// hexadecimal and an octal number.  0 when the text does not begin with a
// number.
double Val(const QString& text);

// True when the whole text (blanks around it aside) reads as a number in the
// system format: sign, digits, the system's decimal and grouping separators,
// an exponent.  The value lands in *value when given.
bool IsNumeric(const QString& text, double* value = nullptr);

// The Boolean of a text: "True" and "False" (any case) or a number in the
// system format (not 0: true); *ok false for anything else.
bool BooleanOfText(const QString& text, bool* ok);

// Rounds to `digits` decimals, a half to the even neighbour.
double RoundHalfEven(double value, int digits = 0);

// A number in its general form: up to 15 significant digits, the system's
// decimal separator, an exponent ("1E+20", "1E-07") for very large and very
// small values.
QString GeneralNumber(double value);

// A number by a pattern: 0 a mandatory digit, # an optional one, "." the
// decimal point, "," grouping (between digits) or a division by 1000 (right
// before the point or the pattern's end), "%" multiplies by 100, "E+"/"E-"
// (or "e") an exponent, "\x" and "quoted" text literal, ";" separates the
// sections for positive, negative and zero values.  The output uses the
// system's separators; halves round away from zero.  An empty pattern gives
// GeneralNumber.
QString FormatNumber(double value, const QString& pattern);

// A date and time by a pattern: d dd ddd dddd, m mm mmm mmmm (minutes right
// after an hour), yy yyyy, h hh, n nn, s ss, AM/PM; "\x" and "quoted" text
// literal.  An empty pattern gives the system's short date, followed by the
// time when it is not midnight.
QString FormatDateTime(const QDateTime& value, const QString& pattern);

} // namespace modUtility
