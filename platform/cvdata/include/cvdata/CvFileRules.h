#pragma once
// What every reader of the component's files takes and refuses, in one place
// for the measurement ("dat") and the five other kinds alike; FILEFORMAT.md,
// "What every reader refuses", says the same in words.  A file that breaks a
// rule loads nothing and leaves one error item naming the file, the line and
// what is wrong (the value itself where a value is refused).
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstddef>

namespace cvdata {

// Bytes of records a file may hold.  A measurement's column records (its
// bulk data) do not count: their length is fixed by the point count.
inline constexpr qsizetype kMaxFileSize = 16 * 1024 * 1024;
// Records of a scan setup, frequency list, limit line, transducer factor or
// transducer set, and values of one record of any kind.
inline constexpr size_t kMaxRecords = 20000;
inline constexpr size_t kMaxValues = 32;
// Characters (UTF-16 units) of one text: what a one-line text box holds, so
// a text opens and closes again unchanged in any box that shows it.
inline constexpr qsizetype kMaxTextLength = 32767;
// The largest level (dB above its unit) or factor (dB) of any table or
// measurement: far beyond what a receiver measures or a table corrects.
inline constexpr double kMaxLevel = 1000;
inline constexpr double kMaxFrequency = 1e12;   // Hz

namespace filerule {

// Levels (measured levels, references, peak levels, limit-line points,
// transducer factors): a number at or above the no-value mark reads as the
// mark; one within +-kMaxLevel as it stands; anything else (NaN, -inf, a
// level beyond +-kMaxLevel) is refused.  False when refused, else *out holds
// the value as read.
bool ReadLevel(double v, double* out);
// Frequencies of points and peaks: 0 to kMaxFrequency Hz, or (only where a
// record allows it) the no-value mark, read as the mark.
bool ReadFrequency(double v, bool mayBeUndefined, double* out);

// A number as the writers write it: [-]digits[.digits][e[+-]digits], finite
// (no "inf", "nan", hexadecimal or blanks; 1e400 is refused).
bool ParseNumber(QByteArrayView word, double* out);

// A raw control character, refused everywhere in a file but the tab between
// values and the line end (LF, or CR LF).
inline bool IsRawControl(char16_t c) { return c < 0x20 || c == 0x7F; }

// What is wrong with a damaged file, worded alike by every reader (the
// error item adds the file and the line).
namespace damage {
// A line that is not UTF-8 text or holds a raw control character (NUL
// included; a tab between values aside): the wording, empty when the line is
// sound.
QString OfLine(QByteArrayView line);
QString ControlCharacter(int code);            // "control character 0"
QString OtherKind(QStringView kindInFile);     // "file holds a measurement"
QString NotCorvanaData();                      // no "CorvanaData <version> <kind>" line
QString TextAfterEnd();
QString Truncated();
QString UnclosedText();
QString ControlCharacterInText();
} // namespace damage

// A finite number as the writers write it: the shortest form that reads
// back to the same double, plain up to 16 digits before the point and 5
// zeros after it ("50000000", "11.2", "0.00001"), else with an exponent
// ("1e+99", "1.7976931348623157e+308").  Into `out` (at least 32 bytes); the
// length written.
size_t WriteNumber(double v, char* out);
// How a refused value is named in the error item: as the writers write
// numbers ("1e+99", "-1.7976931348623157e+308"), "nan", "-inf".
QString ValueText(double v);

} // namespace filerule
} // namespace cvdata
