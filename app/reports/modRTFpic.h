#pragma once
// A picture file as the text of a rich-text picture group, so that the
// report merge can put the scan graph into the document as plain text.  The
// file is the chart's PNG export; the group carries it as \pngblip.
#include <QString>
#include <cstdint>

namespace modRTFpic {

// GoalWidth/GoalHeight: the size on the page in screen pixels (written in
// twips, rounded to whole twips); PictureWidth/PictureHeight: the picture's
// own extent, written unchanged.  Throws CorvanaError when the file is
// missing, unreadable or empty.
QString RtfPictureFromEmf(const QString& FileName, int32_t GoalWidth, int32_t GoalHeight, int32_t PictureWidth,
                          int32_t PictureHeight);

// The same with the screen's twips per pixel given (RtfPictureFromEmf uses
// 15 in both directions).
QString RtfPictureFromFile(const QString& fileName, int32_t goalWidth, int32_t goalHeight, int32_t pictureWidth,
                           int32_t pictureHeight, double twipsPerPixelX, double twipsPerPixelY);

} // namespace modRTFpic
