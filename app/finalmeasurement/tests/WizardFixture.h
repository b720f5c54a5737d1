#pragma once
// The ground of the wizard's tests: settings in a fresh folder, the English
// catalogue, boxes, beeps and the event log recorded, a main-window double,
// and a measurement of a demo setup on the simulated receiver after its
// prescan and peak search, prepared for final measurement, behind a
// forwarding double whose final and tuning calls a test can hook.
#include "WizardSettings.h"
#include "frmWizard.h"

#include <CvFactory.h>
#include <CvForwarding.h>
#include <CvMeasurement.h>
#include <MeasurementLibrary.h>
#include <RecordingGrid.h>
#include <WindowTestFixture.h>
#include <modRegistry.h>

#include <GridWidget.h>
#include <WizardControls.h>
#include <modEnumTexts.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

// The measurement as the wizard sees it: every call forwarded to the real
// one and recorded; hooks run before the final and tuning calls.
class HookedMeasurement : public cvdata::testing::ForwardingMeasurement {
public:
    using ForwardingMeasurement::ForwardingMeasurement;
    std::function<void(int32_t row)> beforeMeasure;
    std::function<void(double frequency)> beforeTune;

    bool MeasureFinalEntry(int32_t row, int32_t userAssisted) override
    {
        if (beforeMeasure)
            beforeMeasure(row);
        return ForwardingMeasurement::MeasureFinalEntry(row, userAssisted);
    }
    void TuneTo(double frequency, int32_t mode, bool& ok) override
    {
        if (beforeTune)
            beforeTune(frequency);
        ForwardingMeasurement::TuneTo(frequency, mode, ok);
    }
};

