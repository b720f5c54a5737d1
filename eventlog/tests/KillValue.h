#pragma once
// The values the append tool writes, which tell whether a reader got an
// entry whole: each holds a comma, so it is written in quotes, and its own
// number at both ends.
#include <QString>

namespace quillet::test {

// The value of entry i that the append tool writes until it is killed: long
// enough (up to 40 KB) that a write spans pages and a kill can tear it.
inline QString killValue(int i)
{
    const int fill = int((qint64(i) * 7919) % 40000) + 16;
    return QStringLiteral("%1,%2<%1>").arg(i).arg(QString(fill, QChar('a' + i % 26)));
}

// The value of entry i of about `bytes` bytes.
inline QString sizedValue(int i, int bytes)
{
    return QStringLiteral("%1,%2<%1>").arg(i).arg(QString(std::max(bytes - 16, 1), QChar('a' + i % 26)));
}

} // namespace quillet::test
