// The report of adjusted scan setup values, on the data component's own
// setups with the shipped English texts and the real units formatter.
#include "CvFactory.h"
#include "CvForwarding.h"
#include "MessageBoxService.h"
#include "Paths.h"
#include "clsNlsSupport.h"
#include "modEnumTexts.h"
#include "modLanguage.h"
#include "modScanSetupCompare.h"
#include "modStartup.h"
#include "modUtilityHelpers.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace modUtility;
using cvdata::CvPtr;
using cvdata::ICvScanSetup;
namespace det = cvdata::detector;

// GoogleTest finds PrintTo through the namespace of the argument's type. The Qt macros open that
// namespace when Qt was built with one and expand to nothing otherwise, so failures show QString
// values as readable text in both cases.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The marks for "not given". Passed to Ranges()->Add they leave the setting to the setup, which
// fills in its own value: the added ranges report an old reference level of 80 although none was
// passed.
constexpr int32_t kNoLong = cvdata::kUndefinedLong;
constexpr double kNone = cvdata::kUndefinedValue;
const QString kTitle = QStringLiteral("Scan Setup 1");

class Compare : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Both settings folders lead to an empty temporary folder, so options stored on the
        // machine can't change units or language in the expected texts.
        qputenv("ProgramData", settings.path().toUtf8());
        qputenv("PUBLIC", settings.path().toUtf8());
        previous = corvana::setMessageBoxService(boxes);
        clsNlsSupport::SetLibraryForTests(nullptr);
        clsNlsSupport::ResetSharedStateForTests();
        ReleaseUtilityGlobals();
        QString err;
        ASSERT_EQ(SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0) << err.toStdString();
        SetTextDisplayMode(1);
        clsNlsSupport::ClearMissingTextIds();

        // Three ranges (the new setup's own and two more) and two traces.
        setup = cvdata::NewScanSetup();
        // The new ranges follow each other without a gap, the second starting at the 230 MHz where
        // the first stops. With the setup's own range they are rows 2 and 3 of the report.
        setup->Ranges()->Add(30e6, 230e6, kNone, kNone, kNoLong, kNone, kNoLong, kNoLong, kNoLong, kNoLong, kNone,
                             kNoLong, kNoLong);
        setup->Ranges()->Add(230e6, 1e9, kNone, kNone, kNoLong, kNone, kNoLong, kNoLong, kNoLong, kNoLong, kNone,
                             kNoLong, kNoLong);
        setup->Traces()->Add(det::Peak, det::Average);
        // Errors left from building the setup would be shown by CompareScanSetups in a second box
        // and upset the tests that count boxes.
        setup->Errors()->Clear();
    }
    void TearDown() override
    {
        // Checked after every test and before the reset below: no report may have asked for a text
        // that the catalogue lacks.
        EXPECT_EQ(clsNlsSupport::MissingTextIds(), std::vector<int32_t>{});
        ReleaseUtilityGlobals();
        clsNlsSupport::ResetSharedStateForTests();
        SetTextDisplayMode(0);
        corvana::setMessageBoxService(previous);
    }

    // The lines of the information box, or nothing when none was shown.
    QStringList reportLines()
    {
        // Picks the report by its icon, since a box with the setup's errors may be among those
        // shown. The first match wins, so a test that compares twice has to clear `shown` in
        // between.
        for (const auto& box : boxes->shown)
            if (box.icon() == corvana::vbInformation) {
                EXPECT_EQ(box.title, kTitle);
                const QString head = QStringLiteral("The following settings were adjusted to suit the receiver:\n\n");
                EXPECT_TRUE(box.text.startsWith(head)) << box.text.toStdString();
                QStringList lines = box.text.mid(head.size()).split('\n');
                // Each report line ends with a line break, so splitting leaves one empty text at
                // the end. It is checked and taken off here, and the tests see only real lines.
                EXPECT_EQ(lines.takeLast(), "");  // every line ends with its break
                return lines;
            }
        return {};
    }

    // Copies the setup as it is now, to serve as the old side of a comparison. It must be called
    // before the edits a test wants reported; later changes to `setup` don't reach the copy. The
    // errors are emptied first.
    CvPtr<ICvScanSetup> snapshot()
    {
        setup->Errors()->Clear();
        auto old = setup->Clone();
        return old;
    }

    static QString file(const char* name)
    {
        // The sample files are read from the source tree, which the environment variable
        // CORVANA_SOURCE_DIR must point to.
        return QDir(qEnvironmentVariable("CORVANA_SOURCE_DIR")).filePath(QStringLiteral("platform/cvdata/demo/") + name);
    }

    QTemporaryDir settings;
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    std::shared_ptr<corvana::IMessageBoxService> previous;
    CvPtr<ICvScanSetup> setup;
};

