// One rule for every reader: the measurement and the five other kinds refuse
// bad UTF-8, raw control characters, files over the size limit and texts no
// text box holds alike, and read levels by one rule: beyond +-1000 dB the
// file is refused naming the value, at or above the no-value mark the level
// reads as no value.
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "CvFactory.h"
#include "CvFileRules.h"
#include "DatEdit.h"
#include "ICvFrequencyList.h"
#include "ICvLimitLine.h"
#include "ICvScanSetup.h"
#include "ICvTransducerFactor.h"
#include "ICvTransducerSet.h"
#include "MeasurementFixture.h"

using namespace cvmeas;
using namespace cvmeas::test;

namespace {

struct Loaded {
    bool ok = false;
    int32_t number = 0;
    QString description;
    QString text;    // the kind's text record as read (title, name, test standard)
    double level = 0;   // the level the damaged record holds, as read
};

struct Kind {
    const char* ext;
    QByteArray good;
    // A record holding a text, and one holding a level (empty: the kind has none).
    QByteArray textRecord;
    QByteArray levelRecord;
    std::function<Loaded(const QString&)> load;
};

QByteArray afterHeader(const QByteArray& file, const QByteArray& lines)
{
    const qsizetype at = file.indexOf('\n') + 1;
    return file.left(at) + lines + file.mid(at);
}

// Last in the file, so the record overrides one of its kind before it.
QByteArray beforeEnd(const QByteArray& file, const QByteArray& lines)
{
    const qsizetype at = file.lastIndexOf("end\n");
    return file.left(at) + lines + file.mid(at);
}

QByteArray textOf(qsizetype n) { return QByteArray(n, 'x'); }

} // namespace

class FileRulesTest : public MeasurementTest {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return file;
    }

    template <class Doc, class Text>
    static Kind tableKind(const char* ext, QByteArray good, QByteArray textRecord, QByteArray levelRecord,
                          std::function<CvPtr<Doc>()> make, Text text)
    {
        return {ext, std::move(good), std::move(textRecord), std::move(levelRecord), [make, text](const QString& file) {
                    auto doc = make();
                    Loaded l;
                    l.ok = doc->Load(file);
                    if (!l.ok) {
                        l.number = doc->Errors()->Item(1)->Number();
                        l.description = doc->Errors()->Item(1)->Description();
                        return l;
                    }
                    l.text = text(*doc);
                    if constexpr (requires { doc->Points(); })
                        if (doc->Points()->Count() > 1)
                            l.level = doc->Points()->Item(1)->Value();
                    return l;
                }};
    }

    std::vector<Kind> kinds()
    {
        m->setPlan(radiatedPlan(1e6));
        scan();
        const QByteArray dat = DatCodec::encode(*m);
        Kind measurement{"dat", dat, "teststandard \"%1\"", "peak 1 30100000 %1 0 9e+99 9e+99 0 \"\"",
                         [](const QString& file) {
                             CvMeasurement x;
                             Loaded l;
                             l.ok = x.Load(file);
                             if (!l.ok) {
                                 l.number = x.Errors()->Item(1)->Number();
                                 l.description = x.Errors()->Item(1)->Description();
                                 return l;
                             }
                             l.text = x.plan().testStandard;
                             l.level = x.PeakList()->Item(1)->Value();
                             return l;
                         }};
        return {
            tableKind<ICvLimitLine>("lim", "CorvanaData 1 lim\ntitle \"x\"\nunit \"dBuV\"\ninterpolation 0\npoint 150000 66\nend\n",
                                    "title \"%1\"", "point 100000 %1", [] { return NewLimitLine(); },
                                    [](ICvLimitLine& d) { return d.Title(); }),
            tableKind<ICvTransducerFactor>("tdf", "CorvanaData 1 tdf\ntitle \"x\"\nunit \"\"\ninterpolation 0\npoint 150000 0.5\nend\n",
                                           "title \"%1\"", "point 100000 %1", [] { return NewTransducerFactor(); },
                                           [](ICvTransducerFactor& d) { return d.Title(); }),
            tableKind<ICvTransducerSet>("tds", "CorvanaData 1 tds\nname \"x\"\nbreakmode 1\nend\n", "name \"%1\"", "",
                                        [] { return NewTransducerSet(); }, [](ICvTransducerSet& d) { return d.Name(); }),
            tableKind<ICvScanSetup>("set", "CorvanaData 1 set\ntriggermode 1\nend\n", "teststandard \"%1\"", "",
                                    [] { return NewScanSetup(); }, [](ICvScanSetup& d) { return d.TestStandard(); }),
            tableKind<ICvFrequencyList>("pkl", "CorvanaData 1 pkl\npoint 150000 1\nend\n", "", "",
                                        [] { return NewFrequencyList(); }, [](ICvFrequencyList&) { return QString(); }),
            measurement,
        };
    }
};

