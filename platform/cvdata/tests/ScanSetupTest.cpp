// Scan setup and receiver: round trip, copies, receiver adjustments, references.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CvFactory.h"
#include "TestSupport.h"

using namespace cvdata;

namespace {

// Gives each test its own temporary folder holding two limit lines and one transducer factor,
// because googletest builds a new fixture object per test. The folder goes away with the dir
// member, so nothing saved in one test can be found by the next.
class SetupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // One limit line is saved under two names, so qp.lim and av.lim hold the same points.
        // Tests that attach both rely on the paths being different, not on the curves.
        auto lim = NewLimitLine();
        lim->setUnit(unit::dBuV);
        lim->Points()->Add(150e3, 66);
        lim->Points()->Add(30e6, 60);
        ASSERT_TRUE(lim->Save(path("qp.lim")));
        ASSERT_TRUE(lim->Save(path("av.lim")));
        auto tdf = NewTransducerFactor();
        // The title and the unit are read back through the setup later: "Antenna" as
        // TransducerName and dBuV_m as FixedUnit. Changing either here breaks those checks.
        tdf->setTitle("Antenna");
        tdf->setUnit(unit::dBuV_m);
        tdf->Points()->Add(30e6, 18);
        tdf->Points()->Add(1e9, 27);
        ASSERT_TRUE(tdf->Save(path("ant.tdf")));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Returns the full path so that a call can stand directly inside Load or Insert. The file is
    // closed when f leaves scope, so the content is on disk before the caller opens it. The open
    // check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& content) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path(name);
    }
    QTemporaryDir dir;
};

// Every member a caller reads, compared exactly.
void expectSameSetup(ICvScanSetup& a, ICvScanSetup& b) {
    // Floating-point values are compared with EXPECT_EQ, without a tolerance. A saved setup
    // therefore has to write enough digits to restore the identical double, not merely a close
    // one.
    EXPECT_EQ(a.MeasurementMode(), b.MeasurementMode());
    EXPECT_EQ(a.StepMode(), b.StepMode());
    EXPECT_EQ(a.AutoResolutionBandwidth(), b.AutoResolutionBandwidth());
    EXPECT_EQ(a.MinAttenuation10dB(), b.MinAttenuation10dB());
    EXPECT_EQ(a.ProtectiveAttenuation(), b.ProtectiveAttenuation());
    EXPECT_EQ(a.TriggerMode(), b.TriggerMode());
    EXPECT_EQ(a.XAxisType(), b.XAxisType());
    EXPECT_EQ(a.YAxisMode(), b.YAxisMode());
    EXPECT_EQ(a.YMinimum(), b.YMinimum());
    EXPECT_EQ(a.YMaximum(), b.YMaximum());
    EXPECT_EQ(a.FinalMeasurementTime(), b.FinalMeasurementTime());
    EXPECT_EQ(a.TestStandard(), b.TestStandard());
    EXPECT_EQ(a.Unit(), b.Unit());
    EXPECT_EQ(a.FixedUnit(), b.FixedUnit());
    EXPECT_EQ(a.TransducerType(), b.TransducerType());
    EXPECT_EQ(a.TransducerFile(), b.TransducerFile());
    EXPECT_EQ(a.TransducerName(), b.TransducerName());
    EXPECT_EQ(a.IsTransducerSet(), b.IsTransducerSet());
    // Phases are compared as ticked or not ticked, since a tick may be stored as -1 or as 1: both
    // count as equal here, while 0 differs from either. The eight items are read whatever the
    // transducer type offers.
    for (int32_t k = 1; k <= 8; ++k) {
        EXPECT_EQ(a.FirstLisnPhases()->Item(k)->Value().toInt() != 0, b.FirstLisnPhases()->Item(k)->Value().toInt() != 0);
        EXPECT_EQ(a.SecondLisnPhases()->Item(k)->Value().toInt() != 0, b.SecondLisnPhases()->Item(k)->Value().toInt() != 0);
    }
    // The counts are asserted before the loop so that Item is not asked for a row the shorter list
    // lacks. Lists count from 1. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(a.Ranges()->Count(), b.Ranges()->Count());
    for (int32_t i = 1; i <= a.Ranges()->Count(); ++i) {
        auto x = a.Ranges()->Item(i), y = b.Ranges()->Item(i);
        EXPECT_EQ(x->StartFrequency(), y->StartFrequency());
        EXPECT_EQ(x->StopFrequency(), y->StopFrequency());
        EXPECT_EQ(x->StepFrequency(), y->StepFrequency());
        EXPECT_EQ(x->StepPercent(), y->StepPercent());
        EXPECT_EQ(x->ResolutionBandwidth(), y->ResolutionBandwidth());
        EXPECT_EQ(x->MeasurementTime(), y->MeasurementTime());
        EXPECT_EQ(x->RfAttenuation(), y->RfAttenuation());
        EXPECT_EQ(x->Preamp(), y->Preamp());
        EXPECT_EQ(x->SweepPoints(), y->SweepPoints());
        EXPECT_EQ(x->CopiedValue(), y->CopiedValue());
        EXPECT_EQ(x->RefLevel(), y->RefLevel());
        EXPECT_EQ(x->Preselector(), y->Preselector());
        EXPECT_EQ(x->Input(), y->Input());
    }
    ASSERT_EQ(a.Traces()->Count(), b.Traces()->Count());
    for (int32_t i = 1; i <= a.Traces()->Count(); ++i) {
        auto x = a.Traces()->Item(i), y = b.Traces()->Item(i);
        EXPECT_EQ(x->Detector(), y->Detector());
        EXPECT_EQ(x->FinalDetector(), y->FinalDetector());
        // The same guard one level down: each trace owns its own list of limit line files, and the
        // order of the files is part of the comparison.
        ASSERT_EQ(x->LimitLineFiles()->Count(), y->LimitLineFiles()->Count());
        for (int32_t k = 1; k <= x->LimitLineFiles()->Count(); ++k)
            EXPECT_EQ(x->LimitLineFiles()->Item(k)->FileName(), y->LimitLineFiles()->Item(k)->FileName());
    }
}

