#include "AppFont.h"

#include <QApplication>

namespace modUtility {

QFont ApplicationFont()
{
    QFont font(QStringLiteral("Liberation Sans"), 8);
    // Where the family is missing, the nearest metric-compatible sans.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void ApplyApplicationFont(QApplication& app)
{
    app.setFont(ApplicationFont());
}

} // namespace modUtility
