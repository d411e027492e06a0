/*
 * Picks the readiness status byte out of a KW1281 or KWP2000 answer after checking the block title
 * or response bytes and the value type, and decodes it into eight row texts plus an eight-digit
 * code.
 */
#include "data/readiness.h"

namespace hd {

namespace {

constexpr uint8_t kStatusType = 16;

}  // namespace

ReadinessResults initialReadinessResults() {
    ReadinessResults results;
    results.fill(kReadinessUntested);
    return results;
}

std::optional<uint8_t> kw1281ReadinessStatus(uint8_t title, std::span<const uint8_t> data) {
    if (title != 0xE7 || data.size() < 3 || data[0] != kStatusType) return std::nullopt;
    return data[2];
}

std::optional<uint8_t> kwp2000ReadinessStatus(std::span<const uint8_t> data) {
    if (data.size() < 5 || data[0] != 0x61 || data[1] != 0x64 || data[2] != kStatusType) {
        return std::nullopt;
    }
    return data[4];
}

void decodeReadiness(uint8_t status, ReadinessLink link, ReadinessResults& results,
                     std::string& code) {
    // CAN units report an interrupted test with the same bit as a fault.
    const char* fault = link == ReadinessLink::Can ? "Usterka lub test przerwany" : "Usterka";
    code.clear();
    for (size_t row = 0; row < results.size(); ++row) {
        // Row 0 takes bit 7: status 0xA0 gives code "10100000", with rows 1 and 3 showing the
        // fault text.
        const bool set = (status >> (7 - row)) & 1;
        results[row] = set ? fault : "Sprawny";
        code += set ? '1' : '0';
    }
}

}  // namespace hd
