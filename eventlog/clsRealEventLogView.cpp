// The engine's viewer side: the line filter, the hour checks, the search
// across hourly files and the paged display buffer.
#include "clsRealEventLog.h"

#include "LogFiles.h"
#include "clsEventUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillet {

namespace {

constexpr qint64 kDay = 86400;
constexpr int kLastSecond = 86399;

int digitsAt(std::string_view s, size_t pos, size_t n)
{
    if (pos + n > s.size())
        return -1;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The Date field by position: day 1-2, month 4-5, year 7-10.  -1 when the
// field does not hold a date there.
qint64 lineDay(std::string_view f)
{
    const int d = digitsAt(f, 0, 2), m = digitsAt(f, 3, 2), y = digitsAt(f, 6, 4);
    if (d < 0 || m < 0 || y < 0)
        return -1;
    const QDate date(y, m, d);
    return date.isValid() ? date.toJulianDay() : -1;
}

// A time of day "H:MM[:SS]" into seconds since midnight.
bool parseTimeOfDay(std::string_view s, int& secs)
{
    int part[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    while (count < 3) {
        size_t start = i;
        int v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 2)
            v = v * 10 + (s[i++] - '0');
        if (i == start)
            return false;
        part[count++] = v;
        if (i == s.size())
            break;
        if (s[i] != ':')
            return false;
        ++i;
    }
    if (i != s.size() || count < 2)
        return false;
    if (part[0] > 23 || part[1] > 59 || part[2] > 59)
        return false;
    secs = (part[0] * 60 + part[1]) * 60 + part[2];
    return true;
}

// Where the number that starts at i ends: sign, digits, point, digits, and an
// exponent only when digits follow its E.  `digits` tells whether the part
// before the exponent had any.
size_t numberEnd(std::string_view s, size_t i, bool& digits)
{
    auto digitAt = [&](size_t k) { return k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])); };
    digits = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    for (; digitAt(i); ++i)
        digits = true;
    if (i < s.size() && s[i] == '.') {
        for (++i; digitAt(i); ++i)
            digits = true;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (digitAt(j)) {
            while (digitAt(j))
                ++j;
            i = j;
        }
    }
    return i;
}

// The number at the start of a text, read with a point as the decimal
// separator and stopping at the first character that cannot continue it.
double val(std::string_view s)
{
    std::string clean;
    clean.reserve(s.size());
    for (char c : s)
        if (c != ' ' && c != '\t')
            clean.push_back(c);
    bool digits = false;
    clean.resize(numberEnd(clean, 0, digits));
    return clean.empty() ? 0.0 : std::strtod(clean.c_str(), nullptr);
}

// Whether a whole text is a number (blanks around it allowed).
bool isNumeric(std::string_view s)
{
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    const std::string_view t = s.substr(i, n - i);
    bool digits = false;
    return numberEnd(t, 0, digits) == t.size() && digits;
}

std::string_view view(const QByteArray& b)
{
    return std::string_view(b.constData(), size_t(b.size()));
}

bool listContains(const QByteArray& list, std::string_view entry)
{
    // "," & entry & "," (an entry with a comma stands in quotes in the list)
    const bool quote = entry.find(',') != std::string_view::npos;
    std::string key;
    key.reserve(entry.size() + 4);
    key += ',';
    if (quote)
        key += '"';
    key.append(entry);
    if (quote)
        key += '"';
    key += ',';
    return view(list).find(key) != std::string_view::npos;
}

// The hour of a log file from its name, by position: -1 when the name is
// not a log file name.
qint64 fileHour(std::string_view name)
{
    const int y = digitsAt(name, 6, 4), m = digitsAt(name, 10, 2), d = digitsAt(name, 12, 2),
              h = digitsAt(name, 15, 2);
    if (y < 0 || m < 0 || d < 0 || h < 0 || h > 23)
        return -1;
    const QDate date(y, m, d);
    if (!date.isValid())
        return -1;
    return date.toJulianDay() * kDay + h * 3600;
}

