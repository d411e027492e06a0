#pragma once
// A control unit on the simulated K-line. After the interface has sent the
// unit's address at 5 baud, the unit's serve() runs on a thread of its own and
// talks through its end of the line: it sends the sync byte and key bytes, waits
// for the complement, and then speaks its protocol byte by byte.

#include <chrono>
#include <cstdint>
#include <optional>

#include "link/port/clock.h"

namespace hd::sim {

// Ten bits at 10400 baud, the rate of the units on the simulated K-line.
constexpr std::chrono::microseconds kKLineByteTime{962};

class KLineEndpoint {
public:
    virtual ~KLineEndpoint() = default;
    // The next byte the tester put on the line; nullopt after the time-out
    // (protocol time) or once the line has been taken away.
    virtual std::optional<uint8_t> receive(ProtocolDuration timeout) = 0;
    // When the byte that receive() returned last had fully arrived (protocol time).
    virtual ProtocolDuration lastReceivedAt() const = 0;
    // Puts one byte on the line; the tester receives it.
    virtual void send(uint8_t byte) = 0;
    // Waits (protocol time); false when the line was taken away meanwhile.
    virtual bool pause(ProtocolDuration duration) = 0;
    // True once the interface has started another connection or stopped.
    virtual bool closed() const = 0;
    // How long the line had been quiet when the interface began the address.
    virtual ProtocolDuration idleBeforeAddress() const = 0;
};

class KLineUnit {
public:
    virtual ~KLineUnit() = default;
    // The 7-bit diagnostic address the unit answers to.
    virtual uint8_t address() const = 0;
    // Runs from the end of the 5-baud address until the unit leaves the line.
    virtual void serve(KLineEndpoint& line) = 0;
};

}  // namespace hd::sim
