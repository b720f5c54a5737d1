/*
 * Converts between the bytes of a document file and a list of records, and keeps the rules for
 * numbers, levels and damaged lines that both directions share. Reading runs from ParseCvText,
 * which checks each line as bytes, through tokenize to a CvRecord; the document then fetches its
 * values through the typed accessors, which throw a CvFileProblem with the record's line. Writing
 * runs the other way: CvTextWriter collects one record at a time, escapes its texts and closes the
 * file with an end line. What the writer puts out must stay within what the parser accepts, so a
 * change to one side needs the matching change on the other.
 */
#include "CvTextFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace cvdata::detail {

namespace {
// The default number stands for text that breaks the format; callers pass err::FileValueRange when
// the text is well formed but a value or a size is beyond its bound.
[[noreturn]] void fail(int line, const QString& what, int32_t number = err::FileFormat) {
    throw CvFileProblem{number, line, what};
}

bool isKeywordStart(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }
bool isKeywordChar(QChar c) { return isKeywordStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }

// Splits what follows the keyword into numbers and quoted texts; the keyword only serves the
// messages. For example, 10 20 "a b" gives the numbers 10 and 20 and the text a b.
std::vector<CvToken> tokenize(const QString& keyword, const QString& rest, int line) {
    std::vector<CvToken> out;
    int i = 0;
    const int n = int(rest.size());
    while (i < n) {
        const QChar c = rest[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) { ++i; continue; }
        // Tested before the next token is built, so the list cannot grow past kMaxValues.
        if (out.size() >= kMaxValues) fail(line, QStringLiteral("too many values on a line"));
        CvToken t;
        if (c == QLatin1Char('"')) {
            t.isText = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar d = rest[i];
                if (d == QLatin1Char('"')) { closed = true; ++i; break; }
                // OfLine has already let tabs through as separators; inside a text this test makes
                // no such exception.
                if (filerule::IsRawControl(d.unicode())) fail(line, filerule::damage::ControlCharacterInText());
                if (d == QLatin1Char('\\')) {
                    // A backslash as the last character has no partner, and reading rest[i + 1]
                    // would run past the string.
                    if (i + 1 >= n) fail(line, QStringLiteral("text ends in an escape"));
                    const QChar e = rest[i + 1];
                    switch (e.unicode()) {
                    case '\\': t.text += QLatin1Char('\\'); break;
                    case '"': t.text += QLatin1Char('"'); break;
                    case 'n': t.text += QLatin1Char('\n'); break;
                    case 'r': t.text += QLatin1Char('\r'); break;
                    case 't': t.text += QLatin1Char('\t'); break;
                    default: fail(line, QStringLiteral("unknown escape in a text"));
                    }
                    // Both characters are consumed at once, so an escaped quote does not close the
                    // text.
                    i += 2;
                    continue;
                }
                t.text += d;
                ++i;
            }
            if (!closed) fail(line, filerule::damage::UnclosedText());
            // The length counts after the escapes are resolved: \n in the file is one character
            // here. The token is not in the list yet, hence size() + 1 for its number.
            if (t.text.size() > kMaxTextLength)
                fail(line, QStringLiteral("%1 value %2 (%3 characters; at most %4)")
                               .arg(keyword).arg(out.size() + 1).arg(t.text.size()).arg(kMaxTextLength),
                     err::FileValueRange);
            // A closing quote must be followed by a blank or the line's end, so "a"b is refused
            // instead of being read as two values.
            if (i < n && rest[i] != QLatin1Char(' ') && rest[i] != QLatin1Char('\t'))
                fail(line, QStringLiteral("unescaped quote in a text"));
        } else {
            int j = i;
            while (j < n && rest[j] != QLatin1Char(' ') && rest[j] != QLatin1Char('\t')) ++j;
            const QString word = rest.mid(i, j - i);
            if (word.contains(QLatin1Char('"'))) fail(line, QStringLiteral("unescaped quote in a text"));
            // The word is cut to 40 characters to keep the message short, and Piece replaces its
            // commas: 1,5 would otherwise split the description in two.
            if (!filerule::ParseNumber(word.toUtf8(), &t.number)) fail(line, QStringLiteral("not a number: ") + Piece(word.left(40)));
            i = j;
        }
        out.push_back(std::move(t));
    }
    return out;
}
} // namespace

