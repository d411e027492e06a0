#pragma once
// Protocol time. Every wait and time-out of the vehicle protocols, and the
// simulator's own timing, is measured on this one clock. Production runs it at
// real speed; tests and the demo may run it faster (a scale above 1), which
// shortens every real wait by that factor and leaves all protocol figures as
// they are.

#include <chrono>
#include <cstdint>

namespace hd {

using ProtocolDuration = std::chrono::nanoseconds;
using RealTimePoint = std::chrono::steady_clock::time_point;

namespace clock {

// Sets how many protocol seconds pass per real second. Meant to be called once,
// before any link activity.
void setScale(double factor);
double scale();

// Protocol time since the program started.
ProtocolDuration now();

// The real (monotonic) instant at which `delay` of protocol time will have passed.
RealTimePoint realDeadlineAfter(ProtocolDuration delay);
inline RealTimePoint realDeadlineAfterMs(int64_t ms) {
    return realDeadlineAfter(std::chrono::milliseconds(ms));
}

// Converts a protocol duration into the real duration it takes at the current scale.
std::chrono::nanoseconds toReal(ProtocolDuration delay);

// Sleeps until a real instant: on the monotonic clock until shortly before it,
// then spins the last fraction of a millisecond for accuracy.
void sleepUntilPrecise(RealTimePoint deadline);

// Sleeps `delay` of protocol time without spinning (coarse; for the simulator).
void sleepFor(ProtocolDuration delay);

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
