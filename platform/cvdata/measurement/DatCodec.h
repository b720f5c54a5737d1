#pragma once
// The measurement file ("dat") and the peak list's frequency-list files.
//
// The frame is the component's document format (FILEFORMAT.md): a header
// line "CorvanaData 1 dat", one record per line (keyword, then numbers or
// quoted texts), and "end".  The bulk trace data sit in "column" records as
// base64 of little-endian doubles, guarded by a checksum, so they load
// bit-exact.  A file that breaks any rule loads nothing and leaves one error
// item "file,line,what".
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

#include "CvCollections.h"

class QIODevice;

namespace cvmeas {

class CvMeasurement;

class DatCodec {
public:
    static QByteArray encode(const CvMeasurement& m);
    static bool write(const CvMeasurement& m, QIODevice& device);
    // Replaces the measurement's content with the file's; on failure the
    // measurement is unchanged and `errors` holds the reason.
    static bool decode(CvMeasurement& m, QByteArrayView bytes, const QString& fileName, cvdata::CvErrors& errors);
    static bool save(const CvMeasurement& m, const QString& fileName, cvdata::CvErrors& errors);
    // Loads a file into the measurement (mapped when it can be).
    static bool load(CvMeasurement& m, const QString& fileName, cvdata::CvErrors& errors);

    struct ListPoint {
        double frequency;
        double value;
        int trace;
        QString comment;
    };
    // The checksum record's value: this, from the seed, over each column's
    // bytes in file order (h = checksum(h, column)); for tools and tests
    // that build a file by hand.
    static constexpr uint64_t kChecksumSeed = 0xCBF29CE484222325ULL;
    static uint64_t checksum(uint64_t h, const void* data, size_t n);

    static bool writePeakList(const CvMeasurement& m, const QString& fileName, cvdata::CvErrors& errors);
    static bool readPeakList(const QString& fileName, std::vector<ListPoint>& points, cvdata::CvErrors& errors);
};

} // namespace cvmeas
