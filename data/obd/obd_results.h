#pragma once
// What the J1979 services return: per unit what it gave, beside every failure.
// Plain structs, for the session record, the command line and the screens.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/obd/obd_pids.h"
#include "data/obd/obd_readiness.h"
#include "data/obd/obd_vehicle_info.h"

namespace hd::obd {

// Something that went wrong with one unit (its CAN response identifier or
// K-line address) or, with unit 0, with the request as a whole.
struct UnitError {
    uint32_t unit = 0;
    std::string text;  // Polish
    bool operator==(const UnitError&) const = default;
};

template <typename T>
struct UnitValue {
    uint32_t unit = 0;
    T value;
};

// What a service got from every unit that answered, in the order they first
// answered, and every failure on the way. A unit can have both: its value
// holds what it did answer.
template <typename T>
struct UnitResults {
    std::vector<UnitValue<T>> units;
    std::vector<UnitError> errors;

    const T* find(uint32_t unit) const {
        for (const UnitValue<T>& entry : units) {
            if (entry.unit == unit) return &entry.value;
        }
        return nullptr;
    }
};

// Mode 02, frame 0.
struct FreezeFrame {
    std::string storedBy;  // the code that stored the frame; empty: no frame stored
    std::vector<PidReading> readings;
};

// Modes 03, 07 and 0A; a list that could not be read stays empty (nullopt).
struct UnitCodes {
    std::optional<bool> mil;                            // from 01 01
    std::optional<int> codeCount;                       // from 01 01: the codes that light the MIL
    std::optional<std::vector<std::string>> stored;     // mode 03
    std::optional<std::vector<std::string>> pending;    // mode 07
    std::optional<std::vector<std::string>> permanent;  // mode 0A
};

// Mode 04 answered positively.
struct CodesCleared {};

struct Readiness {
    std::optional<MonitorStatus> sinceCleared;    // PID 01
    std::optional<MonitorStatus> thisDriveCycle;  // PID 41, from units that list it
};

struct VehicleInfo {
    SupportedIds supported;
    std::optional<InfoText> vin;
    std::vector<InfoText> calibrationIds;
    std::vector<std::string> verificationNumbers;
    std::optional<InfoText> ecuName;
    std::optional<InUsePerformance> inUsePerformance;
};

}  // namespace hd::obd
