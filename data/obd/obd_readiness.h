#pragma once
// The readiness of the emission monitors from PID 01 (since the codes were
// cleared, with the MIL and the code count) and PID 41 (this drive cycle).
// Bit 3 of byte B tells spark from compression ignition; the monitors of
// bytes C and D are named after it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/obd/obd_answer.h"

namespace hd::obd {

enum class IgnitionType : uint8_t { Spark, Compression };

struct MonitorState {
    std::string name;
    // PID 01: the unit has this monitor. PID 41: it is enabled this drive cycle.
    bool supported = false;
    bool complete = false;
    bool operator==(const MonitorState&) const = default;
};

struct MonitorStatus {
    bool thisDriveCycle = false;   // from PID 41 rather than PID 01
    std::optional<bool> mil;       // PID 01 only
    std::optional<int> codeCount;  // PID 01 only: the codes that light the MIL
    IgnitionType ignition = IgnitionType::Spark;
    // The continuous monitors first, then those of the ignition type.
    std::vector<MonitorState> monitors;
    bool operator==(const MonitorStatus&) const = default;
};

// The four data bytes of PID 01 or PID 41.
Decoded<MonitorStatus> decodeMonitorStatus(uint8_t pid, std::span<const uint8_t> data);

// "zapłon iskrowy" / "zapłon samoczynny".
std::string ignitionName(IgnitionType ignition);
// One line: the MIL and the count where known, and how many monitors are complete.
std::string summarizeMonitors(const MonitorStatus& status);

}  // namespace hd::obd