QByteArray filenameOf(qint64 hour)
{
    const qint64 day = hour / kDay;
    return detail::buildFilename(QDate::fromJulianDay(day), int(hour % kDay) / 3600);
}

// The Time field of a line (the second field; Date and Time are never
// quoted): its time of day and hundredths.
bool lineTime(std::string_view line, int& secs, double& hundredths)
{
    const size_t c1 = line.find(',');
    if (c1 == std::string_view::npos)
        return false;
    const size_t c2 = line.find(',', c1 + 1);
    std::string_view f = line.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
    const size_t dot = f.find('.');
    if (!parseTimeOfDay(f.substr(0, dot), secs))
        return false;
    hundredths = dot == std::string_view::npos ? 0.0 : val(f.substr(dot + 1));
    return true;
}

// FindTimeInFile: the found line, -1 when none.  Only whole lines are read
// (see LineIndex), so a line still being written, or torn, is never found.
qsizetype findTimeInFile(files::LogFileReader& r, bool forward, int time)
{
    int t = 0;
    double h = 0;
    const qsizetype n = r.lineCount();
    if (forward) {
        for (qsizetype i = 1; i < n; ++i) // line 0 is the header
            if (lineTime(r.line(i, true), t, h) && t >= time)
                return i;
        return -1;
    }
    for (qsizetype i = n - 1; i >= 1; --i) { // reaching the header finds nothing
        if (!lineTime(r.line(i, false), t, h))
            continue;
        // The last second of the day stands for "no end": any hundredths do.
        if (t < time || (t == time && (h == 0 || time == kLastSecond)))
            return i;
    }
    return -1;
}

} // namespace

// --- line filter -------------------------------------------------------------

int clsRealEventLog::FilterRow(const QStringList& fields) const
{
    if (fields.size() != 6)
        return 10;
    QByteArray b[6];
    std::string_view f[6];
    for (int i = 0; i < 6; ++i) {
        b[i] = fields[i].toUtf8();
        f[i] = view(b[i]);
    }
    return filterRow(f);
}

int clsRealEventLog::filterRow(const std::string_view* f) const
{
    if (f[0] == "Date")
        return 10;
    // A damaged line is not shown; it does not stop the view.
    const qint64 d = lineDay(f[0]);
    if (d < 0)
        return 10;
    if ((m_dateMode == lmStarting || m_dateMode == lmBetween) && d < m_startDay)
        return 1;
    if ((m_dateMode == lmEnding || m_dateMode == lmBetween) && d > m_endDay)
        return 2;

    const size_t dot = f[1].find('.');
    int t = 0;
    if (!parseTimeOfDay(f[1].substr(0, dot), t))
        return 10;
    const double h = dot == std::string_view::npos ? 0.0 : val(f[1].substr(dot + 1));
    const bool after = t > m_endTime || (t == m_endTime && h > 0);
    const bool before = t < m_startTime;
    switch (m_timeMode) {
    case lmEnding:
        if (after && !(m_couple && d < m_endDay))
            return 4;
        break;
    case lmStarting:
        if (before && !(m_couple && d > m_startDay))
            return 3;
        break;
    case lmBetween:
        if (!m_couple) {
            if (before)
                return 3;
            if (after)
                return 4;
        } else {
            switch (m_dateMode) {
            case lmEnding:
                if (before)
                    return 3;
                if (after && d == m_endDay)
                    return 4;
                break;
            case lmStarting:
                if (before && d == m_startDay)
                    return 3;
                if (after)
                    return 4;
                break;
            case lmBetween:
                if (before && d == m_startDay)
                    return 3;
                if (after && d == m_endDay)
                    return 4;
                break;
            case lmAny:
                break;
            }
        }
        break;
    case lmAny:
        break;
    }

    if (m_eventMode == fmFilter) {
        const int32_t e = detail::name2Event(f[2]);
        if (e == 0)
            return 10; // not one of the six names: a damaged line
        if (!m_displayEvents[e])
            return 5;
    }
    if (m_sourceMode == fmFilter && !listContains(m_sourcesU8, f[3]))
        return 6;
    if (m_descriptionMode == fmFilter && !listContains(m_descriptionsU8, f[4]))
        return 7;

    const std::string_view v = f[5];
    switch (m_valueMode) {
    case lmEnding:
        return v > view(m_endValueU8) ? 9 : 0;
    case lmStarting:
        return v < view(m_startValueU8) ? 8 : 0;
    case lmBetween: {
        int r = 0;
        const bool vNum = isNumeric(v);
        if (vNum && isNumeric(view(m_endValueU8))) {
            if (val(v) > val(view(m_endValueU8)))
                r = 9;
        } else if (v > view(m_endValueU8)) {
            r = 9;
        }
        if (vNum && isNumeric(view(m_startValueU8))) {
            if (val(v) < val(view(m_startValueU8)))
                r = 8;
        } else if (v < view(m_startValueU8)) {
            r = 8;
        }
        return r;
    }
    case lmAny:
        break;
    }
    return 0;
}

