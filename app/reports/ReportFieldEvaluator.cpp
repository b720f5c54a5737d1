#include "ReportFieldEvaluator.h"

#include <CorvanaError.h>
#include <modValueText.h>

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <cmath>
#include <limits>

namespace reports {

using cvdata::ReportField;
using modUtility::IsNumeric;
using modUtility::Val;

namespace {

// Names whose value must be a number and is printed by the nkUnit branch of format, with either a
// unit or a number format. A name in both this set and levelKeys would end up as a level, because
// nameKind inserts the levels last.
const QSet<QString>& unitKeys()
{
    static const QSet<QString> keys{QStringLiteral("pl_frequency"), QStringLiteral("ps_margin"),
                                    QStringLiteral("ps_peakx"),     QStringLiteral("da_freq"),
                                    QStringLiteral("da_trac1"),     QStringLiteral("da_trac2"),
                                    QStringLiteral("da_trac3"),     QStringLiteral("st_start"),
                                    QStringLiteral("st_stop"),      QStringLiteral("st_step"),
                                    QStringLiteral("fi_mtime")};
    return keys;
}

// These are formatted like the unit keys, except that FormatValue gets true as its last argument.
const QSet<QString>& levelKeys()
{
    static const QSet<QString> keys{QStringLiteral("pl_level"), QStringLiteral("pl_delta"),
                                    QStringLiteral("pl_limit"), QStringLiteral("pl_refoff")};
    return keys;
}

// How a name's value is formatted.
enum NameKind { nkOther, nkReportDate, nkUnit, nkLevel, nkAtten, nkResBw, nkPreamp, nkPresel, nkMode, nkDetectors,
                nkMeasTime };

// The table is built once, on the first call. The lookup is exact, including case, and a name that
// is not listed gives nkOther, whose value format passes through untouched.
int nameKind(const QString& name)
{
    static const QHash<QString, int> kinds = [] {
        QHash<QString, int> k;
        for (const QString& n : unitKeys())
            k.insert(n, nkUnit);
        for (const QString& n : levelKeys())
            k.insert(n, nkLevel);
        k.insert(QStringLiteral("reportdate"), nkReportDate);
        k.insert(QStringLiteral("st_atten"), nkAtten);
        k.insert(QStringLiteral("st_resbw"), nkResBw);
        k.insert(QStringLiteral("st_preamp"), nkPreamp);
        k.insert(QStringLiteral("st_presel"), nkPresel);
        k.insert(QStringLiteral("st_mode"), nkMode);
        k.insert(QStringLiteral("tr_predet"), nkDetectors);
        k.insert(QStringLiteral("tr_findet"), nkDetectors);
        k.insert(QStringLiteral("st_mtime"), nkMeasTime);
        return k;
    }();
    return kinds.value(name, nkOther);
}

// The nine parameter keys.
enum ParameterKind { pkFormat = 1, pkMultiplier, pkSiUnit, pkDecimals, pkIndex, pkUnit, pkWidth, pkHeight, pkVisible };

// RTF fields that the word processor computes itself; the 1 is the result stored in the document
// until the fields are updated.
const QString kPageField = QStringLiteral("{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}");
const QString kNumPagesField = QStringLiteral("{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}");

// Recognizes a variant that holds an explicit null. An invalid variant, meaning no value at all,
// is a different case: ToNumber gives 0 for it but fails on a null.
bool isNull(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// One side of a comparison: a number or a text.
struct Side {
    // Starts as a number, so the numeric cases in applyParameters set only the value and the text
    // case must clear this flag.
    bool number = true;
    double value = 0;
    QString text;
};

// -1, 0, 1; a number is less than any text and never equal to one.
int compareSides(const Side& a, const Side& b)
{
    // Gives -1, 0 or 1 so that all six operators can be decided from one result. With a number
    // against a text, 5 .lt. abc holds and 5 .eq. abc does not.
    if (a.number && b.number)
        return a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    if (a.number != b.number)
        return a.number ? -1 : 1;
    const int c = QString::compare(a.text, b.text, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The failure of one placeholder, raised inside its evaluation and named
// with the placeholder where it leaves EvaluateField.
bool isNamedFailure(const corvana::CorvanaError& e)
{
    // A failure that already carries this number passes through EvaluateField unchanged, so its
    // message is not wrapped a second time.
    return e.number() == msgMergeFailed;
}

} // namespace

ReportFieldEvaluator::ReportFieldEvaluator(cvdata::ICvReport& source, const cvdata::ICvUnits& units,
                                           const IReportTexts& texts)
    : m_source(source), m_units(units), m_texts(texts)
{
}

// Always throws, which is why ToNumber can end with a call to it and no return value.
void ReportFieldEvaluator::Fail(int32_t id, const QStringList& parameters) const
{
    throw corvana::CorvanaError(id, m_texts.Message(id, parameters), QStringLiteral("frmReport.EvaluateField"));
}

// Pairs percent signs from left to right. In "a%x%b" the signs are at 1 and 3, the body is "x",
// and the search goes on at 4. The output is never searched again, so a value cannot start a new
// placeholder in this pass.
QString ReportFieldEvaluator::EvaluateField(const QString& text, int32_t rowIndex)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype p = 0;
    for (;;) {
        const qsizetype a = text.indexOf(u'%', p);
        if (a < 0)
            break;
        // A percent sign without a partner ends the search, and the text from p onward is copied
        // as it stands.
        const qsizetype b = text.indexOf(u'%', a + 1);
        if (b < 0)
            break;
        const QString body = text.mid(a + 1, b - a - 1);
        Result r;
        bool keep = false;
        try {
            // Depth 0 marks the placeholder itself; only at this level can a body ask to be kept
            // as written.
            r = evaluateBody(body, rowIndex, 0);
            keep = r.keep;
        } catch (const corvana::CorvanaError& e) {
            if (isNamedFailure(e))
                throw;
            throw corvana::CorvanaError(msgMergeFailed,
                                        m_texts.Message(msgMergeFailed, {text.mid(a, b - a + 1), e.description()}),
                                        QStringLiteral("frmReport.EvaluateField"));
        } catch (const std::exception& e) {
            throw corvana::CorvanaError(
                msgMergeFailed,
                m_texts.Message(msgMergeFailed, {text.mid(a, b - a + 1), QString::fromLocal8Bit(e.what())}),
                QStringLiteral("frmReport.EvaluateField"));
        }
        out.append(QStringView(text).mid(p, a - p));
        if (keep) {
            out.append(QStringView(text).mid(a, b - a + 1));
        } else {
            // A picture's text goes in raw, because escaping would double its backslashes and turn
            // its RTF codes into visible text.
            out.append(r.picture ? r.text : ToDocumentText(r.text));
        }
        p = b + 1;
    }
    out.append(QStringView(text).mid(p));
    return out;
}

// Encodes a value so that RTF shows it literally. The percent sign becomes \'25, so a later
// EvaluateField over the result does not take it for a delimiter.
QString ReportFieldEvaluator::ToRtfText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'{': out += QLatin1String("\\{"); continue;
        case u'}': out += QLatin1String("\\}"); continue;
        case u'%': out += QLatin1String("\\'25"); continue;
        default: break;
        }
        // ASCII and 0xA0 to 0xFF stay single characters. The range 0x80 to 0x9F is escaped because
        // Windows-1252 assigns other characters to those bytes than Unicode does.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += c;
        } else {
            out += QLatin1String("\\u");
            out += QString::number(int16_t(u));
            out += QLatin1String(" ?");
        }
    }
    return out;
}

