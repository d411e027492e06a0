#pragma once
// Reading a KWP2000 unit from its entry under "kwp2000Units" in a vehicle
// profile (sim/PROFILE.md).

#include <nlohmann/json_fwd.hpp>

#include "sim/kwp2000_unit_config.h"

namespace hd::sim {

// Throws std::invalid_argument naming the key when a value is of the wrong
// kind or out of range.
Kwp2000UnitConfig kwp2000UnitFromProfile(const nlohmann::json& unit);

}  // namespace hd::sim
