#pragma once
// Mode 06 on CAN: the results of the on-board monitors' tests. Every record
// names the monitor (OBDMID), the test (TID) and the unit and scaling (UASID)
// of its value and limits; the test passed when min <= value <= max.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/obd/obd_answer.h"

namespace hd::obd {

struct UnitScaling {
    double factor = 1;
    double offset = 0;
    std::string_view unit;
    bool isSigned = false;
};

// The unit and scaling J1979 gives a UASID; nothing for one it does not define.
std::optional<UnitScaling> unitScaling(uint8_t uasid);

struct TestResult {
    uint8_t monitorId = 0;
    std::string monitorName;
    uint8_t testId = 0;
    uint8_t unitScalingId = 0;
    std::string unit;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    std::string valueText;
    std::string minimumText;
    std::string maximumText;
    bool passed = false;
    bool operator==(const TestResult&) const = default;
};

// "Katalizator - rząd 1"; the number for one without a name.
std::string monitorIdName(uint8_t monitorId);

// The records of one answer: 46, then per test OBDMID TID UASID and three
// two-byte numbers (value, min, max). A UASID the table does not define makes
// the answer an error: its value cannot be judged.
Decoded<std::vector<TestResult>> decodeTestResults(std::span<const uint8_t> answer);

}  // namespace hd::obd
