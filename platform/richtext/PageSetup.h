#pragma once
// Page geometry of a rich-text document, in twips (1/1440 inch), as the
// document's own page and section settings give it.
namespace richtext {

struct PageSetup {
    // RTF's own defaults: US Letter, 1.25 inch left/right, 1 inch top/bottom.
    int paperWidth = 12240;
    int paperHeight = 15840;
    int marginLeft = 1800;
    int marginRight = 1800;
    int marginTop = 1440;
    int marginBottom = 1440;
    int headerY = 720;        // header's top edge from the page's top edge
    int footerY = 720;        // footer's bottom edge from the page's bottom edge
    bool landscape = false;

    int bodyWidth() const { return paperWidth - marginLeft - marginRight; }
    int bodyHeight() const { return paperHeight - marginTop - marginBottom; }
};

} // namespace richtext
