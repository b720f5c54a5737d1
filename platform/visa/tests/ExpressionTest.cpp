// Resource expressions: the pattern and the attribute part.
#include "ResourceExpression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace corvana::visa;

// Names are matched from first to last character, so "QVIB::?*::INSTR" fails on "QVIB::meter1",
// which has no "::INSTR" tail. A lone "?" takes exactly one character and so fails on the empty
// name, and "1+" takes "111" but not nothing.
TEST(ResourceExpression, PatternsMatchWholeNamesInAnyCase)
{
    struct Case {
        const char* expression;
        const char* name;
        bool match;
    } cases[] = {
        {"?*", "QVIB::1.2.3.4::INSTR", true},
        {"?", "", false},
        {"?*INSTR", "qvib::host::instr", true},
        {"QVIB?*", "GPIB0::5::INSTR", false},
        {"QVIB::?*::INSTR", "QVIB::meter1::INSTR", true},
        {"QVIB::?*::INSTR", "QVIB::meter1", false},
        {"GPIB[0-9]*::?*INSTR", "GPIB12::3::INSTR", true},
        {"GPIB[0-9]*::?*INSTR", "GPIBX::3::INSTR", false},
        {"QVIB::[^0-9]?*", "QVIB::meter", true},
        {"QVIB::[^0-9]?*", "QVIB::10.0.0.1", false},
        {"QVIB::1+::INSTR", "QVIB::111::INSTR", true},
        {"QVIB::1+::INSTR", "QVIB::::INSTR", false},
        {"GPIB?*|QVIB?*", "QVIB::a", true},
        {"(GPIB|QVIB)::a", "gpib::a", true},
        {"QVIB::1.2.3.4", "QVIB::1x2.3.4", false},  // a point is a point
        {"QVIB::a{VI_ATTR_TMO_VALUE==5}", "QVIB::a", true},  // the pattern part only
    };
    for (const auto& c : cases) {
        const auto compiled = CompileResourceExpression(c.expression);
        // A refused expression must stop the test here, because the next line dereferences the
        // result.
        ASSERT_TRUE(compiled) << c.expression;
        EXPECT_EQ(MatchesPattern(*compiled, c.name), c.match) << c.expression << " on " << c.name;
    }
}

TEST(ResourceExpression, MalformedExpressionsAreRefused)
{
    // "*", "+x" and "a|*" have nothing to repeat, "QVIB[" and "QVIB(" are never closed, and
    // "a{x}b" has text after its attribute part.
    for (const char* bad : {"", "*", "QVIB[", "QVIB(", "a{VI_ATTR_TMO_VALUE==1", "a{x}b", "+x", "a|*"})
        EXPECT_FALSE(CompileResourceExpression(bad)) << bad;
    // The limit is inclusive: exactly kMaxExpressionLength characters still compile, one more does
    // not.
    EXPECT_TRUE(CompileResourceExpression(std::string(kMaxExpressionLength, 'a')));
    EXPECT_FALSE(CompileResourceExpression(std::string(kMaxExpressionLength + 1, 'a')));
}

TEST(ResourceExpression, NestedRepetitionsMatchInPolynomialTime)
{
    // A backtracking matcher needs years for this; the find must not stall.
    const auto compiled = CompileResourceExpression("((a|)+|(a|aa)*)+b");
    ASSERT_TRUE(compiled);
    // With no "b" at the end, a matcher must rule out every way of splitting the 200 letters; the
    // next line shows that the same run still matches once the "b" is there.
    EXPECT_FALSE(MatchesPattern(*compiled, std::string(200, 'a')));
    EXPECT_TRUE(MatchesPattern(*compiled, std::string(200, 'a') + "b"));
}

TEST(ResourceExpression, AttributePartAsksEachAttributeAndCombines)
{
    std::map<ViAttr, ViUInt32> numbers = {{VI_ATTR_TMO_VALUE, 5000}, {VI_ATTR_INTF_NUM, 0}};
    // Plays the part of a session's attribute read. The manufacturer name is written as a string
    // and the others as 32-bit numbers, so the evaluator must provide room for either kind.
    auto read = [&](ViAttr attr, void* value) -> ViStatus {
        if (attr == VI_ATTR_RSRC_MANF_NAME) {
            std::strcpy(static_cast<char*>(value), "Brenmark");
            return VI_SUCCESS;
        }
        auto it = numbers.find(attr);
        // An attribute that exists but is not supported makes its comparison fail under != as well
        // as ==, as the two VI_ATTR_TCPIP_PORT rows show. An unknown name such as VI_ATTR_NO_SUCH
        // is an error in the expression instead.
        if (it == numbers.end())
            return VI_ERROR_NSUP_ATTR;
        std::memcpy(value, &it->second, sizeof it->second);
        return VI_SUCCESS;
    };
    // Numbers may be decimal or hexadecimal, so 0x1388 equals the stored 5000. Strings compare
    // without regard to case: "brenmark" matches "Brenmark".
    struct Case {
        const char* part;
        ViStatus result;
    } cases[] = {
        {"", VI_SUCCESS},
        {"VI_ATTR_TMO_VALUE==5000", VI_SUCCESS},
        {"VI_ATTR_TMO_VALUE==0x1388", VI_SUCCESS},
        {"VI_ATTR_TMO_VALUE!=5000", VI_ERROR_RSRC_NFOUND},
        {"VI_ATTR_TMO_VALUE==5000 && VI_ATTR_INTF_NUM==1", VI_ERROR_RSRC_NFOUND},
        {"VI_ATTR_TMO_VALUE==1 || VI_ATTR_INTF_NUM==0", VI_SUCCESS},
        {"!(VI_ATTR_INTF_NUM==1)", VI_SUCCESS},
        {"VI_ATTR_RSRC_MANF_NAME==\"brenmark\"", VI_SUCCESS},
        {"VI_ATTR_TCPIP_PORT==2525", VI_ERROR_RSRC_NFOUND},    // not supported: no match
        {"VI_ATTR_TCPIP_PORT!=2525", VI_ERROR_RSRC_NFOUND},
        {"VI_ATTR_NO_SUCH==1", VI_ERROR_INV_EXPR},
        {"VI_ATTR_TMO_VALUE=5000", VI_ERROR_INV_EXPR},
        {"VI_ATTR_TMO_VALUE==5000 &&", VI_ERROR_INV_EXPR},
        {"(VI_ATTR_TMO_VALUE==5000", VI_ERROR_INV_EXPR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestAttributePart(c.part, read), c.result) << c.part;
}
