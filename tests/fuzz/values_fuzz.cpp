// libFuzzer target: arbitrary bytes as value payloads for every layout, as a
// KW1281 header and short values block, and as a free-form record for the
// formula interpreter. It checks that counts stay within their limits and that
// every text is valid UTF-8 that fits its field (counted in characters); the sanitizers catch the
// rest.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz values_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/values-corpus
//   build-fuzz/bin/values_fuzz -max_total_time=600 /tmp/values-corpus tests/fuzz/values_corpus

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string_view>

#include "data/measured_value.h"
#include "link/value_blocks.h"

namespace {

using hd::MeasuredValue;

bool isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

void require(bool condition) {
    if (!condition) std::abort();
}

void checkTexts(const MeasuredValue& value) {
    require(isUtf8(value.name) && isUtf8(value.valueText) && isUtf8(value.unit));
    const auto characters = std::count_if(value.valueText.begin(), value.valueText.end(),
                                          [](char c) { return (c & 0xC0) != 0x80; });
    require(static_cast<size_t>(characters) <= MeasuredValue::kValueTextCapacity);
}

void checkRecords(std::span<const MeasuredValue> records, size_t count, size_t limit) {
    require(count <= limit);
    for (size_t i = 0; i < count; ++i)
        checkTexts(records[i]);
}

void decodeEveryLayout(std::span<const uint8_t> input, std::span<MeasuredValue> records) {
    std::array layouts = {hd::kKw1281ValueLayout, hd::kKwp2000MeasuringBlockLayout,
                          hd::kKwp2000RoutineValueLayout, hd::kwp2000FaultDetailLayout(input)};
    for (const hd::ValueLayout& layout : layouts) {
        checkRecords(records, hd::decodeValues(input, layout, records), layout.limit);
    }
    for (const auto& layout :
         {hd::kw1281AdaptationLayout(input), hd::kwp2000AdaptationLayout(input)}) {
        if (layout) checkRecords(records, hd::decodeValues(input, *layout, records), layout->limit);
    }
}

// The first byte tells how many of the following bytes form the header block.
void decodeHeaderAndShortValues(std::span<const uint8_t> input, std::span<MeasuredValue> records) {
    if (input.empty()) return;
    const size_t headerLength = std::min<size_t>(input[0], input.size() - 1);
    const size_t prepared = hd::decodeHeader(input.subspan(1, headerLength), records);
    require(prepared <= 4);
    const size_t count = hd::decodeShortValues(input.subspan(1 + headerLength), records, prepared);
    checkRecords(records, count, records.size());
}

// Type, state and raw length from the first three bytes, raw bytes from the rest.
void formatFreeRecord(std::span<const uint8_t> input) {
    if (input.size() < 3) return;
    MeasuredValue value;
    value.type = input[0];
    value.state = input[1];
    value.rawLength = input[2];
    const auto raw = input.subspan(3, std::min(input.size() - 3, value.raw.size()));
    std::copy(raw.begin(), raw.end(), value.raw.begin());
    hd::formatMeasuredValue(value);
    checkTexts(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    std::array<MeasuredValue, 10> records;
    decodeEveryLayout(input, records);
    decodeHeaderAndShortValues(input, records);
    formatFreeRecord(input);
    return 0;
}