// Builds a setup that is hard to store as text. 1.0 / 3.0 and 0.1 + 0.2 have no short decimal
// form, and the test standard holds a comma, quotes, a backslash and a Greek letter. The callers
// pass existing files, because a reference to a file that cannot be read is refused.
CvPtr<ICvScanSetup> richSetup(const QString& limA, const QString& limB, const QString& tdf) {
    auto s = NewScanSetup();
    s->setAutoResolutionBandwidth(false);
    s->Ranges()->Item(1)->setStepFrequency(4500.5);
    // The row starts with start, stop, step, step percent, bandwidth, measurement time and
    // attenuation: 30 MHz to 1 GHz in 50 kHz steps, 120 kHz bandwidth, a third of a second, 15 dB.
    // These values already fit the receiver, so Add has no reason to change them before they are
    // compared.
    s->Ranges()->Add(30e6, 1e9, 50e3, 0.5, 120000, 1.0 / 3.0, 15, 1, 1001, 7, 80, 1, 2);
    s->Traces()->Add(detector::Average, detector::CISPRAverage);
    s->Traces()->Item(1)->LimitLineFiles()->Add(limA, limA);
    s->Traces()->Item(1)->LimitLineFiles()->Add(limB, limB);
    s->setMinAttenuation10dB(true);
    s->setProtectiveAttenuation(20);
    s->setTriggerMode(1);
    s->setXAxisType(0);
    s->setYAxisMode(2);
    s->setYMinimum(-10.25);
    s->setYMaximum(90.125);
    s->setFinalMeasurementTime(0.1 + 0.2);
    s->setTestStandard("EN 55032, class \"B\" \\ α");
    s->setUnit(unit::dBuV_m);
    s->setTransducerType(2);
    s->setTransducerFile(tdf);
    // One phase is ticked with -1 and another with 1, on different networks, so the round trip
    // covers both spellings of a tick and would notice the two phase lists being swapped.
    s->FirstLisnPhases()->Item(1)->setValue(-1);
    s->SecondLisnPhases()->Item(4)->setValue(1);
    return s;
}

} // namespace

TEST_F(SetupFiles, RoundTripKeepsEveryField) {
    auto s = richSetup(path("qp.lim"), path("av.lim"), path("ant.tdf"));
    s->Errors()->Clear();
    ASSERT_TRUE(s->Validate());
    ASSERT_TRUE(s->Save(path("rich.set"), 0));   // the editor passes 0 as second argument
    auto back = NewScanSetup();
    ASSERT_TRUE(back->Load(path("rich.set"), 0));
    // An empty error list shows that loading had nothing to adjust. Modified depends on that too:
    // a value changed to suit the receiver during Load would leave the setup marked as modified.
    EXPECT_EQ(back->Errors()->Count(), 0);
    EXPECT_FALSE(back->Modified());
    expectSameSetup(*s, *back);
    // Unit and name belong to the factor that SetUp wrote, so these two checks show that the
    // loaded setup knows its transducer and not just the path.
    EXPECT_EQ(back->FixedUnit(), unit::dBuV_m);
    EXPECT_EQ(back->TransducerName(), "Antenna");
    // Moving the folder keeps the references: they are stored relative to it.
    ASSERT_TRUE(QDir().rename(dir.path(), dir.path() + "-moved"));
    // The old folder name no longer exists at this point, so a reference kept as an absolute path
    // would fail to open and leave an error item.
    auto moved = NewScanSetup();
    EXPECT_TRUE(moved->Load(dir.path() + "-moved/rich.set"));
    EXPECT_EQ(moved->TransducerFile(), dir.path() + "-moved/ant.tdf");
    EXPECT_EQ(moved->Errors()->Count(), 0);
    // The folder gets its first name back because QTemporaryDir removes the path it created; under
    // the other name it would be left on disk.
    QDir().rename(dir.path() + "-moved", dir.path());
}

TEST_F(SetupFiles, CloneIsIndependent) {
    auto s = richSetup(path("qp.lim"), path("av.lim"), path("ant.tdf"));
    auto c = s->Clone();
    expectSameSetup(*s, *c);
    // The clone is changed at several depths: a range value, the range list, a nested file list, a
    // trace, a phase and a plain text. If any of these objects were shared with the original, one
    // of the checks below would see the change.
    c->Ranges()->Item(1)->setStartFrequency(200e3);
    c->Ranges()->Remove(2);
    c->Traces()->Item(1)->LimitLineFiles()->Remove(1);
    c->Traces()->Item(2)->setDetector(detector::Peak);
    c->FirstLisnPhases()->Item(1)->setValue(0);
    c->setTestStandard("other");
    EXPECT_EQ(s->Ranges()->Item(1)->StartFrequency(), 150e3);
    EXPECT_EQ(s->Ranges()->Count(), 2);
    EXPECT_EQ(s->Traces()->Item(1)->LimitLineFiles()->Count(), 2);
    EXPECT_EQ(s->Traces()->Item(2)->Detector(), detector::Average);
    EXPECT_NE(s->FirstLisnPhases()->Item(1)->Value().toInt(), 0);
    EXPECT_NE(s->TestStandard(), "other");
    // The opposite direction: a write to the original must not reach the clone, which keeps the 30
    // MHz stop it was copied with.
    s->Ranges()->Item(1)->setStopFrequency(20e6);
    EXPECT_EQ(c->Ranges()->Item(1)->StopFrequency(), 30e6);
    // Ending the edit on the clone must not carry its changes back: the original still has two
    // ranges, the clone one.
    c->EndEdit();
    EXPECT_EQ(s->Ranges()->Count(), 2);
    EXPECT_EQ(c->Ranges()->Count(), 1);
}

