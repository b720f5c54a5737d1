// Table documents: round trips, bad files, modified state, validation.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>

#include <gtest/gtest.h>

#include "CvFactory.h"
#include "CvFileRules.h"
#include "TestSupport.h"

using namespace cvdata;

namespace {

// Gives each test its own temporary folder, which QTemporaryDir removes with its content when the
// fixture goes. Tests can therefore reuse names such as a.lim without meeting each other's files.
class DocFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes raw bytes, so a test can make files that Save would not produce. Opening for writing
    // empties an existing file, and the QFile closes on return, so the content is on disk before
    // the caller loads it.
    QString write(const QString& name, const QByteArray& content) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path(name);
    }
    // A file that cannot be opened reads as empty, the same as an empty file. Tests that compare
    // contents therefore assert the Save before they read.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Holds what a quoted one-line text record has to escape, namely quotes, a backslash, a line break
// and a tab, plus a comma and characters of two and three UTF-8 bytes.
const QString kTrickyText = QString::fromUtf8("Class B \"QP\", EN 55032 \\ line\nnext\ttab \xC2\xB5 \xE2\x82\xAC");
// Values that lose bits if too few digits are written, such as 0.1 + 0.2, next to very small and
// very large exponents.
const double kTricky[] = {0.1 + 0.2, 1.0 / 3.0, -1e-300, -999.99999999999989, 66.00000000000001, 9e99};

void fillLimitLine(ICvLimitLine& l) {
    l.setTitle(kTrickyText);
    l.setUnit(unit::dBuV);
    l.setInterpolation(1);
    // The start frequency has no short decimal form. Multiplying by 1.7 keeps the points
    // ascending: the sixth lies near 2.13 MHz, well below the last point added after the loop.
    double f = 150e3 + 1.0 / 3.0;
    for (double v : kTricky) {
        l.Points()->Add(f, v);
        f *= 1.7;
    }
    l.Points()->Add(123456789.12345679, 0);
}

// The assertion on the counts leaves the helper before the loop could ask the shorter list for a
// point it does not have. It returns only from here, not from the calling test.
void expectSamePoints(ICvPointList& a, ICvPointList& b) {
    ASSERT_EQ(a.Count(), b.Count());
    for (int32_t i = 1; i <= a.Count(); ++i) {
        EXPECT_EQ(a.Item(i)->Frequency(), b.Item(i)->Frequency()) << i;   // bit-exact
        EXPECT_EQ(a.Item(i)->Value(), b.Item(i)->Value()) << i;
    }
}

} // namespace

TEST_F(DocFiles, LimitLineAndFactorRoundTripBitExact) {
    auto lim = NewLimitLine();
    fillLimitLine(*lim);
    ASSERT_TRUE(lim->Save(path("a.lim")));
    EXPECT_FALSE(lim->Modified());
    auto back = NewLimitLine();
    // The streamed text is evaluated only when Load fails. On success Item(1) is not asked of an
    // empty error list, which would itself raise an error.
    ASSERT_TRUE(back->Load(path("a.lim"))) << back->Errors()->Item(1)->Description().toStdString()
                                           << read(path("a.lim")).toStdString();
    EXPECT_EQ(back->Title(), kTrickyText);
    EXPECT_EQ(back->Unit(), unit::dBuV);
    EXPECT_EQ(back->Interpolation(), 1);
    // The document keeps the absolute path of the file it was loaded from.
    EXPECT_EQ(back->FileName(), QDir(dir.path()).absoluteFilePath("a.lim"));
    expectSamePoints(*lim->Points(), *back->Points());

    auto tdf = NewTransducerFactor();
    tdf->setTitle("Antenna, cable");
    tdf->setUnit(unit::dBuV_m);
    tdf->Points()->Add(30e6, 18.25);
    tdf->Points()->Add(50e6, 11.2);
    tdf->Points()->Add(1e9, 27.5);
    ASSERT_TRUE(tdf->Save(path("ant.tdf")));
    // The shortest form that reads back exactly, not 17 digits.
    EXPECT_TRUE(read(path("ant.tdf")).contains("\npoint 50000000 11.2\n")) << read(path("ant.tdf")).toStdString();
    auto tdfBack = NewTransducerFactor();
    ASSERT_TRUE(tdfBack->Load(path("ant.tdf")));
    EXPECT_EQ(tdfBack->Title(), "Antenna, cable");
    EXPECT_EQ(tdfBack->Unit(), unit::dBuV_m);
    // Never set on the factor that was saved, so the default 0 has to survive the round trip as
    // well.
    EXPECT_EQ(tdfBack->Interpolation(), 0);
    expectSamePoints(*tdf->Points(), *tdfBack->Points());
}

