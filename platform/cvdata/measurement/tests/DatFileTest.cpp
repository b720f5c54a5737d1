// The measurement file: save and load give equal values; a damaged file
// loads nothing.
#include <QFile>

#include "CvFactory.h"
#include "DatCodec.h"
#include "MeasurementLibrary.h"
#include "MeasurementFixture.h"

using namespace cvmeas;
using namespace cvmeas::test;

namespace {

// A fatal assertion in here leaves only this function, and the calling test goes on. The sizes and
// counts that are asserted fatally guard the element-by-element comparisons after them.
void expectSameContent(CvMeasurement& a, CvMeasurement& b)
{
    ASSERT_EQ(a.TraceCount(), b.TraceCount());
    EXPECT_EQ(a.frequencies(), b.frequencies());
    for (int t = 1; t <= a.TraceCount(); ++t) {
        const auto& x = a.traceLevels(t);
        const auto& y = b.traceLevels(t);
        ASSERT_EQ(x.size(), y.size());
        // Comparing the bytes is stricter than ==: it tells 0.0 from -0.0 and accepts a NaN that
        // has the same bits.
        EXPECT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(double))) << "bit-exact levels";
    }
    for (int c = 1; c <= a.ColumnCount(); ++c)
        EXPECT_EQ(a.TracePointCount(c), b.TracePointCount(c));
    const CvScanData da = a.ScanData(), db = b.ScanData();
    EXPECT_EQ(0, std::memcmp(da.values.data(), db.values.data(), da.values.size() * sizeof(double)));
    auto pa = a.PeakList(), pb = b.PeakList();
    ASSERT_EQ(pa->Count(), pb->Count());
    EXPECT_EQ(a.PeakListMode(), b.PeakListMode());
    for (int32_t i = 1; i <= pa->Count(); ++i) {
        EXPECT_EQ(pa->Item(i)->Trace(), pb->Item(i)->Trace());
        EXPECT_DOUBLE_EQ(pa->Item(i)->Frequency(), pb->Item(i)->Frequency());
        EXPECT_DOUBLE_EQ(pa->Item(i)->Value(), pb->Item(i)->Value());
        EXPECT_EQ(pa->Item(i)->Comment(), pb->Item(i)->Comment());
        EXPECT_DOUBLE_EQ(pa->Item(i)->Limit(), pb->Item(i)->Limit());
    }
    EXPECT_EQ(a.PeakListSortColumn(), b.PeakListSortColumn());
    EXPECT_EQ(a.PeakListSortOrder(), b.PeakListSortOrder());
    EXPECT_EQ(a.LevelUnit(), b.LevelUnit());
    EXPECT_EQ(a.StartFrequency(), b.StartFrequency());
    EXPECT_EQ(a.StopFrequency(), b.StopFrequency());
    EXPECT_EQ(a.LimitLines()->Count(), b.LimitLines()->Count());
    // Reads the second trace, so both measurements need at least two.
    EXPECT_EQ(a.Traces()->Item(2)->Detector(), b.Traces()->Item(2)->Detector());
    auto sa = a.AnalysisSettings(), sb = b.AnalysisSettings();
    EXPECT_EQ(sa->PeakSearchMode(), sb->PeakSearchMode());
    EXPECT_EQ(sa->MaxPeaks(), sb->MaxPeaks());
    EXPECT_DOUBLE_EQ(sa->PeakExcursion(), sb->PeakExcursion());
    EXPECT_DOUBLE_EQ(sa->AcceptanceMargin(), sb->AcceptanceMargin());
    EXPECT_DOUBLE_EQ(sa->TuneMeasurementTime(), sb->TuneMeasurementTime());
    // Kinds 0 to 5 hold a single text each and are read with row 0; kinds 6 and 7 have one text
    // per test information row, counted from 1.
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(a.ReportText(k, 0), b.ReportText(k, 0));
    EXPECT_EQ(a.ReportTestInfo(), b.ReportTestInfo());
    for (int r = 1; r <= a.ReportTestInfo(); ++r) {
        EXPECT_EQ(a.ReportText(6, r), b.ReportText(6, r));
        EXPECT_EQ(a.ReportText(7, r), b.ReportText(7, r));
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a.ReportInclude(i), b.ReportInclude(i));
    EXPECT_DOUBLE_EQ(a.ReportGraphHeight(), b.ReportGraphHeight());
    EXPECT_EQ(a.ReportGraphAutoSize(), b.ReportGraphAutoSize());
    EXPECT_EQ(a.HasReference(), b.HasReference());
    EXPECT_EQ(a.ScanMode(), b.ScanMode());
    EXPECT_DOUBLE_EQ(a.YAxisMinimum(), b.YAxisMinimum());
}

} // namespace

