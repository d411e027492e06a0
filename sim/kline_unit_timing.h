#pragma once
// A simulated unit's own timing on the K-line: it times everything from the
// end of the last byte it sent or received, not from when its thread woke up,
// as a real unit's UART would.

#include <chrono>
#include <cstdint>
#include <optional>

#include "sim/kline_unit.h"

namespace hd::sim {

// Real time the simulator allows its threads to hand a byte to the unit.
constexpr std::chrono::milliseconds kHandOverGrace{100};

class KLineUnitTiming {
public:
    explicit KLineUnitTiming(KLineEndpoint& line) : line_(line), lineTime_(clock::now()) {}

    // When the unit's last byte went out or the tester's last byte arrived.
    ProtocolDuration lineTime() const { return lineTime_; }
    // Waits `duration` after the unit's last event on the line.
    void pause(ProtocolDuration duration);
    // Puts the byte on the line; it reaches the tester one byte time from now.
    void transmit(uint8_t byte);
    // The tester's next byte, if it comes within `window` of the unit's last event.
    std::optional<uint8_t> receiveWithin(ProtocolDuration window);
    // As receiveWithin, looking on only `handOver` past the window for a byte
    // handed over late: for a unit that tells the end of a message by the
    // pause after it, and must answer soon after.
    std::optional<uint8_t> receiveWithin(ProtocolDuration window, ProtocolDuration handOver);

private:
    KLineEndpoint& line_;
    ProtocolDuration lineTime_;
};

}  // namespace hd::sim
