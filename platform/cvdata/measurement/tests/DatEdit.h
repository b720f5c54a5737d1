#pragma once
// Damaged measurement files for tests: one value of a column record
// replaced and the checksum written anew, so the value is all that is wrong.
#include <QByteArray>
#include <QList>
#include <cstring>

#include "DatCodec.h"

namespace cvmeas::test {

// `dat` with value `point` (from 0) of the column `name` ("freq", "level",
// "ref") of `trace` (0 for "freq") set to `value`; unchanged when the file
// has no such column or point.
inline QByteArray withColumnValue(const QByteArray& dat, const QByteArray& name, int trace, size_t point, double value)
{
    QList<QByteArray> lines = dat.split('\n');
    const QByteArray head = "column \"" + name + "\" " + QByteArray::number(trace) + " \"";
    uint64_t sum = DatCodec::kChecksumSeed;
    for (QByteArray& line : lines) {
        if (line.startsWith("column \"")) {
            const qsizetype open = line.indexOf('"', line.indexOf('"', 8) + 1);
            QByteArray bytes = QByteArray::fromBase64(line.mid(open + 1, line.size() - open - 2));
            if (line.startsWith(head) && (point + 1) * sizeof(double) <= size_t(bytes.size())) {
                std::memcpy(bytes.data() + point * sizeof(double), &value, sizeof value);
                line = line.left(open + 1) + bytes.toBase64() + '"';
            }
            sum = DatCodec::checksum(sum, bytes.constData(), size_t(bytes.size()));
        } else if (line.startsWith("checksum ")) {
            line = "checksum \"" + QByteArray::number(qulonglong(sum), 16) + '"';
        }
    }
    return lines.join('\n');
}

} // namespace cvmeas::test
