// The template merge over arbitrary template bytes, with a fixed data source
// and a page layout with fixed answers.  A failure is an answer; a crash, a
// hang or a runaway recursion is a finding.
#include "ReportTemplateMerge.h"

#include <CorvanaError.h>
#include <CvFactory.h>

#include <QDate>

#include <cstddef>
#include <cstdint>

namespace {

// Answers depend on the field's name and, for three names, on its index, so the same template
// bytes give the same run each time. Both counts and "n" are 2, which lets a repeated block run
// more than once while staying bounded.
class FixedSource : public cvdata::ICvReport {
public:
    QVariant Value(cvdata::ReportField& field) override
    {
        const QString& n = field.Name;
        if (n == QLatin1String("n") || n == QLatin1String("pl_count") || n == QLatin1String("ti_count"))
            return 2;
        if (n == QLatin1String("pl_include") || n == QLatin1String("st_include"))
            return 1;
        if (n == QLatin1String("pl_pagebreak"))
            return 0;
        // A number that differs from row to row: index 2 gives 25.0, index 3 gives 37.5.
        if (n == QLatin1String("pl_level") || n == QLatin1String("st_start") || n == QLatin1String("st_mtime"))
            return field.Index * 12.5;
        if (n == QLatin1String("y_unit"))
            return QStringLiteral("dBµV");
        // The value itself holds braces, a backslash control word, a percent sign and a page
        // marker, all of which mean something in a template or in RTF.
        if (n == QLatin1String("t"))
            return QStringLiteral("50% {x} #PAGE \\par");
        if (n == QLatin1String("sg_image"))
            return QStringLiteral("{\\pict\\pngblip 00}");
        // A valid QVariant holding a null pointer, distinct from the invalid one that an unlisted
        // name gets below.
        if (n == QLatin1String("null"))
            return QVariant::fromValue(nullptr);
        return {};
    }
    void setValue(cvdata::ReportField&, const QVariant&) override {}
};

class Texts : public reports::IReportTexts {
public:
    QString AttenuationText(double v) const override { return QString::number(v); }
    QString BandwidthText(double v) const override { return QString::number(v); }
    QString PreampText(int32_t v) const override { return QString::number(v); }
    QString PreselectorText(int32_t v) const override { return QString::number(v); }
    QString StepModeText(int32_t v) const override { return QString::number(v); }
    QString DetectorsText(int32_t v) const override { return QString::number(v); }
    QString AutoMeasTimeText() const override { return QStringLiteral("Auto"); }
    QString Message(int32_t id, const QStringList& p) const override { return QString::number(id) + p.join(u'|'); }
    QDate Today() const override { return QDate(2026, 1, 1); }
};

// Stands in for a rendered document: the text is kept as Latin-1, one character per byte, so find
// gives a byte offset, or -1 when the text is absent.
class Layout : public reports::IReportLayout {
public:
    void loadRtf(const QByteArray& rtf) override { m_text = QString::fromLatin1(rtf); }
    int find(const QString& text) const override { return int(m_text.indexOf(text)); }
    // Positions wrap: 0 lies at 1418, 14999 at 16417 and 15000 at 1418 again, so a later position
    // may lie higher on the page.
    int yTwipsOf(int position) const override { return 1418 + position % 15000; }
    int pageHeightTwips() const override { return 16838; }
    int topMarginTwips() const override { return 1418; }
    int bottomMarginTwips() const override { return 1134; }

private:
    QString m_text;
};

} // namespace

// One run per input. The units are built once and shared by all runs; the source, texts, layout,
// evaluator and merge are new each time, so nothing they hold carries over. An exception other
// than CorvanaError leaves the function and counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const cvdata::CvPtr<cvdata::ICvUnits> units = cvdata::NewUnits();
    FixedSource source;
    Texts texts;
    Layout layout;
    reports::ReportFieldEvaluator fields(source, *units, texts);
    reports::ReportTemplateMerge merge(fields, source);
    try {
        merge.ProcessFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), layout);
    } catch (const corvana::CorvanaError&) {
        // A template the merge refuses.
    }
    return 0;
}