// --- hour checks -------------------------------------------------------------

int clsRealEventLog::CheckDate(const QDate& d, bool forward) const
{
    return checkDateDay(d.toJulianDay(), forward);
}

int clsRealEventLog::CheckTime(const QDate& d, const QTime& t, bool forward) const
{
    return checkTimeAt(d.toJulianDay(), t.msecsSinceStartOfDay() / 1000, forward);
}

int clsRealEventLog::checkDateDay(qint64 d, bool forward) const
{
    switch (m_dateMode) {
    case lmAny:
        return 0;
    case lmEnding:
        return d > m_endDay ? (forward ? 2 : 1) : 0;
    case lmStarting:
        return d < m_startDay ? (forward ? 1 : 2) : 0;
    case lmBetween:
        if (forward)
            return d > m_endDay ? 2 : d < m_startDay ? 1 : 0;
        return d < m_startDay ? 2 : d > m_endDay ? 1 : 0;
    }
    return 0;
}

int clsRealEventLog::checkTimeAt(qint64 d, int T, bool forward) const
{
    const int TH = T - T % 3600;
    const int HS = m_startTime - m_startTime % 3600;
    const int ET = m_endTime;
    const qint64 SD = m_startDay, ED = m_endDay;
    const bool C = m_couple;
    const bool endInForce = m_dateMode == lmEnding || m_dateMode == lmBetween;
    const bool startInForce = m_dateMode == lmStarting || m_dateMode == lmBetween;
    switch (m_timeMode) {
    case lmAny:
        return 0;
    case lmEnding:
        if ((C && d < ED) || T <= ET)
            return 0;
        return forward && d == ED && endInForce ? 2 : 1;
    case lmStarting:
        if ((C && d > SD) || TH >= HS)
            return 0;
        return !forward && d == SD && startInForce ? 2 : 1;
    case lmBetween:
        if (!C) {
            if (TH >= HS && T <= ET)
                return 0;
            if (forward)
                return T > ET && d == ED && endInForce ? 2 : 1;
            return TH < HS && d == SD && startInForce ? 2 : 1;
        }
        switch (m_dateMode) {
        case lmEnding:
            if ((d < ED && TH >= HS) || (d == ED && TH >= HS && T <= ET))
                return 0;
            return forward && d == ED && T > ET ? 2 : 1;
        case lmStarting:
            if ((d > SD && T <= ET) || (d == SD && TH >= HS && T <= ET))
                return 0;
            return !forward && d == SD && TH < HS ? 2 : 1;
        case lmBetween:
            if ((d == SD && TH >= HS) || (d > SD && d < ED) || (d == ED && T <= ET))
                return 0;
            if (forward)
                return d == ED && T > ET ? 2 : 1;
            return d == SD && TH < HS ? 2 : 1;
        case lmAny:
            return 0;
        }
    }
    return 0;
}

