/*
 * Turns a measurement into a line-based text format and back, with the bulk columns as base64
 * inside the text. write() passes records to a buffering Writer; decode() walks the lines,
 * collects what it reads in locals and assigns the measurement only after the last check, so a
 * file that fails a check leaves it as it was. Both directions run one checksum over the raw
 * column bytes, so the order of the columns counts. Failures inside decode() are thrown as a
 * Problem and end as an entry in the error list. Peak lists go through a separate frequency list
 * object.
 */
#include "DatCodec.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>
#include <cstring>

#include "CvFactory.h"
#include "CvFileRules.h"
#include "CvMeasurement.h"
#include "CvMeasurementParts.h"
#include "ICvFrequencyList.h"
#include "ICvPoint.h"
#include "ICvPointList.h"
#include "ICvTraceSetup.h"

namespace cvmeas {

using namespace cvdata;

namespace {

// The highest header version decode() accepts; a higher one gets its own error number. The Writer
// spells the 1 out in its header line, so both have to change together.
constexpr int kVersion = 1;
// Upper limit for the counts in the points record. At 8 bytes a value this allows 400 MB for one
// decoded column, though decodeDoubles still ties the allocation to the length of the text
// present.
constexpr size_t kMaxPoints = 50'000'000;

// ------------------------------------------------------------ writing

class Writer {
public:
    // The header brings its own newline because no record is open yet, so the first rec() adds
    // none.
    explicit Writer(QIODevice& dev) : m_dev(dev) { m_out.reserve(1 << 16); m_out += "CorvanaData 1 dat\n"; }
    // A record stays open until the next rec() or finish() ends its line. Callers can therefore
    // append a varying number of values in a loop, as the trace and include records do.
    Writer& rec(const char* keyword) { endLine(); m_out += keyword; m_open = true; return *this; }
    // Values at or above the undefined mark, infinity included, are written as the mark itself.
    Writer& num(double v)
    {
        char buf[32];
        if (v >= kUndefinedValue)
            v = kUndefinedValue;
        m_out += ' ';
        m_out.append(buf, qsizetype(filerule::WriteNumber(v, buf)));
        return *this;
    }
    Writer& integer(long long v) { m_out += ' '; m_out += QByteArray::number(v); return *this; }
    // The escapes are the ones tokenize() undoes: a"b is written as "a\"b". Going byte by byte
    // over UTF-8 works because the bytes of a multi-byte character are all 0x80 or above and can't
    // be mistaken for a quote or a backslash.
    Writer& text(const QString& s)
    {
        m_out += " \"";
        const QByteArray u = s.toUtf8();
        for (char c : u) {
            switch (c) {
            case '\\': m_out += "\\\\"; break;
            case '"': m_out += "\\\""; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default:
                if (filerule::IsRawControl(static_cast<unsigned char>(c)))
                    m_out += ' ';   // the readers refuse raw control characters
                else
                    m_out += c;
            }
        }
        m_out += '"';
        return *this;
    }
    // Raw bytes as a quoted base64 text, streamed in pieces.
    Writer& bytes(const void* data, size_t n, uint64_t& sum);
    // The closing "end" line is how decode() tells a whole file from a cut one. The result covers
    // the writes of the whole run, since m_ok stays false after the first failure; the calls
    // before this one report nothing.
    bool finish()
    {
        endLine();
        m_out += "end\n";
        flush();
        return m_ok;
    }

private:
    // After a failed write nothing more goes to the device, but the buffer is still emptied, so it
    // doesn't grow with the rest of the measurement.
    void flush()
    {
        if (!m_out.isEmpty()) {
            m_ok = m_ok && m_dev.write(m_out) == m_out.size();
            m_out.clear();
        }
    }
    // Flushes only between records and only above 64 KiB, so many small records share one device
    // write.
    void endLine() { if (m_open) m_out += '\n'; m_open = false; if (m_out.size() > (1 << 16)) flush(); }
    QIODevice& m_dev;
    QByteArray m_out;
    bool m_open = false;
    bool m_ok = true;
};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns the number of characters put out; the caller provides (n + 2) / 3 * 4 of them. v holds
// 24 bits, so v >> 18 is at most 63 and needs no mask.
size_t base64Encode(const unsigned char* in, size_t n, char* out)
{
    size_t o = 0, i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out[o++] = kBase64[v >> 18];
        out[o++] = kBase64[(v >> 12) & 63];
        out[o++] = kBase64[(v >> 6) & 63];
        out[o++] = kBase64[v & 63];
    }
    // One or two bytes left over give a padded group. The single byte 0xFF makes v = 0xFF0000,
    // whose first two groups of six bits are 63 and 48: "/w==".
    if (i < n) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (i + 1 < n)
            v |= uint32_t(in[i + 1]) << 8;
        out[o++] = kBase64[v >> 18];
        out[o++] = kBase64[(v >> 12) & 63];
        out[o++] = i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return o;
}

// Decodes standard base64 (with padding) into exactly `n` bytes; false on
// any other character, length or padding.
bool base64Decode(QByteArrayView in, unsigned char* out, size_t n)
{
    // Built once, on the first call. Characters outside the alphabet map to -1, and that includes
    // '=', so padding passes only where the loop below asks for it.
    static const auto table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kBase64[i])] = int8_t(i);
        return t;
    }();
    const size_t len = size_t(in.size());
    // The length follows from the byte count: 8 bytes need (8 + 2) / 3 * 4 = 12 characters.
    if (len != (n + 2) / 3 * 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t o = 0;
    for (size_t i = 0; i < len; i += 4) {
        const int a = table[p[i]], b = table[p[i + 1]];
        // '=' counts as padding in the last group only; in an earlier group it stays -1 and the
        // text is refused.
        const bool last = i + 4 == len;
        const int c = (last && p[i + 2] == '=') ? 0 : table[p[i + 2]];
        const int d = (last && p[i + 3] == '=') ? 0 : table[p[i + 3]];
        // -1 has its sign bit set, so the OR is negative as soon as one of the four characters is
        // invalid.
        if ((a | b | c | d) < 0)
            return false;
        const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
        // The bounds drop the filler bytes of a padded group: for n = 8 the third group decodes to
        // three bytes and two are stored.
        if (o < n) out[o++] = uint8_t(v >> 16);
        if (o < n) out[o++] = uint8_t(v >> 8);
        if (o < n) out[o++] = uint8_t(v);
    }
    // Padding must match the byte count exactly.
    const size_t pad = (3 - n % 3) % 3;
    // k counts from the end of the text. For n = 8 pad is 1: the last character must be '=' and
    // the one before it must not be. For n = 7 both must be.
    for (size_t k = 0; k < 2; ++k) {
        const bool isPad = p[len - 1 - k] == '=';
        if (isPad != (k < pad))
            return false;
    }
    return o == n;
}

} // namespace

