// Document kinds, file names and the stored spelling of paths.
#include "LanguageFixture.h"

#include "CorvanaError.h"

#include <QDir>
#include <QFile>
#include <limits>

using namespace modUtility;

namespace {

using DocTypes = LanguageTest;

// Checks the lookups from a kind to its extension, and from an extension or a form tag back to a
// kind. They are not symmetric: kinds 1 and 8 have the extensions rtf and rtt, yet neither
// extension leads back to a kind.
TEST_F(DocTypes, KindTables)
{
    const char* ext[] = {"", "rtf", "dat", "set", "pkl", "lim", "tdf", "tds", "rtt"};
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(GetDocTypeExtension(k), ext[k]);
    // The numbers just outside 0 to 8 give an empty text and raise nothing, unlike
    // IncrementDocCounter, which raises an error for the same two numbers.
    EXPECT_EQ(GetDocTypeExtension(9), "");
    EXPECT_EQ(GetDocTypeExtension(-1), "");

    struct E {
        const char* text;
        DocType kind;
    };
    // Case does not matter, but the extension has to come without its point: DAT is found, .dat
    // gives dtNone.
    for (const E& e : {E{"dat", dtMeasurement}, E{"DAT", dtMeasurement}, E{"Dat", dtMeasurement}, E{"set", dtScanSetup},
                       E{"pkl", dtFrequencyList}, E{"LIM", dtLimitLine}, E{"tdf", dtTransducerFactor},
                       E{"tds", dtTransducerSet}, E{"rtf", dtNone}, E{"rtt", dtNone}, E{"", dtNone}, E{".dat", dtNone}})
        EXPECT_EQ(GetDocTypeFromExtension(e.text), e.kind) << e.text;
    // A tag has to match exactly, so the blank in front of 10013 is enough to give dtNone. Reports
    // are found by their tag although rtf and rtt are not found as extensions.
    for (const E& e : {E{"10013", dtMeasurement}, E{"10011", dtScanSetup}, E{"10012", dtFrequencyList},
                       E{"10016", dtLimitLine}, E{"10014", dtTransducerFactor}, E{"10015", dtTransducerSet},
                       E{"10018", dtReport}, E{"10017", dtNone}, E{"", dtNone}, E{" 10013", dtNone}})
        EXPECT_EQ(GetDocTypeFromFormTag(e.text), e.kind) << e.text;
}

// Save As keeps a kind's own extension, adds it to any other name, and
// refuses another document kind's (that file would open as that kind).
TEST_F(DocTypes, SaveNamesCarryTheKindsOwnExtension)
{
    // An empty saved name means the choice was refused, and other then tells which kind the
    // extension belongs to. In every accepted case other stays dtNone.
    struct C {
        DocType kind;
        const char* chosen;
        const char* saved;
        DocType other;
    };
    // Only an extension that belongs to a kind counts as one. "Run 1.2" ends in 2, which no kind
    // uses, so .dat is added behind it and the name becomes "Run 1.2.dat". An extension that fits
    // is kept in the case it was typed.
    for (const C& c : {C{dtMeasurement, "/d/run.dat", "/d/run.dat", dtNone},
                       C{dtMeasurement, "/d/run.DAT", "/d/run.DAT", dtNone},
                       C{dtMeasurement, "/d/Run 1.2", "/d/Run 1.2.dat", dtNone},
                       C{dtMeasurement, "/d/list.pkl", "", dtFrequencyList},
                       C{dtFrequencyList, "/d/run.dat", "", dtMeasurement},
                       C{dtLimitLine, "/d/EN 55032 Class B.lim", "/d/EN 55032 Class B.lim", dtNone},
                       C{dtTransducerSet, "/d/set.TDF", "", dtTransducerFactor},
                       C{dtReport, "/d/report.rtt", "/d/report.rtt", dtNone},
                       C{dtReport, "/d/report.set", "", dtScanSetup},
                       C{dtReportTemplate, "/d/form.v2", "/d/form.v2.rtt", dtNone}}) {
        // Reset for each case, so that a kind reported by an earlier refusal cannot pass for the
        // result of this one.
        DocType other = dtNone;
        EXPECT_EQ(DocumentSaveName(c.kind, c.chosen, &other), c.saved) << c.chosen;
        EXPECT_EQ(other, c.other) << c.chosen;
    }
}

TEST_F(DocTypes, NamesAndFiltersComeFromTheLanguage)
{
    EXPECT_EQ(GetDocTypeName(dtMeasurement), "Measurement");
    EXPECT_EQ(GetDocTypeFilter(dtMeasurement), "Measurements (*.dat)|*.dat");
    EXPECT_EQ(GetDocTypeQtFilter(dtMeasurement), "Measurements (*.dat)");
    EXPECT_EQ(GetDocTypeName(dtScanSetup), "");  // no text: empty, no missing-entry text
    // Forgets the lookups made so far. The check after the three calls then proves that kinds 0, 9
    // and -1 are turned away before the language is asked.
    lib->asked.clear();
    EXPECT_EQ(GetDocTypeName(0), "");
    EXPECT_EQ(GetDocTypeName(9), "");
    EXPECT_EQ(GetDocTypeFilter(-1), "");
    EXPECT_TRUE(lib->asked.empty());

    struct F {
        const char* windows;
        const char* qt;
    };
    // The Windows form alternates names and patterns between bars, while Qt wants the patterns in
    // parentheses behind the name and ;; between entries. "Tables" therefore gets "(*.lim *.tdf)"
    // added, but a name that already ends in its patterns does not get them twice. A name without
    // any pattern passes unchanged.
    for (const F& f : {F{"Scan Setups (*.set)|*.set", "Scan Setups (*.set)"},
                       F{"Tables|*.lim;*.tdf|All files (*.*)|*.*", "Tables (*.lim *.tdf);;All files (*.*)"},
                       // Qt reads the patterns of the name's parenthesis, by blanks.
                       F{"Transducer Files (*.tdf;*.tds)|*.tdf;*.tds", "Transducer Files (*.tdf *.tds)"},
                       F{"", ""}, F{"Lonely", "Lonely"}})
        EXPECT_EQ(ToQtFileFilter(f.windows), f.qt);
}

TEST_F(DocTypes, Counters)
{
    // The exact count of 3 holds only if the counters start at zero for each test.
    for (int i = 0; i < 3; ++i)
        IncrementDocCounter(dtMeasurement);
    EXPECT_EQ(GetDocCounter(dtMeasurement), 3);
    for (int k = 0; k <= 8; ++k) {
        if (k != dtMeasurement) {
            EXPECT_EQ(GetDocCounter(k), 0);
        }
    }
    // Both values lie directly beside the valid range of 0 to 8, so a bound that is off by one
    // shows up here.
    for (int bad : {-1, 9}) {
        try {
            IncrementDocCounter(bad);
            FAIL();
        } catch (const corvana::CorvanaError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
}

TEST(FileNames, BaseNamesAndExtensions)
{
    struct Case {
        const char* path;
        const char* base;
        const char* ext;
    };
    // The base name ends at the first point of the file name, the extension starts after the last
    // point: Test.old.dat gives Test and dat, and "old" appears in neither. The extension is
    // searched in the whole path, so a point in a folder name counts when the file name has none.
    const Case cases[] = {
        {"/data/Test.old.dat", "Test", "dat"},
        {"Test", "Test", ""},
        {"/data/", "", ""},
        {".dat", "", "dat"},
        {"", "", ""},
        {"a.b.dat", "a", "dat"},
        {"file.", "file", ""},
        {"/x.y/file", "file", "y/file"},  // the point of a folder name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileBaseName(c.path), c.base) << c.path;
        EXPECT_EQ(GetFileExtension(c.path), c.ext) << c.path;
    }
}

TEST(FileNames, ProperPathTakesTheStoredSpelling)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The temporary folder may be reached through a symbolic link. With the canonical path as
    // root, the expected results differ from the input only in the parts under test.
    const QString root = QDir(tmp.path()).canonicalPath();
    QDir(root).mkpath("Data/Scan Setups");
    // Three folders that differ only in case need a file system that tells case apart; elsewhere
    // they would be one folder and aBc would not be ambiguous.
    QDir(root).mkpath("Twins/abc");
    QDir(root).mkpath("Twins/ABC");
    QDir(root).mkpath("Twins/Abc");
    QDir(root).mkpath(".Hidden");
    // The unnamed QFile creates an empty file and closes it again at the end of the statement.
    QFile(root + "/Data/Scan Setups/Electric Field.SET").open(QIODevice::WriteOnly);

    struct Case {
        QString in;
        QString out;
    };
    // Each part of the path is looked up in the folder before it, and one part without a clear
    // match makes the whole result empty. Doubled slashes shrink to one, while "." and ".." stay
    // in the result.
    const Case cases[] = {
        {root + "/data/scan setups/electric field.set", root + "/Data/Scan Setups/Electric Field.SET"},
        {root + "/Data/Scan Setups/Electric Field.SET", root + "/Data/Scan Setups/Electric Field.SET"},
        {root + "//DATA/./scan setups/../Scan Setups", root + "/Data/./Scan Setups/../Scan Setups"},
        {root + "/.hidden", root + "/.Hidden"},
        {root + "/Twins/abc", root + "/Twins/abc"},  // the exact name wins
        {root + "/Twins/aBc", ""},                   // several matches without case
        {root + "/data/missing/electric field.set", ""},
        {root + "/data/scan setups/electric field.set/x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetProperPath(c.in), c.out) << c.in.toStdString();

    // The current folder belongs to the whole process, so it is kept here and put back afterwards;
    // otherwise later tests would run inside a temporary folder that is gone. A relative path
    // comes back as an absolute one.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "/Data"));
    EXPECT_EQ(GetProperPath("scan setups/ELECTRIC FIELD.set"), root + "/Data/Scan Setups/Electric Field.SET");
    QDir::setCurrent(cwd);
}

} // namespace
