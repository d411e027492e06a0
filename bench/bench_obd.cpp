// Live data of generic OBD-II on CAN: six PIDs of the demo engine unit read
// again and again on real timing, as a live reading does. The unit answers
// 2-10 ms after each request and sends its consecutive frames at least 1 ms
// apart; those times are what the unit allows. Our overhead is the measured
// cycle minus them: the request, the flow control and every hand-off through
// the simulated interface, whose timers wake a little late, so it bounds the
// tester's own from above. The tester's own work is its thread's processor
// time per request.

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench/bench_trace.h"
#include "link/isotp/isotp_frames.h"
#include "link/obd/obd_link.h"
#include "link/obd/obd_services.h"
#include "sim/obd_can_node.h"
#include "sim/obd_profile.h"
#include "sim/sim_interface.h"
#include "sim/sim_port_backend.h"
#include "sim/vehicle.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// Engine PIDs with their answer lengths: 41 and six PIDs of 14 data bytes,
// which take a first frame and two consecutive frames.
constexpr uint8_t kPids[] = {0x04, 0x05, 0x0B, 0x0C, 0x0F, 0x11};
constexpr double kConsecutiveFrames = 2;
constexpr int kCycles = 300;

// Passes the demo unit's answers on and adds up the time it takes before them.
class TimedResponder final : public hd::sim::ObdResponder {
public:
    explicit TimedResponder(std::shared_ptr<hd::sim::ObdResponder> unit) : unit_(std::move(unit)) {}

    std::vector<hd::sim::TimedMessage> answer(std::span<const uint8_t> request,
                                              hd::sim::ObdLine line) override {
        return counted(unit_->answer(request, line));
    }
    std::vector<hd::sim::TimedMessage> answerPhysical(std::span<const uint8_t> request,
                                                      hd::sim::ObdLine line) override {
        return counted(unit_->answerPhysical(request, line));
    }
    // Read after the exchange, when the unit's thread has answered.
    Ms takeTime() { return std::exchange(time_, Ms{}); }

private:
    std::vector<hd::sim::TimedMessage> counted(std::vector<hd::sim::TimedMessage> messages) {
        for (const hd::sim::TimedMessage& message : messages)
            time_ += message.delay;
        return messages;
    }

    std::shared_ptr<hd::sim::ObdResponder> unit_;
    Ms time_{};
};

Ms threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    // The simulator's threads, started below, inherit this: their sleeps end
    // when due instead of up to 50 us late, which would count as our overhead.
    prctl(PR_SET_TIMERSLACK, 1UL);
    const auto text = hd::sim::readVehicleProfileText(hd::sim::defaultDemoProfilePath());
    if (!text) {
        std::fprintf(stderr, "bench-obd: the demo vehicle's profile cannot be read\n");
        return 1;
    }
    auto vehicle = std::make_unique<hd::sim::Vehicle>();
    std::shared_ptr<TimedResponder> engine;
    for (hd::sim::ObdUnitSetup setup :
         hd::sim::obdProfileFrom(nlohmann::json::parse(*text)).canUnits) {
        auto timed = std::make_shared<TimedResponder>(setup.responder);
        if (setup.canResponseIdentifier == 0x7E8) engine = timed;
        setup.responder = timed;
        vehicle->canNodes.push_back(
            std::make_unique<hd::sim::ObdCanNode>(std::move(setup), vehicle->requests));
    }
    auto interface = std::make_shared<hd::sim::SimInterface>(std::move(vehicle));
    hd::LinkPort port;
    const auto trace = hd::bench::traceFromArguments(argc, argv, port);
    port.open(std::make_unique<hd::sim::SimPortBackend>(interface));

    const auto link = hd::obd::openObdCan(port);
    if (!link || !engine) {
        std::fprintf(stderr, "bench-obd: the demo engine unit does not answer on CAN\n");
        return 1;
    }
    const auto supported = hd::obd::readSupportedPids(*link);
    engine->takeTime();
    std::vector<double> cycles;
    double unitTime = 0;
    const double frameGaps =
        kConsecutiveFrames * Ms(hd::sim::obd_can_timing::kConsecutiveFrameGap).count();
    const Ms cpuBefore = threadCpuTime();
    for (int i = 0; i < kCycles; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto readings = hd::obd::readPids(*link, kPids, supported);
        cycles.push_back(Ms(std::chrono::steady_clock::now() - start).count());
        const auto* values = readings.find(0x7E8);
        if (!readings.errors.empty() || !values || values->size() != std::size(kPids)) {
            std::fprintf(stderr, "bench-obd: reading %d failed\n", i);
            return 1;
        }
        unitTime += engine->takeTime().count() + frameGaps;
    }
    const double cpu = (threadCpuTime() - cpuBefore).count() / kCycles;
    std::sort(cycles.begin(), cycles.end());
    double total = 0;
    for (double c : cycles)
        total += c;
    const double mean = total / kCycles;
    const double allowed = unitTime / kCycles;
    const double overhead = mean - allowed;
    std::printf(
        "OBD-II on CAN, %zu PIDs of the engine unit 7E8 per request, %d requests:\n"
        "  %.1f samples/s; the unit's answer times allow %.1f samples/s\n"
        "  cycle mean %.2f ms (median %.2f, max %.2f); the unit's own times %.2f ms\n"
        "  overhead %.3f ms = %.2f %% of the cycle, of which the tester's own processor time\n"
        "  %.3f ms = %.2f %%\n",
        std::size(kPids), kCycles, 1000.0 / mean, 1000.0 / allowed, mean, cycles[cycles.size() / 2],
        cycles.back(), allowed, overhead, 100.0 * overhead / mean, cpu, 100.0 * cpu / mean);
    return 0;
}
