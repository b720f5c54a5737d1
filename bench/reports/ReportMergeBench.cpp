// The template merge of a peak-list block (its rows as the English report
// template writes them) and a scan-data block at 1k, 5k and 20k rows,
// against a floor that fetches the same values and formats them alike into
// one buffer without scanning any text.  Goal: linear, ratio under 5.
#include "ReportTemplateMerge.h"

#include <CvFactory.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Feeds made-up measurement values to the report merge and to a hand-written loop, and compares
// their times. The values are computed from the field's name and index, so both sides pay the same
// price for fetching them. mergeMs() runs kTemplate through ReportTemplateMerge, with Texts and
// Layout giving fixed answers, while floorMs() asks for the fields the template's two blocks name
// and appends their text. main() takes the best of three runs at each size and then compares the
// time per row between the smallest and the largest.
class Source : public cvdata::ICvReport {
public:
    explicit Source(int rows) : m_rows(rows) {}
    QVariant Value(cvdata::ReportField& f) override
    {
        const QString& n = f.Name;
        // Rows count from 1 in floorMs(). Peak 28 lies at 30 MHz + 280,000 + (1036 mod 1000) =
        // 30,280,036 Hz.
        const double i = f.Index;
        // Both lists have the same length here; Scaled in mergeMs() replaces the answer for
        // da_count.
        if (n == QLatin1String("pl_count") || n == QLatin1String("da_count"))
            return m_rows;
        // Peaks tuned to the hertz, as the template prints them whole.
        if (n == QLatin1String("pl_frequency"))
            return 30e6 + i * 1e4 + std::fmod(i * 37.0, 1000.0);
        if (n == QLatin1String("da_freq"))
            return 30e6 + i * 1e4;
        // Levels run from 40 to 56 and start again every 17 rows: row 1 has 41, row 17 has 40.
        if (n == QLatin1String("pl_level") || n == QLatin1String("da_trac1"))
            return 40.0 + std::fmod(i, 17.0);
        if (n == QLatin1String("pl_limit"))
            return 60.0;
        // Equals pl_level minus pl_limit for the same row: row 1 gives 41 - 60 = -19.
        if (n == QLatin1String("pl_delta"))
            return -20.0 + std::fmod(i, 17.0);
        if (n == QLatin1String("pl_trace"))
            return QStringLiteral("1 Peak");
        if (n == QLatin1String("pl_comment"))
            return QStringLiteral("L1");
        if (n == QLatin1String("y_unit"))
            return QStringLiteral("dBµV");
        if (n == QLatin1String("pl_include"))
            return 1;
        // A name not listed above gets an empty value and no error.
        return {};
    }
    // Writes are dropped, so every run sees the same values.
    void setValue(cvdata::ReportField&, const QVariant&) override {}

private:
    int m_rows;
};

// Empty texts and a fixed date keep the output the same from day to day.
class Texts : public reports::IReportTexts {
public:
    QString AttenuationText(double) const override { return {}; }
    QString BandwidthText(double) const override { return {}; }
    QString PreampText(int32_t) const override { return {}; }
    QString PreselectorText(int32_t) const override { return {}; }
    QString StepModeText(int32_t) const override { return {}; }
    QString DetectorsText(int32_t) const override { return {}; }
    QString AutoMeasTimeText() const override { return {}; }
    QString Message(int32_t, const QStringList&) const override { return {}; }
    QDate Today() const override { return QDate(2026, 1, 1); }
};

// The merge's page questions answered at once (the rich-text layer's layout
// is measured by its own benchmark).
class Layout : public reports::IReportLayout {
public:
    void loadRtf(const QByteArray&) override {}
    int find(const QString&) const override { return 0; }
    // The fixed position lies between the margins: the text area runs from 1418 to 16838 - 1134 =
    // 15704 twips.
    int yTwipsOf(int) const override { return 3000; }
    int pageHeightTwips() const override { return 16838; }
    int topMarginTwips() const override { return 1418; }
    int bottomMarginTwips() const override { return 1134; }
};

// The first block holds a table row of six cells for each peak, the second a line of two values
// for each scan point. Fields, formats and decimals must stay in step with the loops in floorMs(),
// or the two sides no longer do the same work.
const char* kTemplate =
    "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}}\\pard\\fs20 %sg_image:unit=cm,width=17,height=10%\\par\n"
    "\\pard\\fs2 %block:count=pl_count%\\par\n"
    "\\trowd\\cellx1700\\cellx3200\\cellx4700\\cellx6000\\cellx7000\\cellx9638\n"
    "\\pard\\intbl %pl_frequency:index=*,format=0.000###,multiplier=0.000001% MHz\\cell\n"
    "\\pard\\intbl %pl_level:index=*,siunit=y_unit,decimals=1%\\cell\n"
    "\\pard\\intbl %pl_limit:index=*,siunit=y_unit,decimals=1%\\cell\n"
    "\\pard\\intbl %pl_delta:index=*,siunit=\"dB\",decimals=1%\\cell\n"
    "\\pard\\intbl %pl_trace:index=*%\\cell\n"
    "\\pard\\intbl %pl_comment:index=*%\\cell\\row\n"
    "\\pard\\fs2 %blockend%\\par\n"
    "\\pard\\fs2 %block:count=da_count%\\par\n"
    "\\pard %da_freq:index=*,format=0.000,multiplier=0.000001%\\tab %da_trac1:index=*,format=0.00%\\par\n"
    "\\pard\\fs2 %blockend%\\par\n}";

