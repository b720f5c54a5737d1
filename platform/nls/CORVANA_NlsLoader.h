#pragma once
// The language library: texts of one language at a time, fetched by numeric
// id.  A language is a catalogue file "<lcid>.txt" in the folder the caller
// names (UTF-8, one "id<TAB>text" line per text; empty lines and lines that
// begin with "#" are ignored; the escapes "\n" and "\c" are left as written,
// the caller decodes them).
//
// Every function returns a 16-bit status, as the callers expect:
//   fnCORVANA_OsSupportsUnicode   non-zero: Unicode is supported (always here)
//   fnCORVANA_LoadLanguage        0: loaded; anything else: not loaded (and
//                                 no language stays loaded)
//   fnCORVANA_FindLanguage        > 0: the catalogue exists and reads cleanly
//   fnCORVANA_CloseLanguage       0: the loaded language is released
//   fnCORVANA_LoadStringA         number of bytes placed in `buffer` (UTF-8,
//                                 the narrow encoding on this system), never
//                                 more than size - 1, never a cut character;
//                                 the rest of the buffer is left as it was
//   fnCORVANA_LoadStringW         number of UTF-16 units placed in `buffer`;
//                                 `size` is the buffer's size in BYTES; at
//                                 most size / 2 - 1 units are written
// A text id without text gives 0.  `folder` is read only; it is not changed.
#include <cstdint>
#include <string>
#include <unordered_map>

extern "C" {
int16_t fnCORVANA_OsSupportsUnicode(void);
int16_t fnCORVANA_LoadLanguage(int32_t lcid, char* folder);
int16_t fnCORVANA_FindLanguage(int32_t lcid, char* folder);
int16_t fnCORVANA_CloseLanguage(void);
int16_t fnCORVANA_LoadStringA(int32_t id, char* buffer, int32_t size);
int16_t fnCORVANA_LoadStringW(int32_t id, char16_t* buffer, int32_t size);
}

namespace corvana::nls {

// Why the last load or find failed, e.g. "/x/2057.txt:12: no tab after the
// text id" (empty after a success).  The same line goes to stderr.
std::string LastCatalogueError();

// One catalogue parsed from memory (the library's reader, open to tests and
// the fuzzer).  Returns false and sets `error` (with the line number) when a
// line does not parse, an id repeats or the bytes are not UTF-8.
struct Catalogue {
    std::unordered_map<int32_t, std::string> texts;  // UTF-8
};
bool ParseCatalogue(const std::string& bytes, const std::string& name, Catalogue* out, std::string* error);

} // namespace corvana::nls
