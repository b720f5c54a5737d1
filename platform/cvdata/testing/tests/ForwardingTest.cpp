// The forwarding doubles pass every member to the real object, record the
// calls and give the answers a test sets in place of the real ones.
#include <gtest/gtest.h>

#include "CvCollections.h"
#include "CvFactory.h"
#include "CvForwarding.h"
#include "MeasurementLibrary.h"

using namespace cvdata;
using namespace cvdata::testing;

namespace {

// An unset CORVANA_SOURCE_DIR gives an empty string here, so the path starts at the root and the
// load assertions in the tests stop them early.
QString demo(const char* name)
{
    return qEnvironmentVariable("CORVANA_SOURCE_DIR") + QStringLiteral("/platform/cvdata/demo/") + QString::fromUtf8(name);
}

// Holds the same measurement twice, bare in real and wrapped in m. A call through m is recorded,
// while a call on real leaves no trace in m->calls, so the tests can compare the two without
// disturbing the counts.
class ForwardingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installMeasurementLibrary();
        real = NewMeasurement();
        m = std::make_shared<ForwardingMeasurement>(real);
    }
    CvPtr<ICvMeasurement> real;
    std::shared_ptr<ForwardingMeasurement> m;
};

} // namespace

TEST_F(ForwardingTest, MeasurementPassesMembersToTheRealObjectAndRecordsThem)
{
    ASSERT_TRUE(m->LoadScanSetup(demo("Electric Field Strength.set")));
    // Only the left side goes through the double, which is why StartFrequency is counted once
    // further down although it is read twice here.
    EXPECT_EQ(m->StartFrequency(), real->StartFrequency());
    EXPECT_EQ(m->TraceCount(), real->TraceCount());
    EXPECT_EQ(m->ScanSetup(1), real->ScanSetup(1));
    // Written through the double and read back from the real object, so a write that stopped in
    // the double would show.
    m->setReportText(2, 1, QStringLiteral("Title"));
    EXPECT_EQ(real->ReportText(2, 1), QStringLiteral("Title"));
    ReportField field;
    field.Name = QStringLiteral("st_count");
    EXPECT_EQ(m->Value(field), real->Value(field));
    bool ok = true;
    m->Validate(false, ok);
    EXPECT_TRUE(ok);

    // Records keep the order of the calls and hold the arguments in brackets, joined by commas
    // without spaces. The load is first because SetUp calls nothing through m.
    EXPECT_EQ(m->calls.first(), QStringLiteral("LoadScanSetup(%1)").arg(demo("Electric Field Strength.set")));
    EXPECT_TRUE(m->calls.contains(QStringLiteral("setReportText(2,1,Title)")));
    // Value was called with the field alone; the record also shows the -1 that stands for the
    // argument left out.
    EXPECT_TRUE(m->calls.contains(QStringLiteral("Value(st_count,-1)")));
    EXPECT_EQ(m->callCount(QStringLiteral("StartFrequency")), 1);
    EXPECT_EQ(m->callCount(QStringLiteral("Validate")), 1);
    EXPECT_EQ(m->callCount(QStringLiteral("Start")), 0);   // a name, not a prefix
}

TEST_F(ForwardingTest, AnswersReplaceSingleMembers)
{
    ASSERT_TRUE(m->LoadScanSetup(demo("Electric Field Strength.set")));
    // A False, given twice, then the real answer again.
    m->setAnswer("Validate", false, {}, 2);
    // The answer set above carries no error items and serves two calls, so calls one and two give
    // False and the third goes to the real object.
    EXPECT_FALSE(m->Validate());
    EXPECT_FALSE(m->Validate());
    EXPECT_TRUE(m->Validate());

    // A short status and a one-mode list.
    m->setAnswer("MeasurementStatus", QVariantList{30e6});
    EXPECT_EQ(m->MeasurementStatus().toList().size(), 1);
    m->setAnswer("MeasurementModeList", CvList::Of({0}));
    EXPECT_EQ(m->MeasurementModeList()->Count(), 1);
    // The real list still has its two modes: an answer changes what the double returns, not the
    // object behind it.
    EXPECT_EQ(real->MeasurementModeList()->Count(), 2);

    // An out flag answered with a bool; the real object is not reached.
    m->setAnswer("TuneTo", false);
    // Starts as true, so the false checked below can only have been written by the call.
    bool ok = true;
    m->TuneTo(100e6, 0, ok);
    EXPECT_FALSE(ok);

    // A void member skipped.
    m->setSkip("CopyTraceToReference");
    m->CopyTraceToReference();
    // A skipped call is still recorded, so a test can check that it was made.
    EXPECT_EQ(m->callCount(QStringLiteral("CopyTraceToReference")), 1);

    // Numbers of another arithmetic type convert; other types are a test fault.
    m->setAnswer("AvailableActions", 0);
    EXPECT_EQ(m->AvailableActions(), 0);
    m->setAnswer("LevelUnit", 3);
    // The wrong type is found when the member is called, not when the answer is set, so the throw
    // is expected here.
    EXPECT_THROW(m->LevelUnit(), std::logic_error);
    // Without this the answer 0 for AvailableActions would still stand, and the comparison with
    // the real object would not test forwarding.
    m->clearAnswers();
    EXPECT_EQ(m->AvailableActions(), real->AvailableActions());
}

