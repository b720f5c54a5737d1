// The template language: scanning, cleaning, parameters, visibility, the
// value formats, the escaping of values and the failures.
#include "ReportFieldEvaluator.h"
#include "ReportTestDoubles.h"

#include <CorvanaError.h>

#include <gtest/gtest.h>

using namespace reports;
using namespace reports::test;
using cvdata::ReportField;

namespace {

// The fixture runs under this locale, so 2.5 prints as "2.5". The German one prints "2,5" and
// shows which formats must keep a decimal point regardless.
const QLocale kEnglish(QLocale::English, QLocale::UnitedKingdom);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Fixture that merges one text at a time and inspects two things: the string that comes out and
// the records the evaluator sent to the source. Requests pile up in source.asked across runs, so a
// test that checks the exact list of names clears it first.
class Evaluate : public ::testing::Test {
protected:
    // The row is what "index=*" turns into. Leaving it out means row 0, not "no index".
    QString run(const QString& text, int32_t row = 0) { return eval.EvaluateField(text, row); }
    // The record of the last request for a name.
    ReportField last(const QString& name) const
    {
        // Searches from the back, because an earlier run, or an earlier placeholder of the same
        // text, may have asked for the same name.
        for (auto it = source.asked.rbegin(); it != source.asked.rend(); ++it)
            if (it->Name == name)
                return *it;
        // Marks the test as failed but does not stop it; the caller goes on comparing against a
        // default record, so more failures may follow this one.
        ADD_FAILURE() << "never asked: " << name.toStdString();
        return {};
    }
    // The failure's text, or "" when the text merged.
    QString failure(const QString& text)
    {
        // The merged text is thrown away here. The number check holds for every failing text:
        // whatever the inner reason, the error that leaves EvaluateField carries msgMergeFailed,
        // and the reason appears only in the description.
        try {
            run(text);
        } catch (const corvana::CorvanaError& e) {
            EXPECT_EQ(e.number(), msgMergeFailed);
            return e.description();
        }
        return {};
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    LocaleScope locale{kEnglish};
    RecordingReport source;
    EchoTexts texts;
    cvdata::CvPtr<cvdata::ICvUnits> units = cvdata::NewUnits();
    // Must stay below source, units and texts: members are initialised in the order of
    // declaration, and this one is built from all three, dereferencing units.
    ReportFieldEvaluator eval{source, *units, texts};
};

} // namespace

TEST_F(Evaluate, ScansPlaceholdersAndLeavesLoneSigns)
{
    // Signs pair from left to right: in "%x% 50%" the first two enclose x, and the third finds no
    // partner and stays. "%%" is a placeholder with an empty name, and a name without a value
    // gives "?". A literal must start right at the sign with its quote, so a blank before it makes
    // a name. "sg_temp" is put back as written, parameters included, which lets a later pass find
    // it again.
    source.values = {{"x", "1"}, {"y", "two"}, {"n", 3}, {"d", 2.5}};
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"a %x% b", "a 1 b"},
        {"%x%%y%", "1two"},
        {"%n% and %d%", "3 and 2.5"},
        {"%%", "?"},
        {"100 %", "100 %"},
        {"%x% 50%", "1 50%"},
        {"%unknown%", "?"},
        {"%\"Hello\"%", "Hello"},
        {"% \"Hello\"%", "?"},
        {"%\"%", "?"},
        {"%sg_temp:unit=cm,width=17% %sg_temp%", "%sg_temp:unit=cm,width=17% %sg_temp%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
    // The empty name and "sg_temp" are asked for like every other name.
    EXPECT_TRUE(source.names().contains(QString()));
    EXPECT_EQ(source.names().count(QStringLiteral("sg_temp")), 2);
}

TEST_F(Evaluate, InsertedValuesFormNoPlaceholders)
{
    // The value of a contains text that looks like a placeholder for b. Were it scanned again, b
    // would be asked twice and "never" would appear inside the brackets.
    source.values = {{"a", "%b% 5% {\\b bold} \\par"}, {"b", "never"}};
    const QString out = run(QStringLiteral("[%a%] %b%"));
    EXPECT_EQ(out, QStringLiteral("[\\'25b\\'25 5\\'25 \\{\\\\b bold\\} \\\\par] never"));
    EXPECT_EQ(source.names(), (QStringList{"a", "b"}));
    // A second pass over the result asks for nothing new.
    source.asked.clear();
    // Every percent sign of the values has become \'25, so the result has no sign left to scan and
    // must come back unchanged.
    EXPECT_EQ(run(out), out);
    EXPECT_TRUE(source.asked.empty());
}

TEST_F(Evaluate, CleansWordProcessorCodes)
{
    const struct {
        const char* body;
        const char* clean;
    } cases[] = {
        {"\\'93Hello\\'94", " \"Hello \""},
        {"\\u8220 Hello\\u8221 ", " \"Hello \""},
        {"\\'93\\u8220 Hello\\'94\\u8221 ", " \"Hello \""},
        {"\\f1\\'93Hello\\'94", "\"Hello \""},
        {"pl_?\\lang1033 level", "pl_level"},
        {"pl_?\\loch\\f1 level", "pl_level"},
        {"{pl_}{\\b level}", "pl_level"},
        {"na\\u252 \\lang1033 me", "na\\u252 me"},
        {"ti_\\par\r\ntext", "ti_text"},
        {"ti_\\par\rtext\rmore", "ti_text"},
        {"x\\b", "x"},
        {"a\r\nb", "ab"},
        {"pl_level:index=*", "pl_level:index=*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportFieldEvaluator::CleanBody(QString::fromUtf8(c.body)), QString::fromUtf8(c.clean)) << c.body;

    // A quote cleaned to a blank and a quote keeps a literal whole, one with
    // a blank before it is a name.
    EXPECT_EQ(run(QStringLiteral("%\\f1\\'93Hello\\'94%")), QStringLiteral("Hello "));
    EXPECT_EQ(run(QStringLiteral("%\\'93Hello\\'94%")), QStringLiteral("?"));
}

TEST_F(Evaluate, ParametersFillTheRecord)
{
    source.values = {{"h", "7.5"}, {"bad", "abc"}};
    // The defaults without parameters: index -1 means that none was given, which differs from row
    // 0.
    run(QStringLiteral("%k%"));
    ReportField r = last("k");
    EXPECT_EQ(r.Index, -1);
    EXPECT_EQ(r.Unit, 1);
    EXPECT_EQ(r.Multiplier, 1.0);
    EXPECT_TRUE(r.Visible);

    run(QStringLiteral("%k:index=*%"), 3);
    EXPECT_EQ(last("k").Index, 3);
    run(QStringLiteral("%k:index=*%"));
    EXPECT_EQ(last("k").Index, 0);
    // Only the first colon ends the name, so a format may contain one. "12.5 cm" is read up to the
    // end of the number, &H10 is hexadecimal for 16, and 2.5 decimals end up as 2.
    run(QStringLiteral("%k:index=2,unit=cm,width=12.5 cm,multiplier=&H10,format=0.0:00,decimals=2.5%"));
    r = last("k");
    EXPECT_EQ(r.Index, 2);
    EXPECT_EQ(r.Unit, 7);
    EXPECT_EQ(r.Width, 12.5);
    EXPECT_EQ(r.Multiplier, 16.0);
    EXPECT_EQ(r.Format, QStringLiteral("0.0:00"));
    EXPECT_EQ(r.Decimals, 2);
    // Keys and units in other capitalisation are ignored; later elements win.
    run(QStringLiteral("%k:Format=0.0,unit=CM,unit=mm,unit=points,other=1%"));
    // "CM" is ignored, "mm" is taken, and then "points" replaces it, which leaves unit 2. "Format"
    // with a capital letter leaves the format empty.
    r = last("k");
    EXPECT_TRUE(r.Format.isEmpty());
    EXPECT_EQ(r.Unit, 2);

    // A height may be a number or a name whose value is looked up. Unlike an index, a height that
    // gives no number does not fail the merge but becomes the undefined value.
    const double undefined = units->UndefinedValue();
    const struct {
        const char* param;
        double height;
    } heights[] = {{"height=5", 5}, {"height=", undefined}, {"height=h", 7.5}, {"height=bad", undefined}};
    for (const auto& c : heights) {
        run(QStringLiteral("%k:") + QString::fromUtf8(c.param) + QStringLiteral("%"));
        EXPECT_EQ(last("k").Height, c.height) << c.param;
    }

    // Decimals belong to their own placeholder.
    run(QStringLiteral("%pl_level:siunit=\"dB\",decimals=2% %pl_level:siunit=\"dB\"%"));
    EXPECT_EQ(source.asked.back().Decimals, 0);
}

TEST_F(Evaluate, GroupsAreEvaluatedFirst)
{
    // A group is replaced by its value before the parameters are split: "width(sep)" turns into
    // "width=9,index=2" and so sets two fields.
    source.values = {{"pl_count", 3}, {"row", 4}, {"sep", "=9,index=2"}};
    run(QStringLiteral("%k:index=(row)%"));
    EXPECT_EQ(last("k").Index, 4);
    // A "," or "=" a group gives changes how the parameters split.
    run(QStringLiteral("%k:width(sep)%"));
    EXPECT_EQ(last("k").Width, 9);
    EXPECT_EQ(last("k").Index, 2);
    // Groups inside groups; parentheses in a name are not evaluated.
    source.values.insert(QStringLiteral("k2"), 5);
    // Worked from the inside out: row gives 4, k2 is asked with index 4 and gives 5, and k is
    // asked with index 5.
    run(QStringLiteral("%k:index=(k2:index=(row))%"));
    EXPECT_EQ(last("k2").Index, 4);
    EXPECT_EQ(last("k").Index, 5);
    EXPECT_NE(failure(QStringLiteral("%k:index=((row))%")), QString());
    // The outer parentheses form the group and the inner ones belong to the name asked for. Its
    // answer is no number, so the merge fails before k itself is asked.
    EXPECT_EQ(source.names().last(), QStringLiteral("(row)"));
    // An unclosed group stays as written.
    run(QStringLiteral("%k:format=(row%"));
    EXPECT_EQ(last("k").Format, QStringLiteral("(row"));
}

TEST_F(Evaluate, VisibilityConditions)
{
    source.values = {{"pl_count", 3}, {"zero", 0}, {"t", "abc"}, {"flag", "True"}, {"k", "shown"}};
    // Numbers compare by value, so 3 equals 3.0. Against a number, text ranks higher: "abc" is
    // greater than 5, and 5 is not at least "abc". Quotes matter: "abd" is a text after "abc",
    // while a bare abd is a name without a value, and the comparison turns out false. A condition
    // with one side empty hides the placeholder.
    const struct {
        const char* condition;
        bool visible;
    } cases[] = {
        {"(pl_count).gt.0", true}, {"(zero).gt.0", false}, {".gt.0", false},   {"0.lt.", false},
        {"a.eq.b.eq.c", true},     {"0", false},            {"1", true},       {"pl_count", true},
        {"zero", false},           {"flag", true},          {"t.gt.5", true},  {"5.ge.t", false},
        {"t.eq.\"abc\"", true},    {"t.ne.\"abc\"", false}, {"t.lt.\"abd\"", true}, {"t.lt.abd", false}, {"missing.gt.0", true},
        {"2.le.2", true},          {"3.ge.4", false},       {"3.ne.4", true},  {"3.eq.3.0", true},
    };
    for (const auto& c : cases) {
        // Without this, a request for k from an earlier visible case would spoil the check of a
        // hidden one.
        source.asked.clear();
        const QString out = run(QStringLiteral("%k:visible=") + QString::fromUtf8(c.condition) + QStringLiteral("%"));
        EXPECT_EQ(out, c.visible ? QStringLiteral("shown") : QString()) << c.condition;
        // A hidden placeholder is not asked for.
        EXPECT_EQ(source.names().contains(QStringLiteral("k")), c.visible) << c.condition;
    }
}

TEST_F(Evaluate, StartFrequencyPrintsWithAPointInEveryLocale)
{
    // 30000000 times 0.000001 is 30, printed with three decimals as "30.000". German must not turn
    // this into "30,000".
    source.values = {{"st_start", 30000000.0}};
    for (const QLocale& l : {kEnglish, kGerman}) {
        LocaleScope scope(l);
        EXPECT_EQ(run(QStringLiteral("%st_start:format=0.000,multiplier=0.000001%")), QStringLiteral("30.000"))
            << l.name().toStdString();
    }
}

TEST_F(Evaluate, FormatsByKey)
{
    const double undefined = units->UndefinedValue();
    // The types differ on purpose of the checks below: the bandwidth is a text and the mode a
    // floating-point number, yet both must reach their code texts as whole numbers, "bw(120000)"
    // and "mode(2)".
    source.values = {{"y_unit", QStringLiteral("dBµV")},
                     {"pl_level", 45.678},
                     {"pl_delta", undefined},
                     {"st_atten", 10},
                     {"st_resbw", "120000"},
                     {"st_preamp", 1},
                     {"st_presel", 0},
                     {"st_mode", 2.0},
                     {"tr_predet", 5},
                     {"tr_findet", 4},
                     {"st_mtime", -1},
                     {"fi_mtime", 0.1},
                     {"ps_peakx", 6.0},
                     {"other", 2.5},
                     {"ok", true}};
    // siunit names a key asked first, then the level is formatted with it.
    const QString level = run(QStringLiteral("%pl_level:siunit=y_unit,decimals=2%"));
    // The expected text comes from the same formatter, so this line checks the arguments passed
    // on; the next one pins the rounding of 45.678 to 45.68.
    EXPECT_EQ(level, ReportFieldEvaluator::ToRtfText(units->FormatValue(45.678, 2, QStringLiteral("dBµV"), true)));
    EXPECT_TRUE(level.contains(QStringLiteral("45.68"))) << level.toStdString();
    const QStringList names = source.names();
    // The unit has to be known before the level can be formatted, hence this order of requests.
    EXPECT_LT(names.indexOf(QStringLiteral("y_unit")), names.indexOf(QStringLiteral("pl_level")));
    // A unit that names no key gives "?" as its text.
    source.asked.clear();
    EXPECT_TRUE(run(QStringLiteral("%pl_level:siunit=Hz%")).contains(u'?'));
    EXPECT_EQ(source.names(), (QStringList{"Hz", "pl_level"}));

    // An undefined level gives an empty text, whereas a limit the source does not know is
    // formatted as zero. A time of -1 prints as "Auto". The unit PCT reaches the formatter as the
    // marker **PCT**, which ProcessFile turns into a percent sign in its final output; a real sign
    // put in here could pair up with another one.
    const struct {
        const char* text;
        QString result;
    } cases[] = {
        {"%pl_delta:format=0.0%", QString()},
        {"%pl_limit:format=0.0%", QStringLiteral("0.0")},
        {"%ps_peakx:format=0.0% dB", QStringLiteral("6.0 dB")},
        {"%st_atten%", QStringLiteral("att(10)")},
        {"%st_resbw%", QStringLiteral("bw(120000)")},
        {"%st_preamp%/%st_presel%/%st_mode%", QStringLiteral("preamp(1)/presel(0)/mode(2)")},
        {"%tr_predet% %tr_findet%", QStringLiteral("det(5) det(4)")},
        {"%st_mtime%", QStringLiteral("Auto")},
        {"%fi_mtime:siunit=\"s\"%", ReportFieldEvaluator::ToRtfText(units->FormatValue(0.1, 0, "s", false))},
        {"%reportdate:format=dd.mm.yyyy%", QStringLiteral("07.03.2026")},
        {"%other%", QStringLiteral("2.5")},
        {"%ok%", QStringLiteral("True")},
        {"%pl_level:siunit=PCT,decimals=1%",
         ReportFieldEvaluator::ToRtfText(units->FormatValue(45.678, 1, QStringLiteral("**PCT**"), true))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.text)), c.result) << c.text;

    // A measurement time in seconds goes through the formatter.
    source.values.insert(QStringLiteral("st_mtime"), 0.001);
    EXPECT_EQ(run(QStringLiteral("%st_mtime%")),
              ReportFieldEvaluator::ToRtfText(units->FormatValue(0.001, 9, QStringLiteral("s"), false)));
    // A decimal comma of the level format becomes a point, other texts stay.
    LocaleScope german(kGerman);
    // The German scope lasts to the end of the test, so a check that expects English output
    // belongs above it.
    EXPECT_EQ(run(QStringLiteral("%ps_peakx:format=0.00%")), QStringLiteral("6.00"));
    EXPECT_EQ(run(QStringLiteral("%other%")), QStringLiteral("2,5"));
}

TEST_F(Evaluate, EscapesValuesForTheDocument)
{
    const struct {
        QString value;
        QString rtf;
    } cases[] = {
        {QStringLiteral("Müller"), QStringLiteral("Müller")},
        {QStringLiteral("5 €"), QStringLiteral("5 \\u8364 ?")},
        {QStringLiteral("αβ"), QStringLiteral("\\u945 ?\\u946 ?")},
        {QString::fromUtf8("\xF0\x9F\x93\x88"), QStringLiteral("\\u-10179 ?\\u-9016 ?")},
        {QStringLiteral("\\"), QStringLiteral("\\\\")},
        {QStringLiteral("{x}"), QStringLiteral("\\{x\\}")},
        {QStringLiteral("50%"), QStringLiteral("50\\'25")},
        {QString(QChar(0x9F)), QStringLiteral("\\u159 ?")},
        {QString(QChar(0xA0)) + QChar(0xFF), QString(QChar(0xA0)) + QChar(0xFF)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportFieldEvaluator::ToRtfText(c.value), c.rtf) << c.value.toStdString();
    // Page markers become page fields.
    source.values = {{"rp_footer_right", QStringLiteral("Sheet #PAGE of #NUMPAGES")}};
    // The braces of the page fields are real groups, although braces from a value are escaped;
    // escaping the finished fields would print them as text.
    EXPECT_EQ(run(QStringLiteral("%rp_footer_right%")),
              QStringLiteral("Sheet {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
                             "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}"));
    // Values used inside parameters stay as they are.
    source.values = {{"u", QStringLiteral("{µ}")}, {"pl_level", 1.0}};
    // The unit reaches the formatter raw and the finished text is escaped once. Escaping the unit
    // as well would double the backslashes before its braces.
    EXPECT_EQ(run(QStringLiteral("%pl_level:siunit=u,decimals=0%")),
              ReportFieldEvaluator::ToRtfText(units->FormatValue(1.0, 0, QStringLiteral("{µ}"), true)));
    // The picture group goes in as it comes.
    source.values = {{"sg_image", QStringLiteral("{\\pict 00ff}")}};
    // Escaped like other values, the braces and the backslash would show the picture's source in
    // the document instead of the picture.
    EXPECT_EQ(run(QStringLiteral("%sg_image:unit=cm%")), QStringLiteral("{\\pict 00ff}"));
}

TEST_F(Evaluate, FailuresNameThePlaceholder)
{
    // A null value is not the same as a missing one: a missing name prints "?", a null fails with
    // msgValueNull.
    source.values = {{"text", "abc"}, {"null", QVariant::fromValue(nullptr)}};
    // A reason of -1 stands for msgValueNotNumber and is replaced in the loop below.
    const struct {
        const char* text;
        int reason;
    } cases[] = {
        {"a %k:index=x% b", msgIndexNotNumber},
        {"%k:visible%", msgParameterWithoutValue},
        {"%k:visible=missing%", msgConditionNotBoolean},
        {"%k:visible=text%", msgConditionNotBoolean},
        {"%st_atten:index=1%", -1},
        {"%pl_level:index=1%", -1},
        {"%k:decimals=99999%", msgValueOutOfRange},
        {"%null%", msgValueNull},
    };
    // Takes the place of the plain lookup: the two names whose formats need a number get a text,
    // and the others are still read from the table.
    source.answer = [&](const ReportField& f) -> QVariant {
        if (f.Name == QLatin1String("st_atten") || f.Name == QLatin1String("pl_level"))
            return QStringLiteral("abc");
        return source.values.value(f.Name);
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString message = failure(text);
        // Cuts out the placeholder from its first to its second sign: in "a %k:index=x% b" they
        // stand at 2 and 12, which gives the 11 characters "%k:index=x%". The message must quote
        // it directly after the merge number, so each text may hold only one placeholder.
        const int a = int(text.indexOf(u'%')), b = int(text.indexOf(u'%', a + 1));
        EXPECT_TRUE(message.startsWith(QStringLiteral("[%1]").arg(msgMergeFailed) + text.mid(a, b - a + 1)))
            << c.text << " gave " << message.toStdString();
        const int reason = c.reason < 0 ? msgValueNotNumber : c.reason;
        EXPECT_TRUE(message.contains(QStringLiteral("[%1]").arg(reason))) << c.text << " gave " << message.toStdString();
    }
    // Nesting without end fails instead of running the stack out.
    QString deep = QStringLiteral("%k:index=");
    // The 200 groups are all closed again below, so the depth is the only thing wrong with the
    // text. The limit has to stay below 200 for this check to work.
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("(k:index=");
    deep += QStringLiteral("1") + QString(200, u')') + QStringLiteral("%");
    EXPECT_TRUE(failure(deep).contains(QStringLiteral("[%1]").arg(msgNestedTooDeeply)));
}
