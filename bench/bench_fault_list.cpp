// Cost of composing a fault list of 20 entries against the shipped Codes.dat,
// which the build puts beside this program. Every lookup opens and reads the
// file again, so a list of 20 reads it up to 40 times (the status texts lie at
// its end). Prints the median and the worst time per list.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "data/fault_texts.h"

int main() {
    const std::filesystem::path programDir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (!std::filesystem::exists(programDir / hd::kFaultTextsFile)) {
        std::fprintf(stderr, "no %s beside the program\n", hd::kFaultTextsFile.data());
        return 1;
    }
    // Numbers from the start, the middle and the end of the file, one missing.
    const std::array<uint32_t, 20> codes = {3,    258,   532,   668,   1044,  1262,  1314,
                                            1336, 16486, 16684, 16804, 17978, 18058, 18057,
                                            513,  522,   1128,  1317,  65000, 1299};
    std::array<uint8_t, 20> status{};
    for (size_t i = 0; i < status.size(); ++i)
        status[i] = static_cast<uint8_t>(i * 13);
    const hd::FaultRecordView faults{20, codes, status, false};

    constexpr int kRuns = 200;
    std::vector<double> ms;
    hd::FaultReportLines lines;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        hd::composeFaultList(faults, programDir, lines, true);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "composeFaultList, 20 faults, %s of %ju bytes: median %.3f ms, max %.3f ms (%d runs, %zu "
        "lines)\n",
        hd::kFaultTextsFile.data(),
        static_cast<uintmax_t>(std::filesystem::file_size(programDir / hd::kFaultTextsFile)),
        ms[ms.size() / 2], ms.back(), kRuns, lines.size());
    return 0;
}
