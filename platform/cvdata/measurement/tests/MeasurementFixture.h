/*
 * Each test on this fixture gets a new measurement and device, a simulator set to a fixed emission
 * pattern, and a recorder registered both for events and as trace callback. The measurement
 * reaches the recorder through raw pointers, so it is registered last in the set-up and removed
 * before the members are destroyed. Events are kept as short strings in the order they arrive,
 * which tests clear and count to see what a call raised. Trace data is kept apart as blocks, each
 * with the measurement's state at that moment.
 */
#pragma once
// A measurement on the simulated receiver, built from a plan, with recorders
// for its events and trace callback.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "CvMeasurement.h"
#include "ICvCallBack.h"
#include "ICvDevice.h"
#include "ICvMeasurementEvents.h"
#include "ICvTraceSetup.h"

namespace cvmeas::test {

using namespace cvdata;

class FakeDevice final : public ICvDevice {
public:
    bool Connected() const override { return connected; }
    // With allowConnect off, a connect attempt leaves the device disconnected, while disconnecting
    // still works.
    void setConnected(bool on) override { connected = on && allowConnect; }
    QString Identity() const override { return QStringLiteral("Simulated#Test#1#1"); }
    CvPtr<ICvErrors> Errors() const override { return errors; }
    CvPtr<ICvReceiver> Receiver() const override { return nullptr; }
    QString TypeName() const override { return QStringLiteral("CvSimulatedReceiverDevice"); }
    bool connected = true;
    bool allowConnect = true;
    CvPtr<CvErrors> errors = std::make_shared<CvErrors>();
};

struct Recorder : ICvMeasurementEvents, ICvCallBack {
    std::vector<QString> events;
    // The point count and actions are sampled during the callback, so they show the state in
    // mid-scan and not the final one.
    struct Block { int32_t first, last; CvScanData data; int32_t pointCount; int32_t actions; };
    std::vector<Block> blocks;
    std::vector<int32_t> breaks;
    bool cancelBreak = false;
    ICvMeasurement* m = nullptr;
    std::function<void(const Block&)> onBlock;
    std::function<void(const QString&)> onEvent;

    // The event is stored before the hook runs, so a hook that counts events already finds this
    // one.
    void note(const QString& e) { events.push_back(e); if (onEvent) onEvent(e); }
    // Kind 1 is left out of the list. Other kinds carry their number, such as "Progress2".
    void Progress(int32_t kind, double) override { if (kind != 1) note(QStringLiteral("Progress%1").arg(kind)); }
    void AvailableActionsChanged() override { note(QStringLiteral("Actions%1").arg(m->AvailableActions())); }
    void PeakListChanged() override { note(QStringLiteral("PeakListChanged")); }
    void FinalListChanged() override { note(QStringLiteral("FinalListChanged")); }
    void IndicateOverload(const QVariant& o) override { note(o.toBool() ? QStringLiteral("OverloadOn") : QStringLiteral("OverloadOff")); }
    void PrescanChanged() override { note(QStringLiteral("PrescanChanged")); }
    void TransducerBreak(int32_t index, bool& cancel) override
    {
        breaks.push_back(index);
        note(QStringLiteral("TransducerBreak%1").arg(index));
        cancel = cancelBreak;
    }
    void YAxisChanged(double, double) override { note(QStringLiteral("YAxisChanged")); }
    void FileChanged(int32_t kind, const QVariant& data) override
    {
        // A failed ASSERT leaves only this callback; the scan that called it goes on.
        ASSERT_EQ(kind, 4);
        const QVariantList l = data.toList();
        ASSERT_EQ(l.size(), 3);
        Block b{l[0].toInt(), l[1].toInt(), l[2].value<CvScanData>(), m->TracePointCount(1), m->AvailableActions()};
        blocks.push_back(b);
        note(QStringLiteral("FileChanged"));
        if (onBlock)
            onBlock(blocks.back());
    }
    int count(const QString& e) const { return int(std::count(events.begin(), events.end(), e)); }
};

// 30 to 230 MHz in 100 kHz steps (2001 points), three traces: peak with a
// limit line, quasi-peak with it, CISPR-average; measured for the time the
// weighting detectors need to settle.
inline Plan radiatedPlan(double step = 100e3)
{
    Plan p;
    PlanRange r1;
    r1.start = 30e6;
    r1.stop = 130e6;
    r1.step = step;
    r1.bandwidth = 120e3;
    r1.measurementTime = 3.0;   // quasi-peak and average traces settle
    r1.attenuation = 10;
    // The ranges meet at 130 MHz and that point counts once: 1000 + 1000 + 1 = 2001. A step of 1
    // MHz gives 201.
    PlanRange r2 = r1;
    r2.start = 130e6;
    r2.stop = 230e6;
    p.ranges = {r1, r2};
    PlanLimitLine l;
    l.title = QStringLiteral("Class B 10 m");
    l.fileName = QStringLiteral("/limits/classb.lim");
    l.points = {{30e6, 30.0}, {230e6, 30.0}};
    p.limitLines = {l};
    // Prescan detector, final detector, then indexes into the plan's limit lines.
    PlanTrace t1{detector::Peak, detector::QuasiPeak, {0}};
    PlanTrace t2{detector::QuasiPeak, detector::QuasiPeak, {0}};
    PlanTrace t3{detector::CISPRAverage, detector::CISPRAverage, {}};
    p.traces = {t1, t2, t3};
    p.unitText = QStringLiteral("dBµV");
    p.logFrequencyAxis = true;
    p.yMinimum = 0;
    p.yMaximum = 80;
    p.finalMeasurementTime = 0.1;
    p.testStandard = QStringLiteral("EN 55032");
    return p;
}

class MeasurementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set for every test, since some switch to real time.
        setSimulationSpeed(0.0);
        device = std::make_shared<FakeDevice>();
        m = std::make_shared<CvMeasurement>();
        m->setDevice(device);
        auto& sim = simulatorFor(device.get());
        sim.setEut(corvana::sim::Eut::generate(5));
        sim.reconnect();
        sim.clearInjectedOverload();
        m->setPlan(radiatedPlan());
        // Must come before registering, because the recorder's callbacks use this pointer.
        rec.m = m.get();
        m->Advise(&rec);
        m->setCallBack(&rec);
    }
    void TearDown() override
    {
        m->setCallBack(nullptr);
        m->Unadvise(&rec);
    }
    void scan()
    {
        // A failure here ends only this helper, and the calling test continues without a scan.
        ASSERT_EQ(m->InitialisePrescan(), 1);
        m->StartPrescan();
        m->TerminatePrescan();
    }
    corvana::sim::SimReceiver& sim() { return simulatorFor(device.get()); }

    std::shared_ptr<FakeDevice> device;
    std::shared_ptr<CvMeasurement> m;
    Recorder rec;
    QTemporaryDir dir;
};

} // namespace cvmeas::test
