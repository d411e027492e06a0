// Measuring-block readings per second from demo KWP2000 units on real timing:
// the gearbox on the K-line (10400 baud, answering 25 ms after a request) and
// the ABS unit over TP2.0 (acknowledging at once, answering 25 ms later in
// frames 5 ms apart). Our overhead is the measured cycle minus the protocol's
// own waits and byte times; it includes the simulator's thread hand-offs, so it
// bounds the tester's own from above.

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_trace.h"
#include "link/connection.h"
#include "link/kwp2000/kwp2000_services.h"
#include "link/kwp2000/kwp2000_transport.h"
#include "link/kwp2000/tp20_transport.h"
#include "sim/kline_unit.h"
#include "sim/kwp2000_unit.h"
#include "sim/sim_port_backend.h"
#include "sim/tp20_node.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;
namespace kwp = hd::kwp2000;

constexpr uint8_t kGroup = 1;

// waitMs(t) ends one millisecond early.
double waited(int64_t ms) {
    return ms > 1 ? static_cast<double>(ms - 1) : 0.0;
}

// A request of n data bytes and an answer of m on the K-line: the lead, every
// byte's ten bits at 10400 baud (the tester's with their echo) and the 4 ms
// between the tester's bytes, the unit's answer delay.
double kLineCycleMs(size_t requestData, size_t answerData) {
    const double byteTime = Ms(hd::sim::kKLineByteTime).count();
    const double requestBytes = static_cast<double>(requestData + 4);
    return waited(hd::kKwpRequestLeadMs) + requestBytes * byteTime +
           (requestBytes - 1) * waited(hd::kKwpInterByteMs) +
           Ms(hd::sim::kwp2000_timing::kAnswerDelay).count() +
           static_cast<double>(answerData + 4) * byteTime;
}

// A one-frame request and an answer of m data bytes over TP2.0: the lead of the
// request, the unit's acknowledgement and answer delay, the frames' interval,
// and our acknowledgement of the last frame.
double canCycleMs(size_t answerData) {
    namespace unit = hd::sim::tp20_timing;
    const double frames = static_cast<double>((answerData + 2 + 6) / 7);
    return waited(kwp::kCanReadingLeadMs + hd::kTpFirstFrameLeadMs) +
           Ms(unit::kAcknowledgeDelay + hd::sim::kwp2000_timing::kAnswerDelay).count() +
           (frames - 1) * hd::decodeTimingByte(hd::kTpAnswerFrameInterval) +
           waited(hd::kTpAcknowledgeLeadMs);
}

bool measure(const char* name, hd::LinkPort& port, hd::DiagSession& session, int readings,
             const std::function<double(size_t)>& protocolCycle) {
    session.blockRequest[1] = kGroup;
    std::vector<double> cycles;
    for (int i = 0; i < readings; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (kwp::readMeasuringBlock(port, session) != 0) {
            std::fprintf(stderr, "bench-kwp2000: %s reading %d failed\n", name, i);
            return false;
        }
        cycles.push_back(Ms(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(cycles.begin(), cycles.end());
    double mean = 0;
    for (double c : cycles)
        mean += c / readings;
    const double protocol = protocolCycle(session.kwpAnswers[0].dataLength);
    const double overhead = mean - protocol;
    std::printf(
        "%s, measuring block %d, %d readings: %.2f readings/s\n"
        "  cycle mean %.2f ms (median %.2f, max %.2f); protocol waits and byte times %.2f ms\n"
        "  overhead %.2f ms = %.2f %% of the cycle\n",
        name, kGroup, readings, 1000.0 / mean, mean, cycles[cycles.size() / 2], cycles.back(),
        protocol, overhead, 100.0 * overhead / mean);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The simulator's threads, started below, inherit this: their sleeps end
    // when due instead of up to 50 us late, which would count as our overhead.
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::string error;
    auto interface = hd::sim::demoInterface("", error);
    if (!interface) {
        std::fprintf(stderr, "bench-kwp2000: %s\n", error.c_str());
        return 1;
    }
    hd::LinkPort port;
    const auto trace = hd::bench::traceFromArguments(argc, argv, port);
    port.open(std::make_unique<hd::sim::SimPortBackend>(interface));

    hd::DiagSession kLine;
    kLine.controlUnitAddress = 0x02;
    if (hd::connectControlUnit(port, kLine, hd::line_kind::KLine) != 3 ||
        kwp::startSession(port, kLine) != 0 ||
        !measure("KWP2000 on the K-line (gearbox 02)", port, kLine, 20,
                 [](size_t answer) { return kLineCycleMs(2, answer); }))
        return 1;
    kwp::endCommunication(port, kLine);

    hd::DiagSession can;
    can.controlUnitAddress = 0x03;
    if (hd::connectControlUnit(port, can, hd::line_kind::Can) != 4 ||
        kwp::startSession(port, can) != 0 ||
        !measure("KWP2000 over TP2.0 (ABS 03)", port, can, 40, canCycleMs))
        return 1;
    kwp::endCommunication(port, can);
    return 0;
}
