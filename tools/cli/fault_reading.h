#pragma once
// Reading and clearing the fault memory of the connected unit, shared by the
// fault commands and the autotest of the scan.

#include <filesystem>
#include <optional>
#include <string>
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

// The detailed view of the fault screen: the lines of the fault list, each
// fault followed by its stored environment.
std::vector<std::string> faultDetailLines(const std::vector<std::string>& faultLines,
                                          const std::vector<FaultDetail>& details,
                                          const std::filesystem::path& programDir);

}  // namespace hd::cli
