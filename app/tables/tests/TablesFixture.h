#pragma once
// What the table editors' tests share: a temporary settings folder with the
// English texts loaded, and recording message boxes, beeps, input boxes and
// event log in place of the real ones.
#include <EventLogWriter.h>
#include <MainWindowDouble.h>

#include <CvFactory.h>
#include <MessageBoxService.h>
#include <Paths.h>
#include <UserServices.h>
#include <clsNlsSupport.h>
#include <modLanguage.h>
#include <modRegistry.h>
#include <modStartup.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace tables::testing {

class TablesTest : public ::testing::Test {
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
        QString err;
        ASSERT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0) << err.toStdString();
        modUtility::SetTextDisplayMode(1);
        clsNlsSupport::ClearMissingTextIds();
    }
    void TearDown() override
    {
        EXPECT_TRUE(clsNlsSupport::MissingTextIds().empty()) << "text id " << clsNlsSupport::MissingTextIds().front();
        modUtility::ReleaseUtilityGlobals();
        docwindow::setEventLog(previousLog);
        corvana::setInputBoxService(previousInputs);
        corvana::setBeepService(previousBeeps);
        corvana::setMessageBoxService(previousBoxes);
        qunsetenv("ProgramData");
        qunsetenv("PUBLIC");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    static QString demo(const QString& name)
    {
        return QDir(QString::fromLocal8Bit(qgetenv("TABLES_DEMO_DIR"))).filePath(name);
    }

    QTemporaryDir dir;
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes = std::make_shared<corvana::RecordingMessageBoxService>();
    std::shared_ptr<corvana::RecordingBeepService> beeps = std::make_shared<corvana::RecordingBeepService>();
    std::shared_ptr<corvana::RecordingInputBoxService> inputs = std::make_shared<corvana::RecordingInputBoxService>();
    std::shared_ptr<docwindow::RecordingEventLog> log = std::make_shared<docwindow::RecordingEventLog>();
    std::shared_ptr<corvana::IMessageBoxService> previousBoxes;
    std::shared_ptr<corvana::IBeepService> previousBeeps;
    std::shared_ptr<corvana::IInputBoxService> previousInputs;
    std::shared_ptr<docwindow::IEventLogWriter> previousLog;
};

} // namespace tables::testing
