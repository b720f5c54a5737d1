// Threads on the C interface: two handles side by side, an SRQ waiter beside
// the application on one handle, and sessions opened and closed meanwhile.
// Run it under ThreadSanitizer as well (build with -DCORVANA_TSAN=ON).
#include "qvib32.h"

#include "TestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace qvibtest;

namespace {

// The tests load the C interface from several threads at once and check that no call disturbs
// another. In the first, two handles run queries, a waiter shares one of them, another thread
// opens and closes sessions, and a raiser triggers service requests. The second closes a handle
// under a blocked read. Plain result variables are written by one thread and read only after its
// join; what is shared while threads run is atomic.
const std::string kIdn = std::string(qvibsim::Simulator::kIdentity) + "\n";

// Runs queries on one handle; counts the ones that came back right.
int Queries(std::int16_t ud, int count)
{
    int good = 0;
    for (int i = 0; i < count; ++i) {
        std::int16_t sta, err;
        std::int32_t cnt;
        char reply[256];
        // The error bit sits in the returned status. After a failed write there is no reply to
        // read, so the round is skipped and simply does not count as good.
        if (QVDLLibwrt(ud, "*IDN?", &sta, &err, &cnt) & QVIB_ERR)
            continue;
        if (QVDLLilrd(ud, reply, sizeof reply, &sta, &err, &cnt) & QVIB_ERR)
            continue;
        // The reply is measured by cnt, not by a terminating zero.
        if (std::string(reply, static_cast<std::size_t>(cnt)) == kIdn)
            ++good;
    }
    return good;
}

TEST(Concurrency, TwoHandlesAnSrqWaiterAndOpeningAndClosing)
{
    qvibsim::Simulator first, second, third;
    StartAnywhere(first);
    StartAnywhere(second);
    StartAnywhere(third);
    // A short hold lets the waiter's call come back often, so its loop soon sees the done flag.
    first.setSrqWaitHoldMs(50);
    std::int16_t sta, err;
    std::int32_t cnt;
    const std::int16_t a = QVDLLibfind(first.address().c_str(), &sta, &err, &cnt);
    const std::int16_t b = QVDLLibfind(second.address().c_str(), &sta, &err, &cnt);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    constexpr int kQueries = 300;
    std::atomic<bool> done{false};
    std::atomic<int> srqSeen{0};
    int goodA = 0, goodB = 0;
    std::thread onA([&] { goodA = Queries(a, kQueries); });
    std::thread onB([&] { goodB = Queries(b, kQueries); });
    std::thread waiter([&] {
        while (!done) {
            std::int16_t s, e, srq = 0;
            std::int32_t c;
            // A wait can end without error and without a request. srq tells the two apart, so it
            // starts at 0 for each round.
            if (!(QVDLLWaitSrq(a, &srq, &s, &e, &c) & QVIB_ERR) && srq) {
                char status = 0;
                QVDLLibrsp(a, &status, &s, &e, &c);
                ++srqSeen;
            }
        }
    });
    // Sessions come and go on a third simulator, so the set of open handles changes while a and b
    // are in use. The query results are not checked here.
    std::thread churn([&] {
        for (int i = 0; i < 20; ++i) {
            std::int16_t s, e;
            std::int32_t c;
            const std::int16_t ud = QVDLLibfind(third.address().c_str(), &s, &e, &c);
            if (ud > 0) {
                Queries(ud, 2);
                QVDLLibonl(ud, 0, &s, &e, &c);
            }
        }
    });
    std::thread raiser([&] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            first.raiseSrq();
        }
    });
    // The waiter is not among these joins: it runs until done is set, which happens further down.
    onA.join();
    onB.join();
    churn.join();
    raiser.join();
    // give the waiter a chance at the last request
    for (int i = 0; i < 100 && srqSeen == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    done = true;
    waiter.join();

    EXPECT_EQ(goodA, kQueries);
    EXPECT_EQ(goodB, kQueries);
    EXPECT_GT(srqSeen.load(), 0);
    QVDLLibonl(a, 0, &sta, &err, &cnt);
    QVDLLibonl(b, 0, &sta, &err, &cnt);
}

TEST(Concurrency, ClosingAHandleWhileAnotherThreadWaitsOnIt)
{
    qvibsim::Simulator sim;
    StartAnywhere(sim);
    sim.setSrqWaitHoldMs(10000);
    std::int16_t sta, err;
    std::int32_t cnt;
    const std::int16_t ud = QVDLLibfind(sim.address().c_str(), &sta, &err, &cnt);
    ASSERT_GT(ud, 0);
    // With no time limit on the read, only the close below can end it.
    QVDLLibtmo(ud, 0, &sta, &err, &cnt);
    QVDLLibwrt(ud, "*CLS", &sta, &err, &cnt);  // no reply will ever come
    std::uint16_t readSta = 0;
    std::thread reader([&] {
        std::int16_t s, e;
        std::int32_t c;
        char buffer[16];
        readSta = static_cast<std::uint16_t>(QVDLLilrd(ud, buffer, sizeof buffer, &s, &e, &c));
    });
    // Time for the reader to get into its blocked read before the handle is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(QVDLLibonl(ud, 0, &sta, &err, &cnt), 0);
    // If the close did not wake the reader, the test would hang here.
    reader.join();
    EXPECT_TRUE(readSta & QVIB_ERR);
    // The status is a signed 16-bit value, so 0x8000 alone would compare as -32768. The cast makes
    // it 32768, the value of the literal.
    EXPECT_EQ(static_cast<std::uint16_t>(QVDLLibwrt(ud, "*CLS", &sta, &err, &cnt)), 0x8000);
    EXPECT_EQ(err, IBERR_NO_DEVICE);
}

}  // namespace
