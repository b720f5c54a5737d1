/*
 * Installs recording services in place of the beep and the input box, calls the classic functions,
 * then reinstates the previous service.
 */
#include "UserServices.h"

#include <gtest/gtest.h>

using namespace corvana;

TEST(UserServices, BeepsAreCountedByTheRecordingService)
{
    auto recording = std::make_shared<RecordingBeepService>();
    auto previous = setBeepService(recording);
    Beep();
    Beep();
    EXPECT_EQ(recording->count, 2);
    setBeepService(previous);
}

TEST(UserServices, InputBoxTellsACancelApartAndTheClassicCallGivesEmptyText)
{
    auto recording = std::make_shared<RecordingInputBoxService>();
    auto previous = setInputBoxService(recording);
    // Two answers for three calls: the queued nullopt is a cancel, whereas the third call finds
    // nothing queued.
    recording->answers = {QStringLiteral("typed"), std::nullopt};
    EXPECT_EQ(InputBox("Frequency", "Title", "1 MHz"), "typed");
    // Asks the service directly, as InputBox turns a cancel into "".
    EXPECT_EQ(inputBoxes().show({"Frequency", "Title", "2 MHz"}, nullptr), std::nullopt);
    EXPECT_EQ(InputBox("Frequency", "Title", "3 MHz"), "3 MHz");  // empty queue: the default
    ASSERT_EQ(recording->shown.size(), 3u);
    EXPECT_EQ(recording->shown[0].prompt, "Frequency");
    EXPECT_EQ(recording->shown[1].defaultText, "2 MHz");
    setInputBoxService(previous);
}
