#pragma once
// The value of entry i that the append tool writes until it is killed: long
// enough (up to 40 KB) that a write spans pages and a kill can tear it, with
// a comma, so it is written in quotes, and its own number at both ends.
#include <QString>

namespace quillet::test {

inline QString killValue(int i)
{
    const int fill = int((qint64(i) * 7919) % 40000) + 16;
    return QStringLiteral("%1,%2<%1>").arg(i).arg(QString(fill, QChar('a' + i % 26)));
}

} // namespace quillet::test
