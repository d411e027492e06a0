// Start-up of harmodyne to its first painted main screen, and its resident
// memory at that moment, at each window size: 10 runs after one warm-up run.
// Each size runs a copy of the program in a folder of its own with a
// configuration file of that size. Offscreen on a 1280 x 1024 screen unless
// QT_QPA_PLATFORM names another platform.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kRuns = 10;
constexpr double kStartLimitMs = 300;
constexpr double kMemoryLimitMb = 80;

struct Run {
    double milliseconds = 0;
    double residentMb = 0;
};

// One start: the time until the program reports its first paint, and the
// memory it reports then. Zeros when it does not report.
Run startOnce(const std::filesystem::path& program) {
    const auto start = std::chrono::steady_clock::now();
    hd::test::ChildProcess child({program.string(), "--port", "demo", "--exit-after-first-paint"});
    const std::string line = child.readLine();
    const auto painted = std::chrono::steady_clock::now();
    long kilobytes = 0;
    if (std::sscanf(line.c_str(), "first-paint rss-kb=%ld", &kilobytes) != 1) return {};
    return {std::chrono::duration<double, std::milli>(painted - start).count(),
            static_cast<double>(kilobytes) / 1024};
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main() {
    const hd::test::TempFolder platform;
    const auto screen = platform.write(
        "offscreen.json", R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280,
                             "height": 1024, "logicalDpi": 96, "dpr": 1}]})");
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.string()).c_str(), 0);
    ::setenv("QT_LOGGING_RULES", "qt.qpa.*=false;default.warning=false", 0);
    const std::filesystem::path built = HARMODYNE_PATH;
    bool withinLimits = true;
    for (const auto& [width, height] : {std::pair{800, 600}, {1024, 768}, {1280, 1024}}) {
        hd::test::TempFolder folder;
        std::filesystem::copy_file(built, folder / "harmodyne");
        for (const char* library : {"libRes800.so", "libRes1024.so", "libRes1280.so"})
            std::filesystem::create_symlink(built.parent_path() / library, folder / library);
        folder.write("harmodyne.ini", "[Konfiguracja]\nWidth=" + std::to_string(width) +
                                          "\nHeight=" + std::to_string(height) + "\n");

        startOnce(folder / "harmodyne");
        std::vector<double> times;
        std::vector<double> memory;
        for (int run = 0; run < kRuns; ++run) {
            const Run result = startOnce(folder / "harmodyne");
            if (result.milliseconds == 0) {
                std::fprintf(stderr, "%dx%d: the program did not report its first paint\n", width,
                             height);
                return 1;
            }
            times.push_back(result.milliseconds);
            memory.push_back(result.residentMb);
        }
        const double time = median(times);
        const double resident = median(memory);
        withinLimits = withinLimits && time < kStartLimitMs && resident < kMemoryLimitMb;
        std::printf(
            "%4dx%-4d  start-up to first paint: median %6.1f ms (min %6.1f, max %6.1f)  "
            "resident memory: median %5.1f MB\n",
            width, height, time, *std::ranges::min_element(times), *std::ranges::max_element(times),
            resident);
    }
    std::printf("limits %.0f ms and %.0f MB: %s\n", kStartLimitMs, kMemoryLimitMb,
                withinLimits ? "kept" : "EXCEEDED");
    return withinLimits ? 0 : 1;
}
