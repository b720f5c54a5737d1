/*
 * Resource expressions are handled in two steps. CompileResourceExpression splits the text at its
 * first brace, turns the part before it into a regular expression and keeps the braced part as
 * plain text; MatchesPattern tests a name against the former. TestAttributePart parses and
 * evaluates the latter in one pass, fetching attribute values through the caller's callback, so a
 * syntax error in that part shows up there and not at compile time.
 */
#include "ResourceExpression.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace corvana::visa {

std::optional<ResourceExpression> CompileResourceExpression(const std::string& expression)
{
    // The pattern compiler recurses once per element: bound the length.
    if (expression.size() > kMaxExpressionLength)
        return std::nullopt;
    ResourceExpression out;
    std::string pattern = expression;
    // "ASRL?*INSTR{VI_ATTR_INTF_NUM == 1}" gives the pattern "ASRL?*INSTR" and the attribute part
    // "VI_ATTR_INTF_NUM == 1". The last closing brace counts, so a quoted value may contain one;
    // after it only white space is accepted.
    const auto brace = expression.find('{');
    if (brace != std::string::npos) {
        const auto close = expression.rfind('}');
        if (close == std::string::npos || close < brace)
            return std::nullopt;
        for (std::size_t i = close + 1; i < expression.size(); ++i)
            if (!std::isspace(static_cast<unsigned char>(expression[i])))
                return std::nullopt;
        out.attributePart = expression.substr(brace + 1, close - brace - 1);
        pattern = expression.substr(0, brace);
    }
    while (!pattern.empty() && std::isspace(static_cast<unsigned char>(pattern.back())))
        pattern.pop_back();
    if (pattern.empty())
        return std::nullopt;

    // Translate into an ECMAScript expression: every character that is not
    // one of the resource-expression operators stands for itself.
    std::string re;
    bool inSet = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Within a set the operators lose their meaning and are copied as they are, up to the
        // first closing bracket. A backslash is doubled, or the regular expression would read it
        // as an escape.
        if (inSet) {
            if (c == ']')
                inSet = false;
            if (c == '\\')
                re += '\\';
            re += c;
            continue;
        }
        switch (c) {
        case '?': re += '.'; break;
        case '*':
        case '+':
            // A repetition needs something to repeat: "*INSTR", "(+A)" and "A**" are refused.
            if (re.empty() || re.back() == '(' || re.back() == '|' || re.back() == '*' || re.back() == '+')
                return std::nullopt;
            re += c;
            break;
        case '[':
            inSet = true;
            re += c;
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
                re += '^';
                ++i;
            }
            break;
        case '|':
        case '(':
        case ')': re += c; break;
        default:
            if (std::strchr(".\\^$}{]", c))
                re += '\\';
            re += c;
        }
    }
    if (inSet)
        return std::nullopt;
    try {
        // The breadth-first matcher: time polynomial in the name and the pattern,
        // so that no expression of a client can stall a find.
        out.pattern = std::regex(re, std::regex::ECMAScript | std::regex::icase | std::regex::nosubs |
                                         std::regex_constants::__polynomial);
    } catch (const std::regex_error&) {
        // The loop copies parentheses without pairing them, so a pattern such as "(ASRL" is
        // refused here.
        return std::nullopt;
    }
    return out;
}

bool MatchesPattern(const ResourceExpression& expression, const std::string& name)
{
    // The whole name has to match, not just a part: "ASRL" does not match "ASRL1::INSTR", while
    // "ASRL?*" does.
    return std::regex_match(name, expression.pattern);
}