// The floor: every value fetched and turned into text, appended to one buffer.
double floorMs(int rows, const cvdata::ICvUnits& units)
{
    QElapsedTimer t;
    t.start();
    Source source(rows);
    QString buffer;
    // A new field is filled for each value, so the floor also pays for the name and for the
    // comparisons in Value().
    auto ask = [&](const char* name, int index) {
        cvdata::ReportField f;
        f.Name = QString::fromLatin1(name);
        f.Index = index;
        return source.Value(f);
    };
    // Megahertz with three to six decimals, as the template's 0.000### gives them.
    auto megahertz = [](double hz) {
        // Starts with six decimals and drops at most three closing zeros: 30,010,037 Hz becomes
        // "30.010037" and 40,000,000 Hz becomes "40.000".
        QString s = QString::number(hz * 1e-6, 'f', 6);
        for (int drop = 0; drop < 3 && s.endsWith(u'0'); ++drop)
            s.chop(1);
        return s;
    };
    for (int i = 1; i <= rows; ++i) {
        buffer += megahertz(ask("pl_frequency", i).toDouble());
        // The unit is asked for again with each level and limit, as the template names y_unit in
        // each of those fields. It does not depend on a row, hence the index -1.
        buffer += units.FormatValue(ask("pl_level", i).toDouble(), 1, ask("y_unit", -1).toString(), true);
        buffer += units.FormatValue(ask("pl_limit", i).toDouble(), 1, ask("y_unit", -1).toString(), true);
        buffer += units.FormatValue(ask("pl_delta", i).toDouble(), 1, QStringLiteral("dB"), true);
        buffer += ask("pl_trace", i).toString();
        buffer += ask("pl_comment", i).toString();
    }
    // Four scan points for each peak, the same factor that Scaled applies to da_count.
    for (int i = 1; i <= rows * 4; ++i) {
        buffer += QString::number(ask("da_freq", i).toDouble() * 1e-6, 'f', 3);
        buffer += QString::number(ask("da_trac1", i).toDouble(), 'f', 2);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Looking at the buffer after the clock has stopped makes the work above count as used. With
    // no rows the result is -1.
    return buffer.isEmpty() ? -1 : ms;
}

// Building the evaluator and the merge is part of the measured time. The length of the produced
// RTF goes back through size.
double mergeMs(int rows, const cvdata::ICvUnits& units, qsizetype* size)
{
    QElapsedTimer t;
    t.start();
    // The peak list has `rows` rows and the scan data four times as many.
    class Scaled : public Source {
    public:
        // The row count is stored a second time because the one in Source is private.
        explicit Scaled(int rows) : Source(rows), m_rows(rows) {}
        QVariant Value(cvdata::ReportField& f) override
        {
            if (f.Name == QLatin1String("da_count"))
                return m_rows * 4;
            return Source::Value(f);
        }

    private:
        int m_rows;
    } source(rows);
    Texts texts;
    Layout layout;
    reports::ReportFieldEvaluator fields(source, units, texts);
    reports::ReportTemplateMerge merge(fields, source);
    const QByteArray out = merge.ProcessFile(kTemplate, layout);
    *size = out.size();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main()
{
    const auto units = cvdata::NewUnits();
    // Filled in the order of the sizes: 0 is 1,000 rows, 2 is 20,000.
    double perRow[3] = {};
    int k = 0;
    bool ratioMet = true;
    for (const int rows : {1000, 5000, 20000}) {
        double best = 1e300, base = 1e300;
        qsizetype size = 0;
        // Merge and floor alternate, and the shortest time of each is kept, as other load can only
        // make a run longer.
        for (int rep = 0; rep < 3; ++rep) {
            best = std::min(best, mergeMs(rows, *units, &size));
            base = std::min(base, floorMs(rows, *units));
        }
        const double ratio = best / base;
        ratioMet = ratioMet && ratio < 5;
        // Counts peak rows only. The scan rows are always four times as many, so this factor
        // cancels out in the growth below.
        perRow[k++] = best / rows;
        std::printf("merge of %d peak-list rows and %d scan-data rows: %.1f ms (%.1f MB of RTF)\n", rows, rows * 4,
                    best, size / 1e6);
        std::printf("baseline (the same values fetched into one buffer): %.1f ms\n", base);
        std::printf("ratio ours/baseline: %.2f; goal < 5: %s\n", ratio, ratio < 5 ? "met" : "NOT met");
    }
    // Linear work gives about 1: 10 ms at 1,000 rows and 200 ms at 20,000 are both 0.01 ms a row.
    // Quadratic work would come out near 20.
    const double growth = perRow[2] / perRow[0];
    std::printf("time per row at 20k over 1k: %.2f; goal linear (< 1.5): %s\n", growth,
                growth < 1.5 ? "met" : "NOT met");
    return 0;
}
