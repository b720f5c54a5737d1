/*
 * Builds the surroundings a measurement window needs in a test and takes them down in reverse
 * order. SetUp installs the measurement library, sets the log path and makes the main-window
 * double; a test then passes the result of newMeasurement to open and works on the window through
 * its menu items, buttons and grid. The window is made with a reference to the main window, so
 * TearDown closes and deletes it before main is reset.
 */
#pragma once
// A measurement window on a main-window double, bound to a measurement of a
// demo scan setup on the simulated receiver.
#include "MeasurementFixture.h"
#include "MainWindowDouble.h"
#include "ScanGraph.h"
#include "frmMeasurement.h"

#include <CvFactory.h>
#include <CvMeasurement.h>
#include <GridWidget.h>
#include <MeasurementLibrary.h>
#include <RecordingChart.h>
#include <SimReceiver.h>
#include <modRegistry.h>

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <memory>

class WindowFixture : public MeasurementFixture {
protected:
    void SetUp() override
    {
        MeasurementFixture::SetUp();
        cvdata::installMeasurementLibrary();
        cvmeas::setSimulationSpeed(0);
        log->logFilePath = dir.path() + "/Log/";
        QDir().mkpath(log->logFilePath);
        main = std::make_unique<docwindow::MainWindowDouble>();
    }
    void TearDown() override
    {
        closeWindow();
        main.reset();
        MeasurementFixture::TearDown();
    }
    static QString demo(const char* name)
    {
        return QStringLiteral(MEASUREMENT_DEMO_DIR "/") + QString::fromUtf8(name);
    }
    // A new measurement of a demo setup, given the receiver's device.
    cvdata::CvPtr<cvdata::ICvMeasurement> newMeasurement(const char* setup = "Conducted Emission.set")
    {
        auto m = cvdata::NewMeasurement();
        m->setDevice(main->Receiver()->Device());
        // EXPECT and not ASSERT, because the fatal macros return without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(m->LoadScanSetup(demo(setup)));
        return m;
    }
    // Makes the window (MDI variant on request) and binds it.
    frmMeasurement* open(cvdata::CvPtr<cvdata::ICvMeasurement> m, bool mdi = false, bool resize = true)
    {
        auto chart = std::make_unique<corvana::chart::RecordingChart>();
        // Taken before the move leaves chart empty. The pointer does not own the chart and must
        // not be used once the window is gone.
        chartDouble = chart.get();
        window = mdi ? new frmMeasurementMDI(*main, nullptr, std::move(chart))
                     : new frmMeasurement(*main, nullptr, std::move(chart));
        if (resize)
            window->resize(900, 650);
        if (m)
            window->setData(m);
        window->show();
        main->activeForm = window;
        return window;
    }
    void closeWindow()
    {
        // Lets TearDown follow a test that has closed the window itself or never opened one.
        if (!window)
            return;
        window->close();
        // Cleared before the delete, so that the main window is not left pointing at a deleted
        // form.
        main->activeForm = nullptr;
        delete window;
        window = nullptr;
    }
    QAction* item(const char* name) const { return window->MenuItem(QString::fromLatin1(name)); }
    int32_t state(const char* key) const { return window->ToolBarButtons()->Item(QString::fromLatin1(key))->Value().toInt(); }
    corvana::IGrid& grid() const { return window->gexPeakList(); }
    corvana::sim::SimReceiver& simulator() { return cvmeas::simulatorFor(main->Receiver()->Device().get()); }

    std::unique_ptr<docwindow::MainWindowDouble> main;
    frmMeasurement* window = nullptr;
    corvana::chart::RecordingChart* chartDouble = nullptr;
};