// Fixture whose fill() sets values that differ from one another, so that a lost or swapped record
// shows up in the comparison. The tests below also rely on particular texts and numbers set here.
class DatFileTest : public MeasurementTest {
protected:
    // A measurement with everything a file holds: data, reference, final
    // results with comments, report and analysis settings.
    void fill()
    {
        // The scan comes first because the later steps use its results: the reference is copied
        // from its trace, and the final measurement needs at least two peaks.
        scan();
        m->CopyTraceToReference();
        ASSERT_GE(m->PeakList()->Count(), 2);
        ASSERT_EQ(m->InitialiseFinalMeasurement(), 1);
        m->FinalStepState(2, m->PeakList()->Item(2)->Frequency());
        ASSERT_TRUE(m->MeasureFinalEntry(1, 0));
        // Quotes, a semicolon and a line break are the characters that could break a file made of
        // lines with quoted strings. The comment is set before the commit, and the save test
        // expects to find it on the second peak.
        m->FinalList()->Item(1)->setComment(QStringLiteral("cable \"A\"; moved\nback"));
        m->CommitFinalEntry(2);
        m->TerminateFinalMeasurement();
        // The saving window reads back 0 ("no sort key") and stores 2 instead.
        m->setPeakListSortColumn(0);
        EXPECT_EQ(m->PeakListSortColumn(), 0);
        // 12 is beyond the last column and is expected to read back as 7. The final value is 3,
        // which is what the saved file has to bring back.
        m->setPeakListSortColumn(12);
        EXPECT_EQ(m->PeakListSortColumn(), 7);
        m->setPeakListSortColumn(3);
        m->setPeakListSortOrder(-1);
        m->setReportText(2, 0, QStringLiteral("Radiated emission, 10 m"));
        m->setReportText(4, 0, QStringLiteral("Page #PAGE of #NUMPAGES"));
        // The damaged-file test searches the encoded text for "testinfo 2", so changing this count
        // means changing that case too.
        m->setReportTestInfo(2);
        m->setReportText(6, 1, QStringLiteral("EUT"));
        // The backslash has to survive the quoting, and the name below tests characters outside
        // ASCII.
        m->setReportText(7, 1, QStringLiteral("Power supply PSU-12 \\ rev B"));
        m->setReportText(6, 2, QStringLiteral("Operator"));
        m->setReportText(7, 2, QStringLiteral("Müller, Ωmega"));
        // This flag, the graph height and the auto-size switch all differ from the initial values
        // in ReportDefaults (0, 10.0 and true). A loader that ignored their records would
        // therefore be noticed.
        m->setReportInclude(5, 1);
        m->setReportGraphHeight(12.5);
        m->setReportGraphAutoSize(false);
        m->AnalysisSettings()->setPeakExcursion(4.5);
        m->AnalysisSettings()->setMaxPeaks(17);
        m->setScanMode(1);
    }
};

TEST_F(DatFileTest, SaveThenLoadGivesEqualValues)
{
    fill();
    const QString file = dir.filePath("result.dat");
    ASSERT_TRUE(m->Save(file));
    EXPECT_EQ(m->FileName(), file);
    EXPECT_FALSE(m->Modified());

    CvMeasurement loaded;
    // The error text is read only if an item exists, since the message is built from the first
    // entry of the list.
    ASSERT_TRUE(loaded.Load(file)) << (loaded.Errors()->Count() ? loaded.Errors()->Item(1)->Description().toStdString() : "");
    EXPECT_EQ(loaded.FileName(), file);
    EXPECT_FALSE(loaded.Modified());
    EXPECT_TRUE(loaded.HasPrescan());
    expectSameContent(*m, loaded);
    // Checked against the literal as well, because the comparison of the two measurements would
    // also pass if both had lost the comment.
    EXPECT_EQ(loaded.PeakList()->Item(2)->Comment(), "cable \"A\"; moved\nback");

    // Writing the loaded measurement gives the same file.
    const QString again = dir.filePath("again.dat");
    // Byte equality covers what expectSameContent doesn't look at, and shows that a load followed
    // by a save adds, drops or reorders nothing.
    ASSERT_TRUE(loaded.Save(again));
    QFile f1(file), f2(again);
    ASSERT_TRUE(f1.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f1.readAll(), f2.readAll());
}

