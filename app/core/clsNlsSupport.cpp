/*
 * Loads language resources through a replaceable library interface and fetches texts by id. The
 * loaded language, the Unicode flag, the plain-character switch and the list of missing ids are
 * shared by all clsNlsSupport objects, so a change made through one shows in the others; only the
 * folder and the units formatter belong to the object. A language must be loaded before
 * nlsLoadResString can return text.
 */
#include "clsNlsSupport.h"

#include "CORVANA_NlsLoader.h"
#include "MessageBoxService.h"

#include <QByteArray>
#include <algorithm>
#include <set>

namespace {

class LinkedLibrary : public INlsLibrary {
public:
    int16_t OsSupportsUnicode() override { return fnCORVANA_OsSupportsUnicode(); }
    int16_t LoadLanguage(int32_t lcid, char* folder) override { return fnCORVANA_LoadLanguage(lcid, folder); }
    int16_t FindLanguage(int32_t lcid, char* folder) override { return fnCORVANA_FindLanguage(lcid, folder); }
    int16_t CloseLanguage() override { return fnCORVANA_CloseLanguage(); }
    int16_t LoadStringA(int32_t id, char* buffer, int32_t size) override
    {
        return fnCORVANA_LoadStringA(id, buffer, size);
    }
    int16_t LoadStringW(int32_t id, char16_t* buffer, int32_t size) override
    {
        return fnCORVANA_LoadStringW(id, buffer, size);
    }
};

std::shared_ptr<INlsLibrary>& library()
{
    static std::shared_ptr<INlsLibrary> lib = std::make_shared<LinkedLibrary>();
    return lib;
}

struct SharedState {
    bool initialised = false;
    int32_t language = 0;
    bool unicode = false;
    bool mikroMode = false;
    std::vector<int32_t> missing;
    std::set<int32_t> missingSeen;
};

SharedState& shared()
{
    static SharedState s;
    return s;
}

constexpr int kBufferSize = 4096;
constexpr QChar kMicroSign(0x00B5);
constexpr QChar kGreekMu(0x03BC);

void recordMissing(int32_t id)
{
    // The set rejects repeats, while the vector keeps the ids in the order they were first missed.
    if (shared().missingSeen.insert(id).second)
        shared().missing.push_back(id);
}

// Calls a library function that takes the folder as a zero-terminated
// narrow buffer, and hands back what the library left in it.
template <typename F>
int16_t withFolderBuffer(QString& folder, F call)
{
    // Works on a UTF-8 copy, so the library never writes into the QString itself; the text handed
    // back ends at the first zero byte.
    QByteArray buffer = folder.toUtf8();
    buffer.append('\0');
    const int16_t result = call(buffer.data());
    folder = QString::fromUtf8(buffer.constData());
    return result;
}

} // namespace

clsNlsSupport::clsNlsSupport()
{
    // Throws when no factory is installed, so SetUnitsFormatterFactory must run before the first
    // object is made.
    m_units = modUtility::CreateUnitsFormatter();
    SharedState& s = shared();
    // Only the first object asks the library about Unicode; later ones use the stored answer.
    if (!s.initialised) {
        s.initialised = true;
        s.language = 0;
        s.unicode = library()->OsSupportsUnicode() != 0;
        s.mikroMode = false;
        m_units->setUnicodeMode(s.unicode);
        modUtility::SetUnitsUnicodeMode(s.unicode);
    }
}

clsNlsSupport::~clsNlsSupport() = default;

int32_t clsNlsSupport::nlsLanguage() const
{
    return shared().language;
}

bool clsNlsSupport::nlsOSSupportUnicode() const
{
    return shared().unicode;
}

void clsNlsSupport::setNlsMikroMode(bool on)
{
    shared().mikroMode = on;
}

bool clsNlsSupport::FindLanguage(int32_t lcid)
{
    QString folder = m_folder;
    // A positive result means found, whereas LoadLanguage reports success with 0. The folder is a
    // local copy, so what the library writes there is dropped.
    return withFolderBuffer(folder, [&](char* f) { return library()->FindLanguage(lcid, f); }) > 0;
}

std::array<int32_t, 6> clsNlsSupport::nlsGetAvailLanguages()
{
    // Each language has a fixed slot and an absent one leaves 0. If only 1033 and 1041 are found
    // with Unicode on, the result is 2057, 1033, 0, 0, 0, 1041. 2057 is listed without a search.
    std::array<int32_t, 6> langs{2057, 0, 0, 0, 0, 0};
    if (FindLanguage(1033))
        langs[1] = 1033;
    if (FindLanguage(1031))
        langs[2] = 1031;
    if (shared().unicode) {
        if (FindLanguage(2052))
            langs[3] = 2052;
        if (FindLanguage(1042))
            langs[4] = 1042;
        if (FindLanguage(1041))
            langs[5] = 1041;
    }
    return langs;
}