// Numbers as the writers write them and as an error names them.
TEST(FileNumbers, ShortestFormThatReadsBack) {
    // Pairs on both sides of each change of notation: 1e15 is written out in full but 1e16 gets an
    // exponent, and 1e-5 is written out but 1.5e-6 is not. The sum 0.1 + 0.2 needs all its 17
    // digits, while 11.2 must stay short.
    const std::pair<double, const char*> cases[] = {
        {11.2, "11.2"}, {50e6, "50000000"}, {-0.5, "-0.5"}, {0.0, "0"}, {1e15, "1000000000000000"},
        {1e16, "1e+16"}, {1e-5, "0.00001"}, {1.5e-6, "1.5e-06"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e99, "1e+99"}, {9e99, "9e+99"}, {-1.7976931348623157e308, "-1.7976931348623157e+308"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(filerule::ValueText(value), text);
        double back = 0;
        // The same table is run backwards: the text must parse to the very same double, without a
        // tolerance.
        EXPECT_TRUE(filerule::ParseNumber(text, &back)) << text;
        EXPECT_EQ(back, value) << text;
    }
}

// A file written with 17 significant digits, as earlier versions wrote
// them, reads the same values.
TEST_F(DocFiles, SeventeenDigitFilesStillRead) {
    // Written as raw text because Save would use the short form. The long decimals and the short
    // ones, 19.3 and 11.2, name the same doubles, so exact comparison works below.
    const QString file = write("old.tdf", "CorvanaData 1 tdf\ntitle \"old\"\nunit \"dBuV/m\"\ninterpolation 0\n"
                                          "point 30000000 19.300000000000001\npoint 50000000 11.199999999999999\nend\n");
    auto tdf = NewTransducerFactor();
    ASSERT_TRUE(tdf->Load(file));
    ASSERT_EQ(tdf->Points()->Count(), 2);
    EXPECT_EQ(tdf->Points()->Item(1)->Value(), 19.3);
    EXPECT_EQ(tdf->Points()->Item(2)->Value(), 11.2);
}

TEST_F(DocFiles, FrequencyListRoundTripAndValidation) {
    auto pkl = NewFrequencyList();
    pkl->Points()->Add(150e3, 1);
    pkl->Points()->Add(1.5e6, 5);
    ASSERT_TRUE(pkl->Validate());
    ASSERT_TRUE(pkl->Save(path("f.pkl")));
    auto back = NewFrequencyList();
    ASSERT_TRUE(back->Load(path("f.pkl")));
    expectSamePoints(*pkl->Points(), *back->Points());

    back->Points()->Add(1e6, 2);   // not ascending
    back->Points()->Item(1)->setValue(9);   // no such detector code
    // Starts as true, so a Validate that did not write its out flag would fail the next check.
    bool ok = true;
    back->Validate(true, ok);
    EXPECT_FALSE(ok);
    // Both faults are reported in one run, in row order. Row 1 has the bad detector code and its
    // description names row and column; row 3 has 1 MHz after 1.5 MHz and its description is the
    // row alone.
    ASSERT_EQ(back->Errors()->Count(), 2);
    EXPECT_EQ(back->Errors()->Item(1)->Number(), err::RowValueRefused);
    EXPECT_EQ(back->Errors()->Item(1)->Description(), "1,value");
    EXPECT_EQ(back->Errors()->Item(2)->Number(), err::PointOrder);
    EXPECT_EQ(back->Errors()->Item(2)->Description(), "3");
}

// What the editors do with a typed row: Add(f, no value), then Validate with
// flag False, which checks the frequencies only; flag True checks the values.
TEST_F(DocFiles, PointTablesValidateByFlag) {
    const double U = kUndefinedValue;
    // doc and points belong to the same document: the steps below edit through points and judge
    // through doc.
    struct Case {
        const char* what;
        CvPtr<ICvDocument> doc;
        CvPtr<ICvPointList> points;
        double good;            // a valid value
        bool undefinedValueOk;  // with flag True
    };
    auto pkl = NewFrequencyList();
    auto lim = NewLimitLine();
    auto tdf = NewTransducerFactor();
    const std::vector<Case> cases{{"frequency list", pkl, pkl->Points(), 1, true},
                                  {"limit line", lim, lim->Points(), 40, false},
                                  {"transducer factor", tdf, tdf->Points(), 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.points->Add(150e3, c.good);
        c.points->Add(30e6, U);   // a typed row: frequency, no value yet
        EXPECT_TRUE(c.doc->Validate(false));
        // Only the frequency list accepts a point without a value here, since such a point just
        // names no detector. A limit or factor without a value is refused once values are checked.
        EXPECT_EQ(c.doc->Validate(true), c.undefinedValueOk);
        // The full check may have left items behind, and the next step expects exactly one.
        c.doc->Errors()->Clear();
        // An out-of-order frequency is refused with either flag.
        c.points->Add(1e6, U);
        EXPECT_FALSE(c.doc->Validate(false));
        ASSERT_EQ(c.doc->Errors()->Count(), 1);
        EXPECT_EQ(c.doc->Errors()->Item(1)->Number(), err::PointOrder);
        EXPECT_EQ(c.doc->Errors()->Item(1)->Description(), "3");
        // Takes the list back to its two good rows, so the next fault is tested alone.
        c.points->Remove(3);
        // A point without frequency is refused with either flag.
        c.points->Add(U, c.good);
        EXPECT_FALSE(c.doc->Validate(false));
        c.points->Remove(3);
        // A value out of range only with flag True.
        c.points->Item(2)->setValue(2000);
        // 2000 replaces the missing value in row 2. It is out of range for all three kinds, yet
        // flag False does not look at it.
        EXPECT_TRUE(c.doc->Validate(false));
        EXPECT_FALSE(c.doc->Validate(true));
    }
}

TEST_F(DocFiles, FrequencyListPointWithoutDetectorSavesAndLoads) {
    auto pkl = NewFrequencyList();
    pkl->Points()->Add(150e3, 1);
    pkl->Points()->Add(2e6, kUndefinedValue);
    ASSERT_TRUE(pkl->Validate(true));
    ASSERT_TRUE(pkl->Save(path("sentinel.pkl")));
    auto back = NewFrequencyList();
    ASSERT_TRUE(back->Load(path("sentinel.pkl")));
    expectSamePoints(*pkl->Points(), *back->Points());
    // The undefined value goes through the file as an ordinary number and comes back equal, so
    // code that compares with kUndefinedValue still works after a load.
    EXPECT_EQ(back->Points()->Item(2)->Value(), kUndefinedValue);
    back->Points()->Item(2)->setValue(2.5);   // not a detector code
    EXPECT_FALSE(back->Validate(true));
}

TEST_F(DocFiles, LimitLineStepAndInterpolation) {
    auto lim = NewLimitLine();
    // CISPR 32 class B quasi-peak: 66-56 dB falling with log f, step at 5 MHz.
    for (auto [f, v] : {std::pair{150e3, 66.0}, {500e3, 56.0}, {5e6, 56.0}, {5e6, 60.0}, {30e6, 60.0}})
        lim->Points()->Add(f, v);
    // Two points at 5 MHz with different levels are valid: equal frequencies form a step, and only
    // a falling frequency breaks the order.
    EXPECT_TRUE(lim->Validate(true));
    // With interpolation 0 the level runs along log f. The square root of 150 kHz times 500 kHz is
    // about 273.86 kHz, halfway on that scale, so the level is halfway between 66 and 56.
    EXPECT_NEAR(lim->LevelAt(273861.278752583), 61.0, 1e-9);   // geometric middle
    // Exactly on the step the first of the two points counts, giving 56; above it the level is 60.
    EXPECT_EQ(lim->LevelAt(5e6), 56.0);
    EXPECT_EQ(lim->LevelAt(10e6), 60.0);
    // Below the first point there is no level, and the line is not extended.
    EXPECT_EQ(lim->LevelAt(100e3), kUndefinedValue);
    lim->setInterpolation(1);
    // 325 kHz is the arithmetic middle of 150 and 500 kHz, so linear interpolation gives 61. Along
    // log f it would be about 59.6, so this check tells the two modes apart.
    EXPECT_NEAR(lim->LevelAt(325e3), 61.0, 1e-9);
}

TEST_F(DocFiles, ModifiedAndDiscardChanges) {
    auto lim = NewLimitLine();
    EXPECT_FALSE(lim->Modified());
    fillLimitLine(*lim);
    EXPECT_TRUE(lim->Modified());
    ASSERT_TRUE(lim->Save(path("m.lim")));
    // Kept to show at the end that discarding goes back to the saved state in memory and leaves
    // the file alone.
    const QByteArray saved = read(path("m.lim"));
    lim->Points()->Item(1)->setValue(1);
    lim->setTitle("changed");
    EXPECT_TRUE(lim->Modified());
    // Must undo both the title and a change made inside a point, not just clear the modified flag.
    lim->DiscardChanges();
    EXPECT_FALSE(lim->Modified());
    EXPECT_EQ(lim->Title(), kTrickyText);
    EXPECT_EQ(lim->Points()->Item(1)->Value(), kTricky[0]);
    // A never-saved document discards to empty.
    auto fresh = NewFrequencyList();
    fresh->Points()->Add(1e6, 1);
    fresh->DiscardChanges();
    EXPECT_EQ(fresh->Points()->Count(), 0);
    EXPECT_EQ(read(path("m.lim")), saved);
}

TEST_F(DocFiles, RefusedValuesAreRecordedNotThrown) {
    auto lim = NewLimitLine();
    lim->setUnit(unit::dB_m);   // a factor unit, not a level
    lim->setInterpolation(7);
    // The setters return normally and the old values stay: None and 0 are what the new document
    // started with. Callers learn of the refusal from the error items, one for each setter.
    EXPECT_EQ(lim->Unit(), unit::None);
    EXPECT_EQ(lim->Interpolation(), 0);
    ASSERT_EQ(lim->Errors()->Count(), 2);
    EXPECT_EQ(lim->Errors()->Item(1)->Number(), err::ValueRefused);
    auto allowed = lim->AllowedUnits();
    // The key is the unit's shown text with the micro sign, U+00B5. A plain u or the Greek letter
    // mu would be a different key.
    EXPECT_EQ(allowed->Item(QString("dB") + QChar(0xB5) + "V")->Value().toInt(), unit::dBuV);
}

// Every kind of bad file leaves one error item naming the file and line and
// does not touch the document.
TEST_F(DocFiles, BadFilesLoadNothing) {
    // Five records after the header make six lines; the truncated cases below are cut from this
    // text.
    const QByteArray good = "CorvanaData 1 lim\ntitle \"x\"\nunit \"dBuV\"\ninterpolation 0\npoint 150000 66\nend\n";
    struct Case { const char* name; QByteArray content; int32_t number; QString line; } cases[] = {
        {"truncated", good.left(good.size() - 4), err::FileFormat, "5"},
        {"truncated mid line", good.left(36), err::FileFormat, "3"},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), err::FileFormat, "1"},
        {"not utf8", "CorvanaData 1 lim\ntitle \"\xff\xfe\"\nend\n", err::FileFormat, "2"},
        {"empty", "", err::FileFormat, "0"},
        {"newer version", "CorvanaData 2 lim\nend\n", err::FileVersion, "1"},
        {"other kind", "CorvanaData 1 tdf\nend\n", err::FileFormat, "1"},
        {"value out of range", "CorvanaData 1 lim\npoint 150000 5000\nend\n", err::FileValueRange, "2"},
        {"negative frequency", "CorvanaData 1 lim\npoint -1 50\nend\n", err::FileValueRange, "2"},
        {"unknown unit", "CorvanaData 1 lim\nunit \"furlong\"\nend\n", err::FileValueRange, "2"},
        {"interpolation 2", "CorvanaData 1 lim\ninterpolation 2\nend\n", err::FileValueRange, "2"},
        {"unquoted text", "CorvanaData 1 lim\ntitle Class B\nend\n", err::FileFormat, "2"},
        {"unescaped quote", "CorvanaData 1 lim\ntitle \"Class \"B\"\"\nend\n", err::FileFormat, "2"},
        {"raw tab in text", "CorvanaData 1 lim\ntitle \"a\tb\"\nend\n", err::FileFormat, "2"},
        {"bad escape", "CorvanaData 1 lim\ntitle \"a\\qb\"\nend\n", err::FileFormat, "2"},
        {"unknown record", "CorvanaData 1 lim\ncolour 3\nend\n", err::FileFormat, "2"},
        {"nan", "CorvanaData 1 lim\npoint nan 1\nend\n", err::FileFormat, "2"},
        {"infinite", "CorvanaData 1 lim\npoint 1e999 1\nend\n", err::FileFormat, "2"},
        {"missing value", "CorvanaData 1 lim\npoint 150000\nend\n", err::FileFormat, "2"},
        {"after end", "CorvanaData 1 lim\nend\npoint 1 1\n", err::FileFormat, "3"},
        {"too many values", "CorvanaData 1 lim\npoint" + QByteArray(" 1").repeated(40) + "\nend\n", err::FileFormat, "2"},
        {"too many records", "CorvanaData 1 lim\n" + QByteArray("point 1 1\n").repeated(20001) + "end\n", err::FileValueRange, "20002"},
    };
    // One document goes through all the cases. It holds the good file from here on, so anything a
    // bad load left behind would show.
    auto lim = NewLimitLine();
    ASSERT_TRUE(lim->Load(write("good.lim", good)));
    const QString goodName = lim->FileName();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write("bad.lim", c.content);
        lim->Errors()->Clear();
        EXPECT_FALSE(lim->Load(file));
        ASSERT_EQ(lim->Errors()->Count(), 1);
        const auto e = lim->Errors()->Item(1);
        EXPECT_EQ(e->Number(), c.number);
        // The description starts with file and line, parted by a comma. At least two pieces are
        // asserted before they are indexed.
        const QStringList pieces = e->Description().split(',');
        ASSERT_GE(pieces.size(), 2);
        EXPECT_EQ(pieces[0], file);
        EXPECT_EQ(pieces[1], c.line);
        EXPECT_EQ(lim->FileName(), goodName);
        // Title, point count and name are all those of the good file, so a load may not touch the
        // document until the whole file has been accepted.
        EXPECT_EQ(lim->Title(), "x");
        EXPECT_EQ(lim->Points()->Count(), 1);
        EXPECT_FALSE(lim->Modified());
    }
    lim->Errors()->Clear();
    EXPECT_FALSE(lim->Load(path("missing.lim")));
    EXPECT_EQ(lim->Errors()->Item(1)->Number(), err::FileNotFound);
}