int clsRealEventLog::checkHour(qint64 hour, bool forward) const
{
    const qint64 d = hour / kDay;
    const int dc = checkDateDay(d, forward);
    if (dc != 0)
        return dc;
    return checkTimeAt(d, int(hour % kDay), forward);
}

const clsRealEventLog::Listing& clsRealEventLog::listing()
{
    if (!m_listing) {
        Listing l;
        l.names = files::listEventFiles(logFolder());
        for (const QByteArray& n : l.names) {
            const qint64 h = fileHour(view(n));
            if (h < 0)
                continue;
            if (l.oldest < 0 || h < l.oldest)
                l.oldest = h;
            if (h > l.newest)
                l.newest = h;
        }
        m_listing = std::move(l);
    }
    return *m_listing;
}

// NextHour and PrevHour.  Stepping ends at the later of the present hour and
// the newest file going forward, and at the oldest file going back, so a
// time window that no hour can meet cannot make it run forever.  A check
// that gives 2 gives 2 for every further hour in that direction too.
bool clsRealEventLog::stepHour(qint64& hour, bool forward)
{
    static const qint64 kFirst = QDate(100, 1, 1).toJulianDay() * kDay;
    static const qint64 kLast = QDate(9999, 12, 31).toJulianDay() * kDay + kLastSecond;
    const Listing& files = listing();
    // Steps go from whole hour to whole hour: an hour is tested from its
    // start, so a search that starts at 10:30 tests 11:00, not 11:30, against
    // an end time of 11:15.
    qint64 h = hour - hour % 3600;
    // Hours beyond the files hold no entry: the stepping jumps over them
    // (a check that says "stop" there would say it for the files too).
    if (forward) {
        const LogStamp now = m_clock();
        qint64 limit = now.date.toJulianDay() * kDay + (now.msecs / 3600000) * 3600;
        limit = std::min(std::max(limit, files.newest) + 3599, kLast);
        if (files.oldest >= 0 && h + 3600 < files.oldest)
            h += (files.oldest - h - 3600) / 3600 * 3600;
        for (;;) {
            h += 3600;
            if (h > limit)
                return false;
            const int r = checkHour(h, true);
            if (r == 2)
                return false;
            if (r == 0) {
                hour = h;
                return true;
            }
        }
    }
    if (files.oldest < 0)
        return false;
    const qint64 limit = std::max(files.oldest, kFirst);
    const LogStamp now = m_clock();
    const qint64 top = std::max(now.date.toJulianDay() * kDay + (now.msecs / 3600000) * 3600, files.newest) + 3599;
    if (h - 3600 > top)
        h -= (h - 3600 - top) / 3600 * 3600;
    for (;;) {
        h -= 3600;
        if (h - h % 3600 < limit)
            return false;
        const int r = checkHour(h, false);
        if (r == 2)
            return false;
        if (r == 0) {
            hour = h;
            return true;
        }
    }
}

QByteArray clsRealEventLog::FindLogFile(bool forward, qint64 start)
{
    const QString folder = logFolder();
    if (!files::folderExists(folder))
        files::createFolder(folder);
    qint64 hour = start;
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = filenameOf(hour);
        if (files::regularFileExists(folder + QString::fromLatin1(name)))
            return name;
        if (i == 9)
            break;
        if (!stepHour(hour, forward))
            return {};
    }
    // Ten misses: walk the sorted folder listing from the starting name.
    const QByteArray startName = filenameOf(start);
    const std::vector<QByteArray>& names = listing().names;
    auto consider = [&](const QByteArray& n) -> int {
        const qint64 h = fileHour(view(n));
        if (h < 0)
            return 1;
        return checkHour(h, forward);
    };
    if (forward) {
        for (auto it = std::lower_bound(names.begin(), names.end(), startName); it != names.end(); ++it) {
            const int r = consider(*it);
            if (r == 2)
                return {};
            if (r == 0)
                return *it;
        }
    } else {
        for (auto it = std::upper_bound(names.begin(), names.end(), startName); it != names.begin();) {
            --it;
            const int r = consider(*it);
            if (r == 2)
                return {};
            if (r == 0)
                return *it;
        }
    }
    return {};
}

