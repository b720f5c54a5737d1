#pragma once
// The ground of the scan graph's tests: a measurement on the simulated
// receiver, a host double in place of the measurement window (recording
// grid, recording main window, toolbar states), the recording chart, the
// English catalogue and recorded services.
#include "ScanGraph.h"

#include <CvMeasurement.h>
#include <MainWindowDouble.h>
#include <MeasurementLibrary.h>
#include <RecordingChart.h>
#include <RecordingGrid.h>
#include <WindowTestFixture.h>

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace scangraph::test {

using corvana::chart::RecordingChart;

// 30 to 230 MHz in 100 kHz steps (2001 points), three traces, one limit
// line, logarithmic frequency axis, 0 to 100 dBµV; measured for the time the
// quasi-peak and average detectors need to settle (they start from rest at
// each point, so a shorter time reads far below the settled level).
inline cvmeas::Plan RadiatedPlan()
{
    cvmeas::Plan p;
    cvmeas::PlanRange r1;
    r1.start = 30e6;
    r1.stop = 130e6;
    r1.step = 100e3;
    r1.bandwidth = 120e3;
    r1.measurementTime = 3.0;
    cvmeas::PlanRange r2 = r1;
    r2.start = 130e6;
    r2.stop = 230e6;
    p.ranges = {r1, r2};
    cvmeas::PlanLimitLine l;
    l.title = QStringLiteral("Class B 10 m");
    l.points = {{30e6, 30.0}, {230e6, 37.0}};
    p.limitLines = {l};
    p.traces = {{cvdata::detector::Peak, cvdata::detector::QuasiPeak, {0}},
                {cvdata::detector::QuasiPeak, cvdata::detector::QuasiPeak, {0}},
                {cvdata::detector::CISPRAverage, cvdata::detector::CISPRAverage, {}}};
    p.logFrequencyAxis = true;
    p.yMinimum = 0;
    p.yMaximum = 100;
    return p;
}

class TestHost : public IScanGraphHost, public cvdata::ICvCallBack {
public:
    TestHost()
    {
        corvana::GridColumns& cols = grid.Columns();
        cols.Add(QStringLiteral("Trace"));
        cols.Add(QStringLiteral("Frequency"));
        grid.Events().UnboundReadData = [this](long row, corvana::GridRowData& values) { ReadRow(row, values); };
        for (const char* key : {"Marker 1", "Marker 2", "Marker 3", "To Peak", "Next Peak", "Zoom In", "Zoom Out"})
            states->Add(2, QString::fromLatin1(key));
    }

    void ReadRow(long row, corvana::GridRowData& values)
    {
        const auto p = measurement->PeakList()->Item(int32_t(row));
        values.setValue(1, p->Trace());
        values.setValue(2, p->Frequency());
        if (values.ColumnCount() >= 3)
            values.setValue(3, QString::number(p->Value(), 'f', 2));
    }

    cvdata::CvPtr<cvdata::ICvMeasurement> Measurement() const override { return bound ? measurement : nullptr; }
    docwindow::IMainWindow& MainWindow() override { return main; }
    bool IsActiveChild() const override { return activeChild; }
    corvana::IGrid& gexPeakList() override { return peakList ? *peakList : grid; }
    cvdata::CvPtr<cvdata::ICvList> ToolBarButtons() const override { return states; }
    bool InitialisePrescan() override
    {
        ++initialiseCalls;
        if (onInitialise)
            onInitialise();
        return initialiseResult && measurement->InitialisePrescan() == 1;
    }
    void TerminatePrescan() override
    {
        ++terminateCalls;
        measurement->TerminatePrescan();
    }
    void AnalyseDelete() override { ++deleteCalls; }

    // The window's trace callback: new data go to the scan graph.
    void FileChanged(int32_t kind, const QVariant& data) override
    {
        if (kind != 4 || !graph)
            return;
        const QVariantList l = data.toList();
        const cvdata::CvScanData block = l[2].value<cvdata::CvScanData>();
        ++blocks;
        graph->UpdateTraces(l[0].toInt(), l[1].toInt(), &block);
        if (onBlock)
            onBlock();
        graph->FollowMarker();
    }

    cvdata::CvPtr<cvdata::ICvMeasurement> measurement;
    bool bound = false;
    docwindow::MainWindowDouble main;
    corvana::RecordingGrid grid;
    corvana::IGrid* peakList = nullptr;   // a grid in place of `grid`
    cvdata::CvPtr<cvdata::ICvList> states = cvdata::NewList();
    bool activeChild = true;
    bool initialiseResult = true;
    int initialiseCalls = 0;
    int terminateCalls = 0;
    int deleteCalls = 0;
    int blocks = 0;
    ScanGraph* graph = nullptr;
    std::function<void()> onBlock;
    std::function<void()> onInitialise;
};

class ScanGraphFixture : public docwindow::testing::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        qputenv("CORVANA_SIM_SPEED", "0");
        cvmeas::setSimulationSpeed(0.0);
        cvdata::installMeasurementLibrary();
        form.resize(900, 700);
        MakeGraph(RadiatedPlan());
    }
    void TearDown() override
    {
        ScanGraph::SetDialogRunnerForTests({});
        ScanGraph::SetPopupRunnerForTests({});
        if (host.measurement)
            host.measurement->setCallBack(nullptr);
        graph.reset();
        WindowTest::TearDown();
    }

    // A new measurement of the plan and a new scan graph over it (unbound).
    void MakeGraph(const cvmeas::Plan& plan, bool mdi = true)
    {
        if (host.measurement)
            host.measurement->setCallBack(nullptr);
        graph.reset();
        auto m = std::make_shared<cvmeas::CvMeasurement>();
        m->setPlan(plan);
        m->AnalysisSettings()->setAutoPeakSearch(true);
        cvm = m;
        host.measurement = m;
        host.bound = false;
        auto chart = std::make_unique<RecordingChart>();
        rec = chart.get();
        graph = std::make_unique<ScanGraph>(host, &form, mdi, std::move(chart));
        host.graph = graph.get();
        graph->AfterInitialSize();
    }

    // The binding steps of the window that reach the scan graph.
    void Bind()
    {
        host.bound = true;
        const auto m = host.measurement;
        m->setCallBack(&host);
        graph->ResetMarkersAndZoom();
        graph->YAxisChanged(m->YAxisBottom(), m->YAxisTop());
        graph->PlotScanGraph();
        graph->BuildTraceSegments();
        graph->UpdateTraces(0, -1);
        host.gexPeakList().setItemCount(m->PeakList()->Count());
        graph->DrawPeakMarkers();
        graph->UpdateMarkerMenu();
        graph->ArrangePanes(true);
    }

    // A whole prescan as the window's ScanStart runs it.
    void Scan()
    {
        const auto m = host.measurement;
        graph->ZoomOff();
        ASSERT_EQ(m->InitialisePrescan(), 1);
        graph->PrescanStarting();
        m->StartPrescan();
        graph->ResetZoom();
        graph->ArrangePanes(true);
        graph->MoveMarkerSymbolsToAxisBottom();
        m->TerminatePrescan();
        host.gexPeakList().setItemCount(m->PeakList()->Count());
        host.gexPeakList().Refetch();
        graph->DrawPeakMarkers();
        graph->UpdateMarkerMenu();
    }

    // Enables marker k (as the marker settings' OK would) at a frequency.
    void EnableMarker(int k, double frequency)
    {
        clsMarker& m = graph->State().mobjMarkers.Item(k);
        m.setEnabled(true);
        m.setFrequency(frequency);
        graph->MoveMarker(frequency, int16_t(k));
        graph->UpdateMarkerMenu();
    }

    corvana::chart::ChartObject& Table(const char* id) { return rec->Objects().Item(QString::fromLatin1(id)); }
    ScanGraphState& S() { return graph->State(); }

    QWidget form;
    TestHost host;
    std::shared_ptr<cvmeas::CvMeasurement> cvm;
    RecordingChart* rec = nullptr;
    std::unique_ptr<ScanGraph> graph;
};

} // namespace scangraph::test