// The report settings come back from the file whatever else it holds: a
// measurement of a plan or of each demo setup, scanned or not, opened by a
// new measurement object.
TEST_F(DatFileTest, ReportSettingsComeBackFromTheFile)
{
    // NewMeasurement and its relatives build their objects through the installed creators; the
    // tests that construct CvMeasurement directly don't need them.
    installMeasurementLibrary();
    const QString demo = qEnvironmentVariable("CORVANA_SOURCE_DIR") + QStringLiteral("/platform/cvdata/demo/");
    struct Case { const char* setup; bool scanned; };
    for (const Case& c : {Case{nullptr, false}, Case{nullptr, true}, Case{"Conducted Emission.set", false},
                          Case{"Conducted Emission.set", true}, Case{"Electric Field Strength.set", true}}) {
        SCOPED_TRACE(std::string(c.setup ? c.setup : "plan") + (c.scanned ? ", scanned" : ""));
        // The framework has already called SetUp for this test, so the fixture is taken down and
        // built afresh for each case. TearDown therefore runs twice in a row, here after the one
        // that ends the previous pass and again after the test body, and has to tolerate that.
        TearDown();
        SetUp();
        if (c.setup) {
            ASSERT_TRUE(m->LoadScanSetup(demo + QString::fromUtf8(c.setup)));
        }
        if (c.scanned)
            scan();
        // The index in each text reveals kinds that were swapped, and the quotes and comma test
        // the quoting in the same step.
        for (int k = 0; k <= 5; ++k)
            m->setReportText(k, 0, QStringLiteral("text %1, \"quoted\"").arg(k));
        m->setReportTestInfo(3);
        for (int r = 1; r <= 3; ++r) {
            m->setReportText(6, r, QStringLiteral("heading %1").arg(r));
            m->setReportText(7, r, QStringLiteral("item %1").arg(r));
        }
        // Differs from the initial flags 1, 1, 1, 1, 0, 0, 0 at indexes 0, 2, 4 and 6, so neither
        // keeping the defaults nor setting all flags alike can pass.
        const int32_t include[7] = {0, 1, 0, 1, 1, 0, 1};
        for (int i = 0; i < 7; ++i)
            m->setReportInclude(i, include[i]);
        m->setReportGraphHeight(14.5);
        m->setReportGraphAutoSize(false);
        const QString file = dir.filePath("report.dat");
        ASSERT_TRUE(m->Save(file)) << (m->Errors()->Count() ? m->Errors()->Item(1)->Description().toStdString() : "");

        // As the program opens it: with its receiver, error items cleared.
        auto loaded = NewMeasurement();
        // The device is attached before the load, and the errors are cleared after that, so an
        // item reported below comes from the load itself.
        loaded->setDevice(NewReceiver()->Device());
        loaded->Errors()->Clear();
        ASSERT_TRUE(loaded->Load(file)) << (loaded->Errors()->Count() ? loaded->Errors()->Item(1)->Description().toStdString() : "");
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(loaded->ReportText(k, 0), QStringLiteral("text %1, \"quoted\"").arg(k)) << k;
        ASSERT_EQ(loaded->ReportTestInfo(), 3);
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(loaded->ReportText(6, r), QStringLiteral("heading %1").arg(r));
            EXPECT_EQ(loaded->ReportText(7, r), QStringLiteral("item %1").arg(r));
        }
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(loaded->ReportInclude(i), include[i]) << i;
        EXPECT_DOUBLE_EQ(loaded->ReportGraphHeight(), 14.5);
        EXPECT_FALSE(loaded->ReportGraphAutoSize());
        TearDown();
    }
}

TEST_F(DatFileTest, RescueCopyKeepsNameAndUnsavedState)
{
    fill();
    const QString named = dir.filePath("named.dat");
    ASSERT_TRUE(m->Save(named));
    // Changed after the named save, so the file on disk and the measurement in memory now differ
    // and the rescue copy has something of its own to hold.
    m->setReportText(3, 0, QStringLiteral("changed"));
    ASSERT_TRUE(m->Modified());
    bool ok = false;
    // With false as the second argument the copy is written without becoming the measurement's
    // file: the name stays "named.dat" and the change still counts as unsaved.
    m->Save(dir.filePath("FR_20240115-0930.dat"), false, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m->FileName(), named);
    EXPECT_TRUE(m->Modified());
    CvMeasurement rescue;
    EXPECT_TRUE(rescue.Load(dir.filePath("FR_20240115-0930.dat")));
    EXPECT_EQ(rescue.ReportText(3, 0), "changed");
}

TEST_F(DatFileTest, DiscardChangesGoesBackToTheSavedFile)
{
    fill();
    ASSERT_TRUE(m->Save(dir.filePath("a.dat")));
    // Taken after the save and before the deletion, so it is the count that the reload must
    // restore.
    const int32_t peaks = m->PeakList()->Count();
    m->DeletePeak(1);
    m->setReportText(2, 0, QStringLiteral("other"));
    m->DiscardChanges();
    EXPECT_FALSE(m->Modified());
    EXPECT_EQ(m->PeakList()->Count(), peaks);
    EXPECT_EQ(m->ReportText(2, 0), "Radiated emission, 10 m");
}

