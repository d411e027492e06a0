#pragma once
// Simulated protocol time for the length of a scope (see link/port/clock.h): the
// threads that do protocol work inside it must be gone when it ends.

#include <chrono>
#include <thread>

#include "link/port/clock.h"

namespace hd::test {

class SimulatedTime {
public:
    explicit SimulatedTime(bool on = true) : on_(on) {
        if (on_) clock::useSimulatedTime(true);
    }
    ~SimulatedTime() {
        if (on_) clock::useSimulatedTime(false);
    }
    SimulatedTime(const SimulatedTime&) = delete;
    SimulatedTime& operator=(const SimulatedTime&) = delete;

private:
    bool on_;
};

// Lets `duration` of protocol time pass, waiting in real time as a thread
// outside the simulation; false when it did not pass within `guard`.
inline bool letProtocolTimePass(ProtocolDuration duration,
                                std::chrono::milliseconds guard = std::chrono::seconds(20)) {
    const auto end = clock::now() + duration;
    const auto giveUp = std::chrono::steady_clock::now() + guard;
    while (clock::now() < end) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace hd::test
