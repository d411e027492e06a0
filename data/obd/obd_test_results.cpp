/*
 * Decodes mode 06 answers into test results with physical values. decodeTestResults splits the
 * answer into nine-byte records, looks up each record's UASID through unitScaling in the unsigned
 * or signed table, and scales the value and both limits with it. It names each monitor through
 * monitorIdName and formats the three numbers with as many decimals as one scaling step needs. One
 * UASID missing from the tables fails the whole answer.
 */
#include "data/obd/obd_test_results.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "data/obd/obd_pids.h"

namespace hd::obd {

namespace {

constexpr uint8_t kMode = 0x06;
constexpr size_t kRecordLength = 9;

// One UASID: value = raw * factor + offset. The unit is a view into a string literal of the
// constexpr table, so it stays valid wherever a UnitScaling carrying it is copied.
struct ScalingEntry {
    uint8_t id;
    double factor;
    double offset;
    std::string_view unit;
};

// Unsigned, value = raw * factor + offset.
constexpr std::array kUnsignedScalings{
    ScalingEntry{0x01, 1, 0, ""},
    ScalingEntry{0x02, 0.1, 0, ""},
    ScalingEntry{0x03, 0.01, 0, ""},
    ScalingEntry{0x04, 0.001, 0, ""},
    ScalingEntry{0x05, 0.0000305, 0, ""},
    ScalingEntry{0x06, 0.000305, 0, ""},
    ScalingEntry{0x07, 0.25, 0, "obr/min"},
    ScalingEntry{0x08, 0.01, 0, "km/h"},
    ScalingEntry{0x09, 1, 0, "km/h"},
    ScalingEntry{0x0A, 0.122, 0, "mV"},
    ScalingEntry{0x0B, 0.001, 0, "V"},
    ScalingEntry{0x0C, 0.01, 0, "V"},
    ScalingEntry{0x0D, 0.00390625, 0, "mA"},
    ScalingEntry{0x0E, 0.001, 0, "A"},
    ScalingEntry{0x0F, 0.01, 0, "A"},
    ScalingEntry{0x10, 1, 0, "ms"},
    ScalingEntry{0x11, 100, 0, "ms"},
    ScalingEntry{0x12, 1, 0, "s"},
    ScalingEntry{0x13, 1, 0, "mΩ"},
    ScalingEntry{0x14, 1, 0, "Ω"},
    ScalingEntry{0x15, 1, 0, "kΩ"},
    ScalingEntry{0x16, 0.1, -40, "°C"},
    ScalingEntry{0x17, 0.01, 0, "kPa"},
    ScalingEntry{0x18, 0.0117, 0, "kPa"},
    ScalingEntry{0x19, 0.079, 0, "kPa"},
    ScalingEntry{0x1A, 1, 0, "kPa"},
    ScalingEntry{0x1B, 10, 0, "kPa"},
    ScalingEntry{0x1C, 0.01, 0, "°"},
    ScalingEntry{0x1D, 0.5, 0, "°"},
    ScalingEntry{0x1E, 0.0000305, 0, "lambda"},
    ScalingEntry{0x1F, 0.05, 0, "AFR"},
    ScalingEntry{0x20, 0.0039062, 0, ""},
    ScalingEntry{0x21, 1, 0, "mHz"},
    ScalingEntry{0x22, 1, 0, "Hz"},
    ScalingEntry{0x23, 1, 0, "kHz"},
    ScalingEntry{0x24, 1, 0, "zliczeń"},
    ScalingEntry{0x25, 1, 0, "km"},
    ScalingEntry{0x26, 0.1, 0, "mV/ms"},
    ScalingEntry{0x27, 0.01, 0, "g/s"},
    ScalingEntry{0x28, 1, 0, "g/s"},
    ScalingEntry{0x29, 0.25, 0, "Pa/s"},
    ScalingEntry{0x2A, 0.001, 0, "kg/h"},
    ScalingEntry{0x2B, 1, 0, "przełączeń"},
    ScalingEntry{0x2C, 0.01, 0, "g/cyl"},
    ScalingEntry{0x2D, 0.01, 0, "mg/suw"},
    ScalingEntry{0x2E, 1, 0, "(0 fałsz, 1 prawda)"},
    ScalingEntry{0x2F, 0.01, 0, "%"},
    ScalingEntry{0x30, 0.001526, 0, "%"},
    ScalingEntry{0x31, 0.001, 0, "l"},
    ScalingEntry{0x32, 0.0007747, 0, "mm"},
    ScalingEntry{0x33, 0.00024414, 0, "lambda"},
    ScalingEntry{0x34, 1, 0, "min"},
    ScalingEntry{0x35, 10, 0, "ms"},
    ScalingEntry{0x36, 0.01, 0, "g"},
    ScalingEntry{0x37, 0.1, 0, "g"},
    ScalingEntry{0x38, 1, 0, "g"},
    ScalingEntry{0x39, 0.01, -327.68, "%"},
    ScalingEntry{0x3A, 0.001, 0, "g"},
    ScalingEntry{0x3B, 0.0001, 0, "g"},
    ScalingEntry{0x3C, 0.1, 0, "µs"},
    ScalingEntry{0x3D, 0.01, 0, "mA"},
    ScalingEntry{0x3E, 0.00006103516, 0, "mm²"},
};

// Signed (two's complement), value = raw * factor: the ids J1979 defines.
constexpr std::array kSignedScalings{
    ScalingEntry{0x81, 1, 0, ""},         ScalingEntry{0x82, 0.1, 0, ""},
    ScalingEntry{0x83, 0.01, 0, ""},      ScalingEntry{0x84, 0.001, 0, ""},
    ScalingEntry{0x85, 0.0000305, 0, ""}, ScalingEntry{0x86, 0.000305, 0, ""},
    ScalingEntry{0x8A, 0.122, 0, "mV"},   ScalingEntry{0x8B, 0.001, 0, "V"},
    ScalingEntry{0x8C, 0.01, 0, "V"},     ScalingEntry{0x8D, 0.00390625, 0, "mA"},
    ScalingEntry{0x8E, 0.001, 0, "A"},    ScalingEntry{0x90, 1, 0, "ms"},
    ScalingEntry{0x96, 0.1, 0, "°C"},     ScalingEntry{0x9C, 0.01, 0, "°"},
    ScalingEntry{0x9D, 0.5, 0, "°"},      ScalingEntry{0xA8, 1, 0, "g/s"},
    ScalingEntry{0xA9, 0.25, 0, "Pa/s"},  ScalingEntry{0xAD, 0.01, 0, "mg/suw"},
    ScalingEntry{0xAE, 0.1, 0, "mg/suw"}, ScalingEntry{0xAF, 0.01, 0, "%"},
    ScalingEntry{0xB0, 0.003052, 0, "%"}, ScalingEntry{0xB1, 2, 0, "mV/s"},
    ScalingEntry{0xFC, 0.01, 0, "kPa"},   ScalingEntry{0xFD, 0.001, 0, "kPa"},
    ScalingEntry{0xFE, 0.25, 0, "Pa"},
};

// A block of OBDMIDs from first to last, both inclusive, sharing one name.
struct MonitorName {
    uint8_t first;
    uint8_t last;
    std::string_view name;
    bool numbered;  // the id's place in the range follows the name
};

// The place in a numbered range: oxygen sensors count bank 1 sensors 1-4
// first, then bank 2, and so on.
constexpr std::array kMonitorNames{
    MonitorName{0x01, 0x10, "Sonda lambda", true},
    MonitorName{0x21, 0x24, "Katalizator - rząd", true},
    MonitorName{0x31, 0x34, "Recyrkulacja spalin (EGR) - rząd", true},
    MonitorName{0x35, 0x38, "Zmienne fazy rozrządu - rząd", true},
    MonitorName{0x39, 0x39, "Układ EVAP - brak korka wlewu", false},
    MonitorName{0x3A, 0x3A, "Układ EVAP - nieszczelność 0,090\"", false},
    MonitorName{0x3B, 0x3B, "Układ EVAP - nieszczelność 0,040\"", false},
    MonitorName{0x3C, 0x3C, "Układ EVAP - nieszczelność 0,020\"", false},
    MonitorName{0x3D, 0x3D, "Układ EVAP - przepływ przedmuchiwania", false},
    MonitorName{0x41, 0x50, "Podgrzewanie sondy lambda", true},
    MonitorName{0x61, 0x64, "Podgrzewanie katalizatora - rząd", true},
    MonitorName{0x71, 0x74, "Układ powietrza wtórnego", true},
    MonitorName{0x81, 0x84, "Układ paliwowy - rząd", true},
    MonitorName{0x85, 0x88, "Ciśnienie doładowania - rząd", true},
    MonitorName{0x90, 0x91, "Pochłaniacz NOx - rząd", true},
    MonitorName{0x98, 0x99, "Katalizator NOx / SCR - rząd", true},
    MonitorName{0xA1, 0xA1, "Wypadanie zapłonów - ogólnie", false},
    MonitorName{0xA2, 0xAD, "Wypadanie zapłonów - cylinder", true},
    MonitorName{0xB0, 0xB1, "Filtr cząstek stałych - rząd", true},
};

// Linear search that returns the first entry with the id. Signedness comes from the caller's
// choice of table, not from the entry.
std::optional<UnitScaling> findScaling(std::span<const ScalingEntry> entries, uint8_t id,
                                       bool isSigned) {
    for (const ScalingEntry& entry : entries) {
        if (entry.id == id) return UnitScaling{entry.factor, entry.offset, entry.unit, isSigned};
    }
    return std::nullopt;
}

// Enough decimals to show one step of the scaling.
int decimalsFor(double factor) {
    if (factor >= 1) return 0;
    return std::min(6, static_cast<int>(std::ceil(-std::log10(factor) - 1e-9)));
}

// Index counts from 0 within the range. Example: index 5 gives bank 5 / 4 + 1 = 2 and sensor 5 % 4
// + 1 = 2.
std::string oxygenSensorPlace(uint8_t index) {
    return "rząd " + std::to_string(index / 4 + 1) + " czujnik " + std::to_string(index % 4 + 1);
}

}  // namespace

std::optional<UnitScaling> unitScaling(uint8_t uasid) {
    // Bit 7 of the UASID selects the signed table. Example: 0x82 is looked up there and read as
    // two's complement.
    if (uasid & 0x80) return findScaling(kSignedScalings, uasid, true);
    return findScaling(kUnsignedScalings, uasid, false);
}

std::string monitorIdName(uint8_t monitorId) {
    // A bitmap id is named by the 32 ids it covers, id + 1 to id + 0x20. Example: 0x20 covers 0x21
    // to 0x40.
    if (isBitmapId(monitorId))
        return "Obsługiwane OBDMID " + hexByte(static_cast<uint8_t>(monitorId + 1)) + "-" +
               hexByte(static_cast<uint8_t>(monitorId + 0x20));
    for (const MonitorName& entry : kMonitorNames) {
        // Ranges are inclusive. An id between ranges, such as 0x11, matches no entry and falls
        // through to the plain "Monitor" name.
        if (monitorId < entry.first || monitorId > entry.last) continue;
        const auto index = static_cast<uint8_t>(monitorId - entry.first);
        std::string name(entry.name);
        if (!entry.numbered) return name;
        // Only the oxygen sensor and oxygen sensor heater ranges use the bank and sensor form.
        // Other numbered ranges append index + 1, so 0x23 in 0x21-0x24 becomes "Katalizator - rząd
        // 3".
        const bool oxygenSensor = entry.first == 0x01 || entry.first == 0x41;
        return name + " " + (oxygenSensor ? oxygenSensorPlace(index) : std::to_string(index + 1));
    }
    return "Monitor " + hexByte(monitorId);
}

Decoded<std::vector<TestResult>> decodeTestResults(std::span<const uint8_t> answer) {
    using Result = Decoded<std::vector<TestResult>>;
    if (std::string error = checkAnswer(answer, kMode, 1 + kRecordLength); !error.empty())
        return Result::failure(error);
    // Everything after the mode byte must be whole records. Example: 19 bytes hold 2 records,
    // while 20 bytes fail.
    if ((answer.size() - 1) % kRecordLength != 0)
        return Result::failure(modeName(kMode) + ": długość odpowiedzi nie dzieli się na wyniki");
    std::vector<TestResult> results;
    // Record layout: [0] OBDMID, [1] TID, [2] UASID, [3-4] value, [5-6] minimum, [7-8] maximum.
    for (size_t at = 1; at < answer.size(); at += kRecordLength) {
        const auto record = answer.subspan(at, kRecordLength);
        const std::optional<UnitScaling> scaling = unitScaling(record[2]);
        // An unknown UASID discards the records already decoded, because the value cannot be
        // scaled or judged against its limits.
        if (!scaling)
            return Result::failure(modeName(kMode) + ": nieznany identyfikator jednostki " +
                                   hexByte(record[2]) + " (OBDMID " + hexByte(record[0]) +
                                   ", test " + hexByte(record[1]) + ")");
        // Reads a big-endian two-byte number and scales it. Example: with UASID 0x82 the raw
        // 0xFFF6 is read as int16 -10 and gives -10 * 0.1 = -1.0.
        auto number = [&](size_t first) {
            const auto raw = static_cast<uint16_t>(record[first] << 8 | record[first + 1]);
            const double value = scaling->isSigned ? static_cast<int16_t>(raw) : raw;
            return value * scaling->factor + scaling->offset;
        };
        TestResult result;
        result.monitorId = record[0];
        result.monitorName = monitorIdName(record[0]);
        result.testId = record[1];
        result.unitScalingId = record[2];
        result.unit = std::string(scaling->unit);
        result.value = number(3);
        result.minimum = number(5);
        result.maximum = number(7);
        // All three numbers share one decimal count, so value and limits line up when shown.
        const int decimals = decimalsFor(scaling->factor);
        result.valueText = formatNumber(result.value, decimals);
        result.minimumText = formatNumber(result.minimum, decimals);
        result.maximumText = formatNumber(result.maximum, decimals);
        // Both limits are inclusive, so a value equal to the minimum or the maximum passes.
        result.passed = result.minimum <= result.value && result.value <= result.maximum;
        results.push_back(std::move(result));
    }
    return {std::move(results), {}};
}

}  // namespace hd::obd
