// Measurements created from the demo scan setups, as the program creates
// them, and the peak list through frequency-list files.
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

#include "CvFactory.h"
#include "ICvFrequencyList.h"
#include "ICvLimitLine.h"
#include "ICvLimitLineList.h"
#include "ICvRangeList.h"
#include "ICvScanSetup.h"
#include "ICvTransducerFactor.h"
#include "ICvUnits.h"
#include "MeasurementFixture.h"
#include "MeasurementLibrary.h"

using namespace cvmeas;
using namespace cvmeas::test;

namespace {

// Builds the path of a demo file from the CORVANA_SOURCE_DIR environment variable. When the
// variable is not set it reads as an empty string, the path then starts at "/platform", and tests
// that open or load a demo file fail.
QString demo(const char* name)
{
    return qEnvironmentVariable("CORVANA_SOURCE_DIR") + QStringLiteral("/platform/cvdata/demo/") + QString::fromUtf8(name);
}

// The radiated demo setup with its texts changed, written into `dir` beside
// the limit lines and transducers it may name.
QString radiatedSetup(const QTemporaryDir& dir, const char* name,
                      const std::vector<std::pair<QByteArray, QByteArray>>& changes)
{
    QFile in(demo("Electric Field Strength.set"));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    // Each text to replace must occur in the demo setup. Without this check, a reworded demo file
    // would leave the setup unchanged and the test would run on the wrong data. EXPECT is used
    // because ASSERT cannot be used in a function that returns a value. The changes apply in
    // order, each to every occurrence in the result of the one before.
    for (const auto& [from, to] : changes) {
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    const QString file = dir.filePath(QString::fromUtf8(name));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    // The text may still sit in the buffer here. It reaches the disk when `out` is destroyed at
    // the return, so the caller can load the file at once.
    out.write(text);
    for (const char* beside : {"EN 55032 Class B 10m QP.lim", "EN 55032 Class A 10m QP.lim", "Antenna with cable.tdf", "LISN.tdf"})
        QFile::copy(demo(beside), dir.filePath(QString::fromUtf8(beside)));
    return file;
}

} // namespace

TEST_F(MeasurementTest, RadiatedDemoSetupBuildsTheMeasurement)
{
    ASSERT_TRUE(m->LoadScanSetup(demo("Electric Field Strength.set")));
    EXPECT_EQ(m->StartFrequency(), 30e6);
    EXPECT_EQ(m->StopFrequency(), 1e9);
    EXPECT_EQ(m->TraceCount(), 1);
    EXPECT_EQ(m->ColumnCount(), 2);
    EXPECT_FALSE(m->IsLisnMeasurement());
    EXPECT_TRUE(m->LogFrequencyAxis());
    EXPECT_EQ(m->LevelUnit(), NewUnits()->UnitName(unit::dBuV_m));
    // Index 0 is the setup as given, index 1 the one adjusted to the receiver. They must be two
    // objects, or an adjustment would change the given setup too.
    ASSERT_NE(m->ScanSetup(0), nullptr);
    ASSERT_NE(m->ScanSetup(1), nullptr);
    EXPECT_NE(m->ScanSetup(0), m->ScanSetup(1));
    EXPECT_EQ(m->Traces()->Item(1)->Detector(), detector::Peak);
    auto limits = m->LimitLines();
    ASSERT_EQ(limits->Count(), 2);
    EXPECT_FALSE(limits->Item(1)->Title().isEmpty());

    // The antenna factor is added to what the receiver reads.
    auto factor = NewTransducerFactor();
    // The factor is loaded a second time, apart from the measurement, so that the plan's function
    // is compared with values it did not supply itself.
    ASSERT_TRUE(factor->Load(demo("Antenna with cable.tdf")));
    ASSERT_TRUE(m->plan().transducer);
    for (double f : {45e6, 300e6, 870e6})
        EXPECT_DOUBLE_EQ(m->plan().transducer(f), factor->FactorAt(f));

    scan();
    EXPECT_TRUE(m->PrescanCompleted());
    auto peaks = m->PeakList();
    ASSERT_GT(peaks->Count(), 0);
    // Entries carry the lower of the two limit lines of their trace.
    const double f = peaks->Item(1)->Frequency();
    const double expect = std::min(limits->Item(1)->LevelAt(f), limits->Item(2)->LevelAt(f));
    EXPECT_DOUBLE_EQ(peaks->Item(1)->Limit(), expect);
}

TEST_F(MeasurementTest, ConductedDemoSetupMeasuresEachLisnPhase)
{
    ASSERT_TRUE(m->LoadScanSetup(demo("Conducted Emission.set")));
    EXPECT_TRUE(m->IsLisnMeasurement());
    EXPECT_EQ(m->TraceCount(), 2);
    scan();
    auto peaks = m->PeakList();
    // An empty list would let the loop below pass without checking anything, so the test stops
    // here in that case.
    ASSERT_GT(peaks->Count(), 0);
    for (int32_t i = 1; i <= peaks->Count(); ++i) {
        const int32_t phase = peaks->Item(i)->LisnPhase();
        EXPECT_TRUE(phase == 1 || phase == 2) << phase;
    }
    ReportField f;
    f.Name = QStringLiteral("pl_phase");
    // Report fields count entries from 1 like the peak list, so this names the phase of the first
    // peak.
    f.Index = 1;
    EXPECT_EQ(m->Value(f).toInt(), peaks->Item(1)->LisnPhase());
}

TEST_F(MeasurementTest, PeakListTravelsThroughFrequencyListFiles)
{
    scan();
    const int32_t count = m->PeakList()->Count();
    ASSERT_GT(count, 0);
    const QString file = dir.filePath("peaks.pkl");
    ASSERT_TRUE(m->ExportPeakList(file)) << m->Errors()->Count();
    EXPECT_TRUE(QFileInfo::exists(file));
    auto list = NewFrequencyList();
    ASSERT_TRUE(list->Load(file));
    EXPECT_EQ(list->Points()->Count(), count);

    // A second measurement with the same kind of plan but no scan: whatever its peak list holds
    // after the import can only come from the file.
    auto other = std::make_shared<CvMeasurement>();
    other->setDevice(device);
    other->setPlan(radiatedPlan());
    Recorder r2;
    r2.m = other.get();
    other->Advise(&r2);
    ASSERT_TRUE(other->ImportPeakList(file));
    // The whole import is announced once, not once for each entry.
    EXPECT_EQ(r2.count("PeakListChanged"), 1);
    ASSERT_EQ(other->PeakList()->Count(), count);
    for (int32_t i = 1; i <= count; ++i)
        EXPECT_DOUBLE_EQ(other->PeakList()->Item(i)->Frequency(), m->PeakList()->Item(i)->Frequency());
    // Not scanned yet: the imported entries have no level.
    EXPECT_GE(other->PeakList()->Item(1)->Value(), kUndefinedValue);
    // `r2` is declared after `other` and so is destroyed first. It has to be taken off while both
    // still exist, or `other` would be left with a pointer to a dead recorder.
    other->Unadvise(&r2);

    EXPECT_FALSE(other->ImportPeakList(dir.filePath("missing.pkl")));
    EXPECT_GT(other->Errors()->Count(), 0);
    EXPECT_EQ(other->PeakList()->Count(), count) << "a failed import keeps the list";
}

TEST_F(MeasurementTest, LoadedMeasurementHasItsScanSetupAgain)
{
    ASSERT_TRUE(m->LoadScanSetup(demo("Electric Field Strength.set")));
    scan();
    const QString file = dir.filePath("r.dat");
    ASSERT_TRUE(m->Save(file));
    // No device and no plan are set on this measurement, so the setups and the transducer checked
    // below come from loading the saved file.
    CvMeasurement loaded;
    ASSERT_TRUE(loaded.Load(file));
    ASSERT_NE(loaded.ScanSetup(0), nullptr);
    ASSERT_NE(loaded.ScanSetup(1), nullptr);
    EXPECT_EQ(loaded.ScanSetup(0)->Ranges()->Count(), 1);
    EXPECT_TRUE(loaded.plan().transducer) << "a new run applies the transducer again";
    EXPECT_EQ(loaded.TraceCount(), 1);
}

TEST(MeasurementLibrary, FactoryCreatesTheMeasurementFamily)
{
    cvdata::installMeasurementLibrary();
    auto m = NewMeasurement();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->DocumentKind(), CvDocumentKind::Measurement);
    EXPECT_NE(NewSubrangeList(), nullptr);
    EXPECT_NE(NewSortTable(), nullptr);
    // The static cast checks no type at run time. This line proves only that the name yields an
    // object.
    EXPECT_NE(std::static_pointer_cast<ICvMeasurement>(CreateObject(QStringLiteral("XCvData.Measurement"))), nullptr);
}