TEST(ScanSetupAdjust, ReceiverLimitsAreAppliedAndReported) {
    // The cases share this one setup and range and run in the order listed, so each starts from
    // what the previous one left. The 15 dB of the second case, for example, stays until a later
    // case writes 0 dB. Inserting or moving a case can change what the following ones see.
    auto s = NewScanSetup();
    auto r = s->Ranges()->Item(1);
    struct Case {
        const char* what;
        // The writes and checks are stored as lambdas that capture s and r by reference; nothing
        // happens until the loop calls them.
        std::function<void()> write;
        std::function<bool()> check;
        bool reload;
        // The adjustments recorded: only that of the value written; values
        // that follow from it change without a record (the reload and the
        // editor's change report tell of them).
        QStringList recorded;
    } cases[] = {
        {"step above bandwidth", [&] { r->setStepFrequency(50e3); }, [&] { return r->StepFrequency() == 9000; }, false,
         {"Step frequency of range 1"}},
        {"attenuation between steps", [&] { r->setRfAttenuation(13); }, [&] { return r->RfAttenuation() == 15; }, false,
         {"Attenuation of range 1"}},
        {"too short time", [&] { r->setMeasurementTime(1e-6); }, [&] { return r->MeasurementTime() == 50e-6; }, false,
         {"Measurement time of range 1"}},
        {"start above the receiver", [&] { r->setStartFrequency(5e9); }, [&] { return r->StartFrequency() == 3e9 && r->ResolutionBandwidth() == 1000000; }, true,
         {"Start frequency of range 1"}},
        {"auto bandwidth follows start", [&] { r->setStartFrequency(50e6); }, [&] { return r->ResolutionBandwidth() == 120000; }, true, {}},
        {"preamplifier above its band", [&] { r->setStartFrequency(1.5e9); s->Errors()->Clear(); r->setPreamp(1); }, [&] { return r->Preamp() == 0; }, false,
         {"Preamplifier of range 1"}},
        {"input the model lacks", [&] { r->setInput(3); }, [&] { return r->Input() == 2; }, false, {"Input of range 1"}},
        {"minimum 10 dB raises attenuation", [&] { r->setRfAttenuation(0); s->Errors()->Clear(); s->setMinAttenuation10dB(true); }, [&] { return r->RfAttenuation() == 10; }, true, {}},
        {"y minimum above maximum", [&] { s->setYMinimum(150); }, [&] { return s->YMaximum() == 160; }, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that need preparation clear the list again inside their own write, so that only
        // the adjustment under test is left. In the preamplifier case the move to 1.5 GHz is such
        // a preparation.
        s->Errors()->Clear();
        c.write();
        EXPECT_TRUE(c.check());
        // The flag answers for the latest write. In the preamplifier case the start frequency
        // moves first and may ask for a reload, yet false is expected, because the preamplifier
        // write that follows changes no other value.
        EXPECT_EQ(s->ReloadRequired(), c.reload);
        QStringList what;
        for (int32_t i = 1; i <= s->Errors()->Count(); ++i) {
            EXPECT_EQ(s->Errors()->Item(i)->Number(), err::ValueAdjusted);
            // A description has three parts divided by commas: what was adjusted, the value asked
            // for and the value taken. A name or number containing a comma would break this split,
            // and section(',', 0, 0) would no longer return the whole name.
            EXPECT_EQ(s->Errors()->Item(i)->Description().split(',').size(), 3);
            what << s->Errors()->Item(i)->Description().section(',', 0, 0);
        }
        EXPECT_EQ(what, c.recorded);
    }
    // A new row asks for a reload even when nothing was adjusted.
    s->Errors()->Clear();
    // Each value of this row is within the limits, so nothing is recorded. The reload is asked for
    // because the list has grown.
    s->Ranges()->Add(2e9, 2.5e9, 500e3, 0.5, 1000000, 1e-3, 10, 0, 1001, 0, 80, 1, 1);
    EXPECT_EQ(s->Errors()->Count(), 0);
    EXPECT_TRUE(s->ReloadRequired());
    s->Ranges()->Remove(2);
    // An accepted value records nothing and asks for no reload.
    s->Errors()->Clear();
    // The preamplifier case left the start at 1.5 GHz, so a stop of 2 GHz lies above it and below
    // the 3 GHz limit, and is stored as given.
    r->setStopFrequency(2e9);
    EXPECT_EQ(s->Errors()->Count(), 0);
    EXPECT_FALSE(s->ReloadRequired());
    // A value outside a list is refused and the old one kept.
    s->setTriggerMode(9);
    // Unlike a number beyond its limit, a code missing from the list is not moved to a neighbour.
    // The list was cleared before the stop frequency was written and that write recorded nothing,
    // so the refusal is item 1.
    EXPECT_EQ(s->TriggerMode(), 0);
    EXPECT_EQ(s->Errors()->Item(1)->Number(), err::ValueRefused);
}

// An adjustment notice reads as a sentence a test engineer can take in:
// "Start frequency of range 2 adjusted from 4 GHz to 3 GHz.", every value
// with its unit as the program shows that quantity elsewhere.
TEST(ScanSetupAdjust, NoticesShowValuesWithTheirUnits) {
    // The micro sign is given by its code point, which keeps it independent of the source encoding
    // and distinct from the Greek letter mu (U+03BC) that looks the same. The expected texts match
    // only if the program uses this very character.
    const QString mu = QString(QChar(0x00B5));
    // The old value in a notice is the one that was asked for, not the one stored before: writing
    // a start of 5 GHz gives "5 GHz,3 GHz", although the range started at 150 kHz. An attenuation
    // of -1 stands for automatic, which is why -3 dB ends as "auto".
    struct Case {
        std::function<void(ICvScanSetup&, ICvRange&)> write;
        QString notice;   // what,old,new
    } cases[] = {
        {[](auto&, auto& r) { r.setStartFrequency(5e9); }, "Start frequency of range 1,5 GHz,3 GHz"},
        {[](auto& s, auto& r) { s.setAutoResolutionBandwidth(false); s.Errors()->Clear(); r.setResolutionBandwidth(500000); },
         "Resolution bandwidth of range 1,500 kHz (6dB),120 kHz (6dB)"},
        {[](auto& s, auto&) {
             // Only the stop of the new row exceeds the receiver. The notice has to name range 2,
             // the row's position after the Add, although the row did not exist before the call.
             s.Ranges()->Add(30e6, 4e9, 50e3, 0.5, 120000, 1e-3, 10, 0, 1001, 0, 80, 1, 1);
         },
         "Stop frequency of range 2,4 GHz,3 GHz"},
        {[](auto&, auto& r) { r.setStepFrequency(12.5e3); }, "Step frequency of range 1,12.5 kHz,9 kHz"},
        {[](auto&, auto& r) { r.setMeasurementTime(1e-6); }, "Measurement time of range 1,1 " + mu + "s,50 " + mu + "s"},
        {[](auto&, auto& r) { r.setMeasurementTime(250); }, "Measurement time of range 1,250 s,100 s"},
        {[](auto&, auto& r) { r.setRfAttenuation(13); }, "Attenuation of range 1,13 dB,15 dB"},
        {[](auto&, auto& r) { r.setRfAttenuation(-3); }, "Attenuation of range 1,-3 dB,auto"},
        {[](auto&, auto& r) { r.setRefLevel(150.5); }, "Reference level of range 1,150.5 dB" + mu + "V,137 dB" + mu + "V"},
        {[](auto&, auto& r) { r.setInput(3); }, "Input of range 1,3,2"},
        {[](auto& s, auto& r) { s.setStepMode(1); s.Errors()->Clear(); r.setStepPercent(20); },
         "Step percent of range 1,20 %,10 %"},
        {[](auto& s, auto& r) {
             // The order counts. The mode is switched first because it changes the bandwidth
             // itself, then automatic bandwidth is turned off so the value can be set by hand, and
             // the list is cleared last. A negative bandwidth means a 3 dB filter: -7000 is shown
             // as "7 kHz (3dB)" and becomes 10 kHz with the same filter kind.
             s.setMeasurementMode(1);
             s.setAutoResolutionBandwidth(false);
             s.Errors()->Clear();
             r.setResolutionBandwidth(-7000);
         },
         "Resolution bandwidth of range 1,7 kHz (3dB),10 kHz (3dB)"},
        {[](auto& s, auto&) { s.setFinalMeasurementTime(2.5e-4); }, "Final measurement time,250 " + mu + "s,1 ms"},
        {[](auto& s, auto&) { s.setProtectiveAttenuation(13); }, "Protective attenuation,13 dB,15 dB"},
        {[](auto& s, auto&) { s.setYMinimum(-250.5); }, "Y axis minimum,-250.5 dB" + mu + "V,-200 dB" + mu + "V"},
        {[](auto& s, auto&) { s.setYMaximum(-250); }, "Y axis maximum,-250 dB" + mu + "V,-200 dB" + mu + "V"},
        {[](auto& s, auto&) { s.setUnit(unit::dBm); s.setYMaximum(400); }, "Y axis maximum,400 dBm,300 dBm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        // A fresh setup per case, unlike the receiver limits test, so these cases can be added or
        // reordered freely.
        auto s = NewScanSetup();
        s->Errors()->Clear();
        c.write(*s, *s->Ranges()->Item(1));
        QStringList notices;
        for (int32_t i = 1; i <= s->Errors()->Count(); ++i)
            if (s->Errors()->Item(i)->Number() == err::ValueAdjusted)
                notices << s->Errors()->Item(i)->Description();
        // The notice only has to be among those recorded; other adjustments beside it are
        // accepted. On failure the message prints the whole list, which shows how the text
        // differs.
        EXPECT_TRUE(notices.contains(c.notice)) << notices.join(" | ").toStdString();
    }
}

// A write records its own adjustment once, however many values follow from
// it: a start typed below the receiver's range pulls the bandwidth and the
// step down with it, and only the start is recorded; a switch of the whole
// setup records nothing (it wrote no range value).
TEST(ScanSetupAdjust, WriteRecordsItsAdjustmentOnce) {
    struct Case {
        const char* what;
        std::function<void(ICvScanSetup&, ICvRange&)> write;
        QStringList recorded;
    } cases[] = {
        {"start below the receiver", [](auto&, auto& r) { r.setStartFrequency(-5e6); },
         {"Start frequency of range 1,-5 MHz,9 kHz"}},
        {"step mode that sets the step", [](auto& s, auto&) { s.setStepMode(-1); }, {}},
        {"measurement mode", [](auto& s, auto&) { s.setMeasurementMode(1); }, {}},
        {"y maximum below the minimum", [](auto& s, auto&) { s.setYMaximum(-250); },
         {"Y axis maximum,-250 dB" + QString(QChar(0x00B5)) + "V,-200 dB" + QString(QChar(0x00B5)) + "V"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = NewScanSetup();
        auto r = s->Ranges()->Item(1);
        // Step and bandwidth are noted before the write, so the checks at the end can tell that
        // they went down without fixing their exact values.
        const double step = r->StepFrequency();
        const int32_t rbw = r->ResolutionBandwidth();
        s->Errors()->Clear();
        c.write(*s, *r);
        QStringList recorded;
        for (int32_t i = 1; i <= s->Errors()->Count(); ++i) {
            EXPECT_EQ(s->Errors()->Item(i)->Number(), err::ValueAdjusted);
            recorded << s->Errors()->Item(i)->Description();
        }
        // The complete list is compared, including length and order. A second record for a value
        // that merely followed would fail here, which the looser contains check of the notices
        // test would let pass.
        EXPECT_EQ(recorded, c.recorded);
        // The values that followed did change, and the editor is told to reload.
        if (QString(c.what).startsWith("start")) {
            // The label selects the case: only "start below the receiver" begins with "start", and
            // the step mode case does not. If that label is reworded, these three checks no longer
            // run. With the start pulled from -5 MHz to 9 kHz, the automatic bandwidth falls below
            // its former value and the step goes with it.
            EXPECT_LT(r->ResolutionBandwidth(), rbw);
            EXPECT_LT(r->StepFrequency(), step);
            EXPECT_TRUE(s->ReloadRequired());
        }
    }
}

// A setup whose traces or measurement bands were all deleted is refused by
// name: the item says which list is empty.
TEST(ScanSetupAdjust, EmptyListRefusedByName) {
    struct Case {
        const char* list;
        std::function<void(ICvScanSetup&)> empty;
    } cases[] = {
        {"traces", [](auto& s) { s.Traces()->Remove(1); }},
        {"measurement bands", [](auto& s) { s.Ranges()->Remove(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto s = NewScanSetup();
        // The untouched setup has to pass first; this ties the later refusal to the emptied list
        // and not to some default value.
        ASSERT_TRUE(s->Validate(true));
        c.empty(*s);
        s->Errors()->Clear();
        EXPECT_FALSE(s->Validate(true));
        // Exactly one item is expected: an empty list must not set off further complaints. Its
        // description is the bare list name, without the comma-divided parts of an adjustment.
        ASSERT_EQ(s->Errors()->Count(), 1);
        EXPECT_EQ(s->Errors()->Item(1)->Number(), err::ListEmpty);
        EXPECT_EQ(s->Errors()->Item(1)->Description(), c.list);
    }
}

TEST(ScanSetupAdjust, SwitchesThatChangeOtherValuesAskForReload) {
    auto s = NewScanSetup();
    s->setStepMode(-1);   // step follows the bandwidth
    EXPECT_TRUE(s->ReloadRequired());
    // Half of the 9 kHz bandwidth of range 1: 9000 / 2 = 4500.
    EXPECT_EQ(s->Ranges()->Item(1)->StepFrequency(), 4500);
    s->setMeasurementMode(1);
    EXPECT_TRUE(s->ReloadRequired());
    EXPECT_EQ(s->Ranges()->Item(1)->ResolutionBandwidth(), -10000);   // 3 dB bandwidth in sweep
    // Type 1 offers two phase columns and type 4 eight. A phase beyond the columns of the current
    // type must not keep its tick unseen, so after the return to type 1 phase 6 reads 0, while
    // phase 2, which both types offer, keeps its value.
    s->setTransducerType(1);
    s->FirstLisnPhases()->Item(2)->setValue(1);
    s->FirstLisnPhases()->Item(6)->setValue(1);   // not offered by a two-line network...
    s->setTransducerType(4);
    EXPECT_EQ(s->LisnPhaseColumns()->Count(), 8);
    s->setTransducerType(1);                       // ...and cleared when the type drops it
    EXPECT_EQ(s->LisnPhaseColumns()->Count(), 2);
    EXPECT_EQ(s->FirstLisnPhases()->Item(6)->Value().toInt(), 0);
    EXPECT_EQ(s->FirstLisnPhases()->Item(2)->Value().toInt(), 1);
}

TEST_F(SetupFiles, LimitLineFilesDuplicateAndRefusedFiles) {
    auto s = NewScanSetup();
    auto files = s->Traces()->Item(1)->LimitLineFiles();
    ASSERT_TRUE(files->Add(path("qp.lim"), path("qp.lim")));
    // A path already in the list ends in an error raised to the caller. A file that cannot be
    // read, as below, is handled differently: Insert returns null and records an item.
    EXPECT_EQ(errorNumberOf([&] { files->Add(path("qp.lim"), path("qp.lim")); }), err::DuplicateKey);
    // The point line carries a single number, so there is no pair of frequency and level to read.
    // The file exists and opens; the refusal comes from its content.
    write("broken.lim", "CorvanaData 1 lim\npoint 1\nend\n");
    EXPECT_EQ(files->Insert(path("broken.lim"), 1, path("broken.lim")), nullptr);
    // The failed Insert leaves the list as it was, with the one file added before.
    EXPECT_EQ(files->Count(), 1);
    ASSERT_GE(s->Errors()->Count(), 1);
    EXPECT_EQ(s->Errors()->Item(1)->Number(), err::FileFormat);
}

TEST_F(SetupFiles, TransducerReferenceFixesUnitAndNotifies) {
    auto s = NewScanSetup();
    // Counts the notifications. The factor gives 1 and the set 2; the missing file is refused and
    // gives none; clearing the reference gives 3, the total checked at the end.
    struct Sink : ICvScanSetupEvents {
        int n = 0;
        void Notify() override { ++n; }
    } sink;
    s->Advise(&sink);
    s->setTransducerFile(path("ant.tdf"));
    EXPECT_EQ(sink.n, 1);
    EXPECT_EQ(s->FixedUnit(), unit::dBuV_m);
    EXPECT_EQ(s->FixedUnitText(), unit::dBuV_m);   // the change report's name for the code
    // The result is a kind, not a yes or no: 0 for no transducer, 1 for a single factor, 2 for a
    // set.
    EXPECT_EQ(s->IsTransducerSet(), 1);
    EXPECT_TRUE(s->ReloadRequired());

    auto set = NewTransducerSet();
    set->setName("Chain");
    set->setUnit(unit::dBuV_m);
    // The set refers to the factor by its file, and its unit is the same dBuV_m, so switching from
    // one to the other leaves the fixed unit unchanged.
    set->Ranges()->Add(30e6, 1e9)->FactorFiles()->Add(path("ant.tdf"));
    ASSERT_TRUE(set->Save(path("chain.tds")));
    s->setTransducerFile(path("chain.tds"));
    EXPECT_EQ(s->IsTransducerSet(), 2);
    ASSERT_TRUE(s->TransducerSet());
    EXPECT_EQ(s->TransducerSet()->Ranges()->Item(1)->StopFrequency(), 1e9);
    EXPECT_EQ(s->TransducerName(), "Chain");

    s->setTransducerFile(path("missing.tdf"));   // refused: the old reference stays
    EXPECT_EQ(s->TransducerFile(), path("chain.tds"));
    // The newest item is read from the end of the list, since the list is not cleared in this
    // test.
    EXPECT_EQ(s->Errors()->Item(s->Errors()->Count())->Number(), err::TransducerFile);
    s->setTransducerFile("");
    EXPECT_EQ(s->FixedUnit(), 0);
    EXPECT_EQ(s->IsTransducerSet(), 0);
    EXPECT_EQ(sink.n, 3);
    // The sink lives on the stack and is destroyed before s, so it is taken off the setup while
    // both still exist; a later Notify would reach a dead object.
    s->Unadvise(&sink);
}

TEST_F(SetupFiles, BadSetupFilesLoadNothing) {
    // A value out of bounds in a file is refused, not adjusted as a setter would do: 500 dB of
    // attenuation rejects the whole file. The first range line has 10 of the 13 values a full row
    // holds, the test standard lacks its quotes, and the last file names the same limit line
    // twice.
    const char* bad[] = {
        "CorvanaData 1 set\nrange 150000 30000000 4000 0.5 9000 0.001 10 0 1001 0\nend\n",          // values missing
        "CorvanaData 1 set\nrange 150000 30000000 4000 0.5 9000 0.001 500 0 1001 0 80 1 1\nend\n",  // attenuation
        "CorvanaData 1 set\ntransducertype 9\nend\n",
        "CorvanaData 1 set\nteststandard EN55032\nend\n",
        "CorvanaData 1 set\nlisn1 1 0 1\nend\n",
        "CorvanaData 1 set\ntrace 1 2 \"a.lim\" \"a.lim\"\nend\n",
    };
    auto s = NewScanSetup();
    // The clone keeps the state from before the first Load. It is compared after each file, so
    // lines that were read before the faulty one must not leave traces in the setup.
    auto before = s->Clone();
    for (const char* content : bad) {
        SCOPED_TRACE(content);
        s->Errors()->Clear();
        EXPECT_FALSE(s->Load(write("bad.set", content), 0));
        EXPECT_EQ(s->Errors()->Count(), 1);
        expectSameSetup(*before, *s);
        // The name of a refused file is not taken over, so the setup still counts as one without a
        // file.
        EXPECT_EQ(s->FileName(), "");
    }
}

TEST_F(SetupFiles, StoredSetupShowsWhatTheFileHolds) {
    auto s = NewScanSetup();
    // Without a Save or Load there is no file to show, so the result is null and callers have to
    // test for it.
    EXPECT_EQ(s->StoredSetup(), nullptr);
    ASSERT_TRUE(s->Save(path("plain.set")));
    s->Ranges()->Item(1)->setStopFrequency(20e6);
    EXPECT_TRUE(s->Modified());
    // The stored copy reflects the file and not the edit in progress: it stops at 30 MHz while the
    // live range stops at 20 MHz. DiscardChanges then brings the live setup back to that state.
    auto stored = s->StoredSetup();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Ranges()->Item(1)->StopFrequency(), 30e6);
    s->DiscardChanges();
    EXPECT_EQ(s->Ranges()->Item(1)->StopFrequency(), 30e6);
    EXPECT_FALSE(s->Modified());
}

// The stored copy of a loaded setup names its transducer as the setup does,
// for a factor and for a set, so comparing the two shows no change.
TEST_F(SetupFiles, StoredSetupOfALoadedSetupKeepsTheTransducer) {
    auto set = NewTransducerSet();
    set->setName("Chain");
    set->setUnit(unit::dBuV_m);
    set->Ranges()->Add(30e6, 1e9)->FactorFiles()->Add(path("ant.tdf"));
    ASSERT_TRUE(set->Save(path("chain.tds")));
    struct Case { const char* transducer; const char* name; int32_t isSet; };
    for (const Case& c : {Case{"ant.tdf", "Antenna", 1}, Case{"chain.tds", "Chain", 2}}) {
        SCOPED_TRACE(c.transducer);
        auto s = NewScanSetup();
        // The range is moved to 30 MHz to 1 GHz, the span which both the factor and the set cover.
        s->Ranges()->Item(1)->setStartFrequency(30e6);
        s->Ranges()->Item(1)->setStopFrequency(1e9);
        s->setTransducerFile(path(c.transducer));
        ASSERT_TRUE(s->Save(path("t.set")));

        // Loading goes into a new setup, so the name and unit seen here cannot be left over from
        // the setup that was saved.
        auto loaded = NewScanSetup();
        ASSERT_TRUE(loaded->Load(path("t.set"), 0));
        EXPECT_EQ(loaded->TransducerName(), c.name);
        auto stored = loaded->StoredSetup();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->TransducerFile(), loaded->TransducerFile());
        EXPECT_EQ(stored->TransducerName(), c.name);
        EXPECT_EQ(stored->FixedUnit(), unit::dBuV_m);
        EXPECT_EQ(stored->IsTransducerSet(), c.isSet);
        // The discarded changes bring the transducer back as well.
        loaded->setTransducerFile("");
        // The reference was cleared just before, so the name and the fixed unit have to be
        // restored together with the path.
        loaded->DiscardChanges();
        EXPECT_EQ(loaded->TransducerName(), c.name);
        EXPECT_EQ(loaded->FixedUnit(), unit::dBuV_m);
    }
}

TEST_F(SetupFiles, SmallerReceiverAdjustsLoadedSetup) {
    auto s = NewScanSetup();
    // 2 GHz suits the default receiver, which goes up to 3 GHz, so the file is written without
    // adjustment. The compact model ends at 1 GHz.
    s->Ranges()->Item(1)->setStopFrequency(2e9);
    ASSERT_TRUE(s->Save(path("wide.set")));

    auto receiver = NewReceiver();
    receiver->setModel("Simulated Compact Receiver");
    auto small = NewScanSetup();
    // The device is assigned before Load because the loaded values are fitted to the receiver the
    // setup has at that moment.
    small->setDevice(receiver->Device());
    EXPECT_EQ(small->MeasurementModeList()->Count(), 1);
    ASSERT_TRUE(small->Load(path("wide.set")));
    EXPECT_EQ(small->Ranges()->Item(1)->StopFrequency(), 1e9);
    EXPECT_EQ(small->Errors()->Item(1)->Number(), err::ValueAdjusted);
    // The setup now differs from its file, 1 GHz against 2 GHz, and so counts as modified although
    // nobody edited it. The stored copy keeps the file's own value.
    EXPECT_TRUE(small->Modified());
    EXPECT_EQ(small->StoredSetup()->Ranges()->Item(1)->StopFrequency(), 2e9);
}

TEST(ReceiverTest, SimulatedReceiverConnectsWithIdentity) {
    auto r = NewReceiver();
    EXPECT_EQ(r->Family(), "TAMO");   // a test receiver family
    EXPECT_EQ(r->Model(), "Simulated Test Receiver");
    EXPECT_EQ(r->Families()->Count(), 2);
    EXPECT_EQ(r->Models()->Count(), 2);
    EXPECT_TRUE(r->Device()->TypeName().contains("TAMO"));
    EXPECT_EQ(r->CommunicationMethods()->Count(), 3);
    auto d = r->Device();
    // Repeated calls must give the same device object, and the device leads back to its receiver.
    // The variable d can therefore be used throughout while settings change on r.
    EXPECT_EQ(d, r->Device());
    EXPECT_EQ(d->Receiver(), r);
    EXPECT_FALSE(d->Connected());
    d->setConnected(true);
    EXPECT_TRUE(d->Connected());
    // The identity is one string of three parts divided by '#': model, serial number and firmware.
    EXPECT_EQ(d->Identity().split('#'), QStringList({"Simulated Test Receiver", "SN 000001", "FW 1.0"}));
    EXPECT_EQ(d->Errors()->Count(), 0);
    r->setModel("Simulated Compact Receiver");   // another model drops the connection
    EXPECT_FALSE(d->Connected());
    // The family is found regardless of case and kept in its listed spelling. The compact model
    // does not belong to it, so the model changes to one that does.
    r->setFamily("analyzer");
    EXPECT_EQ(r->Family(), "Analyzer");
    EXPECT_EQ(r->Model(), "Simulated Spectrum Analyzer");
    EXPECT_FALSE(d->TypeName().contains("TAMO"));
    r->setBusy(true);
    EXPECT_TRUE(r->Busy());
}

TEST(ReceiverTest, UnknownSettingsAreRecordedAndOldValuesKept) {
    auto r = NewReceiver();
    // Four settings, each refused: the two names are unknown, and address 31 and method 17 are not
    // accepted. Each leaves one item, which gives the count of 4, and the old values remain.
    r->setFamily("ZZ");
    r->setModel("XR-9");
    r->setGpibAddress(31);
    r->setMethod(17);
    EXPECT_EQ(r->Family(), "TAMO");
    EXPECT_EQ(r->Model(), "Simulated Test Receiver");
    EXPECT_EQ(r->GpibAddress(), 20);
    EXPECT_EQ(r->Method(), method::Simulated);
    ASSERT_EQ(r->Errors()->Count(), 4);
    EXPECT_EQ(r->Errors()->Item(1)->Number(), err::ReceiverUnknown);
    r->setMethod(method::Gpib);
    r->setGpibBoard(1);
    // Surrounding spaces are dropped before the address is stored.
    r->setIPAddress(" 192.168.0.7 ");
    EXPECT_EQ(r->GpibBoard(), 1);
    EXPECT_EQ(r->IPAddress(), "192.168.0.7");
    r->Device()->setConnected(true);   // the simulation answers on any method
    EXPECT_TRUE(r->Device()->Connected());
}

TEST(ScanSetupAdjust, NoValueArgumentsTakeTheReceiverDefaults) {
    auto s = NewScanSetup();
    // The marker for "no value" exists as a double and as an integer. ToLong has to turn the one
    // into the other, because Add takes some arguments as whole numbers.
    const double U = kUndefinedValue;
    const int32_t L = ToLong(U);
    EXPECT_EQ(L, kUndefinedLong);
    s->Errors()->Clear();
    // A range typed into the new-row line: only its start is known.
    auto r = s->Ranges()->Add(30e6, U, U, U, L, U, L, L, L, L, U, L, L);
    EXPECT_EQ(s->Errors()->Count(), 0);
    EXPECT_EQ(r->StartFrequency(), 30e6);
    // A missing stop stays undefined, since no default could be right for it. The rest follows
    // from the start: 30 MHz gives a bandwidth of 120 kHz, half of which is the 60 kHz step. The
    // attenuation becomes -1, which is automatic.
    EXPECT_EQ(r->StopFrequency(), U);
    EXPECT_EQ(r->ResolutionBandwidth(), 120000);
    EXPECT_EQ(r->StepFrequency(), 60000);
    EXPECT_EQ(r->MeasurementTime(), 1e-3);
    EXPECT_EQ(r->RfAttenuation(), -1);
    EXPECT_EQ(r->Input(), 1);
    EXPECT_EQ(r->SweepPoints(), 1001);
    EXPECT_TRUE(s->ReloadRequired());
    // Values no receiver takes are brought into range, never trusted.
    s->setAutoResolutionBandwidth(false);
    // INT32_MIN has no positive counterpart in 32 bits, so taking its magnitude the plain way
    // would overflow. The value still has to end as a valid bandwidth, here 1 MHz.
    r->setResolutionBandwidth(INT32_MIN);
    EXPECT_EQ(r->ResolutionBandwidth(), 1000000);
    // Halves are rounded away from zero, so -2.5 gives -3. A number beyond the 32-bit range, such
    // as 1e12, gives the undefined marker and is not cut off.
    EXPECT_EQ(ToLong(-2.5), -3);
    EXPECT_EQ(ToLong(1e12), kUndefinedLong);
}

TEST(ReceiverTest, UnreachableSwitchMakesEveryConnectFailWithErrorItems) {
    auto r = NewReceiver();
    r->setMethod(method::Gpib);
    auto d = r->Device();
    // The switch is global to the process and not part of r or d, so it has to be released again
    // before the test ends.
    setReceiverReachable(false);
    d->setConnected(true);
    EXPECT_FALSE(d->Connected());
    EXPECT_TRUE(d->Identity().isEmpty());
    // A failed connect leaves two items: first the communication error with method and address,
    // where "GPIB0::20" joins board 0 and address 20, then the statement that the receiver is not
    // connected.
    ASSERT_EQ(d->Errors()->Count(), 2);
    EXPECT_EQ(d->Errors()->Item(1)->Number(), err::Communication);
    EXPECT_EQ(d->Errors()->Item(1)->Description(), "GPIB,GPIB0::20");
    EXPECT_EQ(d->Errors()->Item(2)->Number(), err::ReceiverNotConnected);
    EXPECT_EQ(r->Errors()->Count(), 2);   // the receiver's errors name it too
    r->setMethod(method::Network);
    d->setConnected(true);
    EXPECT_FALSE(d->Connected());
    // Item 1 now describes the network attempt, so the items of the failed GPIB attempt are gone
    // and do not pile up in front.
    EXPECT_EQ(d->Errors()->Item(1)->Description(), "IP,127.0.0.1");

    // The environment variable, when no test has set the switch.
    clearReceiverReachable();
    // The variable is read only while the switch is cleared. "1" makes the receiver unreachable
    // and "0" does not, so its value matters and not just its presence.
    qputenv("CORVANA_SIM_UNREACHABLE", "1");
    EXPECT_FALSE(ReceiverReachable());
    d->setConnected(true);
    EXPECT_FALSE(d->Connected());
    qputenv("CORVANA_SIM_UNREACHABLE", "0");
    EXPECT_TRUE(ReceiverReachable());
    // Removed so that later tests in the same process can connect. The successful attempt that
    // follows must also leave the device's error list empty.
    qunsetenv("CORVANA_SIM_UNREACHABLE");
    d->setConnected(true);
    EXPECT_TRUE(d->Connected());
    EXPECT_EQ(d->Errors()->Count(), 0);
}

// The editor writes the phases of row 1 in turn and stops after a write that
// asks for a reload: a request left from an earlier write must not stop it.
TEST(ScanSetupAdjust, LisnTickAfterStepModeChangeIsStored) {
    auto s = NewScanSetup();
    s->setTransducerType(2);
    s->setStepMode(-1);
    ASSERT_TRUE(s->ReloadRequired());
    // With a stale reload request the loop would stop after writing phase 1, and phase 3 would
    // stay 0. Each phase write has to reset the flag first, so the loop gets as far as k = 3 and
    // stores the tick.
    const int grid[8] = {0, 0, 1, 0, 0, 0, 0, 0};   // L2 ticked
    auto phases = s->FirstLisnPhases();
    for (int32_t k = 1; k <= phases->Count(); ++k) {
        phases->Item(k)->setValue(grid[k - 1]);
        if (s->ReloadRequired()) break;
    }
    EXPECT_EQ(phases->Item(3)->Value().toInt(), 1);
    EXPECT_FALSE(s->ReloadRequired());
    EXPECT_TRUE(s->Modified());
}

TEST_F(SetupFiles, ProtectiveAttenuationTakesTheValuesItsListOffers) {
    auto s = NewScanSetup();
    // The list and the setter have to agree: whatever is offered must be stored unchanged and
    // without a record, including the automatic entry -1.
    auto offered = s->AttenuationList();
    for (int32_t i = 1; i <= offered->Count(); ++i) {
        const int32_t v = offered->Item(i)->Value().toInt();
        s->Errors()->Clear();
        s->setProtectiveAttenuation(v);
        EXPECT_EQ(s->ProtectiveAttenuation(), v);
        EXPECT_EQ(s->Errors()->Count(), 0) << v;
    }
    s->setProtectiveAttenuation(33);   // between two entries: the nearest
    // 33 is 2 away from 35 and 3 away from 30.
    EXPECT_EQ(s->ProtectiveAttenuation(), 35);
    EXPECT_EQ(s->Errors()->Item(s->Errors()->Count())->Number(), err::ValueAdjusted);
    s->setMinAttenuation10dB(true);
    s->setProtectiveAttenuation(5);    // no longer offered
    // With the 10 dB minimum switched on, 10 is the lowest fixed value left, so 5 is raised to it.
    EXPECT_EQ(s->ProtectiveAttenuation(), 10);
    s->setProtectiveAttenuation(-1);   // automatic, the list's first entry
    ASSERT_TRUE(s->Save(path("prot.set")));
    auto back = NewScanSetup();
    ASSERT_TRUE(back->Load(path("prot.set")));
    // The automatic value must survive the file even with the 10 dB minimum on; a load that
    // treated -1 as a plain number below 10 would change it.
    EXPECT_EQ(back->ProtectiveAttenuation(), -1);
}

TEST(ReceiverTest, CommunicationMethodsFollowTheFamily) {
    auto r = NewReceiver();
    // Collects the codes in list order, so the comparisons below check the order of the entries as
    // well as which ones are offered.
    auto values = [](const CvPtr<ICvList>& l) {
        std::vector<int32_t> v;
        for (int32_t i = 1; i <= l->Count(); ++i) v.push_back(l->Item(i)->Value().toInt());
        return v;
    };
    EXPECT_EQ(values(r->CommunicationMethods()), (std::vector<int32_t>{method::Simulated, method::Gpib, method::Network}));
    // The same code is refused here and accepted after the change of family below: what counts is
    // the list of the current family.
    r->setMethod(method::ComputerName);   // not offered by the test receivers
    EXPECT_EQ(r->Method(), method::Simulated);
    EXPECT_EQ(r->Errors()->Item(1)->Number(), err::ValueRefused);
    r->setFamily("Analyzer");
    EXPECT_EQ(values(r->CommunicationMethods()),
              (std::vector<int32_t>{method::Simulated, method::ComputerName, method::Gpib, method::Network}));
    r->setMethod(method::ComputerName);
    EXPECT_EQ(r->Method(), method::ComputerName);
    // The method in use is missing from this family's list, so it falls back to Simulated.
    r->setFamily("TAMO");                  // a method the family lacks gives way
    EXPECT_EQ(r->Method(), method::Simulated);
}
