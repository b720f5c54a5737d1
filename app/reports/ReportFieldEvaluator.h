#pragma once
// The report template language: placeholders between per cent signs, their
// cleaning of word-processor codes, parameters, visibility conditions and
// nested placeholders, the value asked of the data source and its format.
//
// Texts are RTF held one character per byte (QString::fromLatin1 of the
// bytes).  A value enters the document once, through ToDocumentText: "\",
// "{", "}" and "%" are escaped there (so no value can add RTF or form a
// placeholder that a later pass would evaluate), characters outside
// Windows-1252's shared range become Unicode escapes, and "#PAGE" and
// "#NUMPAGES" become page fields.  Values used inside parameters stay plain.
//
// Every failure throws corvana::CorvanaError; one from a placeholder names it
// (number msgMergeFailed).
#include "IReportTexts.h"

#include <ICvReport.h>
#include <ICvUnits.h>

#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>
#include <cstdint>
#include <memory>

namespace reports {

class ReportFieldEvaluator {
public:
    ReportFieldEvaluator(cvdata::ICvReport& source, const cvdata::ICvUnits& units, const IReportTexts& texts);

    // Replaces every placeholder of `text`; rowIndex is the row of the block
    // being expanded (1, 2 ...) or 0 outside blocks.  Placeholders named
    // "sg_temp" are asked for and stay as written.  Inserted values are not
    // scanned again.
    QString EvaluateField(const QString& text, int32_t rowIndex);

    // A value as RTF text (Windows-1252 document): "\", "{", "}" escaped,
    // "%" as "\'25", U+0000-U+007F and U+00A0-U+00FF copied, every other
    // UTF-16 unit as "\u<signed 16-bit>" followed by " ?".
    static QString ToRtfText(const QString& text);
    // ToRtfText, then "#PAGE" and "#NUMPAGES" as PAGE and NUMPAGES fields.
    static QString ToDocumentText(const QString& value);

    // A placeholder body cleaned of typographic quotes, braces and the control
    // words a word processor scatters into typed text.
    static QString CleanBody(const QString& body);

    // Conversions of a data-source value as the merge needs them; Empty is
    // 0 / false; a value that cannot be converted throws (key names the
    // field in the message).
    double ToNumber(const QVariant& value, const QString& key) const;
    int32_t ToLong(const QVariant& value, const QString& key) const;
    bool ToBoolean(const QVariant& value, const QString& key) const;
    // The value as text (numbers and dates in the system format).
    static QString ToText(const QVariant& value);

    // Nested placeholders and blocks deeper than this fail the merge.
    static constexpr int kMaxDepth = 64;
    // Block rows that would make the text longer than this fail the merge
    // (nested blocks multiply their rows).
    static constexpr qsizetype kMaxTextLength = qsizetype(1) << 27;

    // Throws the failure of a reason text id with its parameters.
    [[noreturn]] void Fail(int32_t id, const QStringList& parameters) const;
    // The text of a reason.
    QString Message(int32_t id, const QStringList& parameters) const { return m_texts.Message(id, parameters); }

private:
    struct Result {
        QString text;
        bool picture = false; // "sg_image": inserted as it comes
        bool keep = false;    // "sg_temp": the placeholder stays as written
    };
    // A placeholder body split into name and parameter elements; block rows
    // evaluate the same bodies over and over, so this is kept per body.
    struct Element {
        int kind = 0; // which of the nine keys
        QString key;
        QString value;
        bool hasValue = false;
    };
    struct Parsed {
        QString name;
        int kind = 0;                  // how the name's value is formatted
        QString parameters;            // as written, groups unevaluated
        bool groups = false;           // parameters hold "(": split after each evaluation
        std::vector<Element> elements; // the known keys, in order (when no groups)
    };
    std::shared_ptr<const Parsed> parse(const QString& body);
    static std::vector<Element> splitElements(const QString& parameters);

    Result evaluateBody(const QString& body, int32_t rowIndex, int depth);
    QString evaluatePlain(const QString& body, int32_t rowIndex, int depth);
    QString replaceGroups(const QString& parameters, int32_t rowIndex, int depth);
    void applyParameters(cvdata::ReportField& field, const std::vector<Element>& elements, int32_t rowIndex,
                         int depth);
    bool condition(const QString& text, int depth);
    QVariant format(const cvdata::ReportField& field, const QVariant& value, int kind) const;

    cvdata::ICvReport& m_source;
    const cvdata::ICvUnits& m_units;
    const IReportTexts& m_texts;
    QHash<QString, std::shared_ptr<const Parsed>> m_parsed;
};

} // namespace reports