TEST_F(MeasurementTest, AdjustedSetupShowsWhatTheReceiverChose)
{
    // Automatic attenuation and measurement time in the range.
    ASSERT_TRUE(m->LoadScanSetup(radiatedSetup(dir, "auto.set", {{"range 30000000 1000000000 60000 0.5 120000 0.0001 10 ",
                                                                   "range 30000000 1000000000 60000 0.5 120000 -1 -1 "}})));
    // In the setup file -1 stands for automatic. The given setup keeps it for the attenuation,
    // while the adjusted one must show an actual measurement time above zero.
    auto given = m->ScanSetup(0)->Ranges()->Item(1);
    auto adjusted = m->ScanSetup(1)->Ranges()->Item(1);
    EXPECT_EQ(given->RfAttenuation(), -1);
    // The receiver takes automatic attenuation as it is and tells what it chose.
    EXPECT_EQ(adjusted->RfAttenuation(), -1);
    EXPECT_GE(m->InputAttenuationAt(100e6), 0);
    EXPECT_GT(adjusted->MeasurementTime(), 0.0);
}

TEST_F(MeasurementTest, TransducerSetWithBreakModeAsksAtItsRangeChange)
{
    // The range becomes 10 to 100 MHz so that the scan crosses from one factor of the set to the
    // next, and the setup names the set written below in place of the single factor.
    const QString setup = radiatedSetup(dir, "set.set", {{"range 30000000 1000000000 60000", "range 10000000 100000000 60000"},
                                                          {"transducer \"Antenna with cable.tdf\"", "transducer \"set.tds\""}});
    QFile tds(demo("LISN and antenna.tds"));
    ASSERT_TRUE(tds.open(QIODevice::ReadOnly));
    QFile tdsOut(dir.filePath("set.tds"));
    ASSERT_TRUE(tdsOut.open(QIODevice::WriteOnly));
    tdsOut.write(tds.readAll().replace("breakmode 0", "breakmode 1"));
    // Closed by hand because `tdsOut` lives until the end of the test, while loading the setup has
    // to read the complete file before that.
    tdsOut.close();

    ASSERT_TRUE(m->LoadScanSetup(setup));
    EXPECT_EQ(m->TransducerName(), "LISN and antenna");
    EXPECT_EQ(m->TransducerBreakText(1), "Antenna with cable.tdf");
    scan();
    // Comparing the whole list also proves that the scan asked just once. The recorder does not
    // cancel here, so the prescan goes on to its end.
    EXPECT_EQ(rec.breaks, std::vector<int32_t>{1});
    EXPECT_TRUE(m->PrescanCompleted());
}

