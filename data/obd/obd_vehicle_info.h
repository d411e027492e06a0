#pragma once
// Mode 09, vehicle information: the supported InfoTypes, the VIN, the
// calibration identifications and verification numbers, the unit's name and
// the in-use performance counters. On CAN one message carries an InfoType
// whole, with the number of data items after the InfoType; on the K-line
// every message carries four bytes after a message counter.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/obd/obd_answer.h"
#include "data/obd/obd_readiness.h"

namespace hd::obd {

inline constexpr uint8_t kInfoVin = 0x02;
inline constexpr uint8_t kInfoCalibrationIds = 0x04;
inline constexpr uint8_t kInfoVerificationNumbers = 0x06;
inline constexpr uint8_t kInfoSparkPerformance = 0x08;
inline constexpr uint8_t kInfoEcuName = 0x0A;
inline constexpr uint8_t kInfoCompressionPerformance = 0x0B;

// A text of the unit. Characters outside printable ASCII stand as '?' in
// `text` and are named in `problem`.
struct InfoText {
    std::string text;
    std::string problem;
    bool operator==(const InfoText&) const = default;
};

struct PerformanceCounter {
    std::string name;
    uint16_t value = 0;
    bool operator==(const PerformanceCounter&) const = default;
};

struct InUsePerformance {
    IgnitionType ignition = IgnitionType::Spark;
    std::vector<PerformanceCounter> counters;
    bool operator==(const InUsePerformance&) const = default;
};

// The InfoTypes a bitmap answer to `base` (00, 20, ...) lists.
Decoded<std::vector<uint8_t>> decodeSupportedInfoTypes(
    std::span<const std::vector<uint8_t>> messages, uint8_t base, ObdFraming framing);
// 17 characters; on the K-line after three 00 bytes of padding.
Decoded<InfoText> decodeVinInfo(std::span<const std::vector<uint8_t>> messages, ObdFraming framing);
// 16 characters each, 00 filling the end of a shorter one.
Decoded<std::vector<InfoText>> decodeCalibrationIds(std::span<const std::vector<uint8_t>> messages,
                                                    ObdFraming framing);
// Four bytes each, as eight hexadecimal digits.
Decoded<std::vector<std::string>> decodeVerificationNumbers(
    std::span<const std::vector<uint8_t>> messages, ObdFraming framing);
// 20 characters, 00 filling the end.
Decoded<InfoText> decodeEcuName(std::span<const std::vector<uint8_t>> messages, ObdFraming framing);
// InfoType 08 (spark ignition) or 0B (compression ignition): two-byte counters.
Decoded<InUsePerformance> decodeInUsePerformance(std::span<const std::vector<uint8_t>> messages,
                                                 uint8_t infoType, ObdFraming framing);

}  // namespace hd::obd
