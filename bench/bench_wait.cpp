// Accuracy and cost of the protocol delay: waitMs(n) should last n - 1 ms.
// Prints the median and 99th percentile of the error and the CPU time per wait.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "link/port/clock.h"

namespace {

double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void measure(int ms, int samples) {
    std::vector<double> errorsUs;
    double cpuUs = 0;
    for (int i = 0; i < samples; ++i) {
        const double cpuStart = threadCpuUs();
        const auto start = std::chrono::steady_clock::now();
        hd::waitMs(ms);
        const auto lasted = std::chrono::steady_clock::now() - start;
        cpuUs += threadCpuUs() - cpuStart;
        errorsUs.push_back(std::chrono::duration<double, std::micro>(lasted).count() -
                           (ms - 1) * 1000.0);
    }
    std::sort(errorsUs.begin(), errorsUs.end());
    const auto at = [&](double q) {
        return errorsUs[static_cast<size_t>(q * (errorsUs.size() - 1))];
    };
    std::printf(
        "waitMs(%3d) intended %3d ms, %4d waits: error median %+7.1f us, p99 %+7.1f us, max %+7.1f "
        "us; "
        "cpu %6.1f us per wait\n",
        ms, ms - 1, samples, at(0.5), at(0.99), errorsUs.back(), cpuUs / samples);
}

}  // namespace

int main() {
    measure(4, 1000);
    measure(150, 40);
    return 0;
}
