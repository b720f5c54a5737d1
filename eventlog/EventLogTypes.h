#pragma once
// The enumerations of the event log library, its error numbers and the
// clock seam.  Everything here is part of the library's public face.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

// The one error type crosses the library's boundary: keep it visible.
#pragma GCC visibility push(default)
#include <CorvanaError.h>
#pragma GCC visibility pop

#define QUILLET_EXPORT __attribute__((visibility("default")))

namespace quillet {

enum EventTypes : int32_t { etDebug = 1, etInfo = 2, etWarning = 3, etError = 4, etGet = 5, etSet = 6 };
enum LimitModes : int32_t { lmAny = 0, lmEnding = 1, lmStarting = 2, lmBetween = 3 };
enum FilterModes : int32_t { fmAny = 0, fmFilter = 1 };
enum FilterChoiceTypes : int32_t { fctSource = 1, fctDescription = 2 };
enum ChangeModes : int32_t { cmInsertAtTop = 0, cmAppendToBottom = 1, cmRefresh = 2 };
enum FillModes : int32_t { fmRow = 0, fmPage = 1 };
enum DisplayColumns : int32_t {
    dcDate = 1, dcTime = 2, dcEvent = 3, dcSource = 4, dcDescription = 5,
    dcValue = 6, dcFile = 7, dcOffset = 8, dcLength = 9
};
enum ErrorConstants : int32_t { xelInvalidPropertyValue = 380, xelFilenameMissing = 2000 };

// Carries the enumerations above; it has no members and cannot be created.
class QUILLET_EXPORT clsEventLogEnum {
public:
    clsEventLogEnum() = delete;
};

// Errors the library raises to its clients: the automation error base plus
// the library's own code.
constexpr long kErrInvalidPropertyValue = -2147221124; // 0x80040000 + 380
constexpr long kErrFilenameMissing = -2147219504;      // 0x80040000 + 2000
// Runtime error numbers the library uses for what the system reports.
constexpr long kErrSubscriptOutOfRange = 9;
constexpr long kErrTypeMismatch = 13;
constexpr long kErrFileNotFound = 53;
constexpr long kErrDiskFull = 61;
constexpr long kErrInputPastEnd = 62;
constexpr long kErrPermissionDenied = 70;
constexpr long kErrPathFileAccess = 75;
constexpr long kErrPathNotFound = 76;
constexpr long kErrInvalidUseOfNull = 94;

// One reading of the local wall clock: the date and the milliseconds since
// midnight.  Every entry is stamped from exactly one reading.
struct LogStamp {
    QDate date;
    int msecs = 0;
};
using LogClock = std::function<LogStamp()>;
QUILLET_EXPORT LogStamp SystemClock();

// Called by the long view operations between lines so that the client's
// window messages keep running (a Qt client passes its event pump).
using MessagePump = std::function<void()>;

} // namespace quillet