// h carries the sum from one column to the next. The result depends on how the data is cut into
// calls: 12 bytes at once are one word and four single bytes, while 4 and then 8 are four single
// bytes and one word. Writer and reader must therefore both pass a column in one call.
uint64_t DatCodec::checksum(uint64_t h, const void* data, size_t n)
{
    // FNV-1a over 8-byte words, then the tail: fast enough for tens of MB.
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // Copied rather than read through a cast pointer, because the data may be plain bytes
        // without the alignment of a 64-bit word.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ULL;
        // A multiplication carries only upwards, so the high bits are folded down to let them
        // reach the low ones.
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ULL;
    return h;
}

namespace {

// The sum covers the raw bytes, not their base64 form, as the reader can only check it after
// decoding.
Writer& Writer::bytes(const void* data, size_t n, uint64_t& sum)
{
    sum = DatCodec::checksum(sum, data, n);
    m_out += " \"";
    // The pieces below go straight to the device, so the keyword, the name and the opening quote
    // still in the buffer have to go out first.
    flush();
    const auto* in = static_cast<const unsigned char*>(data);
    // A multiple of 3, so only the last piece can end in padding: 49152 bytes become 65536
    // characters. Padding inside the text would be refused by base64Decode.
    constexpr size_t piece = 3 * 16384;
    QByteArray buf(qsizetype(piece / 3 * 4), Qt::Uninitialized);
    for (size_t i = 0; i < n; i += piece) {
        const size_t len = std::min(piece, n - i);
        const size_t o = base64Encode(in + i, len, buf.data());
        m_ok = m_ok && m_dev.write(buf.constData(), qint64(o)) == qint64(o);
    }
    m_out += '"';
    return *this;
}

// ------------------------------------------------------------ reading

struct Problem {
    int line;
    QString what;
    // Stays FileFormat for damaged structure; values that can be read but lie outside their limits
    // pass FileValueRange instead.
    int32_t number = err::FileFormat;
};

// The name of value i of a record in an error: "peak value 3 (-inf)".
Problem refused(int line, const QByteArray& keyword, size_t i, const QString& value)
{
    return Problem{line, QStringLiteral("%1 value %2 (%3)").arg(QString::fromLatin1(keyword)).arg(i + 1).arg(value),
                   err::FileValueRange};
}

// The quotes are remembered because they decide the type: Record::num refuses a quoted token and
// Record::text an unquoted one.
struct Token {
    bool quoted = false;
    QByteArray text;
};

// Splits one line into tokens; quoted texts unescaped.
std::vector<Token> tokenize(QByteArrayView line, int lineNo)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    auto blank = [&](qsizetype k) { return line[k] == ' ' || line[k] == '\t'; };
    while (i < n) {
        while (i < n && blank(i))
            ++i;
        if (i >= n)
            break;
        Token t;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            const qsizetype start = i;
            bool escaped = false;
            while (i < n && line[i] != '"') {
                // A tab inside a text must be written as \t. The line check lets tabs through
                // because they may separate values, so this is the place that can tell the two
                // apart.
                if (line[i] == '\t')
                    throw Problem{lineNo, filerule::damage::ControlCharacterInText()};
                // Steps over the escaped character as well, so that \" doesn't end the text.
                if (line[i] == '\\') {
                    escaped = true;
                    ++i;
                }
                ++i;
            }
            // i can be n + 1 here: a backslash as the last character of the line moves it twice.
            // Hence >= and not ==.
            if (i >= n)
                throw Problem{lineNo, filerule::damage::UnclosedText()};
            // Without a backslash the bytes are the text as they stand and are copied in one go.
            if (!escaped) {
                t.text = line.sliced(start, i - start).toByteArray();
            } else {
                QByteArray s;
                s.reserve(i - start);
                for (qsizetype k = start; k < i; ++k) {
                    char c = line[k];
                    if (c == '\\' && k + 1 < i) {
                        const char e = line[++k];
                        switch (e) {
                        case 'n': c = '\n'; break;
                        case 'r': c = '\r'; break;
                        case 't': c = '\t'; break;
                        case '\\': c = '\\'; break;
                        case '"': c = '"'; break;
                        default: throw Problem{lineNo, QStringLiteral("unknown escape")};
                        }
                    }
                    s += c;
                }
                t.text = s;
            }
            ++i;
        } else {
            const qsizetype start = i;
            while (i < n && !blank(i))
                ++i;
            t.text = line.sliced(start, i - start).toByteArray();
        }
        out.push_back(std::move(t));
    }
    return out;
}

