// The number parser of the timeout and END fields, the result format of the
// SRQ and poll fields, and the list rules of the history boxes.
#include "QvibTestCommon.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace qvibtest;

TEST(NumberParser, TakesDecimalNumbersLikeStrtolCutTo16Bits)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"10", 10},
        {"  \t 42", 42},
        {"+7", 7},
        {"-1", -1},
        {"70000", 4464},          // low 16 bits of 70000
        {"65535", -1},
        {"32768", -32768},
        {"12abc", 12},            // digits up to the first other character
        {"1 2", 1},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},               // the sign must be followed by digits
        {"0x10", 0},              // decimal only
        {"99999999999", -1},      // beyond 32 bits: stays at 2147483647, low bits 0xFFFF
        {"-99999999999", 0},      // stays at -2147483648, low bits 0
        {"000000000000000000005", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseShortNumber(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(ResultFormat, ShowsDecimalAndSignExtendedHex)
{
    const struct {
        int value;
        const char* expected;
    } cases[] = {
        {0, "0/00000000"}, {1, "1/00000001"}, {-1, "-1/ffffffff"},
        {-63, "-63/ffffffc1"}, {32767, "32767/00007fff"}, {-32768, "-32768/ffff8000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatShortResult(std::int16_t(c.value)).toStdString(), c.expected);
}

TEST(LimitText, CutsWithoutSplittingASurrogatePair)
{
    EXPECT_EQ(limitText(QString(150, QLatin1Char('x')), 99).size(), 99);
    EXPECT_EQ(limitText(QStringLiteral("short"), 99), QStringLiteral("short"));
    const QString withPair = QString(98, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
    EXPECT_EQ(limitText(withPair, 99), QString(98, QLatin1Char('a')));
}

TEST(HistoryBox, SortsIgnoringCaseAndFindsWithWrap)
{
    QComboBox box;
    box.setEditable(true);
    box.lineEdit()->setText(QStringLiteral("typed"));
    for (const char* s : {"delta", "Alpha", "charlie", "bravo", "ALPHA"})
        addSorted(&box, QString::fromLatin1(s));
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    EXPECT_EQ(items, (QStringList{"Alpha", "ALPHA", "bravo", "charlie", "delta"}));
    EXPECT_EQ(box.currentText(), QStringLiteral("typed")) << "adding keeps the edit field";

    EXPECT_EQ(findStringExact(&box, QStringLiteral("CHARLIE")), 3);
    EXPECT_EQ(findStringExact(&box, QStringLiteral("char")), -1);
    // Prefix search from after the start index, wrapping to the top.
    EXPECT_EQ(findStringPrefix(&box, QStringLiteral("al"), -1), 0);
    EXPECT_EQ(findStringPrefix(&box, QStringLiteral("al"), 0), 1);
    EXPECT_EQ(findStringPrefix(&box, QStringLiteral("al"), 1), 0);
    EXPECT_EQ(findStringPrefix(&box, QStringLiteral("b"), 3), 2);
    EXPECT_EQ(findStringPrefix(&box, QStringLiteral("zulu"), 0), -1);

    EXPECT_EQ(selectString(&box, QStringLiteral("DEL"), 0), 4);
    EXPECT_EQ(box.currentText(), QStringLiteral("delta"));
    EXPECT_EQ(selectString(&box, QStringLiteral("zulu"), 0), -1);
    EXPECT_EQ(box.currentText(), QStringLiteral("delta"));
}

TEST(DialogUnitsOfTheFormFont, FollowTheFontMetrics)
{
    const QFont font = formFont();
    EXPECT_EQ(font.pointSize(), 8);
    const DialogUnits du(font);
    const QFontMetrics fm(font);
    EXPECT_EQ(du.baseY(), fm.height());
    EXPECT_EQ(du.y(8), fm.height());
    EXPECT_NEAR(du.x(4), fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0, 1.0);
}