TEST_F(DocFiles, FileNameWithCommaKeepsDescriptionPieces) {
    const QString file = write("a,b.lim", "CorvanaData 1 lim\npoint x 1\nend\n");
    auto lim = NewLimitLine();
    EXPECT_FALSE(lim->Load(file));
    // The comma in the file name must not add a piece, because readers split at commas and take
    // the first piece as the file and the second as the line.
    EXPECT_EQ(lim->Errors()->Item(1)->Description().split(',').size(), 3);
}

TEST_F(DocFiles, SaveFailureLeavesOldFileAndReports) {
    auto lim = NewLimitLine();
    fillLimitLine(*lim);
    ASSERT_TRUE(lim->Save(path("keep.lim")));
    const QByteArray kept = read(path("keep.lim"));
    lim->Points()->Item(1)->setValue(5000);   // no file may hold it
    EXPECT_FALSE(lim->Save(path("keep.lim")));
    EXPECT_EQ(lim->Errors()->Item(1)->Number(), err::FileValueRange);
    // The refused value must be found before the old file is touched, so its bytes stay the same.
    EXPECT_EQ(read(path("keep.lim")), kept);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);   // no temporary left
    lim->Errors()->Clear();
    // A fresh document, because the one above already has a file name and the last check needs one
    // without.
    lim = NewLimitLine();
    fillLimitLine(*lim);
    EXPECT_FALSE(lim->Save(path("no/such/folder/x.lim")));
    EXPECT_EQ(lim->Errors()->Item(1)->Number(), err::FileWrite);
    // A failed save leaves the document modified and unnamed, so the user's changes still count as
    // unsaved.
    EXPECT_TRUE(lim->Modified());
    EXPECT_EQ(lim->FileName(), "");
}