// One line's tokens with typed access. The index i counts the values after the keyword, from 0,
// hence m_t[i + 1]: in "yaxis 0 -10 80" num(1) is -10 and size() is 3. The getters throw a Problem
// with the line number, so decode() needs no checks between calls.
class Record {
public:
    Record(std::vector<Token> t, int line) : m_t(std::move(t)), m_line(line) {}
    QByteArray keyword() const { return m_t.empty() ? QByteArray() : m_t[0].text; }
    // Needs at least the keyword token, or the subtraction would wrap; decode() skips blank lines
    // before it builds a Record.
    size_t size() const { return m_t.size() - 1; }
    int line() const { return m_line; }
    // A minimum only: surplus values on a line are not refused.
    void need(size_t n) const
    {
        if (size() < n)
            throw Problem{m_line, QStringLiteral("too few values")};
    }
    double num(size_t i) const
    {
        need(i + 1);
        const Token& t = m_t[i + 1];
        double v = 0;
        // The token is cut to 40 bytes for the message, and its commas are replaced because commas
        // separate the parts of an error text.
        if (t.quoted || !filerule::ParseNumber(t.text, &v))
            throw Problem{m_line, QStringLiteral("not a number: ") + QString::fromUtf8(t.text.left(40)).replace(QLatin1Char(','), QChar(0x201A))};
        // The different forms of an undefined value are brought to the one mark that the rest of
        // the code compares with.
        return IsUndefined(v) ? kUndefinedValue : v;
    }
    // Parses the value again, so the message shows what the file holds and not what a rule
    // function may have written over it.
    [[noreturn]] void refuse(size_t i) const { throw refused(m_line, keyword(), i, filerule::ValueText(num(i))); }
    // Goes through a double, which is exact for whole numbers up to 2^53; the limits decode()
    // spells out, up to 0x7FFFFFFF, lie far below. A fraction such as 2.5 is refused, not rounded,
    // and so is NaN, which differs from its own floor.
    long long integer(size_t i, long long lo, long long hi) const
    {
        const double v = num(i);
        if (v != std::floor(v) || v < double(lo) || v > double(hi))
            refuse(i);
        return (long long)v;
    }
    double range(size_t i, double lo, double hi) const
    {
        const double v = num(i);
        // Written as a negation so that NaN, which fails both comparisons, is refused too.
        if (!(v >= lo && v <= hi))
            refuse(i);
        return v;
    }
    // The one rule for levels and frequencies of every reader (CvFileRules.h).
    double level(size_t i) const
    {
        double v = num(i);
        if (!filerule::ReadLevel(v, &v))
            refuse(i);
        return v;
    }
    // Peaks pass true, since an entry may lack its prescan or its final frequency; a point of the
    // frequency column must have one.
    double frequency(size_t i, bool mayBeUndefined) const
    {
        double v = num(i);
        if (!filerule::ReadFrequency(v, mayBeUndefined, &v))
            refuse(i);
        return v;
    }
    QString text(size_t i) const
    {
        need(i + 1);
        if (!m_t[i + 1].quoted)
            throw Problem{m_line, QStringLiteral("text expected")};
        // The line was checked to be UTF-8 before it was split.
        QString s = QString::fromUtf8(m_t[i + 1].text);
        // The limit counts UTF-16 units, as QString does, not the bytes in the file.
        if (s.size() > kMaxTextLength)
            throw refused(m_line, keyword(), i, QStringLiteral("%1 characters; at most %2").arg(s.size()).arg(kMaxTextLength));
        return s;
    }
    const QByteArray& rawText(size_t i) const
    {
        need(i + 1);
        if (!m_t[i + 1].quoted)
            throw Problem{m_line, QStringLiteral("text expected")};
        return m_t[i + 1].text;
    }

private:
    std::vector<Token> m_t;
    int m_line;
};

// Two values are 16 bytes and need (16 + 2) / 3 * 4 = 24 characters. The sum moves on with the
// bytes as decoded, so calls must follow the order of the columns in the file and come before a
// value is changed.
std::vector<double> decodeDoubles(QByteArrayView text, int line, size_t expected, uint64_t& sum)
{
    // The text's length is checked before anything is allocated, so the
    // counts of a damaged file cannot ask for more memory than it holds.
    if (size_t(text.size()) != (expected * sizeof(double) + 2) / 3 * 4)
        throw Problem{line, QStringLiteral("damaged data")};
    std::vector<double> v(expected);
    if (!base64Decode(text, reinterpret_cast<unsigned char*>(v.data()), expected * sizeof(double)))
        throw Problem{line, QStringLiteral("damaged data")};
    sum = DatCodec::checksum(sum, v.data(), expected * sizeof(double));
    return v;
}

// Every value of a level column by the level rule, the no-value mark made
// one (after the checksum, which covers the bytes as written).
void checkLevels(std::vector<double>& v, const QByteArray& name, long trace, int line)
{
    // ReadLevel may write to the element it checks, so the column is normalised in place while it
    // is checked.
    for (size_t i = 0; i < v.size(); ++i)
        if (!filerule::ReadLevel(v[i], &v[i]))
            throw Problem{line,
                          QStringLiteral("%1 of trace %2 at point %3 (%4)")
                              .arg(name == "ref" ? QStringLiteral("reference") : QStringLiteral("level"))
                              .arg(trace)
                              .arg(i + 1)
                              .arg(filerule::ValueText(v[i])),
                          err::FileValueRange};
}

// A line other than a column record: UTF-8 text without raw control
// characters (a tab between values aside), as every reader asks.
void checkTextLine(QByteArrayView line, int lineNo)
{
    if (const QString damaged = filerule::damage::OfLine(line); !damaged.isEmpty())
        throw Problem{lineNo, damaged};
}

// A column record read in place: `column "<name>" <trace> "<base64>"`.
struct ColumnLine {
    QByteArray name;
    long trace = -1;
    // Points into the bytes given to decode() and copies nothing, so it holds only while they do.
    QByteArrayView data;
};

// Bulk lines don't go through tokenize(), which would copy a text of possibly hundreds of
// megabytes. The form is stricter in return: spaces only between the parts, no escapes, nothing
// after the data.
ColumnLine parseColumn(QByteArrayView line, int lineNo)
{
    // keyword, quoted name, number, quoted data; nothing else.
    auto fail = [&] { return Problem{lineNo, QStringLiteral("bad column record")}; };
    qsizetype i = 6; // after "column"
    // At least one space is required; more are skipped.
    auto skipBlank = [&] { if (i >= line.size() || line[i] != ' ') throw fail(); while (i < line.size() && line[i] == ' ') ++i; };
    auto quoted = [&]() {
        if (i >= line.size() || line[i] != '"') throw fail();
        const qsizetype start = ++i;
        while (i < line.size() && line[i] != '"') {
            // The slice is returned without unescaping, so a backslash can't be given a meaning
            // here.
            if (line[i] == '\\') throw fail();
            ++i;
        }
        if (i >= line.size()) throw fail();
        // The slice ends before the closing quote, and the increment then moves i past it.
        return line.sliced(start, i++ - start);
    };
    ColumnLine c;
    skipBlank();
    c.name = quoted().toByteArray();
    skipBlank();
    const qsizetype start = i;
    while (i < line.size() && line[i] != ' ')
        ++i;
    bool ok = false;
    c.trace = line.sliced(start, i - start).toByteArray().toLong(&ok);
    if (!ok) throw fail();
    skipBlank();
    c.data = quoted();
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i != line.size()) throw fail();
    return c;
}

// The error text is file, line and description joined by commas. Commas inside the parts become
// U+201A, so a file named a,b.dat still gives three parts when the text is split.
void addProblem(CvErrors& errors, int32_t number, const QString& file, int line, const QString& what)
{
    QString f = file;
    f.replace(QLatin1Char(','), QChar(0x201A));
    QString w = what;
    w.replace(QLatin1Char(','), QChar(0x201A));
    errors.Add(number, QStringLiteral("XCvData.Measurement.Load"), f + QLatin1Char(',') + QString::number(line) + QLatin1Char(',') + w);
}

} // namespace

QByteArray DatCodec::encode(const CvMeasurement& m)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write(m, buffer);
    return out;
}

