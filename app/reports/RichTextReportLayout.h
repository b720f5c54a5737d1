#pragma once
// The merge's view of the rich-text layer: the first-pass document laid out
// on pages, where the picture placeholder stands and the page geometry.
#include "ReportTemplateMerge.h"

namespace richtext {
class RichTextDocument;
}

namespace reports {

class RichTextReportLayout : public IReportLayout {
public:
    explicit RichTextReportLayout(richtext::RichTextDocument& document) : m_document(document) {}

    void loadRtf(const QByteArray& rtf) override;
    int find(const QString& text) const override;
    int yTwipsOf(int position) const override;
    int pageHeightTwips() const override;
    int topMarginTwips() const override;
    int bottomMarginTwips() const override;
    int textWidthTwips() const override;

private:
    richtext::RichTextDocument& m_document;
};

} // namespace reports