TEST_F(DocFiles, ReadOnlyFileIsNotReplaced) {
    auto lim = NewLimitLine();
    fillLimitLine(*lim);
    ASSERT_TRUE(lim->Save(path("ro.lim")));
    const QByteArray kept = read(path("ro.lim"));
    // The folder stays writable. On Unix a save that writes a temporary file and renames it could
    // replace this file in spite of its mode, so the refusal below is not something the system
    // gives for free.
    ASSERT_TRUE(QFile::setPermissions(path("ro.lim"), QFile::ReadOwner | QFile::ReadUser));
    lim->setTitle("changed");
    EXPECT_FALSE(lim->Save(path("ro.lim")));
    EXPECT_EQ(lim->Errors()->Item(1)->Number(), err::FileWrite);
    EXPECT_EQ(read(path("ro.lim")), kept);
    // Windows does not delete read-only files, so the write permission is given back before the
    // temporary folder is cleaned up.
    QFile::setPermissions(path("ro.lim"), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(DocFiles, TransducerSetRoundTripSumAndAdjust) {
    // The two factors overlap from 9 kHz to 30 MHz. The cable goes on to 1 GHz and has no unit
    // set, which the set with unit dBuV accepts.
    auto lisn = NewTransducerFactor();
    lisn->setUnit(unit::dBuV);
    lisn->Points()->Add(9e3, 10);
    lisn->Points()->Add(30e6, 0.5);
    ASSERT_TRUE(lisn->Save(path("lisn.tdf")));
    auto cable = NewTransducerFactor();
    cable->Points()->Add(9e3, 0.1);
    cable->Points()->Add(1e9, 2.1);
    ASSERT_TRUE(cable->Save(path("cable.tdf")));

    auto set = NewTransducerSet();
    // Comma and quotes in the name test the escaping in this format too.
    set->setName("LISN + cable, \"set\"");
    set->setUnit(unit::dBuV);
    set->setBreakMode(1);
    auto r = set->Ranges()->Add(9e3, 30e6);
    r->FactorFiles()->Add(path("lisn.tdf"), path("lisn.tdf"));
    r->FactorFiles()->Add(path("cable.tdf"), path("cable.tdf"));
    // The second argument is the key. A repeated key is thrown as an error, whereas a file that is
    // no factor is recorded in Errors and gives null.
    EXPECT_EQ(errorNumberOf([&] { r->FactorFiles()->Add(path("cable.tdf"), path("cable.tdf")); }), err::DuplicateKey);
    EXPECT_TRUE(set->Validate(true));
    // A range the factor does not reach is named with its frequencies as
    // the program shows them.
    set->Ranges()->Add(30e6, 6e9)->FactorFiles()->Add(path("cable.tdf"), path("cable.tdf"));
    // The cable's last point is at 1 GHz and the range asks for 6 GHz. Starting at 30 MHz, where
    // range 1 stops, is no fault, so there is a single item.
    EXPECT_FALSE(set->Validate(true));
    ASSERT_EQ(set->Errors()->Count(), 1);
    EXPECT_EQ(set->Errors()->Item(1)->Number(), err::TransducerCoverage);
    EXPECT_EQ(set->Errors()->Item(1)->Description(), "30 MHz,6 GHz");
    // Removes the range that failed, so the set saved below has only its first range.
    set->Ranges()->Remove(2);
    set->Errors()->Clear();
    // The factors of a range are added up: 10 from the LISN and 0.1 from the cable give 10.1 at 9
    // kHz.
    EXPECT_NEAR(set->FactorAt(9e3), 10.1, 1e-12);
    EXPECT_EQ(set->FactorAt(31e6), kUndefinedValue);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // The set goes into a subfolder while its factors lie one level up. After loading, each factor
    // must still be found and named by its full path.
    ASSERT_TRUE(set->Save(path("sub/set.tds")));
    auto back = NewTransducerSet();
    ASSERT_TRUE(back->Load(path("sub/set.tds")));
    EXPECT_EQ(back->Errors()->Count(), 0);
    EXPECT_EQ(back->Name(), set->Name());
    EXPECT_EQ(back->Unit(), unit::dBuV);
    EXPECT_EQ(back->BreakMode(), 1);
    ASSERT_EQ(back->Ranges()->Count(), 1);
    auto br = back->Ranges()->Item(1);
    EXPECT_EQ(br->StartFrequency(), 9e3);
    EXPECT_EQ(br->StopFrequency(), 30e6);
    ASSERT_EQ(br->FactorFiles()->Count(), 2);
    EXPECT_EQ(br->FactorFiles()->Item(2)->FileName(), path("cable.tdf"));

    // An overlapping second range moves the first one's stop; the caller reads
    // the adjustment from Errors, no event.
    struct Sink : ICvTransducerSetEvents {
        int n = 0;
        void Notify() override { ++n; }
    } sink;
    // The sink is a local passed by address and is destroyed before the set, so it has to be taken
    // off again with Unadvise.
    back->Advise(&sink);
    back->Ranges()->Add(20e6, 1e9)->FactorFiles()->Add(path("cable.tdf"));
    // Range 2 starts at 20 MHz, inside range 1, which stopped at 30 MHz. The update succeeds and
    // shortens range 1; the description gives what was changed, the old value and the new one.
    EXPECT_TRUE(back->UpdateRange(2, 1));
    EXPECT_EQ(back->Ranges()->Item(1)->StopFrequency(), 20e6);
    EXPECT_EQ(back->Errors()->Item(1)->Number(), err::ValueAdjusted);
    EXPECT_EQ(back->Errors()->Item(1)->Description(), "Stop frequency of range 1,30 MHz,20 MHz");
    EXPECT_EQ(sink.n, 0);
    // A factor file gone while a scan asks for factors is reported through Notify.
    back->Errors()->Clear();
    // 100 MHz lies in range 2, whose only factor is this file, so the next lookup has nothing to
    // work with.
    ASSERT_TRUE(QFile::remove(path("cable.tdf")));
    // A failed lookup gives the undefined value instead of throwing; the error item and the single
    // Notify tell why.
    EXPECT_EQ(back->FactorAt(100e6), kUndefinedValue);
    EXPECT_EQ(sink.n, 1);
    EXPECT_EQ(back->Errors()->Item(1)->Number(), err::TransducerFile);
    back->Unadvise(&sink);
    back->Reset();
    back->FactorAt(100e6);
    // The file is still gone and the lookup is made again after Reset, but the sink has been taken
    // off, so its count stays at 1.
    EXPECT_EQ(sink.n, 1);
}

TEST_F(DocFiles, TransducerSetRangeRefusesFilesThatAreNoFactor) {
    auto lim = NewLimitLine();
    lim->Points()->Add(9e3, 10);
    ASSERT_TRUE(lim->Save(path("a.lim")));
    // The header is right but the point lacks its value, so the file exists and is of the right
    // kind yet cannot be read.
    write("broken.tdf", "CorvanaData 1 tdf\npoint 1\nend\n");
    auto set = NewTransducerSet();
    auto files = set->Ranges()->Add(9e3, 30e6)->FactorFiles();
    for (const char* name : {"missing.tdf", "broken.tdf", "a.lim"}) {
        SCOPED_TRACE(name);
        set->Errors()->Clear();
        // Covers a missing file, a damaged one and a file of another kind. Each time Add gives
        // null and leaves the list empty, so callers must check the result before using it.
        EXPECT_EQ(files->Add(path(name)), nullptr);
        EXPECT_EQ(files->Count(), 0);
        ASSERT_GE(set->Errors()->Count(), 1);
        EXPECT_TRUE(set->Errors()->Item(1)->Description().contains(name));
    }
}

TEST_F(DocFiles, TransducerSetWithMissingFactorLoadsAndReportsIt) {
    // The factor is named without a folder. It is looked for beside the set file, which is why the
    // description below holds the full path.
    write("s.tds", "CorvanaData 1 tds\nname \"s\"\nunit \"\"\nbreakmode 0\nrange 9000 30000000 \"gone.tdf\"\nend\n");
    auto set = NewTransducerSet();
    // Load gives True although a factor is missing, so the result alone does not show that the set
    // is usable. Errors names the file, and the full validation fails.
    EXPECT_TRUE(set->Load(path("s.tds")));
    ASSERT_EQ(set->Errors()->Count(), 1);
    EXPECT_EQ(set->Errors()->Item(1)->Number(), err::TransducerFile);
    EXPECT_EQ(set->Errors()->Item(1)->Description(), path("gone.tdf"));
    set->Errors()->Clear();
    EXPECT_FALSE(set->Validate(true));
}

TEST_F(DocFiles, AttachDetachAndDevice) {
    auto doc = NewFrequencyList();
    doc->Attach();
    doc->Attach();
    doc->Detach();
    EXPECT_EQ(doc->AttachCount(), 1);
    doc->Detach();
    doc->Detach();
    // The second of these two calls finds the count already at zero and must not take it below.
    EXPECT_EQ(doc->AttachCount(), 0);
    EXPECT_EQ(doc->DocumentKind(), CvDocumentKind::FrequencyList);
    EXPECT_EQ(NewDocument(CvDocumentKind::TransducerSet)->DocumentKind(), CvDocumentKind::TransducerSet);
}

// The five kinds of bad file, for every document kind.
TEST_F(DocFiles, EveryKindRefusesEveryKindOfBadFile) {
    // One row for each document kind. outOfRange is well formed but holds a value the kind does
    // not allow, while unquoted breaks the form of the record. The makers return different
    // interface pointers, which std::function converts to the common document pointer.
    struct Kind {
        const char* ext;
        std::function<CvPtr<ICvDocument>()> make;
        QByteArray body;   // one valid record
        QByteArray outOfRange;
        QByteArray unquoted;
    } kinds[] = {
        {"pkl", [] { return NewFrequencyList(); }, "point 150000 1\n", "point 150000 6\n", "point 150000 one\n"},
        {"lim", [] { return NewLimitLine(); }, "point 150000 66\n", "point 150000 -1001\n", "title Class B\n"},
        {"tdf", [] { return NewTransducerFactor(); }, "point 150000 0.5\n", "point 2e12 0.5\n", "title LISN\n"},
        {"tds", [] { return NewTransducerSet(); }, "breakmode 1\n", "breakmode 2\n", "name LISN\n"},
        {"set", [] { return NewScanSetup(); }, "triggermode 1\n", "finaltime 1000\n", "teststandard EN 55032\n"},
    };
    for (const auto& k : kinds) {
        // The header names the kind by the file ending, so each maker gets a file of its own kind.
        const QByteArray head = QByteArray("CorvanaData 1 ") + k.ext + "\n";
        const QByteArray bad[] = {
            head + k.body,                                            // truncated
            QByteArray("\x00\x01garbage\xff", 10),                    // garbage
            QByteArray("CorvanaData 7 ") + k.ext + "\n" + k.body + "end\n",   // newer version
            head + k.outOfRange + "end\n",
            head + k.unquoted + "end\n",
        };
        auto doc = k.make();
        const QString name = QString("good.") + k.ext;
        ASSERT_TRUE(doc->Load(write(name, head + k.body + "end\n"))) << k.ext;
        // A second copy of the good file that is never given a bad one. It serves as the reference
        // for what the document should still contain.
        auto ref = k.make();
        ASSERT_TRUE(ref->Load(path(name)));
        for (const auto& content : bad) {
            SCOPED_TRACE(std::string(k.ext) + ": " + content.toStdString());
            doc->Errors()->Clear();
            EXPECT_FALSE(doc->Load(write(QString("bad.") + k.ext, content)));
            ASSERT_EQ(doc->Errors()->Count(), 1);
            EXPECT_TRUE(doc->Errors()->Item(1)->Description().startsWith(path(QString("bad.") + k.ext) + ","));
            EXPECT_EQ(doc->FileName(), QDir(dir.path()).absoluteFilePath(name));
            EXPECT_FALSE(doc->Modified());
            // Unchanged: it saves to the same text as the untouched copy.
            ASSERT_TRUE(doc->Save(path("a.out")));
            ASSERT_TRUE(ref->Save(path("b.out")));
            EXPECT_EQ(read(path("a.out")), read(path("b.out")));
            // Saving to a.out changed the document's file name. Loading the good file again
            // restores it, or the FileName check would fail on the next bad file.
            doc->Load(path(name));
        }
    }
}

TEST(CvFactoryTest, CreatesByClassName) {
    // The cast is not checked at run time, so the class name and the interface must match. The
    // name works with the library prefix, as here, and without it, as for Application.
    auto units = std::static_pointer_cast<ICvUnits>(CreateObject("XCvData.Units"));
    EXPECT_EQ(units->UndefinedValue(), 9E+99);
    auto app = std::static_pointer_cast<ICvApplication>(CreateObject("Application"));
    app->setAppTitle("Corvana");
    app->setAppVersion("1.0.7");
    EXPECT_EQ(app->AppTitle(), "Corvana");
    EXPECT_EQ(app->AppVersion(), "1.0.7");
    auto setup = std::static_pointer_cast<ICvScanSetup>(CreateObject("XCvData.ScanSetup"));
    EXPECT_EQ(setup->DocumentKind(), CvDocumentKind::ScanSetup);
    // An unknown class name throws, so callers do not get a null pointer to test for.
    EXPECT_EQ(errorNumberOf([] { CreateObject("XCvData.Nothing"); }), err::ObjectMissing);
}
