// Every interface header compiles on its own and together.
#include "CvData.h"

#include <gtest/gtest.h>

// Key() and SIUnit() must return references: text assigned through them is read back from Name and
// SiUnit.
TEST(CvHeaders, ReportFieldAliasesShareStorage) {
    cvdata::ReportFieldRequest r;
    r.Key() = "filename";
    r.SIUnit() = "Hz";
    EXPECT_EQ(r.Name, "filename");
    EXPECT_EQ(r.SiUnit, "Hz");
    EXPECT_EQ(r.Index, -1);
    EXPECT_EQ(r.Unit, 1);
    EXPECT_DOUBLE_EQ(r.Multiplier, 1.0);
    EXPECT_TRUE(r.Visible);
}

TEST(CvHeaders, MeasurementCreatorMissingRaisesObjectMissing) {
    // With an empty creator installed, NewMeasurement has to throw; FAIL is reached only when it
    // returns normally.
    cvdata::setMeasurementCreator({});
    try {
        cvdata::NewMeasurement();
        FAIL() << "no creator installed";
    } catch (const corvana::CorvanaError& e) {
        EXPECT_EQ(e.number(), cvdata::err::ObjectMissing);
    }
}