// The order of the records is part of the format. Limit lines come before the traces that refer to
// them by number, traces before the points record that sizes the columns, and the checksum after
// the last column. decode() refuses a trace after the points and a column before them.
bool DatCodec::write(const CvMeasurement& m, QIODevice& device)
{
    Writer w(device);
    const Plan& p = m.m_plan;
    w.rec("scanmode").integer(m.m_scanMode);
    // An invalid date is written as an empty text, which decode() turns back into an invalid date.
    w.rec("measdate").text(m.m_measDate.isValid() ? m.m_measDate.toString(Qt::ISODateWithMs) : QString());
    w.rec("yaxis").integer(m.m_yMode).num(m.m_yMin).num(m.m_yMax);
    w.rec("plan").integer(p.measurementMode).integer(p.logFrequencyAxis ? 1 : 0).num(p.unitOffset)
        .num(p.finalMeasurementTime).integer(p.lisnPhases);
    w.rec("unit").text(p.unitText);
    w.rec("teststandard").text(p.testStandard);
    w.rec("setupfile").text(p.setupFileName);
    w.rec("transducer").text(p.transducerName);
    // The list of texts may be shorter than the list of breaks; a missing text is written empty
    // because decode() reads two values from the record.
    for (size_t i = 0; i < p.transducerBreaks.size(); ++i)
        w.rec("transducerbreak").num(p.transducerBreaks[i]).text(i < size_t(p.transducerBreakTexts.size()) ? p.transducerBreakTexts[qsizetype(i)] : QString());
    for (const PlanRange& r : p.ranges)
        w.rec("range").num(r.start).num(r.stop).num(r.step).num(r.stepPercent).integer(r.stepMode).num(r.bandwidth)
            .num(r.measurementTime).integer(r.attenuation).integer(r.preamp).integer(r.preselector).integer(r.input);
    for (const PlanLimitLine& l : p.limitLines) {
        // The points follow their line without naming it; decode() adds a limit point to the line
        // read last.
        w.rec("limitline").text(l.title).text(l.fileName).integer(l.interpolation);
        for (const auto& pt : l.points)
            w.rec("limitpoint").num(pt.first).num(pt.second);
    }
    for (const PlanTrace& t : p.traces) {
        // The limit lines follow as numbers from 1, while the plan holds indexes from 0: indexes 0
        // and 2 are written as 1 3.
        w.rec("trace").integer(t.detector).integer(t.finalDetector);
        for (int i : t.limitLines)
            w.integer(i + 1);
    }
    const auto& a = *m.m_analysis;
    w.rec("analysis").integer(a.PeakSearchMode()).integer(a.MaxPeaks()).num(a.PeakExcursion()).num(a.AcceptanceMargin())
        .integer(a.AutoPeakSearch()).integer(a.CheckTransducer()).integer(a.TuneDemodulation())
        .num(a.TuneMeasurementTime()).integer(a.TuneToMarkerMode());
    // Kinds 0 to 5 are the single texts, with 0 as their row; 6 and 7 are lists with rows from 1.
    // Empty texts are left out, as decode() starts from empty ones.
    for (int k = 0; k < 6; ++k)
        if (!m.m_reportTexts[size_t(k)].isEmpty())
            w.rec("report").integer(k).integer(0).text(m.m_reportTexts[size_t(k)]);
    for (size_t i = 0; i < m.m_testHeadings.size(); ++i)
        if (!m.m_testHeadings[i].isEmpty())
            w.rec("report").integer(6).integer(long(i + 1)).text(m.m_testHeadings[i]);
    for (size_t i = 0; i < m.m_testTexts.size(); ++i)
        if (!m.m_testTexts[i].isEmpty())
            w.rec("report").integer(7).integer(long(i + 1)).text(m.m_testTexts[i]);
    w.rec("testinfo").integer(m.m_testInfoRows);
    w.rec("include");
    for (int32_t v : m.m_include)
        w.integer(v);
    // A height that isn't positive is written as 0, because decode() takes nothing below 0 there;
    // it turns the 0 back into -1.
    w.rec("graph").num(m.m_graphHeight).integer(m.m_graphAutoSize ? 1 : 0).num(m.m_graphHeightAuto > 0 ? m.m_graphHeightAuto : 0.0);
    w.rec("peaklist").integer(m.m_peakState->mode).integer(m.m_sortColumn).integer(m.m_sortOrder);
    for (const auto& e : m.m_peaks->items())
        w.rec("peak").integer(e->Trace()).num(e->prescanFrequency).num(e->prescanLevel).integer(e->prescanPhase)
            .num(e->finalFrequency).num(e->finalLevel).integer(e->finalPhase).text(e->Comment());

    // Three counts describe the columns: the whole grid, the leading part that has been measured
    // and the leading part that has reference values. With 1000 grid points and 400 measured, a
    // level column holds 400 values and decode() fills the other 600 with the undefined mark.
    const size_t n = m.m_freq.size();
    const size_t measured = m.m_pointCount;
    const size_t refs = m.m_refCount;
    w.rec("points").integer(long(n)).integer(long(measured)).integer(long(refs));
    uint64_t sum = kChecksumSeed;
    w.rec("column").text(QStringLiteral("freq")).integer(0).bytes(m.m_freq.data(), n * sizeof(double), sum);
    for (int t = 0; t < p.traceCount(); ++t) {
        w.rec("column").text(QStringLiteral("level")).integer(t + 1).bytes(m.m_levels[size_t(t)].data(), measured * sizeof(double), sum);
        // Phases are one byte a point, so the byte count is the point count. decode() insists on
        // this column when the plan's lisnPhases isn't 0.
        if (!m.m_phases[size_t(t)].empty())
            w.rec("column").text(QStringLiteral("phase")).integer(t + 1).bytes(m.m_phases[size_t(t)].data(), measured, sum);
        if (refs > 0)
            w.rec("column").text(QStringLiteral("ref")).integer(t + 1).bytes(m.m_refs[size_t(t)].data(), refs * sizeof(double), sum);
    }
    // Covers the column bytes only, not the text records. Written in hexadecimal as a quoted text,
    // so the full 64 bits don't have to pass through a double as numbers do.
    w.rec("checksum").text(QString::number(qulonglong(sum), 16));
    return w.finish();
}

