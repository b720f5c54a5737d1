#pragma once
// Doubles of the merge's neighbours: a data source that answers from a table
// (or a function) and records every request, texts that show what they were
// given, and a page layout with fixed answers.
#include "IReportTexts.h"
#include "ReportTemplateMerge.h"

#include <CvData.h>
#include <ICvReport.h>

#include <QLocale>
#include <QMap>
#include <QStringList>
#include <functional>
#include <vector>

namespace reports::test {

class RecordingReport : public cvdata::ICvReport {
public:
    QVariant Value(cvdata::ReportField& field) override
    {
        asked.push_back(field);
        log << QStringLiteral("get ") + field.Name;
        if (answer)
            return answer(field);
        return values.value(field.Name);
    }
    void setValue(cvdata::ReportField& field, const QVariant& value) override
    {
        written.push_back({field, value});
        log << QStringLiteral("set ") + field.Name;
    }
    QStringList names() const
    {
        QStringList n;
        for (const auto& f : asked)
            n << f.Name;
        return n;
    }

    QMap<QString, QVariant> values;
    std::function<QVariant(const cvdata::ReportField&)> answer; // replaces the table when set
    std::vector<cvdata::ReportField> asked;
    std::vector<std::pair<cvdata::ReportField, QVariant>> written;
    QStringList log;
};

// Texts that name what they were given, so a test sees which was used.
class EchoTexts : public IReportTexts {
public:
    QString AttenuationText(double v) const override { return QStringLiteral("att(%1)").arg(v); }
    QString BandwidthText(double v) const override { return QStringLiteral("bw(%1)").arg(v); }
    QString PreampText(int32_t v) const override { return QStringLiteral("preamp(%1)").arg(v); }
    QString PreselectorText(int32_t v) const override { return QStringLiteral("presel(%1)").arg(v); }
    QString StepModeText(int32_t v) const override { return QStringLiteral("mode(%1)").arg(v); }
    QString DetectorsText(int32_t v) const override { return QStringLiteral("det(%1)").arg(v); }
    QString AutoMeasTimeText() const override { return QStringLiteral("Auto"); }
    QString Message(int32_t id, const QStringList& p) const override
    {
        return QStringLiteral("[%1]").arg(id) + p.join(QStringLiteral(" / "));
    }
    QDate Today() const override { return QDate(2026, 3, 7); }
};

// A page of 16838 twips with 1418 and 1134 margins; the picture placeholder
// stands where the test says.
class FixedLayout : public IReportLayout {
public:
    void loadRtf(const QByteArray& rtf) override
    {
        loaded.push_back(rtf);
        if (log)
            *log << QStringLiteral("layout");
    }
    int find(const QString& text) const override
    {
        return loaded.empty() ? -1 : int(QString::fromLatin1(loaded.back()).indexOf(text));
    }
    int yTwipsOf(int) const override { return y; }
    int pageHeightTwips() const override { return 16838; }
    int topMarginTwips() const override { return 1418; }
    int bottomMarginTwips() const override { return 1134; }

    int y = 3000;
    std::vector<QByteArray> loaded;
    QStringList* log = nullptr;
};

class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

} // namespace reports::test