// What every kind refuses as a damaged file, and what each still reads: each
// damage worded alike by every reader and named at its line (line 3 here).
TEST_F(FileRulesTest, EveryReaderRefusesTheSameDamages)
{
    struct Damage {
        const char* what;
        QByteArray line;    // put as line 3, after the header and a comment
        int32_t number;     // 0: the file loads
        const char* named;  // the refusal's "what" (a part of it for the size)
    };
    const Damage damages[] = {
        {"bad UTF-8 in a comment", "# Gr\xfc\xdf" "e\n", err::FileFormat, "not UTF-8 text"},
        {"lone continuation byte", "# \x80\n", err::FileFormat, "not UTF-8 text"},
        {"bad UTF-8 in a text", "teststandard \"\xc3\x28\"\n", err::FileFormat, "not UTF-8 text"},
        {"NUL in a text", QByteArray("title \"a\0b\"\n", 12), err::FileFormat, "control character 0"},
        {"raw control character", "# a\x01" "b\n", err::FileFormat, "control character 1"},
        {"form feed line", "\f\n", err::FileFormat, "control character 12"},
        {"delete character", "# \x7f\n", err::FileFormat, "control character 127"},
        {"CR inside a line", "# a\rb\n", err::FileFormat, "control character 13"},
        {"records over the size limit", "# " + textOf(kMaxFileSize) + "\n", err::FileFormat, "larger than"},
        {"CR LF line ends and a UTF-8 comment", "# Gr\xc3\xbc\xc3\x9f" "e\r\n", 0, ""},
    };
    for (const Kind& k : kinds()) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(k.ext) + ": " + d.what);
            const QString file = write(QStringLiteral("damaged.") + k.ext, afterHeader(k.good, "# fine\n" + d.line));
            const Loaded l = k.load(file);
            EXPECT_EQ(l.ok, d.number == 0) << l.description.toStdString();
            EXPECT_EQ(l.number, d.number);
            if (d.number == 0)
                continue;
            if (QByteArrayView(d.named) == "larger than")
                EXPECT_TRUE(l.description.startsWith(file) && l.description.contains(QLatin1String(d.named)))
                    << l.description.toStdString();
            else
                EXPECT_EQ(l.description, file + ",3," + QLatin1String(d.named));
        }
    }
}

// A file of one kind opened as another names the kind it holds as the user
// knows it.
TEST_F(FileRulesTest, AFileOfAnotherKindNamesItsKind)
{
    const std::pair<const char*, const char*> names[] = {
        {"dat", "a measurement"}, {"lim", "a limit line"}, {"set", "a scan setup"},
        {"pkl", "a frequency list"}, {"tdf", "a transducer factor"}, {"tds", "a transducer set"}};
    const std::vector<Kind> all = kinds();
    for (const Kind& k : all) {
        const Kind& other = &k == &all.back() ? all.front() : *(&k + 1);
        SCOPED_TRACE(std::string(other.ext) + " opened as " + k.ext);
        const QString file = write(QStringLiteral("other.") + k.ext, other.good);
        const Loaded l = k.load(file);
        ASSERT_FALSE(l.ok);
        const auto it = std::find_if(std::begin(names), std::end(names),
                                     [&](const auto& n) { return QByteArrayView(n.first) == other.ext; });
        ASSERT_NE(it, std::end(names));
        EXPECT_EQ(l.description, file + ",1,file holds " + QLatin1String(it->second));
    }
}