// Encodes a final value and turns the markers #PAGE and #NUMPAGES in it into live page fields.
QString ReportFieldEvaluator::ToDocumentText(const QString& value)
{
    bool plain = true;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // This test must cover every character that ToRtfText changes, plus the # of the page
        // markers; one left out here would reach the document unescaped whenever the rest of the
        // value is plain.
        if (u == u'\\' || u == u'{' || u == u'}' || u == u'%' || u == u'#' || (u >= 0x80 && u < 0xA0) || u > 0xFF) {
            plain = false;
            break;
        }
    }
    if (plain)
        return value;
    // Escaping has to come before the fields are inserted, otherwise their own braces and
    // backslashes would be escaped too.
    QString out = ToRtfText(value);
    if (out.contains(u'#')) {
        out.replace(QLatin1String("#NUMPAGES"), kNumPagesField);
        out.replace(QLatin1String("#PAGE"), kPageField);
    }
    return out;
}

// Strips the RTF codes that formatting has put inside a placeholder, leaving the name and
// parameters as typed. Typographic double quotes become plain ones, so that evaluateBody can
// recognize a quoted literal.
QString ReportFieldEvaluator::CleanBody(const QString& input)
{
    // The leading space protects the quote from the splitting below, which drops a control word up
    // to its first space: \f1\'93abc becomes \f1 "abc and then "abc.
    static const QString q = QStringLiteral(" \"");
    bool plain = true;
    for (const QChar c : input)
        if (c == u'\\' || c == u'{' || c == u'}' || c == u'?' || c == u'\r' || c == u'\n') {
            plain = false;
            break;
        }
    if (plain)
        return input; // typed without codes: nothing to clean
    QString body = input;
    const bool hex = body.contains(QLatin1String("\\'93")) || body.contains(QLatin1String("\\'94"));
    const bool uni = body.contains(QLatin1String("\\u8220 ")) || body.contains(QLatin1String("\\u8221 "));
    // When both forms occur, the hex codes are taken as the fallbacks of the Unicode ones, so only
    // the hex codes become quotes. Replacing both would give two quotes for one character.
    if (hex) {
        body.replace(QLatin1String("\\'93"), q);
        body.replace(QLatin1String("\\'94"), q);
        if (uni) {
            body.remove(QLatin1String("\\u8220 "));
            body.remove(QLatin1String("\\u8221 "));
        }
    } else {
        body.replace(QLatin1String("\\u8220 "), q);
        body.replace(QLatin1String("\\u8221 "), q);
    }
    body.replace(QLatin1String("?\\lang"), QLatin1String("\\lang"));
    body.replace(QLatin1String("?\\loch"), QLatin1String("\\loch"));
    body.remove(u'{');
    body.remove(u'}');

    const QStringList pieces = body.split(u'\\');
    // Text before the first backslash belongs to no control word and is kept whole.
    QString out = pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        QString kept;
        if (piece.startsWith(u'u') && piece.endsWith(u' ')) {
            kept = u'\\' + piece;
        } else if (piece.contains(u' ')) {
            // A space ends a control word, so "b Name" leaves "Name".
            kept = piece.mid(piece.indexOf(u' ') + 1);
        } else {
            bool done = false;
            // Without a space, a line break can end the control word: "par", a break and "abc"
            // leave "abc", up to the next break if there is one. The two-character break is tried
            // first, or its line feed would stay in the text. A bare control word leaves nothing.
            for (const QString& brk : {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n")}) {
                const qsizetype first = piece.indexOf(brk);
                if (first < 0)
                    continue;
                const qsizetype from = first + brk.size();
                const qsizetype next = piece.indexOf(brk, from);
                kept = piece.mid(from, next < 0 ? -1 : next - from);
                done = true;
                break;
            }
            if (!done)
                kept.clear();
        }
        qsizetype lead = 0;
        while (lead < kept.size() && kept.at(lead) == u' ')
            ++lead;
        out += QStringView(kept).mid(lead);
    }
    out.remove(QLatin1String("\r\n"));
    return out;
}

