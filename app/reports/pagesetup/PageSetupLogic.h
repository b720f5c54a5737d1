#pragma once
// The page setup dialog's rules without a widget: the inclusion list with its
// page pictures, the graph-height check and texts, the test-information
// table, the special-field markers and the "Report" settings section.
#include <ICvMeasurement.h>
#include <ICvUnits.h>

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace pagesetup {

// Items 0, 2, 4, 6 are the parts (test information, scan settings, scan
// graph, peak list); 1, 3, 5 the page breaks after parts 1, 2, 3.
struct InclusionList {
    std::array<bool, 7> checked{};
    std::array<bool, 7> enabled{{true, true, true, true, true, true, true}};
};

// The ReportInclude index of each list item.
inline constexpr std::array<int32_t, 7> kIncludeIndexOfItem{{0, 4, 1, 5, 2, 6, 3}};

// The rule after the check mark of `item` changed from `before`: a locked
// item springs back, breaks are locked where no part stands before or after
// them, and a part left alone is locked.
void ApplyInclusionRule(InclusionList& list, int item, bool before);

// The pages' picture keys ("Report1" ... "Report1234"), one per page; an
// empty key for the one page of a report without parts.
QStringList PageKeys(const std::array<bool, 7>& checked);
// Where picture k of n pages stands, in pixels of the page.
QRect PicturePlacement(int pages, int k);

// 0 when the height may be written, else the text id of its message: 18034
// above 24 cm, 18035 below 8 cm (never with the automatic size).
int32_t HeightCheck(double cm, bool automatic);
// The height box's text: one decimal in the user's format and " cm".
QString HeightText(double cm);
// The height as Set Default writes it: "." and no trailing zeros.
QString HeightSettingText(double cm);
// Whether a typed character passes the height box's filter (digits,
// Backspace and the decimal separator, unless one stands outside the selection).
bool HeightKeyAccepted(QChar key, const QString& text, int selStart, int selLength, QChar decimalSeparator);

// The test-information table: 1 to 10 rows of (heading, text).
struct TestInfoRow {
    QString heading;
    QString text;
};
inline constexpr int kMaxTestRows = 10;
int ClampTestRows(int32_t rows);
// Inserts an empty row at `row` (from 1; n + 1 appends); false when full.
bool InsertTestRow(std::vector<TestInfoRow>& rows, int row);
// Deletes row `row`; the rows after it move up.
void DeleteTestRow(std::vector<TestInfoRow>& rows, int row);

// The special-field markers of the list's entries 0 to 16.
const QStringList& SpecialFieldMarkers();
// The text with the marker in place of the selection (start, length).
QString SpliceMarker(const QString& text, int selStart, int selLength, const QString& marker);
// The list entry under a point `y` twips from the list's top.
int SpecialEntryAt(int y, int listHeightTwips, int entries);

// Everything the dialog edits, as the measurement holds it.
struct ReportSettings {
    std::array<QString, 6> texts;   // ReportText kinds 0-5
    std::vector<TestInfoRow> rows;  // kinds 6 and 7
    std::array<bool, 7> checked{};  // list items 0-6
    double graphHeight = 10;
    bool automatic = true;
};

// The "Report" section anew: removed, then every key in its order.  Returns
// the keys and values written.
QMap<QString, QString> WriteReportDefaults(const ReportSettings& settings);
// Write-back of OK, in its order (the count before the rows).
void WriteToMeasurement(cvdata::ICvMeasurement& measurement, const ReportSettings& settings);

} // namespace pagesetup
