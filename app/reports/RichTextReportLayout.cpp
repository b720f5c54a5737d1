/*
 * Passes the merge's layout questions on to a rich-text document held by reference. The answers
 * describe whatever that document last loaded, so loadRtf has to come before the position queries,
 * and the document must outlive this object.
 */
#include "RichTextReportLayout.h"

#include <RichTextDocument.h>

namespace reports {

void RichTextReportLayout::loadRtf(const QByteArray& rtf)
{
    m_document.loadRtf(rtf, QStringLiteral("New Report"));
}

int RichTextReportLayout::find(const QString& text) const
{
    return m_document.find(text);
}

int RichTextReportLayout::yTwipsOf(int position) const
{
    return m_document.positionOf(position).yTwips;
}

int RichTextReportLayout::pageHeightTwips() const
{
    return m_document.pageHeightTwips();
}

int RichTextReportLayout::topMarginTwips() const
{
    return m_document.topMarginTwips();
}

int RichTextReportLayout::bottomMarginTwips() const
{
    return m_document.bottomMarginTwips();
}

int RichTextReportLayout::textWidthTwips() const
{
    return m_document.pageSetup().bodyWidth();
}

} // namespace reports