void CvRecord::expectCount(size_t n) const {
    if (args.size() != n)
        fail(line, QStringLiteral("%1 expects %2 values").arg(keyword).arg(n));
}
void CvRecord::expectAtLeast(size_t n) const {
    if (args.size() < n)
        fail(line, QStringLiteral("%1 expects at least %2 values").arg(keyword).arg(n));
}
// Indexes count from 0 in the code but from 1 in the messages: a missing args[0] is reported as
// value 1.
double CvRecord::number(size_t i) const {
    if (i >= args.size()) fail(line, QStringLiteral("%1 lacks value %2").arg(keyword).arg(i + 1));
    if (args[i].isText) fail(line, QStringLiteral("%1 value %2 is not a number").arg(keyword).arg(i + 1));
    return args[i].number;
}
// Fetches the value through number(i), so a missing or text argument is reported as such and not
// as out of range.
void CvRecord::refuse(size_t i) const {
    fail(line, QStringLiteral("%1 value %2 (%3)").arg(keyword).arg(i + 1).arg(filerule::ValueText(number(i))),
         err::FileValueRange);
}
double CvRecord::number(size_t i, double min, double max) const {
    const double v = number(i);
    // The no-value mark is let through before the bounds are compared, and is handed on as exactly
    // kUndefinedValue.
    if (IsUndefined(v)) return kUndefinedValue;
    if (v < min || v > max) refuse(i);
    return v;
}
double CvRecord::level(size_t i) const {
    double v = number(i);
    if (!filerule::ReadLevel(v, &v)) refuse(i);
    return v;
}
// Accepts any spelling of a whole number: 1e2 gives 100, 1.5 is refused. There is no exception for
// the no-value mark. The bounds must fit int32_t, since they are what makes the final cast valid.
int32_t CvRecord::integer(size_t i, int64_t min, int64_t max) const {
    const double v = number(i);
    if (v != std::floor(v) || v < double(min) || v > double(max)) refuse(i);
    return int32_t(v);
}
QString CvRecord::text(size_t i) const {
    if (i >= args.size()) fail(line, QStringLiteral("%1 lacks value %2").arg(keyword).arg(i + 1));
    if (!args[i].isText) fail(line, QStringLiteral("%1 value %2 is not a text").arg(keyword).arg(i + 1));
    return args[i].text;
}

CvParsed ParseCvText(const QByteArray& bytesIn, const QString& expectedKind) {
    if (bytesIn.size() > kMaxFileSize) fail(0, QStringLiteral("file larger than %1 bytes").arg(kMaxFileSize));
    QByteArray bytes = bytesIn;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    CvParsed parsed;
    bool header = false, ended = false;
    // Line by line, so that a damage is named at its line.
    const QList<QByteArray> lines = bytes.split('\n');
    for (int idx = 0; idx < lines.size(); ++idx) {
        const int line = idx + 1;
        QByteArrayView raw = lines[idx];
        // Takes the CR of a CRLF ending off before the control character test sees it.
        if (raw.endsWith('\r')) raw.chop(1);
        // Must look at the raw bytes: fromUtf8 replaces invalid sequences silently, so the damage
        // could no longer be told from real text.
        if (const QString damaged = filerule::damage::OfLine(raw); !damaged.isEmpty()) fail(line, damaged);
        const QString l = QString::fromUtf8(raw);
        const QString trimmed = l.trimmed();
        // Blank lines and comments may stand anywhere, even before the header and after the end
        // line, but they have passed the damage test above.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        if (ended) fail(line, filerule::damage::TextAfterEnd());
        if (!header) {
            // The header is three words parted by spaces, such as CorvanaData 1 lim; a tab does
            // not part them.
            const QStringList parts = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() != 3 || parts[0] != u"CorvanaData")
                fail(line, filerule::damage::NotCorvanaData());
            bool ok = false;
            const int version = parts[1].toInt(&ok);
            if (!ok || version < 1) fail(line, filerule::damage::NotCorvanaData());
            // A higher version has its own error number, so that a newer file can be told from one
            // that is no data file at all. It is tested before the kind.
            if (version > kFormatVersion) fail(line, QString::number(version), err::FileVersion);
            if (parts[2] != expectedKind) fail(line, filerule::damage::OtherKind(parts[2]));
            parsed.version = version;
            parsed.kind = parts[2];
            header = true;
            continue;
        }
        int k = 0;
        while (k < l.size() && (l[k] == QLatin1Char(' ') || l[k] == QLatin1Char('\t'))) ++k;
        // l[k] exists: the trimmed line was not empty, so the loop above has stopped at a
        // character before the end.
        if (!isKeywordStart(l[k])) fail(line, QStringLiteral("line does not start with a keyword"));
        int j = k;
        while (j < l.size() && isKeywordChar(l[j])) ++j;
        // The keyword has to end at a blank or at the line's end; name"x" is refused here.
        if (j < l.size() && l[j] != QLatin1Char(' ') && l[j] != QLatin1Char('\t'))
            fail(line, QStringLiteral("line does not start with a keyword"));
        CvRecord r;
        r.keyword = l.mid(k, j - k);
        r.line = line;
        r.args = tokenize(r.keyword, l.mid(j), line);
        // The end line only sets the flag and never becomes a record, so documents need not know
        // it.
        if (r.keyword == u"end") {
            if (!r.args.empty()) fail(line, QStringLiteral("end takes no values"));
            ended = true;
            continue;
        }
        if (parsed.records.size() >= kMaxRecords)
            fail(line, QStringLiteral("record %1 (at most %2)").arg(parsed.records.size() + 1).arg(kMaxRecords),
                 err::FileValueRange);
        parsed.records.push_back(std::move(r));
    }
    if (!header) fail(0, QStringLiteral("empty file"));
    if (!ended) {
        int last = int(lines.size());
        while (last > 1 && lines[last - 1].trimmed().isEmpty()) --last;
        fail(last, filerule::damage::Truncated());
    }
    return parsed;
}