bool clsRealEventLog::readInto(Cursor& c, const QByteArray& file)
{
    c.reader.open(logFolder() + QString::fromUtf8(file), m_lineIndexes);
    c.file = file;
    c.line = 0;
    const qint64 h = fileHour(view(file));
    c.valid = h >= 0;
    c.hour = c.valid ? h : 0;
    return c.valid;
}

bool clsRealEventLog::FindFirstLine(bool forward, qint64 day, int time, Cursor& c, qsizetype& line)
{
    qint64 cur = day * kDay + time;
    while (!m_stop) {
        pump();
        if (m_stop)
            break;
        const QByteArray f = FindLogFile(forward, cur);
        if (f.isEmpty() || !readInto(c, f))
            return false;
        const qint64 fileDay = c.hour / kDay;
        const int searchTime = forward ? (fileDay > day ? 0 : time) : (fileDay < day ? kLastSecond : time);
        const qsizetype at = findTimeInFile(c.reader, forward, searchTime);
        if (at >= 0) {
            line = at;
            return true;
        }
        cur = c.hour;
        if (!stepHour(cur, forward))
            return false;
    }
    return false;
}

bool clsRealEventLog::NextLineAcrossFiles(Cursor& c, std::string_view& line, qsizetype& lineStart)
{
    while (!m_stop) {
        if (c.valid && c.line < c.reader.lineCount()) {
            lineStart = c.reader.lineStart(c.line);
            line = c.reader.line(c.line++, true);
            return true;
        }
        qint64 h = c.hour;
        if (!c.valid || !stepHour(h, true))
            break;
        const QByteArray f = FindLogFile(true, h);
        if (f.isEmpty() || !readInto(c, f))
            break;
        c.line = std::min<qsizetype>(1, c.reader.lineCount()); // past the header
    }
    c.valid = false;
    line = {};
    return false;
}

bool clsRealEventLog::PrevLineAcrossFiles(Cursor& c, std::string_view& line, qsizetype& lineStart)
{
    while (!m_stop) {
        if (c.valid && c.line > 0) {
            --c.line;
            lineStart = c.reader.lineStart(c.line);
            line = c.reader.line(c.line, false);
            return true;
        }
        qint64 h = c.hour;
        if (!c.valid || !stepHour(h, false))
            break;
        const QByteArray f = FindLogFile(false, h);
        if (f.isEmpty() || !readInto(c, f))
            break;
        c.line = c.reader.lineCount();
    }
    c.valid = false;
    line = {};
    return false;
}

// FillNewer (newer) and FillOlder.  After a row has been taken in row mode,
// or the page is full, reading goes on to look for one more shown line:
// EndOfLog and StartOfLog are set only when none exists.
void clsRealEventLog::Fill(bool newer, FillModes mode, Cursor& c)
{
    bool shown = false, remembered = false;
    Fields f;
    while (!m_stop) {
        std::string_view line;
        qsizetype start = 0;
        const bool got = newer ? NextLineAcrossFiles(c, line, start) : PrevLineAcrossFiles(c, line, start);
        if (!got) {
            if (!m_stop)
                (newer ? m_endOfLog : m_startOfLog) = true;
            break;
        }
        pump();
        if (m_stop)
            break;
        detail::mySplit(line, ',', f);
        const int reason = f.size() == 6 ? filterRow(f.data()) : 10;
        if (reason == 0) {
            if (remembered)
                break;
            if (mode == fmPage && !shown)
                ClearDisplay();
            shown = true;
            PutDisplayRow(newer, f, c.file, start + 1, qint64(line.size()) + 2);
            if (mode == fmPage && !displayFull())
                continue;
            remembered = true;
            continue;
        }
        if (newer && reason == 2) {
            m_endOfLog = true;
            break;
        }
        if (!newer && (reason == 1 || (reason == 3 && lineDay(f[0]) == m_startDay))) {
            m_startOfLog = true;
            break;
        }
    }
    if (mode == fmPage && !shown && !m_stop)
        (newer ? m_endOfLog : m_startOfLog) = true;
}

