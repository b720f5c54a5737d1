// The window font: Liberation Sans 8 pt, so that the header texts of the
// design's column widths fit.
#include "AppFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(AppFont, ApplicationUsesLiberationSansAtEightPoints)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QFont before = QApplication::font();
    modUtility::ApplyApplicationFont(*app);
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pointSize(), 8);
    // fonts-liberation2 is one of the packages the program needs.
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    // "PE Grounded" fits its line-impedance table column of 1,200 twips
    // (80 pixels) less the header's margins.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance("PE Grounded"), 1200 / 15 - 8);
    QApplication::setFont(before);
}
