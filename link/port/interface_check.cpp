#include "link/port/interface_check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <vector>

#include "link/port/interface_framing.h"
#include "link/port/transfer_result.h"

namespace hd {
namespace {

using MsDouble = std::chrono::duration<double, std::milli>;

constexpr int kEchoProbes = 10;
// Bytes whose bits alternate: a wrong baud rate on the way shows in their
// echo. The probes take them by turns, so that an echo come late for one probe
// is not taken for the next one's.
constexpr std::array<uint8_t, 2> kProbeBytes{0x55, 0xAA};
constexpr int64_t kWriteTimeoutMs = 500;
// Well beyond the 200 ms the protocols wait for an echo: a slow echo is timed
// and warned of, not taken for a missing one.
constexpr double kEchoTimeoutMs = 500;
// The line is left idle between the probes, as between K-line bytes.
constexpr int64_t kProbeGapMs = 5;
// Long enough for the echoes of a whole command packet relayed by mistake,
// after the echo time measured.
constexpr double kRelayedCommandWindowMs = 300;

ProtocolDuration afterMs(double ms) {
    return clock::now() + std::chrono::duration_cast<ProtocolDuration>(MsDouble(ms));
}

// Reads past other bytes until `wanted` comes: transfer::Ok, or TimedOut when
// it has not come by `end` (protocol time), or the port's failure.
int awaitByte(LinkPort& port, uint8_t wanted, ProtocolDuration end) {
    for (;;) {
        const int64_t left = clock::msLeftUntil(end);
        if (left <= 0) return transfer::TimedOut;
        const int byte = port.readByte(left);
        if (byte < 0) return byte;
        if (byte == wanted) return transfer::Ok;
    }
}

EchoTimes measureEcho(LinkPort& port) {
    EchoTimes echo;
    std::vector<double> times;
    for (int i = 0; i < kEchoProbes; ++i) {
        waitMs(kProbeGapMs);
        // What came late for an earlier probe is no echo of this one.
        port.purge();
        ++echo.sent;
        const uint8_t probe = kProbeBytes[static_cast<size_t>(i) % kProbeBytes.size()];
        const ProtocolDuration start = clock::now();
        if (port.writeByte(probe, kWriteTimeoutMs) != transfer::Ok) continue;
        if (awaitByte(port, probe, afterMs(kEchoTimeoutMs)) != transfer::Ok) continue;
        times.push_back(MsDouble(clock::now() - start).count());
    }
    echo.answered = static_cast<int>(times.size());
    if (times.empty()) return echo;
    std::ranges::sort(times);
    echo.minMs = times.front();
    echo.medianMs = times[times.size() / 2];
    echo.maxMs = times.back();
    return echo;
}

// The K-line set-up command, harmless at any time: taken, it gives no answer;
// relayed, its bytes come back in order as their echoes. Other bytes (an echo
// of a probe come late) say nothing either way.
bool commandTaken(LinkPort& port, double echoMs) {
    const std::array<uint8_t, 1> kLine{lines::KLine};
    InterfacePacket setUp = makeCommand(command::LineConfiguration, kLine);
    const std::span<const uint8_t> wire = packetWireBytes(setUp);
    if (sendCommand(port, setUp) != transfer::Ok) return false;
    const ProtocolDuration end = afterMs(kRelayedCommandWindowMs + echoMs);
    for (uint8_t byte : wire) {
        const int result = awaitByte(port, byte, end);
        if (result != transfer::Ok) return result == transfer::TimedOut;
    }
    return false;
}

}  // namespace

InterfaceCheck checkInterface(LinkPort& port) {
    InterfaceCheck check;
    check.port = port.describe();
    // As every K-line connection begins: an interface left in CAN mode would
    // relay nothing.
    setLines(port, lines::KLine);
    check.echo = measureEcho(port);
    if (check.echo.answered == 0) {
        check.verdict = InterfaceVerdict::EchoMissing;
        return check;
    }
    check.commandTaken = commandTaken(port, check.echo.maxMs);
    if (check.echo.answered < check.echo.sent)
        check.verdict = InterfaceVerdict::EchoMissing;
    else if (!*check.commandTaken)
        check.verdict = InterfaceVerdict::CommandRelayed;
    else if (check.echo.medianMs > kSlowEchoMs)
        check.verdict = InterfaceVerdict::SlowEcho;
    return check;
}

const char* verdictName(InterfaceVerdict verdict) {
    switch (verdict) {
        case InterfaceVerdict::Ok:
            return "ok";
        case InterfaceVerdict::SlowEcho:
            return "slow-echo";
        case InterfaceVerdict::EchoMissing:
            return "echo-missing";
        case InterfaceVerdict::CommandRelayed:
            return "command-relayed";
    }
    return "";
}

}  // namespace hd
