/*
 * Tests the protocol clock: waitMs and Stopwatch timed against the real steady clock, a scale that
 * speeds protocol time up, and simulated time, where clock::now stands still while a participant
 * works and jumps over its sleeps. Each SimulatedClock test holds a test::SimulatedTime for its
 * whole run. Threads take part through clock::Participant or clock::startParticipant and wait on a
 * clock::Condition. The last tests check that hand-overs between participants land on the same
 * protocol instants every run.
 */
#include "link/port/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/simulated_time.h"

namespace hd {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Zero and one millisecond both come back in under a millisecond; four lasts at least three, as
// the wait ends a millisecond early.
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
    // Just after the start, a target of 100,000 µs still lies ahead.
    EXPECT_GT(watch.remainingUs(100'000), 0);
    watch.holdUntilUs(100);
    // holdUntilUs blocks until 100 µs have passed, so nothing remains afterwards.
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
    // Set back before the checks, so the scale is 1 again for every later test.
    clock::setScale(1);
    EXPECT_GE(protocolLasted, milliseconds(500));
    EXPECT_LT(realLasted, milliseconds(250));
}

class SimulatedClock : public ::testing::Test {
protected:
    test::SimulatedTime simulated;
};

TEST_F(SimulatedClock, StandsStillWhileAParticipantWorksAndJumpsWhenItSleeps) {
    const clock::Participant tester;
    const auto start = clock::now();
    const auto realStart = steady_clock::now();
    // A busy loop of 20 ms of real time that never sleeps, so protocol time must not move.
    while (steady_clock::now() - realStart < milliseconds(20)) {
    }
    EXPECT_EQ(clock::now(), start);

    clock::sleepFor(std::chrono::seconds(5));
    waitMs(4);
    Stopwatch strobe;
    strobe.start();
    strobe.holdUntilUs(70);
    // 5 s of sleep, plus waitMs(4) lasting 3 ms, plus a 70 µs hold, gives 5,003,070 µs.
    EXPECT_EQ(clock::now() - start, std::chrono::microseconds(5'003'070));
    EXPECT_LT(steady_clock::now() - realStart, milliseconds(500));
}

TEST_F(SimulatedClock, IsSwitchedOnlyWhileNobodyTakesPart) {
    const clock::Participant tester;
    EXPECT_THROW(clock::useSimulatedTime(false), std::logic_error);
}

// Two participants hand a counter back and forth through one condition, each
// after a pause of its own; every hand-over happens at the same instant on
// every run.
TEST_F(SimulatedClock, ParticipantsThatTakeTurnsSeeTheSameInstantsEveryRun) {
    std::vector<std::vector<int64_t>> runs;
    for (int run = 0; run < 5; ++run) {
        std::mutex mutex;
        clock::Condition changed;
        int turn = 0;
        std::vector<int64_t> seen;
        const auto start = clock::now();
        const auto player = [&](int parity, milliseconds pauseBeforeTurn) {
            std::unique_lock lock(mutex);
            for (;;) {
                // The one-second real deadline ends a player whose turn never comes, and then mine
                // is false.
                const bool mine =
                    changed.waitUntil(lock, clock::realDeadlineAfter(std::chrono::seconds(1)),
                                      [&] { return turn == 10 || turn % 2 == parity; });
                if (!mine || turn == 10) return;
                // Unlocked while sleeping, so the other player can take the lock and wait.
                lock.unlock();
                clock::sleepFor(pauseBeforeTurn);
                lock.lock();
                seen.push_back(
                    std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start)
                        .count());
                ++turn;
                changed.notifyAll();
            }
        };
        std::thread a, b;
        {
            // Taking part while starting them keeps the first from running ahead alone.
            const clock::Participant starter;
            a = clock::startParticipant([&] { player(0, milliseconds(3)); });
            b = clock::startParticipant([&] { player(1, milliseconds(5)); });
        }
        a.join();
        b.join();
        runs.push_back(seen);
    }
    // Player 0 pauses 3 ms before even turns and player 1 pauses 5 ms before odd ones, so the
    // instants grow by 3 and 5 ms in turn: 3000, 8000, 11000 and so on.
    const std::vector<int64_t> expected{3000,  8000,  11000, 16000, 19000,
                                        24000, 27000, 32000, 35000, 40000};
    for (const auto& seen : runs)
        EXPECT_EQ(seen, expected);
}

// The woken party must run at the instant of the notification although the
// notifier goes to sleep at once, before the woken thread has had a chance to run.
TEST_F(SimulatedClock, ANotificationNeverLetsTimeJumpPastTheWokenParty) {
    std::mutex mutex;
    clock::Condition changed;
    int sent = 0;
    std::vector<ProtocolDuration> sentAt, seenAt;
    // Kept in an optional so that it can end at the reset, once both threads have started.
    std::optional<clock::Participant> starter(std::in_place);
    std::thread receiver = clock::startParticipant([&] {
        std::unique_lock lock(mutex);
        for (int seen = 0; seen < 200; ++seen) {
            if (!changed.waitUntil(lock, clock::realDeadlineAfter(std::chrono::seconds(1)),
                                   [&] { return sent > seen; }))
                return;
            seenAt.push_back(clock::now());
        }
    });
    std::thread sender = clock::startParticipant([&] {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(mutex);
                ++sent;
                sentAt.push_back(clock::now());
            }
            changed.notifyAll();
            // The sender sleeps right after notifying, and time must not pass before the receiver
            // records its instant.
            clock::sleepFor(milliseconds(10));
        }
    });
    starter.reset();
    sender.join();
    receiver.join();
    // Each instant the receiver saw equals the instant of its send.
    EXPECT_EQ(seenAt, sentAt);
}

// A thread outside the simulation (a test, a screen) wakes a participant that
// waits without an end; its own waits take real time.
TEST_F(SimulatedClock, AnOutsideThreadWakesAParticipantAndWaitsInRealTime) {
    std::mutex mutex;
    clock::Condition changed;
    bool given = false;
    std::thread waiter = clock::startParticipant([&] {
        std::unique_lock lock(mutex);
        // A wait with no deadline: only the outside thread's notification ends it.
        changed.wait(lock, [&] { return given; });
    });
    const auto realStart = steady_clock::now();
    // The test thread is no participant, so its sleep takes a full 30 ms of real time.
    clock::sleepFor(milliseconds(30));
    EXPECT_GE(steady_clock::now() - realStart, milliseconds(30));
    {
        std::lock_guard lock(mutex);
        given = true;
    }
    changed.notifyAll();
    waiter.join();
}

}  // namespace
}  // namespace hd
