#pragma once
// Shared vocabulary of the data component: smart pointers, the no-value mark,
// the scan-data block and the error numbers items carry.
//
// Widths follow the automation types the callers were written against:
// Long = int32_t, Integer = int16_t, Double = double, Boolean = bool,
// String = QString, Variant = QVariant.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "CorvanaError.h"

namespace cvdata {

template <class T>
using CvPtr = std::shared_ptr<T>;

// The value that marks "no value" everywhere (frequencies, levels, times).
// Levels at or above it are treated as "no value" by the scan-data readers.
inline constexpr double kUndefinedValue = 9E+99;

inline bool IsUndefined(double v) { return v >= kUndefinedValue; }

// "No value" for a Long member (a range's bandwidth, attenuation, preamplifier,
// sweep points, preselector or input): the component fills in its default.
inline constexpr int32_t kUndefinedLong = INT32_MAX;

// A Double as a Long the way callers hand the no-value mark to Long members:
// rounded, saturated, and the no-value mark (or NaN) gives kUndefinedLong.
inline int32_t ToLong(double v) {
    if (!(v == v) || IsUndefined(v) || v >= 2147483646.5) return kUndefinedLong;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// A block of scan data: rows are points, column 0 the frequency in Hz, then
// one level column per trace and per reference trace (9E+99 = no value).
struct CvScanData {
    int32_t firstPoint = 0;   // index of row 0 in the whole measurement
    int32_t rows = 0;
    int32_t columns = 0;      // including the frequency column
    std::vector<double> values;  // row-major, rows * columns

    CvScanData() = default;
    CvScanData(int32_t r, int32_t c, int32_t first = 0)
        : firstPoint(first), rows(r), columns(c), values(size_t(r) * size_t(c), kUndefinedValue) {}
    double at(int32_t row, int32_t col) const { return values[size_t(row) * size_t(columns) + size_t(col)]; }
    double& at(int32_t row, int32_t col) { return values[size_t(row) * size_t(columns) + size_t(col)]; }
    // Highest column index (the VB UBound of the second dimension).
    int32_t upperColumn() const { return columns - 1; }
};

// A level column's points in blocks of kScanBlockPoints, from point 0: per
// block the highest level below the no-value mark and the first point that
// reaches it, so a reader of a wide stretch (a full replot) takes whole
// blocks from here and reads only the points of the blocks at its ends.
inline constexpr int32_t kScanBlockPoints = 64;
struct CvBlockMax {
    static constexpr int32_t kNoLevel = -1;   // point: the block holds no level
    static constexpr int32_t kUnordered = -2; // point: a level that does not compare (NaN): read the points
    double level = kUndefinedValue;
    int32_t point = kNoLevel;
};

// A read-only view of a measurement's scan data, column by column, without a
// copy: the same rows and columns as CvScanData (column 0 the frequency,
// then the traces, then the references).  A column holds `count` values;
// rows beyond it read as no value.  The view points into the measurement and
// is valid until its scan data next change (a new run, Load,
// CopyTraceToReference, ClearReference): take it afresh for each update and
// keep none across an event loop.
struct CvScanColumn {
    const double* values = nullptr;
    int32_t count = 0;
    // Per block of the column (see CvBlockMax), where the column keeps them:
    // valid for every block that lies wholly below count.
    const CvBlockMax* blocks = nullptr;
    // One unsigned comparison covers both ends.
    double at(int32_t row) const { return uint32_t(row) < uint32_t(count) ? values[row] : kUndefinedValue; }
};

struct CvScanColumns {
    int32_t rows = 0;                   // as CvScanData::rows
    std::vector<CvScanColumn> columns;  // as CvScanData::columns
    // Keeps a copy alive where a view cannot point into the data itself.
    std::shared_ptr<const void> keep;

    int32_t columnCount() const { return int32_t(columns.size()); }
    double at(int32_t row, int32_t col) const {
        return size_t(uint32_t(col)) < columns.size() ? columns[size_t(col)].at(row) : kUndefinedValue;
    }
    const CvScanColumn& operator[](int32_t col) const { return columns[size_t(col)]; }
};

// Error numbers of the data component.  All are positive, so the application
// maps each to the text id 20000 + number; the item's description holds the
// text parameters separated by "," (no piece contains a comma itself).
namespace err {
inline constexpr int32_t InvalidArgument = 5;      // a value a member cannot take
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t IndexOutOfRange = 9;      // list position outside 1..Count
inline constexpr int32_t FileNotFound = 53;        // %1% file
inline constexpr int32_t FileAccess = 75;          // %1% file
inline constexpr int32_t ObjectMissing = 91;       // no object (e.g. no measurement library)
inline constexpr int32_t DuplicateKey = 457;       // %1% key already in the list
inline constexpr int32_t KeyNotFound = 458;        // %1% key
inline constexpr int32_t FileFormat = 1001;        // %1% file, %2% line, %3% what is wrong
inline constexpr int32_t FileVersion = 1002;       // %1% file, %2% line, %3% version found
inline constexpr int32_t FileValueRange = 1003;    // %1% file, %2% line, %3% field
inline constexpr int32_t FileWrite = 1004;         // %1% file
inline constexpr int32_t ListFull = 1010;          // %1% most entries
inline constexpr int32_t ValueAdjusted = 1020;     // %1% what, %2% old value, %3% new value
inline constexpr int32_t ValueRefused = 1021;      // %1% what, %2% value refused
inline constexpr int32_t RangeOrder = 1022;        // %1% row: start not below stop
inline constexpr int32_t RangeOverlap = 1023;      // %1% row overlaps the previous row
inline constexpr int32_t PointOrder = 1024;        // %1% row: frequency not ascending
inline constexpr int32_t PointCount = 1025;        // too few points (%1% found)
inline constexpr int32_t RowValueRefused = 1026;   // %1% row, %2% what is missing or refused there
inline constexpr int32_t ListEmpty = 1027;         // %1% the list that holds no entry (traces, measurement bands)
inline constexpr int32_t TransducerFile = 1030;    // %1% file referenced but not loadable
inline constexpr int32_t TransducerCoverage = 1031;// %1% gap start, %2% gap stop
inline constexpr int32_t UnitMismatch = 1032;      // %1% file, %2% unit
inline constexpr int32_t ReceiverNotConnected = 1040;
inline constexpr int32_t ReceiverUnknown = 1041;   // %1% family, %2% model
inline constexpr int32_t ReceiverBusy = 1042;
inline constexpr int32_t Communication = 1043;     // %1% method, %2% address
} // namespace err

// Throws our one error type with a data-component source.  The description is
// one text parameter, so a comma in it (a file name, a key) becomes U+201A.
[[noreturn]] inline void Raise(int32_t number, const QString& description, const QString& source) {
    QString d = description;
    d.replace(QLatin1Char(','), QChar(0x201A));
    throw corvana::CorvanaError(number, d, QStringLiteral("XCvData.") + source);
}

} // namespace cvdata

Q_DECLARE_METATYPE(cvdata::CvScanData)
