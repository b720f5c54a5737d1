#pragma once
// Reads the RTF that report templates and word processors write into a
// QTextDocument whose layout units are twips (see RichTextDocument).
//
// The reader is tolerant: unbalanced braces are closed at the end, a stray
// "}" is ignored, unknown control words and unknown "{\*" destinations are
// skipped.  It never throws and its work is linear in the input's size.
#include "PageSetup.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <memory>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace richtext {

// Character property that marks text standing for a page field, so that
// headers and footers can show the number of the page they are painted on.
enum FieldKind { NoField = 0, PageField = 1, NumPagesField = 2 };
constexpr int FieldProperty = 0x100000 + 1;
// Block properties of a paragraph border: for side s (0 top, 1 left,
// 2 bottom, 3 right) BorderProperty + 4*s holds its width in twips (absent:
// no border), + 1 its colour and + 2 its distance from the text in twips.
// The text layout does not draw them: drawParagraphBorders() does.
constexpr int BorderProperty = 0x100000 + 16;
// Set on a paragraph that shares its box with the one above it: its side
// rules reach up to that paragraph.
constexpr int BorderJoinedProperty = BorderProperty + 16;

// Set on the empty block of no height that stands before a document whose
// first paragraph has space before it (the layout leaves out the space
// above a document's first block).
constexpr int SpacerProperty = BorderJoinedProperty + 1;

struct RtfContent {
    std::unique_ptr<QTextDocument> body;
    std::unique_ptr<QTextDocument> header; // null when the document has none
    std::unique_ptr<QTextDocument> footer;
    PageSetup page;
    int pictureCount = 0;
};

// The layout device of every document the reader makes: 1440 dots per
// inch, so that one layout unit is one twip.
QPaintDevice* twipDevice();

// How the body's table rows are laid out: a row whose cells each hold one
// line of text by the reader itself (see TableRows), the others by Qt's
// table; or every row by Qt's table, to compare the two.
enum class RowLayout { Own, QtTables };

// Parses `rtf`; the documents it returns are laid out on twipDevice().  Text that is
// not RTF at all (no "{\rtf" at its start) is read as plain text.
RtfContent readRtf(const QByteArray& rtf, RowLayout rowLayout = RowLayout::Own);

// Draws the paragraph borders of `doc`, laid out on twipDevice(), into
// `painter` in the document's coordinates; blocks outside `clip` (when it
// is valid) are left out.
void drawParagraphBorders(QPainter& painter, const QTextDocument& doc, const QRectF& clip = {});

} // namespace richtext
