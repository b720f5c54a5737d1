// The transducer set coverage rule and its refusal text.
#include "ScanSetupCoverage.h"

#include <gtest/gtest.h>

using namespace scansetup;

// Coverage must come from one range alone: 150 kHz-10 MHz plus 10-30 MHz meet without a gap and
// still fail. Each end has a tolerance, since 0.5 Hz short passes and 1 Hz short does not.
TEST(ScanSetupCoverage, OneRangeMustCoverTheScan)
{
    using R = std::vector<std::pair<double, double>>;
    struct Case {
        const char* what;
        R ranges;
        bool covers;
    } cases[] = {
        {"equal range", {{150e3, 30e6}}, true},
        {"0.5 Hz inside at both ends", {{150e3 + 0.5, 30e6 - 0.5}}, true},
        {"1 Hz above the start", {{150e3 + 1, 30e6}}, false},
        {"1 Hz below the stop", {{150e3, 30e6 - 1}}, false},
        {"two partial ranges", {{150e3, 10e6}, {10e6, 30e6}}, false},
        {"a later range covers", {{1e9, 2e9}, {9e3, 1e9}}, true},
        {"no ranges", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetCoversScan(150e3, 30e6, c.ranges), c.covers) << c.what;
}

TEST(ScanSetupCoverage, ExemptFamilies)
{
    // The family text matches in either case and need not start the name, as "xTaMo" shows.
    for (const char* name : {"VALO", "valo-x", "xTaMo", "TAMOSimulatedDevice"})
        EXPECT_TRUE(CoverageExempt(QString::fromLatin1(name))) << name;
    for (const char* name : {"", "Analyzer", "VAL O"})
        EXPECT_FALSE(CoverageExempt(QString::fromLatin1(name))) << name;
}

TEST(ScanSetupCoverage, RefusalTextInBothSeparators)
{
    // The %1 marks the decimal separator, so one template serves both locales; each check edits
    // its own copy.
    const QString expected = QStringLiteral(
        "Referenced Transducer Set  'LISN and antenna ':\r\n\r\n"
        "There is not a single range inside which covers the whole frequency range \r\n"
        "( 0%1.15 MHz  -  1000 MHz ) of this scan/sweep definition !\r\n\r\n"
        "The transducer set cannot be used !\r\n\r\n"
        "Alternatively you may split up the test into several ones, \r\n"
        "according to the currently selected transducer set.\r\n\r\n");
    // Dropping the marker leaves "0.15", which is 150000 Hz in MHz.
    EXPECT_EQ(CoverageRefusalText("LISN and antenna", 150000, 1e9, QLocale(QLocale::English)),
              QString(expected).replace("%1", ""));
    // Only the decimal separator differs in German: 1e9 Hz stays "1000", without a group
    // separator.
    EXPECT_EQ(CoverageRefusalText("LISN and antenna", 150000, 1e9, QLocale(QLocale::German)),
              QString(expected).replace("0%1.15", "0,15"));
}
