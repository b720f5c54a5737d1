#pragma once
// The template merge: word-processor merge fields become placeholders,
// repeated blocks are expanded, the placeholders are evaluated in two passes
// around the automatic height of the scan-graph picture.  The text is the
// template's RTF, one character per byte.
//
// Every failure throws corvana::CorvanaError naming the placeholder and the
// reason; nothing half-merged is handed back.
#include "ReportFieldEvaluator.h"

#include <QByteArray>
#include <QString>

namespace reports {

// The laid-out document the merge asks where the picture placeholder stands.
class IReportLayout {
public:
    virtual ~IReportLayout() = default;
    // Replaces the document by these RTF bytes and lays it out on pages.
    virtual void loadRtf(const QByteArray& rtf) = 0;
    // Character position of the first occurrence of text, or -1.
    virtual int find(const QString& text) const = 0;
    // Vertical place of the line holding a position, in twips from the top
    // edge of its page.
    virtual int yTwipsOf(int position) const = 0;
    virtual int pageHeightTwips() const = 0;
    virtual int topMarginTwips() const = 0;
    virtual int bottomMarginTwips() const = 0;
    // Width between the left and right margins; 0 when not known.
    virtual int textWidthTwips() const { return 0; }
};

class ReportTemplateMerge {
public:
    ReportTemplateMerge(ReportFieldEvaluator& fields, cvdata::ICvReport& source);

    // The whole merge of a template; the layout ends holding the first-pass
    // document, the result is the merged RTF.
    QByteArray ProcessFile(const QByteArray& templateRtf, IReportLayout& layout);

    // Each merge field group whose instruction names a placeholder becomes
    // that placeholder (a blank before it); one without "%" vanishes.
    QString ProcessMergeFields(const QString& text);
    // Expands every "%block:count=key%" ... "%blockend%" block.
    QString ProcessBlocks(const QString& text);

    // The group opened by "{" + key at or after position (from 1): position
    // becomes its opening brace (0 when there is none), length its length
    // through the matching "}"; found false when the text ends first.
    // Every picture group of the text that would be wider than `width`
    // twips is given a goal size that fits it, its proportions kept.
    static QString FitPicturesToWidth(const QString& text, int width);

    static void FindRtfGroup(const QString& text, const QString& key, qsizetype& position, qsizetype& length,
                             bool& found);

    // The automatic picture height in cm, from the picture's place on its
    // page and the page geometry (twips).
    static double AutomaticGraphHeight(int yTwips, int pageHeight, int topMargin, int bottomMargin,
                                       bool peakListFollows);

    // A record of the merge's own: the name only, every other field zero,
    // empty or false.
    static cvdata::ReportField MergeRecord(const QString& name);

private:
    QString processBlocks(const QString& text, int depth);

    ReportFieldEvaluator& m_fields;
    cvdata::ICvReport& m_source;
};

} // namespace reports
