/*
 * Sorts one typed character into pass, refuse or Enter from its arguments alone, going from the
 * general cases to those of a single box; what no case accepts is refused.
 */
#include "ScanSetupKeys.h"

namespace scansetup {

KeyVerdict FilterKey(ValueBox box, const QString& text, const QString& selected, QChar ch, QChar decimalSeparator)
{
    if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
        return KeyVerdict::Enter;
    if (box == ValueBox::TestStandard || ch == QLatin1Char('\b') || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
        return KeyVerdict::Pass;
    const auto verdict = [](bool refused) { return refused ? KeyVerdict::Refuse : KeyVerdict::Pass; };
    // Held by the text and not about to be typed over.
    const auto heldOutsideSelection = [&](QChar c) { return text.contains(c) && !selected.contains(c); };
    // In a Y limit holding 1.5, a second point passes while the selection includes the first; the
    // final time refuses it regardless.
    if (ch == decimalSeparator)
        return verdict(box == ValueBox::FinalTime ? text.contains(ch) : heldOutsideSelection(ch));
    if (ch == QLatin1Char('-'))
        return verdict(box == ValueBox::FinalTime || heldOutsideSelection(ch));
    const bool unitSign = QStringLiteral("mMuUsS").contains(ch) || ch.unicode() == 181 || ch.unicode() == 956;
    // The match ignores case: M is refused once m is there.
    if (unitSign && box == ValueBox::FinalTime)
        return verdict(text.toLower().contains(QString(ch).toLower()));
    return KeyVerdict::Refuse;
}

} // namespace scansetup