// Finds the name in any letter case by raising it to upper case, as the keys are written. An
// attribute missing from the table makes the expression that uses it invalid.
std::optional<ViAttr> AttributeByName(const std::string& name)
{
    static const std::map<std::string, ViAttr> names = {
        {"VI_ATTR_RSRC_CLASS", VI_ATTR_RSRC_CLASS},
        {"VI_ATTR_RSRC_NAME", VI_ATTR_RSRC_NAME},
        {"VI_ATTR_RSRC_IMPL_VERSION", VI_ATTR_RSRC_IMPL_VERSION},
        {"VI_ATTR_MAX_QUEUE_LENGTH", VI_ATTR_MAX_QUEUE_LENGTH},
        {"VI_ATTR_SEND_END_EN", VI_ATTR_SEND_END_EN},
        {"VI_ATTR_TMO_VALUE", VI_ATTR_TMO_VALUE},
        {"VI_ATTR_MANF_NAME", VI_ATTR_MANF_NAME},
        {"VI_ATTR_MANF_ID", VI_ATTR_MANF_ID},
        {"VI_ATTR_INTF_INST_NAME", VI_ATTR_INTF_INST_NAME},
        {"VI_ATTR_RSRC_SPEC_VERSION", VI_ATTR_RSRC_SPEC_VERSION},
        {"VI_ATTR_INTF_TYPE", VI_ATTR_INTF_TYPE},
        {"VI_ATTR_RSRC_MANF_NAME", VI_ATTR_RSRC_MANF_NAME},
        {"VI_ATTR_RSRC_MANF_ID", VI_ATTR_RSRC_MANF_ID},
        {"VI_ATTR_INTF_NUM", VI_ATTR_INTF_NUM},
        {"VI_ATTR_TCPIP_ADDR", VI_ATTR_TCPIP_ADDR},
        {"VI_ATTR_TCPIP_HOSTNAME", VI_ATTR_TCPIP_HOSTNAME},
        {"VI_ATTR_TCPIP_PORT", VI_ATTR_TCPIP_PORT},
    };
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = names.find(upper);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

namespace {

// or := and ("||" and)* ; and := unary ("&&" unary)* ;
// unary := "!" unary | "(" or ")" | NAME ("=="|"!=") VALUE
class AttributeParser {
public:
    AttributeParser(const std::string& text, const AttributeReader& read) : s(text), read(read) {}

    // The return value tells whether the text is well formed; the truth of the expression goes to
    // result. The methods below keep the same split. Text left over after a complete expression is
    // an error.
    bool parse(bool& result)
    {
        if (!parseOr(result))
            return false;
        skip();
        return pos == s.size();
    }

private:
    // Both are references, so the text and the reader must outlive the parser.
    const std::string& s;
    const AttributeReader& read;
    std::size_t pos = 0;

    void skip()
    {
        while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos])))
            ++pos;
    }
    // Moves past the token only when it is next, but skips white space in either case.
    bool take(const char* token)
    {
        skip();
        const std::size_t n = std::strlen(token);
        if (s.compare(pos, n, token) == 0) {
            pos += n;
            return true;
        }
        return false;
    }
    bool parseOr(bool& r)
    {
        if (!parseAnd(r))
            return false;
        while (take("||")) {
            // The right side is parsed even when r already settles the outcome, since pos must
            // move past it and its syntax must be checked.
            bool rhs = false;
            if (!parseAnd(rhs))
                return false;
            r = r || rhs;
        }
        return true;
    }
    bool parseAnd(bool& r)
    {
        if (!parseUnary(r))
            return false;
        while (take("&&")) {
            bool rhs = false;
            if (!parseUnary(rhs))
                return false;
            r = r && rhs;
        }
        return true;
    }
    bool parseUnary(bool& r)
    {
        skip();
        // The negation covers the whole relation after it: "!VI_ATTR_INTF_NUM == 1" means not
        // (VI_ATTR_INTF_NUM == 1).
        if (pos < s.size() && s[pos] == '!' && s.compare(pos, 2, "!=") != 0) {
            ++pos;
            if (!parseUnary(r))
                return false;
            r = !r;
            return true;
        }
        if (take("(")) {
            if (!parseOr(r))
                return false;
            return take(")");
        }
        return parseRelation(r);
    }
    bool parseRelation(bool& r)
    {
        skip();
        const std::size_t start = pos;
        while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '_'))
            ++pos;
        const auto attr = AttributeByName(s.substr(start, pos - start));
        if (!attr)
            return false;
        bool equal = true;
        if (take("=="))
            equal = true;
        else if (take("!="))
            equal = false;
        else
            return false;
        skip();
        bool isText = false;
        std::string text;
        std::uint64_t number = 0;
        if (pos < s.size() && s[pos] == '"') {
            const auto end = s.find('"', pos + 1);
            if (end == std::string::npos)
                return false;
            isText = true;
            text = s.substr(pos + 1, end - pos - 1);
            pos = end + 1;
        } else {
            const char* begin = s.c_str() + pos;
            char* end = nullptr;
            // Base 0 lets the prefix choose: 16, 0x10 and 020 are the same number.
            number = std::strtoull(begin, &end, 0);
            if (end == begin)
                return false;
            pos += static_cast<std::size_t>(end - begin);
        }
        // The reader gets no length, so it must not write more than 256 bytes.
        char value[256] = {};
        const ViStatus status = read(*attr, value);
        // Leaves before equal is looked at, so both == and != give false for such an attribute.
        // Positive completion codes count as a successful read.
        if (status < VI_SUCCESS) {
            r = false;  // an attribute the resource does not have matches nothing
            return true;
        }
        bool same = false;
        if (isText) {
            // Ends the text inside the buffer even if the reader filled all of it.
            value[255] = 0;
            same = ::strcasecmp(value, text.c_str()) == 0;
        } else {
            std::uint64_t got = 0;
            // The buffer started as zeros, so on a little-endian machine a 2-byte or 4-byte value
            // reads correctly as 64 bits: a ViUInt32 of 5000 gives 5000.
            std::memcpy(&got, value, sizeof got);
            same = got == number;
        }
        r = equal ? same : !same;
        return true;
    }
};

}  // namespace

// A blank part holds without any read. With a reader that knows only a timeout of 5000,
// "VI_ATTR_TMO_VALUE == 5000" gives VI_SUCCESS, and adding "&& VI_ATTR_INTF_NUM == 1" gives
// VI_ERROR_RSRC_NFOUND.
ViStatus TestAttributePart(const std::string& attributePart, const AttributeReader& read)
{
    bool blank = true;
    for (char c : attributePart)
        blank = blank && std::isspace(static_cast<unsigned char>(c));
    if (blank)
        return VI_SUCCESS;
    bool result = false;
    AttributeParser parser(attributePart, read);
    if (!parser.parse(result))
        return VI_ERROR_INV_EXPR;
    return result ? VI_SUCCESS : VI_ERROR_RSRC_NFOUND;
}

}  // namespace corvana::visa