TEST_F(ForwardingTest, ThrownErrorsAndErrorItemsReachTheRealErrors)
{
    // Starts the list at zero, so the positions and counts below belong to this test alone.
    real->Errors()->Clear();
    // The items in the last argument go into the real error list first and the thrown error
    // follows, giving FileAccess at 1 and FileWrite at 2.
    m->setThrow("Save", err::FileWrite, QStringLiteral("/x/y.dat"), {{err::FileAccess, QStringLiteral("/x")}});
    try {
        m->Save(QStringLiteral("/x/y.dat"));
        // If Save returned normally, the checks in the catch block would be passed over without a
        // word.
        FAIL() << "no error thrown";
    } catch (const corvana::CorvanaError& e) {
        EXPECT_EQ(e.number(), err::FileWrite);
        // The test gives setThrow no source; the double forms it from the class name and the
        // member name.
        EXPECT_EQ(e.source(), QStringLiteral("XCvData.Measurement.Save"));
    }
    ASSERT_EQ(real->Errors()->Count(), 2);
    EXPECT_EQ(real->Errors()->Item(1)->Number(), err::FileAccess);
    EXPECT_EQ(real->Errors()->Item(2)->Number(), err::FileWrite);

    // A False with an error item, as a refused load leaves it.
    m->setAnswer("LoadScanSetup", false, {{err::FileNotFound, QStringLiteral("a.set")}});
    EXPECT_FALSE(m->LoadScanSetup(QStringLiteral("a.set")));
    // Two items from the failed Save and one from the refused load make three. Reading them
    // through m shows that both objects give the same list.
    EXPECT_EQ(m->Errors()->Count(), 3);
}

TEST(ForwardingScanSetupTest, PassesRecordsAndAnswers)
{
    auto real = NewScanSetup();
    auto s = std::make_shared<ForwardingScanSetup>(real);
    ASSERT_TRUE(s->Load(demo("Conducted Emission.set"), 0));
    EXPECT_EQ(s->Ranges()->Count(), real->Ranges()->Count());
    s->setTestStandard(QStringLiteral("EN 55011"));
    EXPECT_EQ(real->TestStandard(), QStringLiteral("EN 55011"));
    EXPECT_EQ(s->ResolutionBandwidthList()->Count(), real->ResolutionBandwidthList()->Count());
    EXPECT_TRUE(s->calls.contains(QStringLiteral("setTestStandard(EN 55011)")));

    s->setAnswer("MeasurementModeList", CvList::Of({0}));
    EXPECT_EQ(s->MeasurementModeList()->Count(), 1);
    s->setAnswer("ReloadRequired", true, {{err::ValueAdjusted, QStringLiteral("Stop,2E9,1E9")}}, 1);
    EXPECT_TRUE(s->ReloadRequired());
    // Count is also the position of the newest item, so items left by earlier calls do not matter
    // here.
    EXPECT_EQ(real->Errors()->Item(real->Errors()->Count())->Number(), err::ValueAdjusted);
    // The answer was set for one call, so this second call gets the real object's False.
    EXPECT_FALSE(s->ReloadRequired());
    s->setThrow("Clone", err::ObjectMissing, QStringLiteral("Clone"));
    EXPECT_THROW(s->Clone(), corvana::CorvanaError);
}