// Beyond its transducer's coverage a receiver measures uncorrected: the scan
// breaks where the factor ends, whatever the break mode; a cancel stops the
// run there.
TEST_F(MeasurementTest, TheEndOfTheTransducerIsABreak)
{
    ASSERT_TRUE(m->LoadScanSetup(
        radiatedSetup(dir, "wide.set", {{"range 30000000 1000000000 60000", "range 30000000 2000000000 60000"}})));
    EXPECT_EQ(m->TransducerBreakText(1), "Hybrid antenna with 10 m cable covers up to 1 GHz");
    // Must be set before the scan, as the recorder answers the break while the scan runs.
    rec.cancelBreak = true;
    scan();
    EXPECT_EQ(rec.breaks, std::vector<int32_t>{1});
    EXPECT_FALSE(m->PrescanCompleted());
    ASSERT_GT(m->TracePointCount(1), 0);
    // The last point measured lies within the factor, the next one beyond.
    const double last = m->ScanValue(m->TracePointCount(1) - 1, 0);
    // With steps of 60 kHz from 30 MHz, step 16166 lies at 999.96 MHz and the next would be at
    // 1000.02 MHz, past the end of the factor at 1 GHz.
    EXPECT_LE(last, 1e9);
    EXPECT_GT(last + 60e3, 1e9);
}

TEST_F(MeasurementTest, TransducerFactorIsAddedToTheReceiverReading)
{
    ASSERT_TRUE(m->LoadScanSetup(demo("Electric Field Strength.set")));
    corvana::sim::Eut e;
    e.seed = 9;
    // From 30 MHz in steps of 60 kHz, 300 MHz is exactly step 4500, so the line's level is read at
    // its own frequency.
    e.lines.push_back({300e6, 40.0}); // on a grid point
    sim().setEut(e);
    sim().setNoiseEnabled(false);
    scan();
    // Switched on again before the first ASSERT, which could leave the test early with the noise
    // still off.
    sim().setNoiseEnabled(true);
    const int32_t i = m->PointIndexAt(300e6);
    // The lookup gives an index even for a frequency outside the scan, so the point found is
    // checked to be 300 MHz itself before its level is compared with the factor there.
    ASSERT_DOUBLE_EQ(m->frequencies()[size_t(i)], 300e6);
    auto factor = NewTransducerFactor();
    ASSERT_TRUE(factor->Load(demo("Antenna with cable.tdf")));
    EXPECT_NEAR(m->traceLevels(1)[size_t(i)], 40.0 + factor->FactorAt(300e6), 1e-6);
}