CvTextWriter::CvTextWriter(const QString& kind) {
    m_out = QStringLiteral("CorvanaData %1 %2\n").arg(kFormatVersion).arg(kind);
}
// Starts a record and closes the one before. The values that follow are appended to it, so record
// has to come before num, integer and text.
CvTextWriter& CvTextWriter::record(const QString& keyword) {
    endLine();
    m_line = keyword;
    return *this;
}
CvTextWriter& CvTextWriter::num(double v) {
    // Infinity and NaN have no spelling that ParseNumber accepts; written as they are, they would
    // make the file unreadable.
    if (!std::isfinite(v)) v = kUndefinedValue;
    char buf[32];
    m_line += QLatin1Char(' ') + QLatin1StringView(buf, qsizetype(filerule::WriteNumber(v, buf)));
    return *this;
}
CvTextWriter& CvTextWriter::integer(int64_t v) {
    m_line += QLatin1Char(' ') + QString::number(v);
    return *this;
}
// The reverse of the escapes in tokenize. The text a"b followed by a line feed is written as
// "a\"b\n", on one line.
CvTextWriter& CvTextWriter::text(const QString& s) {
    QString e;
    e.reserve(s.size() + 2);
    e += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': e += QLatin1String("\\\\"); break;
        case '"': e += QLatin1String("\\\""); break;
        case '\n': e += QLatin1String("\\n"); break;
        case '\r': e += QLatin1String("\\r"); break;
        case '\t': e += QLatin1String("\\t"); break;
        default:
            // The original character is lost, but the reader would refuse the whole file for it.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) e += QChar(0xFFFD);   // no raw control characters
            else e += c;
        }
    }
    e += QLatin1Char('"');
    m_line += QLatin1Char(' ') + e;
    return *this;
}
CvTextWriter& CvTextWriter::comment(const QString& s) {
    endLine();
    QString c = s;
    // A line feed left in place would start a new line without the # and be read as a record.
    c.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_out += QStringLiteral("# ") + c + QLatin1Char('\n');
    return *this;
}
void CvTextWriter::endLine() {
    if (!m_line.isEmpty()) m_out += m_line + QLatin1Char('\n');
    m_line.clear();
}
// Closes the pending record and adds the line that proves the file complete. Call it once: a
// second end line would be refused as text after the end.
QByteArray CvTextWriter::finish() {
    endLine();
    m_out += QStringLiteral("end\n");
    return m_out.toUtf8();
}

QString Piece(const QString& s) {
    QString p = s;
    p.replace(QLatin1Char(','), QChar(0x201A));
    return p;
}

// With the folder /d/sets, /d/sets/f/a.tdf is stored as f/a.tdf, while /d/b.tdf would become
// ../b.tdf and is stored absolute. relativeFilePath can also return an absolute path, as for
// another drive on Windows.
QString StorePath(const QString& path, const QString& baseDir) {
    if (path.isEmpty() || baseDir.isEmpty()) return path;
    const QString abs = QFileInfo(path).absoluteFilePath();
    const QString rel = QDir(baseDir).relativeFilePath(abs);
    if (rel.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(rel)) return abs;
    return rel;
}

QString ResolvePath(const QString& stored, const QString& baseDir) {
    // An empty path stays empty; joined to the folder it would turn into the folder itself.
    if (stored.isEmpty() || QDir::isAbsolutePath(stored) || baseDir.isEmpty()) return stored;
    return QDir::cleanPath(QDir(baseDir).absoluteFilePath(stored));
}

} // namespace cvdata::detail

