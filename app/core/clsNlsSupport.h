#pragma once
// Binding of the language library: loads one language, fetches texts by id
// through the narrow (UTF-8 here) or the wide (UTF-16) entry of the library,
// lists the languages offered and supplies the special characters of units.
//
// The language state is shared by every instance in the process; only the
// first instance asks the library whether Unicode is supported.
#include "modUnits.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The six functions of the language library, as the binding calls them.
// The default forwards to the library linked into the program; tests put a
// double in its place.
class INlsLibrary {
public:
    virtual ~INlsLibrary() = default;
    virtual int16_t OsSupportsUnicode() = 0;
    virtual int16_t LoadLanguage(int32_t lcid, char* folder) = 0;
    virtual int16_t FindLanguage(int32_t lcid, char* folder) = 0;
    virtual int16_t CloseLanguage() = 0;
    virtual int16_t LoadStringA(int32_t id, char* buffer, int32_t size) = 0;
    virtual int16_t LoadStringW(int32_t id, char16_t* buffer, int32_t sizeInBytes) = 0;
};

class clsNlsSupport {
public:
    clsNlsSupport();
    ~clsNlsSupport();
    clsNlsSupport(const clsNlsSupport&) = delete;
    clsNlsSupport& operator=(const clsNlsSupport&) = delete;

    int32_t nlsLanguage() const;
    bool nlsOSSupportUnicode() const;
    void setNlsMikroMode(bool on);
    // 2057, 1033, 1031, 2052, 1042, 1041 in these positions; 0 where the
    // language is not available.
    std::array<int32_t, 6> nlsGetAvailLanguages();
    // 0 loaded; 2 not loaded (errText set, no language stays loaded).
    int32_t nlsLoadLanguage(int32_t lcid, QString& folder, QString& errText);
    // 0 unloaded; 1 the library refused (errText set).
    int32_t nlsUnloadLanguage(QString& errText);
    QString nlsLoadResString(int32_t id);
    // 0 micro prefix, 1 Ohm, 2 Delta; any other index gives "".
    QString nlsGetSpecChar(int32_t index) const;
    QString nlsConvertToUniCodeChars(const QString& text) const;
    QString nlsConvertToNoneUniCodeChars(const QString& text) const;

    // This instance's units formatter.
    std::shared_ptr<cvdata::ICvUnits> units() const { return m_units; }

    // Test seams: the library in use (nullptr restores the linked one), a
    // fresh process-wide state, and the ids asked for while a language was
    // loaded that had no text (kept in the order first asked, each once).
    static void SetLibraryForTests(std::shared_ptr<INlsLibrary> library);
    static void ResetSharedStateForTests();
    static std::vector<int32_t> MissingTextIds();
    static void ClearMissingTextIds();

private:
    bool FindLanguage(int32_t lcid);

    QString m_folder;
    std::shared_ptr<cvdata::ICvUnits> m_units;
};
