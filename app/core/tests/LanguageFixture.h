/*
 * Swaps the language library, units formatter and message boxes for recording doubles, so that
 * tests can drive the language layer without a resource DLL or a visible box. SetUp installs the
 * doubles, clears the shared language state and loads language 2057 through the same NlsSupport()
 * object the tests use afterwards. From then on a text request reaches FakeNlsLibrary, which looks
 * the id up under the loaded lcid and counts the call. Because the language state, the formatter
 * flags and the box service are global, TearDown has to undo what SetUp installed.
 */
#pragma once
// Shared pieces of the language-layer tests: a language library double that
// counts what it is asked, a units formatter double, and a fixture that
// starts every test from a fresh language state with English loaded.
#include "MessageBoxService.h"
#include "clsNlsSupport.h"
#include "modDocTypes.h"
#include "modLanguage.h"
#include "modStartup.h"
#include "modUnits.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class FakeNlsLibrary : public INlsLibrary {
public:
    std::map<int32_t, std::map<int32_t, std::string>> texts;  // lcid -> id -> UTF-8 text
    // Only 2057 can be loaded by default, so a test that loads another language first has to add
    // its lcid here; otherwise the load fails.
    std::set<int32_t> available{2057};
    bool unicode = true;
    int32_t loaded = 0;
    std::vector<int32_t> findAsked;
    std::map<int32_t, int> asked;  // id -> number of text requests
    int narrowCalls = 0;
    int wideCalls = 0;
    std::string lastFolder;
    int16_t closeResult = 0;

    int16_t OsSupportsUnicode() override { return unicode ? 1 : 0; }
    int16_t LoadLanguage(int32_t lcid, char* folder) override
    {
        lastFolder = folder;
        // A failed load also drops the language loaded before, so later text requests find nothing
        // until another load succeeds.
        loaded = available.count(lcid) ? lcid : 0;
        return loaded ? 0 : 1;
    }
    int16_t FindLanguage(int32_t lcid, char* folder) override
    {
        lastFolder = folder;
        findAsked.push_back(lcid);
        return available.count(lcid) ? 1 : 0;
    }
    int16_t CloseLanguage() override
    {
        loaded = 0;
        return closeResult;
    }
    // Counts the request before the look-up, so ids without a text are counted too. Null means
    // that no language is loaded or the id is absent; otherwise the pointer leads into texts and
    // lasts until that entry is erased.
    const std::string* text(int32_t id)
    {
        ++asked[id];
        auto l = texts.find(loaded);
        if (l == texts.end())
            return nullptr;
        auto t = l->second.find(id);
        return t == l->second.end() ? nullptr : &t->second;
    }
    int16_t LoadStringA(int32_t id, char* buffer, int32_t size) override
    {
        ++narrowCalls;
        const std::string* t = text(id);
        if (!t)
            return 0;
        // Keeps one byte of the buffer free and cuts longer texts; size must be at least 1. No
        // terminator is written, the length is the return value.
        const size_t n = std::min(t->size(), size_t(size - 1));
        std::memcpy(buffer, t->data(), n);
        return static_cast<int16_t>(n);
    }
    int16_t LoadStringW(int32_t id, char16_t* buffer, int32_t size) override
    {
        ++wideCalls;
        const std::string* t = text(id);
        if (!t)
            return 0;
        const std::u16string w = QString::fromStdString(*t).toStdU16String();
        // Here size counts bytes, not characters: 512 bytes leave room for 255 UTF-16 units, with
        // one unit kept free.
        const size_t n = std::min(w.size(), size_t(size / 2 - 1));
        std::memcpy(buffer, w.data(), n * 2);
        return static_cast<int16_t>(n);
    }
};

// A units formatter that shows what it was asked.
class FakeUnits : public cvdata::ICvUnits {
public:
    // Static because the factory in SetUp hands out a new object per call, while tests read the
    // values through the class name.
    static inline int formatCalls = 0;
    static inline bool lastMicro = false;
    static inline bool lastUnicode = false;
    double UndefinedValue() const override { return 9e100; }
    QString FormatValue(double value, int32_t precision, const QString& unit, bool flag) const override
    {
        ++formatCalls;
        // The result shows the arguments: 1.5, precision 2, unit "V" and a set flag give "1.5 V
        // [p2t]".
        return QStringLiteral("%1 %2 [p%3%4]").arg(value).arg(unit).arg(precision).arg(flag ? "t" : "");
    }
    double ParseValue(const QString&, const QString&) const override { return 0; }
    int32_t UnitCode(const QString&) const override { return 0; }
    QString UnitName(int32_t code) const override { return QStringLiteral("unit%1").arg(code); }
    double ConvertValue(double value, int32_t) const override { return value; }
    double AxisValue(double value) const override { return value; }
    bool MicroMode() const override { return lastMicro; }
    void setMicroMode(bool on) override { lastMicro = on; }
    bool UnicodeMode() const override { return lastUnicode; }
    void setUnicodeMode(bool on) override { lastUnicode = on; }
};

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        // Set before any language or settings call, so that folders taken from these variables lie
        // in the temporary directory.
        qputenv("ProgramData", settingsDir.path().toUtf8());
        qputenv("PUBLIC", settingsDir.path().toUtf8());
        boxes = std::make_shared<corvana::RecordingMessageBoxService>();
        previousBoxes = corvana::setMessageBoxService(boxes);
        lib = std::make_shared<FakeNlsLibrary>();
        lib->texts[2057] = english();
        // The double has to be in place before the load below, or that load would not reach it.
        clsNlsSupport::SetLibraryForTests(lib);
        clsNlsSupport::ResetSharedStateForTests();
        modUtility::ReleaseUtilityGlobals();
        modUtility::SetUnitsFactoryForTests([] { return std::make_shared<FakeUnits>(); });
        modUtility::ResetDocCountersForTests();
        FakeUnits::formatCalls = 0;
        QString folder = QStringLiteral("/opt/corvana");
        QString err;
        ASSERT_EQ(modUtility::NlsSupport().nlsLoadLanguage(2057, folder, err), 0);
        // Mode 1 returns the bare text, without the id in front.
        modUtility::SetTextDisplayMode(1);
    }
    void TearDown() override
    {
        modUtility::ReleaseUtilityGlobals();
        clsNlsSupport::SetLibraryForTests(nullptr);
        clsNlsSupport::ResetSharedStateForTests();
        modUtility::SetUnitsFactoryForTests({});
        modUtility::SetTextDisplayMode(0);
        corvana::setMessageBoxService(previousBoxes);
    }
    static std::map<int32_t, std::string> english()
    {
        return {
            {11046, "Page %1% of %2%"},
            {12431, "Copyright \\c %1% Brenmark & Co"},
            {12432, "EMI & Measurement"},
            {12436, "Version %1%"},
            {10013, "Measurement %1%"},
            {12755, "Measurement"},
            {12837, "Measurements (*.dat)|*.dat"},
        };
    }
    QTemporaryDir settingsDir;
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes;
    std::shared_ptr<corvana::IMessageBoxService> previousBoxes;
    std::shared_ptr<FakeNlsLibrary> lib;
};
