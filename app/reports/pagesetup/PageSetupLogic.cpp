/*
 * Holds the page setup rules as functions on plain values, so that the dialog only has to pass its
 * state in and show the result. ApplyInclusionRule settles the check marks and locks, and PageKeys
 * and PicturePlacement turn them into page pictures. The row functions count from 1, as the grid
 * does. WriteReportDefaults and WriteToMeasurement send the same ReportSettings to two places, the
 * settings section and the measurement.
 */
#include "PageSetupLogic.h"

#include <modRegistry.h>
#include <modValueText.h>

#include <algorithm>
#include <cmath>

namespace pagesetup {

void ApplyInclusionRule(InclusionList& list, int item, bool before)
{
    auto& c = list.checked;
    auto& e = list.enabled;
    // The caller has already stored the new mark, so a locked item gets its old one back before
    // anything is derived from it.
    if (item >= 0 && item < 7 && !e[size_t(item)])
        c[size_t(item)] = before;
    // A break needs the part just before it and some later part. With parts 1 and 4 checked, break
    // 1 is possible, while break 3 is not, because scan settings are off.
    const std::pair<int, bool> breaks[] = {
        {1, c[0] && (c[2] || c[4] || c[6])},
        {3, c[2] && (c[4] || c[6])},
        {5, c[4] && c[6]},
    };
    for (const auto& [b, possible] : breaks) {
        if (!possible)
            c[size_t(b)] = false;
        e[size_t(b)] = possible;
    }
    // Looks for a part with no other part checked; it is locked, so the user cannot uncheck the
    // last one.
    for (int p : {0, 2, 4, 6}) {
        bool alone = true;
        for (int q : {0, 2, 4, 6})
            if (q != p && c[size_t(q)])
                alone = false;
        if (alone) {
            e[size_t(p)] = false;
            return;
        }
    }
    for (int p : {0, 2, 4, 6})
        e[size_t(p)] = true;
}

// Parts 1, 2 and 3 with the break after part 1 give "Report1" and "Report23".
QStringList PageKeys(const std::array<bool, 7>& checked)
{
    QStringList pages{QString()};
    for (int k = 0; k < 4; ++k) {
        if (checked[size_t(2 * k)])
            pages.last() += QString::number(k + 1);
        // A break on a page that is still empty is skipped, so no blank page arises. The last part
        // has no break after it, hence k < 3.
        if (k < 3 && checked[size_t(2 * k + 1)] && !pages.last().isEmpty())
            pages.append(QString());
    }
    // A break with no part after it leaves an empty last page, which is dropped. A sole empty page
    // stays, so the list has at least one entry.
    if (pages.size() > 1 && pages.last().isEmpty())
        pages.removeLast();
    for (QString& p : pages)
        if (!p.isEmpty())
            p.prepend(QStringLiteral("Report"));
    return pages;
}

// One page gets a large picture; more pages share a grid of two by two small ones, and k beyond 3
// falls on the last place.
QRect PicturePlacement(int pages, int k)
{
    if (pages <= 1)
        return QRect(300, 37, 113, 160);
    static const QPoint at[] = {{299, 36}, {357, 36}, {299, 118}, {357, 118}};
    return QRect(at[std::clamp(k, 0, 3)], QSize(56, 80));
}

int32_t HeightCheck(double cm, bool automatic)
{
    if (automatic)
        return 0;
    // The limits themselves pass: exactly 24 and exactly 8 give 0.
    if (cm > 24)
        return 18034;
    if (cm < 8)
        return 18035;
    return 0;
}

QString HeightText(double cm)
{
    return modUtility::FormatNumber(cm, QStringLiteral("0.0")) + QStringLiteral(" cm");
}

QString HeightSettingText(double cm)
{
    // 10.0 becomes "10" and 12.5 becomes "12.5", whatever the user's locale.
    return QString::number(cm, 'g', 15);
}

bool HeightKeyAccepted(QChar key, const QString& text, int selStart, int selLength, QChar decimalSeparator)
{
    if ((key >= u'0' && key <= u'9') || key == QChar(8))
        return true;
    if (key != decimalSeparator)
        return false;
    // A second separator passes when the selection it replaces contains the first one.
    return !text.contains(decimalSeparator) || text.mid(selStart, selLength).contains(decimalSeparator);
}

int ClampTestRows(int32_t rows)
{
    return std::clamp<int32_t>(rows, 1, kMaxTestRows);
}

bool InsertTestRow(std::vector<TestInfoRow>& rows, int row)
{
    if (int(rows.size()) >= kMaxTestRows)
        return false;
    // With three rows, 0 is taken as 1 and 9 as 4, which appends.
    row = std::clamp(row, 1, int(rows.size()) + 1);
    rows.insert(rows.begin() + (row - 1), TestInfoRow{});
    return true;
}

// A row outside the table is ignored. Nothing here keeps a last row; the dialog sees to that.
void DeleteTestRow(std::vector<TestInfoRow>& rows, int row)
{
    if (row >= 1 && row <= int(rows.size()))
        rows.erase(rows.begin() + (row - 1));
}

const QStringList& SpecialFieldMarkers()
{
    // The order must match the captions in frmPageSetup::buildSpecial, since the chosen list row
    // is the index here.
    static const QStringList markers{
        QStringLiteral("#MEASDATELONG"),     QStringLiteral("#MEASDATEMEDIUM"), QStringLiteral("#MEASDATESHORT"),
        QStringLiteral("#MEASFILE"),         QStringLiteral("#MEASTIMELONG"),   QStringLiteral("#MEASTIMEMEDIUM"),
        QStringLiteral("#MEASTIMESHORT"),    QStringLiteral("#PAGE"),           QStringLiteral("#NUMPAGES"),
        QStringLiteral("#REPORTDATELONG"),   QStringLiteral("#REPORTDATEMEDIUM"), QStringLiteral("#REPORTDATESHORT"),
        QStringLiteral("#REPORTTIMELONG"),   QStringLiteral("#REPORTTIMEMEDIUM"), QStringLiteral("#REPORTTIMESHORT"),
        QStringLiteral("#SETUPFILE"),        QStringLiteral("#TESTSPEC")};
    return markers;
}

QString SpliceMarker(const QString& text, int selStart, int selLength, const QString& marker)
{
    // The start is clamped before the length, whose limit depends on it. "Page X" with start 5,
    // length 1 and "#PAGE" becomes "Page #PAGE".
    selStart = std::clamp(selStart, 0, int(text.size()));
    selLength = std::clamp(selLength, 0, int(text.size()) - selStart);
    return text.left(selStart) + marker + text.mid(selStart + selLength);
}

int SpecialEntryAt(int y, int listHeightTwips, int entries)
{
    // For 17 entries and a height of 5130 twips, 5100 are usable, 300 per entry, so y = 650 gives
    // entry 2. The lower bound of 1 prevents a division by zero.
    const double usable = std::max(1, listHeightTwips - 30);
    return std::clamp(int(std::floor(double(y) / usable * entries)), 0, std::max(0, entries - 1));
}

QMap<QString, QString> WriteReportDefaults(const ReportSettings& s)
{
    const QString section = QStringLiteral("Report");
    QMap<QString, QString> written;
    // Stores and records in one step, so the returned map equals what was written. The map is
    // sorted by key, not by the order of writing.
    auto write = [&](const QString& key, const QString& value) {
        modRegistry::WriteSetting(section, key, value);
        written.insert(key, value);
    };
    auto flag = [&](int item) { return s.checked[size_t(item)] ? QStringLiteral("1") : QStringLiteral("0"); };
    modRegistry::RemoveSetting(section, QString());
    write(QStringLiteral("Header Left"), s.texts[0]);
    write(QStringLiteral("Header Right"), s.texts[1]);
    write(QStringLiteral("Main Heading"), s.texts[2]);
    write(QStringLiteral("Sub Heading"), s.texts[3]);
    write(QStringLiteral("Test Info Count"), QString::number(s.rows.size()));
    // Row keys count from 1: rows[0] becomes "Test Info Name #1" and "Test Info Item #1".
    for (size_t i = 0; i < s.rows.size(); ++i) {
        write(QStringLiteral("Test Info Name #%1").arg(i + 1), s.rows[i].heading);
        write(QStringLiteral("Test Info Item #%1").arg(i + 1), s.rows[i].text);
    }
    write(QStringLiteral("Footer Left"), s.texts[4]);
    write(QStringLiteral("Footer Right"), s.texts[5]);
    write(QStringLiteral("Include Test Info"), flag(0));
    write(QStringLiteral("Include TI/SS Page Break"), flag(1));
    write(QStringLiteral("Include Scan Setup"), flag(2));
    write(QStringLiteral("Include SS/SG Page Break"), flag(3));
    write(QStringLiteral("Include Scan Graph"), flag(4));
    write(QStringLiteral("Include SG/PL Page Break"), flag(5));
    write(QStringLiteral("Include Peak List"), flag(6));
    write(QStringLiteral("Scan Graph Height"), HeightSettingText(s.graphHeight));
    write(QStringLiteral("Scan Graph Height Auto-Size"), s.automatic ? QStringLiteral("True") : QStringLiteral("False"));
    return written;
}

void WriteToMeasurement(cvdata::ICvMeasurement& m, const ReportSettings& s)
{
    const int32_t n = int32_t(s.rows.size());
    m.setReportTestInfo(n);
    m.setReportText(0, 0, s.texts[0]);
    m.setReportText(1, 0, s.texts[1]);
    m.setReportText(2, 0, s.texts[2]);
    m.setReportText(3, 0, s.texts[3]);
    for (int32_t i = 1; i <= n; ++i) {
        m.setReportText(6, i, s.rows[size_t(i - 1)].heading);
        m.setReportText(7, i, s.rows[size_t(i - 1)].text);
    }
    m.setReportText(4, 0, s.texts[4]);
    m.setReportText(5, 0, s.texts[5]);
    // List items alternate parts and breaks, but the measurement holds the four parts first: item
    // 1, the first break, goes to index 4 and item 6 to index 3.
    for (size_t item = 0; item < 7; ++item)
        m.setReportInclude(kIncludeIndexOfItem[item], s.checked[item] ? 1 : 0);
    m.setReportGraphHeight(s.graphHeight);
    m.setReportGraphAutoSize(s.automatic);
}

} // namespace pagesetup