TEST_F(Compare, IdenticalSetupsShowNothing)
{
    auto old = snapshot();
    // Equal setups give no box at all, not a box with an empty list.
    CompareScanSetups(kTitle, setup, old, "frmScanSetup", 0, 0);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(Compare, TheUsersOwnGridCellIsLeftOut)
{
    auto old = snapshot();
    setup->Traces()->Item(2)->setDetector(det::QuasiPeak);
    setup->Traces()->Item(2)->setFinalDetector(det::QuasiPeak);
    setup->Traces()->Item(1)->setDetector(det::Average);
    // The control's name, the row and the column say which cell the user edited. Row 2, column 1
    // of the trace grid is that trace's detector, so this change is left out. The same column in
    // row 1 and the next column in row 2 are adjustments and are told.
    CompareScanSetups(kTitle, setup, old, "gexTraces", 2, 1);
    EXPECT_EQ(reportLines(), (QStringList{"Traces, Row 1, Detector: Peak -> Average",
                                          "Traces, Row 2, Final Detector: Average -> Quasi-Peak"}));

    // From the measurement window everything is told.
    boxes->shown.clear();
    CompareScanSetups(kTitle, setup, old, "picChart", 0, 0);
    EXPECT_EQ(reportLines().size(), 3);
}

TEST_F(Compare, LimitLineFiles)
{
    const QString a = file("EN 55032 Class B QP.lim"), b = file("EN 55032 Class B AV.lim"),
                  c = file("EN 55032 Class A QP.lim");
    auto files1 = setup->Traces()->Item(1)->LimitLineFiles();
    files1->Add(a);
    files1->Add(b);
    auto files2 = setup->Traces()->Item(2)->LimitLineFiles();
    files2->Add(a);
    auto old = snapshot();
    // Trace 1 loses its second file and its first changes; trace 2 gains one.
    files1->Remove(2);
    files1->Remove(1);
    files1->Add(c);
    files2->Add(b);
    CompareScanSetups(kTitle, setup, old, "", 0, 0);
    // Files are compared position by position, and only where both setups have one. Trace 1's lost
    // second file and trace 2's additional one give no line.
    EXPECT_EQ(reportLines(), (QStringList{"Traces, Row 1, Limit Line 1: EN 55032 Class B QP -> EN 55032 Class A QP"}));

    boxes->shown.clear();
    // Column 3 of the trace grid holds the limit lines, so the change in row 1 is now the user's
    // own and nothing is left to tell.
    CompareScanSetups(kTitle, setup, old, "gexTraces", 1, 3);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(Compare, TransducerFixesTheUnit)
{
    ASSERT_EQ(setup->Unit(), cvdata::unit::dBuV);
    // Reference levels are compared only when the old setup is in sweep mode, so the mode must be
    // set before the snapshot.
    setup->setMeasurementMode(1);
    auto old = snapshot();
    setup->setTransducerFile(file("Antenna with cable.tdf"));
    // The transducer file brings its own unit, which now overrides the one chosen in the setup.
    // The lines expected below depend on this.
    ASSERT_EQ(setup->FixedUnitText(), cvdata::unit::dBuV_m);
    setup->Ranges()->Item(1)->setRefLevel(70);
    setup->Ranges()->Item(2)->setRefLevel(60);
    setup->Errors()->Clear();
    const QString uV = GetUnitText(cvdata::unit::dBuV), uVm = GetUnitText(cvdata::unit::dBuV_m);
    // The user chose the transducer: its name is left out, the unit it
    // fixes is told, and the reference levels carry the unit names.
    CompareScanSetups(kTitle, setup, old, "txtTransFact", 0, 0);
    // Row 3 keeps its level of 80 and has no line: a new unit alone doesn't make a reference level
    // count as changed. Where the number differs, each side is written with the unit of its own
    // setup.
    EXPECT_EQ(reportLines(),
              (QStringList{"Measurement Bands, Row 1, Ref Level: 80 " + uV + " -> 70 " + uVm,
                           "Measurement Bands, Row 2, Ref Level: 80 " + uV + " -> 60 " + uVm,
                           "Y-Axis Unit fixed by the transducer: " + uV + " -> " + uVm}));

    // The fixed unit is told even when the user changed the unit box.
    boxes->shown.clear();
    CompareScanSetups(kTitle, setup, old, "cmbUnit", 0, 0);
    const QStringList lines = reportLines();
    EXPECT_TRUE(lines.contains("Y-Axis Unit fixed by the transducer: " + uV + " -> " + uVm));
    // Before the arrow stands an empty text, because the old setup had no transducer. With another
    // control named, the transducer is no longer the user's own change and gets its line.
    EXPECT_TRUE(lines.contains("Transducer Factor/Set:  -> Hybrid antenna with 10 m cable"));
}

TEST_F(Compare, PlainUnitChangeAndBareReferenceLevels)
{
    setup->setMeasurementMode(1);
    auto old = snapshot();
    setup->Ranges()->Item(2)->setRefLevel(70);
    setup->Ranges()->Item(3)->setRefLevel(75);
    setup->Ranges()->Item(3)->setPreselector(0);
    // Column 10 of the range grid is the reference level, so the edit in row 2 is left out and the
    // one in row 3 is told.
    CompareScanSetups(kTitle, setup, old, "gexMeasurement", 2, 10);
    // Unit unchanged: bare numbers; the edited cell of range 2 left out.
    QStringList lines = reportLines();
    EXPECT_EQ(lines.filter("Ref Level"), (QStringList{"Measurement Bands, Row 3, Ref Level: 80 -> 75"}));

    boxes->shown.clear();
    setup->setUnit(cvdata::unit::dBm);
    setup->Errors()->Clear();
    // Now the unit box is the edited control. Row 2 is told again, with units on both sides
    // because they differ, while the unit line itself is left out as the user's own change.
    CompareScanSetups(kTitle, setup, old, "cmbUnit", 0, 0);
    lines = reportLines();
    EXPECT_TRUE(lines.contains("Measurement Bands, Row 2, Ref Level: 80 " + GetUnitText(cvdata::unit::dBuV) + " -> 70 dBm"));
    EXPECT_TRUE(lines.filter("Y-Axis Unit").isEmpty());
    boxes->shown.clear();
    CompareScanSetups(kTitle, setup, old, "picChart", 0, 0);
    EXPECT_TRUE(reportLines().contains("Y-Axis Unit: " + GetUnitText(cvdata::unit::dBuV) + " -> dBm"));
}

TEST_F(Compare, StepModeSwitchReportsEveryRange)
{
    auto old = snapshot();
    // Only the mode is switched, yet each range's step changes from a frequency to a percentage.
    // All three must be told as consequences of the switch.
    setup->setStepMode(1);
    setup->Errors()->Clear();
    CompareScanSetups(kTitle, setup, old, "cmbStepMode", 0, 0);
    const QStringList lines = reportLines();
    const QStringList steps = lines.filter("Step Freq");
    // An assertion, since the loop below reads three entries by index.
    ASSERT_EQ(steps.size(), 3);
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(steps[n].startsWith(QStringLiteral("Measurement Bands, Row %1, Step Freq: ").arg(n + 1)));
        EXPECT_TRUE(steps[n].contains("Hz -> ")) << steps[n].toStdString();
        EXPECT_TRUE(steps[n].endsWith(" %")) << steps[n].toStdString();
    }
    EXPECT_TRUE(lines.filter("Step Mode").isEmpty());  // the user's own change
}

TEST_F(Compare, RangeCellEditInSweepModeHidesStepAndSweepPoints)
{
    setup->setMeasurementMode(1);
    auto old = snapshot();
    auto range = setup->Ranges()->Item(3);
    // Both values are chosen to differ from whatever the setup holds: the step is halved, and the
    // sweep points go to 501 or 1001, whichever they are not.
    range->setStepFrequency(range->StepFrequency() / 2);
    range->setSweepPoints(range->SweepPoints() == 1001 ? 501 : 1001);
    setup->Errors()->Clear();
    // The cell in row 3, column 3 hides the step and the sweep points together, since both belong
    // to the same edit in sweep mode. With row 2 named instead, both are told. `shown` needs no
    // clearing between the two calls because the first left it empty.
    CompareScanSetups(kTitle, setup, old, "gexMeasurement", 3, 3);
    EXPECT_TRUE(boxes->shown.empty());
    CompareScanSetups(kTitle, setup, old, "gexMeasurement", 2, 3);
    const QStringList lines = reportLines();
    EXPECT_EQ(lines.filter("Row 3, Step Freq").size(), 1);
    EXPECT_EQ(lines.filter("Row 3, Sweep Points").size(), 1);
}

TEST_F(Compare, DigitsBeyondThePrecisionAreNotReported)
{
    auto old = snapshot();
    auto range = setup->Ranges()->Item(2);
    // The nearest smaller double to 230 MHz, about 0.00000003 Hz below it. This difference and the
    // one in the measurement time lie beyond the compared digits and count as equal.
    range->setStopFrequency(std::nextafter(range->StopFrequency(), 0.0));
    range->setMeasurementTime(range->MeasurementTime() + 1e-14);
    setup->Errors()->Clear();
    CompareScanSetups(kTitle, setup, old, "", 0, 0);
    EXPECT_TRUE(boxes->shown.empty());

    // Nine digits before the point and four after it: the last is the 13th significant digit, and
    // it must still count as a difference.
    range->setStopFrequency(230000000.0001);  // the 13th digit
    setup->Errors()->Clear();
    CompareScanSetups(kTitle, setup, old, "", 0, 0);
    EXPECT_EQ(reportLines().filter("Row 2, Stop Freq").size(), 1);
}

TEST_F(Compare, ARangeOnlyTheNewSetupHoldsHasEmptyOldValues)
{
    auto old = snapshot();
    // The old setup has no fourth range and no third trace, so there is nothing to compare these
    // rows with. Their values are told as new, with an empty text before the arrow.
    setup->Ranges()->Add(1e9, 1.5e9, kNone, kNone, kNoLong, kNone, kNoLong, kNoLong, kNoLong, kNoLong, kNone,
                         kNoLong, kNoLong);
    setup->Traces()->Add(det::Peak, det::QuasiPeak);
    // A change that is reported after traces and ranges. Its line shows that the missing old rows
    // don't end the report early.
    setup->setYMinimum(-10);
    setup->Errors()->Clear();
    CompareScanSetups(kTitle, setup, old, "", 0, 0);
    const QStringList lines = reportLines();
    EXPECT_TRUE(lines.contains("Traces, Row 3, Detector:  -> Peak"));
    EXPECT_TRUE(lines.contains("Traces, Row 3, Final Detector:  -> Quasi-Peak"));
    // Asserted first, because front() on an empty list is not allowed.
    ASSERT_FALSE(lines.filter("Row 4, Start Freq").isEmpty());
    EXPECT_TRUE(lines.filter("Row 4, Start Freq").front().startsWith("Measurement Bands, Row 4, Start Freq:  -> 1"));
    EXPECT_FALSE(lines.filter("Row 4, Res BW").isEmpty());
    // The report goes on past the new range.
    EXPECT_TRUE(lines.contains("Y-Axis Minimum: -20.0 dB -> -10.0 dB"));
}

TEST_F(Compare, SetupItemsAndModeInOrderThenTheErrors)
{
    auto old = snapshot();
    setup->setMeasurementMode(1);
    setup->setTriggerMode(1);
    setup->setXAxisType(0);
    setup->setMinAttenuation10dB(true);
    setup->setYMaximum(90);
    setup->setFinalMeasurementTime(2);
    setup->Errors()->Clear();
    // Added after the errors of the edits have been cleared, so this is the only error left for
    // the second box.
    setup->Errors()->Add(1040, "XCvData.Device", "");
    CompareScanSetups(kTitle, setup, old, "cmbTriggerMode", 0, 0);
    const QStringList lines = reportLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.filter("Measurement Mode"), (QStringList{"Measurement Mode: Receiver Scan -> Analyzer Sweep"}));
    // The pattern lets a trigger line through, but none is expected: the trigger box is the edited
    // control, so its change is left out. Comparing the whole list also fixes the order of the
    // setup items.
    const QStringList setupLines = lines.filter(QRegularExpression("^(Final|10 dB|X-Axis|Y-Axis|Trigger)"));
    EXPECT_EQ(setupLines, (QStringList{"Final Measurement Time: 1 s -> 2 s", "10 dB Minimum Attenuation: Off -> On",
                                       "X-Axis Type: Logarithmic -> Linear", "Y-Axis Maximum: 100.0 dB -> 90.0 dB"}));
    // The measurement mode comes before the ranges, the setup items after.
    EXPECT_LT(lines.indexOf("Measurement Mode: Receiver Scan -> Analyzer Sweep"),
              lines.indexOf("Final Measurement Time: 1 s -> 2 s"));

    // The report comes first and the setup's errors follow in a box of their own. Showing them
    // also empties the setup's error list.
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[1].text, "The receiver is not connected.\n");
    EXPECT_EQ(boxes->shown[1].title, ProgramErrorTitle() + " - " + kTitle);
    EXPECT_EQ(setup->Errors()->Count(), 0);
}