// A text a one-line box holds is read whole; a longer one refuses the file,
// naming its length, so that no box shortens it and marks the document
// changed.  Raw tabs inside a text are refused as in every other kind.
TEST_F(FileRulesTest, TextsLongerThanABoxHoldsAreRefused)
{
    for (const Kind& k : kinds()) {
        if (k.textRecord.isEmpty())
            continue;
        SCOPED_TRACE(k.ext);
        const auto with = [&](const QByteArray& text) {
            return k.load(write(QStringLiteral("text.") + k.ext,
                                beforeEnd(k.good, QByteArray(k.textRecord).replace("%1", text) + "\n")));
        };
        const Loaded longest = with(textOf(kMaxTextLength));
        ASSERT_TRUE(longest.ok) << longest.description.toStdString();
        EXPECT_EQ(longest.text, QString(textOf(kMaxTextLength)));

        for (qsizetype n : {kMaxTextLength + 1, qsizetype(1) << 20}) {
            const Loaded l = with(textOf(n));
            EXPECT_FALSE(l.ok) << n;
            EXPECT_EQ(l.number, err::FileValueRange);
            EXPECT_TRUE(l.description.contains(QStringLiteral("(%1 characters; at most %2)").arg(n).arg(kMaxTextLength)))
                << l.description.toStdString();
        }
        const Loaded tab = with("a\tb");
        EXPECT_FALSE(tab.ok);
        EXPECT_EQ(tab.number, err::FileFormat);
    }
}

// Levels of every kind that holds them: limit-line points, transducer
// factors, a measurement's peaks (text records) by one rule.
TEST_F(FileRulesTest, LevelsReadByOneRule)
{
    struct Case {
        const char* written;
        bool loads;
        double reads;   // when it loads
    };
    const Case cases[] = {
        {"-1.7976931348623157e308", false, 0},
        {"1.7976931348623157e308", true, kUndefinedValue},
        {"-1000.0000000000001", false, 0},
        {"1001", false, 0},
        {"-1000", true, -1000},
        {"1000", true, 1000},
        {"-0", true, 0},
        {"9e+99", true, kUndefinedValue},
        {"9e+100", true, kUndefinedValue},
        {"-9e+99", false, 0},
        {"1e400", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
    };
    for (const Kind& k : kinds()) {
        if (k.levelRecord.isEmpty())
            continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.ext) + ": " + c.written);
            const QString file = write(QStringLiteral("level.") + k.ext,
                                       afterHeader(k.good, QByteArray(k.levelRecord).replace("%1", c.written) + "\n"));
            const Loaded l = k.load(file);
            ASSERT_EQ(l.ok, c.loads) << l.description.toStdString();
            if (c.loads) {
                EXPECT_EQ(l.level, c.reads);
                continue;
            }
            EXPECT_TRUE(l.description.startsWith(file + QStringLiteral(",2,"))) << l.description.toStdString();
            double v = 0;
            if (filerule::ParseNumber(c.written, &v)) {   // refused as out of range: the value is named
                EXPECT_EQ(l.number, err::FileValueRange);
                EXPECT_TRUE(l.description.contains(filerule::ValueText(v))) << l.description.toStdString();
            } else {
                EXPECT_EQ(l.number, err::FileFormat);
                EXPECT_TRUE(l.description.contains(QLatin1String(c.written))) << l.description.toStdString();
            }
        }
    }
}

