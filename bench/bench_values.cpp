// Throughput of the measuring value interpreter: values formatted per second
// over every formula type, and KW1281 value blocks split and formatted per
// second. Either is far beyond what any link delivers (a few blocks a second).

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/measured_value.h"
#include "link/value_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `work` (which handles `perCall` values) for about a second and prints
// the rate.
template <typename Work>
void measure(const char* what, size_t perCall, Work work) {
    size_t values = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    while (elapsed < std::chrono::seconds(1)) {
        for (int i = 0; i < 1000; ++i)
            work();
        values += 1000 * perCall;
        elapsed = Clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("%-40s %12.0f values/s\n", what, static_cast<double>(values) / seconds);
}

}  // namespace

int main() {
    // Every type with a spread of A and B, a few table bytes for the table types.
    std::vector<hd::MeasuredValue> records(256);
    for (size_t type = 0; type < records.size(); ++type) {
        hd::MeasuredValue& value = records[type];
        value.type = static_cast<uint8_t>(type);
        value.raw = {
            static_cast<uint8_t>(type * 7), static_cast<uint8_t>(255 - type), 4, 0, 60, 120, 250};
        value.rawLength = 7;
    }
    measure("formatMeasuredValue, all types", records.size(), [&records] {
        for (hd::MeasuredValue& value : records)
            hd::formatMeasuredValue(value);
    });

    const std::array<uint8_t, 12> block = {0x01, 200, 40, 0x05, 10,   190,
                                           0x07, 100, 55, 0x10, 0xFF, 0x05};
    std::array<hd::MeasuredValue, 10> blockRecords;
    measure("decodeValues, KW1281 block of four", 4,
            [&] { hd::decodeValues(block, hd::kKw1281ValueLayout, blockRecords); });
    return 0;
}
