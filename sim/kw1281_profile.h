#pragma once
// Reading a KW1281 unit from its entry under "kw1281Units" in a vehicle profile.

#include <nlohmann/json_fwd.hpp>

#include "sim/kw1281_unit_config.h"

namespace hd::sim {

// Throws std::invalid_argument naming the key when a value is of the wrong
// kind or out of range.
Kw1281UnitConfig kw1281UnitFromProfile(const nlohmann::json& unit);

}  // namespace hd::sim
