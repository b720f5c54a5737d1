#pragma once
// What the tests of the document windows share: a temporary settings folder
// with the English texts loaded, and recording message boxes, beeps, input
// boxes and event log in place of the real ones.  Every text a window asks
// for must be in the catalogue.
#include <EventLogWriter.h>
#include <MainWindowDouble.h>

#include <MessageBoxService.h>
#include <Paths.h>
#include <UserServices.h>
#include <clsNlsSupport.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modStartup.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace docwindow::testing {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("ProgramData", dir.path().toUtf8());
        qputenv("PUBLIC", dir.path().toUtf8());
        previousBoxes = corvana::setMessageBoxService(boxes);
        previousBeeps = corvana::setBeepService(beeps);
        previousInputs = corvana::setInputBoxService(inputs);
        previousLog = docwindow::setEventLog(log);
        // Texts and settings read by an earlier test are read again.
        clsNlsSupport::SetLibraryForTests(nullptr);
        clsNlsSupport::ResetSharedStateForTests();
        modUtility::ReleaseUtilityGlobals();
        QString err;
        ASSERT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0) << err.toStdString();
        modUtility::SetTextDisplayMode(1);
        clsNlsSupport::ClearMissingTextIds();
    }
    void TearDown() override
    {
        EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty()) << "text id " << clsNlsSupport::MissingTextIds().front();
        modUtility::ReleaseUtilityGlobals();
        clsNlsSupport::ResetSharedStateForTests();
        modUtility::SetTextDisplayMode(0);
        docwindow::setEventLog(previousLog);
        corvana::setInputBoxService(previousInputs);
        corvana::setBeepService(previousBeeps);
        corvana::setMessageBoxService(previousBoxes);
        qunsetenv("ProgramData");
        qunsetenv("PUBLIC");
    }

    QTemporaryDir dir;
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    std::shared_ptr<corvana::RecordingBeepService> beeps = std::make_shared<corvana::RecordingBeepService>();
    std::shared_ptr<corvana::RecordingInputBoxService> inputs = std::make_shared<corvana::RecordingInputBoxService>();
    std::shared_ptr<docwindow::RecordingEventLog> log = std::make_shared<docwindow::RecordingEventLog>();

private:
    std::shared_ptr<corvana::IMessageBoxService> previousBoxes;
    std::shared_ptr<corvana::IBeepService> previousBeeps;
    std::shared_ptr<corvana::IInputBoxService> previousInputs;
    std::shared_ptr<docwindow::IEventLogWriter> previousLog;
};

} // namespace docwindow::testing
