// The language binding and the text functions over it.
#include "LanguageFixture.h"

#include "Paths.h"
#include "modRegistry.h"

#include <QFile>

using namespace modUtility;

namespace {

using NlsSupport_ = LanguageTest;

// The result has fixed slots in the order 2057, 1033, 1031, 2052, 1042, 1041. A language that is
// absent leaves 0 in its slot instead of moving the later ones up.
TEST_F(NlsSupport_, AvailableLanguagesKeepTheirPositions)
{
    struct Case {
        bool unicode;
        std::set<int32_t> present;
        std::array<int32_t, 6> expected;
    };
    const Case cases[] = {
        {true, {2057, 2052, 1042, 1041}, {2057, 0, 0, 2052, 1042, 1041}},
        {true, {2057, 1033, 1031, 1041}, {2057, 1033, 1031, 0, 0, 1041}},
        {false, {2057, 1033, 2052, 1042, 1041}, {2057, 1033, 0, 0, 0, 0}},
        {true, {}, {2057, 0, 0, 0, 0, 0}},  // English is offered without asking
    };
    for (const Case& c : cases) {
        // The reset comes before the new object is built, so nothing found out for the previous
        // row, such as Unicode support, carries over.
        clsNlsSupport::ResetSharedStateForTests();
        lib->unicode = c.unicode;
        lib->available = c.present;
        lib->findAsked.clear();
        clsNlsSupport nls;
        QString folder = QStringLiteral("/opt/corvana/bin");
        QString err;
        // The result is deliberately not checked: in the last row no language is available, so
        // this load fails and the list must still offer 2057.
        nls.nlsLoadLanguage(2057, folder, err);
        EXPECT_EQ(nls.nlsGetAvailLanguages(), c.expected);
        EXPECT_EQ(lib->lastFolder, "/opt/corvana/bin");
        // 2052 stands for the three East Asian languages here. Without Unicode support the library
        // must not even be asked for it, although the third row has it present.
        const bool askedEastAsian = std::count(lib->findAsked.begin(), lib->findAsked.end(), 2052) > 0;
        EXPECT_EQ(askedEastAsian, c.unicode);
        EXPECT_EQ(std::count(lib->findAsked.begin(), lib->findAsked.end(), 2057), 0);
    }
}

// The language decides which library entry is used: 1031 and 1033 go through LoadStringA, 1041 and
// 2052 through LoadStringW. The texts are stored as UTF-8 in both cases and must arrive as the
// same QString characters.
TEST_F(NlsSupport_, NarrowAndWideEntriesByLanguage)
{
    lib->available = {2057, 1033, 1031, 2052, 1042, 1041};
    lib->texts[1031] = {{5, "Messung \xC3\xBC"}};
    lib->texts[1041] = {{5, "\xE6\xB8\xAC\xE5\xAE\x9A"}};
    struct Case {
        int32_t lcid;
        bool narrow;
        QString text;
    };
    // The last two rows have no text for id 5. They show that an empty answer is final: one call
    // is made and the other entry is not tried as a fallback.
    const Case cases[] = {{1031, true, QStringLiteral("Messung \u00FC")},
                          {1041, false, QStringLiteral("\u6E2C\u5B9A")},
                          {2052, false, QString()},
                          {1033, true, QString()}};
    for (const Case& c : cases) {
        QString folder = QStringLiteral("/x");
        QString err;
        ASSERT_EQ(NlsSupport().nlsLoadLanguage(c.lcid, folder, err), 0);
        EXPECT_EQ(NlsSupport().nlsLanguage(), c.lcid);
        // Cleared after the load, so that the counts below belong to the single request that
        // follows.
        lib->narrowCalls = lib->wideCalls = 0;
        EXPECT_EQ(NlsSupport().nlsLoadResString(5), c.text);
        EXPECT_EQ(lib->narrowCalls, c.narrow ? 1 : 0) << c.lcid;
        EXPECT_EQ(lib->wideCalls, c.narrow ? 0 : 1) << c.lcid;
    }
}

// Covers the error paths of loading, reading and unloading. Load and unload report through the
// return value and err, while an id out of range reports through a message box.
TEST_F(NlsSupport_, LoadFailuresAndIdsOutOfRange)
{
    QString folder = QStringLiteral("/x");
    QString err = QStringLiteral("unchanged");
    EXPECT_EQ(NlsSupport().nlsLoadLanguage(2057, folder, err), 0);
    // A successful load leaves err as it was, so callers have to go by the return value or clear
    // err first.
    EXPECT_EQ(err, "unchanged");
    EXPECT_EQ(NlsSupport().nlsLoadLanguage(1031, folder, err), 2);  // not available
    EXPECT_EQ(err, "Language Resource DLL could not be loaded!");
    EXPECT_EQ(NlsSupport().nlsLanguage(), 0);  // not the earlier language
    EXPECT_EQ(NlsSupport().nlsLoadResString(11046), "");
    // Neither the failed load nor the request without a language may open a box.
    EXPECT_TRUE(boxes->shown.empty());

    // Zero is out of range as well as negative ids. Boxes pile up over the loop, hence the look at
    // the last one.
    for (int32_t id : {0, -7}) {
        EXPECT_EQ(NlsSupport().nlsLoadResString(id), "");
        ASSERT_FALSE(boxes->shown.empty());
        EXPECT_EQ(boxes->shown.back().text, QStringLiteral("ID = %1 not in Range!").arg(id));
        EXPECT_EQ(boxes->shown.back().style, corvana::vbOKOnly);
        EXPECT_TRUE(boxes->shown.back().title.isEmpty());
    }

    ASSERT_EQ(NlsSupport().nlsLoadLanguage(2057, folder, err), 0);
    err.clear();
    EXPECT_EQ(NlsSupport().nlsUnloadLanguage(err), 0);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(NlsSupport().nlsLanguage(), 0);
    ASSERT_EQ(NlsSupport().nlsLoadLanguage(2057, folder, err), 0);
    // A library that refuses to close gives result 1 and an error text, but the language still
    // counts as unloaded afterwards.
    lib->closeResult = 3;
    EXPECT_EQ(NlsSupport().nlsUnloadLanguage(err), 1);
    EXPECT_EQ(err, "Language resource file could not be unloaded!");
    EXPECT_EQ(NlsSupport().nlsLanguage(), 0);
}

// Two settings choose the special characters. The plain mode wins over Unicode support, so the
// last two rows expect the same ASCII spellings; without it, Unicode support picks Greek letters
// or narrow substitutes.
TEST_F(NlsSupport_, SpecialCharactersAndConversions)
{
    struct Case {
        bool unicode, plain;
        QString micro, ohm, delta;
    };
    const Case cases[] = {
        {true, false, QString(QChar(956)), QString(QChar(937)), QString(QChar(916))},
        {false, false, QString(QChar(181)), QString(QChar(234)), "^"},
        {true, true, "u", "Ohm", "^"},
        {false, true, "u", "Ohm", "^"},
    };
    for (const Case& c : cases) {
        // The formatter is told about Unicode by the first instance after a reset, so without this
        // line the check of lastUnicode would see the value of an earlier row.
        clsNlsSupport::ResetSharedStateForTests();
        lib->unicode = c.unicode;
        clsNlsSupport nls;
        nls.setNlsMikroMode(c.plain);
        EXPECT_EQ(nls.nlsGetSpecChar(0), c.micro);
        EXPECT_EQ(nls.nlsGetSpecChar(1), c.ohm);
        EXPECT_EQ(nls.nlsGetSpecChar(2), c.delta);
        // An index without a character gives an empty text, on either side of the valid ones.
        EXPECT_EQ(nls.nlsGetSpecChar(5), "");
        EXPECT_EQ(nls.nlsGetSpecChar(-1), "");
        EXPECT_EQ(nls.nlsOSSupportUnicode(), c.unicode);
        EXPECT_EQ(FakeUnits::lastUnicode, c.unicode);  // the first instance tells its formatter
        // The sign occurs twice in each text, so a conversion that stops after the first one would
        // fail. Both conversions depend on Unicode support alone: without it they return the text
        // unchanged, whatever the plain mode says.
        const QString twoMicro = QStringLiteral("1 %1V, 2 %1A").arg(QChar(181));
        const QString twoMu = QStringLiteral("1 %1V, 2 %1A").arg(QChar(956));
        EXPECT_EQ(nls.nlsConvertToUniCodeChars(twoMicro), c.unicode ? twoMu : twoMicro);
        EXPECT_EQ(nls.nlsConvertToNoneUniCodeChars(twoMu), c.unicode ? twoMicro : twoMu);
    }
}

// The display mode chooses what comes back: 1 the text, 2 the id in brackets, 3 both, 0 and 4
// nothing. With the missing flag set, modes 0 and 4 give the missing-entry message even for an id
// that has a text, while mode 3 shows just the id of an absent one.
TEST_F(NlsSupport_, LoadResTextModesParametersAndEscapes)
{
    lib->texts[2057][1] = "A %1% B %1%";
    lib->texts[2057][2] = "[%1%][%2%][%3%]";
    lib->texts[2057][3] = "\\c 2007\\nline two \\x \\\\";
    lib->texts[2057][4] = "%1% then %2%";
    struct Case {
        int32_t mode, id;
        QString params;
        bool missing;
        QString expected;
    };
    const Case cases[] = {
        {1, 11046, "3|7", false, "Page 3 of 7"},
        {3, 11046, "3|7", false, "(11046)Page 3 of 7"},
        {2, 11046, "3|7", false, "(11046)"},
        {0, 11046, "3|7", false, ""},
        {4, 11046, "3|7", false, ""},
        {0, 11046, "", true, "Missing language file entry ( Resource ID:11046 )"},
        {4, 11046, "", true, "Missing language file entry ( Resource ID:11046 )"},
        {1, 999, "", true, "Missing language file entry ( Resource ID:999 )"},
        {1, 999, "", false, ""},
        {3, 999, "", true, "(999)"},
        {1, 1, "x", false, "A x B %1%"},  // only the first occurrence
        {1, 2, "a||c", false, "[a][][c]"},
        {1, 2, "a", false, "[a][%2%][%3%]"},  // placeholders without a value stay
        {1, 4, "%2%|z", false, "z then %2%"},  // a value may bring a later placeholder
        {1, 3, "", false, QString(QChar(169)) + " 2007\nline two \\x \\\\"},
    };
    // Parameters are filled in one after the other, each into the first match. With id 4 and
    // "%2%|z" the first step gives "%2% then %2%", and the second turns that into "z then %2%".
    for (const Case& c : cases) {
        SetTextDisplayMode(c.mode);
        EXPECT_EQ(LoadResText(c.id, c.params, c.missing), c.expected) << c.mode << " " << c.id;
    }
}

// The list form takes each element as one value, which suits paths that may contain "|".
TEST_F(NlsSupport_, LoadResTextWithAListKeepsValuesHoldingTheSeparatorWhole)
{
    lib->texts[2057][2] = "[%1%][%2%][%3%]";
    SetTextDisplayMode(1);
    EXPECT_EQ(LoadResText(2, QStringList{"/data/a|b.set", "x"}, false), "[/data/a|b.set][x][%3%]");
    // An empty list fills nothing, while a list with one empty element replaces %1% with an empty
    // text.
    EXPECT_EQ(LoadResText(2, QStringList{}, false), "[%1%][%2%][%3%]");
    EXPECT_EQ(LoadResText(2, QStringList{""}, false), "[][%2%][%3%]");
    // The text form still splits on "|".
    EXPECT_EQ(LoadResText(2, QString("/data/a|b.set"), false), "[/data/a][b.set][%3%]");
}

// An absent id is recorded whether or not the message is asked for, in the order of the first
// request. 4711 is requested twice and listed once; 11046 has a text and is not listed.
TEST_F(NlsSupport_, MissingIdsAreRecordedOnce)
{
    clsNlsSupport::ClearMissingTextIds();
    LoadResText(4711, {}, true);
    LoadResText(11046, {}, true);
    LoadResText(4711, {}, false);
    LoadResText(4712, {}, false);
    EXPECT_EQ(clsNlsSupport::MissingTextIds(), (std::vector<int32_t>{4711, 4712}));
    clsNlsSupport::ClearMissingTextIds();
    EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty());
}