bool DatCodec::decode(CvMeasurement& m, QByteArrayView bytes, const QString& fileName, CvErrors& errors)
{
    // Declared outside the try block so that the handler for exhausted memory can still name the
    // line reached.
    int lineNo = 0;
    try {
        QByteArrayView all(bytes);
        if (all.startsWith("\xEF\xBB\xBF"))
            all = all.sliced(3);
        Plan p;
        // The values given here and below stand when the file lacks the record. Required are only
        // the header, the points, the frequency and level columns, the checksum, the end line, and
        // reference or phase columns where the counts or the plan call for them.
        int scanMode = 0, yMode = 0;
        double yMin = 0, yMax = 100;
        QDateTime measDate;
        int aMode = 0, aMax = 25, aAuto = 1, aCheck = 0, aDemod = 0, aTuneMode = 0;
        double aExc = 6, aMargin = 6, aTune = 0.1;
        std::vector<QString> texts(6), headings, tests;
        int testRows = 1;
        std::array<int32_t, 7> include{{1, 1, 1, 1, 0, 0, 0}};
        double graphH = 10, graphAuto = 0;
        bool graphAutoSize = true;
        int peakMode = 1, sortColumn = 2, sortOrder = 1;
        struct Peak { int trace; double pf, pl; int pp; double ff, fl; int fp; QString comment; };
        std::vector<Peak> peaks;
        size_t n = 0, measured = 0, refs = 0;
        bool havePoints = false, haveFreq = false, sawEnd = false, haveChecksum = false;
        std::vector<double> freq;
        std::vector<std::vector<double>> levels, refCols;
        std::vector<std::vector<uint8_t>> phases;
        std::vector<bool> haveLevels, haveRefs, havePhases;
        uint64_t sum = kChecksumSeed;
        bool header = false;
        qsizetype recordBytes = 0;

        qsizetype pos = 0;
        while (pos < all.size()) {
            // The last line may lack its newline.
            qsizetype end = all.indexOf('\n', pos);
            if (end < 0)
                end = all.size();
            QByteArrayView line = all.sliced(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            // Lines ending in CR LF are read like those ending in LF alone.
            if (line.endsWith('\r'))
                line.chop(1);
            // Bulk lines skip the text check and the size limit: parseColumn checks their form,
            // base64Decode their characters, and the point counts bound their length.
            if (!line.startsWith("column ")) {
                checkTextLine(line, lineNo);
                // The records beside the bulk data keep to the size of any file.
                recordBytes += line.size() + 1;
                if (recordBytes > kMaxFileSize)
                    throw Problem{lineNo, QStringLiteral("records larger than %1 bytes").arg(kMaxFileSize)};
            }
            // Comes before the checks for the end line and the header, so blank lines and # lines
            // may stand before the header and after the end.
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            if (sawEnd)
                throw Problem{lineNo, filerule::damage::TextAfterEnd()};
            if (!header) {
                const auto parts = line.toByteArray().split(' ');
                if (parts.size() != 3 || parts[0] != "CorvanaData")
                    throw Problem{lineNo, filerule::damage::NotCorvanaData()};
                bool ok = false;
                const int v = parts[1].toInt(&ok);
                if (!ok || v < 1)
                    throw Problem{lineNo, filerule::damage::NotCorvanaData()};
                // A newer version is reported with its number and ends the reading at once; no
                // later line is judged by the rules of this version.
                if (v > kVersion) {
                    errors.Add(err::FileVersion, QStringLiteral("XCvData.Measurement.Load"),
                               QString(fileName).replace(QLatin1Char(','), QChar(0x201A)) + QLatin1Char(',')
                                   + QString::number(lineNo) + QLatin1Char(',') + QString::number(v));
                    return false;
                }
                if (parts[2] != "dat")
                    throw Problem{lineNo, filerule::damage::OtherKind(QString::fromUtf8(parts[2]))};
                header = true;
                continue;
            }
            // The points record must come first, as it gives the expected length of a column and
            // sizes the per-trace vectors indexed below.
            if (line.startsWith("column ")) {
                // The bulk data, read in place.
                if (!havePoints)
                    throw Problem{lineNo, QStringLiteral("data before the point count")};
                const ColumnLine c = parseColumn(line, lineNo);
                const long t = c.trace;
                // 0 stands for the frequency column, which belongs to no trace; the traces count
                // from 1.
                if (t < 0 || size_t(t) > p.traces.size())
                    throw refused(lineNo, "column", 1, QString::number(t));
                if (c.name == "freq" && t == 0 && !haveFreq) {
                    freq = decodeDoubles(c.data, lineNo, n, sum);
                    for (size_t i = 0; i < freq.size(); ++i) {
                        if (!filerule::ReadFrequency(freq[i], false, &freq[i]))
                            throw Problem{lineNo,
                                          QStringLiteral("frequency at point %1 (%2)").arg(i + 1).arg(filerule::ValueText(freq[i])),
                                          err::FileValueRange};
                        // Strictly ascending, so equal neighbours are refused as well. The binary
                        // searches for the range starts below rely on this order.
                        if (i > 0 && !(freq[i] > freq[i - 1]))
                            throw Problem{lineNo, QStringLiteral("frequency not ascending")};
                    }
                    haveFreq = true;
                } else if (c.name == "level" && t >= 1 && !haveLevels[size_t(t - 1)]) {
                    levels[size_t(t - 1)] = decodeDoubles(c.data, lineNo, measured, sum);
                    checkLevels(levels[size_t(t - 1)], c.name, t, lineNo);
                    haveLevels[size_t(t - 1)] = true;
                } else if (c.name == "phase" && t >= 1 && !havePhases[size_t(t - 1)]) {
                    // Checked before the vector is sized, as in decodeDoubles: 400 points need 402
                    // / 3 * 4 = 536 characters.
                    if (size_t(c.data.size()) != (measured + 2) / 3 * 4)
                        throw Problem{lineNo, QStringLiteral("damaged data")};
                    phases[size_t(t - 1)].resize(measured);
                    if (!base64Decode(c.data, phases[size_t(t - 1)].data(), measured))
                        throw Problem{lineNo, QStringLiteral("damaged data")};
                    sum = DatCodec::checksum(sum, phases[size_t(t - 1)].data(), measured);
                    for (size_t i = 0; i < measured; ++i)
                        if (phases[size_t(t - 1)][i] > 30)
                            throw Problem{lineNo,
                                          QStringLiteral("phase of trace %1 at point %2 (%3)").arg(t).arg(i + 1).arg(phases[size_t(t - 1)][i]),
                                          err::FileValueRange};
                    havePhases[size_t(t - 1)] = true;
                } else if (c.name == "ref" && t >= 1 && !haveRefs[size_t(t - 1)]) {
                    refCols[size_t(t - 1)] = decodeDoubles(c.data, lineNo, refs, sum);
                    checkLevels(refCols[size_t(t - 1)], c.name, t, lineNo);
                    haveRefs[size_t(t - 1)] = true;
                } else {
                    // Reached by an unknown name, by a trace number that doesn't fit the name and
                    // by a second copy of a column already read.
                    throw Problem{lineNo, QStringLiteral("unexpected column")};
                }
                continue;
            }
            const Record r(tokenize(line, lineNo), lineNo);
            const QByteArray k = r.keyword();
            if (k == "end") {
                sawEnd = true;
            } else if (k == "scanmode") {
                scanMode = int(r.integer(0, 0, 2));
            } else if (k == "measdate") {
                const QString s = r.text(0);
                // A text that isn't an ISO date gives an invalid date and no error.
                measDate = s.isEmpty() ? QDateTime() : QDateTime::fromString(s, Qt::ISODateWithMs);
            } else if (k == "yaxis") {
                yMode = int(r.integer(0, 0, 2));
                yMin = r.range(1, -1e6, 1e6);
                yMax = r.range(2, -1e6, 1e6);
                if (!(yMax > yMin))   // as SetYAxisRange refuses it
                    r.refuse(2);
            } else if (k == "plan") {
                p.measurementMode = int(r.integer(0, 0, 1));
                p.logFrequencyAxis = r.integer(1, 0, 1) == 1;
                p.unitOffset = r.range(2, -1000, 1000);
                p.finalMeasurementTime = r.range(3, 0, 1e4);
                p.lisnPhases = int32_t(r.integer(4, 0, 0x7FFFFFFF));
            } else if (k == "unit") {
                p.unitText = r.text(0);
            } else if (k == "teststandard") {
                p.testStandard = r.text(0);
            } else if (k == "setupfile") {
                p.setupFileName = r.text(0);
            } else if (k == "transducer") {
                p.transducerName = r.text(0);
            } else if (k == "transducerbreak") {
                // Both lists grow by one for each record, so a break and its text share an index.
                p.transducerBreaks.push_back(r.range(0, 0, 1e12));
                p.transducerBreakTexts << r.text(1);
            } else if (k == "range") {
                PlanRange pr;
                pr.start = r.range(0, 0, 1e12);
                pr.stop = r.range(1, 0, 1e12);
                pr.step = r.range(2, 0, 1e12);
                pr.stepPercent = r.range(3, 0, 1000);
                pr.stepMode = int(r.integer(4, 0, 2));
                pr.bandwidth = r.range(5, 1, 1e9);
                pr.measurementTime = r.range(6, 0, 1e4);
                pr.attenuation = int(r.integer(7, -1, 200));
                pr.preamp = int(r.integer(8, 0, 2));
                pr.preselector = int(r.integer(9, 0, 1));
                pr.input = int(r.integer(10, 0, 9));
                // Start equal to stop is accepted.
                if (pr.stop < pr.start)
                    throw Problem{lineNo, QStringLiteral("range start above stop")};
                p.ranges.push_back(pr);
            } else if (k == "limitline") {
                PlanLimitLine l;
                l.title = r.text(0);
                l.fileName = r.text(1);
                l.interpolation = int(r.integer(2, 0, 1));
                p.limitLines.push_back(std::move(l));
            } else if (k == "limitpoint") {
                if (p.limitLines.empty())
                    throw Problem{lineNo, QStringLiteral("limit point without limit line")};
                auto& pts = p.limitLines.back().points;
                const double f = r.range(0, 0, 1e12);
                // Unlike in the frequency column, equal frequencies are allowed: two points at 500
                // with levels 60 and 54 describe a step in the limit.
                if (!pts.empty() && f < pts.back().first)
                    throw Problem{lineNo, QStringLiteral("frequency not ascending")};
                pts.emplace_back(f, r.level(1));
            } else if (k == "trace") {
                // The points record has already sized the column vectors by the traces known then;
                // a later trace would have no place in them.
                if (havePoints)
                    throw Problem{lineNo, QStringLiteral("trace after the data")};
                PlanTrace t;
                t.detector = int32_t(r.integer(0, 0, detector::AllBits));
                t.finalDetector = int32_t(r.integer(1, 0, detector::AllBits));
                // The numbers are checked against the limit lines read so far, so a line must
                // stand before the trace that names it. Stored as indexes from 0.
                for (size_t i = 2; i < r.size(); ++i)
                    t.limitLines.push_back(int(r.integer(i, 1, long(p.limitLines.size()))) - 1);
                // Tested before the trace is added, so three is the most a plan can get.
                if (p.traces.size() >= 3)
                    throw Problem{lineNo, QStringLiteral("too many traces")};
                p.traces.push_back(std::move(t));
            } else if (k == "analysis") {
                aMode = int(r.integer(0, 0, 1));
                aMax = int(r.integer(1, 1, CvAnalysisSettings::kMaxPeaksLimit));
                aExc = r.range(2, CvAnalysisSettings::kExcursionMin, CvAnalysisSettings::kExcursionMax);
                aMargin = r.range(3, CvAnalysisSettings::kMarginMin, CvAnalysisSettings::kMarginMax);
                aAuto = int(r.integer(4, 0, 1));
                aCheck = int(r.integer(5, 0, 1));
                aDemod = int(r.integer(6, 0, 3));
                aTune = r.range(7, CvAnalysisSettings::kTimeMin, CvAnalysisSettings::kTimeMax);
                aTuneMode = int(r.integer(8, 0, 1));
            } else if (k == "report") {
                const int kind = int(r.integer(0, 0, 7));
                const int row = int(r.integer(1, 0, 100));
                const QString s = r.text(2);
                if (kind <= 5) {
                    texts[size_t(kind)] = s;
                } else {
                    // Row 0 passes the range above for the sake of the single texts, but the lists
                    // count from 1.
                    if (row < 1)
                        r.refuse(1);
                    auto& v = kind == 6 ? headings : tests;
                    // Rows may be missing or out of order: if row 3 comes alone, the list gets
                    // three entries and the first two stay empty.
                    if (v.size() < size_t(row))
                        v.resize(size_t(row));
                    v[size_t(row - 1)] = s;
                }
            } else if (k == "testinfo") {
                testRows = int(r.integer(0, 0, 100));
            } else if (k == "include") {
                for (size_t i = 0; i < 7; ++i)
                    include[i] = int32_t(r.integer(i, 0, 1));
            } else if (k == "graph") {
                graphH = r.range(0, 1, 50);
                graphAutoSize = r.integer(1, 0, 1) == 1;
                graphAuto = r.range(2, 0, 1000);
            } else if (k == "peaklist") {
                peakMode = int(r.integer(0, 1, 2));
                sortColumn = int(r.integer(1, 0, 7));
                sortOrder = int(r.integer(2, -1, 1));
                // The range -1 to 1 lets 0 through, but only -1 and 1 are orders.
                if (sortOrder == 0)
                    r.refuse(2);
            } else if (k == "peak") {
                if (peaks.size() >= size_t(CvPeakList::kMaxEntries))
                    throw Problem{lineNo, QStringLiteral("too many peaks")};
                Peak e;
                // Not compared with the traces of the plan here; the number is limited when the
                // peaks are taken over.
                e.trace = int(r.integer(0, 1, 3));
                e.pf = r.frequency(1, true);
                e.pl = r.level(2);
                e.pp = int(r.integer(3, 0, 0x7FFFFFFF));
                e.ff = r.frequency(4, true);
                e.fl = r.level(5);
                e.fp = int(r.integer(6, 0, 0x7FFFFFFF));
                e.comment = r.text(7);
                peaks.push_back(std::move(e));
            } else if (k == "points") {
                // Measured and reference points are leading parts of the grid, so neither count
                // may exceed n.
                n = size_t(r.integer(0, 0, long(kMaxPoints)));
                measured = size_t(r.integer(1, 0, long(n)));
                refs = size_t(r.integer(2, 0, long(n)));
                havePoints = true;
                levels.assign(p.traces.size(), {});
                refCols.assign(p.traces.size(), {});
                phases.assign(p.traces.size(), {});
                haveLevels.assign(p.traces.size(), false);
                haveRefs.assign(p.traces.size(), false);
                havePhases.assign(p.traces.size(), false);
            } else if (k == "checksum") {
                bool ok = false;
                // Compared with the sum of the columns decoded so far, which is why write() puts
                // this record after the last column.
                const qulonglong want = r.text(0).toULongLong(&ok, 16);
                if (!ok || want != sum)
                    throw Problem{lineNo, QStringLiteral("damaged data")};
                haveChecksum = true;
            } else {
                // Unknown records are refused, not skipped, so a new kind of record can't be added
                // to the format without this reader rejecting the file.
                throw Problem{lineNo, QStringLiteral("unknown record")};
            }
        }
        if (!header)
            throw Problem{lineNo, filerule::damage::NotCorvanaData()};
        if (!sawEnd)
            throw Problem{lineNo, filerule::damage::Truncated()};
        if (!havePoints || !haveFreq || !haveChecksum || levels.size() != p.traces.size())
            throw Problem{lineNo, QStringLiteral("trace data missing")};
        // A level column is needed even when nothing was measured; it is then an empty text.
        // References are asked for only if their count isn't 0, and phases only if the plan has
        // them.
        for (size_t t = 0; t < p.traces.size(); ++t) {
            if (!haveLevels[t])
                throw Problem{lineNo, QStringLiteral("trace data missing")};
            if (refs > 0 && !haveRefs[t])
                throw Problem{lineNo, QStringLiteral("trace data missing")};
            if (p.lisnPhases && !havePhases[t])
                throw Problem{lineNo, QStringLiteral("trace data missing")};
        }
        for (const PlanTrace& t : p.traces)
            for (int i : t.limitLines)
                if (i < 0 || size_t(i) >= p.limitLines.size())
                    throw Problem{lineNo, QStringLiteral("limit line %1 of a trace (of %2)").arg(i + 1).arg(p.limitLines.size()), err::FileValueRange};

        // Everything read: take it over.
        m.m_plan = std::move(p);
        m.m_setupGiven.reset();
        m.m_setupAdjusted.reset();
        m.m_scanMode = scanMode;
        m.m_measDate = measDate;
        m.m_yMode = yMode;
        m.m_yMin = yMin;
        m.m_yMax = yMax;
        // The stored grid is the measurement's; each range starts at its
        // first point (no grid is built from a file's ranges).
        m.m_rangeStarts.clear();
        // With ranges 10 to 20 and 20 to 30 and points 10, 15, 20, 25, 30, the first range starts
        // at index 0. For the second, lower_bound finds the 20 at index 2, which still belongs to
        // the first range, so upper_bound moves on to index 3.
        for (size_t r = 0; r < m.m_plan.ranges.size(); ++r) {
            const double start = m.m_plan.ranges[r].start;
            auto it = std::lower_bound(freq.begin(), freq.end(), start);
            // A joint point belongs to the range before it.
            if (r > 0 && it != freq.end() && *it <= m.m_plan.ranges[r - 1].stop)
                it = std::upper_bound(freq.begin(), freq.end(), m.m_plan.ranges[r - 1].stop);
            m.m_rangeStarts.push_back(size_t(it - freq.begin()));
        }
        // Moved only now, because the loop above searches the local column.
        m.m_freq = std::move(freq);
        const size_t traces = m.m_plan.traces.size();
        m.m_levels.assign(traces, {});
        m.m_refs.assign(traces, {});
        m.m_phases.assign(traces, {});
        for (size_t t = 0; t < traces; ++t) {
            // Level columns span the whole grid in memory, whatever part was measured; reference
            // columns keep the length they have in the file.
            levels[t].resize(n, kUndefinedValue);
            m.m_levels[t] = std::move(levels[t]);
            m.m_refs[t] = std::move(refCols[t]);
            // Without phases in the plan, a phase column in the file has been checked and summed
            // but isn't kept.
            if (m.m_plan.lisnPhases) {
                phases[t].resize(n, 0);
                m.m_phases[t] = std::move(phases[t]);
            }
        }
        m.m_pointCount = measured;
        m.m_refCount = refs;
        m.assignBlockMaxima();
        m.refreshView();
        m.m_next = 0;
        // An empty grid doesn't count as completed, although its two counts are equal.
        m.m_completed = measured == n && n > 0;
        m.m_analysis->setPeakSearchMode(aMode);
        m.m_analysis->setMaxPeaks(aMax);
        m.m_analysis->setPeakExcursion(aExc);
        m.m_analysis->setAcceptanceMargin(aMargin);
        m.m_analysis->setAutoPeakSearch(aAuto != 0);
        m.m_analysis->setCheckTransducer(aCheck != 0);
        m.m_analysis->setTuneDemodulation(aDemod);
        m.m_analysis->setTuneMeasurementTime(aTune);
        m.m_analysis->setTuneToMarkerMode(aTuneMode);
        m.m_reportTexts = texts;
        // Rows beyond the count were deleted (files written before a lowered
        // count dropped them may still hold them).
        for (auto* v : {&headings, &tests})
            if (v->size() > size_t(testRows))
                v->resize(size_t(testRows));
        m.m_testHeadings = headings;
        m.m_testTexts = tests;
        m.m_testInfoRows = testRows;
        m.m_include = include;
        m.m_graphHeight = graphH;
        m.m_graphAutoSize = graphAutoSize;
        // Undoes what write() does: 0 in the file means no automatic height, held as -1.
        m.m_graphHeightAuto = graphAuto > 0 ? graphAuto : -1.0;
        m.m_peakState->mode = peakMode;
        m.m_sortColumn = int16_t(sortColumn);
        m.m_sortOrder = int16_t(sortOrder);
        m.m_peaks->clearQuiet();
        for (const Peak& e : peaks) {
            auto x = m.m_peaks->append();
            // A peak on trace 3 in a plan of two traces goes to trace 2; in a plan without traces
            // it goes to 1.
            x->setTraceQuiet(std::min<int>(e.trace, std::max<int>(1, int(traces))));
            x->prescanFrequency = e.pf;
            x->prescanLevel = e.pl;
            x->prescanPhase = e.pp;
            x->finalFrequency = e.ff;
            x->finalLevel = e.fl;
            x->finalPhase = e.fp;
            x->setCommentQuiet(e.comment);
        }
        m.m_subrangesDirty = true;
        return true;
    } catch (const Problem& pr) {
        addProblem(errors, pr.number, fileName, pr.line, pr.what);
    } catch (const std::bad_alloc&) {
        addProblem(errors, err::FileFormat, fileName, lineNo, QStringLiteral("file too large"));
    }
    return false;
}

bool DatCodec::save(const CvMeasurement& m, const QString& fileName, CvErrors& errors)
{
    QSaveFile f(fileName);
    // QSaveFile writes to a temporary file and puts it in place of the target on commit(). The
    // chain stops at the first failure, so a failed write never reaches commit() and an existing
    // file keeps its content.
    if (!f.open(QIODevice::WriteOnly) || !write(m, f) || !f.commit()) {
        f.cancelWriting();
        errors.Add(err::FileWrite, QStringLiteral("XCvData.Measurement.Save"), QString(fileName).replace(QLatin1Char(','), QChar(0x201A)));
        return false;
    }
    return true;
}

bool DatCodec::load(CvMeasurement& m, const QString& fileName, CvErrors& errors)
{
    QFile f(fileName);
    const QString piece = QString(fileName).replace(QLatin1Char(','), QChar(0x201A));
    // Asked before opening so that a missing file and one that can't be read get different error
    // numbers.
    if (!f.exists()) {
        errors.Add(err::FileNotFound, QStringLiteral("XCvData.Measurement.Load"), piece);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        errors.Add(err::FileAccess, QStringLiteral("XCvData.Measurement.Load"), piece);
        return false;
    }
    const qint64 size = f.size();
    if (size > 0) {
        // Mapping spares a copy of the whole file, as the columns are decoded straight from the
        // mapped bytes.
        if (uchar* mapped = f.map(0, size)) {
            const bool ok = decode(m, QByteArrayView(reinterpret_cast<const char*>(mapped), qsizetype(size)), fileName, errors);
            // Possible at this point because decode() keeps no view of its input: the columns are
            // decoded into vectors and the texts copied.
            f.unmap(mapped);
            return ok;
        }
    }
    // Reached by an empty file, which can't be mapped, and when mapping fails. Without any bytes
    // decode() reports that the header is missing.
    const QByteArray bytes = f.readAll();
    return decode(m, bytes, fileName, errors);
}

bool DatCodec::writePeakList(const CvMeasurement& m, const QString& fileName, CvErrors& errors)
{
    try {
        auto list = NewFrequencyList();
        auto points = list->Points();
        const int16_t maxCode = list->DetectorCodes();
        for (const auto& e : m.m_peaks->items()) {
            const double f = e->Frequency();
            if (f >= kUndefinedValue)
                continue;
            // The list's code of the entry's trace's final detector (0 Default,
            // 1 Peak, 2 Quasi-Peak, 3 Average, 4 RMS, 5 CISPR-Average): the
            // first of these the trace has; a detector the list has no code
            // for is the default.
            int32_t bits = 0;
            // An entry whose trace isn't in the plan keeps bits at 0 and so gets code 0.
            if (e->Trace() >= 1 && e->Trace() <= m.m_plan.traceCount())
                bits = m.m_plan.traces[size_t(e->Trace() - 1)].finalDetector;
            // The position plus one is the code, so the order can't be changed freely: a trace
            // with only the Average bit matches at k = 2 and gets 3.
            static constexpr int32_t kListDetectors[] = {detector::Peak, detector::QuasiPeak, detector::Average,
                                                         detector::RMS, detector::CISPRAverage};
            int code = 0;
            for (int k = 0; k < int(std::size(kListDetectors)) && code == 0; ++k)
                if (bits & kListDetectors[k])
                    code = k + 1;
            // The code is capped at the highest one the list reports: if that were 3, a 5 would be
            // written as 3.
            points->Add(f, double(std::min<int>(code, maxCode)));
        }
        // Failure comes in two ways: a false result with the details in the list's own errors,
        // copied here, or a thrown error caught below.
        const bool ok = list->Save(fileName);
        if (!ok)
            errors.Append(*list->Errors());
        return ok;
    } catch (const corvana::CorvanaError& e) {
        errors.Add(int32_t(e.number()), QStringLiteral("XCvData.Measurement.ExportPeakList"), e.description());
        return false;
    }
}

// Adds to points without clearing it first. Only the frequency is taken from the file; the other
// fields get the same values for each point, with the undefined mark among them.
bool DatCodec::readPeakList(const QString& fileName, std::vector<ListPoint>& points, CvErrors& errors)
{
    try {
        auto list = NewFrequencyList();
        if (!list->Load(fileName)) {
            errors.Append(*list->Errors());
            return false;
        }
        auto pts = list->Points();
        for (int32_t i = 1; i <= pts->Count(); ++i) {
            auto p = pts->Item(i);
            points.push_back({p->Frequency(), kUndefinedValue, 1, QString()});
        }
        return true;
    } catch (const corvana::CorvanaError& e) {
        errors.Add(int32_t(e.number()), QStringLiteral("XCvData.Measurement.ImportPeakList"), e.description());
        return false;
    }
}

} // namespace cvmeas
