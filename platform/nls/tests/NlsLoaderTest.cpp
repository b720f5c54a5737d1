// The language library: catalogue reading, narrow and wide answers, failures.
#include "CORVANA_NlsLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using corvana::nls::Catalogue;
using corvana::nls::ParseCatalogue;

namespace {

// Gives each test a temporary folder of its own to write catalogues into. The loader keeps one
// loaded language between calls, so TearDown closes it; otherwise a test that expects no text
// could still find the texts of the one before.
class NlsLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/nlsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        fnCORVANA_CloseLanguage();
        fs::remove_all(dir);
    }
    void write(int lcid, const std::string& bytes)
    {
        std::ofstream(dir / (std::to_string(lcid) + ".txt"), std::ios::binary) << bytes;
    }
    int16_t load(int lcid)
    {
        std::string f = dir.string();
        return fnCORVANA_LoadLanguage(lcid, f.data());
    }
    int16_t find(int lcid)
    {
        std::string f = dir.string();
        return fnCORVANA_FindLanguage(lcid, f.data());
    }
    // Builds the answer from the returned count instead of stopping at a terminator, so a wrong
    // count shows up as a wrong string.
    static std::string narrow(int id, int size = 4096)
    {
        std::vector<char> buf(static_cast<size_t>(size), '\0');
        const int n = fnCORVANA_LoadStringA(id, buf.data(), size);
        return std::string(buf.data(), static_cast<size_t>(n));
    }
    static std::u16string wide(int id, int sizeBytes = 4096)
    {
        // The buffer is four units longer than declared and filled with a pattern. For 4096 bytes
        // the loader may use units 0 to 2047, so unit 2048 must still hold the pattern afterwards.
        std::vector<char16_t> buf(static_cast<size_t>(sizeBytes / 2) + 4, u'\x7777');
        const int n = fnCORVANA_LoadStringW(id, buf.data(), sizeBytes);
        EXPECT_EQ(buf[static_cast<size_t>(sizeBytes / 2)], u'\x7777') << "wrote beyond the buffer";
        return std::u16string(buf.data(), static_cast<size_t>(n));
    }
    fs::path dir;
};

TEST_F(NlsLoader, LoadsCatalogueAndAnswersBothEntries)
{
    // One catalogue mixes the forms the reader has to take: a byte order mark before the first
    // comment, an empty line, CRLF and plain LF line ends, and a second tab that belongs to the
    // text.
    write(2057, "\xEF\xBB\xBF# English\r\n\r\n10013\tMeasurement %1%\r\n12431\tCopyright \\c %1%\r\n"
                "15270\t\xCE\xBC-Marker\t1\n");
    ASSERT_EQ(load(2057), 0);
    EXPECT_EQ(narrow(10013), "Measurement %1%");
    EXPECT_EQ(narrow(12431), "Copyright \\c %1%");  // escapes stay as written
    EXPECT_EQ(narrow(15270), "\xCE\xBC-Marker\t1");   // text runs to the line end
    EXPECT_EQ(wide(15270), u"\u03BC-Marker\t1");
    EXPECT_EQ(narrow(4711), "");
    EXPECT_EQ(wide(4711), u"");
    EXPECT_NE(fnCORVANA_OsSupportsUnicode(), 0);
}

