#include "link/interface_check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "link/interface_framing.h"
#include "link/transfer_result.h"

namespace hd {
namespace {

using MsDouble = std::chrono::duration<double, std::milli>;

constexpr int kEchoProbes = 10;
// A byte whose bits alternate: a wrong baud rate on the way shows in its echo.
constexpr uint8_t kProbeByte = 0x55;
constexpr int64_t kWriteTimeoutMs = 500;
// As the protocols wait for an echo.
constexpr int64_t kEchoTimeoutMs = 200;
// The line is left idle between the probes, as between K-line bytes.
constexpr int64_t kProbeGapMs = 5;
// Long enough for the echoes of a whole command packet relayed by mistake.
constexpr int64_t kRelayedCommandWindowMs = 300;

EchoTimes measureEcho(LinkPort& port) {
    EchoTimes echo;
    std::vector<double> times;
    port.purge();
    for (int i = 0; i < kEchoProbes; ++i) {
        waitMs(kProbeGapMs);
        ++echo.sent;
        const ProtocolDuration start = clock::now();
        if (port.writeByte(kProbeByte, kWriteTimeoutMs) != transfer::Ok) continue;
        if (port.readByte(kEchoTimeoutMs) != kProbeByte) continue;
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
// relayed, its bytes come back as their echoes.
bool commandTaken(LinkPort& port) {
    const std::array<uint8_t, 1> kLine{lines::KLine};
    if (sendCommand(port, makeCommand(command::LineConfiguration, kLine)) != transfer::Ok)
        return false;
    return port.readByte(kRelayedCommandWindowMs) == transfer::TimedOut;
}

}  // namespace

InterfaceCheck checkInterface(LinkPort& port) {
    InterfaceCheck check;
    check.port = port.describe();
    port.setDtr(true);
    check.echo = measureEcho(port);
    if (check.echo.answered == 0) {
        check.verdict = InterfaceVerdict::EchoMissing;
        return check;
    }
    check.commandTaken = commandTaken(port);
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