void clsRealEventLog::PutDisplayRow(bool atTop, const Fields& f, const QByteArray& file, qint64 offset,
                                    qint64 length)
{
    if (m_rowCount <= 0)
        return;
    if (m_nextRow < 1)
        m_nextRow = 1;
    Row r;
    r.state = Row::Filled;
    for (int i = 0; i < 6; ++i)
        r.fields[i] = QString::fromUtf8(f[size_t(i)].data(), qsizetype(f[size_t(i)].size()));
    r.file = file;
    r.offset = qint32(std::min<qint64>(offset, INT32_MAX));
    r.length = qint32(std::min<qint64>(length, INT32_MAX));
    if (atTop) {
        if (displayFull())
            m_startOfLog = false;
        else
            ++m_nextRow;
        m_rows.pop_back();
        m_rows.insert(m_rows.begin(), std::move(r));
    } else {
        if (displayFull()) {
            m_rows.erase(m_rows.begin());
            m_rows.emplace_back();
            m_endOfLog = false;
            --m_nextRow;
        }
        m_rows[size_t(m_nextRow - 1)] = std::move(r);
        ++m_nextRow;
    }
}

void clsRealEventLog::ClearDisplay()
{
    for (Row& r : m_rows) {
        r = Row();
        r.state = Row::Empty;
    }
    m_nextRow = 1;
    raiseChange(cmRefresh);
}

void clsRealEventLog::beginOperation()
{
    m_listing.reset();
}

void clsRealEventLog::Refresh(bool bFillForward)
{
    beginOperation();
    m_stop = false;
    if (m_rowCount == 0)
        return;
    // Forward from the start of the date and time window, or back from its
    // end; a bound that is not in force is the first or last possible one.
    const bool forward = bFillForward;
    const bool dateBound = m_dateMode == lmBetween || m_dateMode == (forward ? lmStarting : lmEnding);
    const bool timeBound = m_timeMode == lmBetween || m_timeMode == (forward ? lmStarting : lmEnding);
    qint64 day = 0;
    int time = 0;
    if (forward) {
        day = dateBound ? m_startDay : detail::julianDay1899();
        time = timeBound ? m_startTime : 0;
    } else {
        day = dateBound ? m_endDay : QDate(9999, 12, 31).toJulianDay();
        time = timeBound ? m_endTime : kLastSecond;
    }
    Cursor c;
    qsizetype found = 0;
    if (!FindFirstLine(forward, day, time, c, found)) {
        m_startOfLog = m_endOfLog = true;
        ClearDisplay();
        if (m_stop)
            return;
    } else {
        if (m_stop)
            return;
        m_startOfLog = forward;
        m_endOfLog = !forward;
        ClearDisplay();
        // Backward from just after the found line: it is read first.
        c.line = forward ? found : found + 1;
        Fill(forward, fmPage, c);
    }
    if (m_stop && displayEmpty())
        m_startOfLog = m_endOfLog = true;
    raiseChange(cmRefresh);
}

bool clsRealEventLog::cursorFromRow(int row, Cursor& c)
{
    if (row < 1 || row > m_rowCount)
        return false;
    const Row& r = m_rows[size_t(row - 1)];
    if (r.state != Row::Filled)
        return false;
    readInto(c, r.file);
    c.valid = true; // a row's file is read even when its name is not an hour's
    return true;
}

