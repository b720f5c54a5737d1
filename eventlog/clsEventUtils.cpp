#include "clsEventUtils.h"

#include <algorithm>
#include <array>

namespace quillet {

namespace {
constexpr std::array<std::string_view, 7> kNames = {"", "Debug", "Info", "Warning", "Error", "Get", "Set"};

void put2(char* p, int v)
{
    p[0] = char('0' + v / 10 % 10);
    p[1] = char('0' + v % 10);
}
} // namespace

namespace detail {

QByteArray buildFilename(const QDate& date, int hour)
{
    // EVENT-yyyymmdd-hh.CSV
    char buf[32] = "EVENT-00000000-00.CSV";
    int y = date.year();
    buf[6] = char('0' + y / 1000 % 10);
    buf[7] = char('0' + y / 100 % 10);
    put2(buf + 8, y % 100);
    put2(buf + 10, date.month());
    put2(buf + 12, date.day());
    put2(buf + 15, hour);
    return QByteArray(buf, 21);
}

std::string_view eventName(int32_t eEvent)
{
    return eEvent >= 1 && eEvent <= 6 ? kNames[size_t(eEvent)] : std::string_view();
}

int32_t name2Event(std::string_view name)
{
    for (int32_t i = 1; i <= 6; ++i)
        if (kNames[size_t(i)] == name)
            return i;
    return 0;
}

void mySplit(std::string_view source, char delimiter, std::vector<std::string_view>& out)
{
    out.clear();
    if (source.empty())
        return; // splitting an empty text gives no piece at all
    size_t start = 0;
    for (;;) {
        size_t at = source.find(delimiter, start);
        if (at == std::string_view::npos) {
            out.push_back(source.substr(start));
            break;
        }
        out.push_back(source.substr(start, at - start));
        start = at + 1;
    }
    // A piece that opens a quote and does not close it takes in the pieces
    // after it.  Pieces are neighbours in the source, so a joined piece is the
    // span from its start to the last taken piece's end; its quotes are
    // counted as it grows, and the result is written over the pieces in one
    // pass, so a line with many delimiters inside quotes stays linear.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        std::string_view p = out[i];
        if (!p.empty() && p.front() == '"') {
            auto quotes = std::count(p.begin(), p.end(), '"');
            while (i + 1 < out.size() && (quotes % 2 == 1 || p.back() != '"')) {
                const std::string_view next = out[++i];
                const char* end = next.data() + next.size();
                quotes += std::count(p.data() + p.size(), end, '"');
                p = std::string_view(p.data(), size_t(end - p.data()));
            }
        }
        if (p.size() > 1 && p.front() == '"' && p.back() == '"')
            p = p.substr(1, p.size() - 2);
        out[kept++] = p;
    }
    out.resize(kept);
}

} // namespace detail

QString clsEventUtils::BuildFilename(const QDateTime& dDate)
{
    return QString::fromLatin1(detail::buildFilename(dDate.date(), dDate.time().hour()));
}

QString clsEventUtils::Event2Name(int32_t eEvent)
{
    std::string_view n = detail::eventName(eEvent);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

int32_t clsEventUtils::Name2Event(const QString& sName)
{
    for (int32_t i = 1; i <= 6; ++i)
        if (sName == QLatin1String(kNames[size_t(i)].data(), qsizetype(kNames[size_t(i)].size())))
            return i;
    return 0;
}

QStringList clsEventUtils::MySplit(const QString& strSource, const QString& strChar)
{
    // The same walk on text: split, then join pieces that open a quote.
    QStringList out;
    if (strSource.isEmpty())
        return out;
    const QStringList pieces =
        strChar.isEmpty() ? QStringList{strSource} : strSource.split(strChar, Qt::KeepEmptyParts);
    const qsizetype delimiterQuotes = strChar.count('"');
    out.reserve(pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString p = pieces[i];
        if (p.startsWith('"')) {
            qsizetype quotes = p.count('"');
            while (i + 1 < pieces.size() && (quotes % 2 == 1 || !p.endsWith('"'))) {
                const QString& next = pieces[++i];
                quotes += delimiterQuotes + next.count('"');
                p += strChar;
                p += next;
            }
        }
        if (p.size() > 1 && p.startsWith('"') && p.endsWith('"'))
            p = p.mid(1, p.size() - 2);
        out << p;
    }
    return out;
}

} // namespace quillet
