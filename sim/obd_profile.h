#pragma once
// Reading the generic OBD-II side of a vehicle profile (sim/PROFILE.md): the
// units under "obdUnits" and the line they answer on, "obdLine".

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "sim/obd_unit.h"

namespace hd::sim {

struct Vehicle;

struct ObdProfile {
    std::vector<ObdUnitSetup> canUnits;  // each a node of its own on the CAN bus
    std::optional<ObdKLineSetup> kLine;  // all units behind the one wake-up at 0x33
};

// Throws std::invalid_argument naming the key ("obdUnits[0].storedCodes[1]:
// ...") when a value is of the wrong kind or out of range.
ObdProfile obdProfileFrom(const nlohmann::json& profile);

// Adds the OBD side of `profile` to the vehicle's CAN nodes and K-line units;
// throws as obdProfileFrom, and when the K-line address 0x33 is taken.
void addObdUnits(const nlohmann::json& profile, Vehicle& into);

}  // namespace hd::sim
