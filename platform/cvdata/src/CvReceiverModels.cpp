/*
 * Describes the simulated instruments in one table and answers lookups in it. The table is built
 * on first use and then only read; its order matters, because the first row is what
 * FindReceiverModel returns for a pair it does not know. The bandwidth function stands apart from
 * the table and depends on the frequency alone.
 */
#include "CvReceiverModels.h"

#include "ICvReceiver.h"

namespace cvdata {

// References into the table stay valid until the program ends, since the vector is const once
// built.
const std::vector<CvReceiverModel>& ReceiverModels() {
    static const std::vector<CvReceiverModel> models = [] {
        std::vector<CvReceiverModel> m;
        // Test receivers: a family the application treats as a receiver
        // (receiver-mode final measurement, transducer check by the receiver).
        CvReceiverModel sim;
        sim.family = QStringLiteral("TAMO");
        sim.model = QStringLiteral("Simulated Test Receiver");
        sim.identity = QStringLiteral("Simulated Test Receiver#SN 000001#FW 1.0");
        sim.simulated = true;
        sim.analyzerSweep = true;
        sim.receiverBandwidths = {200, 9000, 120000, 1000000};
        sim.analyzerBandwidths = {-1000, -3000, -10000, -30000, -100000, -300000, -1000000, -3000000};
        sim.attenuations = {-1, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70};
        sim.methods = {method::Simulated, method::Gpib, method::Network};
        sim.sweepPoints = {101, 201, 401, 501, 801, 1001, 2001, 4001, 8001};
        m.push_back(sim);
        // A copy carries over every value not set again below, so a change to the first row also
        // reaches the two that follow.
        CvReceiverModel small = sim;
        small.model = QStringLiteral("Simulated Compact Receiver");
        small.identity = QStringLiteral("Simulated Compact Receiver#SN 000002#FW 1.0");
        small.analyzerSweep = false;
        small.maxFrequency = 1e9;
        small.inputs = 1;
        small.preselector = false;
        m.push_back(small);
        // A spectrum analyser: the application measures it in analyser mode.
        CvReceiverModel sa = sim;
        sa.family = QStringLiteral("Analyzer");
        sa.model = QStringLiteral("Simulated Spectrum Analyzer");
        sa.identity = QStringLiteral("Simulated Spectrum Analyzer#SN 000003#FW 1.0");
        sa.preselector = false;
        sa.inputs = 1;
        sa.methods = {method::Simulated, method::ComputerName, method::Gpib, method::Network};
        m.push_back(sa);
        return m;
    }();
    return models;
}

const CvReceiverModel& FindReceiverModel(const QString& family, const QString& model) {
    for (const auto& m : ReceiverModels())
        if (m.family.compare(family, Qt::CaseInsensitive) == 0 && m.model.compare(model, Qt::CaseInsensitive) == 0)
            return m;
    return ReceiverModels().front();
}

// Each limit belongs to the band above it: 150 kHz gives 9000 and 30 MHz gives 120000.
int32_t CisprBandwidth(double f) {
    if (f < 150e3) return 200;
    if (f < 30e6) return 9000;
    if (f < 1e9) return 120000;
    return 1000000;
}

} // namespace cvdata