// The shipped English catalogue holds every text the report, the error
// texts, the printer check and the New dialog ask for.
TEST_F(Compare, EveryTextIsInTheCatalogue)
{
    std::vector<int32_t> ids = {10020, 11060, 12977, 12988, 15020, 15022, 15023};
    // Takes the numbers from 12933 to 12989 except the gaps named in the condition, which have no
    // text to check. Ids that are also in the list above are looked up twice, which does no harm.
    for (int32_t id = 12933; id <= 12989; ++id)
        if (id != 12946 && id != 12950 && id != 12955 && id != 12960 && (id < 12962 || id > 12973) && id != 12975
            && id != 12976 && id != 12978 && id != 12986 && id != 12987)
            ids.push_back(id);
    for (int32_t id = 14130; id <= 14139; ++id)
        ids.push_back(id);
    namespace err = cvdata::err;
    // The text of a data error has the error's number plus 20000 as its id, so error 1040 has text
    // 21040. A new error number has to be added here to be covered.
    for (int32_t n : {err::InvalidArgument, err::IndexOutOfRange, err::FileNotFound, err::FileAccess, err::ObjectMissing,
                      err::DuplicateKey, err::KeyNotFound, err::FileFormat, err::FileVersion, err::FileValueRange,
                      err::FileWrite, err::ListFull, err::ValueAdjusted, err::ValueRefused, err::RangeOrder,
                      err::RangeOverlap, err::PointOrder, err::PointCount, err::RowValueRefused, err::TransducerFile,
                      err::TransducerCoverage, err::UnitMismatch, err::ReceiverNotConnected, err::ReceiverUnknown,
                      err::ReceiverBusy, err::Communication})
        ids.push_back(20000 + n);
    for (int32_t id : ids)
        EXPECT_FALSE(LoadResText(id, {}, false).isEmpty()) << id;
}

