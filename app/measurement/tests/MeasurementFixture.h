#pragma once
// The ground every measurement-window test starts from: settings and data
// folder in a fresh temporary folder, the shipped English catalogue, boxes,
// beeps and the event log recorded, and clocks the test sets.
#include "EventLogWriter.h"
#include "MeasurementLogic.h"
#include "MessageBoxService.h"
#include "Paths.h"
#include "UserServices.h"
#include "clsNlsSupport.h"
#include "modLanguage.h"
#include "modStartup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class MeasurementFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qputenv("ProgramData", folder.path().toUtf8());
        qputenv("PUBLIC", folder.path().toUtf8());
        qputenv("CORVANA_SIM_SPEED", "0");
        previousBoxes = corvana::setMessageBoxService(boxes);
        previousBeeps = corvana::setBeepService(beeps);
        previousLog = docwindow::setEventLog(log);
        clsNlsSupport::SetLibraryForTests(nullptr);
        clsNlsSupport::ResetSharedStateForTests();
        modUtility::ReleaseUtilityGlobals();
        QString err;
        ASSERT_EQ(modUtility::SetLanguageOptions(2057, corvana::Paths::programFolder(), err), 0)
            << err.toStdString();
        modUtility::SetTextDisplayMode(1);
        measurement::measurementClocks().monotonicSeconds = [this] { return monotonic; };
        measurement::measurementClocks().now = [this] { return wallClock; };
    }
    void TearDown() override
    {
        measurement::ResetMeasurementClocks();
        modUtility::ReleaseUtilityGlobals();
        clsNlsSupport::ResetSharedStateForTests();
        modUtility::SetTextDisplayMode(0);
        corvana::setMessageBoxService(previousBoxes);
        corvana::setBeepService(previousBeeps);
        docwindow::setEventLog(previousLog);
        qunsetenv("ProgramData");
        qunsetenv("PUBLIC");
    }
    // The descriptions logged so far, "source|description" each.
    QStringList logLines() const
    {
        QStringList out;
        for (const auto& e : log->entries)
            out << e.source + QLatin1Char('|') + e.description;
        return out;
    }

    QTemporaryDir folder;
    double monotonic = 100.0;
    QDateTime wallClock{QDate(2024, 1, 15), QTime(9, 30, 10)};
    std::shared_ptr<corvana::RecordingMessageBoxService> boxes =
        std::make_shared<corvana::RecordingMessageBoxService>();
    std::shared_ptr<corvana::RecordingBeepService> beeps = std::make_shared<corvana::RecordingBeepService>();
    std::shared_ptr<docwindow::RecordingEventLog> log = std::make_shared<docwindow::RecordingEventLog>();
    std::shared_ptr<corvana::IMessageBoxService> previousBoxes;
    std::shared_ptr<corvana::IBeepService> previousBeeps;
    std::shared_ptr<docwindow::IEventLogWriter> previousLog;
};
