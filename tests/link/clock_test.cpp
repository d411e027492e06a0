#include "link/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace hd {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(WaitMs, EndsOneMillisecondEarlyAndOneMillisecondReturnsAtOnce) {
    for (int ms : {0, 1}) {
        const auto start = steady_clock::now();
        waitMs(ms);
        EXPECT_LT(steady_clock::now() - start, milliseconds(1)) << ms;
    }
    const auto start = steady_clock::now();
    waitMs(4);
    const auto lasted = steady_clock::now() - start;
    EXPECT_GE(lasted, milliseconds(3));
}

TEST(Stopwatch, RemainingReachesZeroExactlyAtTheTarget) {
    Stopwatch watch;
    watch.start();
    EXPECT_GT(watch.remainingUs(100'000), 0);
    watch.holdUntilUs(100);
    EXPECT_EQ(watch.remainingUs(100), 0);
    EXPECT_GE(watch.elapsedUs(), 100);
}

TEST(ProtocolClock, AScaleRunsProtocolTimeFasterThanRealTime) {
    clock::setScale(50);
    const auto protocolStart = clock::now();
    const auto realStart = steady_clock::now();
    waitMs(501);  // 500 ms of protocol time
    const auto realLasted = steady_clock::now() - realStart;
    const auto protocolLasted = clock::now() - protocolStart;
    clock::setScale(1);
    EXPECT_GE(protocolLasted, milliseconds(500));
    EXPECT_LT(realLasted, milliseconds(250));
}

}  // namespace
}  // namespace hd
