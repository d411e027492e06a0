// The CPU the program uses while a unit is connected and idle: a KW1281 unit
// on the K-line, then a KWP2000 unit on CAN, each kept alive by the session
// thread for a span of real time. The figure is the whole process; with the
// demo port that includes the simulated vehicle, which --port rfc2217://...
// moves into harmodyne-sim.
//   bench-idle-cpu [--port SPEC] [--seconds N]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tools/cli/exit_status.h"
#include "tools/cli/session_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void measureIdle(const hd::cli::RunSettings& settings, const char* what, uint8_t address,
                 int seconds) {
    hd::cli::SessionDriver driver(settings, [](const std::string&) {});
    driver.connect(address);
    const double cpuBefore = cpuSeconds();
    const auto before = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - before).count();
    std::printf("%-22s unit %02X: %6.3f s CPU in %5.1f s idle = %5.2f %% of one core\n", what,
                address, cpu, wall, 100 * cpu / wall);
    driver.endSession();
}

}  // namespace

int main(int argc, char** argv) {
    hd::cli::RunSettings settings{"demo", {}};
    hd::applyConnectionWay(hd::kDefaultConnectionWay, settings.connection);
    int seconds = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port") settings.port = argv[i + 1];
        if (option == "--seconds") seconds = std::stoi(argv[i + 1]);
    }
    std::printf("port %s, %d s per unit\n", settings.port.c_str(), seconds);
    try {
        measureIdle(settings, "KW1281 (K-line)", 0x01, seconds);
        measureIdle(settings, "KWP2000 (CAN, TP2.0)", 0x03, seconds);
    } catch (const hd::cli::CommandFailure& failure) {
        std::fprintf(stderr, "bench-idle-cpu: %s\n", failure.what());
        return 1;
    }
    return 0;
}
