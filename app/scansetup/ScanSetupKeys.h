#pragma once
// The key filters of the scan setup editor's value boxes: what a typed
// character does in the final measurement time, the Y-axis limits and the
// test standard.
#include <QString>

namespace scansetup {

enum class ValueBox { FinalTime, YLimit, TestStandard };
enum class KeyVerdict { Pass, Refuse, Enter };

// text: the box's whole text; selected: its selected text; ch: the character
// typed (Enter as '\r', Backspace as '\b'); decimalSeparator: the locale's.
KeyVerdict FilterKey(ValueBox box, const QString& text, const QString& selected, QChar ch, QChar decimalSeparator);

} // namespace scansetup
