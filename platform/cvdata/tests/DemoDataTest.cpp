// The demo data folder as the build lays it out loads and validates cleanly.
#include <QDir>

#include <gtest/gtest.h>

#include "CvFactory.h"
#include "TestSupport.h"

using namespace cvdata;

namespace {
// QDir takes an empty path as the current directory, so with the variable unset a test could read
// some other folder. The tests that list the folder assert first that the name is not empty.
QString demoDir() { return qEnvironmentVariable("CVDATA_DEMO_DIR"); }

// Loads one document and validates it in full. It uses EXPECT checks throughout, so one bad file
// is reported and the caller goes on to the next.
template <class Doc>
void expectClean(const CvPtr<Doc>& doc, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    const bool loaded = doc->Load(QDir(demoDir()).filePath(name));
    // Lists the load's error items before the result is checked, so a failure shows its reasons.
    // This loop runs before Validate, whose items show only in the count below.
    for (int32_t i = 1; i <= doc->Errors()->Count(); ++i)
        ADD_FAILURE() << doc->Errors()->Item(i)->Number() << " " << doc->Errors()->Item(i)->Description().toStdString();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(doc->Validate(true));
    EXPECT_EQ(doc->Errors()->Count(), 0);
    // Neither loading nor validating may count as an edit.
    EXPECT_FALSE(doc->Modified());
}
} // namespace

TEST(DemoData, EveryDocumentLoadsWithoutAnErrorItem) {
    ASSERT_FALSE(demoDir().isEmpty());
    auto receiver = NewReceiver();
    const QStringList files = QDir(demoDir()).entryList(QDir::Files);
    int seen = 0;
    for (const QString& f : files) {
        CvPtr<ICvDocument> doc;
        // The ending alone picks the document class and the match is case sensitive. Files with
        // other endings are passed over and not counted in seen.
        if (f.endsWith(".set")) doc = NewScanSetup();
        else if (f.endsWith(".lim")) doc = NewLimitLine();
        else if (f.endsWith(".tdf")) doc = NewTransducerFactor();
        else if (f.endsWith(".tds")) doc = NewTransducerSet();
        else if (f.endsWith(".pkl")) doc = NewFrequencyList();
        else continue;
        // Set before the load, so that both Load and Validate run with the receiver's device in
        // place.
        doc->setDevice(receiver->Device());
        expectClean(doc, f);
        ++seen;
    }
    // Keeps the test from passing on an empty or half-filled folder, where the loop would have
    // little or nothing to check.
    EXPECT_GE(seen, 12);
}

// Each demo setup names the kind of transducer its factor file is for (the
// type codes: 1 antenna, 2 LISN, 3 current probe), by the unit the factor
// gives; and its stored copy is the setup as loaded.
TEST(DemoData, SetupsNameTheirTransducersType) {
    ASSERT_FALSE(demoDir().isEmpty());
    const QStringList files = QDir(demoDir()).entryList({QStringLiteral("*.set")}, QDir::Files);
    ASSERT_GE(files.size(), 2);
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        auto s = NewScanSetup();
        ASSERT_TRUE(s->Load(QDir(demoDir()).filePath(f), 0));
        // A setup without a transducer file has no factor unit to derive a type from.
        if (s->TransducerFile().isEmpty()) continue;
        // The unit decides the type: dBuV_m gives 1, dBuV gives 2, dBuA gives 3 and any other unit
        // gives 4.
        const int32_t expected = s->FixedUnit() == unit::dBuV_m ? 1 : s->FixedUnit() == unit::dBuV ? 2
                               : s->FixedUnit() == unit::dBuA ? 3 : 4;
        EXPECT_EQ(s->TransducerType(), expected) << "unit " << s->FixedUnit();
        // The stored copy is a separate object; comparing its transducer name and type shows that
        // they were carried over on loading.
        auto stored = s->StoredSetup();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->TransducerName(), s->TransducerName());
        EXPECT_EQ(stored->TransducerType(), s->TransducerType());
    }
}

TEST(DemoData, TemplateAndConductedSetupAreWhatTheyClaim) {
    auto efs = NewScanSetup();
    ASSERT_TRUE(efs->Load(QDir(demoDir()).filePath("Electric Field Strength.set")));
    EXPECT_EQ(efs->Ranges()->Item(1)->StartFrequency(), 30e6);
    EXPECT_EQ(efs->FixedUnit(), unit::dBuV_m);
    EXPECT_EQ(efs->Traces()->Item(1)->LimitLineFiles()->Count(), 2);

    auto ce = NewScanSetup();
    ASSERT_TRUE(ce->Load(QDir(demoDir()).filePath("Conducted Emission.set")));
    EXPECT_EQ(ce->Ranges()->Item(1)->StartFrequency(), 150e3);
    EXPECT_EQ(ce->Ranges()->Item(1)->StopFrequency(), 30e6);
    EXPECT_NE(ce->TransducerType(), 0);
    EXPECT_NE(ce->FirstLisnPhases()->Item(1)->Value().toInt(), 0);   // N
    EXPECT_NE(ce->SecondLisnPhases()->Item(2)->Value().toInt(), 0);  // L1
    EXPECT_EQ(ce->Traces()->Count(), 2);

    auto qp = NewLimitLine();
    ASSERT_TRUE(qp->Load(QDir(demoDir()).filePath("EN 55032 Class B QP.lim")));
    EXPECT_EQ(qp->LevelAt(150e3), 66);
    EXPECT_NEAR(qp->LevelAt(1e6), 56, 1e-12);
    EXPECT_EQ(qp->LevelAt(10e6), 60);

    auto set = NewTransducerSet();
    ASSERT_TRUE(set->Load(QDir(demoDir()).filePath("LISN and antenna.tds")));
    EXPECT_NEAR(set->FactorAt(150e3), 0.35, 1e-12);
    EXPECT_NEAR(set->FactorAt(100e6), 10.4, 1e-12);
}