// The measurement's bulk data: levels and references by the same rule,
// frequencies from 0 to 1e12 Hz; a level at or above the no-value mark (+inf
// too) reads as the mark.
TEST_F(FileRulesTest, MeasurementColumnsReadByTheLevelRule)
{
    m->setPlan(radiatedPlan(1e6));
    scan();
    m->CopyTraceToReference();
    const QByteArray good = DatCodec::encode(*m);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* column;
        int trace;
        double value;
        bool loads;
        const char* named;
    };
    const Case cases[] = {
        {"level", 2, -1.7976931348623157e308, false, "level of trace 2 at point 6 (-1.7976931348623157e+308)"},
        {"level", 1, nan, false, "level of trace 1 at point 6 (nan)"},
        {"level", 1, -inf, false, "(-inf)"},
        {"level", 1, 1000.5, false, "(1000.5)"},
        {"ref", 3, -2000, false, "reference of trace 3 at point 6 (-2000)"},
        {"freq", 0, -1, false, "frequency at point 6 (-1)"},
        {"freq", 0, 1e13, false, "frequency at point 6 (10000000000000)"},
        {"level", 1, inf, true, ""},
        {"level", 1, 1.7976931348623157e308, true, ""},
        {"level", 1, -0.0, true, ""},
        {"ref", 1, 9e99, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.value));
        const QByteArray bytes = withColumnValue(good, c.column, c.trace, 5, c.value);
        ASSERT_NE(bytes, good);
        const QString file = write(QStringLiteral("column.dat"), bytes);
        CvMeasurement x;
        ASSERT_EQ(x.Load(file), c.loads) << (x.Errors()->Count() ? x.Errors()->Item(1)->Description().toStdString() : "");
        if (!c.loads) {
            EXPECT_EQ(x.Errors()->Item(1)->Number(), err::FileValueRange);
            EXPECT_TRUE(x.Errors()->Item(1)->Description().contains(QLatin1String(c.named)))
                << x.Errors()->Item(1)->Description().toStdString();
            EXPECT_EQ(x.TraceCount(), 0) << "nothing loaded";
            continue;
        }
        const double read = x.ScanData().at(5, c.column == std::string("ref") ? x.TraceCount() + c.trace : c.trace);
        if (c.value >= kUndefinedValue)
            EXPECT_EQ(read, kUndefinedValue);
        else
            EXPECT_TRUE(read == c.value && std::signbit(read) == std::signbit(c.value));
    }
}

// A Y axis the measurement's own member refuses (maximum not above minimum)
// is refused in a file too, and so is a scan setup's, which a measurement
// would take over and could then not read back.
TEST_F(FileRulesTest, MeasurementYAxisNeedsARange)
{
    auto setup = NewScanSetup();
    EXPECT_FALSE(setup->Load(write("flat.set", "CorvanaData 1 set\nymax 50\nymin 50\nend\n")));
    ASSERT_EQ(setup->Errors()->Count(), 1);
    EXPECT_EQ(setup->Errors()->Item(1)->Number(), err::FileValueRange);
    EXPECT_TRUE(setup->Errors()->Item(1)->Description().endsWith(",3,ymin value 1 (50)"))
        << setup->Errors()->Item(1)->Description().toStdString();
    EXPECT_TRUE(NewScanSetup()->Load(write("axis.set", "CorvanaData 1 set\nymax 50\nymin 49.5\nend\n")));

    m->setPlan(radiatedPlan(1e6));
    const QByteArray good = DatCodec::encode(*m);
    const qsizetype at = good.indexOf("yaxis ");
    const QByteArray bad = good.left(at) + "yaxis 0 50 50" + good.mid(good.indexOf('\n', at));
    CvMeasurement x;
    EXPECT_FALSE(x.Load(write("flat.dat", bad)));
    ASSERT_EQ(x.Errors()->Count(), 1);
    EXPECT_EQ(x.Errors()->Item(1)->Number(), err::FileValueRange);
    EXPECT_TRUE(x.Errors()->Item(1)->Description().endsWith("yaxis value 3 (50)"));
}