TEST_F(Compare, NeverFailsItsCaller)
{
    setup->Errors()->Add(1040, "XCvData.Device", "");
    // Without an old setup there is nothing to compare, but the errors of the new one are still
    // shown. Without a new setup the call must simply return without throwing.
    EXPECT_NO_THROW(CompareScanSetups(kTitle, setup, nullptr, "", 0, 0));
    ASSERT_EQ(boxes->shown.size(), 1u);  // only the errors
    EXPECT_NO_THROW(CompareScanSetups(kTitle, nullptr, setup, "", 0, 0));
}

// --- through the forwarding double of the scan setup -------------------------

using cvdata::testing::ForwardingScanSetup;

// The setup's own ranges, but a list that accepts fewer of them than it holds.
class OverfullRanges : public cvdata::ICvRangeList {
public:
    // Keeps a share in the real list and passes the calls on to it, so the ranges themselves stay
    // those of the wrapped setup.
    explicit OverfullRanges(CvPtr<cvdata::ICvRangeList> real) : m_real(std::move(real)) {}
    int32_t Count() const override { return m_real->Count(); }
    // One less than the real count. For the three ranges of the fixture the list claims to accept
    // 2, which is the number in the expected report line.
    int32_t EntryCount() const override { return m_real->Count() - 1; }
    // An override hides the base's other functions of the same name; the using line below makes
    // them callable on this class again. The same is done for Remove.
    CvPtr<cvdata::ICvRange> Item(int32_t index) const override { return m_real->Item(index); }
    using cvdata::ICvRangeList::Item;
    CvPtr<cvdata::ICvRange> Add(double a, double b, double c, double d, int32_t e, double f, int32_t g, int32_t h,
                                int32_t i, int32_t j, double k, int32_t l, int32_t m) override
    {
        return m_real->Add(a, b, c, d, e, f, g, h, i, j, k, l, m);
    }
    CvPtr<cvdata::ICvRange> Insert(double a, double b, double c, double d, int32_t e, double f, int32_t g, int32_t h,
                                   int32_t i, int32_t j, double k, int32_t l, int32_t m, int32_t n) override
    {
        return m_real->Insert(a, b, c, d, e, f, g, h, i, j, k, l, m, n);
    }
    void Remove(int32_t index) override { m_real->Remove(index); }
    using cvdata::ICvRangeList::Remove;

private:
    CvPtr<cvdata::ICvRangeList> m_real;
};

