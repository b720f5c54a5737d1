// RTF files written by a word processor, printed through our layer: the page
// count must be the one the word processor gives for the same file (kept
// beside each fixture, NAME.pages), every word of the body (as the word
// processor reads it, NAME.txt) must appear in our PDF in the same order, and
// each page of our PDF must hold the words that page holds in the word
// processor's PDF (NAME.pagetext), nothing more or less.
// Where the word processor itself is installed, it prints the fixture again
// and its page count is compared too.
#include "RichTextDocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace richtext;

namespace {

QString fixtureDir()
{
    return QString(qgetenv("CORVANA_SOURCE_DIR")) + "/platform/richtext/tests/fixtures/writer/";
}

QString run(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList words(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

// The first word of `wanted` that does not appear in order in `have`, or
// an empty string when all do.
QString firstMissingInOrder(const QStringList& wanted, const QStringList& have)
{
    qsizetype at = 0;
    for (const QString& w : wanted) {
        while (at < have.size() && have[at] != w)
            ++at;
        if (at == have.size())
            return w;
        ++at;
    }
    return {};
}

class WriterFixture : public testing::TestWithParam<const char*> {};

TEST_P(WriterFixture, PagesAndWordsAsTheWordProcessorGivesThem)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty()) << "poppler-utils is needed";
    const QString name = GetParam();
    QFile pages(fixtureDir() + name + ".pages"), text(fixtureDir() + name + ".txt");
    ASSERT_TRUE(pages.open(QIODevice::ReadOnly)) << pages.fileName().toStdString();
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const int expectedPages = pages.readAll().trimmed().toInt();

    RichTextDocument doc;
    ASSERT_TRUE(doc.loadFile(fixtureDir() + name + ".rtf"));
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(name + ".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(doc.print(printer));

    EXPECT_EQ(doc.pageCount(), expectedPages);
    EXPECT_EQ(pdfPages(pdf), expectedPages);
    const QStringList ours = words(run("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"}));
    const QStringList body = words(QString::fromUtf8(text.readAll()));
    ASSERT_GT(body.size(), 5);
    EXPECT_EQ(firstMissingInOrder(body, ours).toStdString(), "");

    QFile pageText(fixtureDir() + name + ".pagetext");
    ASSERT_TRUE(pageText.open(QIODevice::ReadOnly));
    const QStringList theirPages = QString::fromUtf8(pageText.readAll()).split(u'\f');
    const QStringList ourPages = run("pdftotext", {"-enc", "UTF-8", pdf, "-"}).split(u'\f');
    for (int p = 0; p < expectedPages; ++p) {
        SCOPED_TRACE(p + 1);
        QStringList theirs = words(theirPages.value(p)), mine = words(ourPages.value(p));
        theirs.sort();
        mine.sort();
        EXPECT_EQ(mine.join(u' ').toStdString(), theirs.join(u' ').toStdString());
    }

    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        return;
    run(office, {"--headless", "--norestore", "-env:UserInstallation=file://" + tmp.filePath("profile"),
                 "--convert-to", "pdf", "--outdir", tmp.filePath("office"), fixtureDir() + name + ".rtf"},
        180000);
    const QString officePdf = tmp.filePath("office/" + name + ".pdf");
    ASSERT_TRUE(QFile::exists(officePdf)) << "the word processor did not print " << name.toStdString();
    EXPECT_EQ(pdfPages(officePdf), doc.pageCount());
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterFixture,
                         testing::Values("report", "longtable", "letter", "pagenumbers", "nonascii", "pagebreaks", "styles",
                                         "rowheight"));

} // namespace
