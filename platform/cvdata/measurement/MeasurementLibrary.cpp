/*
 * Connects the measurement classes to the component's factory and keeps one process-wide set of
 * report defaults. fromSettings starts from the member initialisers of ReportDefaults and
 * overwrites a value only where its key is present and readable. setReportDefaults stores such a
 * set in a function-local static, and reportDefaults returns a copy of it, so a set already
 * fetched doesn't follow later changes.
 */
#include "MeasurementLibrary.h"

#include <QLocale>

#include "CvFactory.h"
#include "CvMeasurement.h"
#include "CvSegments.h"
#include "CvSortTable.h"

namespace cvdata {

void installMeasurementLibrary()
{
    setMeasurementCreator([] { return std::make_shared<cvmeas::CvMeasurement>(); });
    setSubrangeListCreator([] { return std::make_shared<cvmeas::CvSubrangeList>(); });
    setSortTableCreator([] { return std::make_shared<cvmeas::CvSortTable>(); });
}

namespace {

ReportDefaults& defaultsStore()
{
    static ReportDefaults d;
    return d;
}

// A number as the settings hold it: "8.3", or with the decimal comma of the
// user's locale.
bool readNumber(const QString& text, double& out)
{
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(text.trimmed(), &ok);
    // On failure out stays untouched; fromSettings relies on this to keep its defaults without
    // checking the result.
    if (ok)
        out = v;
    return ok;
}

// "True"/"False" as written by one version, "-1"/"0" (or any number) by another.
bool readSwitch(const QString& text, bool& out)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    double v = 0;
    if (!readNumber(t, v))
        return false;
    out = v != 0;
    return true;
}

} // namespace

ReportDefaults ReportDefaults::fromSettings(const QMap<QString, QString>& section)
{
    ReportDefaults d;
    // A key that is present with an empty text still replaces the default; only an absent key
    // leaves it.
    auto text = [&](const char* key, QString& out) {
        const auto it = section.find(QString::fromLatin1(key));
        if (it != section.end())
            out = *it;
    };
    static const char* textKeys[] = {"Header Left", "Header Right", "Main Heading", "Sub Heading", "Footer Left", "Footer Right"};
    for (size_t k = 0; k < d.texts.size(); ++k)
        text(textKeys[k], d.texts[k]);
    double count = d.testInfoRows;
    // The number is cut to an integer and then limited: "2.9" gives 2 rows, "250" gives 100 and
    // "-3" gives 0.
    if (readNumber(section.value(QStringLiteral("Test Info Count")), count))
        d.testInfoRows = std::clamp(int32_t(count), 0, 100);
    // A missing name or item adds an empty string, so both vectors end up with testInfoRows
    // entries and row n sits at index n - 1.
    for (int32_t row = 1; row <= d.testInfoRows; ++row) {
        d.testHeadings.push_back(section.value(QStringLiteral("Test Info Name #%1").arg(row)));
        d.testTexts.push_back(section.value(QStringLiteral("Test Info Item #%1").arg(row)));
    }
    static const char* includeKeys[] = {"Include Test Info",        "Include Scan Setup",       "Include Scan Graph",
                                        "Include Peak List",        "Include TI/SS Page Break", "Include SS/SG Page Break",
                                        "Include SG/PL Page Break"};
    for (size_t i = 0; i < d.include.size(); ++i) {
        bool on = d.include[i] != 0;
        if (readSwitch(section.value(QString::fromLatin1(includeKeys[i])), on))
            d.include[i] = on ? 1 : 0;
    }
    readNumber(section.value(QStringLiteral("Scan Graph Height")), d.graphHeight);
    readSwitch(section.value(QStringLiteral("Scan Graph Height Auto-Size")), d.graphAutoSize);
    return d;
}

void setReportDefaults(const ReportDefaults& defaults) { defaultsStore() = defaults; }
ReportDefaults reportDefaults() { return defaultsStore(); }

} // namespace cvdata
