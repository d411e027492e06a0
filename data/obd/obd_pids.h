#pragma once
// The mode 01 parameters (PIDs) of SAE J1979: name, data length, and how the
// data bytes turn into values with their units. Mode 02 (freeze frame) uses
// the same table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/obd/obd_answer.h"

namespace hd::obd {

// One value of a PID. Bit fields and enumerations have text but no number.
struct ObdValue {
    std::string name;
    std::optional<double> number;
    std::string unit;
    std::string text;  // the number with its decimals, or the decoded text
    bool operator==(const ObdValue&) const = default;
};

struct PidReading {
    uint8_t pid = 0;
    std::string name;
    std::vector<uint8_t> raw;
    std::vector<ObdValue> values;
    bool operator==(const PidReading&) const = default;
};

// The ids a unit supports in a mode (PIDs of mode 01/02, OBDMIDs of mode 06,
// InfoTypes of mode 09), in ascending order.
struct SupportedIds {
    std::vector<uint8_t> ids;
    bool contains(uint8_t id) const;
    bool operator==(const SupportedIds&) const = default;
};

// The ids a four-byte bitmap lists: asked for with `base` (00, 20, 40, ...),
// bit 7 of the first byte is base + 1 and bit 0 of the last base + 0x20.
std::vector<uint8_t> idsFromBitmap(uint8_t base, std::span<const uint8_t> bitmap);
// 00, 20, 40, ...: the ids that ask which of the next 32 are supported.
inline constexpr bool isBitmapId(uint8_t id) {
    return id % 0x20 == 0;
}

// Nothing for a PID the table does not know.
std::optional<size_t> pidDataLength(uint8_t pid);
std::string_view pidName(uint8_t pid);

// The values of `pid` from exactly its data bytes.
Decoded<PidReading> decodePid(uint8_t pid, std::span<const uint8_t> data);

// Every PID of a mode 01 answer (41 pid data pid data ...), split by the
// table's lengths; or of a mode 02 answer (42 pid frame data ...). A PID the
// table does not know stops the split: what follows it cannot be cut.
Decoded<std::vector<PidReading>> decodePidAnswer(std::span<const uint8_t> answer, uint8_t mode);

// "1726.50" with the given decimals; never "-0".
std::string formatNumber(double number, int decimals);

}  // namespace hd::obd
