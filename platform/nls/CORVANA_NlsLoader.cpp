/*
 * Reads a language's text file into a map from ids to UTF-8 texts and hands single texts to C
 * callers as UTF-8 or UTF-16. A load reads, parses and checks the whole file into a local
 * catalogue, and takes the mutex only to publish the result, so lookups don't wait for the disk.
 * The lookups return 0 until a load has succeeded. Conversion to UTF-16 relies on the parser
 * having refused malformed UTF-8.
 */
#include "CORVANA_NlsLoader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

namespace corvana::nls {
namespace {

// The fields below the mutex are touched only while it is held. A file without texts still loads,
// so loaded, not an empty catalogue, tells whether a language is open.
struct State {
    std::mutex mutex;
    bool loaded = false;
    Catalogue catalogue;
    std::string lastError;
};

State& state()
{
    static State s;
    return s;
}

// Strict UTF-8 check (no overlongs, no surrogates, nothing above U+10FFFF).
bool validUtf8(const std::string& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // Must precede the loop below, which would otherwise read past the end when a character is
        // cut off.
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // An overlong form decodes to a value that fits a shorter one: C0 80 gives 0, below the
        // 0x80 where two bytes begin.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string catalogueFile(int32_t lcid, const char* folder)
{
    std::string f = folder ? folder : "";
    if (!f.empty() && f.back() != '/')
        f += '/';
    return f + std::to_string(lcid) + ".txt";
}

bool readFile(const std::string& path, std::string* bytes)
{
    // Binary mode leaves line ends as they are; the parser strips the '\r' itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    // An empty file sets a failure bit on ss, not on in, so it counts as read and yields no bytes.
    ss << in.rdbuf();
    if (in.bad())
        return false;
    *bytes = ss.str();
    return true;
}

// Loads and parses a catalogue; reports a failure on stderr and in lastError.
bool loadCatalogue(int32_t lcid, const char* folder, Catalogue* out, std::string* error)
{
    if (lcid <= 0) {
        *error = "language id " + std::to_string(lcid) + " is not valid";
        return false;
    }
    if (!folder || !*folder) {
        *error = "no language folder given";
        return false;
    }
    const std::string path = catalogueFile(lcid, folder);
    std::string bytes;
    if (!readFile(path, &bytes)) {
        *error = path + ": cannot be read";
        return false;
    }
    return ParseCatalogue(bytes, path, out, error);
}

// Limits only the reported length: 40000 copied units are returned as 32767.
int16_t clampCount(size_t n)
{
    return static_cast<int16_t>(std::min<size_t>(n, std::numeric_limits<int16_t>::max()));
}

// The length of the longest prefix of `s` not above `max` bytes that ends on
// a character boundary.
size_t utf8Prefix(const std::string& s, size_t max)
{
    if (s.size() <= max)
        return s.size();
    size_t n = max;
    // s[n] is the first byte left out; if it continues a character, the cut moves back to that
    // character's lead byte. For 61 C3 A9 and max 2, n goes from 2 to 1.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Does no bounds or validity checks, so it may only be given text that passed validUtf8.
std::u16string toUtf16(const std::string& s)
{
    std::u16string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp;
        const unsigned char c = p[i];
        if (c < 0x80) { cp = c; i += 1; }
        else if ((c & 0xE0) == 0xC0) { cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F); i += 2; }
        else if ((c & 0xF0) == 0xE0) { cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F); i += 3; }
        else { cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F); i += 4; }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace

// Each entry is a decimal id, a tab and the text; blank lines and lines starting with '#' are
// skipped. The first bad line ends the parse with *out unchanged, as the result is moved there
// only at the end.
bool ParseCatalogue(const std::string& bytes, const std::string& name, Catalogue* out, std::string* error)
{
    Catalogue result;
    size_t pos = 0;
    // A byte order mark left in place would become part of the first line and spoil its id or its
    // '#'.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    long lineNo = 0;
    auto fail = [&](const std::string& why) {
        *error = name + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (pos < bytes.size()) {
        ++lineNo;
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        // Without a final newline this goes one past the size, which ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // C callers would see the text end at the zero byte.
        if (line.find('\0') != std::string::npos)
            return fail("holds a zero byte");
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return fail("no tab after the text id");
        // Ten digits are enough for the largest int32_t, 2147483647, and cannot overflow the
        // int64_t before the range check.
        if (tab == 0 || tab > 10)
            return fail("the text id is not a number");
        int64_t id = 0;
        for (size_t k = 0; k < tab; ++k) {
            if (line[k] < '0' || line[k] > '9')
                return fail("the text id is not a number");
            id = id * 10 + (line[k] - '0');
        }
        if (id <= 0 || id > std::numeric_limits<int32_t>::max())
            return fail("the text id is out of range");
        // Only the first tab separates, so the text may hold further tabs or be empty.
        std::string text = line.substr(tab + 1);
        if (!validUtf8(text))
            return fail("the text is not UTF-8");
        if (!result.texts.emplace(static_cast<int32_t>(id), std::move(text)).second)
            return fail("text id " + std::to_string(id) + " repeats");
    }
    *out = std::move(result);
    error->clear();
    return true;
}

std::string LastCatalogueError()
{
    std::lock_guard lock(state().mutex);
    return state().lastError;
}

} // namespace corvana::nls

using namespace corvana::nls;

extern "C" {

int16_t fnCORVANA_OsSupportsUnicode(void)
{
    return 1;
}

// Returns 0 on success and 1 on failure, the reverse of fnCORVANA_FindLanguage. A failed load also
// closes the language that was open before.
int16_t fnCORVANA_LoadLanguage(int32_t lcid, char* folder)
{
    Catalogue cat;
    std::string error;
    const bool ok = loadCatalogue(lcid, folder, &cat, &error);
    std::lock_guard lock(state().mutex);
    state().lastError = error;
    if (!ok) {
        std::fprintf(stderr, "Language catalogue not loaded: %s\n", error.c_str());
        state().loaded = false;
        state().catalogue = {};
        return 1;
    }
    state().catalogue = std::move(cat);
    state().loaded = true;
    return 0;
}

// Parses the whole file, so 1 means that it would load now, not just that it exists. The open
// language stays as it is, but the last error is overwritten.
int16_t fnCORVANA_FindLanguage(int32_t lcid, char* folder)
{
    Catalogue cat;
    std::string error;
    const bool ok = loadCatalogue(lcid, folder, &cat, &error);
    std::lock_guard lock(state().mutex);
    state().lastError = error;
    return ok ? 1 : 0;
}

int16_t fnCORVANA_CloseLanguage(void)
{
    std::lock_guard lock(state().mutex);
    state().loaded = false;
    state().catalogue = {};
    return 0;
}

// size counts bytes including the terminator, and the result leaves the terminator out. 0 can mean
// no language, an unknown id, an empty text or no room; in the first two cases the buffer is left
// unwritten.
int16_t fnCORVANA_LoadStringA(int32_t id, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    std::lock_guard lock(state().mutex);
    if (!state().loaded)
        return 0;
    const auto it = state().catalogue.texts.find(id);
    if (it == state().catalogue.texts.end())
        return 0;
    const size_t n = utf8Prefix(it->second, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return clampCount(n);
}

// size is in bytes here too, while the result counts UTF-16 units: a size of 10 holds four units
// and the terminator.
int16_t fnCORVANA_LoadStringW(int32_t id, char16_t* buffer, int32_t size)
{
    if (!buffer || size < 2)
        return 0;
    std::lock_guard lock(state().mutex);
    if (!state().loaded)
        return 0;
    const auto it = state().catalogue.texts.find(id);
    if (it == state().catalogue.texts.end())
        return 0;
    const std::u16string wide = toUtf16(it->second);
    size_t n = std::min(wide.size(), static_cast<size_t>(size) / 2 - 1);
    // With "a" and U+1F600 in 6 bytes, n starts at 2 and would end on D83D, so it drops to 1.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
        --n;  // never leave half a surrogate pair
    std::memcpy(buffer, wide.data(), n * sizeof(char16_t));
    buffer[n] = u'\0';
    return clampCount(n);
}

} // extern "C"
