// Report settings of a measurement and the report fields it answers itself.
#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "CvMeasurement.h"
#include "CvMeasurementParts.h"

namespace cvmeas {

using namespace cvdata;

namespace {

// Twips per unit of the report's unit codes (0 counts as centimetres).
double twipsPerUnit(int32_t unit)
{
    // A twip is 1/1440 inch, so code 5 is inches, 6 millimetres and 2 points (20 twips each); 15
    // twips make 1/96 inch. Codes not listed, such as 4 or 7, count as centimetres too.
    switch (unit) {
    case 1: return 1.0;
    case 2: return 20.0;
    case 3: return 15.0;
    case 5: return 1440.0;
    case 6: return 1440.0 / 25.4;
    default: return 1440.0 / 2.54;
    }
}

QVariant number(double v) { return QVariant(v); }

} // namespace

QString CvMeasurement::ReportText(int32_t kind, int32_t row) const
{
    // Kinds 0 to 5 are single texts, for which row is ignored; 6 and 7 are the test info headings
    // and texts, with rows from 1.
    if (kind >= 0 && kind <= 5)
        return m_reportTexts[size_t(kind)];
    if ((kind == 6 || kind == 7) && row >= 1) {
        const auto& v = kind == 6 ? m_testHeadings : m_testTexts;
        // A row not stored yet reads as empty instead of raising. That is a normal case:
        // setReportTestInfo can raise the row count without growing these vectors.
        return size_t(row) <= v.size() ? v[size_t(row - 1)] : QString();
    }
    Raise(err::InvalidArgument, QString::number(kind) + QLatin1Char(',') + QString::number(row),
          QStringLiteral("Measurement.ReportText"));
}

void CvMeasurement::setReportText(int32_t kind, int32_t row, const QString& text)
{
    if (kind >= 0 && kind <= 5) {
        if (m_reportTexts[size_t(kind)] != text) {
            m_reportTexts[size_t(kind)] = text;
            setModified();
        }
        return;
    }
    // The upper bound also limits how far the resize below can grow the vector. Writing a row does
    // not change m_testInfoRows, so a row above that count stays out of the report fields.
    if ((kind == 6 || kind == 7) && row >= 1 && row <= kMaxTestInfoRows) {
        auto& v = kind == 6 ? m_testHeadings : m_testTexts;
        // Grows just as far as the row written. With two rows stored, writing row 4 adds rows 3
        // and 4, and row 3 stays empty.
        if (v.size() < size_t(row))
            v.resize(size_t(row));
        if (v[size_t(row - 1)] != text) {
            v[size_t(row - 1)] = text;
            setModified();
        }
        return;
    }
    Raise(err::InvalidArgument, QString::number(kind) + QLatin1Char(',') + QString::number(row),
          QStringLiteral("Measurement.ReportText"));
}

void CvMeasurement::setReportTestInfo(int32_t rows)
{
    rows = std::clamp(rows, 0, kMaxTestInfoRows);
    // The rows beyond a smaller count are gone (a deleted row must not come
    // back when the count grows again), in memory and so in the file.
    for (auto* v : {&m_testHeadings, &m_testTexts})
        if (v->size() > size_t(rows)) {
            // Headings and texts can differ in length, so each vector is cut on its own.
            v->resize(size_t(rows));
            setModified();
        }
    if (rows != m_testInfoRows) {
        m_testInfoRows = rows;
        setModified();
    }
}

// Indexes 0 to 3 are the include switches and 4 to 6 the page breaks, in the order of includeKeys
// in Value().
int32_t CvMeasurement::ReportInclude(int32_t index) const
{
    if (index < 0 || index > 6)
        Raise(err::IndexOutOfRange, QString::number(index), QStringLiteral("Measurement.ReportInclude"));
    return m_include[size_t(index)];
}

void CvMeasurement::setReportInclude(int32_t index, int32_t include)
{
    if (index < 0 || index > 6)
        Raise(err::IndexOutOfRange, QString::number(index), QStringLiteral("Measurement.ReportInclude"));
    // Reduced to 0 or 1 before the comparison, so writing 5 over a stored 1 is no change.
    const int32_t v = include != 0 ? 1 : 0;
    if (m_include[size_t(index)] != v) {
        m_include[size_t(index)] = v;
        setModified();
    }
}

void CvMeasurement::setReportGraphHeight(double cm)
{
    // A NaN would pass the clamp and then differ from any stored height, itself included, so each
    // call would count as a change.
    if (std::isnan(cm))
        return;
    cm = std::clamp(cm, kMinGraphHeight, kMaxGraphHeight);
    if (cm != m_graphHeight) {
        m_graphHeight = cm;
        setModified();
    }
}

void CvMeasurement::setReportGraphAutoSize(bool on)
{
    if (on != m_graphAutoSize) {
        m_graphAutoSize = on;
        setModified();
    }
}

// Answers a report field by comparing its name with one key after another; the first match
// returns, and an unknown name ends in an empty QVariant. Index counts from 1 for ranges, traces,
// limit lines, test info rows and peaks, but from 0 for scan points. The order of the tests
// matters where a prefix is matched: special pl_ names have to come before the general pl_ branch.
QVariant CvMeasurement::Value(ReportField& field)
{
    const QString& key = field.Name;
    const int32_t index = field.Index;
    const QLocale locale;
    // The special-field markers of the page setup texts that the
    // measurement can fill; #PAGE and #NUMPAGES stay for the page layout.
    auto expand = [&](QString s) {
        // Texts without a marker skip the date formatting below.
        if (!s.contains(QLatin1Char('#')))
            return s;
        // Read once per text, so the report date and time in it belong to the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        // Without a valid measurement date, the measurement markers show the current date and
        // time.
        const QDateTime meas = m_measDate.isValid() ? m_measDate : now;
        const std::pair<const char*, QString> markers[] = {
            {"#MEASDATELONG", locale.toString(meas.date(), QLocale::LongFormat)},
            {"#MEASDATEMEDIUM", locale.toString(meas.date(), QStringLiteral("dd MMM yyyy"))},
            {"#MEASDATESHORT", locale.toString(meas.date(), QLocale::ShortFormat)},
            {"#MEASTIMELONG", locale.toString(meas.time(), QLocale::LongFormat)},
            {"#MEASTIMEMEDIUM", locale.toString(meas.time(), QStringLiteral("HH:mm:ss"))},
            {"#MEASTIMESHORT", locale.toString(meas.time(), QLocale::ShortFormat)},
            {"#MEASFILE", QFileInfo(m_fileName).fileName()},
            {"#REPORTDATELONG", locale.toString(now.date(), QLocale::LongFormat)},
            {"#REPORTDATEMEDIUM", locale.toString(now.date(), QStringLiteral("dd MMM yyyy"))},
            {"#REPORTDATESHORT", locale.toString(now.date(), QLocale::ShortFormat)},
            {"#REPORTTIMELONG", locale.toString(now.time(), QLocale::LongFormat)},
            {"#REPORTTIMEMEDIUM", locale.toString(now.time(), QStringLiteral("HH:mm:ss"))},
            {"#REPORTTIMESHORT", locale.toString(now.time(), QLocale::ShortFormat)},
            {"#SETUPFILE", QFileInfo(m_plan.setupFileName).fileName()},
            {"#TESTSPEC", m_plan.testStandard},
        };
        // Replacement runs over the whole text in table order, so an inserted file name or
        // standard that contains a later marker is expanded as well. No marker here begins with
        // another; a longer one that did would have to stand before the shorter.
        for (const auto& m : markers)
            s.replace(QLatin1String(m.first), m.second);
        return s;
    };
    // This lookup and the two after it give null outside 1 to count instead of raising, so each
    // field can choose its own fallback.
    auto range = [&]() -> const PlanRange* {
        if (index >= 1 && size_t(index) <= m_plan.ranges.size())
            return &m_plan.ranges[size_t(index - 1)];
        return nullptr;
    };
    auto trace = [&]() -> const PlanTrace* {
        if (index >= 1 && index <= m_plan.traceCount())
            return &m_plan.traces[size_t(index - 1)];
        return nullptr;
    };
    auto peak = [&]() -> CvPtr<CvPeakEntry> {
        if (index >= 1 && index <= m_peaks->Count())
            return m_peaks->entry(index);
        return nullptr;
    };

    // Scan graph height: the automatic height the merge computed, or the
    // page setup's, in the unit asked for.
    if (key == u"sg_height") {
        // Heights are kept in centimetres and converted by way of twips; code 7 falls to the
        // centimetre factor. A height of 2.54 is 1440 twips, giving 1 in unit 5 and 72 in unit 2.
        // The automatic height counts only when it is switched on and setValue has stored one.
        const double cm = m_graphAutoSize && m_graphHeightAuto > 0.0 ? m_graphHeightAuto : m_graphHeight;
        return number(cm * twipsPerUnit(7) / twipsPerUnit(field.Unit));
    }
    // Stays empty until setValue has stored a height, and is given in centimetres whatever unit
    // the field asks for.
    if (key == u"sg_height_auto")
        return m_graphHeightAuto > 0.0 ? number(m_graphHeightAuto) : QVariant();

    // Report composition: block counts and switches as 0/1 numbers.
    static const char* includeKeys[] = {"ti_include", "st_include", "sg_include", "pl_include",
                                        "ti_pagebreak", "st_pagebreak", "pl_pagebreak"};
    // The position in includeKeys is the index into m_include, the same one ReportInclude uses, so
    // reordering the keys would swap the switches.
    for (int i = 0; i < 7; ++i)
        if (key == QLatin1String(includeKeys[i]))
            return QVariant(int32_t(m_include[size_t(i)]));

    static const char* textKeys[] = {"rp_header_left", "rp_header_right", "rp_title", "rp_subtitle",
                                     "rp_footer_left", "rp_footer_right"};
    // The key's position is the text kind of ReportText, 0 to 5, so both must keep the same order.
    for (int i = 0; i < 6; ++i)
        if (key == QLatin1String(textKeys[i]))
            return expand(m_reportTexts[size_t(i)]);
    if (key == u"ti_count")
        return QVariant(m_testInfoRows);
    if (key == u"ti_heading" || key == u"ti_text") {
        // The row count decides here, not the vectors: a counted row that was never written gives
        // an empty text. The test also keeps row 0 away from ReportText, which would raise.
        if (index < 1 || index > m_testInfoRows)
            return QVariant();
        return expand(ReportText(key == u"ti_heading" ? 6 : 7, index));
    }

    // Scan settings.
    if (key == u"st_count")
        return QVariant(int32_t(m_plan.ranges.size()));
    // Without a valid range index, start and stop describe the whole scan.
    if (key == u"st_start")
        return range() ? number(range()->start) : number(StartFrequency());
    if (key == u"st_stop")
        return range() ? number(range()->stop) : number(StopFrequency());
    if (key == u"st_step" || key == u"st_resbw" || key == u"st_mtime" || key == u"st_atten" || key == u"st_preamp"
        || key == u"st_presel" || key == u"st_mode") {
        const PlanRange* r = range();
        // An index below 1 means the first range, while one past the end gives nothing: with two
        // ranges, 0 reads the first and 3 is empty.
        if (!r && !m_plan.ranges.empty() && index < 1)
            r = &m_plan.ranges.front();
        if (!r)
            return QVariant();
        // The meaning of the number follows the step mode: a percentage in mode 1, 0.4 of the
        // bandwidth in mode 2 (3600 for 9000), otherwise the fixed step. A report needs st_mode
        // beside it to tell them apart.
        if (key == u"st_step")
            return number(r->stepMode == 1 ? r->stepPercent : (r->stepMode == 2 ? 0.4 * r->bandwidth : r->step));
        if (key == u"st_resbw")
            return number(r->bandwidth);
        if (key == u"st_mtime")
            return number(r->measurementTime);
        if (key == u"st_atten")
            return number(double(r->attenuation));
        if (key == u"st_preamp")
            return QVariant(int32_t(r->preamp));
        if (key == u"st_presel")
            return QVariant(int32_t(r->preselector));
        return QVariant(int32_t(r->stepMode));
    }
    if (key == u"tr_count")
        return QVariant(m_plan.traceCount());
    if (key == u"tr_predet")
        return trace() ? QVariant(trace()->detector) : QVariant();
    if (key == u"tr_findet")
        return trace() ? QVariant(trace()->finalDetector) : QVariant();
    if (key == u"tr_limit") {
        if (!trace())
            return QVariant();
        // Limit line indices count from 0 and those out of range are skipped. A trace without
        // limit lines gives an empty text, whereas an unknown trace gives an empty QVariant.
        QStringList titles;
        for (int i : trace()->limitLines)
            if (i >= 0 && size_t(i) < m_plan.limitLines.size())
                titles << m_plan.limitLines[size_t(i)].title;
        return titles.join(QStringLiteral(", "));
    }
    if (key == u"lm_count")
        return QVariant(int32_t(m_plan.limitLines.size()));
    if (key == u"lm_title")
        return index >= 1 && size_t(index) <= m_plan.limitLines.size() ? QVariant(m_plan.limitLines[size_t(index - 1)].title)
                                                                         : QVariant();
    if (key == u"fi_mtime")
        return number(m_plan.finalMeasurementTime);
    if (key == u"td_name")
        return m_plan.transducerName;
    if (key == u"teststandard")
        return m_plan.testStandard;
    if (key == u"setupfile")
        return QFileInfo(m_plan.setupFileName).fileName();
    if (key == u"y_unit")
        return m_plan.unitText;
    // Drops the folder and only the last extension: scan.v2.dat gives scan.v2, while the #MEASFILE
    // marker keeps the full name.
    if (key == u"filename")
        return QFileInfo(m_fileName).completeBaseName();
    if (key == u"meas_date")
        return m_measDate.isValid() ? QVariant(m_measDate) : QVariant();

    // Analysis settings.
    if (key == u"ps_type")
        return QVariant(m_analysis->PeakSearchMode());
    if (key == u"ps_count")
        return QVariant(m_analysis->MaxPeaks());
    if (key == u"ps_margin")
        return number(m_analysis->AcceptanceMargin());
    if (key == u"ps_peakx")
        return number(m_analysis->PeakExcursion());

    // Peak list in the measurement's own order.
    if (key == u"pl_count")
        return QVariant(m_peaks->Count());
    if (key == u"pl_mode")
        return QVariant(m_peakState->mode);
    // The remaining pl_ fields describe one peak and need a valid index. pl_count and pl_mode have
    // returned above, as have pl_include and pl_pagebreak through includeKeys; placed below this
    // branch they would come out empty.
    if (key.startsWith(QLatin1String("pl_"))) {
        auto e = peak();
        if (!e)
            return QVariant();
        if (key == u"pl_trace")
            return QVariant(e->Trace());
        if (key == u"pl_frequency")
            return number(e->Frequency());
        if (key == u"pl_level")
            return number(e->Value());
        if (key == u"pl_limit")
            return number(e->Limit());
        if (key == u"pl_delta")
            return number(e->Delta());
        if (key == u"pl_refoff")
            return number(e->ReferenceOffset());
        if (key == u"pl_comment")
            return e->Comment();
        if (key == u"pl_phase")
            return QVariant(e->LisnPhase());
        return QVariant();
    }

    // Scan data.
    if (key == u"da_count")
        return QVariant(int32_t(m_pointCount));
    if (key == u"da_freq" || key.startsWith(QLatin1String("da_trac"))) {
        // Points count from 0, so the last valid index is da_count - 1. The negative test comes
        // first because the cast would turn -1 into a huge number.
        if (index < 0 || size_t(index) >= m_pointCount)
            return QVariant();
        if (key == u"da_freq")
            return number(m_freq[size_t(index)]);
        bool ok = false;
        // What follows the seven characters of da_trac is the trace number, counted from 1:
        // da_trac2 reads m_levels[1]. A suffix that is missing or no number clears ok and gives an
        // empty field.
        const int t = key.mid(7).toInt(&ok);
        if (!ok || t < 1 || t > m_plan.traceCount())
            return QVariant();
        return number(m_levels[size_t(t - 1)][size_t(index)]);
    }
    return QVariant();
}

// Accepts only the automatic graph height, which Value() then uses for sg_height; other names are
// ignored. Storing it does not mark the measurement as modified.
void CvMeasurement::setValue(ReportField& field, const QVariant& value)
{
    if (field.Name == u"sg_height_auto") {
        bool ok = false;
        const double cm = value.toDouble(&ok);
        // Text that is no number, zero, negative and infinite values leave the earlier height in
        // place, so a stored one is positive and finite.
        if (ok && cm > 0.0 && std::isfinite(cm))
            m_graphHeightAuto = cm;
    }
}

} // namespace cvmeas
