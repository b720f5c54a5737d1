#pragma once
// Installs the measurement family's creators in the component's factory, so
// NewMeasurement, NewSubrangeList and NewSortTable work.  The program calls
// it once at start-up; calling it again does no harm.
#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace cvdata {
void installMeasurementLibrary();

// The report settings a new measurement starts with.  Every measurement made
// after setReportDefaults takes them without being modified; an opened
// measurement keeps the ones of its file.  The members are those of the
// measurement's report setters.
struct ReportDefaults {
    std::array<QString, 6> texts;      // ReportText kinds 0-5: header left, header right,
                                       // title, subtitle, footer left, footer right
    std::vector<QString> testHeadings; // ReportText kind 6, rows from 1
    std::vector<QString> testTexts;    // ReportText kind 7, rows from 1
    int32_t testInfoRows = 1;          // ReportTestInfo
    // ReportInclude 0-6: test information, scan settings, scan graph, peak
    // list; page breaks after test information, scan settings, scan graph.
    std::array<int32_t, 7> include{{1, 1, 1, 1, 0, 0, 0}};
    double graphHeight = 10.0;         // cm
    bool graphAutoSize = true;

    // From the keys of the settings' "Report" section ("Test Info Count",
    // "Header Left" ... "Test Info Name #n", "Test Info Item #n", "Include
    // Test Info" ... "Scan Graph Height", "Scan Graph Height Auto-Size" as
    // "True"/"False" or "-1"/"0"); a missing or unreadable key keeps the value
    // above.
    static ReportDefaults fromSettings(const QMap<QString, QString>& reportSection);
};
void setReportDefaults(const ReportDefaults& defaults);
ReportDefaults reportDefaults();
} // namespace cvdata
