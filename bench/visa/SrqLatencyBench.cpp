// viReadSTB through the VISA services and the QVIB passport against the
// instrument simulator: its latency with service-request events enabled (the
// watcher running beside it) against events off.  The simulator holds a
// wait for SRQ as long as an instrument may, so a control call that had to
// wait behind the watcher would show it.
#include "visa.h"

#include "QvibSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Latencies of count reads in milliseconds, the calls spread over the
// watcher's slices by a small varying pause.
std::vector<double> ReadStbLatencies(ViSession vi, int count)
{
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(137 * (i % 37)));
        ViUInt16 stb = 0;
        const auto start = Clock::now();
        if (viReadSTB(vi, &stb) < VI_SUCCESS) {
            std::fprintf(stderr, "viReadSTB failed\n");
            std::exit(1);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

double Median(const std::vector<double>& sorted)
{
    return sorted[sorted.size() / 2];
}

}  // namespace

int main()
{
    qvibsim::Simulator sim;
    sim.setRecording(false);
    sim.setSrqWaitHoldMs(5000);
    std::string error;
    if (!sim.startAnywhere(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv("QVVIQVIB_PING", "skip", 1);
    ViSession rm = VI_NULL, vi = VI_NULL;
    const std::string name = "QVIB::" + sim.address() + "::INSTR";
    if (viOpenDefaultRM(&rm) < VI_SUCCESS || viOpen(rm, name.c_str(), VI_NO_LOCK, 0, &vi) < VI_SUCCESS) {
        std::fprintf(stderr, "cannot open %s\n", name.c_str());
        return 1;
    }
    constexpr int kReads = 3000;
    ReadStbLatencies(vi, 200);  // warm-up
    const std::vector<double> off = ReadStbLatencies(vi, kReads);
    viEnableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL);
    const std::vector<double> on = ReadStbLatencies(vi, kReads);
    viDisableEvent(vi, VI_EVENT_SERVICE_REQ, VI_QUEUE);

    std::printf("viReadSTB   : events on median %.3f ms (worst %.3f ms), events off median %.3f ms (worst %.3f ms), "
                "median ratio %.2f (goal <= 2, worst < 100 ms)\n",
                Median(on), on.back(), Median(off), off.back(), Median(on) / Median(off));
    viClose(vi);
    viClose(rm);
    return 0;
}
