// The merge through the real rich-text layer: the automatic graph height at
// a known place on the page, and the shipped English template merged with a
// scanned demo measurement.
#include "CoreReportTexts.h"
#include "ReportTestDoubles.h"
#include "RichTextReportLayout.h"
#include "SourceWindowDouble.h"
#include "modRTFpic.h"

#include <MeasurementLibrary.h>
#include <Paths.h>
#include <RichTextDocument.h>
#include <TableRows.h>
#include <modEnumTexts.h>
#include <modValueText.h>
#include <modLanguage.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace reports;
using namespace reports::test;

namespace {

// A4 with the shipped template's margins.
const QByteArray kPage = "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1418\\margb1134 ";

double mergedHeight(const QByteArray& body, const QVariant& pageBreak, int* y = nullptr)
{
    RecordingReport source;
    source.values = {{"pl_include", 1}, {"pl_pagebreak", pageBreak}};
    EchoTexts texts;
    auto units = cvdata::NewUnits();
    ReportFieldEvaluator fields(source, *units, texts);
    ReportTemplateMerge merge(fields, source);
    richtext::RichTextDocument doc;
    RichTextReportLayout layout(doc);
    merge.ProcessFile("{\\rtf1\\ansi " + kPage + body + "}", layout);
    // The layout still holds the first pass, where the placeholder stands.
    if (y)
        *y = doc.positionOf(doc.find(QStringLiteral("sg_temp:"))).yTwips;
    EXPECT_EQ(source.written.size(), 1u);
    return source.written.empty() ? -1 : source.written[0].second.toDouble();
}

} // namespace

TEST(MergeLayout, AutomaticHeightFromThePlaceholdersPlace)
{
    const QByteArray picture = "%sg_image:unit=cm,width=17,height=10%\\par ";
    // At the top of a page the placeholder stands on the top margin.
    EXPECT_DOUBLE_EQ(mergedHeight("\\pard " + picture, 1),
                     ReportTemplateMerge::AutomaticGraphHeight(1418, 16838, 1418, 1134, false));
    EXPECT_DOUBLE_EQ(mergedHeight("\\pard first\\par\\page\\pard " + picture, 0),
                     ReportTemplateMerge::AutomaticGraphHeight(1418, 16838, 1418, 1134, true));
    // Lower on the page it gets less room: below twenty lines of 20 points.
    QByteArray lines;
    for (int i = 0; i < 20; ++i)
        lines += "\\pard\\fs40 line\\par ";
    int y = 0;
    const double low = mergedHeight(lines + "\\pard " + picture, 1, &y);
    EXPECT_GT(y, 1418 + 20 * 400);
    EXPECT_LT(y, 1418 + 20 * 600);
    EXPECT_DOUBLE_EQ(low, ReportTemplateMerge::AutomaticGraphHeight(y, 16838, 1418, 1134, false));
    EXPECT_LT(low, ReportTemplateMerge::AutomaticGraphHeight(1418, 16838, 1418, 1134, false));
}

namespace {

// A demo measurement after its prescan on the simulated receiver.
cvdata::CvPtr<cvdata::ICvMeasurement> scannedDemo(cvdata::ICvReceiver& receiver)
{
    qputenv("CORVANA_SIM_SPEED", "0");
    QString err;
    EXPECT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0) << err.toStdString();
    cvdata::installMeasurementLibrary();
    auto m = cvdata::NewMeasurement();
    m->setDevice(receiver.Device());
    const QString demo = qEnvironmentVariable("REPORTS_DEMO_DIR");
    EXPECT_TRUE(m->LoadScanSetup(demo + QStringLiteral("/Conducted Emission.set")));
    EXPECT_EQ(m->InitialisePrescan(), 1);
    m->StartPrescan();
    qunsetenv("CORVANA_SIM_SPEED");
    return m;
}

