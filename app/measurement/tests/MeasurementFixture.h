#pragma once
// The ground every measurement-window test starts from: settings and data
// folder in a fresh temporary folder, the shipped English catalogue, boxes,
// beeps and the event log recorded, and clocks the test sets.
#include "MeasurementLogic.h"
#include "WindowTestFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class MeasurementFixture : public docwindow::testing::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        qputenv("CORVANA_SIM_SPEED", "0");
        measurement::measurementClocks().monotonicSeconds = [this] { return monotonic; };
        measurement::measurementClocks().now = [this] { return wallClock; };
    }
    void TearDown() override
    {
        measurement::ResetMeasurementClocks();
        WindowTest::TearDown();
    }
    // The descriptions logged so far, "source|description" each.
    QStringList logLines() const
    {
        QStringList out;
        for (const auto& e : log->entries)
            out << e.source + QLatin1Char('|') + e.description;
        return out;
    }

    double monotonic = 100.0;
    QDateTime wallClock{QDate(2024, 1, 15), QTime(9, 30, 10)};
};