TEST_F(NlsLoader, LongTextsAreCutAtCharacterBoundaries)
{
    // 3000 two-byte characters: 6000 bytes narrow, 3000 units wide.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "\xC3\xA9";
    text += "\xF0\x9F\x98\x80";  // one character outside the BMP
    // Text 2 is 2046 units plus a surrogate pair, 2048 in all. A 4096-byte buffer takes at most
    // 4096 / 2 - 1 = 2047 units, which would split the pair; 4098 bytes allow 2048 and the pair
    // fits.
    write(1041, "1\t" + text + "\n2\t" + std::string(2046, 'a') + "\xF0\x9F\x98\x80\n");
    ASSERT_EQ(load(1041), 0);
    const std::string n = narrow(1);
    EXPECT_EQ(n.size(), 4094u);  // 4095 would split a character
    EXPECT_EQ(narrow(1, 5), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(wide(1).size(), 2047u);
    // A surrogate pair that would not fit whole is left out.
    EXPECT_EQ(wide(2).size(), 2046u);
    EXPECT_EQ(wide(2, 4098).size(), 2048u);
}

TEST_F(NlsLoader, BadCataloguesDoNotLoadAndNameTheLine)
{
    struct Case {
        const char* bytes;
        const char* error;
    };
    // Empty lines count towards the line number, as the second case shows. 3000000000 is above the
    // int32_t maximum of 2147483647; C3 28 is a lead byte without its continuation byte, and ED A0
    // 80 encodes a surrogate, which UTF-8 forbids.
    const Case cases[] = {
        {"1\tok\nnot a line\n", ":2: no tab after the text id"},
        {"1\tok\n\nx1\tbad\n", ":3: the text id is not a number"},
        {"1\tok\n-5\tbad\n", ":2: the text id is not a number"},
        {"0\tzero\n", ":1: the text id is out of range"},
        {"3000000000\tbig\n", ":1: the text id is out of range"},
        {"7\tA\n8\tB\n7\tC\n", ":3: text id 7 repeats"},
        {"7\t\xC3\x28\n", ":1: the text is not UTF-8"},
        {"7\t\xED\xA0\x80\n", ":1: the text is not UTF-8"},
    };
    for (const Case& c : cases) {
        write(1031, c.bytes);
        EXPECT_NE(load(1031), 0) << c.bytes;
        // Read before find runs, because find records its own outcome in the same place.
        const std::string err = corvana::nls::LastCatalogueError();
        EXPECT_NE(err.find("1031.txt" + std::string(c.error)), std::string::npos) << err;
        EXPECT_LE(find(1031), 0);
        EXPECT_EQ(narrow(7), "");
    }
}

TEST_F(NlsLoader, MissingCatalogueAndFailedReloadLeaveNoLanguage)
{
    write(2057, "5\tfive\n");
    EXPECT_GT(find(2057), 0);
    EXPECT_EQ(find(1033), 0);
    ASSERT_EQ(load(2057), 0);
    EXPECT_EQ(narrow(5), "five");
    EXPECT_NE(load(1033), 0);
    EXPECT_NE(corvana::nls::LastCatalogueError().find("cannot be read"), std::string::npos);
    EXPECT_EQ(narrow(5), "");  // the earlier language is gone too
    EXPECT_NE(fnCORVANA_LoadLanguage(2057, nullptr), 0);
    ASSERT_EQ(load(2057), 0);
    EXPECT_EQ(fnCORVANA_CloseLanguage(), 0);
    EXPECT_EQ(narrow(5), "");
    EXPECT_EQ(fnCORVANA_LoadStringA(5, nullptr, 10), 0);
}

// The shipped catalogues read cleanly (no line that does not parse, no id
// twice) and the build laid them into the program folder.
TEST(NlsCatalogues, ShippedCataloguesParse)
{
    const char* src = std::getenv("CORVANA_SOURCE_DIR");
    const char* bin = std::getenv("CORVANA_PROGRAM_DIR");
    ASSERT_TRUE(src && bin);
    int seen = 0;
    for (const auto& e : fs::directory_iterator(fs::path(src) / "platform/nls/catalogue")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        Catalogue cat;
        std::string err;
        EXPECT_TRUE(ParseCatalogue(bytes, e.path().filename().string(), &cat, &err)) << err;
        EXPECT_GT(cat.texts.size(), 50u);
        EXPECT_TRUE(fs::exists(fs::path(bin) / e.path().filename())) << e.path();
        ++seen;
    }
    // Without this count an empty catalogue folder would pass, since the loop would check nothing.
    EXPECT_GE(seen, 1);
    std::string folder = bin;
    EXPECT_EQ(fnCORVANA_LoadLanguage(2057, folder.data()), 0);
}

} // namespace
