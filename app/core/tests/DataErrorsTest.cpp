// Error texts of the data component's items and the error-list box.
#include "LanguageFixture.h"

#include "CorvanaError.h"
#include "CvFactory.h"
#include "modDataErrors.h"
#include "modUtilityHelpers.h"

using namespace modUtility;

namespace {

struct Item : cvdata::ICvError {
    Item(int32_t n, QString d) : number(n), description(std::move(d)) {}
    int32_t Number() const override { return number; }
    QString Description() const override { return description; }
    QString Source() const override { return {}; }
    QString HelpFile() const override { return {}; }
    int32_t number;
    QString description;
};

class DataErrors : public LanguageTest {};

TEST_F(DataErrors, TextIdsOfErrorNumbers)
{
    EXPECT_EQ(DataErrorTextId(5), 20005);
    EXPECT_EQ(DataErrorTextId(kObjectErrorBase + 1), 18000);
    EXPECT_EQ(DataErrorTextId(kObjectErrorBase + 2), 18001);
    EXPECT_EQ(DataErrorTextId(0), 2147239503);
    EXPECT_EQ(DataErrorTextId(2147483647 - 20000), 2147483647);
    try {
        DataErrorTextId(2147483647 - 19999);
        FAIL();
    } catch (const corvana::CorvanaError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    // System error numbers below the object base have no text id.
    EXPECT_EQ(DataErrorTextId(int32_t(0x80004005)), std::nullopt);
    EXPECT_EQ(DataErrorTextId(std::numeric_limits<int32_t>::min()), std::nullopt);
}

TEST_F(DataErrors, PiecesFillThePlaceholders)
{
    struct Case {
        const char* text;  // nullptr: the language has none
        const char* description;
        const char* expected;
    };
    const Case cases[] = {
        {"%1% adjusted to %2%", "Step,60 kHz", "Step adjusted to 60 kHz"},
        {"Only %1%", "a,b,c", "Only a"},                     // surplus pieces left out
        {"%1% %2% %3%", "a", "a %2% %3%"},                   // placeholders without a piece stay
        {"%1% and %1%", "x", "x and %1%"},                   // only the first occurrence
        {nullptr, "file.set,12,bad", "file.set,12,bad"},     // no text: the description as it is
        {"Receiver %1%", "", "Receiver %1%"},                // an empty description has no pieces
        {"%2% before %1%", "one,,three", " before one"},  // an empty piece counts and fills %2%
    };
    for (const Case& c : cases) {
        if (c.text)
            lib->texts[2057][21020] = c.text;
        else
            lib->texts[2057].erase(21020);
        EXPECT_EQ(GetDataErrorText(Item(1020, c.description)), c.expected) << c.description;
    }
    EXPECT_TRUE(boxes->shown.empty());
}

TEST_F(DataErrors, SystemErrorNumberGivesItsDescriptionWithoutABox)
{
    lib->asked.clear();
    EXPECT_EQ(GetDataErrorText(Item(int32_t(0x80004005), "Unspecified error")), "Unspecified error");
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_TRUE(lib->asked.empty());
}

TEST_F(DataErrors, ShowDataErrorsShowsAllAndEmptiesTheCollection)
{
    lib->texts[2057][20053] = "File %1% not found.";
    lib->texts[2057][21040] = "The receiver is not connected.";
    auto setup = cvdata::NewScanSetup();
    setup->Errors()->Clear();

    ShowDataErrors("New Measurement", *setup);
    EXPECT_TRUE(boxes->shown.empty());

    setup->Errors()->Add(53, "XCvData.ScanSetup.Load", "a.set");
    setup->Errors()->Add(1040, "XCvData.Device", "");
    setup->Errors()->Add(4711, "XCvData", "");  // neither text nor description: an empty line
    ShowDataErrors("New Measurement", *setup);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "File a.set not found.\nThe receiver is not connected.\n\n");
    EXPECT_EQ(boxes->shown[0].icon(), corvana::vbExclamation);
    EXPECT_EQ(boxes->shown[0].buttons(), corvana::vbOKOnly);
    EXPECT_EQ(boxes->shown[0].title, ProgramErrorTitle() + " - New Measurement");
    EXPECT_EQ(setup->Errors()->Count(), 0);

    ShowDataErrors("New Measurement", *setup);
    EXPECT_EQ(boxes->shown.size(), 1u);  // shown once only
}

} // namespace
