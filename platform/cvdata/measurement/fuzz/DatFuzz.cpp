// Feeds arbitrary bytes to the measurement file reader: it must load or
// refuse them, never crash.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "CvMeasurement.h"
#include "DatCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cvmeas::CvMeasurement m;
    cvdata::CvErrors errors;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (cvmeas::DatCodec::decode(m, bytes, QStringLiteral("fuzz.dat"), errors)) {
        // What loads must write back and load again.
        const QByteArray again = cvmeas::DatCodec::encode(m);
        cvmeas::CvMeasurement m2;
        if (!cvmeas::DatCodec::decode(m2, again, QStringLiteral("again.dat"), errors))
            __builtin_trap();
    }
    return 0;
}
