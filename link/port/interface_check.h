#pragma once
// The interface's self-test: what the port found, how long the echo of a
// K-line byte takes with DTR active, and whether the interface takes a command
// packet under the DTR strobe instead of relaying it to the K-line. The chip's
// latency timer decides the echo time: at 1 ms an echo comes back within a few
// milliseconds, at the chip's default of 16 ms it takes many times that, and
// the byte timing of the K-line protocols breaks.

#include <cstdint>
#include <optional>

#include "link/port/link_port.h"

namespace hd {

// An echo slower than this (the median of the probes) breaks K-line timing.
inline constexpr double kSlowEchoMs = 5.0;

struct EchoTimes {
    int sent = 0;
    int answered = 0;  // echoes that came back, with the byte sent
    double minMs = 0;  // of the answered ones
    double medianMs = 0;
    double maxMs = 0;
};

enum class InterfaceVerdict {
    Ok,
    SlowEcho,        // works, but too slowly for K-line timing
    EchoMissing,     // some or all K-line bytes did not come back
    CommandRelayed,  // a command packet came back as K-line bytes: DTR does not reach it
};

struct InterfaceCheck {
    PortDescription port;
    EchoTimes echo;
    // Unknown when no echo came: a silent interface shows nothing either way.
    std::optional<bool> commandTaken;
    InterfaceVerdict verdict = InterfaceVerdict::Ok;
};

// Sets the K-line up and runs the test on an open port, whose DTR is left active.
InterfaceCheck checkInterface(LinkPort& port);

// "ok", "slow-echo", "echo-missing", "command-relayed".
const char* verdictName(InterfaceVerdict verdict);

}  // namespace hd
