#include "sim/vehicle.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sim/kw1281_profile.h"
#include "sim/kw1281_unit.h"
#include "sim/kwp2000_kline_unit.h"
#include "sim/kwp2000_profile.h"
#include "sim/tp20_node.h"

namespace hd::sim {

using nlohmann::json;

KLineUnit* Vehicle::kLineUnit(uint8_t address) const {
    for (const auto& unit : kLineUnits)
        if (unit->address() == address) return unit.get();
    return nullptr;
}

namespace {

unsigned count(const json& value, const char* what) {
    if (!value.is_number_unsigned())
        throw std::invalid_argument(std::string(what) + " must be a count");
    return value.get<unsigned>();
}

std::vector<uint16_t> blinkCodes(const json& list, const char* what) {
    std::vector<uint16_t> codes;
    for (const json& code : list) {
        const unsigned value = count(code, what);
        if (value > 9999)
            throw std::invalid_argument(std::string(what) +
                                        ": a blink code has four decimal digits");
        codes.push_back(static_cast<uint16_t>(value));
    }
    return codes;
}

void readInterfaceFaults(const json& faults, InterfaceFaults& into) {
    for (const json& index : faults.value("corruptReports", json::array()))
        into.corruptReports.insert(count(index, "corruptReports"));
    if (faults.contains("silentAfterReports"))
        into.silentAfterReports = count(faults.at("silentAfterReports"), "silentAfterReports");
    for (const json& index : faults.value("dropEchoes", json::array()))
        into.dropEchoes.insert(count(index, "dropEchoes"));
    if (faults.contains("echoDelayMs"))
        into.echoDelay = std::chrono::milliseconds(count(faults.at("echoDelayMs"), "echoDelayMs"));
}

void readKw1281Units(const json& units, Vehicle& into) {
    if (!units.is_array()) throw std::invalid_argument("kw1281Units must be a list");
    for (const json& unit : units) {
        auto config = kw1281UnitFromProfile(unit);
        if (into.kLineUnit(config.address))
            throw std::invalid_argument("two K-line units at one address");
        into.kLineUnits.push_back(std::make_unique<Kw1281Unit>(std::move(config), into.requests));
    }
}

void readKwp2000Units(const json& units, Vehicle& into) {
    if (!units.is_array()) throw std::invalid_argument("kwp2000Units must be a list");
    for (const json& unit : units) {
        auto config = kwp2000UnitFromProfile(unit);
        if (config.onCan) {
            into.canNodes.push_back(std::make_unique<Tp20Node>(std::move(config), into.requests));
            continue;
        }
        if (into.kLineUnit(config.address))
            throw std::invalid_argument("two K-line units at one address");
        into.kLineUnits.push_back(
            std::make_unique<Kwp2000KLineUnit>(std::move(config), into.requests));
    }
}

}  // namespace

ProfileResult parseVehicleProfile(const std::string& jsonText) {
    ProfileResult result;
    try {
        const json profile = json::parse(jsonText);
        if (!profile.is_object()) throw std::invalid_argument("the profile is not a JSON object");
        auto vehicle = std::make_unique<Vehicle>();
        vehicle->name = profile.value("name", std::string("(unnamed vehicle)"));
        if (profile.contains("interface"))
            readInterfaceFaults(profile.at("interface"), vehicle->interfaceFaults);
        if (profile.contains("blinkCodeUnit")) {
            const json& unit = profile.at("blinkCodeUnit");
            vehicle->blinkCodeUnit.emplace(BlinkCodeUnit::Config{
                blinkCodes(unit.value("faultCodes", json::array()), "faultCodes"),
                blinkCodes(unit.value("outputTests", json::array()), "outputTests"),
                unit.value("badSignal", false)});
        }
        readKw1281Units(profile.value("kw1281Units", json::array()), *vehicle);
        readKwp2000Units(profile.value("kwp2000Units", json::array()), *vehicle);
        result.vehicle = std::move(vehicle);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

std::optional<std::string> readVehicleProfileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ProfileResult loadVehicleProfile(const std::string& path) {
    const auto text = readVehicleProfileText(path);
    if (!text) return {nullptr, "cannot open the vehicle profile " + path};
    ProfileResult result = parseVehicleProfile(*text);
    if (!result.vehicle) result.error = path + ": " + result.error;
    return result;
}

}  // namespace hd::sim