// Waits wall time with the window events running, as a slow receiver does.
inline void spendWallTime(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class WizardFixture : public docwindow::testing::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        qputenv("CORVANA_SIM_SPEED", "0");
        // The wizard's pauses (0.1 s and 1 s per entry) pass ten times faster.
        clock.start();
        modUtility::SetTimerClockForTests([this] { return 1000.0 + clock.elapsed() / 100.0; });
        cvdata::installMeasurementLibrary();
        cvmeas::setSimulationSpeed(0);
        main = std::make_unique<docwindow::MainWindowDouble>();
    }
    void TearDown() override
    {
        wizard.reset();
        if (measurement)
            measurement->real()->Unadvise(&refresher);
        measurement.reset();
        main.reset();
        modUtility::SetTimerClockForTests(nullptr);
        WindowTest::TearDown();
    }

    // A measurement of a demo setup after prescan and peak search, keeping
    // the first `entries` peaks, ready for final measurement.
    void prepare(const char* setup, int entries)
    {
        auto real = cvdata::NewMeasurement();
        real->setDevice(main->Receiver()->Device());
        ASSERT_TRUE(real->LoadScanSetup(QStringLiteral(FINALMEASUREMENT_DEMO_DIR "/") + QString::fromUtf8(setup)));
        ASSERT_EQ(real->InitialisePrescan(), 1);
        real->StartPrescan();
        real->TerminatePrescan();
        real->PeakSearch();
        while (real->PeakList()->Count() > entries)
            real->DeletePeak(real->PeakList()->Count());
        ASSERT_EQ(real->PeakList()->Count(), entries);
        ASSERT_EQ(real->InitialiseFinalMeasurement(), 1);
        measurement = std::make_shared<HookedMeasurement>(real);
        refresher.grid = &peakList;
        real->Advise(&refresher);
        // The peak list as the measurement window shows it: column 3 holds
        // the final result, empty while the entry has none.
        for (int c = 1; c <= 3; ++c)
            peakList.Columns().Add();
        peakList.Events().UnboundReadData = [this](long row, corvana::GridRowData& values) {
            const auto p = measurement->real()->PeakList()->Item(int32_t(row));
            values.setRowIndex(row);
            values.setValue(1, p->Frequency());
            values.setValue(2, p->Trace());
            values.setValue(3, p->Value() < cvdata::kUndefinedValue ? QString::number(p->Value(), 'f', 2) : QString());
        };
        peakList.setItemCount(entries);
        peakList.setRow(1);
    }
    // Marks every entry as measured (a final level of its own).
    void measureAllEntries()
    {
        auto peaks = measurement->real()->PeakList();
        for (int32_t i = 1; i <= peaks->Count(); ++i)
            peaks->Item(i)->setValue(40.0 + i);
        peakList.Refetch();
    }
    // Makes the wizard as the measurement window does (load, Data, peak list).
    void open()
    {
        wizard = std::make_unique<frmWizard>(*main);
        wizard->setData(measurement);
        wizard->setPeakListControl(&peakList);
    }

    // Runs the wizard modally; each step's action runs once its condition
    // holds (checked every 5 ms, the action in an event of its own so that
    // what it starts may run nested).  Fails after `seconds`.
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    void run(std::vector<Step> steps, int seconds = 60)
    {
        size_t next = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (next < steps.size() && steps[next].when()) {
                auto act = steps[next++].act;
                QTimer::singleShot(0, wizard.get(), act);
            }
        });
        QTimer guard;
        guard.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            // Cancel ends a running loop; hiding ends the modal show.
            wizard->cmdNav_Click(finalmeasurement::navCancel);
            wizard->hide();
        });
        poll.start();
        guard.start(seconds * 1000);
        wizard->exec();
        poll.stop();
        EXPECT_FALSE(timedOut) << "the wizard did not end; " << next << " of " << steps.size() << " steps done; "
                               << "page " << wizard->Step() << ", last entries:\n"
                               << trace().mid(std::max<qsizetype>(0, trace().size() - 12)).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(next, steps.size());
    }
    std::function<bool()> onPage(int16_t page) const
    {
        return [this, page] { return wizard->isVisible() && wizard->Step() == page; };
    }
    // The page is shown and its SetStep has ended (its last log entry).
    std::function<bool()> settled(int16_t page) const
    {
        return [this, page] {
            return wizard->isVisible() && wizard->Step() == page && !log->entries.empty() &&
                   log->entries.back().value->toString().startsWith(QStringLiteral("EXIT:   nStep = %1,").arg(page));
        };
    }
    // Page 4 with its rows measured: Next is enabled again and the last
    // row shows its level.
    bool measured() const
    {
        if (wizard->Step() != finalmeasurement::pgResult || !wizard->cmdNav[finalmeasurement::navNext]->isEnabled())
            return false;
        corvana::IGrid& grid = *wizard->gexReadings[1];
        return grid.ItemCount() > 0 && !grid.GetRowData(grid.ItemCount()).Text(2).isEmpty();
    }
    std::function<bool()> busyOn(int16_t page) const
    {
        return [this, page] { return wizard->Busy() && wizard->Step() == page; };
    }
    std::function<void()> press(int index) const
    {
        return [this, index] { wizard->cmdNav[size_t(index)]->click(); };
    }
    // "description|value" of each wizard log entry.
    QStringList trace() const
    {
        QStringList out;
        for (const auto& e : log->entries)
            if (e.source == QLatin1String("XCVGUI.frmWizard"))
                out << e.description + QLatin1Char('|') + (e.value ? e.value->toString() : QString());
        return out;
    }
    static cvdata::CvPtr<cvdata::ICvUnits> units() { return cvdata::NewUnits(); }
    static QString setting(const char* key)
    {
        return modRegistry::ReadSetting(finalmeasurement::kWizardSection, QString::fromLatin1(key), QStringLiteral("<none>"));
    }

    QElapsedTimer clock;
    std::unique_ptr<docwindow::MainWindowDouble> main;
    std::shared_ptr<HookedMeasurement> measurement;
    corvana::RecordingGrid peakList;
    // The measurement window refills its peak list when the list changed.
    struct Refresher : cvdata::ICvMeasurementEvents {
        corvana::IGrid* grid = nullptr;
        void PeakListChanged() override { grid->Refetch(); }
    } refresher;
    std::unique_ptr<frmWizard> wizard;
};
