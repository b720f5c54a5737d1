/*
 * Filters keystrokes, converts the peak-count text to an integer and fills in message templates,
 * all as free functions that keep no state between calls. The key filter judges one character
 * against the text already present, so it doesn't ensure that the finished text parses; the
 * conversion handles that itself.
 */
#include "AnalyseSettingsLogic.h"

#include "MeasurementLogic.h"

#include <QLocale>

namespace measurement {

namespace {

// A character the text already holds (outside the selection it replaces)
// is refused a second time.
bool once(const QString& text, const QString& selected, const QString& what, Qt::CaseSensitivity cs)
{
    return !text.contains(what, cs) || selected.contains(what, cs);
}

} // namespace

bool AcceptAnalyseKey(AnalyseBox box, const QString& text, const QString& selected, QChar key,
                      const QString& decimalSeparator)
{
    // isDigit() also accepts digits of other scripts, hence the ASCII bound.
    if (key == QChar(8) || (key.isDigit() && key.unicode() < 128))
        return true;
    const QString k(key);
    const bool separator = !decimalSeparator.isEmpty() && k == decimalSeparator.left(1);
    switch (box) {
    case AnalyseBox::MaxPeaks:
        return false;
    case AnalyseBox::PeakExcursion:
        return separator && once(text, selected, k, Qt::CaseSensitive);
    case AnalyseBox::AcceptanceMargin:
        return (separator || key == QLatin1Char('-')) && once(text, selected, k, Qt::CaseSensitive);
    case AnalyseBox::MeasurementTime: {
        // Code points 181 (micro sign) and 956 (Greek mu) look alike, so both are accepted.
        static const QString units = QStringLiteral("umsUMS") + QChar(181) + QChar(956);
        if (!separator && !units.contains(key))
            return false;
        // Case is ignored here: with "5m" in the box, "M" is refused.
        return !text.contains(k, Qt::CaseInsensitive);
    }
    }
    return false;
}

int32_t MaxPeaksFromText(const QString& text, const QString& decimalSeparator, bool& changed)
{
    QString t = text.trimmed();
    if (!decimalSeparator.isEmpty() && decimalSeparator != QLatin1String("."))
        t.replace(decimalSeparator, QLatin1String("."));
    bool ok = false;
    const double value = t.isEmpty() ? 0.0 : t.toDouble(&ok);
    // Empty or unparsable text counts as 0 and leaves `changed` false, whereas "2.5" gives 2 and
    // sets it.
    const double number = ok ? value : 0.0;
    const int64_t rounded = RoundHalfEven(number);
    changed = double(rounded) != number;
    return static_cast<int32_t>(rounded);
}

QString AdjustedValueLine(const QString& tooSmall, const QString& tooLarge, bool keptGreater,
                          const QString& labelCaption, const QString& keptText)
{
    QString line = keptGreater ? tooSmall : tooLarge;
    // remove() edits in place, so it works on a copy of the const caption.
    line.replace(QLatin1String("%1%"), QString(labelCaption).remove(QLatin1Char('&')));
    line.replace(QLatin1String("%2%"), keptText);
    return line;
}

} // namespace measurement