// Converts a value for calculation, naming the key in any failure. No value counts as 0, true as
// -1, and a text must be numeric; other types, such as dates, fail.
double ReportFieldEvaluator::ToNumber(const QVariant& value, const QString& key) const
{
    if (!value.isValid())
        return 0;
    if (isNull(value))
        Fail(msgValueNull, {key});
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toDouble();
    case QMetaType::QString: {
        double v = 0;
        if (IsNumeric(value.toString(), &v))
            return v;
        break;
    }
    default:
        break;
    }
    Fail(msgValueNotNumber, {ToText(value), key});
}

int32_t ReportFieldEvaluator::ToLong(const QVariant& value, const QString& key) const
{
    // Rounds before the range check, halves going to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. The check is written as a negation so that NaN, which fails every comparison, is rejected
    // before the cast.
    const double v = modUtility::RoundHalfEven(ToNumber(value, key));
    if (!(v >= double(std::numeric_limits<int32_t>::min()) && v <= double(std::numeric_limits<int32_t>::max())))
        Fail(msgValueOutOfRange, {ToText(value), key});
    return int32_t(v);
}

// No value counts as false and a null fails. A text is judged by BooleanOfText, not by ToNumber,
// while the other types are true when their number is not 0.
bool ReportFieldEvaluator::ToBoolean(const QVariant& value, const QString& key) const
{
    if (!value.isValid())
        return false;
    if (isNull(value))
        Fail(msgValueNull, {key});
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const bool b = modUtility::BooleanOfText(value.toString(), &ok);
        if (!ok)
            Fail(msgConditionNotBoolean, {key, value.toString()});
        return b;
    }
    return ToNumber(value, key) != 0;
}