TEST_F(DatFileTest, DamagedFilesLoadNothingAndLeaveAnError)
{
    fill();
    // Encoded once in memory; the cases work on copies or parts of it, so each file has a single
    // kind of damage.
    const QByteArray good = DatCodec::encode(*m);
    auto flipInData = [&] {
        QByteArray b = good;
        // The searched head is 18 characters long, so the change hits the base64 text 22
        // characters in. Swapping one letter for another leaves valid base64 of the same length,
        // and only the checksum can tell that the data changed.
        const qsizetype at = b.indexOf("column \"level\" 2 \"") + 40;
        b[at] = b[at] == 'A' ? 'B' : 'A';
        return b;
    };
    // QByteArray::replace does nothing when the searched text is absent. If the format or the
    // values set in fill() change, such a case would hold an intact file and fail because it
    // loads.
    struct Case { const char* what; QByteArray bytes; int32_t number; } cases[] = {
        {"empty", QByteArray(), err::FileFormat},
        {"other kind", QByteArray("CorvanaData 1 set\nend\n"), err::FileFormat},
        {"newer version", QByteArray(good).replace("CorvanaData 1 dat", "CorvanaData 7 dat"), err::FileVersion},
        {"truncated", good.left(good.size() / 2), err::FileFormat},
        {"no end", good.left(good.lastIndexOf("end")), err::FileFormat},
        {"flipped data", flipInData(), err::FileFormat},
        {"unknown record", QByteArray(good).replace("scanmode", "scanmood"), err::FileFormat},
        {"bad number", QByteArray(good).replace("testinfo 2", "testinfo x"), err::FileFormat},
        {"trace after the data", QByteArray(good).replace("checksum", "trace 1 2\nchecksum"), err::FileFormat},
        {"range out of order", QByteArray(good).replace("range 30000000 ", "range 930000000 "), err::FileFormat},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath("bad.dat");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing flushes the data, so Load below reads the complete file and not a part still in
        // the buffer.
        f.close();
        CvMeasurement target;
        // Gives the target content of its own, a grid of 201 points. Finding the same number after
        // the refusal shows that the load didn't replace the frequencies before it failed.
        target.setPlan(radiatedPlan(1e6));
        EXPECT_FALSE(target.Load(file)) << c.what;
        // Fatal, because the next two lines read the first item. A failure here also ends the
        // loop, and the remaining cases don't run.
        ASSERT_EQ(target.Errors()->Count(), 1) << c.what;
        EXPECT_EQ(target.Errors()->Item(1)->Number(), c.number) << c.what;
        EXPECT_TRUE(target.Errors()->Item(1)->Description().startsWith(file)) << c.what;
        EXPECT_EQ(target.frequencies().size(), 201u) << "unchanged: " << c.what;
        EXPECT_EQ(target.FileName(), "");
    }
    // A file that doesn't exist has its own error number, distinct from that of a file with
    // unreadable content.
    CvMeasurement missing;
    EXPECT_FALSE(missing.Load(dir.filePath("nothing.dat")));
    EXPECT_EQ(missing.Errors()->Item(1)->Number(), err::FileNotFound);
}

// A round trip alone would accept a mistake that encode and decode share. This file doesn't come
// from the encoder, so it holds the reader to the described format.
TEST(DatFile, HandWrittenFileOfTheDocumentedFormatLoads)
{
    // The fuzzer's seed: written by hand from the format description.
    const QString file = qEnvironmentVariable("CORVANA_SOURCE_DIR")
                         + QStringLiteral("/platform/cvdata/measurement/fuzz/corpus/small.dat");
    CvMeasurement m;
    ASSERT_TRUE(m.Load(file)) << (m.Errors()->Count() ? m.Errors()->Item(1)->Description().toStdString() : "");
    EXPECT_EQ(m.frequencies().size(), 4u);
    // The grid has four frequencies, but the point count covers only those with a value: the last
    // level of trace 1 is undefined, which leaves three.
    EXPECT_EQ(m.TracePointCount(1), 3);
    EXPECT_EQ(m.TracePointCount(2), 3) << "reference column";
    EXPECT_DOUBLE_EQ(m.traceLevels(1)[1], 35.25);
    EXPECT_GE(m.traceLevels(1)[3], kUndefinedValue);
    EXPECT_EQ(m.ReportText(2, 0), "Radiated \"emission\"\nline 2");
    ASSERT_EQ(m.PeakList()->Count(), 1);
    EXPECT_EQ(m.PeakList()->Item(1)->Comment(), "first");
    EXPECT_DOUBLE_EQ(m.PeakList()->Item(1)->Delta(), 5.25);
    EXPECT_EQ(m.ReportInclude(6), 1);
    CvMeasurement lisn;
    // Works on a copy because QString::replace changes its object in place. The neighbouring file
    // must be refused.
    EXPECT_FALSE(lisn.Load(QString(file).replace("small.dat", "lisn.dat"))) << "LISN phases missing";
}
