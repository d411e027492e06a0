#pragma once
// An old control unit that reports its faults as blink codes. The interface
// shorts the diagnostic line for the requested time; the unit then blinks one
// four-digit code, which the interface counts and reports digit by digit. Each
// reading gives the next code; "0000" follows the last one. After a clear the
// readings step through the unit's output tests instead, each reported as an
// element number.

#include <array>
#include <cstdint>
#include <vector>

#include "link/port/clock.h"
#include "link/port/interface_framing.h"

namespace hd::sim {

// One slow-code progress report of the interface: sub-code and two bytes.
struct SlowReport {
    ProtocolDuration delay{};  // after the report before it
    std::array<uint8_t, 3> data{};
};

class BlinkCodeUnit {
public:
    struct Config {
        std::vector<uint16_t> faultCodes;   // four decimal digits each, e.g. 2312
        std::vector<uint16_t> outputTests;  // element numbers stepped through after a clear
        bool badSignal = false;             // the unit blinks garbage
    };

    explicit BlinkCodeUnit(Config config) : config_(std::move(config)) {}

    // A new line set-up starts the procedure from the first code.
    void restart() { next_ = 0; }
    // Clears the fault memory; the following readings report output tests.
    void clear();
    // The reports of one reading with the line shorted for `shortTime`.
    std::vector<SlowReport> read(ProtocolDuration shortTime);

    const std::vector<uint16_t>& faultCodes() const { return config_.faultCodes; }

private:
    Config config_;
    bool cleared_ = false;
    size_t next_ = 0;
};

// What the interface reports when no unit answers the shorted line.
std::vector<SlowReport> slowReadingWithoutUnit(ProtocolDuration shortTime);

}  // namespace hd::sim
