#pragma once
// Stateless helpers of the event log: file names, event names and the
// splitting of a log line into its fields.
#include "EventLogTypes.h"

#include <QDateTime>
#include <QStringList>
#include <string_view>
#include <vector>

namespace quillet {

class QUILLET_EXPORT clsEventUtils {
public:
    // "EVENT-yyyymmdd-hh.CSV": the log file of the hour that holds dDate.
    static QString BuildFilename(const QDateTime& dDate);
    // The event's name in the log, or "" for a value outside 1 to 6.
    static QString Event2Name(int32_t eEvent);
    // The type whose name equals sName exactly, 0 for any other text.
    static int32_t Name2Event(const QString& sName);
    // Splits a log line at strChar; pieces that open a double quote are
    // joined up to their closing quote and lose their framing quotes.
    static QStringList MySplit(const QString& strSource, const QString& strChar);
};

namespace detail {

// The same file name from a date and an hour, as bytes.
QByteArray buildFilename(const QDate& date, int hour);
// The event names as bytes; index 1 to 6.
std::string_view eventName(int32_t eEvent);
int32_t name2Event(std::string_view name);
// MySplit on bytes: the pieces are views into source (a joined piece is a
// contiguous span of the source, so no copy is needed).  out is reused.
void mySplit(std::string_view source, char delimiter, std::vector<std::string_view>& out);

} // namespace detail
} // namespace quillet