TEST_F(Compare, MoreRangesThanAllowedComeFirst)
{
    auto old = snapshot();
    auto now = std::make_shared<ForwardingScanSetup>(setup);
    // Only the answer to Ranges is replaced. Everything else reaches `setup`, so edits made there
    // directly are seen through `now`.
    now->setAnswer("Ranges", CvPtr<cvdata::ICvRangeList>(std::make_shared<OverfullRanges>(setup->Ranges())));
    setup->setYMinimum(-10);
    setup->Errors()->Clear();
    CompareScanSetups(kTitle, now, old, "", 0, 0);
    const QStringList lines = reportLines();
    // Exactly two lines: the surplus is told once and first, no unchanged range adds a line, and
    // the comparison still goes on to the setup items.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "The setup holds more frequency ranges than allowed (at most 2).");
    EXPECT_EQ(lines[1], "Y-Axis Minimum: -20.0 dB -> -10.0 dB");
}

// A value that is not defined is shown as empty text on its side of the line.
TEST_F(Compare, UndefinedValuesAreEmptyTexts)
{
    auto old = snapshot();
    auto now = std::make_shared<ForwardingScanSetup>(setup);
    auto units = CreateUnitsFormatter();
    // The expected text comes from the same kind of formatter the report uses. It has to be made
    // before the stop frequency is set to undefined two steps below.
    const QString oldStop = units->FormatValue(setup->Ranges()->Item(2)->StopFrequency(), 10, "Hz", false);
    setup->Ranges()->Item(2)->setStopFrequency(kNone);
    setup->Errors()->Clear();
    CompareScanSetups(kTitle, now, old, "", 0, 0);
    const QStringList lines = reportLines();
    // The line ends right after the arrow and its blank: an undefined new value adds no text and
    // no unit.
    EXPECT_TRUE(lines.contains("Measurement Bands, Row 2, Stop Freq: " + oldStop + " -> ")) << lines.join('|').toStdString();
}