namespace cvdata::filerule {

// Like the two readers below, writes *out only when it returns true.
bool ReadLevel(double v, double* out) {
    if (IsUndefined(v)) {
        *out = kUndefinedValue;
        return true;
    }
    if (!(v >= -kMaxLevel && v <= kMaxLevel)) return false;   // NaN and -inf too
    *out = v;
    return true;
}

// Zero is a valid frequency. Without mayBeUndefined the no-value mark gets no exception and is
// measured against the range like any number.
bool ReadFrequency(double v, bool mayBeUndefined, double* out) {
    if (mayBeUndefined && IsUndefined(v)) {
        *out = kUndefinedValue;
        return true;
    }
    if (!(v >= 0 && v <= kMaxFrequency)) return false;
    *out = v;
    return true;
}

bool ParseNumber(QByteArrayView s, double* out) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digit = [&](qsizetype k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
    if (i < n && s[i] == '-') ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
    if (i < n && s[i] == '.') {
        ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    // Rejects leftovers: in 12dB the digits end at i = 2 while n is 4.
    if (i != n) return false;
    bool ok = false;
    const double v = s.toByteArray().toDouble(&ok);   // C locale, exact
    // A well-formed number can still be too large for a double, such as 1e999.
    if (!ok || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Writes the shortest digits that read back as the same double and returns their count, without a
// terminating zero. The buffer must hold 32 characters; callers deal with infinity and NaN
// beforehand.
size_t WriteNumber(double v, char* out) {
    char* const end = out + 32;
    // The shortest digits, in scientific form to learn the exponent.
    const auto sci = std::to_chars(out, end, v, std::chars_format::scientific);
    const char* e = std::find(out, sci.ptr, 'e');
    int exponent = 0;
    if (e != sci.ptr) {
        // from_chars takes no plus sign, so the sign is skipped and applied by hand. 1250000 is
        // first written as 1.25e+06, which gives exponent 6 and then the fixed form 1250000; 1e-07
        // gives -7 and stays as it is.
        const char* digits = e + 1 + (e[1] == '+' || e[1] == '-' ? 1 : 0);
        std::from_chars(digits, sci.ptr, exponent);
        if (e[1] == '-') exponent = -exponent;
    }
    if (exponent < -5 || exponent > 15) {
        // "1e+99": the exponent with at least two digits, as printf writes it.
        return size_t(sci.ptr - out);
    }
    return size_t(std::to_chars(out, end, v, std::chars_format::fixed).ptr - out);
}

namespace damage {
// Returns an empty string for an undamaged line. Pure ASCII needs no decoding, so the decoder only
// runs when a byte of 0x80 or above was seen.
QString OfLine(QByteArrayView line) {
    bool ascii = true;
    for (char c : line) {
        // char may be signed; without the cast such bytes would turn negative and compare below
        // 0x80.
        const auto u = static_cast<unsigned char>(c);
        if (u != '\t' && IsRawControl(u)) return ControlCharacter(u);
        ascii = ascii && u < 0x80;
    }
    if (!ascii) {
        // Stateless makes a character cut off at the line's end count as an error instead of
        // waiting for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(line);
        if (decoder.hasError()) return QStringLiteral("not UTF-8 text");
    }
    return {};
}
QString ControlCharacter(int code) { return QStringLiteral("control character %1").arg(code); }
// Reading a lim file where another kind is expected gives "file holds a limit line". A kind not in
// the table is not quoted in the message.
QString OtherKind(QStringView kindInFile) {
    // The kind as the user knows it from the New and Open dialogs.
    static const std::pair<const char16_t*, const char*> names[] = {
        {u"set", "a scan setup"},       {u"pkl", "a frequency list"},    {u"lim", "a limit line"},
        {u"tdf", "a transducer factor"}, {u"tds", "a transducer set"}, {u"dat", "a measurement"}};
    for (const auto& [kind, name] : names)
        if (kindInFile == QStringView(kind)) return QStringLiteral("file holds ") + QLatin1String(name);
    return QStringLiteral("file holds an unknown kind of document");
}
QString NotCorvanaData() { return QStringLiteral("not a Corvana data file"); }
QString TextAfterEnd() { return QStringLiteral("text after the end line"); }
QString Truncated() { return QStringLiteral("file is truncated"); }
QString UnclosedText() { return QStringLiteral("text without closing quote"); }
QString ControlCharacterInText() { return QStringLiteral("control character in a text"); }
} // namespace damage

// Names the non-finite values itself, because WriteNumber is meant for finite ones.
QString ValueText(double v) {
    if (std::isnan(v)) return QStringLiteral("nan");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buf[32];
    return QString::fromLatin1(buf, qsizetype(WriteNumber(v, buf)));
}

} // namespace cvdata::filerule
