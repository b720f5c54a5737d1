// Every text id the program's windows, dialogs and messages name in their
// sources has a text in the English catalogue, so that no caption, column
// and no message box ever comes up empty.  The ids are read from the
// sources themselves: every five-digit number from 10000 (the texts of
// documents, windows, messages, lists and data errors live there) and the
// menu and help texts below it wherever a text is loaded by its number.
#include "CORVANA_NlsLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Bases of text families in that range: the text id is the base plus a
// value at run time, so the base itself needs no text.
const std::map<int, const char*>& FamilyBases()
{
    static const std::map<int, const char*> bases{
        {15171, "automatic attenuations (values below 0)"},
        {15269, "markers (values from 1)"},
        {17999, "object errors (numbers from 1)"},
        {20000, "data errors (numbers from 1)"},
    };
    return bases;
}

// A number that is a length, a time or a bound rather than a text: the line
// speaks of twips, pixels, milliseconds or a limit, or the number is
// compared with or negated.
bool NotAText(const std::string& code, size_t at)
{
    static const std::regex measure(R"((twips|Twips|Ms\b|[Tt]imeout|Cap\b|px\(|guard))");
    if (std::regex_search(code, measure))
        return true;
    size_t before = code.find_last_not_of(" (", at == 0 ? 0 : at - 1);
    if (at == 0 || before == std::string::npos)
        return false;
    const char c = code[before];
    return c == '-' || c == '<' || c == '>' || (c == '=' && before > 0 && (code[before - 1] == '<' || code[before - 1] == '>'));
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The code of a source line without its line comment.
std::string Code(const std::string& line)
{
    const auto comment = line.find("//");
    return comment == std::string::npos ? line : line.substr(0, comment);
}

struct Use {
    std::string where;   // file:line
};

std::map<int, Use> TextIdsInSources(const fs::path& app)
{
    static const std::regex fiveDigits(R"((^|[^\w.])([12]\d{4})(?![\w.]))");
    static const std::regex loadedByNumber(R"(ResText\(\s*(\d{4,5})\b)");
    std::map<int, Use> ids;
    for (const auto& e : fs::recursive_directory_iterator(app)) {
        const fs::path& p = e.path();
        const std::string s = p.generic_string();
        if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h"))
            continue;
        if (s.find("/tests/") != std::string::npos || s.find("/fuzz/") != std::string::npos)
            continue;
        std::istringstream in(Read(p));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string code = Code(line);
            const std::string where = fs::relative(p, app.parent_path()).generic_string() + ":" + std::to_string(n);
            for (std::sregex_iterator m(code.begin(), code.end(), fiveDigits), end; m != end; ++m)
                if (!NotAText(code, static_cast<size_t>(m->position(2))))
                    ids.emplace(std::stoi((*m)[2]), Use{where});
            for (std::sregex_iterator m(code.begin(), code.end(), loadedByNumber), end; m != end; ++m)
                ids.emplace(std::stoi((*m)[1]), Use{where});
        }
    }
    return ids;
}

TEST(CatalogueCoverage, EveryTextIdOfTheProgramHasEnglishText)
{
    const char* src = std::getenv("CORVANA_SOURCE_DIR");
    ASSERT_TRUE(src);
    corvana::nls::Catalogue english;
    std::string err;
    const fs::path catalogue = fs::path(src) / "platform/nls/catalogue/2057.txt";
    ASSERT_TRUE(corvana::nls::ParseCatalogue(Read(catalogue), "2057.txt", &english, &err)) << err;

    const auto ids = TextIdsInSources(fs::path(src) / "app");
    ASSERT_GT(ids.size(), 300u) << "the scan found too few ids to be reading the sources";
    for (const auto& [id, use] : ids) {
        if (FamilyBases().count(id))
            continue;
        const auto text = english.texts.find(id);
        EXPECT_TRUE(text != english.texts.end() && text->second.find_first_not_of(" \t") != std::string::npos)
            << "text id " << id << " (" << use.where << ") has no English text";
    }
    // A base the sources no longer hold leaves the list.
    for (const auto& [base, family] : FamilyBases())
        EXPECT_TRUE(ids.count(base)) << base << " (" << family << ") no longer stands in the sources";
}

} // namespace
