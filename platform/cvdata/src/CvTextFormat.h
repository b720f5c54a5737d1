#pragma once
// The component's document file format (see FILEFORMAT.md): a versioned,
// line-based UTF-8 text.  The reader checks everything and reports the first
// problem with its line; it never reads past a problem.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "CvFileRules.h"
#include "CvTypes.h"

namespace cvdata::detail {

inline constexpr int kFormatVersion = 1;
// The bounds every reader keeps (kMaxFileSize, kMaxRecords, kMaxValues,
// kMaxTextLength, the level rule) are in CvFileRules.h.

struct CvToken {
    bool isText = false;
    QString text;       // text argument
    double number = 0;  // number argument
};

struct CvRecord {
    QString keyword;
    int line = 0;
    std::vector<CvToken> args;

    // Typed access; each throws CvFileProblem naming this line.
    void expectCount(size_t n) const;
    void expectAtLeast(size_t n) const;
    double number(size_t i) const;                       // finite number
    double number(size_t i, double min, double max) const;  // or the no-value mark
    double level(size_t i) const;   // the level rule of CvFileRules.h
    [[noreturn]] void refuse(size_t i) const;   // value i out of range, named
    int32_t integer(size_t i, int64_t min, int64_t max) const;
    QString text(size_t i) const;
};

struct CvParsed {
    int version = 0;
    QString kind;
    std::vector<CvRecord> records;
};

// A problem found in a file: an error number, the line (0 = whole file) and
// what is wrong, in plain words without commas.
struct CvFileProblem {
    int32_t number;
    int line;
    QString what;
};

// Parses a whole file; throws CvFileProblem.
CvParsed ParseCvText(const QByteArray& bytes, const QString& expectedKind);

// Builds a file: header, records, end line.
class CvTextWriter {
public:
    explicit CvTextWriter(const QString& kind);
    CvTextWriter& record(const QString& keyword);
    CvTextWriter& num(double v);
    CvTextWriter& integer(int64_t v);
    CvTextWriter& text(const QString& s);
    CvTextWriter& comment(const QString& s);
    QByteArray finish();

private:
    void endLine();
    QString m_out;
    QString m_line;
};

// A description piece: commas would split it, so they become U+201A.
QString Piece(const QString& s);

// Path stored in a file: relative to the document's folder when it lies at or
// below it, else absolute.  Resolving reverses that.
QString StorePath(const QString& path, const QString& baseDir);
QString ResolvePath(const QString& stored, const QString& baseDir);

} // namespace cvdata::detail
