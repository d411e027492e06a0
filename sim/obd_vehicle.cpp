// Kept apart from the reading of the profile, which its tests link without
// the transports.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "sim/obd_can_node.h"
#include "sim/obd_kline_unit.h"
#include "sim/obd_profile.h"
#include "sim/vehicle.h"

namespace hd::sim {

void addObdUnits(const nlohmann::json& profile, Vehicle& into) {
    ObdProfile obd = obdProfileFrom(profile);
    for (ObdUnitSetup& unit : obd.canUnits)
        into.canNodes.push_back(std::make_unique<ObdCanNode>(std::move(unit), into.requests));
    if (!obd.kLine) return;
    if (into.kLineUnit(0x33))
        throw std::invalid_argument("obdLine: the K-line address 33 is taken by another unit");
    into.kLineUnits.push_back(std::make_unique<ObdKLineUnit>(std::move(*obd.kLine), into.requests));
}

}  // namespace hd::sim
