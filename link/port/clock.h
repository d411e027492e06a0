#pragma once
// Protocol time. Every wait and time-out of the vehicle protocols, and the
// simulator's own timing, is measured on this one clock. Production runs it at
// real speed; tests and the demo may run it faster (a scale above 1), which
// shortens every real wait by that factor and leaves all protocol figures as
// they are.
//
// Tests of the in-process simulator run it on simulated time instead: the
// threads that do protocol work ("participants") wait only through this clock,
// and time stands still while any of them runs. When all of them wait, time
// jumps to the earliest end among their waits. A test then runs as fast as the
// processor allows, however loaded the machine, and every byte goes out at the
// same protocol instant on every run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace hd {

using ProtocolDuration = std::chrono::nanoseconds;
using RealTimePoint = std::chrono::steady_clock::time_point;

namespace clock {

// Sets how many protocol seconds pass per real second. Meant to be called once,
// before any link activity.
void setScale(double factor);
double scale();

// Switches simulated time on or off, while no participant exists (else throws
// std::logic_error). Protocol time goes on from where it stood.
void useSimulatedTime(bool on);
bool simulated();

// Protocol time since the program started.
ProtocolDuration now();

// Whole milliseconds of protocol time left until `end`, rounded up: a time-out
// for the waits that take milliseconds. 0 or less once `end` has passed.
int64_t msLeftUntil(ProtocolDuration end);

// The real (monotonic) instant at which `delay` of protocol time will have passed.
RealTimePoint realDeadlineAfter(ProtocolDuration delay);
inline RealTimePoint realDeadlineAfterMs(int64_t ms) {
    return realDeadlineAfter(std::chrono::milliseconds(ms));
}

// The present on the scale of the deadlines above: the monotonic clock, or on
// simulated time the simulated instant, which those deadlines then are.
RealTimePoint realNow();

// Converts a protocol duration into the real duration it takes at the current
// scale; on simulated time the duration stays as it is.
std::chrono::nanoseconds toReal(ProtocolDuration delay);

// Sleeps until a real instant: on the monotonic clock until shortly before it,
// then spins the last fraction of a millisecond for accuracy. A participant on
// simulated time sleeps until that simulated instant without spinning.
void sleepUntilPrecise(RealTimePoint deadline);

// Sleeps `delay` of protocol time without spinning (coarse; for the simulator).
void sleepFor(ProtocolDuration delay);

// Gives the processor away for a real duration, whatever the scale; on
// simulated time that much protocol time passes instead.
void pause(std::chrono::nanoseconds duration);

// On simulated time the waits of a thread that is no participant keep real
// time: their ends only guard against a hang, and the time of the
// participants never waits for them. Such a thread may write to and notify a
// participant (a test, a screen).

class Enrolment;
struct Party;

// The calling thread takes part in simulated time while this lives (nothing
// happens on real time). A thread that the participants wait for must be one
// from before its first step: startParticipant enrols it on the thread that
// starts it, so that time cannot run ahead while the new thread gets going. A
// participant blocks outside this clock (a join, a plain condition variable)
// only for what takes no protocol time: time stands still meanwhile.
class Participant {
public:
    Participant();
    explicit Participant(Enrolment&& enrolment);
    ~Participant();
    Participant(const Participant&) = delete;
    Participant& operator=(const Participant&) = delete;

private:
    std::unique_ptr<Party> party_;
};

// A participant counted before its thread exists; it withdraws when dropped
// unused.
class Enrolment {
public:
    Enrolment();
    ~Enrolment();
    Enrolment(Enrolment&& other) noexcept : counted_(std::exchange(other.counted_, false)) {}
    Enrolment& operator=(Enrolment&&) = delete;

private:
    friend class Participant;
    bool counted_ = false;
};

template <class Body>
std::thread startParticipant(Body body) {
    return std::thread([enrolment = Enrolment(), body = std::move(body)]() mutable {
        const Participant participant(std::move(enrolment));
        body();
    });
}

// A condition variable on protocol time. On simulated time a notification
// makes the participants that wait on it runnable before it returns, so time
// cannot move on between the notification and their next step.
class Condition {
public:
    // Waits with `lock` held around `ready` until it holds (true) or the
    // deadline passes (false).
    template <class Ready>
    bool waitUntil(std::unique_lock<std::mutex>& lock, RealTimePoint deadline, Ready ready);
    template <class Ready>
    void wait(std::unique_lock<std::mutex>& lock, Ready ready) {
        waitUntil(lock, RealTimePoint::max(), std::move(ready));
    }
    void notifyAll();

private:
    // One wait on simulated time; false once the deadline has passed.
    bool waitOnce(std::unique_lock<std::mutex>& lock, RealTimePoint deadline);

    std::condition_variable plain_;
};

template <class Ready>
bool Condition::waitUntil(std::unique_lock<std::mutex>& lock, RealTimePoint deadline, Ready ready) {
    if (!simulated()) {
        if (deadline == RealTimePoint::max()) {
            plain_.wait(lock, ready);
            return true;
        }
        return plain_.wait_until(lock, deadline, ready);
    }
    while (!ready()) {
        if (!waitOnce(lock, deadline)) return ready();
    }
    return true;
}

}  // namespace clock

// The precise millisecond delay of the protocols. Like the interface's original
// timer it ends one millisecond early: waitMs(4) lasts about 3 ms and waitMs(1)
// returns at once. Gaps between K-line bytes rest on it.
void waitMs(int64_t ms);

// A microsecond stopwatch for sub-millisecond holds (the DTR strobe).
class Stopwatch {
public:
    void start();
    int64_t elapsedUs() const;
    // target - elapsed while the target has not been reached, then 0.
    int64_t remainingUs(int64_t targetUs) const;
    // Busy-waits until `us` microseconds have passed since start().
    void holdUntilUs(int64_t us) const;

private:
    ProtocolDuration started_{};
};

}  // namespace hd