int32_t clsNlsSupport::nlsLoadLanguage(int32_t lcid, QString& folder, QString& errText)
{
    // Stored before the call, which may rewrite folder, so later searches start from the caller's
    // own value, even after a failed load.
    m_folder = folder;
    const int16_t result = withFolderBuffer(folder, [&](char* f) { return library()->LoadLanguage(lcid, f); });
    if (result != 0) {
        errText = QStringLiteral("Language Resource DLL could not be loaded!");
        // A failed load also forgets the previous language, and texts come back empty until
        // another load succeeds.
        shared().language = 0;
        return 2;
    }
    shared().language = lcid;
    return 0;
}

int32_t clsNlsSupport::nlsUnloadLanguage(QString& errText)
{
    const int16_t result = library()->CloseLanguage();
    // Reset whether or not closing succeeded, so no further text is requested from the library.
    shared().language = 0;
    if (result != 0) {
        errText = QStringLiteral("Language resource file could not be unloaded!");
        return 1;
    }
    return 0;
}

QString clsNlsSupport::nlsLoadResString(int32_t id)
{
    if (id <= 0) {
        corvana::MsgBox(QStringLiteral("ID = %1 not in Range!").arg(id), corvana::vbOKOnly);
        return {};
    }
    const int32_t lang = shared().language;
    // Without a language the id is not recorded as missing, since nothing was looked up.
    if (lang == 0)
        return {};
    QString text;
    // These three languages are read as narrow UTF-8 text, the others as UTF-16.
    if (lang == 2057 || lang == 1033 || lang == 1031) {
        QByteArray buffer(kBufferSize, '\0');
        // Keeps the length inside the buffer: -1 becomes 0 and so an empty text, 5000 becomes
        // 4096.
        const int n = std::clamp<int>(library()->LoadStringA(id, buffer.data(), kBufferSize), 0, kBufferSize);
        text = QString::fromUtf8(buffer.constData(), n);
    } else {
        std::vector<char16_t> buffer(kBufferSize / 2, u'\0');
        // Two-byte units halve the capacity, so at most 2048 are taken.
        const int n = std::clamp<int>(library()->LoadStringW(id, buffer.data(), kBufferSize), 0, kBufferSize / 2);
        text = QString::fromUtf16(buffer.data(), n);
    }
    if (text.isEmpty())
        recordMissing(id);
    return text;
}

QString clsNlsSupport::nlsGetSpecChar(int32_t index) const
{
    const bool plain = shared().mikroMode;
    const bool unicode = shared().unicode;
    switch (index) {
    // The plain switch wins over the Unicode flag. Without it, the flag picks between two
    // characters that look alike but compare as different.
    case 0: return plain ? QStringLiteral("u") : QString(unicode ? kGreekMu : kMicroSign);
    case 1: return plain ? QStringLiteral("Ohm") : QString(QChar(unicode ? 0x03A9 : 0x00EA));
    case 2: return plain ? QStringLiteral("^") : unicode ? QString(QChar(0x0394)) : QStringLiteral("^");
    default: return {};
    }
}

QString clsNlsSupport::nlsConvertToUniCodeChars(const QString& text) const
{
    if (!shared().unicode)
        return text;
    QString out = text;
    return out.replace(kMicroSign, kGreekMu);
}

QString clsNlsSupport::nlsConvertToNoneUniCodeChars(const QString& text) const
{
    if (!shared().unicode)
        return text;
    QString out = text;
    // Replaces every Greek mu, including those that were in the text before
    // nlsConvertToUniCodeChars ran, so the pair does not restore a mixed text.
    return out.replace(kGreekMu, kMicroSign);
}

void clsNlsSupport::SetLibraryForTests(std::shared_ptr<INlsLibrary> lib)
{
    // A null argument puts the linked library back.
    library() = lib ? std::move(lib) : std::make_shared<LinkedLibrary>();
}

void clsNlsSupport::ResetSharedStateForTests()
{
    shared() = SharedState{};
    modUtility::ResetUnitsModesForTests();
}

std::vector<int32_t> clsNlsSupport::MissingTextIds()
{
    return shared().missing;
}

void clsNlsSupport::ClearMissingTextIds()
{
    // Both must be emptied together; an id left in the set would not be listed again.
    shared().missing.clear();
    shared().missingSeen.clear();
}
