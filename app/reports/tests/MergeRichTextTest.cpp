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
#include <modLanguage.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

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

TEST(MergeLayout, ShippedTemplateMergesCompletely)
{
    QTemporaryDir folder;
    qputenv("CORVANA_SIM_SPEED", "0");
    QString err;
    ASSERT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0) << err.toStdString();
    cvdata::installMeasurementLibrary();
    auto receiver = cvdata::NewReceiver();
    auto m = cvdata::NewMeasurement();
    m->setDevice(receiver->Device());
    const QString demo = qEnvironmentVariable("REPORTS_DEMO_DIR");
    ASSERT_TRUE(m->LoadScanSetup(demo + QStringLiteral("/Conducted Emission.set")));
    ASSERT_EQ(m->InitialisePrescan(), 1);
    m->StartPrescan();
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

    // The window's own keys: the picture from a PNG, the rest from the measurement.
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawLine(0, 399, 639, 0);
    const QString png = folder.filePath(QStringLiteral("chart.png"));
    ASSERT_TRUE(image.save(png));
    SourceWindowDouble source(*m);
    source.own = [&](const cvdata::ReportField& f) -> QVariant {
        if (f.Name == QLatin1String("sg_image"))
            return modRTFpic::RtfPictureFromEmf(png, 640, 400, 16933, 10583);
        return {};
    };
    QFile file(QString::fromLocal8Bit(qgetenv("CORVANA_SOURCE_DIR")) +
               QStringLiteral("/platform/richtext/templates/2057/template.rtt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CoreReportTexts texts;
    auto units = cvdata::NewUnits();
    ReportFieldEvaluator fields(source, *units, texts);
    ReportTemplateMerge merge(fields, source);
    richtext::RichTextDocument doc;
    RichTextReportLayout layout(doc);
    const QByteArray merged = merge.ProcessFile(file.readAll(), layout);
    doc.loadRtf(merged);

    QString all = doc.body()->toPlainText();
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
    qunsetenv("CORVANA_SIM_SPEED");
}
