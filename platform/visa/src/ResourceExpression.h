// Resource expressions of viFindRsrc: a pattern over resource names
// ("?" any character, "*" and "+" repeat what precedes them, "[...]" and
// "[^...]" character sets, "|" alternatives, "(...)" groups, any letter
// case) and an optional attribute part in braces:
// {VI_ATTR_X==value && (VI_ATTR_Y!="text" || !VI_ATTR_Z==0)}.
#pragma once

#include "visa.h"

#include <functional>
#include <optional>
#include <regex>
#include <string>

namespace corvana::visa {

struct ResourceExpression {
    std::regex pattern;
    std::string attributePart;  // inside the braces; empty when none
};

constexpr std::size_t kMaxExpressionLength = 1024;

// Empty when the expression is not valid (or longer than the limit).
std::optional<ResourceExpression> CompileResourceExpression(const std::string& expression);

bool MatchesPattern(const ResourceExpression& expression, const std::string& name);

// Reads one attribute into a zeroed 256-byte buffer; a negative status
// makes the relation that asked false.
using AttributeReader = std::function<ViStatus(ViAttr, void*)>;

// VI_SUCCESS when the attribute part holds (or is empty),
// VI_ERROR_RSRC_NFOUND when not, VI_ERROR_INV_EXPR when it does not parse.
ViStatus TestAttributePart(const std::string& attributePart, const AttributeReader& read);

// The attribute constant for a name such as "VI_ATTR_TMO_VALUE".
std::optional<ViAttr> AttributeByName(const std::string& name);

}  // namespace corvana::visa
