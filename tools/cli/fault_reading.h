#pragma once
// Reading and clearing the fault memory of the connected unit, shared by the
// fault commands and the autotest of the scan.

#include <optional>
#include <vector>

#include "tools/cli/event_queue.h"
#include "tools/cli/session_driver.h"

namespace hd::cli {

struct FaultReading {
    FaultList faults;
    // The details that KWP2000 and CAN units keep with their faults; nothing
    // for KW1281 units and when the unit would not give them.
    std::optional<std::vector<FaultDetail>> details;
};

// Reads the fault memory; nothing when the unit refused.
std::optional<FaultReading> readFaults(SessionDriver& driver);

// Clears the fault memory; false when the unit refused. The session reads the
// memory again by itself; awaitFaults takes that reading.
bool clearFaults(SessionDriver& driver);
std::optional<FaultReading> awaitFaults(SessionDriver& driver);

}  // namespace hd::cli