// Newer rows continue from the end of the top row, older ones from the start
// of the bottom row.
bool clsRealEventLog::cursorAtEdge(bool newer, Cursor& c)
{
    if (newer) {
        if (!cursorFromRow(1, c))
            return false;
        const Row& top = m_rows[0];
        c.line = std::min(c.reader.lineAt(qint64(top.offset) - 1 + top.length), c.reader.lineCount());
    } else {
        if (!cursorFromRow(m_nextRow - 1, c))
            return false;
        const Row& bottom = m_rows[size_t(m_nextRow - 2)];
        c.line = std::min(c.reader.lineAt(qint64(bottom.offset) - 1), c.reader.lineCount());
    }
    return true;
}

void clsRealEventLog::page(bool newer, FillModes mode)
{
    beginOperation();
    if (displayEmpty())
        return; // nothing to page from
    m_stop = false;
    m_startOfLog = m_endOfLog = false;
    Cursor c;
    if (cursorAtEdge(newer, c))
        Fill(newer, mode, c);
    if (m_stop) {
        if (displayEmpty())
            m_startOfLog = m_endOfLog = true;
    } else if (!displayFull()) {
        Refresh(!newer);
    }
    raiseChange(cmRefresh);
}

void clsRealEventLog::NextRow() { page(true, fmRow); }
void clsRealEventLog::NextPage() { page(true, fmPage); }
void clsRealEventLog::PrevRow() { page(false, fmRow); }
void clsRealEventLog::PrevPage() { page(false, fmPage); }

void clsRealEventLog::StopSearch()
{
    m_stop = true;
    pump();
}

void clsRealEventLog::ExtendDisplay()
{
    m_stop = false;
    m_startOfLog = false;
    Cursor c;
    if (cursorAtEdge(true, c))
        Fill(false, fmPage, c);
    if (!m_stop && !displayFull())
        Refresh(true);
    raiseChange(cmRefresh);
}

void clsRealEventLog::DisplayRows(int32_t n)
{
    if (n < 0 || n > 32767)
        invalidValue(QStringLiteral("clsRealEventLog.DisplayRows"), QString::number(n));
    if (n == m_rowCount)
        return;
    beginOperation();
    const int16_t old = m_rowCount;
    m_rowCount = int16_t(n);
    m_rows.resize(size_t(n));
    if (n > old) {
        if (displayEmpty())
            Refresh(false);
        else
            ExtendDisplay();
        return;
    }
    const int filled = m_nextRow - 1;
    const bool cut = n < filled;
    if (cut)
        m_nextRow = int16_t(n + 1);
    if (n == 0)
        m_startOfLog = m_endOfLog = true;
    else if (cut)
        m_startOfLog = false;
    raiseChange(cmRefresh);
}

QVariant clsRealEventLog::DisplayData(int32_t Column, int32_t Row_)
{
    if (Column < dcDate || Column > dcLength)
        invalidValue(QStringLiteral("clsRealEventLog.DisplayData"), QString::number(Column));
    if (Row_ < 1 || Row_ > m_rowCount)
        invalidValue(QStringLiteral("clsRealEventLog.DisplayData"), QString::number(Row_));
    const Row& r = m_rows[size_t(Row_ - 1)];
    if (r.state == Row::Unset)
        return {};
    switch (Column) {
    case dcFile:
        return QString::fromUtf8(r.file);
    case dcOffset:
        return r.state == Row::Empty ? QVariant::fromValue(qint16(0)) : QVariant::fromValue(qint32(r.offset));
    case dcLength:
        // 16-bit as documented; a line too long for that keeps its length.
        if (r.state == Row::Empty)
            return QVariant::fromValue(qint16(0));
        return r.length <= INT16_MAX ? QVariant::fromValue(qint16(r.length)) : QVariant::fromValue(qint32(r.length));
    default:
        return r.fields[Column - 1];
    }
}

} // namespace quillet