// The shipped English template merged with the measurement into doc. Of the
// measurement window's own keys the picture comes from a PNG drawn here and
// the trace is the text its peak list shows: the number and the detectors of
// the list's mode.
void mergeShippedTemplate(cvdata::ICvMeasurement& m, richtext::RichTextDocument& doc)
{
    QTemporaryDir folder;
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawLine(0, 399, 639, 0);
    const QString png = folder.filePath(QStringLiteral("chart.png"));
    ASSERT_TRUE(image.save(png));
    SourceWindowDouble source(m);
    source.own = [&](const cvdata::ReportField& f) -> QVariant {
        if (f.Name == QLatin1String("sg_image"))
            return modRTFpic::RtfPictureFromEmf(png, 640, 400, 16933, 10583);
        if (f.Name == QLatin1String("pl_trace") && f.Index >= 1 && f.Index <= m.PeakList()->Count()) {
            const int32_t trace = m.PeakList()->Item(f.Index)->Trace();
            const auto setup = m.Traces()->Item(trace);
            return QString::number(trace) + QLatin1Char(' ') +
                   modUtility::GetDetectorsText(m.PeakListMode() == 1 ? setup->Detector() : setup->FinalDetector());
        }
        return {};
    };
    QFile file(QString::fromLocal8Bit(qgetenv("CORVANA_SOURCE_DIR")) +
               QStringLiteral("/platform/richtext/templates/2057/template.rtt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CoreReportTexts texts;
    auto units = cvdata::NewUnits();
    ReportFieldEvaluator fields(source, *units, texts);
    ReportTemplateMerge merge(fields, source);
    RichTextReportLayout layout(doc);
    doc.loadRtf(merge.ProcessFile(file.readAll(), layout));
}

} // namespace

TEST(MergeLayout, ShippedTemplateMergesCompletely)
{
    auto receiver = cvdata::NewReceiver();
    auto m = scannedDemo(*receiver);
    ASSERT_GT(m->PeakList()->Count(), 0);
    m->setReportText(2, 0, QStringLiteral("EMI Test Report of #MEASFILE"));
    m->setReportText(1, 0, QStringLiteral("Sheet #PAGE of #NUMPAGES"));
    // The footer text the program starts with carries the page numbers itself.
    m->setReportText(5, 0, QStringLiteral("Page #PAGE of #NUMPAGES"));
    m->setReportTestInfo(2);
    m->setReportText(6, 1, QStringLiteral("EUT"));
    m->setReportText(7, 1, QStringLiteral("Power supply {PSU-3} at 50%"));
    m->setReportText(6, 2, QStringLiteral("Operator"));
    m->setReportText(7, 2, QStringLiteral("Jürgen Ødegård"));
    richtext::RichTextDocument doc;
    mergeShippedTemplate(*m, doc);

    QString all = doc.bodyText();
    if (doc.header())
        all += doc.header()->toPlainText();
    if (doc.footer())
        all += doc.footer()->toPlainText();
    EXPECT_FALSE(all.contains(u'?')) << all.toStdString();
    EXPECT_EQ(all.count(u'%'), 1) << all.toStdString(); // the one typed into the test information
    EXPECT_TRUE(all.contains(QStringLiteral("Power supply {PSU-3} at 50%")));
    EXPECT_TRUE(all.contains(QStringLiteral("Jürgen Ødegård")));
    EXPECT_FALSE(all.contains(QStringLiteral("#PAGE")));
    EXPECT_EQ(doc.pictureCount(), 1);
    EXPECT_GE(doc.pageCount(), 2);
    // The page text stands in the footer once, not a second time from the template.
    const QString footer = doc.footerText(0);
    EXPECT_EQ(footer.count(QStringLiteral("Page 1 of %1").arg(doc.pageCount())), 1) << footer.toStdString();
    EXPECT_EQ(footer.count(QStringLiteral("Page")), 1) << footer.toStdString();
    // Every peak of the list has its row.
    EXPECT_EQ(all.count(QStringLiteral(" MHz")) >= m->PeakList()->Count(), true);
}

// The final results name the final detectors ("2 CISPR-Average"): each row of
// the list stays one line high, as a test engineer reads it.
TEST(MergeLayout, ShippedTemplateKeepsEachFinalResultOnOneLine)
{
    auto receiver = cvdata::NewReceiver();
    auto m = scannedDemo(*receiver);
    ASSERT_GT(m->PeakList()->Count(), 1);
    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    for (int32_t entry = 1; entry <= 2; ++entry) {
        m->FinalStepState(entry, m->PeakList()->Item(entry)->Frequency());
        for (int32_t row = 1; row <= m->FinalList()->Count(); ++row)
            ASSERT_TRUE(m->MeasureFinalEntry(row, 0));
        m->CommitFinalEntry(entry);
    }
    m->TerminateFinalMeasurement();
    richtext::RichTextDocument doc;
    mergeShippedTemplate(*m, doc);
    ASSERT_GE(doc.pageCount(), 2); // laid out
    // A trace cell of the list: its number, then a final detector.
    auto traceCell = [](const QString& text) {
        return !text.isEmpty() && text.at(0).isDigit() &&
               (text.contains(QStringLiteral(" CISPR-")) || text.contains(QStringLiteral(" Quasi-")));
    };
    QTextDocument& body = *doc.body();
    int rows = 0;
    if (const richtext::TableRows* own = richtext::TableRows::of(body)) {
        // Rows the reader lays out itself hold one line a cell.
        for (int i = 0; i < own->count(); ++i)
            for (const richtext::RowCell& cell : own->row(i).cells)
                rows += traceCell(cell.text);
    }
    for (QTextBlock b = body.begin(); b.isValid(); b = b.next()) {
        if (!traceCell(b.text()))
            continue;
        ++rows;
        ASSERT_NE(b.layout(), nullptr);
        EXPECT_EQ(b.layout()->lineCount(), 1) << b.text().toStdString();
    }
    EXPECT_GE(rows, 2);
}

// A peak tuned by hand to 178.894 kHz: its row in the report shows the
// frequency as tuned (not "0.1789 MHz"), and the column of level minus limit
// is headed as the peak list heads it, so that a positive value reads as
// over the limit.
TEST(MergeLayout, ShippedTemplateShowsTunedFrequencyAndDeltaLimit)
{
    auto receiver = cvdata::NewReceiver();
    auto m = scannedDemo(*receiver);
    ASSERT_GT(m->PeakList()->Count(), 0);
    ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
    m->FinalStepState(1, 178894.0);
    for (int32_t row = 1; row <= m->FinalList()->Count(); ++row)
        ASSERT_TRUE(m->MeasureFinalEntry(row, 1));
    m->CommitFinalEntry(1);
    m->TerminateFinalMeasurement();
    ASSERT_DOUBLE_EQ(m->PeakList()->Item(1)->Frequency(), 178894.0);
    richtext::RichTextDocument doc;
    mergeShippedTemplate(*m, doc);

    const QStringList lines = doc.bodyText().split(u'\n');
    const auto heading = std::find_if(lines.begin(), lines.end(),
                                      [](const QString& l) { return l.startsWith(QStringLiteral("Frequency\tLevel")); });
    ASSERT_NE(heading, lines.end()) << doc.bodyText().toStdString();
    EXPECT_EQ(heading->split(u'\t').value(3).toStdString(), "Delta Limit");
    EXPECT_FALSE(doc.bodyText().contains(QStringLiteral("Margin")));
    // The first peak's row: frequency as tuned, and level minus limit with its sign.
    ASSERT_NE(heading + 1, lines.end());
    const QStringList cells = heading[1].split(u'\t');
    EXPECT_EQ(cells.value(0).toStdString(), "0.178894 MHz");
    const auto e = m->PeakList()->Item(1);
    EXPECT_EQ(cells.value(3).toStdString(), (modUtility::FormatNumber(e->Value() - e->Limit(), QStringLiteral("0.0")) + " dB").toStdString());
    // Whole megahertz keep three decimals: 30 MHz reads "30.000 MHz".
    EXPECT_TRUE(doc.bodyText().contains(QStringLiteral("\t30.000 MHz\t"))) << doc.bodyText().toStdString();
}