// Gives an empty text for both a missing and a null value, so a caller that must tell them apart
// has to test first, as evaluateBody does.
QString ReportFieldEvaluator::ToText(const QVariant& value)
{
    if (!value.isValid() || isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return modUtility::GeneralNumber(value.toDouble());
    case QMetaType::QDate:
        // A pure date is given midnight as its time because FormatDateTime takes a date with a
        // time.
        return modUtility::FormatDateTime(QDateTime(value.toDate(), QTime(0, 0)), {});
    case QMetaType::QDateTime:
        return modUtility::FormatDateTime(value.toDateTime(), {});
    default:
        return value.toString();
    }
}

// Evaluates one body to unescaped text: parse it, apply the parameters, ask the source, format the
// answer. The depth limit stops values whose parameters refer to each other without end.
ReportFieldEvaluator::Result ReportFieldEvaluator::evaluateBody(const QString& rawBody, int32_t rowIndex, int depth)
{
    if (depth > kMaxDepth)
        Fail(msgNestedTooDeeply, {});
    // Held while parameters evaluate other bodies, which may renew the cache.
    const std::shared_ptr<const Parsed> parsed = parse(rawBody);
    ReportField field;
    field.Name = parsed->name;
    // Groups depend on the row and the source, so they are evaluated anew each time and the
    // parameters split afterwards. A comma or equals sign in a group's value therefore acts as a
    // separator. Without groups the split elements come from the cache.
    if (parsed->groups) {
        const QString parameters = replaceGroups(parsed->parameters, rowIndex, depth);
        applyParameters(field, splitElements(parameters), rowIndex, depth);
    } else if (!parsed->elements.empty()) {
        applyParameters(field, parsed->elements, rowIndex, depth);
    }
    const QString name = field.Name;
    Result r;
    // "sg_temp" is asked for like any other name and then left as written.
    r.keep = depth == 0 && name == QLatin1String("sg_temp");
    // A hidden field gives empty text and the source is not asked for it, although evaluating its
    // parameters may already have asked for others.
    if (!field.Visible)
        return r;
    QVariant v = m_source.Value(field);
    if (r.keep)
        return r;
    v = format(field, v, parsed->kind);
    // Only names of kind nkOther can get here without a value, since the other kinds turn it into
    // 0 or a text. A name in quotes is then its own value, so "abc" prints abc; the length test
    // keeps a single quote from counting as both ends. Any other unknown name prints a question
    // mark.
    if (!v.isValid()) {
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            r.text = name.mid(1, name.size() - 2);
        else
            r.text = QStringLiteral("?");
    } else {
        if (isNull(v))
            Fail(msgValueNull, {name});
        r.text = ToText(v);
    }
    r.picture = name == QLatin1String("sg_image");
    return r;
}

