#pragma once
// Readable QString output in test failures and small shared helpers.
#include <QString>
#include <functional>
#include <ostream>

#include "CorvanaError.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The number of the error a call throws, 0 when it throws none.
inline long errorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const corvana::CorvanaError& e) {
        return e.number();
    }
    return 0;
}