TEST_F(MeasurementTest, UnreachableReceiverRefusesPrescanAndFinalMeasurement)
{
    auto receiver = NewReceiver();
    m->setDevice(receiver->Device());
    setReceiverReachable(false);
    // 0 means refused, 1 means started. Both kinds of run are tried, and afterwards the receiver
    // must not be left busy by either attempt.
    EXPECT_EQ(m->InitialisePrescan(), 0);
    EXPECT_EQ(m->InitialiseFinalMeasurement(), 0);
    EXPECT_EQ(receiver->Device()->Errors()->Item(1)->Number(), err::Communication);
    EXPECT_FALSE(receiver->Busy());
    // The checks above are EXPECTs, which do not leave the test, so the override is taken back
    // even when one of them fails.
    clearReceiverReachable();
    EXPECT_EQ(m->InitialisePrescan(), 1);
    m->TerminatePrescan();
}

TEST_F(MeasurementTest, CompactReceiverTakesTheSetupAsItCanMeasureIt)
{
    auto s = NewScanSetup();
    auto r = s->Ranges()->Item(1);
    r->setStartFrequency(30e6);
    // The stop at 3 GHz and input 2 below are both more than the compact receiver offers. It cuts
    // them to 1 GHz and input 1, whereas the full receiver keeps the 3 GHz.
    r->setStopFrequency(3e9);
    r->setResolutionBandwidth(120000);
    r->setStepFrequency(1e6);
    r->setInput(2);
    const QString file = dir.filePath("wide.set");
    ASSERT_TRUE(s->Save(file));

    auto receiver = NewReceiver();
    receiver->setModel("Simulated Compact Receiver");
    m->setDevice(receiver->Device());
    ASSERT_TRUE(m->LoadScanSetup(file));
    EXPECT_EQ(m->StopFrequency(), 1e9);
    EXPECT_EQ(m->RfInputAt(500e6), 1);
    EXPECT_EQ(m->MeasurementModeList()->Count(), 1);
    auto given = m->ScanSetup(0), adjusted = m->ScanSetup(1);
    EXPECT_EQ(given->Ranges()->Item(1)->StopFrequency(), 3e9);
    EXPECT_EQ(given->Ranges()->Item(1)->Input(), 2);
    EXPECT_EQ(adjusted->Ranges()->Item(1)->StopFrequency(), 1e9);
    EXPECT_EQ(adjusted->Ranges()->Item(1)->Input(), 1);
    // The adjustments the change report shows.
    QStringList adjustedWhat;
    for (int32_t i = 1; i <= adjusted->Errors()->Count(); ++i)
        if (adjusted->Errors()->Item(i)->Number() == err::ValueAdjusted)
            adjustedWhat << adjusted->Errors()->Item(i)->Description().section(',', 0, 0);
    // At least two entries are expected because the stop frequency and the input both changed.
    // Other errors in the list are not counted, and only the text before the first comma is kept
    // for the failure message.
    EXPECT_GE(adjustedWhat.size(), 2) << adjustedWhat.join('|').toStdString();

    // The test receiver takes it as it stands.
    auto full = NewReceiver();
    m->setDevice(full->Device());
    // The same file is loaded again after the change of device, so the limits of the compact
    // receiver must not carry over from the first load.
    ASSERT_TRUE(m->LoadScanSetup(file));
    EXPECT_EQ(m->StopFrequency(), 3e9);
    EXPECT_EQ(m->MeasurementModeList()->Count(), 2);
}

TEST_F(MeasurementTest, DemoSetupsGiveTheWeightingDetectorsTheirTime)
{
    for (const char* name : {"Electric Field Strength.set", "Conducted Emission.set"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m->LoadScanSetup(demo(name)));
        const double finalTime = m->ScanSetup(1)->FinalMeasurementTime();
        for (int32_t t = 1; t <= m->TraceCount(); ++t)
            for (double f : {m->StartFrequency(), std::sqrt(m->StartFrequency() * m->StopFrequency()), m->StopFrequency()}) {
                // The last argument selects the detector: 1 for the final measurement, compared
                // with the setup's final time, and 0 for the prescan, compared with the time at
                // that frequency.
                EXPECT_LE(m->MinMeasurementTime(t, f, 1), finalTime) << "trace " << t << " at " << f;
                // The prescan detectors of the demos are fast ones.
                EXPECT_LE(m->MinMeasurementTime(t, f, 0), m->MeasurementTimeAt(f) + 1e-3) << "trace " << t;
            }
    }
}