// Items 14 to 16 (sweep points, preselector, reference level) count only
// when the old setup is in the analyser sweep mode; in that mode the
// preselector (column 9) and reference level (column 10) cells each hide
// only their own line.
TEST_F(Compare, SweepModeItemsFollowTheOldSetupsMode)
{
    setup->setMeasurementMode(1);
    auto before = snapshot();
    // The old setup is wrapped so that its measurement mode can be answered differently later,
    // while its other values remain those of the snapshot.
    auto old = std::make_shared<ForwardingScanSetup>(before);
    auto range = setup->Ranges()->Item(2);
    range->setSweepPoints(range->SweepPoints() == 1001 ? 501 : 1001);
    range->setPreselector(range->Preselector() == 0 ? 1 : 0);
    range->setRefLevel(range->RefLevel() - 10);
    setup->Errors()->Clear();
    const auto sweepLines = [&](const QStringList& lines) {
        // Keeps only the three items in question for row 2, so other lines can't disturb the
        // counts below.
        return lines.filter(QRegularExpression("Row 2, (Sweep Points|Preselector|Ref Level):"));
    };

    CompareScanSetups(kTitle, setup, old, "", 0, 0);
    EXPECT_EQ(sweepLines(reportLines()).size(), 3);

    boxes->shown.clear();
    CompareScanSetups(kTitle, setup, old, "gexMeasurement", 2, 9);
    QStringList lines = sweepLines(reportLines());
    EXPECT_EQ(lines.filter("Preselector").size(), 0);
    EXPECT_EQ(lines.filter("Ref Level").size(), 1);
    EXPECT_EQ(lines.filter("Sweep Points").size(), 1);

    boxes->shown.clear();
    CompareScanSetups(kTitle, setup, old, "gexMeasurement", 2, 10);
    lines = sweepLines(reportLines());
    EXPECT_EQ(lines.filter("Preselector").size(), 1);
    EXPECT_EQ(lines.filter("Ref Level").size(), 0);

    // The old setup in the receiver scan mode: none of the three, although
    // the new setup is in the sweep mode and the values differ.
    boxes->shown.clear();
    // Changes only what the old setup says about its mode; the three values still differ. That no
    // line is left shows that the old setup's mode decides, not the new one's.
    old->setAnswer("MeasurementMode", int32_t(0));
    CompareScanSetups(kTitle, setup, old, "", 0, 0);
    EXPECT_EQ(sweepLines(reportLines()), QStringList());
    EXPECT_GE(old->callCount("MeasurementMode"), 3); // asked for each range
}

