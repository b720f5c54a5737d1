#pragma once
// The window font of Corvana and QVIBTest.  Control rows, grid columns and
// dialogs are sized in twips for a narrow proportional 8-point font; Debian's
// default window font is wider and taller, so texts would be clipped.  A sans
// with the metrics of the classic Windows sans (Liberation Sans, from
// fonts-liberation2) at 8 points fits those sizes.
#include <QFont>

class QApplication;

namespace modUtility {

// The font every window of the program uses: Liberation Sans, 8 points
// (the family falls back through the font configuration when missing).
QFont ApplicationFont();

// Makes ApplicationFont() the application's font; call it once in main()
// after the QApplication is made and before the first window.
void ApplyApplicationFont(QApplication& app);

} // namespace modUtility
