// The key filters of the value boxes under a "." and a "," locale.
#include "ScanSetupKeys.h"

#include <gtest/gtest.h>

using namespace scansetup;

TEST(ScanSetupKeys, FilterTable)
{
    using B = ValueBox;
    using V = KeyVerdict;
    struct Case {
        B box;
        const char* text;
        const char* selected;
        char ch;
        V verdict;
    } cases[] = {
        {B::FinalTime, "1", "", '\r', V::Enter},
        {B::YLimit, "1", "", '\r', V::Enter},
        {B::TestStandard, "EN", "", '\r', V::Enter},
        {B::FinalTime, "1", "", '\b', V::Pass},
        {B::FinalTime, "1", "", '7', V::Pass},
        {B::FinalTime, "1", "", 'S', V::Pass},
        {B::FinalTime, "1 s", "", 'S', V::Refuse},
        {B::FinalTime, "1 s", "s", 's', V::Refuse},   // the selection is not looked at
        {B::FinalTime, "1", "", 'm', V::Pass},
        {B::FinalTime, "1 ms", "", 'M', V::Refuse},
        {B::FinalTime, "1", "", '-', V::Refuse},
        {B::FinalTime, "1", "", 'x', V::Refuse},
        {B::FinalTime, "1", "", ' ', V::Refuse},
        {B::YLimit, "10", "", '-', V::Pass},
        {B::YLimit, "-10", "", '-', V::Refuse},
        {B::YLimit, "-10", "-1", '-', V::Pass},
        {B::YLimit, "10", "", 'm', V::Refuse},
        {B::TestStandard, "EN", "", 'x', V::Pass},
        {B::TestStandard, "EN", "", '-', V::Pass},
    };
    for (const QChar sep : {QChar('.'), QChar(',')}) {
        for (const auto& c : cases)
            EXPECT_EQ(FilterKey(c.box, c.text, c.selected, QLatin1Char(c.ch), sep), c.verdict)
                << int(c.box) << " '" << c.text << "' '" << c.ch << "' sep " << sep.toLatin1();
        // The decimal separator: once in the time, once outside the selection in a limit.
        const QString one = QStringLiteral("1") + sep + QStringLiteral("5");
        EXPECT_EQ(FilterKey(B::FinalTime, "1", "", sep, sep), V::Pass);
        EXPECT_EQ(FilterKey(B::FinalTime, one, one, sep, sep), V::Refuse);
        EXPECT_EQ(FilterKey(B::YLimit, one, "", sep, sep), V::Refuse);
        EXPECT_EQ(FilterKey(B::YLimit, one, one, sep, sep), V::Pass);
        // The other locale's separator is an ordinary refused key in value boxes.
        const QChar other = sep == QChar('.') ? QChar(',') : QChar('.');
        EXPECT_EQ(FilterKey(B::YLimit, "1", "", other, sep), V::Refuse);
    }
    EXPECT_EQ(FilterKey(B::FinalTime, "1 \u00b5s", "", QChar(0x00b5), QChar('.')), V::Refuse);
    EXPECT_EQ(FilterKey(B::FinalTime, "1", "", QChar(0x03bc), QChar('.')), V::Pass);
}
