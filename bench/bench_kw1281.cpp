// Measuring-block readings per second from the demo engine unit on real
// K-line timing (10400 baud, the unit answering within its windows), and our
// overhead: the measured cycle minus the protocol's own waits and byte times.
// The overhead includes the simulator's thread hand-offs, so it bounds the
// tester's own from above. Like the program's session thread, which runs at
// time-critical priority, the tester's thread asks for real-time scheduling
// (once the simulator's threads run at normal priority) and the benchmark says
// whether it got it: on a busy machine the wake-ups after each byte are what
// our side costs.

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_trace.h"
#include "link/connection.h"
#include "link/kw1281/kw1281_services.h"
#include "sim/kw1281_unit_link.h"
#include "sim/sim_port_backend.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;

constexpr int kReadings = 30;
constexpr uint8_t kGroup = 1;

// waitMs(t) ends one millisecond early.
double waited(int64_t ms) {
    return static_cast<double>(ms - 1);
}

// One request of `requestBytes` bytes before its end byte and an answer of
// `answerBytes`: the tester's lead and inter-byte waits, the unit's answer
// delay and inter-byte pauses, and ten bits at 10400 baud for every byte on
// the line (each byte, its complement, the end bytes).
double protocolCycleMs(int requestBytes, int answerBytes) {
    namespace unit = hd::sim::kw1281_timing;
    const double byteTime = Ms(unit::kByteTime).count();
    const double testerInterByte = waited(hd::kw1281::kInterByteMs);
    const double unitInterByte = Ms(unit::kInterByte).count();
    // A byte and its complement, each after the other side's pause.
    const double acknowledgedByte = testerInterByte + unitInterByte + 2 * byteTime;
    const double lead = waited(hd::kw1281::kValueRequestLeadMs - hd::kw1281::kInterByteMs);
    const double testerEnd = testerInterByte + byteTime;
    return lead + requestBytes * acknowledgedByte + testerEnd + Ms(unit::kAnswerDelay).count() +
           answerBytes * acknowledgedByte;
}

bool raiseTesterPriority() {
    sched_param priority{};
    priority.sched_priority = 10;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto interface = hd::sim::demoInterface("", error);
    if (!interface) {
        std::fprintf(stderr, "bench-kw1281: %s\n", error.c_str());
        return 1;
    }
    hd::LinkPort port;
    const auto trace = hd::bench::traceFromArguments(argc, argv, port);
    port.open(std::make_unique<hd::sim::SimPortBackend>(interface));
    const bool realTime = raiseTesterPriority();
    hd::DiagSession session;
    session.controlUnitAddress = 0x01;
    if (hd::connectControlUnit(port, session, hd::line_kind::KLine) != 2 ||
        hd::kw1281ReadIdentification(port, session) != 0) {
        std::fprintf(stderr, "bench-kw1281: the demo engine unit did not come up\n");
        return 1;
    }
    session.blockRequest[1] = kGroup;
    std::vector<double> cycles;
    int answerBytes = 0;
    for (int i = 0; i < kReadings; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (hd::kw1281ReadMeasuringBlock(port, session) != 0) {
            std::fprintf(stderr, "bench-kw1281: reading %d failed\n", i);
            return 1;
        }
        cycles.push_back(Ms(std::chrono::steady_clock::now() - start).count());
        answerBytes = session.kw1281Block.length;  // the bytes before the end byte
    }
    std::sort(cycles.begin(), cycles.end());
    double mean = 0;
    for (double c : cycles)
        mean += c / kReadings;
    const double protocol = protocolCycleMs(4, answerBytes);
    const double overhead = mean - protocol;
    std::printf(
        "KW1281 measuring block %d, %d readings (%s scheduling): %.2f readings/s\n"
        "  cycle mean %.2f ms (median %.2f, max %.2f); protocol waits and byte times %.2f ms\n"
        "  overhead %.2f ms = %.2f %% of the cycle\n",
        kGroup, kReadings, realTime ? "real-time" : "normal", 1000.0 / mean, mean,
        cycles[kReadings / 2], cycles.back(), protocol, overhead, 100.0 * overhead / mean);
    hd::kw1281EndCommunication(port, session);
    return 0;
}