// Used for values inside parameters. The text stays free of RTF escapes, so it can be tested as a
// number or compared.
QString ReportFieldEvaluator::evaluatePlain(const QString& body, int32_t rowIndex, int depth)
{
    return evaluateBody(body, rowIndex, depth).text;
}

// Replaces each outermost parenthesized group with its value. In "index=(a:index=(b))" the depth
// count skips the inner pair, "a:index=(b)" is evaluated one level deeper, and that call resolves
// (b) itself. A closing parenthesis outside a group is copied.
QString ReportFieldEvaluator::replaceGroups(const QString& parameters, int32_t rowIndex, int depth)
{
    if (!parameters.contains(u'('))
        return parameters;
    QString out;
    int open = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const QChar c = parameters.at(i);
        if (open == 0) {
            if (c == u'(') {
                open = 1;
                start = i;
            } else {
                out += c;
            }
        } else if (c == u'(') {
            ++open;
        } else if (c == u')' && --open == 0) {
            out += evaluatePlain(parameters.mid(start + 1, i - start - 1), rowIndex, depth + 1);
        }
    }
    if (open > 0)
        out += QStringView(parameters).mid(start); // an unclosed group stays as written
    return out;
}

// Returns the parsed form of a body, cached under its raw text so that a placeholder repeated for
// many rows is cleaned and split once. Callers share ownership, so their copy outlives a clearing
// of the cache.
std::shared_ptr<const ReportFieldEvaluator::Parsed> ReportFieldEvaluator::parse(const QString& body)
{
    auto it = m_parsed.constFind(body);
    if (it != m_parsed.constEnd())
        return *it;
    // Tested before the insert, so the cache holds at most 4097 entries before it is emptied as a
    // whole.
    if (m_parsed.size() > 4096)
        m_parsed.clear();
    auto made = std::make_shared<Parsed>();
    Parsed& p = *made;
    const QString clean = CleanBody(body);
    const qsizetype colon = clean.indexOf(u':');
    // Only the first colon separates the name; later ones belong to the parameters.
    p.name = colon < 0 ? clean : clean.left(colon);
    p.kind = nameKind(p.name);
    if (colon >= 0) {
        p.parameters = clean.mid(colon + 1);
        p.groups = p.parameters.contains(u'(');
        if (!p.groups)
            p.elements = splitElements(p.parameters);
    }
    m_parsed.insert(body, made);
    return made;
}