// Both settings take effect before or despite the load result: the fourth row fails with 2 and
// still switches to plain characters and mode 0. The mode is read as a leading number, so "2
// (ids)" gives 2 and "x" gives 0, while an unwritten key gives 1.
TEST_F(NlsSupport_, SetLanguageOptionsAppliesSettingsAlsoWhenTheLoadFails)
{
    struct Case {
        const char* mikro;   // nullptr: key not written
        const char* gui;
        int32_t lcid;
        int32_t result;
        bool plain;
        int32_t mode;
    };
    const Case cases[] = {
        {nullptr, nullptr, 2057, 0, false, 1},
        {"1", "3", 2057, 0, true, 3},
        {"0", "2 (ids)", 2057, 0, false, 2},
        {"1", "x", 1031, 2, true, 0},
        {"yes", " 1", 2057, 0, false, 1},
    };
    for (const Case& c : cases) {
        // Without this the keys of the previous row would remain, and a nullptr row would not test
        // an unwritten key.
        QFile::remove(corvana::Paths::settingsFile());
        if (c.mikro)
            modRegistry::WriteSetting("Options", "MIKROMODE", c.mikro);
        if (c.gui)
            modRegistry::WriteSetting("Options", "GUI Text", c.gui);
        QString err;
        EXPECT_EQ(SetLanguageOptions(c.lcid, "/opt/corvana", err), c.result);
        EXPECT_EQ(err.isEmpty(), c.result == 0);
        EXPECT_EQ(NlsSupport().nlsGetSpecChar(1) == "Ohm", c.plain) << c.gui;
        EXPECT_EQ(FakeUnits::lastMicro, c.plain);
        EXPECT_EQ(TextDisplayMode(), c.mode) << c.gui;
    }
    // Widened after the loads above; 1033 then appears in its own slot, the second.
    lib->available = {2057, 1033};
    EXPECT_EQ(FillLanguageList(), (std::array<int32_t, 6>{2057, 1033, 0, 0, 0, 0}));
}

} // namespace