// A member that fails in the middle of the report skips its own items; the
// report goes on, and the errors it left are shown after it.
TEST_F(Compare, AFailingMemberSkipsOnlyItsItems)
{
    auto old = snapshot();
    auto now = std::make_shared<ForwardingScanSetup>(setup);
    // Switched to the other mode, so that step lines would surely appear if StepMode could be
    // read. Their absence is then due to the failure alone.
    setup->setStepMode(setup->StepMode() == 1 ? 0 : 1);
    setup->setYMaximum(90);
    setup->Traces()->Item(1)->setDetector(det::Average);
    setup->Errors()->Clear();
    // From here each reading of StepMode through `now` throws, while `setup` itself can still be
    // read normally.
    now->setThrow("StepMode", cvdata::err::Communication, "lost");
    CompareScanSetups(kTitle, now, old, "", 0, 0);
    const QStringList lines = reportLines();
    // No step line for any range and no step-mode line: both read StepMode.
    EXPECT_EQ(lines.filter("Step").size(), 0) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("Traces, Row 1, Detector: Peak -> Average"));
    EXPECT_TRUE(lines.contains("Y-Axis Maximum: 100.0 dB -> 90.0 dB"));
    // One call for each of the three ranges and one for the step mode item: a failure is caught
    // item by item and doesn't stop later items from asking again.
    EXPECT_EQ(now->callCount("StepMode"), 4); // three ranges and the setup item
    // Its failures were collected in the setup's errors and are shown.
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[1].title, ProgramErrorTitle() + " - " + kTitle);
    EXPECT_EQ(setup->Errors()->Count(), 0);

    // A failing list of traces: the ranges and the setup are still compared.
    boxes->shown.clear();
    // Takes the StepMode failure away again. The three step lines must come back now, which shows
    // that only the traces are skipped in this second part.
    now->clearAnswers();
    now->setThrow("Traces", cvdata::err::Communication, "lost");
    CompareScanSetups(kTitle, now, old, "", 0, 0);
    const QStringList again = reportLines();
    EXPECT_TRUE(again.filter("Traces,").isEmpty());
    EXPECT_EQ(again.filter("Step Freq").size(), 3);
    EXPECT_TRUE(again.contains("Y-Axis Maximum: 100.0 dB -> 90.0 dB"));
}

} // namespace
