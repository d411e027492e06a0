#pragma once
// Simulated protocol time for the length of a scope (see link/clock.h): the
// threads that do protocol work inside it must be gone when it ends.

#include "link/clock.h"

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

}  // namespace hd::test