// Splits at commas, so a value cannot contain one. Keys must match exactly, and unknown ones are
// dropped without an error.
std::vector<ReportFieldEvaluator::Element> ReportFieldEvaluator::splitElements(const QString& parameters)
{
    static const QHash<QString, int> known{{QStringLiteral("format"), pkFormat},   {QStringLiteral("multiplier"), pkMultiplier},
                                           {QStringLiteral("siunit"), pkSiUnit},   {QStringLiteral("decimals"), pkDecimals},
                                           {QStringLiteral("index"), pkIndex},     {QStringLiteral("unit"), pkUnit},
                                           {QStringLiteral("width"), pkWidth},     {QStringLiteral("height"), pkHeight},
                                           {QStringLiteral("visible"), pkVisible}};
    std::vector<Element> out;
    for (const QStringView element : QStringView(parameters).split(u',')) {
        const qsizetype eq = element.indexOf(u'=');
        const QString key = (eq < 0 ? element : element.left(eq)).toString();
        if (!known.contains(key))
            continue;
        Element e;
        e.kind = known.value(key);
        e.key = key;
        // Tells "index" from "index=". The first is reported by applyParameters rather than here,
        // so parsing itself does not fail on it.
        e.hasValue = eq >= 0;
        if (eq >= 0) {
            // The value ends at a second "=".
            const QStringView rest = element.mid(eq + 1);
            const qsizetype eq2 = rest.indexOf(u'=');
            e.value = (eq2 < 0 ? rest : rest.left(eq2)).toString();
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Sets the field from its elements in written order, so a repeated key overrides the earlier one.
// A value ends at its second equals sign, so a name that needs parameters of its own must stand in
// a group; replaceGroups has then already evaluated it with the current row.
void ReportFieldEvaluator::applyParameters(ReportField& field, const std::vector<Element>& elements, int32_t rowIndex,
                                           int depth)
{
    for (const Element& element : elements) {
        const QString& key = element.key;
        if (!element.hasValue)
            Fail(msgParameterWithoutValue, {key});
        const QString& value = element.value;
        if (element.kind == pkFormat) {
            field.Format = value;
        } else if (element.kind == pkMultiplier) {
            field.Multiplier = Val(value);
        } else if (element.kind == pkSiUnit) {
            // PCT is passed on as a fixed marker; any other text is a name whose value is the
            // unit.
            field.SiUnit = value == QLatin1String("PCT") ? QStringLiteral("**PCT**")
                                                          : evaluatePlain(value, 0, depth + 1);
        } else if (element.kind == pkDecimals) {
            const double d = modUtility::RoundHalfEven(Val(value));
            if (d < std::numeric_limits<int16_t>::min() || d > std::numeric_limits<int16_t>::max())
                Fail(msgValueOutOfRange, {value, key});
            field.Decimals = int16_t(d);
        } else if (element.kind == pkIndex) {
            // The asterisk stands for the row being merged; otherwise the index must be a number,
            // which ToLong rounds and checks.
            if (value == QLatin1String("*")) {
                field.Index = rowIndex;
            } else {
                double v = 0;
                if (!IsNumeric(value, &v))
                    Fail(msgIndexNotNumber, {value});
                field.Index = ToLong(QVariant(v), key);
            }
        } else if (element.kind == pkUnit) {
            static const std::pair<const char*, int32_t> units[] = {{"cm", 7},     {"mm", 6},    {"inches", 5},
                                                                    {"pixels", 3}, {"twips", 1}, {"points", 2}};
            // An unknown unit name leaves the field's unit as it was.
            for (const auto& [unitName, code] : units)
                if (value == QLatin1String(unitName))
                    field.Unit = code;
        } else if (element.kind == pkWidth) {
            field.Width = Val(value);
        } else if (element.kind == pkHeight) {
            // A number is used directly, an empty value means undefined, and anything else is a
            // name to evaluate, whose result counts as undefined unless it is numeric.
            if (IsNumeric(value)) {
                field.Height = Val(value);
            } else if (value.isEmpty()) {
                field.Height = m_units.UndefinedValue();
            } else {
                const QString r = evaluatePlain(value, 0, depth + 1);
                field.Height = IsNumeric(r) ? Val(r) : m_units.UndefinedValue();
            }
        } else if (element.kind == pkVisible) {
            static const char* const operators[] = {".eq.", ".ne.", ".gt.", ".ge.", ".lt.", ".le."};
            QString op;
            // The operator is chosen by its order in the list, not by its position in the text,
            // and the text is then split at every occurrence of it.
            for (const char* o : operators)
                if (value.contains(QLatin1String(o))) {
                    op = QLatin1String(o);
                    break;
                }
            const QStringList sides = op.isEmpty() ? QStringList{value} : value.split(op);
            // With no operator the whole text is the condition. For "x.gt.5" where x gives 7, the
            // sides are 7 and 5, the comparison gives 1 and the field is visible.
            if (sides.size() == 1) {
                field.Visible = condition(value, depth);
            } else if (sides.size() == 2) {
                const double undefined = m_units.UndefinedValue();
                Side s[2];
                for (int i = 0; i < 2; ++i) {
                    const QString& t = sides.at(i);
                    if (IsNumeric(t)) {
                        s[i].value = Val(t);
                    } else if (t.isEmpty()) {
                        s[i].value = undefined;
                    } else {
                        // The side is a name; its result is compared as a number if it is numeric
                        // and as case-sensitive text if not.
                        const QString r = evaluatePlain(t, 0, depth + 1);
                        if (IsNumeric(r)) {
                            s[i].value = Val(r);
                        } else {
                            s[i].number = false;
                            s[i].text = r;
                        }
                    }
                }
                // An undefined or empty side hides the field whatever the operator, even with
                // .ne., so this must be decided before the comparison.
                if ((s[0].number && s[0].value == undefined) || (s[1].number && s[1].value == undefined)) {
                    field.Visible = false;
                } else {
                    const int c = compareSides(s[0], s[1]);
                    if (op == QLatin1String(".eq."))
                        field.Visible = c == 0;
                    else if (op == QLatin1String(".ne."))
                        field.Visible = c != 0;
                    else if (op == QLatin1String(".gt."))
                        field.Visible = c > 0;
                    else if (op == QLatin1String(".ge."))
                        field.Visible = c >= 0;
                    else if (op == QLatin1String(".lt."))
                        field.Visible = c < 0;
                    else
                        field.Visible = c <= 0;
                }
            }
            // Three or more sides: the condition is ignored.
        }
    }
}

// Decides a condition without an operator. A number is true unless it is 0; otherwise the text is
// evaluated as a name and its result must be a number or a text that BooleanOfText accepts.
bool ReportFieldEvaluator::condition(const QString& text, int depth)
{
    double v = 0;
    if (IsNumeric(text))
        return Val(text) != 0;
    const QString r = evaluatePlain(text, 0, depth + 1);
    if (IsNumeric(r, &v))
        return Val(r) != 0;
    bool ok = false;
    const bool b = modUtility::BooleanOfText(r, &ok);
    if (!ok)
        Fail(msgConditionNotBoolean, {text, r});
    return b;
}

// Turns the source's answer into display text according to the kind found by parse. Conversion
// failures carry the field's name as the key.
QVariant ReportFieldEvaluator::format(const ReportField& field, const QVariant& value, int kind) const
{
    const QString& name = field.Name;
    switch (kind) {
    case nkReportDate:
        // The source's answer is ignored here; the date comes from the texts object.
        return modUtility::FormatDateTime(QDateTime(m_texts.Today(), QTime(0, 0)), field.Format);
    case nkUnit:
    case nkLevel: {
        const double x = ToNumber(value, name);
        QString s;
        // A unit takes precedence, and the multiplier and format are then not used. The undefined
        // value is compared before multiplying, since a scaled one would no longer match.
        if (!field.SiUnit.isEmpty())
            s = m_units.FormatValue(x, int32_t(field.Decimals), field.SiUnit, kind == nkLevel);
        else if (x == m_units.UndefinedValue())
            s = QLatin1String("");
        else
            s = modUtility::FormatNumber(x * field.Multiplier, field.Format);
        // Applies to every comma, so a grouping comma becomes a point as well as a decimal one.
        s.replace(u',', u'.');
        return s;
    }
    case nkAtten:
        return m_texts.AttenuationText(ToNumber(value, name));
    case nkResBw:
        return m_texts.BandwidthText(ToNumber(value, name));
    case nkPreamp:
        return m_texts.PreampText(ToLong(value, name));
    case nkPresel:
        return m_texts.PreselectorText(ToLong(value, name));
    case nkMode:
        return m_texts.StepModeText(ToLong(value, name));
    case nkDetectors:
        return m_texts.DetectorsText(ToLong(value, name));
    case nkMeasTime: {
        const double x = ToNumber(value, name);
        // A time of -1 stands for automatic; others are formatted in seconds with 9 as the
        // decimals argument.
        if (x == -1)
            return m_texts.AutoMeasTimeText();
        return m_units.FormatValue(x, 9, QStringLiteral("s"), false);
    }
    default:
        // Passed on unchanged, so evaluateBody can still tell a missing value from a null.
        return value;
    }
}

} // namespace reports
