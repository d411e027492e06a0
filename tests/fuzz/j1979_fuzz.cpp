// libFuzzer target: arbitrary bytes as J1979 answers for every decoder of
// data/obd, in their CAN and K-line forms. The input is cut into messages,
// each a length byte and that many bytes; the whole input also goes as one
// answer and as a VIN. A decoded answer has a value or an error, never both
// or neither, and the unit's texts hold only printable ASCII; the sanitizers
// catch the rest.
//
// Build (clang only, in a build directory of its own):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DHARMODYNE_WITH_QT=OFF -DHARMODYNE_SANITIZE=address,undefined -DHARMODYNE_FUZZ=ON
//   ninja -C build-fuzz j1979_fuzz
// Run (new inputs go to the scratch folder; the kept corpus stays short):
//   mkdir -p /tmp/j1979-corpus
//   build-fuzz/bin/j1979_fuzz -max_total_time=600 /tmp/j1979-corpus tests/fuzz/j1979_corpus

#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "data/obd/obd_codes.h"
#include "data/obd/obd_pids.h"
#include "data/obd/obd_readiness.h"
#include "data/obd/obd_test_results.h"
#include "data/obd/obd_vehicle_info.h"
#include "data/obd/vin.h"

namespace {

using namespace hd::obd;
using Messages = std::vector<std::vector<uint8_t>>;

void require(bool condition) {
    if (!condition) std::abort();
}

template <typename T>
void checkShape(const Decoded<T>& decoded) {
    require(decoded.value.has_value() == decoded.error.empty());
}

void checkUnitText(const InfoText& text) {
    for (char c : text.text)
        require(c >= 0x20 && c <= 0x7E);
}

Messages cutIntoMessages(std::span<const uint8_t> input) {
    Messages messages;
    size_t at = 0;
    while (at < input.size()) {
        const size_t length = std::min<size_t>(input[at], input.size() - at - 1);
        messages.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(at + 1),
                              input.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
        at += 1 + length;
    }
    return messages;
}

void decodeAsAnswer(std::span<const uint8_t> input) {
    for (uint8_t mode : {0x01, 0x02}) {
        const auto readings = decodePidAnswer(input, mode);
        checkShape(readings);
        if (readings) {
            for (const PidReading& reading : *readings.value)
                require(reading.raw.size() == *pidDataLength(reading.pid));
        }
    }
    const auto results = decodeTestResults(input);
    checkShape(results);
    if (results) {
        for (const TestResult& result : *results.value)
            require(result.passed ==
                    (result.minimum <= result.value && result.value <= result.maximum));
    }
    if (!input.empty()) {
        checkShape(decodePid(input[0], input.subspan(1)));
        checkShape(decodeMonitorStatus(input[0], input.subspan(1)));
    }
}

void decodeAsMessages(const Messages& messages) {
    for (ObdFraming framing : {ObdFraming::Can, ObdFraming::KLine}) {
        for (uint8_t mode : {0x03, 0x07, 0x0A})
            checkShape(decodeTroubleCodes(messages, mode, framing));
        checkShape(decodeSupportedInfoTypes(messages, 0x00, framing));
        for (const auto& text :
             {decodeVinInfo(messages, framing), decodeEcuName(messages, framing)}) {
            checkShape(text);
            if (text) checkUnitText(*text.value);
        }
        const auto calibrations = decodeCalibrationIds(messages, framing);
        checkShape(calibrations);
        if (calibrations) {
            for (const InfoText& text : *calibrations.value)
                checkUnitText(text);
        }
        checkShape(decodeVerificationNumbers(messages, framing));
        for (uint8_t infoType : {0x08, 0x0B})
            checkShape(decodeInUsePerformance(messages, infoType, framing));
    }
}

void explainAsVin(std::span<const uint8_t> input) {
    const VinExplained vin =
        explainVin(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
    require(vin.valid == vin.problems.empty());
    if (vin.valid) require(vin.vin.size() == 17 && vin.worldManufacturer.size() == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    decodeAsAnswer(input);
    decodeAsMessages(cutIntoMessages(input));
    explainAsVin(input);
    return 0;
}
